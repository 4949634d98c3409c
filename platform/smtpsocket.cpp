#include "platform/smtpsocket.h"

#include "platform/clock.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>

namespace {

bool positive(int code)
{
    return code >= 200 && code < 400;
}

// SMTP's byte-stuffing of the message text: a line that starts with "." gets a second one; the text ends
// with a line end, ready for the terminating ".".
QByteArray dotStuffed(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 64);
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        end = end < 0 ? text.size() : end + 1;
        if (text.at(pos) == '.')
            out.append('.');
        out.append(text.constData() + pos, end - pos);
        pos = end;
    }
    if (!out.isEmpty() && !out.endsWith("\r\n"))
        out.append("\r\n");
    return out;
}

// The domain literal of the local address (RFC 5321, 4.1.3), for HELO and EHLO.
QByteArray addressLiteral(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return '[' + QHostAddress(v4).toString().toLatin1() + ']';
    return "[IPv6:" + address.toString().toLatin1() + ']';
}

} // namespace

SMTPSocket::SMTPSocket(const Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_socket(new QSslSocket(this)), m_idleTimer(new QTimer(this))
{
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { fail(Failure::TimedOut, {}); });
    connect(m_socket, &QSslSocket::connected, this, [this] {
        m_session.step = Step::Greeting;
        m_idleTimer->start(idleTimeoutMs);
    });
    // Whatever a handler is busy with, the server waits once this much is in: the socket takes no more.
    m_socket->setReadBufferSize(kReadBufferBytes);
    connect(m_socket, &QSslSocket::readyRead, this, &SMTPSocket::processBuffer);
    connect(m_socket, &QSslSocket::bytesWritten, this, [this] {
        if (m_idleTimer->isActive())
            m_idleTimer->start(idleTimeoutMs);
    });
    connect(m_socket, &QSslSocket::errorOccurred, this, &SMTPSocket::onSocketError);
    connect(m_socket, &QSslSocket::sslErrors, this,
            [this](const QList<QSslError> &errors) { m_session.certificate.record(errors); });
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        // What the server offered before encryption no longer counts (RFC 3207, 4.2).
        hello(true);
    });
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        if (m_session.step == Step::Closed)
            endSession();
        else
            connectionEnded();
    });
}

SMTPSocket::~SMTPSocket() = default;

void SMTPSocket::SendMail()
{
    // The queue of the last session is done; its QUIT reply changes nothing.
    if (m_session.step == Step::Quit) {
        m_session.step = Step::Closed;
        m_socket->abort();
    }
    if (m_session.step != Step::Closed)
        return;
    m_session = {};
    mailtls::requireVerifiedPeer(*m_socket, Address);
    m_session.step = Step::Connecting;
    m_idleTimer->start(idleTimeoutMs);
    m_socket->connectToHost(Address, Port);
}

void SMTPSocket::send(Step step, const QByteArray &command)
{
    m_session.step = step;
    m_session.replyLines.clear();
    m_idleTimer->start(idleTimeoutMs);
    m_socket->write(command + "\r\n");
}

bool SMTPSocket::awaitingReply() const
{
    const Step step = m_session.step;
    return step != Step::Closed && step != Step::Connecting && step != Step::Handshake && step != Step::Reporting;
}

void SMTPSocket::processBuffer()
{
    // A handler may wait in a modal box: what arrives meanwhile stays in the socket's bounded buffer, and beyond it
    // with the server, for the outer pass.
    if (m_processing)
        return;
    m_processing = true;
    // Only a reply taking shape, line by line, counts as the server answering: bytes that never make a line do not
    // hold the session open.
    bool progress = false;
    while (awaitingReply()) {
        const qsizetype held = m_session.received.size();
        SmtpReply reply;
        const SmtpReplyState state = takeSmtpReply(m_session.received, m_session.replyLines, reply,
                                                   [this](const QByteArray &line) { readExtension(line); });
        progress = progress || m_session.received.size() < held;
        if (state == SmtpReplyState::Complete) {
            handleReply(reply.code, reply.text);
        } else if (state == SmtpReplyState::LineTooLong) {
            fail(Failure::LineTooLong, {});
        } else if (state == SmtpReplyState::ReplyTooLong) {
            fail(Failure::ReplyTooLong, {});
        } else {
            // The socket is read only when the bytes in hand hold no reply.
            if (m_socket->bytesAvailable() <= 0)
                break;
            m_session.received.readFrom(*m_socket, kReadBufferBytes);
        }
    }
    if (progress && awaitingReply())
        m_idleTimer->start(idleTimeoutMs);
    m_processing = false;
    // Everything that came before the connection ended is handled: the session ends with it.
    if (m_session.lostBecause && m_session.step != Step::Closed)
        fail(Failure::ConnectionLost, *m_session.lostBecause);
}

void SMTPSocket::handleReply(int code, const QString &text)
{
    switch (m_session.step) {
    case Step::Greeting:
        if (code == 220)
            hello(true);
        else
            fail(Failure::Refused, text);
        return;
    case Step::Ehlo:
        if (code == 250) {
            if (m_session.offered.startTls && !m_socket->isEncrypted())
                send(Step::StartTls, "STARTTLS");
            else
                afterHello();
        } else if (code == 500 || code == 502) {
            hello(false);
        } else {
            fail(Failure::Refused, text);
        }
        return;
    case Step::Helo:
        if (code == 250)
            afterHello();
        else
            fail(Failure::Refused, text);
        return;
    case Step::StartTls:
        if (code == 220) {
            // Whatever came in clear after the go-ahead must not pass for encrypted replies.
            m_session.received.clear();
            m_socket->readAll();
            m_session.step = Step::Handshake;
            m_socket->startClientEncryption();
        } else {
            fail(Failure::Tls, text);
        }
        return;
    case Step::AuthLogin:
        if (code == 334)
            send(Step::AuthUser, Username.toUtf8().toBase64());
        else
            fail(Failure::Authentication, text);
        return;
    case Step::AuthUser:
        if (code == 334)
            send(Step::AuthPassword, Password.toUtf8().toBase64());
        else
            fail(Failure::Authentication, text);
        return;
    case Step::AuthPassword:
    case Step::AuthPlain:
        if (code == 235)
            nextMessage();
        else
            fail(Failure::Authentication, text);
        return;
    case Step::MailFrom:
        if (positive(code))
            nextRecipient();
        else
            refuse(code, text);
        return;
    case Step::RcptTo:
        if (positive(code))
            nextRecipient();
        else
            refuse(code, text);
        return;
    case Step::Data:
        if (code == 354)
            sendData();
        else
            refuse(code, text);
        return;
    case Step::DataEnd:
        if (positive(code)) {
            Messages.removeFirst();
            m_session.step = Step::Reporting;
            emit messageSent();
            if (m_session.step != Step::Reporting)
                return;
            nextMessage();
        } else {
            refuse(code, text);
        }
        return;
    case Step::Rset:
        if (positive(code))
            nextMessage();
        else
            fail(Failure::Refused, text);
        return;
    case Step::Quit:
        m_session.step = Step::Closed;
        m_idleTimer->stop();
        m_socket->disconnectFromHost();
        return;
    case Step::Closed:
    case Step::Connecting:
    case Step::Handshake:
    case Step::Reporting:
        return;
    }
}

void SMTPSocket::hello(bool extended)
{
    m_session.offered = {};
    const QByteArray domain = addressLiteral(m_socket->localAddress());
    send(extended ? Step::Ehlo : Step::Helo, (extended ? "EHLO " : "HELO ") + domain);
}

void SMTPSocket::readExtension(const QByteArray &line)
{
    // The first line of an EHLO reply greets; each further one names an extension and its parameters.
    if (m_session.step != Step::Ehlo || m_session.replyLines.count() < 2)
        return;
    static const QRegularExpression separators(QStringLiteral("[ =]"));
    const QStringList words = QString::fromUtf8(line.mid(4)).toUpper().split(separators, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    if (words.first() == QLatin1String("STARTTLS")) {
        m_session.offered.startTls = true;
    } else if (words.first() == QLatin1String("AUTH")) {
        m_session.offered.authLogin = m_session.offered.authLogin || words.contains(QLatin1String("LOGIN"));
        m_session.offered.authPlain = m_session.offered.authPlain || words.contains(QLatin1String("PLAIN"));
    }
}

void SMTPSocket::afterHello()
{
    if (Username.isEmpty()) {
        nextMessage();
        return;
    }
    if (m_session.offered.authLogin) {
        send(Step::AuthLogin, "AUTH LOGIN");
    } else if (m_session.offered.authPlain) {
        const QByteArray credentials = '\0' + Username.toUtf8() + '\0' + Password.toUtf8();
        send(Step::AuthPlain, "AUTH PLAIN " + credentials.toBase64());
    } else {
        // The server asks for no authentication: it accepts or refuses the mail as it sees fit.
        nextMessage();
    }
}

void SMTPSocket::nextMessage()
{
    if (Messages.isEmpty()) {
        m_session.step = Step::Reporting;
        emit needMessages();
        if (m_session.step != Step::Reporting)
            return;
    }
    if (Messages.isEmpty()) {
        send(Step::Quit, "QUIT");
        m_socket->flush();
        emit mailSent();
        return;
    }
    const OutgoingMail &message = Messages.first();
    m_session.recipients = message.envelopeRecipients();
    m_session.nextRecipient = 0;
    send(Step::MailFrom, "MAIL FROM:<" + message.envelopeSender().toUtf8() + '>');
}

void SMTPSocket::nextRecipient()
{
    if (m_session.nextRecipient >= m_session.recipients.size()) {
        send(Step::Data, "DATA");
        return;
    }
    send(Step::RcptTo, "RCPT TO:<" + m_session.recipients.at(m_session.nextRecipient++).toUtf8() + '>');
}

void SMTPSocket::sendData()
{
    m_session.step = Step::DataEnd;
    m_session.replyLines.clear();
    m_idleTimer->start(idleTimeoutMs);
    QByteArray data = dotStuffed(Messages.first().compose(m_clock.now()));
    data.append(".\r\n");
    m_socket->write(data);
}

void SMTPSocket::refuse(int code, const QString &text)
{
    const OutgoingMail message = Messages.takeFirst();
    const Refused refused = m_session.step == Step::MailFrom ? Refused::Sender
                            : m_session.step == Step::RcptTo ? Refused::Recipient
                            : m_session.step == Step::Data   ? Refused::DataCommand
                                                             : Refused::Message;
    m_session.step = Step::Reporting;
    m_idleTimer->stop();
    emit serverError(code, text, message, refused);
    // The session may have ended while the handler waited.
    if (m_session.step != Step::Reporting)
        return;
    send(Step::Rset, "RSET");
}

void SMTPSocket::fail(Failure failure, const QString &detail)
{
    if (m_session.step == Step::Closed)
        return;
    // Once the queue is done, a server that does not see QUIT through changes nothing.
    const bool done = m_session.step == Step::Quit;
    m_session.step = Step::Closed;
    m_idleTimer->stop();
    m_socket->abort();
    if (!done)
        emit sessionFailed(failure, detail);
    endSession();
}

void SMTPSocket::onSocketError()
{
    switch (m_session.step) {
    case Step::Closed:
        return;
    case Step::Connecting:
        fail(Failure::NoConnection, m_socket->errorString());
        return;
    case Step::Handshake:
        fail(Failure::Tls, m_session.certificate.failureText(*m_socket));
        return;
    default:
        connectionEnded();
        return;
    }
}

// The server's last replies may have come just before the connection ended (a 421 that closes it, say): they are
// handled first, then the session ends as cut short.
void SMTPSocket::connectionEnded()
{
    if (!m_session.lostBecause)
        m_session.lostBecause = m_socket->errorString();
    // From the event loop, once the socket has handed over all it received.
    QMetaObject::invokeMethod(this, &SMTPSocket::processBuffer, Qt::QueuedConnection);
}

void SMTPSocket::endSession()
{
    m_session.step = Step::Closed;
    m_idleTimer->stop();
}
