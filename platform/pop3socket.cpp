#include "platform/pop3socket.h"

#include "platform/server_text.h"

#include <QCryptographicHash>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

bool isPositive(const QByteArray &line)
{
    return line.startsWith("+OK");
}

bool fitsOnALine(const QString &text)
{
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

// A failure of the connection, as the user is told of it.
mailsession::Failure failureOf(QAbstractSocket::SocketError error)
{
    using Failure = mailsession::Failure;
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return Failure::HostNotFound;
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::NetworkError:
        return Failure::NoConnection;
    case QAbstractSocket::RemoteHostClosedError:
        return Failure::ConnectionLost;
    case QAbstractSocket::SocketTimeoutError:
        return Failure::TimedOut;
    case QAbstractSocket::SslHandshakeFailedError:
        return Failure::Tls;
    default:
        return Failure::ConnectionFailed;
    }
}

// A capability list holds a few short lines.
constexpr qsizetype kMaxCapabilityBytes = 64 << 10;
// A line "number unique-id": the id has at most 70 characters (RFC 1939, 7).
constexpr qsizetype kMaxUniqueIdLineBytes = 128;
// A line "number size", which a server may follow with information of its own (RFC 1939, 5).
constexpr qsizetype kMaxSizeLineBytes = 1024;

// The room of a message's reply at the size stated: twice it (a server that counts bare line feeds states half of
// what it sends) and a line more. Without a size, the room of a message stated at the largest size held; a size
// stated far beyond it counts as four times it, so that no statement makes a reply endless.
qsizetype messageRoom(qint64 stated, qsizetype held)
{
    const qint64 size = stated > 0 ? std::min<qint64>(stated, 4 * qint64(held)) : held;
    return 2 * size + POP3Socket::kMaxLineBytes;
}

// The first word of text and the rest after it, blanks around both left out.
std::pair<QByteArrayView, QByteArrayView> firstWord(QByteArrayView text)
{
    text = text.trimmed();
    const qsizetype end = std::find_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; })
                          - text.begin();
    return {text.first(end), text.sliced(end).trimmed()};
}

// A server's line as it is told on, and kept with a run's error: only its start, however long the server made it.
QString serverLine(const QByteArray &line)
{
    return servertext::readable(QString::fromUtf8(line));
}

} // namespace

POP3Socket::POP3Socket(QObject *parent) : QObject(parent), m_socket(new QSslSocket(this)), m_idleTimer(new QTimer(this))
{
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { fail(Failure::TimedOut, {}); });
    // Whatever the caller is busy with, the server waits once this much is in: the socket takes no more.
    m_socket->setReadBufferSize(kReadBufferBytes);
    connect(m_socket, &QSslSocket::connected, this, [this] {
        // Commands are short and often sent ahead of the replies: none waits for the previous one's
        // acknowledgement.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_session.step = Step::Greeting;
        m_idleTimer->start(idleTimeoutMs);
        emit connectionEstablished();
    });
    connect(m_socket, &QSslSocket::readyRead, this, &POP3Socket::processBuffer);
    connect(m_socket, &QSslSocket::errorOccurred, this, &POP3Socket::onSocketError);
    connect(m_socket, &QSslSocket::sslErrors, this,
            [this](const QList<QSslError> &errors) { m_session.certificate.record(errors); });
    connect(m_socket, &QSslSocket::encrypted, this, &POP3Socket::onEncrypted);
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        // A connection that ended mid-session ends the session only once what came before is handled.
        if (!m_session.lost)
            finishSession();
    });
}

POP3Socket::~POP3Socket() = default;

void POP3Socket::Connect()
{
    if (m_session.open)
        return;
    m_session = {};
    m_session.open = true;
    m_session.step = Step::Connecting;
    m_idleTimer->start(idleTimeoutMs);
    m_socket->connectToHost(Address, Port);
}

void POP3Socket::CountMessages()
{
    if (m_session.step == Step::Ready)
        send(Step::Stat, "STAT");
}

void POP3Socket::RetrieveMessage(int number)
{
    if (m_session.step == Step::Ready || mayQueue())
        send(Step::Retr, "RETR " + QByteArray::number(number), number);
}

void POP3Socket::DeleteMessage(int number)
{
    if (m_session.step == Step::Ready || mayQueue())
        send(Step::Dele, "DELE " + QByteArray::number(number), number);
}

// A command may follow others still waiting for their replies only in the transaction state of a server that
// announced it can take them so.
bool POP3Socket::mayQueue() const
{
    const Step step = m_session.step;
    return m_session.offered.pipelining && m_socket->state() == QAbstractSocket::ConnectedState
           && (step == Step::Stat || step == Step::Uidl || step == Step::List || step == Step::Retr
               || step == Step::Dele);
}

bool POP3Socket::awaitingReply() const
{
    const Step step = m_session.step;
    return step != Step::Ready && step != Step::Closed && step != Step::Failed && step != Step::Connecting
           && step != Step::Handshake;
}

qsizetype POP3Socket::unsizedReplyRoom() const
{
    return messageRoom(0, maxMessageBytes);
}

int POP3Socket::pendingReplies() const
{
    return (awaitingReply() ? 1 : 0) + static_cast<int>(m_session.queued.size());
}

void POP3Socket::ListUniqueIds()
{
    if (m_session.step == Step::Ready)
        send(Step::Uidl, "UIDL");
}

void POP3Socket::ListSizes()
{
    if (m_session.step == Step::Ready)
        send(Step::List, "LIST");
}

void POP3Socket::DisconnectFromServer()
{
    if (!m_session.open || m_session.closing || m_session.step == Step::Quit || m_session.step == Step::Closed)
        return;
    if (m_session.step == Step::Ready && m_socket->state() == QAbstractSocket::ConnectedState) {
        send(Step::Quit, "QUIT");
        return;
    }
    // Mid-reply or after a failure the protocol state is unknown: drop the line. Deletions not followed by
    // QUIT are not carried out, so nothing is lost on the server.
    AbandonSession();
}

void POP3Socket::AbandonSession()
{
    if (!m_session.open || m_session.closing)
        return;
    m_session.step = Step::Failed;
    m_idleTimer->stop();
    m_socket->abort();
    finishSession();
}

void POP3Socket::send(Step step, const QByteArray &command, int number)
{
    if (m_session.step == Step::Ready || !mayQueue()) {
        m_session.step = step;
        m_session.number = number;
        m_session.replyStarted = false;
    } else {
        m_session.queued.push_back({step, number});
    }
    m_idleTimer->start(idleTimeoutMs);
    m_socket->write(command + "\r\n");
}

void POP3Socket::processBuffer()
{
    // Should a handler run an event loop, data arriving meanwhile waits for the outer pass.
    if (m_processing)
        return;
    m_processing = true;
    // Only a reply taking shape counts as the server answering: a line completed, or the bytes of a message as
    // they come (its lines are bounded by the message's size only). Bytes that never make a reply line do not hold
    // the session open.
    bool progress = false;
    bool read = false;
    bool yielded = false;
    while (awaitingReply()) {
        const bool inMessage = m_session.step == Step::Retr && m_session.replyStarted;
        const bool inListing = (m_session.step == Step::Uidl || m_session.step == Step::List) && m_session.replyStarted;
        const qsizetype held = m_session.buffer.size();
        QByteArray line;
        bool complete = false;
        if (inMessage)
            complete = takeMessage();
        else if (inListing)
            complete = takeListing();
        else
            complete = m_session.buffer.takeLine(line);
        const qsizetype taken = held - m_session.buffer.size();
        progress = progress || taken > 0;
        if (m_session.replyStarted)
            m_session.replyBytes += taken;
        if (!complete) {
            // The socket is read only when the bytes in hand hold nothing more to handle: while a handler is
            // busy, what arrives stays in the socket's bounded buffer rather than piling up here. One bounded read
            // per pass: while a long reply keeps coming, the window has its turn between reads.
            if (!awaitingReply() || !withinBounds() || m_socket->bytesAvailable() <= 0)
                break;
            if (read) {
                QMetaObject::invokeMethod(this, &POP3Socket::processBuffer, Qt::QueuedConnection);
                yielded = true;
                break;
            }
            m_session.buffer.readFrom(*m_socket, kReadBytesPerPass);
            read = true;
            continue;
        }
        if (inListing) {
            listingTaken();
            continue;
        }
        if (!inMessage) {
            handleLine(line);
            continue;
        }
        const int number = m_session.number;
        const bool setAside = std::exchange(m_session.settingAside, false);
        ready();
        if (setAside)
            emit messageTooLarge(number, m_session.setAsideBytes);
        else
            emit messageReceived(number, EmailMessage(std::exchange(m_session.message, {})));
        // One message per pass: the window has its turn before the next one is handled.
        if (awaitingReply()) {
            QMetaObject::invokeMethod(this, &POP3Socket::processBuffer, Qt::QueuedConnection);
            yielded = true;
        }
        break;
    }
    if (progress && awaitingReply())
        m_idleTimer->start(idleTimeoutMs);
    m_processing = false;
    // Everything that came before the connection ended is handled: the session fails as the connection did.
    if (m_session.lost && !yielded)
        fail(*m_session.lost, {});
}

void POP3Socket::startLines(qsizetype limit)
{
    m_session.replyStarted = true;
    m_session.replyBytes = 0;
    m_session.replyLimit = limit;
    m_session.listingPassedOver = 0;
}

bool POP3Socket::withinBounds()
{
    // What is in hand is one unfinished line (of a message or a listing, its first bytes only: the rest is taken).
    const qsizetype held = m_session.buffer.size();
    if (!m_session.replyStarted) {
        if (held <= kMaxLineBytes)
            return true;
        fail(Failure::LineTooLong, {});
        return false;
    }
    // A listing's lines passed over for their length count apart, against an allowance of their own: one long line
    // does not make the reply endless, and many still end it.
    const qsizetype passedOver = m_session.listingPassedOver;
    if (m_session.replyBytes - passedOver + held <= m_session.replyLimit && passedOver <= maxMessageBytes)
        return true;
    fail(m_session.step == Step::Retr ? Failure::MessageWithoutEnd : Failure::ReplyTooLong, {});
    return false;
}

bool POP3Socket::takeListing()
{
    const qsizetype lineBytes = m_session.step == Step::Uidl ? kMaxUniqueIdLineBytes : kMaxSizeLineBytes;
    return m_session.buffer.takeMultiLineLines(lineBytes, m_session.listingPassedOver,
                                               [this](QByteArrayView line) { listLine(line); });
}

void POP3Socket::listLine(QByteArrayView line)
{
    const auto [first, rest] = firstWord(line);
    bool ok = false;
    const qint64 number = first.toLongLong(&ok);
    if (!ok || rest.isEmpty())
        return;
    const auto [value, more] = firstWord(rest);
    if (m_session.step == Step::List) {
        // A size may be followed by information of the server's own.
        m_session.listing.addSize(number, value);
    } else if (more.isEmpty()) {
        // A unique id is the whole rest of the line.
        m_session.listing.addUniqueId(number, value);
    }
}

void POP3Socket::listingTaken()
{
    const bool ids = m_session.step == Step::Uidl;
    ready();
    m_session.listing.complete();
    if (ids)
        emit uniqueIds(m_session.listing);
    else
        emit messageSizes(m_session.listing);
}

void POP3Socket::startMessage(qint64 stated)
{
    m_session.message = {};
    m_session.settingAside = false;
    m_session.setAsideBytes = 0;
    // Sizes are the server's word only: the message's own bytes decide whether it is held, up to the bound, and a
    // message longer than stated is taken as one of no stated size would be. A size stated far above widens the
    // reply's room, so that such a message is still passed over to its end. The room reserved for the message is
    // small, at the size stated or listed when it is small, and a longer message is moved once into the room of the
    // bound; a size whose room is not small has the room of the bound at once. So a large message is never copied
    // while it grows (a copy would hold it twice and freeze the windows), and only what comes is ever written: the
    // rest of the room is address space, not memory.
    const qint64 expected = stated > 0 ? stated : m_session.listing.size(m_session.number);
    qsizetype reserved = expected > 0 ? messageRoom(expected, maxMessageBytes) : kMaxLineBytes;
    if (reserved > kMaxSmallRoomBytes)
        reserved = maxMessageBytes;
    m_session.message.reserve(std::min(reserved, maxMessageBytes));
    startLines(std::max(messageRoom(stated, maxMessageBytes), unsizedReplyRoom()));
}

bool POP3Socket::takeMessage()
{
    QByteArray &message = m_session.message;
    while (!m_session.settingAside) {
        const qsizetype room = std::min(message.capacity(), maxMessageBytes);
        const ReceivedLines::MultiLine end = m_session.buffer.takeMultiLineText(message, room);
        if (end != ReceivedLines::MultiLine::Full)
            return end == ReceivedLines::MultiLine::Complete;
        if (room >= maxMessageBytes) {
            // Past the bound: what was held is let go, and the rest only counted up to the end of the reply.
            m_session.settingAside = true;
            m_session.setAsideBytes = message.size();
            message = {};
        } else {
            message.reserve(maxMessageBytes);
        }
    }
    return m_session.buffer.skipMultiLineText(m_session.setAsideBytes);
}

void POP3Socket::handleLine(const QByteArray &line)
{
    if (m_session.step == Step::Capabilities && m_session.replyStarted) {
        handleCapability(line);
        return;
    }
    if (m_session.step == Step::Quit) {
        // Whatever the reply, the session is over; only a positive one says that the deletions were carried out.
        m_session.step = Step::Closed;
        m_idleTimer->stop();
        m_socket->disconnectFromHost();
        if (isPositive(line))
            emit deletionsCarriedOut();
        return;
    }
    if (m_session.step == Step::Greeting && !isPositive(line) && !line.startsWith("-ERR")) {
        // Another service, or no server at all: nothing more is said to it.
        fail(Failure::NotAMailServer, serverLine(line));
        return;
    }
    if (!isPositive(line)) {
        // A server without CAPA offers no STLS either.
        if (m_session.step == Step::Capabilities)
            afterCapabilities();
        else if (m_session.step == Step::User || m_session.step == Step::Pass || m_session.step == Step::Apop)
            negativeReply(Failure::Authentication, line);
        else
            negativeReply(Failure::NegativeReply, line);
        return;
    }
    switch (m_session.step) {
    case Step::Greeting: {
        const qsizetype open = line.indexOf('<');
        const qsizetype close = open < 0 ? -1 : line.indexOf('>', open);
        if (close > open)
            m_session.timestamp = line.mid(open, close - open + 1);
        send(Step::Capabilities, "CAPA");
        break;
    }
    case Step::Capabilities:
        startLines(kMaxCapabilityBytes);
        break;
    case Step::StartTls: {
        // Whatever came in clear after the go-ahead was not sent by the server we are about to verify: none of
        // it may pass for a reply once the session is encrypted.
        m_session.buffer.clear();
        m_socket->readAll();
        m_session.step = Step::Handshake;
        mailtls::requireVerifiedPeer(*m_socket, Address, m_authorities);
        m_socket->startClientEncryption();
        break;
    }
    case Step::User:
        send(Step::Pass, "PASS " + password.toUtf8());
        break;
    case Step::Pass:
    case Step::Apop:
        ready();
        emit loginSuccessful();
        break;
    case Step::Stat: {
        // "+OK count size": the count is the server's word only, kept as it came; the listings name the messages.
        const QByteArrayView count = firstWord(firstWord(line).second).first;
        ready();
        if (count.isEmpty()) {
            emit serverError(Failure::ProtocolError, serverLine(line), 0);
            break;
        }
        m_session.listing = Pop3Listing(std::max(maxListedMessages, 1));
        m_session.listing.setCount(count);
        const qint64 counted = m_session.listing.count();
        m_session.messageCount = counted >= 0 && counted <= std::numeric_limits<int>::max() ? int(counted) : -1;
        emit messageCount(counted);
        break;
    }
    case Step::Retr: {
        // "+OK 1234 octets", or no size at all.
        const QList<QByteArray> words = line.split(' ');
        bool ok = false;
        const qint64 size = words.size() > 1 ? words.at(1).toLongLong(&ok) : 0;
        startMessage(ok ? size : 0);
        break;
    }
    case Step::Uidl:
    case Step::List: {
        const qsizetype lineBytes = m_session.step == Step::Uidl ? kMaxUniqueIdLineBytes : kMaxSizeLineBytes;
        startLines(m_session.messageCount >= 0
                       ? std::min((qsizetype(m_session.messageCount) + 1) * lineBytes, kMaxMessageBytes)
                       : kMaxMessageBytes);
        break;
    }
    case Step::Dele: {
        const int number = m_session.number;
        ready();
        emit messageDeleted(number);
        break;
    }
    default:
        break;
    }
}

void POP3Socket::handleCapability(const QByteArray &line)
{
    if (line == ".") {
        afterCapabilities();
        return;
    }
    const QByteArray name = line.split(' ').first().toUpper();
    if (name == "STLS")
        m_session.offered.stls = true;
    else if (name == "UIDL")
        m_session.offered.uidl = true;
    else if (name == "PIPELINING")
        m_session.offered.pipelining = true;
}

void POP3Socket::afterCapabilities()
{
    m_session.replyStarted = false;
    if (m_session.offered.stls && !m_socket->isEncrypted()) {
        // What was told in clear counts for nothing: the capabilities are asked again once the session is
        // encrypted (RFC 2595).
        m_session.offered = {};
        send(Step::StartTls, "STLS");
    } else {
        logIn();
    }
}

void POP3Socket::logIn()
{
    if (!fitsOnALine(username) || !fitsOnALine(password)) {
        ready();
        emit serverError(Failure::ProtocolError, QString::fromUtf8("Identifiant ou mot de passe POP invalide"), 0);
        return;
    }
    if (!encryptPassword) {
        send(Step::User, "USER " + username.toUtf8());
        return;
    }
    if (m_session.timestamp.isEmpty()) {
        ready();
        emit serverError(Failure::ProtocolError, QString::fromUtf8("Le serveur POP n'accepte pas APOP"), 0);
        return;
    }
    const QByteArray digest =
        QCryptographicHash::hash(m_session.timestamp + password.toUtf8(), QCryptographicHash::Md5).toHex();
    send(Step::Apop, "APOP " + username.toUtf8() + ' ' + digest);
}

// The reply in hand is complete: the next one awaited, if any, is that of the oldest command still queued.
void POP3Socket::ready()
{
    m_session.replyStarted = false;
    if (m_session.queued.empty()) {
        m_session.step = Step::Ready;
        m_idleTimer->stop();
        return;
    }
    m_session.step = m_session.queued.front().step;
    m_session.number = m_session.queued.front().number;
    m_session.queued.pop_front();
    m_idleTimer->start(idleTimeoutMs);
}

void POP3Socket::negativeReply(Failure failure, const QByteArray &line)
{
    const int number = m_session.number;
    ready();
    emit serverError(failure, serverLine(line), number);
}

void POP3Socket::fail(Failure failure, const QString &text)
{
    if (!m_session.open || m_session.step == Step::Failed)
        return;
    const int number = m_session.number;
    m_session.step = Step::Failed;
    m_session.queued.clear();
    m_idleTimer->stop();
    emit serverError(failure, text, number);
    // The connection is of no more use, whatever the handler did: it is dropped without QUIT, so the server
    // carries out none of the deletions of this session, and the session ends.
    AbandonSession();
}

void POP3Socket::onSocketError()
{
    const QAbstractSocket::SocketError error = m_socket->error();
    // A server closing the connection after QUIT ends the session as agreed; at any other point the session is
    // cut short, which the user must be told (what was not collected stays on the server).
    const Step step = m_session.step;
    if (error == QAbstractSocket::RemoteHostClosedError && (step == Step::Quit || step == Step::Closed))
        return;
    if (step == Step::Handshake) {
        fail(Failure::Tls, m_session.certificate.failureText(*m_socket));
        return;
    }
    // The server's last replies may have come just before the connection ended (a message, then a close): they are
    // handled first, from the event loop, once the socket has handed over all it received.
    if (!m_session.lost) {
        m_session.lost = failureOf(error);
        QMetaObject::invokeMethod(this, &POP3Socket::processBuffer, Qt::QueuedConnection);
    }
}

void POP3Socket::onEncrypted()
{
    if (m_session.step == Step::Handshake)
        send(Step::Capabilities, "CAPA");
}

void POP3Socket::finishSession()
{
    if (!m_session.open || m_session.closing)
        return;
    m_session.closing = true;
    m_idleTimer->stop();
    // Always from the event loop, never inside the caller's own handler.
    QMetaObject::invokeMethod(this, &POP3Socket::emitDisconnected, Qt::QueuedConnection);
}

void POP3Socket::emitDisconnected()
{
    m_session = {};
    emit disconnected();
}
