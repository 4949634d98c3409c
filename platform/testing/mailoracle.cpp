/*
 * Asks Python's email package how it reads a message and turns its JSON reply into a ParsedMail; a
 * script run over a temporary file does the reading. Two readers are written here as well: one
 * decodes encoded words the way some programs read subjects, and one collects the header lines of
 * the message and of the parts under its top boundary. A failing oracle ends the test process
 * through qFatal.
 */
#include "platform/testing/mailoracle.h"

#include "platform/textcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

QStringList ParsedMail::values(const QString &name) const
{
    // Every matching field in order, duplicates kept; no match gives an empty list.
    QStringList out;
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            out.append(value);
    }
    return out;
}

QStringList ParsedMail::names() const
{
    QStringList out;
    for (const auto &header : headers)
        out.append(header.first);
    return out;
}

ParsedMail parseMail(const QByteArray &message)
{
    // The file stays on disk until this function returns, and by then the process has finished
    // reading it.
    QTemporaryFile file;
    if (!file.open() || file.write(message) != message.size() || !file.flush())
        qFatal("mail oracle: cannot write the message");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZEL_MAIL_ORACLE), file.fileName()});
    // No time limit of its own: a 20 MiB message parsed on a loaded machine can take a minute, and CTest's timeout
    // stops a test that really hangs.
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        qFatal("mail oracle failed (exit %d): %s", python.exitCode(), python.readAllStandardError().constData());
    // Keys missing from the reply read as empty strings and lists, not as failures.
    const QJsonObject root = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    ParsedMail mail;
    for (const QJsonValue header : root.value(QLatin1String("headers")).toArray())
        mail.headers.append({header.toArray().at(0).toString(), header.toArray().at(1).toString()});
    mail.subject = root.value(QLatin1String("subject")).toString();
    mail.modernSubject = root.value(QLatin1String("modernSubject")).toString();
    for (const QJsonValue defect : root.value(QLatin1String("defects")).toArray())
        mail.defects.append(defect.toString());
    for (const QJsonValue value : root.value(QLatin1String("parts")).toArray()) {
        const QJsonObject part = value.toObject();
        // The payload arrives as Base64 text and is decoded to bytes here.
        mail.parts.append({part.value(QLatin1String("type")).toString(), part.value(QLatin1String("charset")).toString(),
                           part.value(QLatin1String("transferEncoding")).toString(),
                           part.value(QLatin1String("disposition")).toString(),
                           part.value(QLatin1String("filename")).toString(), part.value(QLatin1String("name")).toString(),
                           QByteArray::fromBase64(part.value(QLatin1String("payload")).toString().toLatin1()),
                           part.value(QLatin1String("modernFilename")).toString()});
    }
    return mail;
}

namespace {

QByteArray decodeBodyQuotedPrintable(const QByteArray &data)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        bool hex = false;
        // Only an equals sign with two more bytes after it is tried: "=41" becomes "A", while "=4"
        // at the end or "=zz" stays as written. An underscore is never turned into a blank.
        const int byte = i + 2 < data.size() && data[i] == '=' ? data.mid(i + 1, 2).toInt(&hex, 16) : 0;
        if (hex) {
            out.append(static_cast<char>(byte));
            i += 2;
        } else {
            out.append(data[i]);
        }
    }
    return out;
}

} // namespace

QString decodeWordsKeepingUnderscores(const QString &value)
{
    // Without any encoded-word opener the value comes back unchanged.
    if (!value.contains(QLatin1String("=?")))
        return value;
    // Shortest matches, each anchored where the previous one ended.
    static const QRegularExpression word(QStringLiteral("(.*?)=\\?(.+?)\\?(Q|B)\\?(.+?)\\?="),
                                         QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype end = 0;
    for (;;) {
        const QRegularExpressionMatch match =
            word.match(value, end, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            break;
        result += match.captured(1);
        const QByteArray data = match.captured(4).toLatin1();
        const QByteArray bytes = match.captured(3).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0
                                     ? QByteArray::fromBase64(data)
                                     : decodeBodyQuotedPrintable(data);
        // Drops the one blank before the word: "Re: =?UTF-8?Q?a_b?=" gives "Re:" followed by the
        // decoded "a_b", underscore kept.
        if (result.endsWith(u' '))
            result.chop(1);
        const std::optional<QString> text = textcodec::decodeNamed(bytes, match.captured(2).toLatin1());
        // When decodeNamed gives nothing for the charset, the bytes are read as Latin-1.
        result += text ? *text : QString::fromLatin1(bytes);
        end = match.capturedEnd();
    }
    // Text after the last word that matched is appended as it is.
    return result + value.mid(end);
}

QList<QByteArray> headerLines(const QByteArray &message)
{
    static const QRegularExpression boundary(QStringLiteral("boundary=\"([^\"]+)\""),
                                             QRegularExpression::CaseInsensitiveOption);
    QList<QByteArray> out;
    QByteArray delimiter;
    // inHeader is true while lines belong to some header. topHeader is true only until the first
    // blank line, so only the top header can set the boundary.
    bool inHeader = true;
    bool topHeader = true;
    for (QByteArray line : message.split('\n')) {
        // Lines may end in CRLF or in a bare LF.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!inHeader) {
            // In a body, only a line equal to "--" plus the boundary opens a part's header. The
            // closing "--boundary--" line does not, and without a top boundary the rest is
            // skipped.
            inHeader = !delimiter.isEmpty() && line == delimiter;
            continue;
        }
        if (line.isEmpty()) {
            inHeader = topHeader = false;
            continue;
        }
        out.append(line);
        const QRegularExpressionMatch match = boundary.match(QString::fromLatin1(line));
        if (topHeader && match.hasMatch())
            delimiter = "--" + match.captured(1).toLatin1();
    }
    return out;
}
