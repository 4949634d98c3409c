// Loading a message into the reading window, and the readers of its header and body.
#include "windows/message_window.h"

#include "windows/body_field.h"
#include "windows/message_view.h"

#include "engine/gestionmail.h"
#include "engine/messageinfos.h"
#include "engine/text_lines.h"
#include "engine/userfolder.h"
#include "platform/endofline.h"
#include "platform/files.h"
#include "platform/texthelpers.h"
#include "platform/uiservices.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <optional>

namespace {

// At most this many entries of the attachments folder are listed.
constexpr int kListedAttachments = 100;

bool isAuthorField(const QString &name)
{
    return name.compare(QLatin1String("From"), Qt::CaseInsensitive) == 0;
}

// A shown field's value, decoded. The author is named as the folder lists name a sender, the address after
// the name.
QString shownValue(const QString &name, const QString &value)
{
    if (isAuthorField(name)) {
        const QString display = addressDisplayName(value);
        if (const qsizetype open = value.indexOf(u'<'); open >= 0 && !display.isEmpty())
            return display + u' ' + value.mid(open).trimmed();
    }
    return TextHelpers::Decodesubject(value);
}

} // namespace

QString MessageWindow::messageDirectory() const
{
    return m_engine.messageDirectory(fclasseurnum, fMessid);
}

QString MessageWindow::childIgnoringCase(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return {};
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return {};
}

std::optional<SqlRows> MessageWindow::indexRow() const
{
    std::optional<SqlRows> rows =
        m_engine.fdb.select(QStringLiteral("select * from messages where dossier=?"), {fMessid});
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return rows;
}

void MessageWindow::loadcontent(bool force)
{
    std::optional<SqlRows> rows = indexRow();
    if (!rows) {
        // The database's own message is empty when the query found no row, and English when it failed.
        const QString error = m_engine.fdb.lastErrorMessage();
        m_ui.messageBox(QStringLiteral("Ce message ne figure pas dans la liste des messages et ne peut être "
                                       "affiché.")
                        + (error.isEmpty() ? QString() : QStringLiteral(" (Erreur : ") + error + u')'));
        return;
    }
    ftypemessage = rows->value(0, "typemessage").toInt();
    const QString directory = messageDirectory();
    const std::optional<ComposedSummary> composed = composedSummary(directory);
    showType(composed && !composed->recipients.isEmpty() ? modesOf(*composed)
                                                         : m_engine.TypeMessageToStr(ftypemessage));
    if (force) {
        m_engine.ProcessMessage(fclasseurnum, fMessid, true);
        // Reprocessing counted the attachments again into the row: what it decrypted is listed.
        if (std::optional<SqlRows> recounted = indexRow())
            rows = std::move(recounted);
    }
    if (rows->value(0, "Statut").toInt() == 0)
        markRead(directory);
    showAttachments(directory, rows->value(0, "nbpj").toInt());
    const QString header = composed ? composedHeaderBlock(*composed, rows->value(0, "thedate").toString())
                                    : headerBlock(directory);
    const QString display = header + GetCorps();
    m_EditFieldbody->setText(display);
    m_HTMLViewer1->LoadHTMLStringMBS(ConversionHTML(display), {});
}

std::optional<ComposedSummary> MessageWindow::composedSummary(const QString &directory)
{
    // Received mail has its source; mail the user wrote has its own database instead.
    if (directory.isEmpty() || !childIgnoringCase(directory, messagefiles::kSource).isEmpty())
        return std::nullopt;
    return MessageInfos::summary(directory);
}

QString MessageWindow::modesOf(const ComposedSummary &composed)
{
    QStringList modes;
    for (const ComposedRecipient &recipient : composed.recipients)
        if (!recipient.mode.isEmpty() && !modes.contains(recipient.mode))
            modes << recipient.mode;
    return modes.join(QStringLiteral(" + "));
}

QString MessageWindow::composedHeaderBlock(const ComposedSummary &composed, const QString &day)
{
    QString block;
    for (const char *kind : {"To", "Cc", "Bcc"}) {
        QStringList recipients;
        for (const ComposedRecipient &recipient : composed.recipients) {
            if (recipient.kind != QLatin1String(kind))
                continue;
            recipients << (recipient.mode.isEmpty() ? recipient.address
                                                    : recipient.address + " (" + recipient.mode + ")");
        }
        if (!recipients.isEmpty())
            block += QLatin1String(kind) + ": " + recipients.join(QStringLiteral(", ")) + kEndOfLine;
    }
    block += "Subject: " + composed.subject + kEndOfLine;
    // The index keeps the day the message was queued, then the day it went.
    if (const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd")); date.isValid())
        block += "Date: " + date.toString(QStringLiteral("dd/MM/yyyy")) + kEndOfLine;
    return block + kEndOfLine;
}

void MessageWindow::markRead(const QString &directory)
{
    m_engine.fdb.execute(QStringLiteral("update messages set statut=1 where dossier=?"), {fMessid});
    m_engine.fdb.commit();
    if (!directory.isEmpty())
        m_engine.writestatus(directory, 1);
    m_engine.changestatus(fclasseurnum, fMessid, 1);
}

void MessageWindow::showAttachments(const QString &directory, int count)
{
    m_StaticTextPJ->clear();
    if (count < 1) {
        m_PJButton->hide();
        return;
    }
    m_PJButton->show();
    const QString attachments = childIgnoringCase(directory, messagefiles::kAttachments);
    if (!attachments.isEmpty() && QFileInfo(attachments).isDir()) {
        if (!childIgnoringCase(attachments, messagefiles::kHtmlBody).isEmpty())
            m_BevelButton3html->show();
        const QStringList entries = files::entriesSortedByName(attachments);
        QString list;
        for (int i = 1; i <= kListedAttachments && i <= entries.size(); ++i) {
            const QString &name = entries.at(i - 1);
            if (name.compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0)
                continue;
            list += name + " ";
            if (i < count)
                list += ", ";
        }
        m_StaticTextPJ->setPlainText(list);
        return;
    }
    // A composed message lists the files it was given, one full path a line.
    if (const QString paths = childIgnoringCase(directory, messagefiles::kAttachmentList); !paths.isEmpty())
        m_StaticTextPJ->setPlainText(QString::fromUtf8(files::readAll(paths).value_or(QByteArray())).replace(u'|', u'\n'));
    m_PJButton->hide();
}

QString MessageWindow::headerBlock(const QString &directory) const
{
    const bool complete = m_CheckBoxDetail->isChecked();
    QString block;
    // The filtered view reads each field whole, so that a hidden field's continuation lines are hidden with it
    // and a shown one is decoded across its lines; the detailed view shows the lines as stored.
    for (const QString &line : readHeaderLines(childIgnoringCase(directory, messagefiles::kSource), !complete)) {
        const QString name = line.section(u':', 0, 0);
        if (complete) {
            block += line + kEndOfLine;
        } else if (!isboringheadertoken(name)) {
            block += name + ": " + shownValue(name, headerValue(line)) + kEndOfLine;
        }
    }
    if (!block.isEmpty())
        block += kEndOfLine;
    return block;
}

bool MessageWindow::isboringheadertoken(const QString &name) const
{
    // The prefix "from" stands for the mailbox's envelope line ("From " and the sender, no colon of its own);
    // the author's own field is shown.
    if (isAuthorField(name))
        return false;
    for (const QString &hidden : m_engine.fboringheaders) {
        if (name.startsWith(hidden, Qt::CaseInsensitive))
            return true;
        // A folded line that starts with a blank continues a line of its own.
        if (name.size() >= 2 && name.at(0) == u' ')
            return true;
    }
    return false;
}

QString MessageWindow::GetCorps() const
{
    const QString body = childIgnoringCase(messageDirectory(), messagefiles::kBody);
    if (body.isEmpty())
        return {};
    return textcodec::decode(files::readAll(body).value_or(QByteArray()), TextEncoding::Windows1252);
}

QString MessageWindow::getheaderfield(const QString &name) const
{
    QString value;
    for (const QString &line : readHeaderLines(childIgnoringCase(messageDirectory(), messagefiles::kSource), true)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
            value = headerValue(line);
    }
    return value;
}

QString MessageWindow::getreplyto() const
{
    // In-Reply-To names the message answered, never a person: a reply must not go to a message id.
    QString address;
    for (const char *field : {"Reply-To", "Return-Path", "From"}) {
        address = getheaderfield(QLatin1String(field));
        if (!address.isEmpty())
            break;
    }
    if (const qsizetype open = address.indexOf(u'<'); open >= 0) {
        address = address.mid(open + 1);
        const qsizetype end = address.indexOf(QRegularExpression(QStringLiteral("[<>]")));
        if (end >= 0)
            address.truncate(end);
    }
    return address;
}

QString MessageWindow::getsubject() const
{
    return TextHelpers::Decodesubject(getheaderfield(QStringLiteral("Subject")));
}

void MessageWindow::CheckBoxDetail_Action()
{
    loadcontent(false);
}
