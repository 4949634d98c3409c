#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A complete SMTP reply (RFC 5321, 4.2): the code of its last line (0 when that line begins with no
// number) and its lines joined by LF.
struct SmtpReply
{
    int code = 0;
    QString text;
};

// Takes the lines of the next reply off the front of the received bytes into lines, where the lines of a
// multi-line reply ("250-...") wait until its last line comes; the reply, once that line has come. lines is
// left as it is, so that the caller reads the reply's lines (and clears them when it sends a command).
std::optional<SmtpReply> takeSmtpReply(QByteArray &received, QStringList &lines);
