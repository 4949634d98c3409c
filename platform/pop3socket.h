#pragma once

#include "platform/emailmessage.h"
#include "platform/mail_session.h"
#include "platform/mail_tls.h"
#include "platform/pop3listing.h"
#include "platform/receivedlines.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

#include <deque>
#include <optional>

class QSslSocket;
class QTimer;

// A POP3 client (RFC 1939) driven by the event loop: each operation sends one command, and the reply comes
// back as a signal; nothing blocks. The caller sends the next command only after the signal of the previous one,
// unless the server announced PIPELINING (RFC 2449): then messages may be retrieved and deleted while earlier
// commands still wait for their replies, which come back in the order the commands were sent.
//
// Security: when the server offers STLS (RFC 2595), the connection is encrypted before any credential is sent,
// and the server's certificate must verify against the trusted authorities for the address connected to; a
// certificate that does not verify ends the session with an error and the credentials never leave. A server
// that offers no TLS gets them as the account asks: USER and PASS, or APOP.
class POP3Socket : public QObject
{
    Q_OBJECT

public:
    // What serverError reports. NegativeReply: a "-ERR" reply (Authentication for the account name, the password
    // or APOP); ProtocolError: a reply out of the protocol, or an account that cannot be sent as asked;
    // NotAMailServer: a greeting that is not a POP3 one; LineTooLong, ReplyTooLong: a line beyond kMaxLineBytes,
    // a multi-line reply other than a message far beyond any real one (a listing's lines too long to be taken count
    // apart, up to maxMessageBytes); MessageWithoutEnd: a message whose reply passes unsizedReplyRoom() and all that
    // its stated size allows; Tls: the handshake failed, certificateRefused() tells whether on the server's
    // certificate; TimedOut, and the connection's failures as the socket error tells them apart.
    using Failure = mailsession::Failure;

    explicit POP3Socket(QObject *parent = nullptr);
    ~POP3Socket() override;

    QString Address;
    quint16 Port = 110;
    QString username;
    QString password;
    bool encryptPassword = false; // log in with APOP
    // How long a reply may go without progress before the connection counts as failed.
    int idleTimeoutMs = 120000;

    // Received bytes waiting to be handled are held up to about this size; beyond it the server waits. A long
    // message is taken in as it is handled, never held twice.
    static constexpr qint64 kReadBufferBytes = 1 << 20;
    // Handled at most between two turns of the event loop.
    static constexpr qint64 kReadBytesPerPass = 256 << 10;
    // Every read from the server is bounded. A reply line may be this long; inside a message a line counts against
    // the message's own bound instead (some mailers put a whole attachment on one line).
    static constexpr qsizetype kMaxLineBytes = 1 << 20;
    // No message is held beyond this: far above any real mail. A larger one is passed over to its end and told
    // (messageTooLarge), the session going on.
    static constexpr qsizetype kMaxMessageBytes = qsizetype(256) << 20;
    // The bound in force; tests make it smaller.
    qsizetype maxMessageBytes = kMaxMessageBytes;
    // The most bytes a message has reserved short of the bound, at the size stated or listed: one that passes it
    // is moved once into the room of the bound, a move that costs little at this size.
    static constexpr qsizetype kMaxSmallRoomBytes = 8 << 20;
    // A session takes at most this many messages into account: the listings keep the highest numbers listed up to
    // it, the others are left for later sessions, so that what is kept of a listing stays a few megabytes whatever
    // the server lists. Far above any real mailbox.
    static constexpr int kMaxListedMessages = 100000;
    // The bound in force; tests make it smaller.
    int maxListedMessages = kMaxListedMessages;
    // The most the reply of a message may carry before the session gives it up, unless its stated size allows
    // more.
    qsizetype unsizedReplyRoom() const;

    // Certificate authorities trusted in addition to the system's.
    void setTrustedAuthorities(const QList<QSslCertificate> &authorities) { m_authorities = authorities; }

    // Opens the connection and logs in. Does nothing while a session is still open (until disconnected()).
    void Connect();
    void CountMessages();
    // Both wait for the previous reply, unless the server announced PIPELINING.
    void RetrieveMessage(int number);
    void DeleteMessage(int number);
    // "UIDL": the unique id of every message (RFC 1939), when the server announced it (uniqueIdsOffered()).
    void ListUniqueIds();
    // "LIST": the size of every message (RFC 1939). A retrieved message whose reply states no size then has its
    // room reserved at the size listed.
    void ListSizes();
    // What STAT, LIST and UIDL gave of the messages, for the highest numbers listed up to maxListedMessages; empty
    // before the count comes.
    const Pop3Listing &listing() const { return m_session.listing; }
    // For a server that lists its messages neither by LIST nor by UIDL: they are taken as numbered 1 to the count.
    void takeCountAsListing() { m_session.listing.takeCount(); }
    // Ends the session: QUIT when the server is waiting for a command, otherwise the connection is dropped.
    // disconnected() follows in every case, from the event loop.
    void DisconnectFromServer();
    // Ends the session without QUIT: the server carries out none of the deletions asked in it (RFC 1939).
    // disconnected() follows, from the event loop.
    void AbandonSession();

    // From Connect() until disconnected() is emitted.
    bool sessionOpen() const { return m_session.open; }
    // What the server announced in its capabilities.
    bool uniqueIdsOffered() const { return m_session.offered.uidl; }
    bool pipeliningOffered() const { return m_session.offered.pipelining; }
    // After a Tls failure: the server's certificate did not verify (the handshake did not fail otherwise).
    bool certificateRefused() const { return m_session.certificate.refused(); }
    // Commands sent whose replies have not been handled yet.
    int pendingReplies() const;

signals:
    // The TCP connection is open (the greeting is yet to come).
    void connectionEstablished();
    void loginSuccessful();
    // The count of STAT's reply, as a number (Pop3Listing::count()); its text is in listing().
    void messageCount(qint64 count);
    void messageReceived(int number, const EmailMessage &message);
    // The reply to RETR carried a message beyond maxMessageBytes: it was passed over to its end, nothing of it
    // kept, and the session waits for the next command. size: its bytes as received.
    void messageTooLarge(int number, qint64 size);
    void messageDeleted(int number);
    // The server answered QUIT positively: the messages whose deletion it acknowledged in the session are gone, and
    // their unique ids may name other messages from now on.
    void deletionsCarriedOut();
    // The reply to LIST, then to UIDL, is in listing(). A line that is not "number id" or does not begin "number
    // size", or is longer than any such line, is left out.
    void uniqueIds(const Pop3Listing &listing);
    void messageSizes(const Pop3Listing &listing);
    // text: the start of the server's reply line (servertext::readable) for a negative reply or a greeting that is
    // not POP3's; why, for a TLS failure or an account that cannot be sent; empty for a connection failure. number:
    // the message the failed command was about, else 0. A failure of the connection (a socket error, a TLS failure,
    // a time-out at any step, QUIT's included) drops it once the handler returns, and disconnected() follows; a
    // connection that ends is told only after the replies received before its end. After any other error the
    // session waits for the next command.
    void serverError(mailsession::Failure failure, const QString &text, int number);
    // Once per Connect(), when the session is over.
    void disconnected();

private:
    enum class Step {
        Closed, Connecting, Greeting, Capabilities, StartTls, Handshake, User, Pass, Apop,
        Ready, Stat, Uidl, List, Retr, Dele, Quit, Failed
    };

    struct Pending
    {
        Step step;
        int number;
    };

    void send(Step step, const QByteArray &command, int number = 0);
    bool mayQueue() const;
    bool awaitingReply() const;
    void processBuffer();
    // The status line of a multi-line reply is in: its lines follow, up to that many bytes in all.
    void startLines(qsizetype limit);
    // False, the session failing, when the unfinished line in hand is past every bound.
    bool withinBounds();
    // The lines "number value" of a UIDL or LIST reply into the listing; true once its terminating line has come.
    bool takeListing();
    void listLine(QByteArrayView line);
    void listingTaken();
    // The status line of a RETR reply is in: the message follows, at the size stated (0 when none was).
    void startMessage(qint64 stated);
    // The lines of the message, held up to maxMessageBytes and passed over beyond; true once it has all come.
    bool takeMessage();
    void handleLine(const QByteArray &line);
    void handleCapability(const QByteArray &line);
    void afterCapabilities();
    void logIn();
    void ready();
    void negativeReply(Failure failure, const QByteArray &line);
    void fail(Failure failure, const QString &text);
    void onSocketError();
    void onEncrypted();
    void finishSession();
    void emitDisconnected();

    // What the server announced in its capabilities.
    struct Offered
    {
        bool stls = false;
        bool uidl = false;
        bool pipelining = false;
    };

    // Everything one session knows. It is reset whole when a session starts and when it ends, so that nothing of
    // one session passes to the next.
    struct Session
    {
        Step step = Step::Closed;
        bool open = false;
        bool closing = false;
        // The connection has ended, as this failure: the session fails once what came before is handled.
        std::optional<Failure> lost;
        bool replyStarted = false; // a multi-line reply is past its status line
        qsizetype replyBytes = 0;  // of the lines of that reply taken so far
        qsizetype replyLimit = 0;
        qsizetype listingPassedOver = 0; // of that reply's bytes: listing lines too long to be taken
        int messageCount = -1;     // as STAT gave it, when an int does
        Offered offered;
        // The reply being read is the one of step and number; the commands sent after it wait here.
        int number = 0;
        std::deque<Pending> queued;
        ReceivedLines buffer;
        // The message of a RETR reply, unstuffed line by line as it arrives, so that it is held only once. It is
        // moved at most once, from a small room into the room of the bound, so that it is never copied while it
        // grows large.
        QByteArray message;
        // The message is beyond maxMessageBytes: its bytes are counted as they come, not kept.
        bool settingAside = false;
        qsizetype setAsideBytes = 0;
        Pop3Listing listing;
        QByteArray timestamp; // the APOP time stamp of the greeting
        mailtls::CertificateCheck certificate;
    };

    QSslSocket *m_socket;
    QTimer *m_idleTimer;
    QList<QSslCertificate> m_authorities;
    bool m_processing = false;
    Session m_session;
};
