#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A peer on loopback that greets each connection, then answers each read with the next of its answers; when they
// run out it closes the connection or falls silent. An answer may stop in the middle of a line.
class AnsweringPeer : public QObject
{
public:
    AnsweringPeer(QByteArray greeting, QList<QByteArray> answers, bool closeWhenDone = false);

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

    // Each answer, the greeting included, goes out in pieces of at most `bytes`, one piece every `intervalMs` (0:
    // at each turn of the event loop), so that the client takes it in as many reads.
    void cutInto(qsizetype bytes, int intervalMs = 0);
    // Once its last answer is out, the peer closes the connection at once.
    void closeAfterLastAnswer() { m_afterLast = AfterLast::Close; }
    // Once its last answer is out, the peer sends `chunk` over and over for as long as the client takes it.
    void floodAfterLastAnswer(QByteArray chunk);
    // What the clients were sent of the flood.
    qint64 flooded() const { return m_flooded; }
    // The answer to command `index` (0: the first after the greeting) goes out after `times` copies of `line`,
    // written as the client takes them in, so that an answer of any length is held on neither side.
    void lengthenAnswer(int index, QByteArray line, qint64 times);
    // Every byte the clients sent, in order.
    const QByteArray &heard() const { return m_heard; }

private:
    enum class AfterLast { Wait, Close, Flood };

    void answer(QTcpSocket *connection, const QByteArray &bytes);
    void sendPiece(QTcpSocket *connection);
    void floodMore(QTcpSocket *connection);
    void lengthenMore(QTcpSocket *connection);

    QTcpServer m_server;
    QByteArray m_greeting;
    QList<QByteArray> m_answers;
    bool m_closeWhenDone;
    qsizetype m_pieceBytes = 0;
    int m_intervalMs = 0;
    AfterLast m_afterLast = AfterLast::Wait;
    QByteArray m_chunk;
    qint64 m_flooded = 0;
    QByteArray m_heard;
    int m_answered = 0; // commands answered so far
    struct Lengthened
    {
        int index = -1;
        QByteArray line;
        qint64 times = 0;
        qint64 left = 0;   // copies still to go out
        QByteArray answer; // then this
    } m_lengthened;
};
