#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One attachment of a received message: a MIME part marked as an attachment, or of a type other than plain
// text, HTML or enriched text.
class EmailAttachment
{
public:
    // content: a part of source, which is shared rather than copied (a large attachment is held once).
    EmailAttachment(QString name, QByteArray transferEncoding, QByteArray source, QByteArrayView content);

    // The "name=" parameter of the part's Content-Type, without its double quotes; empty when there is none.
    const QString &Name() const { return m_name; }
    // The decoded content; only base64 content is decoded, other transfer encodings give nothing.
    std::optional<QByteArray> base64Content() const;

private:
    QString m_name;
    QByteArray m_transferEncoding; // lower case
    QByteArray m_source;           // the whole message, shared
    qsizetype m_offset = 0;        // the content as carried in the message, within it
    qsizetype m_size = 0;
};

// A received message, parsed from its source text.
class EmailMessage
{
public:
    explicit EmailMessage(QByteArray source);

    // The message as received: header fields, blank line, body.
    const QByteArray &Source() const { return m_source; }
    // The first plain-text part and the first HTML part that are not attachments, as carried in the message
    // (neither transfer-decoded nor converted); empty when there is none.
    const QByteArray &BodyPlainText() const { return m_plainText; }
    const QByteArray &BodyHTML() const { return m_html; }
    // In the order of the message.
    const QList<EmailAttachment> &Attachments() const { return m_attachments; }

private:
    void walk(QByteArrayView part, int depth);

    QByteArray m_source;
    QByteArray m_plainText;
    QByteArray m_html;
    bool m_havePlainText = false;
    bool m_haveHtml = false;
    QList<EmailAttachment> m_attachments;
};
