#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One attachment of an outgoing message: its data, taken whole, go out in base64.
class OutgoingAttachment
{
public:
    // Takes the whole file as the data and its file name as the name; false when it cannot be read.
    bool LoadFromFile(const QString &path);

    QString Name; // the part's name
    QByteArray data;
};

// An outgoing message as the send run builds it: envelope and header recipients, sender, subject, plain-text
// body, extra header fields and attachments; compose() writes it out as RFC 5322 text.
//
// Nothing taken from a message can add a header line: line breaks and other control characters of header
// values and addresses are written as blanks or left out, and recipients never reach the SMTP envelope with
// a line break in them.
class OutgoingMail
{
public:
    // A recipient of each kind, in the header field and in the envelope; a comma inside the address is
    // dropped. Bcc recipients appear in no header field.
    void AddRecipient(const QString &address);
    void AddCCRecipient(const QString &address);
    void AddBCCRecipient(const QString &address);
    // Adds a header field after the ones of the composer. A "Content-Type" or "Content-Transfer-Encoding"
    // field so added replaces the composer's own for the body.
    void AppendHeader(const QString &name, const QString &value);

    // A typed subject, and an attachment's name, as encoded words sized for the lines compose() writes them on:
    // no header line that holds one is longer than 76 characters.
    static QString encodedSubject(const QString &text);
    static QString encodedName(const QString &text);

    QString FromAddress;   // the From field and the envelope sender
    QString Subject;       // written as it is: already encoded when it needs to be
    QString BodyPlainText; // sent as Windows-1252 text
    QList<OutgoingAttachment> Attachments;

    // The envelope recipients: To, then Cc, then Bcc, each reduced to the text between "<" and ">" when it
    // has them, else trimmed.
    QStringList envelopeRecipients() const;
    QString envelopeSender() const;
    // "<" a random part "@" the sender's domain ">": chosen once per message, so that every form sent has its
    // own and a message composed again keeps it.
    QString messageId() const;

    // The message text with CR LF line ends, dated `date` and identified by messageId() (RFC 5322, MIME of
    // RFC 2045 and 2046): a message
    // with attachments is multipart/mixed, the body as its first part and then one base64 part per
    // attachment. Header fields are folded; a body with a line longer than SMTP carries goes out
    // quoted-printable (unless it was declared base64).
    QByteArray compose(const QDateTime &date) const;

private:
    QString transferEncoding() const;
    QByteArray bodyHeaders(bool multipart, const QString &encoding) const;

    QStringList m_to;
    QStringList m_cc;
    QStringList m_bcc;
    QList<QPair<QString, QString>> m_headers;
    QString m_idPart = randomIdPart();

    static QString randomIdPart();
};
