// The composer's OK button: the message saved into its outbox directory ("infos2.rdb" rows and texts),
// indexed and queued.
#include "composer/message_window_wr.h"

#include "composer/body_area.h"
#include "composer/local_part.h"
#include "composer/outbox_texts.h"
#include "composer/patient_header.h"

#include "shell/edit_field_select_all.h"
#include "engine/gestionmail.h"
#include "engine/key_folder_settings.h"
#include "platform/sqldatabase.h"
#include "platform/uiservices.h"
#include "zelkit/status.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// Both are compared case-insensitively with a recipient's mode text: the first triggers the
// confirmation, the second selects the recipients whose local part goes to the plug-in.
const QString kInClear = QStringLiteral("En Clair");
const QString kNetwork = QStringLiteral("ZELVARON");
// The status of rows the message's database refused.
constexpr int kInfosNotWritten = -1;

// A header value kept on one line: the subject and the addresses end up in mail headers and SMTP commands,
// where a line end would start a line of its own.
QString oneLine(const QString &value)
{
    // Compiled once; each run of CR and LF becomes one space, so "a\r\n\r\nb" gives "a b".
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]+"));
    return QString(value).replace(lineEnds, QStringLiteral(" "));
}

QString recipientToken(const QString &kind)
{
    // Any other kind, with "À:" and the reply's "À" included, is stored as a To recipient.
    if (kind == QStringLiteral("Cc:"))
        return QStringLiteral("Cc");
    if (kind == QStringLiteral("Bcc:"))
        return QStringLiteral("Bcc");
    return QStringLiteral("To");
}

// The stored subject: "Sans Sujet" for none, typographic apostrophes made straight.
QString storedSubject(const QString &typed)
{
    QString subject = typed.isEmpty() ? QStringLiteral("Sans Sujet") : typed;
    // An empty subject gives "Sans Sujet", and "l’avis" is stored as "l'avis".
    subject.replace(u'’', u'\'').replace(u'‘', u'\'');
    return oneLine(subject);
}

// What a failed save means for the user, by the status that the save or the plug-in gave.
QString saveFailureReason(int status)
{
    // Several key-damage statuses share one text; any status not listed, including
    // kInfosNotWritten from a refused row, falls to the default about a full disk or a damaged
    // key.
    switch (status) {
    case zelkit::kFileNotFound:
        return QString::fromUtf8("Une clef de cryptage de l'année (la clef du réseau « Master » ou la vôtre) est "
                                 "introuvable dans le dossier 'Clefs' : vérifiez le dossier des clefs dans les "
                                 "Préférences, ou installez les clefs avec l'installeur de clefs de votre CD "
                                 "Zelvaron. Ou bien une pièce jointe a été déplacée ou supprimée : retirez-la et "
                                 "joignez-la à nouveau.");
    case zelkit::kCannotReadWhole:
        return QString::fromUtf8("Une pièce jointe n'a pas pu être lue : retirez-la et joignez-la à nouveau.");
    case zelkit::kNoMemory:
        return QString::fromUtf8("La mémoire de l'ordinateur ne suffit pas, ou une clef de cryptage de l'année est "
                                 "endommagée.");
    case zelkit::kBadCheckWord:
    case zelkit::kBlockTooShort:
    case zelkit::kKeyFileMissing:
    case zelkit::kKeyFileTooShort:
    case zelkit::kBadKeyStream:
    case zelkit::kKeyLengthMismatch:
    case zelkit::kKeyYearTooOld:
    case zelkit::kCrcMismatch:
        return QString::fromUtf8("Une clef de cryptage de l'année est endommagée : installez à nouveau vos clefs "
                                 "avec l'installeur de clefs de votre CD Zelvaron.");
    default:
        return QString::fromUtf8("Le message n'a pas pu être enregistré, ou une clef de cryptage de l'année n'a pas "
                                 "pu être lue ou mise à jour : le disque est peut-être plein, ou une clef protégée "
                                 "en écriture ou endommagée.");
    }
}

} // namespace

void MessageWindowWR::SendButton_Action()
{
    // The checks run in order and each one can stop the send: no recipient opens the address book,
    // a row without an address is reported and opens the book, and an in-clear recipient needs one
    // confirmation; only then is the message saved.
    if (m_ListBoxDest->topLevelItemCount() == 0) {
        openphonebook();
        return;
    }
    // A reply to a message without a sender is addressed to nobody: no server takes it, and queued it would
    // fail at every send.
    if (const int row = firstRowWithoutAddress(); row >= 0) {
        // row is counted from 0 and the text from 1: the first row is reported as "ligne 1".
        m_services.ui.messageBox(QString::fromUtf8("Le destinataire de la ligne %1 n'a pas d'adresse : le message "
                                                   "ne peut pas lui être envoyé.\n\nRetirez-le de la liste avec le "
                                                   "bouton « - », choisissez un destinataire dans le carnet "
                                                   "d'adresses, puis cliquez à nouveau sur OK.")
                                     .arg(row + 1));
        openphonebook();
        return;
    }
    // Stops at the first in-clear row found, so the user is asked once however many such rows
    // there are; the walk's direction changes nothing.
    for (int row = m_ListBoxDest->topLevelItemCount() - 1; row >= 0; --row) {
        if (m_ListBoxDest->topLevelItem(row)->text(kModeText).compare(kInClear, Qt::CaseInsensitive) == 0) {
            if (!confirmerclair())
                return;
            break;
        }
    }
    // Hidden while saving; on failure Show brings it back with every recipient, field and
    // attachment still in place, so OK can be tried again.
    hide();
    const int status = savedata();
    if (status != zelkit::kOk) {
        m_services.ui.beep();
        // The raw status comes before its meaning, e.g. "err=-1" for a row the database refused.
        m_services.ui.messageBox(QStringLiteral("erreur de création du message ! err=") + QString::number(status)
                                 + QStringLiteral("\n\n") + saveFailureReason(status)
                                 + QString::fromUtf8("\n\nLe message n'a pas été mis en attente et reste ouvert : "
                                                     "corrigez la cause, puis cliquez à nouveau sur OK."));
        Show();
        return;
    }
    // Reached only after a successful save, so a failed save keeps the database open for the next
    // try; it is closed before the engine loads the message from its directory.
    fdb->close();
    gestionmail &engine = m_services.engine;
    engine.Load1Message(fclasseurnum, messageDirectory());
    // Read into locals before close, since close can free the window and m_services must not be
    // touched after it; m_queued is set first so the close asks nothing.
    const bool sendNow = engine.fPrefexpeimmediate;
    const auto lanceremission = m_services.lanceremission;
    m_queued = true;
    close();
    if (sendNow && lanceremission)
        lanceremission();
}

int MessageWindowWR::firstRowWithoutAddress() const
{
    for (int row = 0; row < m_ListBoxDest->topLevelItemCount(); ++row)
        if (m_ListBoxDest->topLevelItem(row)->text(kAddress).trimmed().isEmpty())
            return row;
    return -1;
}

bool MessageWindowWR::confirmerclair()
{
    return m_services.ui.question(
        {QStringLiteral("Attention, vous avez demandé à ce que ce message soit envoyé en clair, non crypté à au "
                        "moins un destinataire, êtes-vous certain de ce choix ?"),
         QStringLiteral("(Pour rappel, la confidentialité des messages médicaux nominatifs est une obligation du "
                        "professionnel de santé)"),
         QStringLiteral("Oui"), QStringLiteral("Annuler")});
}

int MessageWindowWR::savedata()
{
    // Rows are written first: if the database refuses one, none of the texts are written,
    // "corps.txt" included, and that file is what marks the directory as queued.
    const QString directory = messageDirectory();
    if (!writeInfos())
        return kInfosNotWritten;
    return writeTexts(directory);
}

QString MessageWindowWR::messageDirectory() const
{
    return m_services.engine.messageDirectory(fclasseurnum, fmessid);
}

bool MessageWindowWR::writeInfos()
{
    // Without a database nothing is written, and savedata reports kInfosNotWritten.
    if (!fdb)
        return false;
    SqlDatabase &db = *fdb;
    const auto insert = [&db](const QString &token, const QString &value) {
        return db.execute(QStringLiteral("insert into infos (token,value1) values (?,?)"), {token, value});
    };
    // Every row is deleted first, so a second OK after a failed save starts from an empty table
    // instead of doubling the rows.
    if (!db.execute(QStringLiteral("delete from infos")) || !insert(QStringLiteral("Subject"),
                                                                    storedSubject(m_SubjectField->text())))
        return false;
    if (m_entetehprim->isChecked()) {
        const PatientFields patient = patientFields();
        const std::pair<const char *, QString> rows[] = {
            {"X-ENTETEHPRIM", QStringLiteral("Y")},  {"Codepatient", patient.nropatient},
            {"PrenomPatient", patient.PrenomPatient}, {"NomPatient", patient.NomPatient},
            {"JourNaissance", patient.JourNaissance}, {"MoisNaissance", patient.MoisNaissance},
            {"AnneeNaissance", patient.AnneeNaissance}, {"NumeroSS", patient.Secu},
            {"AQS", patient.aqs},                     {"Adresse1", patient.adresse1},
            {"Adresse2", patient.adresse2},           {"CP", patient.cp},
            {"Ville", patient.ville},                 {"JourDossier", patient.jourdossier},
            {"MoisDossier", patient.moisdossier},     {"AnneeDossier", patient.anneedossier}};
        for (const auto &[token, value] : rows)
            if (!insert(QString::fromLatin1(token), value))
                return false;
        // With the box ticked, the subject and patient rows are committed here, before the
        // attachments are written.
        if (!db.commit())
            return false;
    }
    for (int row = 0; row < m_ListBoxpj->count(); ++row)
        if (!insert(QStringLiteral("PJ"), m_ListBoxpj->item(row)->text()))
            return false;
    if (!db.commit())
        return false;
    // Each recipient is committed on its own: the token comes from the kind, value1 is the
    // one-line bare address and value2 is the mode text.
    for (int row = 0; row < m_ListBoxDest->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *dest = m_ListBoxDest->topLevelItem(row);
        if (!db.execute(QStringLiteral("insert into infos (token,value1,value2) values (?,?,?)"),
                        {recipientToken(dest->text(kKind)), oneLine(dest->text(kAddress)), dest->text(kModeText)})
            || !db.commit())
            return false;
    }
    return true;
}

int MessageWindowWR::writeTexts(const QString &directory)
{
    outboxtexts::Message message;
    QString header;
    if (m_entetehprim->isChecked()) {
        // The header takes the first recipient's address; SendButton_Action saves only with at
        // least one row, and otherwise the null check yields an empty address.
        const QTreeWidgetItem *first = m_ListBoxDest->topLevelItem(0);
        header = patientheader::compose(patientFields(), {fmessid, m_services.keys.fdefaultKey,
                                                          first ? first->text(kAddress) : QString(),
                                                          m_services.engine.fDMP > 0, m_services.engine.fadeli});
    }
    // The body stays as typed; messageText appends the end markers only when a header was
    // composed.
    message.text = outboxtexts::messageText(header, m_messagefield->text());
    for (int row = 0; row < m_ListBoxDest->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *dest = m_ListBoxDest->topLevelItem(row);
        // Only recipients in the network mode go to the plug-in, each one by the local part of its
        // address.
        if (dest->text(kModeText).compare(kNetwork, Qt::CaseInsensitive) == 0)
            message.networkRecipients.append(localPart(dest->text(kAddress)));
    }
    for (int row = 0; row < m_ListBoxpj->count(); ++row)
        message.attachments.append(m_ListBoxpj->item(row)->text());
    // The sender key, the key folder and the engine's compression flag go with the plug-in; any
    // status it returns reaches the error box in SendButton_Action.
    return outboxtexts::write(directory,
                              message,
                              {m_services.keys.fdefaultKey, m_services.keys.fKeyFolderPath, m_services.engine.fLZOOK},
                              m_services.plugin);
}
