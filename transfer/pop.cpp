#include "transfer/pop.h"

#include "platform/files.h"
#include "platform/message_files.h"
#include "platform/new_files.h"
#include "platform/server_text.h"
#include "transfer/receive_host.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <sys/statvfs.h>

namespace {

constexpr int kFirstCounter = 1000;
// Less room than this in the inbox's file system counts as full: nothing more can be stored safely.
constexpr unsigned long long kMinFreeBytes = 1 << 20;
// Failures named one by one at the end of a run; more are counted only.
constexpr int kListedFailures = 5;

bool holds(QByteArrayView text, QLatin1StringView what)
{
    return QLatin1StringView(text.data(), text.size()).contains(what, Qt::CaseInsensitive);
}

bool hasNetworkMarker(const QByteArray &source)
{
    return holds(source, QLatin1StringView("X-ZELVARON"));
}

// Mail between two users of this program carries no marker: its armoured body tells it.
bool isNetworkMessage(const QByteArray &source, const QByteArray &rawBody)
{
    return hasNetworkMarker(source) || rawBody.contains("#BINASCII1#");
}

// Sizes as the user sees them: megabytes of 2^20 bytes, rounded up.
QString megabytes(qint64 bytes)
{
    constexpr qint64 kMo = qint64(1) << 20;
    return QString::number(bytes / kMo + (bytes % kMo != 0)) + QStringLiteral(" Mo");
}

bool isOutOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// No room left for another message (a failure whose cause the writer did not give).
bool storageExhausted(const QString &folder)
{
    struct statvfs info{};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize < kMinFreeBytes
           || (info.f_files > 0 && info.f_favail == 0);
}

} // namespace

pop::pop(ReceiveHost &host, QObject *parent) : POP3Socket(parent), m_host(host)
{
    connect(this, &POP3Socket::connectionEstablished, this, &pop::ConnectionEstablished);
    connect(this, &POP3Socket::loginSuccessful, this, &pop::LoginSuccessful);
    connect(this, &POP3Socket::messageCount, this, &pop::MessageCount);
    connect(this, &POP3Socket::messageSizes, this, &pop::MessageSizes);
    connect(this, &POP3Socket::uniqueIds, this, &pop::UniqueIds);
    connect(this, &POP3Socket::messageReceived, this, &pop::MessageReceived);
    connect(this, &POP3Socket::messageTooLarge, this, &pop::MessageTooLarge);
    connect(this, &POP3Socket::messageDeleted, this, &pop::MessageDeleted);
    connect(this, &POP3Socket::deletionsCarriedOut, this, &pop::DeletionsCarriedOut);
    connect(this, &POP3Socket::serverError, this, &pop::ServerError);
    connect(this, &POP3Socket::disconnected, this, &pop::Disconnected);
}

bool pop::accepts(const QByteArray &source)
{
    return hasNetworkMarker(source)
           || (!holds(source, QLatin1StringView("Content-Type: application/x-pkcs7-mime"))
               && !holds(source, QLatin1StringView("Content-Type: application/pkcs7-mime")));
}

void pop::startRun()
{
    // A collection asked for while the last one says goodbye would be lost: it follows instead.
    if (sessionOpen()) {
        m_runAgain = true;
        return;
    }
    Connect();
}

void pop::finishSoon()
{
    m_runAgain = false;
    if (!sessionOpen())
        return;
    // The messages asked for already are stored still; no more are asked for.
    m_stopRequested = true;
    // Before the first message nothing is in hand.
    if (!m_session.messagesStarted)
        DisconnectFromServer();
}

void pop::ConnectionEstablished()
{
    m_session = {};
    fserialpop = kFirstCounter;
    ftotalreceived = 0;
    m_host.statusmessage(QString::fromUtf8("Connexion POP établie"));
    m_host.writesemaphore(-1);
    m_host.tidyFolder(frxfolder);
}

void pop::LoginSuccessful()
{
    m_host.statusmessage(QStringLiteral("Mot de passe POP OK"));
    if (m_stopRequested)
        DisconnectFromServer();
    else
        CountMessages();
}

void pop::MessageCount(qint64 count)
{
    if (count == 0) {
        m_host.statusmessage(QStringLiteral("Pas de courrier pour le moment !"));
        DisconnectFromServer();
        return;
    }
    // A count the program cannot take is not told here: the listings name the messages, and the run's end tells
    // what the server claimed.
    constexpr qint64 kLargest = std::numeric_limits<qint32>::max();
    if (count > 0 && count <= kLargest)
        m_host.statusmessage(QString::number(count) + (count == 1 ? QString::fromUtf8(" Message trouvé")
                                                                  : QString::fromUtf8(" Messages trouvés")));
    fcurrentmessagenumber = static_cast<qint32>(std::clamp<qint64>(count, 0, kLargest));
    m_session.messagesStarted = true;
    // The sizes tell which messages are too large to be asked for at all.
    m_session.listingSizes = true;
    ListSizes();
}

void pop::MessageSizes()
{
    m_session.listingIn = true;
    afterSizes();
}

void pop::afterSizes()
{
    m_session.listingSizes = false;
    if (uniqueIdsOffered()) {
        m_session.listingIds = true;
        ListUniqueIds();
    } else {
        startMessages();
    }
}

void pop::UniqueIds(const Pop3Listing &listing)
{
    m_session.listingIds = false;
    m_session.listingIn = true;
    m_session.kept = m_host.keptCopies(account(), listing);
    startMessages();
}

void pop::startMessages()
{
    if (!m_session.listingIn)
        takeCountAsListing();
    m_session.countText = listing().countText();
    m_session.counted = listing().count();
    m_session.listed = listing().listed();
    // A mailbox beyond what one session takes into account is collected over several, highest numbers first.
    m_session.taken = listing().messages();
    m_session.fromCount = listing().fromCount();
    nextMessages();
}

void pop::MessageReceived(int number, const EmailMessage &message)
{
    m_session.retrieving.remove(number);
    // Asked for before the run had to end: it stays on the server for the next one.
    if (m_session.stopped) {
        nextMessages();
        return;
    }
    fcurrentmessagenumber = number;
    // An error of this run stays in view.
    if (m_session.error.isEmpty())
        m_host.statusmessage(QStringLiteral("Reception message ") + QString::number(number));
    if (!accepts(message.Source())) {
        // Left on the server, untouched.
        nextMessages();
        return;
    }
    const StoreFailure failed = store(message, number);
    if (failed != StoreFailure::None) {
        // The message stays on the server, untouched; the others still come, unless none could be stored either
        // (the disk full, the inbox refusing new files): those stay too.
        m_session.failures.append({number, failed});
        if (failed == StoreFailure::DiskFull || failed == StoreFailure::Folder)
            stopAsking();
        nextMessages();
        return;
    }
    // Only now: the message is written, processed and indexed.
    DeleteMessage(number);
    ++ftotalreceived;
    nextMessages();
}

void pop::MessageTooLarge(int number, qint64 size)
{
    m_session.retrieving.remove(number);
    // Left on the server, as every message is that is not stored; not asked for again while listed as it is now.
    if (!m_session.stopped) {
        m_session.tooLarge.append({number, size});
        m_host.keepTooLarge(account(), listing().uniqueId(number), listing().sizeText(number), size);
    }
    nextMessages();
}

void pop::MessageDeleted(int number)
{
    if (const QByteArray id = listing().uniqueId(number); !id.isEmpty())
        m_host.deletionAcknowledged(id);
    // In a long run the stored messages go to the disk by batches while the next ones come, so that little is
    // left to sync before QUIT.
    m_session.deleting = true;
    if (++m_session.sinceBatch >= kDurableBatch && !m_session.finishing && !m_session.stopped) {
        if (m_host.syncInBackground()) {
            m_session.sinceBatch = 0;
        } else {
            m_session.failures.append({0, StoreFailure::DiskFull});
            stopAsking();
        }
    }
    nextMessages();
}

void pop::DeletionsCarriedOut()
{
    // Gone from the server: an id it gives again from now on names a new message, never one stored here.
    m_host.deletionsCarriedOut();
}

void pop::ServerError(Failure failure, const QString &text, int number)
{
    if (failure == Failure::NegativeReply && std::exchange(m_session.listingSizes, false)) {
        // A server that does not list the sizes is asked for the messages its ids name, or else those it counts.
        afterSizes();
        return;
    }
    if (failure == Failure::NegativeReply && std::exchange(m_session.listingIds, false)) {
        startMessages();
        return;
    }
    if (failure == Failure::NegativeReply && m_session.retrieving.remove(number)) {
        // One message the server will not give (another program collecting the same mailbox took it meanwhile)
        // stops nothing: the others still come.
        showError(QString::fromUtf8("Erreur POP : le serveur %1 n'a pas donné le message %2 (%3)")
                      .arg(Address)
                      .arg(number)
                      .arg(text));
        nextMessages();
        return;
    }
    showError(errorText(failure, text, number));
    // What was stored is kept: its deletion is carried out only if it is durable.
    if (m_session.messagesStarted) {
        stopAsking();
        nextMessages();
    } else {
        DisconnectFromServer();
    }
}

void pop::Disconnected()
{
    fReceiveInProgress = false;
    const QString failures = summary();
    // An error, or messages that stayed, remain in view; a run that went well leaves an empty status line.
    if (!failures.isEmpty())
        m_host.statusmessage(m_session.error.isEmpty() ? failures.front().toUpper() + failures.mid(1)
                                                       : m_session.error + QStringLiteral(" ; ") + failures);
    else if (m_session.error.isEmpty())
        m_host.statusmessage(QString());
    m_host.statusball(false);
    if (ftotalreceived > 0) {
        m_host.beep();
        m_host.showInbox();
    }
    m_host.writesemaphore(ftotalreceived);
    // A run that never connects must not report the count of the one before.
    ftotalreceived = 0;
    m_session = {};
    m_stopRequested = false;
    if (m_runAgain) {
        m_runAgain = false;
        fReceiveInProgress = true;
        m_host.statusball(true);
        Connect();
    }
}

void pop::nextMessages()
{
    if (m_session.finishing)
        return;
    // Without a pipeline each command waits for the reply to the one before.
    const auto mayAsk = [this] {
        return pipeliningOffered() ? m_session.retrieving.size() < kRetrieveWindow : pendingReplies() == 0;
    };
    const bool asking = !m_session.stopped && !m_stopRequested;
    while (asking && m_session.next < listing().messages() && mayAsk()) {
        const int number = listing().number(m_session.next++);
        const QByteArray id = listing().uniqueId(number);
        const std::optional<KeptCopy> kept =
            id.isEmpty() || !m_session.kept.contains(id) ? std::nullopt : std::optional(m_session.kept.take(id));
        if (kept && kept->tooLargeBytes > 0) {
            // Found too large as it came in an earlier session, and listed as it was: it would only be passed over.
            m_session.tooLarge.append({number, kept->tooLargeBytes});
        } else if (kept && m_host.stillStored(id)) {
            // Stored by a session that ended before its QUIT: deleted now, never stored twice.
            DeleteMessage(number);
        } else if (const qint64 size = listing().size(number); size > maxMessageBytes) {
            // Not asked for: it would only be passed over.
            m_session.tooLarge.append({number, size});
        } else {
            RetrieveMessage(number);
            m_session.retrieving.insert(number);
        }
    }
    // Every reply in: nothing more can be stored in this session.
    if ((!asking || m_session.next >= listing().messages()) && pendingReplies() == 0) {
        m_session.wholeRange = asking;
        finishSession();
    }
}

void pop::finishSession()
{
    m_session.finishing = true;
    fReceiveInProgress = false;
    if (!m_session.deleting || m_host.makeDurable()) {
        DisconnectFromServer();
        return;
    }
    // Without QUIT the server deletes nothing: the messages stored here are recognised by the next run.
    showError(QString::fromUtf8("Erreur : les messages relevés n'ont pas pu être écrits sur le disque, ils restent "
                                "sur le serveur"));
    AbandonSession();
}

pop::StoreFailure pop::store(const EmailMessage &message, int number)
{
    const NewMessage stored = m_host.createMessageDirectory(frxfolder, fserialpop);
    if (stored.id.isEmpty())
        return unwritable(stored.error);
    StoreFailure failed = writeFiles(stored, message);
    if (failed == StoreFailure::None && !m_host.processMessage(stored, message.Source(), message.BodyPlainText().isEmpty()
                                                                                    ? message.BodyHTML()
                                                                                    : message.BodyPlainText()))
        failed = orDiskFull(StoreFailure::Processing);
    if (failed == StoreFailure::None
        && !m_host.fileMessage(stored, account(), listing().uniqueId(number), listing().sizeText(number)))
        failed = orDiskFull(StoreFailure::Index);
    // Half a message would be indexed by a later rebuild and then fetched again: nothing of it stays.
    if (failed != StoreFailure::None)
        QDir(stored.dir).removeRecursively();
    return failed;
}

pop::StoreFailure pop::writeFiles(const NewMessage &stored, const EmailMessage &message)
{
    const QDir folder(stored.dir);
    const QByteArray &body = message.BodyPlainText().isEmpty() ? message.BodyHTML() : message.BodyPlainText();
    for (const auto &[name, bytes] : {std::pair{messagefiles::kSource, &message.Source()},
                                      std::pair{messagefiles::kRawBody, &body}}) {
        // Nothing is synced here: the whole message is made durable at once before the server may delete it.
        if (const int error = files::createFile(folder.filePath(QString::fromLatin1(name)), *bytes); error != 0)
            return unwritable(error);
    }
    if (const int error = files::createFolder(folder.filePath(messagefiles::kRawAttachments)); error != 0)
        return unwritable(error);
    // Other mail gets its attachments from processing.
    if (!isNetworkMessage(message.Source(), body))
        return StoreFailure::None;
    const QString attachments = folder.filePath(messagefiles::kRawAttachments);
    for (const EmailAttachment &attachment : message.Attachments()) {
        const QString name = files::safeLeafName(attachment.Name());
        const std::optional<QByteArray> content = attachment.base64Content();
        // Unnamed attachments and other transfer encodings are not saved.
        if (name.isEmpty() || !content)
            continue;
        // A name that the disk refuses even in its portable form (a FAT disk or a network share takes fewer
        // names than the mail may give) is skipped like an unnamed attachment: it stops neither the message nor
        // the run.
        if (files::writeReceivedFile(attachments, name, *content, files::Durability::Later)
            == files::ReceivedFile::NotWritten)
            return unwritable(0);
    }
    return StoreFailure::None;
}

// A failure of the store, or the full disk behind it.
pop::StoreFailure pop::orDiskFull(StoreFailure kind) const
{
    return storageExhausted(frxfolder) ? StoreFailure::DiskFull : kind;
}

// The inbox refused a new file or folder, for the system's reason (0 when it gave none): every message would meet
// the same refusal, unless the disk was only full.
pop::StoreFailure pop::unwritable(int error)
{
    if (isOutOfRoom(error))
        return StoreFailure::DiskFull;
    m_session.folderError = error;
    return orDiskFull(StoreFailure::Folder);
}

QString pop::account() const
{
    return username + u'@' + Address.toLower();
}

QString pop::errorText(Failure failure, const QString &serverText, int number) const
{
    const QString nothingDeleted =
        QString::fromUtf8(" ; la relève est arrêtée et aucun message n'a été effacé du serveur");
    QString ours;
    if (Address.trimmed().isEmpty())
        return QString::fromUtf8("Erreur POP : aucun serveur POP n'est indiqué ; indiquez-le dans les Préférences");
    switch (failure) {
    case Failure::Authentication:
        ours = QString::fromUtf8("le serveur %1 refuse l'identifiant ou le mot de passe").arg(Address);
        break;
    case Failure::HostNotFound:
        ours = QString::fromUtf8("le serveur %1 est introuvable").arg(Address);
        break;
    case Failure::NoConnection:
        ours = QString::fromUtf8("le serveur %1 est injoignable").arg(Address);
        break;
    case Failure::ConnectionLost:
        ours = QString::fromUtf8("le serveur %1 a coupé la connexion, les messages non relevés restent sur le serveur")
                   .arg(Address);
        break;
    case Failure::TimedOut:
        ours = QString::fromUtf8("le serveur %1 ne répond pas (délai dépassé)").arg(Address);
        break;
    case Failure::LineTooLong:
        ours = QString::fromUtf8("le serveur %1 envoie une ligne sans fin").arg(Address) + nothingDeleted;
        break;
    case Failure::ReplyTooLong:
        ours = QString::fromUtf8("le serveur %1 envoie une réponse sans fin").arg(Address) + nothingDeleted;
        break;
    case Failure::MessageWithoutEnd:
        ours = QString::fromUtf8("le message %2 envoyé par le serveur %1 dépasse %3 sans se terminer")
                   .arg(Address)
                   .arg(number)
                   .arg(megabytes(unsizedReplyRoom()))
               + nothingDeleted;
        break;
    case Failure::NotAMailServer:
        return QString::fromUtf8("Erreur POP : le serveur %1 ne répond pas comme un serveur POP3 (vérifiez le nom du "
                                 "serveur dans les Préférences) ; réponse du serveur : ")
                   .arg(Address)
               + serverText;
    case Failure::Tls:
        ours = certificateRefused()
                   ? QString::fromUtf8("le certificat du serveur %1 est refusé").arg(Address)
                   : QString::fromUtf8("la connexion chiffrée avec le serveur %1 a échoué").arg(Address);
        break;
    case Failure::NegativeReply:
    case Failure::ProtocolError:
    case Failure::ConnectionFailed:
    case Failure::Refused:
        if (serverText.isEmpty())
            ours = QString::fromUtf8("la connexion avec le serveur %1 a échoué").arg(Address);
        break;
    }
    if (ours.isEmpty())
        return QStringLiteral("Erreur POP : ") + serverText;
    return QStringLiteral("Erreur POP : ") + ours + (serverText.isEmpty() ? QString() : QStringLiteral(" (") + serverText + u')');
}

// How many messages stayed on the server and why, in the user's words; empty when none did.
QString pop::summary() const
{
    QStringList reasons;
    int count = 0;
    bool diskFull = false;
    bool folderRefused = false;
    for (const auto &[number, kind] : m_session.failures) {
        if (number == 0) {
            diskFull = true;
            continue;
        }
        // Said once for the run, with the folder and the system's reason.
        if (kind == StoreFailure::Folder) {
            folderRefused = true;
            continue;
        }
        ++count;
        QString why;
        switch (kind) {
        case StoreFailure::Folder:
        case StoreFailure::None:
            break;
        case StoreFailure::Processing:
            why = QString::fromUtf8("il n'a pas pu être traité");
            break;
        case StoreFailure::Index:
            why = QString::fromUtf8("il n'a pas pu être ajouté à la liste des messages");
            break;
        case StoreFailure::DiskFull:
            why = QString::fromUtf8("le disque est plein");
            diskFull = true;
            break;
        }
        if (reasons.size() < kListedFailures)
            reasons << QString::fromUtf8("message %1 : %2").arg(number).arg(why);
    }
    QString text;
    if (count == 1)
        text = QString::fromUtf8("1 message est resté sur le serveur (%1)").arg(reasons.join(QStringLiteral(" ; ")));
    else if (count > 1)
        text = QString::fromUtf8("%1 messages sont restés sur le serveur (%2%3)")
                   .arg(count)
                   .arg(reasons.join(QStringLiteral(" ; ")), count > kListedFailures ? QStringLiteral("…") : QString());
    // Nothing more could be stored: the run stopped there.
    QString stop;
    if (diskFull)
        stop = QString::fromUtf8("le disque est plein");
    else if (folderRefused)
        stop = QString::fromUtf8("le dossier de réception « %1 » n'a pas pu être écrit").arg(frxfolder)
               + (m_session.folderError != 0 ? QStringLiteral(" (") + files::systemReason(m_session.folderError) + u')'
                                             : QString());
    if (!stop.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ; ")) + QString::fromUtf8("relève arrêtée : ") + stop
                + QString::fromUtf8(", les messages non relevés restent sur le serveur");
    const QString tooLarge = tooLargeSummary();
    if (!tooLarge.isEmpty())
        text = tooLarge + (text.isEmpty() ? QString() : QStringLiteral(" ; ") + text);
    for (const QString &more : {claimSummary(), leftForLaterSummary()})
        if (!more.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral(" ; ")) + more;
    return text;
}

// What the server claimed with its count when it lists another number of messages, or gave a count the program
// cannot take; empty when the count is the listing's, or the session stopped before the end of the messages it took
// into account (its error says what stays on the server).
QString pop::claimSummary() const
{
    if (!m_session.wholeRange || m_session.counted == m_session.listed)
        return {};
    const QString claimed = servertext::readable(QString::fromLatin1(m_session.countText));
    if (m_session.fromCount)
        return QString::fromUtf8("le serveur annonce %1 messages, un nombre que le programme ne peut pas prendre ; il "
                                 "s'en tient à %2")
            .arg(claimed)
            .arg(m_session.listed);
    return QString::fromUtf8("le serveur annonce %1 messages et en liste %2 ; seuls les messages listés sont relevés")
        .arg(claimed)
        .arg(m_session.listed);
}

// The messages beyond those the session took into account; empty when it took them all, or stopped before the end
// of those it did (what it did not collect stays on the server, as its error says).
QString pop::leftForLaterSummary() const
{
    const qint64 left = m_session.listed - m_session.taken;
    if (left <= 0 || !m_session.wholeRange)
        return {};
    // After what the server claimed, the listing's own count is said already.
    const QString taking = QString::fromUtf8("cette relève prend les %1 derniers, ").arg(m_session.taken);
    const QString start = claimSummary().isEmpty()
                              ? QString::fromUtf8("le serveur annonce %1 messages : ").arg(m_session.listed) + taking
                              : taking;
    // The next session lists the same highest numbers: only a message gone from them lets it reach lower ones. (One
    // that the server would not give may be gone already: of those taken, it is only sure that none was deleted.)
    if (!m_session.deleting)
        return start
               + QString::fromUtf8("dont aucun n'a été effacé du serveur ; les relèves suivantes ne prendront %1 "
                                   "qu'une fois des messages retirés du serveur")
                     .arg(left == 1 ? QString::fromUtf8("l'autre") : QString::fromUtf8("les %1 autres").arg(left));
    return start
           + (left == 1
                  ? QString::fromUtf8("l'autre reste sur le serveur pour la relève suivante")
                  : QString::fromUtf8("les %1 autres restent sur le serveur pour les relèves suivantes").arg(left));
}

// The messages left on the server for their size, with it, in megabytes as the user sees sizes; empty when none.
QString pop::tooLargeSummary() const
{
    const qsizetype count = m_session.tooLarge.size();
    if (count == 0)
        return {};
    QStringList listed;
    for (const auto &[number, size] : m_session.tooLarge.mid(0, kListedFailures))
        listed << QStringLiteral("%1 (%2)").arg(number).arg(megabytes(size));
    const QString bound = megabytes(maxMessageBytes);
    if (count == 1)
        return QString::fromUtf8("le message %1 dépasse la taille que le programme accepte (%2) ; il reste sur le "
                                 "serveur")
            .arg(listed.first(), bound);
    const qsizetype others = count - kListedFailures;
    const QString last = others == 1  ? QString::fromUtf8("1 autre")
                         : others > 1 ? QString::fromUtf8("%1 autres").arg(others)
                                      : listed.takeLast();
    return QString::fromUtf8("les messages %1 et %2 dépassent la taille que le programme accepte (%3) ; ils restent "
                             "sur le serveur")
        .arg(listed.join(QStringLiteral(", ")), last, bound);
}

void pop::showError(const QString &text)
{
    m_host.statusmessage(text);
    m_session.error = text;
}
