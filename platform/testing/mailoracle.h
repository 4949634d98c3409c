#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A mail message as Python's email package reads it (/usr/bin/python3): the outside reader of what the
// client sends.
struct ParsedMail
{
    struct Part
    {
        QString type; // "text/plain", lower case
        QString charset;
        QString transferEncoding;
        QString disposition; // "attachment", or empty
        QString filename;    // decoded from its encoded words
        QString name;        // the Content-Type name parameter, decoded
        QByteArray payload;  // transfer-decoded
        QString modernFilename; // the file name as the modern policy (policy.default) reads it
    };

    QList<QPair<QString, QString>> headers; // in order, values as written (unfolded)
    QString subject;                        // decoded from its encoded words
    QString modernSubject;                  // as the modern policy (policy.default) reads it
    QStringList defects;                    // what the parser found wrong
    QList<Part> parts;                      // the leaf parts in order

    // The values of the header fields of that name, ignoring case.
    QStringList values(const QString &name) const;
    QStringList names() const;
};

// Parses a message; a message the oracle cannot read at all fails the calling test.
ParsedMail parseMail(const QByteArray &message);

// A header value read as some members' programs read subjects: each encoded word's "Q" data decoded as a body's
// quoted-printable ("=" and two hexadecimal digits stand for a byte, an underscore stays an underscore), the one
// blank that precedes an encoded word dropped, the text outside the words kept as it is. What the client sends
// must read the same this way as by the standard readers.
QString decodeWordsKeepingUnderscores(const QString &value);

// The lines of a message's header and of its parts' headers as written (a folded field line by line), without
// their line ends; the parts are those of the top header's boundary.
QList<QByteArray> headerLines(const QByteArray &message);
