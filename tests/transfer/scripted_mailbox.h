#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <set>

// A POP3 server on loopback with a mailbox the test writes, each message under the unique id the test gives it,
// so that ids can be reused or shared as a faulty server's may be. It offers UIDL, takes any user and password,
// answers one command at a time, and carries out deletions at a QUIT that it acknowledges. It can also claim more
// messages than it holds, and cut the line at QUIT or right after its listing of ids. It records the commands of
// each session.
class ScriptedMailbox : public QObject
{
public:
    struct Message
    {
        QByteArray uniqueId;
        QByteArray text; // CR LF ended lines
    };

    ScriptedMailbox()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }

    QList<Message> mailbox;
    // STAT counts this many (0: the mailbox's own count), the mailbox holding the highest numbers of it.
    int claimedCount = 0;
    // The next session ends with the line cut: at QUIT, unanswered, or right after the unique ids.
    enum class Cut { None, AtQuit, AfterUniqueIds } cut = Cut::None;

    const QList<QStringList> &sessions() const { return m_sessions; }

private:
    int count() const { return claimedCount > 0 ? claimedCount : static_cast<int>(mailbox.size()); }
    // The mailbox's index of a message number; -1 for none.
    qsizetype indexOf(qint64 number) const
    {
        const qint64 at = number - (count() - mailbox.size()) - 1;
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
            reply = "+OK " + QByteArray::number(count()) + " 0\r\n";
        } else if (verb == "LIST" || verb == "UIDL") {
            reply = "+OK\r\n";
            for (qsizetype i = 0; i < mailbox.size(); ++i)
                if (!m_deleted.count(i))
                    reply += QByteArray::number(count() - mailbox.size() + i + 1) + ' '
                             + (verb == "LIST" ? QByteArray::number(mailbox[i].text.size()) : mailbox[i].uniqueId)
                             + "\r\n";
            reply += ".\r\n";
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
        const bool cutHere = (verb == "QUIT" && cut == Cut::AtQuit) || (verb == "UIDL" && cut == Cut::AfterUniqueIds);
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
