// The reading window's commands: reprocess, attachments folder, export, HTML part, reply, print, save as.
#include "windows/message_window.h"

#include "windows/body_field.h"
#include "windows/html_preview.h"
#include "windows/print_services.h"
#include "windows/text_printing.h"

#include "engine/gestionmail.h"
#include "engine/userfolder.h"
#include "platform/files.h"
#include "platform/texthelpers.h"
#include "platform/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <optional>

// The beep comes before the reprocessing, which may take a while.
void MessageWindow::BevelButton1_Action()
{
    m_ui.beep();
    loadcontent(true);
}

void MessageWindow::PJButton_Action()
{
    // When the message has no directory or no attachments folder, the path is empty and nothing is
    // opened.
    const QString attachments = childIgnoringCase(messageDirectory(), messagefiles::kAttachments);
    if (!attachments.isEmpty() && QFileInfo(attachments).isDir())
        m_ui.openUrl(QUrl::fromLocalFile(attachments));
}

void MessageWindow::BevelButton2_Action()
{
    // The exported file is named after the message id and the engine's extension, for example
    // "id.txt".
    m_engine.exporter(GetCorps(), fMessid + "." + m_engine.fextension);
    m_ui.beep();
    m_ui.beep();
}

void MessageWindow::BevelButton3html_Action()
{
    const QString directory = messageDirectory();
    const QString attachments = childIgnoringCase(directory, messagefiles::kAttachments);
    // Looks in the attachments folder; the preview written below goes in the message's own
    // directory instead.
    const QString html = childIgnoringCase(attachments, messagefiles::kHtmlBody);
    if (html.isEmpty() || !QFileInfo(html).isFile())
        return;
    // Nothing is read or written until the user agrees.
    if (!m_ui.question({QStringLiteral("Afficher la partie HTML du message dans votre navigateur ?"),
                        QStringLiteral("Ses scripts ne seront pas exécutés et rien ne sera chargé depuis Internet : "
                                       "les images distantes n'apparaîtront pas."),
                        {}, {}}))
        return;
    const std::optional<QByteArray> page = files::readAll(html);
    const QString preview = QDir(directory).filePath(QString::fromLatin1(messagefiles::kHtmlPreview));
    // A page that cannot be read and a preview that cannot be written give the same message, and
    // no browser is opened.
    if (!page || !files::replaceWhole(preview, htmlpreview::previewPage(*page))) {
        m_ui.messageBox(QStringLiteral("La partie HTML du message n'a pu être préparée pour le navigateur."));
        return;
    }
    if (!m_ui.openUrl(QUrl::fromLocalFile(preview)))
        m_ui.messageBox(QStringLiteral("Aucun navigateur n'a pu être ouvert pour afficher la partie HTML du "
                                       "message."));
}

void MessageWindow::doreplytosender()
{
    int slot = -1;
    m_engine.openNewMessageWindowWR(userfolder::kOutbox, QString(), slot);
    // The slot stays -1 when no composer opened, so any slot outside 1 to kWindowSlots, or with no
    // window in it, ends the reply here.
    if (slot < 1 || slot > gestionmail::kWindowSlots || !m_engine.fmessageWRwindow[slot])
        return;
    ComposerView &composer = *m_engine.fmessageWRwindow[slot];
    const QString body = GetCorps();
    QString header, rest;
    // When the body starts with an HPRIM header, that header goes to the composer as its own part
    // and only the rest is quoted; otherwise the whole body is quoted.
    if (TextHelpers::extracthprim(body, header, rest)) {
        composer.sethprimcontent(header);
        composer.setokentete(true);
    } else {
        composer.setokentete(false);
        rest = body;
    }
    composer.setcontentstring(TextHelpers::quotemesage(rest));
    // The reply goes in the security mode of the message received.
    composer.adddest(QStringLiteral("À"), QString(), getreplyto(), ftypemessage);
    QString subject = getsubject();
    // The case-insensitive check keeps "RE: x" from becoming "Re: RE: x".
    if (!subject.startsWith(QLatin1String("Re: "), Qt::CaseInsensitive))
        subject.prepend(QLatin1String("Re: "));
    composer.setsubject(subject);
}

void MessageWindow::DoImprimer()
{
    // Page setup is offered only once; the second check stops printing when the user cancels it.
    if (!m_printing.pageSetupDone())
        m_printing.DoPageSetup();
    if (!m_printing.pageSetupDone())
        return;
    // Prints only when the dialog hands back a printer.
    if (QPrinter *printer = m_printing.printDialog())
        printPlainText(*printer, m_EditFieldbody->text(), m_EditFieldbody->font());
}

void MessageWindow::saveas()
{
    // Proposing a name uses up a number of the export counter, whether or not the user saves.
    const QString proposed = m_engine.getuniqueexportfilename(m_engine.fformatnomfichier, m_EditFieldbody->text());
    const QString path = m_ui.chooseSaveFile(QStringLiteral("Exportation d'un courrier"),
                                             QStringLiteral("Enregistrer le courrier"), proposed);
    if (path.isEmpty())
        return;
    QString text = m_EditFieldbody->text();
    // HPRIM line ends are CR alone.
    if (m_engine.fcrhprim)
        text.remove(u'\n');
    // A letter saved for the user is read by the system's own editors, which read UTF-8. A file that could not
    // be written must not pass for saved.
    if (!files::replaceWhole(path, text.toUtf8()))
        m_ui.beep();
}
