#pragma once

#include "platform/mail_session.h"
#include "platform/mail_tls.h"
#include "platform/outgoingmail.h"
#include "platform/receivedlines.h"
#include "platform/smtpreply.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;
class QSslSocket;
class QTimer;

// An SMTP client (RFC 5321, authentication RFC 4954) driven by the event loop: SendMail() connects and works
// through the queue of messages, one transaction each, over one connection; the outcome comes back as
// signals.
//
// Security: when the server offers STARTTLS (RFC 3207), the connection is encrypted before anything else
// is sent, and the server's certificate must verify against the trusted authorities for the address
// connected to; a certificate that does not verify ends the session and the credentials never leave. A
// server that offers no TLS gets them as the account asks (AUTH LOGIN, else PLAIN, when offered). The trusted
// authorities are those of the default TLS configuration when the session starts. No
// text of the session is ever logged.
class SMTPSocket : public QObject
{
    Q_OBJECT

public:
    // Why a session ended before its queue was worked through: NoConnection (while connecting), ConnectionLost
    // (after), TimedOut, Refused (the greeting, HELO or RSET), Tls (STARTTLS refused, or the handshake failed,
    // on the certificate or otherwise), Authentication, LineTooLong and ReplyTooLong (a reply line beyond
    // kMaxSmtpReplyLineBytes, a reply of more than kMaxSmtpReplyLines lines, whatever reads they came in).
    using Failure = mailsession::Failure;

    // Received bytes waiting to be handled are held up to about this size; beyond it the server waits, also
    // while a handler does (a modal box).
    static constexpr qint64 kReadBufferBytes = 64 << 10;

    // The step of a message's transaction that the server refused: its sender (MAIL FROM), one of its recipients
    // (RCPT TO), the DATA command, or the message itself (the reply to the end of its data).
    enum class Refused { Sender, Recipient, DataCommand, Message };
    Q_ENUM(Refused)

    // `clock` dates the messages as they are sent.
    explicit SMTPSocket(const Clock &clock, QObject *parent = nullptr);
    ~SMTPSocket() override;

    QString Address;
    quint16 Port = 25;
    // Authentication is attempted only with a user name.
    QString Username;
    QString Password;
    // The messages to send, in order; each leaves the queue once the server accepted or refused it.
    QList<OutgoingMail> Messages;
    // How long a reply may go without progress before the connection counts as lost.
    int idleTimeoutMs = 120000;

    // Connects and sends the queue. Does nothing while a session is sending; a session that only waits for
    // the reply to its QUIT is dropped first.
    void SendMail();
    // A message's data is on its way to the server or waits for its answer: from here the server may keep the
    // message whatever becomes of the line, and only its answer tells whether it went.
    bool awaitingDataAnswer() const { return m_session.step == Step::DataEnd; }

signals:
    // The server refused a step of `message`'s transaction (reply code, the start of the reply's text as
    // SmtpReplyLines keeps it, code included, the step refused); that message is dropped and the session goes on
    // with the next. A handler may block (a modal box): the session waits for it.
    void serverError(int code, const QString &reply, const OutgoingMail &message, SMTPSocket::Refused step);
    // The server accepted the first message of the queue, which has left it.
    void messageSent();
    // The queue is empty: a handler may append the next messages to the same session before it ends.
    void needMessages();
    // The whole queue has been worked through; the session then says QUIT, so the object must outlive the
    // handler.
    void mailSent();
    // The session ended before the queue was worked through; detail: the start of the server's reply, as for
    // serverError, or the socket's explanation (never a credential). The messages not yet sent stay in the queue.
    void sessionFailed(mailsession::Failure failure, const QString &detail);

private:
    enum class Step {
        Closed, Connecting, Greeting, Ehlo, Helo, StartTls, Handshake, AuthLogin, AuthUser, AuthPassword,
        AuthPlain, MailFrom, RcptTo, Data, DataEnd, Reporting, Rset, Quit
    };

    void send(Step step, const QByteArray &command);
    bool awaitingReply() const;
    void processBuffer();
    void handleReply(int code, const QString &text);
    void hello(bool extended);
    void readExtension(const QByteArray &line);
    void afterHello();
    void authenticate();
    void nextMessage();
    void nextRecipient();
    void sendData();
    void refuse(int code, const QString &text);
    void fail(Failure failure, const QString &detail);
    void onSocketError();
    void connectionEnded();
    void endSession();

    // What the server announced in its reply to EHLO, read line by line as it comes: only what the session uses.
    struct Offered
    {
        bool startTls = false;
        bool authLogin = false;
        bool authPlain = false;
    };

    // Everything one session knows. It is reset whole when a session starts, so that nothing of one session
    // passes to the next.
    struct Session
    {
        Step step = Step::Closed;
        Offered offered;
        SmtpReplyLines replyLines;
        QStringList recipients; // of the message being sent
        int nextRecipient = 0;
        ReceivedLines received;
        // The connection has ended, for that reason: the session ends once what came before is handled.
        std::optional<QString> lostBecause;
        mailtls::CertificateCheck certificate;
    };

    const Clock &m_clock;
    QSslSocket *m_socket;
    QTimer *m_idleTimer;
    bool m_processing = false;
    Session m_session;
};
