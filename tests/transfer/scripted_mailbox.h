#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <set>

// A POP3 server on loopback with a mailbox the test writes, each message under the unique id the test gives it (any
// bytes), so that ids can be reused or shared as a faulty server's may be, and listed at the size the test gives it.
// It offers UIDL, takes any user and password, answers one command at a time, and carries out deletions at QUIT. It
// can also claim a count of its own, number its messages from another number than 1, refuse LIST, and cut the line
// at QUIT (before or after carrying out the deletions) or right after its listing of ids. It records the commands of
// each session.
class ScriptedMailbox : public QObject
{
public:
    struct Message
    {
        QByteArray uniqueId;
        QByteArray text;       // CR LF ended lines
        QByteArray listedSize; // as LIST gives it; empty: the text's size
    };

    ScriptedMailbox()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }

    QList<Message> mailbox;
    // What STAT counts, as sent; empty: the mailbox's own count.
    QByteArray claimedCount;
    // The number of the first message.
    int firstNumber = 1;
    bool refuseList = false;
    // The next session ends with the line cut: at QUIT, unanswered, with the deletions carried out or not, or right
    // after the unique ids.
    enum class Cut { None, AtQuit, AfterQuit, AfterUniqueIds } cut = Cut::None;

    const QList<QStringList> &sessions() const { return m_sessions; }

private:
    // The mailbox's index of a message number; -1 for none.
    qsizetype indexOf(qint64 number) const
    {
        const qint64 at = number - firstNumber;
        return at >= 0 && at < mailbox.size() ? static_cast<qsizetype>(at) : -1;
    }

    void accept()
    {
        QTcpSocket *client = m_server.nextPendingConnection();
        m_sessions.append(QStringList());
        m_deleted.clear();
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(client, &QTcpSocket::readyRead, this, [this, client] {
            while (client->canReadLine())
                answer(*client, client->readLine().trimmed());
        });
        client->write("+OK scripted\r\n");
    }

    QByteArray listing(const QByteArray &verb) const
    {
        QByteArray lines = "+OK\r\n";
        for (qsizetype i = 0; i < mailbox.size(); ++i) {
            if (m_deleted.count(i))
                continue;
            const Message &message = mailbox[i];
            const QByteArray size = message.listedSize.isEmpty() ? QByteArray::number(message.text.size())
                                                                 : message.listedSize;
            lines += QByteArray::number(firstNumber + i) + ' ' + (verb == "LIST" ? size : message.uniqueId) + "\r\n";
        }
        return lines + ".\r\n";
    }

    void answer(QTcpSocket &client, const QByteArray &line)
    {
        m_sessions.last() << QString::fromLatin1(line);
        const QList<QByteArray> words = line.split(' ');
        const QByteArray verb = words.first().toUpper();
        const qsizetype at = indexOf(words.value(1).toLongLong());
        QByteArray reply = "+OK\r\n";
        if (verb == "CAPA") {
            reply = "+OK\r\nUIDL\r\n.\r\n";
        } else if (verb == "STAT") {
            reply = "+OK " + (claimedCount.isEmpty() ? QByteArray::number(mailbox.size()) : claimedCount) + " 0\r\n";
        } else if (verb == "LIST" && refuseList) {
            reply = "-ERR no listing\r\n";
        } else if (verb == "LIST" || verb == "UIDL") {
            reply = listing(verb);
        } else if ((verb == "RETR" || verb == "DELE") && (at < 0 || m_deleted.count(at))) {
            reply = "-ERR no such message\r\n";
        } else if (verb == "RETR") {
            reply = "+OK\r\n" + mailbox[at].text + ".\r\n";
        } else if (verb == "DELE") {
            m_deleted.insert(at);
        } else if (verb == "QUIT" && cut != Cut::AtQuit) {
            for (auto i = m_deleted.rbegin(); i != m_deleted.rend(); ++i)
                mailbox.removeAt(*i);
        }
        const bool cutHere = (verb == "QUIT" && (cut == Cut::AtQuit || cut == Cut::AfterQuit))
                             || (verb == "UIDL" && cut == Cut::AfterUniqueIds);
        if (cutHere)
            cut = Cut::None;
        if (cutHere && verb == "QUIT") {
            client.abort();
            return;
        }
        client.write(reply);
        if (cutHere) // what the client says after this is not heard
            QObject::disconnect(&client, &QTcpSocket::readyRead, this, nullptr);
        if (verb == "QUIT" || cutHere)
            client.disconnectFromHost();
    }

    QTcpServer m_server;
    std::set<qsizetype> m_deleted; // of the session, by the mailbox's index
    QList<QStringList> m_sessions;
};
