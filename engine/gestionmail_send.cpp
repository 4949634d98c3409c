// The send run: every outbox entry goes out in its clear, S/MIME and network forms over one SMTP connection;
// each form the server accepts is recorded at once, and an entry whose forms all went moves to the sent folder.
#include "engine/gestionmail.h"

#include "engine/app_services.h"
#include "engine/sent_forms.h"
#include "engine/userfolder.h"
#include "engine/window_views.h"
#include "platform/uiservices.h"
#include "transfer/outbox_forms.h"
#include "transfer/pop.h"
#include "transfer/send_host.h"
#include "transfer/smtp.h"

#include <QDir>
#include <QFileInfo>

namespace {

// What the SMTP client asks and reports reaches the engine, the main window and the user.
class OutboxSender : public SendHost
{
public:
    OutboxSender(gestionmail &engine, AppServices &app, UiServices &ui) : m_engine(engine), m_app(app), m_ui(ui) {}

    std::optional<OutboxEntryForms> nextEntry() override { return m_engine.nextOutboxEntry(); }
    QString formSent(const QString &id, const QString &mode) override { return m_engine.outboxFormSent(id, mode); }
    void statusmessage(const QString &text) override { m_app.statusmessage(text); }
    void statusball(bool on) override { m_app.statusball(on); }
    void messageBox(const QString &text) override { m_ui.messageBox(text); }

private:
    gestionmail &m_engine;
    AppServices &m_app;
    UiServices &m_ui;
};

} // namespace

std::unique_ptr<smtp> gestionmail::newSmtpClient()
{
    if (!m_sendHost)
        m_sendHost = std::make_unique<OutboxSender>(*this, m_app, m_ui);
    return std::make_unique<smtp>(*m_sendHost, m_clock);
}

void gestionmail::LancerTX()
{
    if (FolderWindowView *outbox = fclasseurwindow[userfolder::kOutbox])
        outbox->Close();
    if (fpop->fReceiveInProgress || fsmtp->fSendnProgress)
        return;
    if (fclasseurs[userfolder::kOutbox].isEmpty())
        return;
    const std::optional<SqlRows> queued = fdb.select(QStringLiteral("select dossier from messages where classeur=?"),
                                                     {userfolder::folderName(userfolder::kOutbox)});
    if (!queued || queued->isEmpty())
        return;
    m_sendQueue.clear();
    for (int row = 0; row < queued->size(); ++row)
        m_sendQueue.append(queued->value(row, 0).toString());
    m_sending = {};

    // Nothing of an earlier session (a refusal, an account since switched off, a QUIT still unanswered)
    // reaches this one.
    m_reportingSmtp = std::exchange(fsmtp, newSmtpClient());
    fsmtp->Address = fPrefSMTPserveur;
    fsmtp->Port = fPrefsubmit ? fSubmissionPort : fSmtpPort;
    if (fPrefAuthSMTP) {
        fsmtp->Username = fPrefPOPuser;
        fsmtp->Password = fPrefPOPpassword;
    }
    fsmtp->startRun();
}

std::optional<OutboxEntryForms> gestionmail::nextOutboxEntry()
{
    while (!m_sendQueue.isEmpty()) {
        OutboxEntryForms entry;
        entry.id = m_sendQueue.takeFirst();
        const QString directory = messageDirectory(userfolder::kOutbox, entry.id);
        // Moved to the sent folder by a run that stopped before its row followed: it went, and is listed there.
        if (movedToSentFolder(entry.id)) {
            listAsSent(entry.id);
            continue;
        }
        // Read as it is, never created: a missing database is an entry that cannot go.
        SqlDatabase infos(QDir(directory).filePath(QLatin1String(messagefiles::kInfos)));
        std::optional<SqlRows> rows;
        if (!directory.isEmpty() && QFileInfo(infos.databaseFile()).isFile() && infos.connect())
            rows = infos.select(QStringLiteral("select * from infos"));
        if (!rows && QFileInfo(infos.databaseFile()).isFile() && infos.lastErrorIsTheDisks()) {
            // A full or failing disk, not a damaged entry: the entries behind it cannot be read either.
            m_sendQueue.clear();
            entry.problem = QString::fromUtf8("L'envoi s'est arrêté : les messages en attente n'ont pas pu être lus "
                                              "sur le disque (disque plein, ou dossier protégé en écriture). Ils "
                                              "restent dans le classeur « Sortie » ; libérez de la place sur le "
                                              "disque, puis relancez l'envoi (bouton « Envoi »).");
            return entry;
        }
        if (!rows) {
            entry.problem = QString::fromUtf8("Le message %1 n'a pas pu être envoyé : ses informations (destinataires, "
                                              "sujet) sont illisibles. Il reste dans le classeur « Sortie » ; "
                                              "supprimez-le et écrivez-le à nouveau.")
                                .arg(entry.id);
            return entry;
        }
        entry.subject = outboxforms::subject(*rows);
        const QStringList modes = outboxforms::modes(*rows);
        if (modes.isEmpty()) {
            entry.problem = QString::fromUtf8("Le message « %1 » n'a aucun destinataire : il n'a pas été envoyé et "
                                              "reste dans le classeur « Sortie ». Supprimez-le et écrivez-le à "
                                              "nouveau avec ses destinataires.")
                                .arg(entry.subject);
            return entry;
        }
        const QStringList sent = sentforms::read(directory);
        QStringList unreadable;
        entry.forms = outboxforms::build({directory, entry.id, entry.subject, fPrefemail}, *rows, sent, unreadable);
        // A report must not leave without the document it was written for.
        if (!unreadable.isEmpty()) {
            entry.forms.clear();
            entry.problem = QString::fromUtf8("Le message « %1 » n'a pas été envoyé : %2 introuvable ou illisible "
                                              "(déplacé, renommé ou supprimé depuis l'écriture du message). Il reste "
                                              "dans le classeur « Sortie » ; remettez le fichier à sa place et "
                                              "relancez l'envoi, ou supprimez le message et écrivez-le à nouveau.")
                                .arg(entry.subject,
                                     (unreadable.size() == 1 ? QString::fromUtf8("la pièce jointe « %1 » est")
                                                             : QString::fromUtf8("les pièces jointes « %1 » sont"))
                                         .arg(unreadable.join(QString::fromUtf8(" », « "))));
            return entry;
        }
        m_sending = {entry.id, directory, modes, sent};
        if (!entry.forms.isEmpty())
            return entry;
        // Every form went in an earlier run that stopped before the move.
        entry.problem = finishSentEntry();
        if (!entry.problem.isEmpty())
            return entry;
    }
    return std::nullopt;
}

QString gestionmail::outboxFormSent(const QString &id, const QString &mode)
{
    if (id != m_sending.id)
        return {};
    m_sending.sent.append(mode);
    const bool allSent = std::all_of(m_sending.modes.begin(), m_sending.modes.end(),
                                     [this](const QString &m) { return m_sending.sent.contains(m); });
    if (allSent)
        return finishSentEntry();
    if (sentforms::write(m_sending.directory, m_sending.sent))
        return {};
    return QString::fromUtf8("L'envoi du message %1 n'a pas pu être noté dans son dossier (disque plein ou protégé) : "
                             "s'il reste dans le classeur « Sortie », une partie de ses destinataires risque de le "
                             "recevoir deux fois. Libérez de la place sur le disque.")
        .arg(id);
}

// The move is the record of an entry whose forms all went; when it cannot move, the record keeps it from
// going again.
QString gestionmail::finishSentEntry()
{
    fcurrenttxmessage = m_sending.id;
    if (MessageSent())
        return {};
    sentforms::write(m_sending.directory, m_sending.sent);
    return QString::fromUtf8("Le message %1 a été envoyé mais n'a pas pu être rangé dans le classeur « Envoye » : il "
                             "reste dans le classeur « Sortie », et ne partira pas une seconde fois.")
        .arg(m_sending.id);
}
