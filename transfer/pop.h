#pragma once

#include "platform/pop3socket.h"

#include <QString>

class ReceiveHost;

// The POP3 client of the receive run. The engine keeps one for the whole run of the program and starts each
// collection on it (LancerRX). Messages are fetched from the highest number down; each accepted one becomes a
// new directory in the inbox, is processed and indexed, and only then deleted from the server.
class pop : public POP3Socket
{
    Q_OBJECT

public:
    explicit pop(ReceiveHost &host, QObject *parent = nullptr);

    // Encrypted S/MIME mail without the network's marker stays on the server.
    static bool accepts(const QByteArray &source);

    bool fReceiveInProgress = false;
    qint32 fcurrentmessagenumber = 0;
    // Counter of the next inbox message id, from 1000 at every connection.
    qint32 fserialpop = 1000;
    QString frxfolder; // the inbox directory that received messages go into; empty when there is none
    // Messages stored during the current connection.
    qint32 ftotalreceived = 0;

private:
    void ConnectionEstablished();
    void LoginSuccessful();
    void MessageCount(int count);
    void MessageReceived(int number, const EmailMessage &message);
    void MessageDeleted(int number);
    void ServerError(int code, const QString &text, int number);
    void Disconnected();

    void retrieveNextOrClose();
    // The message written into a new inbox directory, processed and indexed; its id, or the empty text when
    // anything failed (nothing is then left of it in the inbox).
    QString store(const EmailMessage &message);
    bool writeFiles(const QString &dir, const EmailMessage &message);
    void showError(const QString &text);

    ReceiveHost &m_host;
    // The status line holds an error of this run, which the end of the run must leave in view.
    bool m_errorShown = false;
};
