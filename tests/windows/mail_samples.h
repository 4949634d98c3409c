/*
 * Builds the StoredMessage the reading tests start from: eight fixed header lines with the given
 * subject among them, then any extra header lines, appended after Content-Type, and a two-line
 * body with CRLF line ends and an accented word.
 */
#pragma once

#include "windows_world.h"

// A received message as the tests store it: the usual header lines, then the test's own.
inline StoredMessage receivedMail(const QString &id, const QString &subject, const QStringList &extraHeader = {})
{
    StoredMessage message;
    message.id = id;
    message.header = QStringList{"Return-Path: <martin@exemple.fr>",
                                 "Received: from mx.exemple.fr by pop.exemple.fr",
                                 "From: Dr Martin <martin@exemple.fr>",
                                 "To: moi@exemple.fr",
                                 "Subject: " + subject,
                                 "Date: Mon, 5 Mar 2012 10:00:00 +0100",
                                 "Message-ID: <1234@mx.exemple.fr>",
                                 "Content-Type: text/plain; charset=iso-8859-1"}
                     + extraHeader;
    message.body = "Bonjour,\r\nvoici les résultats.\r\n";
    return message;
}
