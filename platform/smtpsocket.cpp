#include "platform/smtpsocket.h"

#include "platform/clock.h"
#include "platform/smtpreply.h"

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
        m_step = Step::Greeting;
        m_idleTimer->start(idleTimeoutMs);
    });
    connect(m_socket, &QSslSocket::readyRead, this, [this] {
        m_buffer += m_socket->readAll();
        if (m_idleTimer->isActive())
            m_idleTimer->start(idleTimeoutMs);
        processBuffer();
    });
    connect(m_socket, &QSslSocket::bytesWritten, this, [this] {
        if (m_idleTimer->isActive())
            m_idleTimer->start(idleTimeoutMs);
    });
    connect(m_socket, &QSslSocket::errorOccurred, this, &SMTPSocket::onSocketError);
    connect(m_socket, &QSslSocket::sslErrors, this,
            [this](const QList<QSslError> &errors) { m_certificate.record(errors); });
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        // What the server offered before encryption no longer counts (RFC 3207, 4.2).
        hello(true);
    });
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        if (m_step == Step::Closed)
            endSession();
        else
            fail(Failure::ConnectionLost, {});
    });
}

SMTPSocket::~SMTPSocket() = default;

void SMTPSocket::SendMail()
{
    // The queue of the last session is done; its QUIT reply changes nothing.
    if (m_step == Step::Quit) {
        m_step = Step::Closed;
        m_socket->abort();
    }
    if (m_step != Step::Closed)
        return;
    m_buffer.clear();
    m_replyLines.clear();
    m_certificate = {};
    m_startTlsOffered = false;
    m_authMechanisms.clear();
    mailtls::requireVerifiedPeer(*m_socket, Address);
    m_step = Step::Connecting;
    m_idleTimer->start(idleTimeoutMs);
    m_socket->connectToHost(Address, Port);
}

void SMTPSocket::send(Step step, const QByteArray &command)
{
    m_step = step;
    m_replyLines.clear();
    m_idleTimer->start(idleTimeoutMs);
    m_socket->write(command + "\r\n");
}

void SMTPSocket::processBuffer()
{
    // A handler may wait in a modal box; data arriving meanwhile waits for the outer pass.
    if (m_processing)
        return;
    m_processing = true;
    while (m_step != Step::Closed && m_step != Step::Connecting && m_step != Step::Handshake) {
        const std::optional<SmtpReply> reply = takeSmtpReply(m_buffer, m_replyLines);
        if (!reply)
            break;
        handleReply(reply->code, reply->text);
    }
    m_processing = false;
}

void SMTPSocket::handleReply(int code, const QString &text)
{
    switch (m_step) {
    case Step::Greeting:
        if (code == 220)
            hello(true);
        else
            fail(Failure::Refused, text);
        return;
    case Step::Ehlo:
        if (code == 250) {
            readCapabilities();
            if (m_startTlsOffered && !m_socket->isEncrypted())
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
            m_buffer.clear();
            m_step = Step::Handshake;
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
            m_step = Step::Reporting;
            emit messageSent();
            if (m_step != Step::Reporting)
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
        m_step = Step::Closed;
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
    m_startTlsOffered = false;
    m_authMechanisms.clear();
    const QByteArray domain = addressLiteral(m_socket->localAddress());
    send(extended ? Step::Ehlo : Step::Helo, (extended ? "EHLO " : "HELO ") + domain);
}

void SMTPSocket::readCapabilities()
{
    // The first line greets; each further one names an extension and its parameters.
    for (qsizetype i = 1; i < m_replyLines.size(); ++i) {
        const QStringList words = m_replyLines.at(i).mid(4).toUpper().split(QRegularExpression(QStringLiteral("[ =]")),
                                                                             Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (words.first() == QLatin1String("STARTTLS"))
            m_startTlsOffered = true;
        else if (words.first() == QLatin1String("AUTH"))
            m_authMechanisms += words.mid(1);
    }
}

void SMTPSocket::afterHello()
{
    if (Username.isEmpty()) {
        nextMessage();
        return;
    }
    if (m_authMechanisms.contains(QLatin1String("LOGIN"))) {
        send(Step::AuthLogin, "AUTH LOGIN");
    } else if (m_authMechanisms.contains(QLatin1String("PLAIN"))) {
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
        m_step = Step::Reporting;
        emit needMessages();
        if (m_step != Step::Reporting)
            return;
    }
    if (Messages.isEmpty()) {
        send(Step::Quit, "QUIT");
        m_socket->flush();
        emit mailSent();
        return;
    }
    const OutgoingMail &message = Messages.first();
    m_recipients = message.envelopeRecipients();
    m_nextRecipient = 0;
    send(Step::MailFrom, "MAIL FROM:<" + message.envelopeSender().toUtf8() + '>');
}

void SMTPSocket::nextRecipient()
{
    if (m_nextRecipient >= m_recipients.size()) {
        send(Step::Data, "DATA");
        return;
    }
    send(Step::RcptTo, "RCPT TO:<" + m_recipients.at(m_nextRecipient++).toUtf8() + '>');
}

void SMTPSocket::sendData()
{
    m_step = Step::DataEnd;
    m_replyLines.clear();
    m_idleTimer->start(idleTimeoutMs);
    QByteArray data = dotStuffed(Messages.first().compose(m_clock.now()));
    data.append(".\r\n");
    m_socket->write(data);
}

void SMTPSocket::refuse(int code, const QString &text)
{
    const OutgoingMail message = Messages.takeFirst();
    m_step = Step::Reporting;
    m_idleTimer->stop();
    emit serverError(code, text, message);
    // The session may have ended while the handler waited.
    if (m_step != Step::Reporting)
        return;
    send(Step::Rset, "RSET");
}

void SMTPSocket::fail(Failure failure, const QString &detail)
{
    if (m_step == Step::Closed)
        return;
    // Once the queue is done, a server that does not see QUIT through changes nothing.
    const bool done = m_step == Step::Quit;
    m_step = Step::Closed;
    m_idleTimer->stop();
    m_socket->abort();
    if (!done)
        emit sessionFailed(failure, detail);
    endSession();
}

void SMTPSocket::onSocketError()
{
    switch (m_step) {
    case Step::Closed:
        return;
    case Step::Connecting:
        fail(Failure::NoConnection, m_socket->errorString());
        return;
    case Step::Handshake:
        fail(Failure::Tls, m_certificate.failureText(*m_socket));
        return;
    default:
        fail(Failure::ConnectionLost, m_socket->errorString());
        return;
    }
}

void SMTPSocket::endSession()
{
    m_step = Step::Closed;
    m_idleTimer->stop();
}
