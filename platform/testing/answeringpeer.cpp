/*
 * Plays a scripted server on a local port for tests. Each connection is greeted, each read from
 * the client is answered with the next queued answer, and after the last answer the peer closes or
 * floods as set. Outgoing bytes wait per connection in the unsent property and leave through
 * sendPiece(), whole or cut into timed pieces. One answer can be preceded by a line repeated many
 * times; that line and the flood are written only as the client reads, refilled from bytesWritten
 * up to kFloodQueued bytes queued. The answers and counters are shared by all connections.
 */
#include "platform/testing/answeringpeer.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

// What is still to go out to a client, piece by piece.
const char *const kUnsent = "unsent";
// What the flood keeps queued for the client at most: it is written as the client reads.
constexpr qint64 kFloodQueued = 64 << 10;

} // namespace

AnsweringPeer::AnsweringPeer(QByteArray greeting, QList<QByteArray> answers, bool closeWhenDone)
    : m_greeting(std::move(greeting)), m_answers(std::move(answers)), m_closeWhenDone(closeWhenDone)
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *connection = m_server.nextPendingConnection();
        connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(connection, &QTcpSocket::bytesWritten, connection, [this, connection] {
            if (m_lengthened.left > 0) {
                lengthenMore(connection);
                return;
            }
            if (m_afterLast == AfterLast::Flood && m_answers.isEmpty()
                && connection->property(kUnsent).toByteArray().isEmpty())
                floodMore(connection);
        });
        connect(connection, &QTcpSocket::readyRead, connection, [this, connection] {
            m_heard += connection->readAll();
            if (m_answers.isEmpty()) {
                if (m_closeWhenDone)
                    connection->disconnectFromHost();
                return;
            }
            // m_answered counts the reads answered, from 0 for the first one after the greeting:
            // lengthenAnswer(1, …) lengthens the answer to the second read.
            if (m_answered++ != m_lengthened.index) {
                answer(connection, m_answers.takeFirst());
                return;
            }
            m_lengthened.left = m_lengthened.times;
            m_lengthened.answer = m_answers.takeFirst();
            lengthenMore(connection);
        });
        answer(connection, m_greeting);
    });
}

void AnsweringPeer::cutInto(qsizetype bytes, int intervalMs)
{
    m_pieceBytes = bytes;
    m_intervalMs = intervalMs;
}

void AnsweringPeer::floodAfterLastAnswer(QByteArray chunk)
{
    m_afterLast = AfterLast::Flood;
    m_chunk = std::move(chunk);
}

void AnsweringPeer::lengthenAnswer(int index, QByteArray line, qint64 times)
{
    m_lengthened.index = index;
    m_lengthened.line = std::move(line);
    m_lengthened.times = times;
}

void AnsweringPeer::answer(QTcpSocket *connection, const QByteArray &bytes)
{
    const QByteArray unsent = connection->property(kUnsent).toByteArray();
    connection->setProperty(kUnsent, unsent + bytes);
    // Only an empty queue starts sending; otherwise a chain of timed pieces is already running and
    // will carry the new bytes.
    if (unsent.isEmpty())
        sendPiece(connection);
}

void AnsweringPeer::sendPiece(QTcpSocket *connection)
{
    QByteArray unsent = connection->property(kUnsent).toByteArray();
    // With no piece size everything goes at once; with pieces of 4, ten bytes go as 4, 4 and 2,
    // m_intervalMs apart.
    const qsizetype size = m_pieceBytes > 0 ? std::min(m_pieceBytes, unsent.size()) : unsent.size();
    connection->write(unsent.left(size));
    unsent.remove(0, size);
    connection->setProperty(kUnsent, unsent);
    if (!unsent.isEmpty()) {
        QTimer::singleShot(m_intervalMs, connection, [this, connection] { sendPiece(connection); });
        return;
    }
    if (!m_answers.isEmpty())
        return;
    if (m_afterLast == AfterLast::Close)
        connection->disconnectFromHost();
    else if (m_afterLast == AfterLast::Flood)
        floodMore(connection);
}

void AnsweringPeer::floodMore(QTcpSocket *connection)
{
    // Writes only while less than kFloodQueued is queued, so the flood grows as fast as the client
    // drains it; m_flooded counts what was written.
    while (connection->state() == QAbstractSocket::ConnectedState && connection->bytesToWrite() < kFloodQueued) {
        connection->write(m_chunk);
        m_flooded += m_chunk.size();
    }
}

void AnsweringPeer::lengthenMore(QTcpSocket *connection)
{
    while (m_lengthened.left > 0 && connection->state() == QAbstractSocket::ConnectedState
           && connection->bytesToWrite() < kFloodQueued) {
        connection->write(m_lengthened.line);
        --m_lengthened.left;
    }
    // The answer follows the last repeated line once; exchange leaves it null, so a later
    // bytesWritten does not send it again.
    if (m_lengthened.left == 0 && !m_lengthened.answer.isNull())
        answer(connection, std::exchange(m_lengthened.answer, {}));
}
