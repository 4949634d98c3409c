// The send run: the first outbox entry goes out in its clear, S/MIME and network forms over one SMTP
// connection; the client's report of the whole entry sent moves it to the sent folder.
#include "engine/gestionmail.h"

#include "engine/app_services.h"
#include "engine/userfolder.h"
#include "engine/window_views.h"
#include "platform/uiservices.h"
#include "transfer/outbox_forms.h"
#include "transfer/pop.h"
#include "transfer/send_host.h"
#include "transfer/smtp.h"

#include <QDir>

namespace {

constexpr quint16 kSmtpPort = 25;
constexpr quint16 kSubmissionPort = 587;

// What the SMTP client reports reaches the engine, the main window and the user.
class OutboxSender : public SendHost
{
public:
    OutboxSender(gestionmail &engine, AppServices &app, UiServices &ui) : m_engine(engine), m_app(app), m_ui(ui) {}

    void MessageSent() override { m_engine.MessageSent(); }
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
    const QString outbox = fclasseurs[userfolder::kOutbox];
    if (outbox.isEmpty())
        return;
    const std::optional<SqlRows> queued = fdb.select(QStringLiteral("select * from messages where classeur=?"),
                                                     {userfolder::folderName(userfolder::kOutbox)});
    if (!queued || queued->isEmpty())
        return;
    fcurrenttxmessage = queued->value(0, QStringLiteral("dossier")).toString();
    const QString messageDir = QDir(outbox).filePath(fcurrenttxmessage);

    // Taken before the forms are built: a run started while they are would send the same entry twice.
    fsmtp->fSendnProgress = true;
    QString correspondent, subject, cc, bcc;
    int type = 0;
    QDate date;
    readBrutheader(messageDir, userfolder::kOutbox, correspondent, subject, cc, bcc, type, date);
    const std::unique_ptr<SqlDatabase> infos = opendbforwrmessage(messageDir);
    if (!infos->isConnected()) {
        // The user has been told; the entry stays queued.
        fsmtp->fSendnProgress = false;
        return;
    }
    fsmtp->Messages = outboxforms::build({messageDir, fcurrenttxmessage, subject, fPrefemail}, *infos);
    if (fsmtp->Messages.isEmpty()) {
        // Sent to nobody, it must not pass for sent; it waits in the outbox for the user to address it again.
        fsmtp->fSendnProgress = false;
        m_ui.messageBox(QString::fromUtf8("Le message « %1 » n'a aucun destinataire : il n'a pas été envoyé et "
                                          "reste dans le classeur « Sortie ».")
                            .arg(subject));
        return;
    }
    fsmtp->Address = fPrefSMTPserveur;
    fsmtp->Port = fPrefsubmit ? kSubmissionPort : kSmtpPort;
    if (fPrefAuthSMTP) {
        fsmtp->Username = fPrefPOPuser;
        fsmtp->Password = fPrefPOPpassword;
    }
    m_app.statusmessage(QStringLiteral("Envoi des messages en attente"));
    fsmtp->SendMail();
    m_app.statusball(true);
}
