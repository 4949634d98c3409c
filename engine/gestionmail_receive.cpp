// The receive run's start, and the store that the POP3 client fills while it collects: each message written and
// processed out of sight, filed with its unique id, committed with the messages filed about the same time, and made
// durable before the server may delete it.
#include "engine/gestionmail.h"

#include "engine/app_services.h"
#include "engine/messageid.h"
#include "engine/userfolder.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/uiservices.h"
#include "transfer/pop.h"
#include "transfer/receive_host.h"
#include "transfer/smtp.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

constexpr quint16 kPop3Port = 110;

constexpr char kIndexedInInbox[] = "select count(*) from messages where classeur=? and dossier=?";

// Received messages go into the inbox: named from the clock, processed and indexed by the engine.
class InboxReceiver : public ReceiveHost
{
public:
    InboxReceiver(gestionmail &engine, ReceivedIds &ids, const Clock &clock, UiServices &ui, AppServices &app)
        : m_engine(engine), m_ids(ids), m_clock(clock), m_ui(ui), m_app(app)
    {
    }

    void tidyFolder(const QString &) override { m_engine.tidyInbox(); }
    QHash<QByteArray, KeptCopy> keptCopies(const QString &account, const Pop3Listing &onServer) override
    {
        return m_ids.listed(account, onServer);
    }
    bool stillStored(const QByteArray &uniqueId) override { return m_engine.receptionStillStored(uniqueId); }
    void deletionAcknowledged(const QByteArray &uniqueId) override { m_ids.deleted(uniqueId); }
    void deletionsCarriedOut() override { m_ids.forgetDeleted(); }
    NewMessage createMessageDirectory(const QString &folderDir, int &counter) override
    {
        const QDir folder(folderDir);
        if (folderDir.isEmpty() || !folder.exists())
            return {};
        const QDateTime now = m_clock.now();
        for (;;) {
            const QString id = messageid::format(now, counter++);
            const QString hidden = QString::fromLatin1(gestionmail::kReceivingPrefix) + id;
            // Neither a stored message nor one being stored has this id.
            if (QFileInfo::exists(folder.filePath(id)))
                continue;
            const int error = files::createFolder(folder.filePath(hidden));
            if (error == 0)
                return {id, folder.filePath(hidden)};
            if (error != EEXIST)
                return {{}, {}, error}; // not a clash: the folder refuses new entries
        }
    }
    bool processMessage(const NewMessage &message, const QByteArray &source, const QByteArray &rawBody) override
    {
        return m_engine.ProcessReceived(message.dir, message.id, source, rawBody);
    }
    bool fileMessage(const NewMessage &message, const QString &account, const QByteArray &uniqueId,
                     const QByteArray &listedSize) override
    {
        return m_engine.fileReceived(message.dir, message.id, account, uniqueId, listedSize);
    }
    void keepTooLarge(const QString &account, const QByteArray &uniqueId, const QByteArray &listedSize,
                      qint64 bytes) override
    {
        m_ids.addTooLarge(account, uniqueId, listedSize, bytes);
    }
    bool makeDurable() override { return m_engine.makeReceivedDurable(); }
    bool syncInBackground() override { return m_engine.syncReceivedInBackground(); }
    void writesemaphore(int n) override { m_engine.writesemaphore(n); }
    void showInbox() override { m_engine.ShowClasseurWindow(userfolder::kInbox); }
    void statusmessage(const QString &text) override { m_app.statusmessage(text); }
    void statusball(bool on) override { m_app.statusball(on); }
    void beep() override { m_ui.beep(); }

private:
    gestionmail &m_engine;
    ReceivedIds &m_ids;
    const Clock &m_clock;
    UiServices &m_ui;
    AppServices &m_app;
};

} // namespace

void gestionmail::createReceiveClient()
{
    m_receiveHost = std::make_unique<InboxReceiver>(*this, m_receivedIds, m_clock, m_ui, m_app);
    fpop = std::make_unique<pop>(*m_receiveHost);
}

void gestionmail::LancerRX()
{
    if (fsmtp->fSendnProgress || fpop->fReceiveInProgress)
        return;
    const QString refusal = receiveRefusal();
    if (!refusal.isEmpty()) {
        m_app.statusmessage(refusal);
        return;
    }
    fpop->Address = fPrefPOPserveur;
    fpop->username = fPrefPOPuser;
    fpop->password = fPrefPOPpassword;
    fpop->encryptPassword = fPrefEncryptedPassword;
    fpop->Port = kPop3Port;
    fpop->fReceiveInProgress = true;
    m_app.statusball(true);
    fpop->startRun();
}

void gestionmail::tidyInbox()
{
    // What the last session left waiting is settled first: its hidden directories are then told apart by their rows.
    commitReceived();
    m_receivedFiling.startSession();
    const QString inbox = fclasseurs[userfolder::kInbox];
    m_inboxSync = std::make_unique<files::FileSystemSync>(inbox);
    m_receivedIds.startSession();
    const QString prefix = QString::fromLatin1(kReceivingPrefix);
    const QString folderName = userfolder::folderName(userfolder::kInbox);
    for (const QString &name : QDir(inbox).entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden)) {
        const QString id = name.mid(prefix.size());
        const QString hidden = QDir(inbox).filePath(name);
        const QString target = messageDirectory(userfolder::kInbox, id);
        const std::optional<SqlRows> rows = fdb.select(QString::fromLatin1(kIndexedInInbox), {folderName, id});
        const bool filed = rows && rows->value(0, 0).toInt() > 0;
        // A filed message lost only its name: it gets it now. Anything else is still on the server.
        if (filed && !target.isEmpty() && !QFileInfo::exists(target))
            QDir().rename(hidden, target);
        else if (!filed)
            QDir(hidden).removeRecursively();
    }
}

bool gestionmail::sourceKept(const QString &id) const
{
    // In the inbox, or in the trash where the user may have put it since.
    for (const int folder : {userfolder::kInbox, userfolder::kTrash}) {
        const QString dir = messageDirectory(folder, id);
        if (dir.isEmpty())
            continue;
        files::BlockReader source(QDir(dir).filePath(QString::fromLatin1(messagefiles::kSource)));
        char first = 0;
        // A file whose bytes never reached the disk reads as empty or as zeros.
        if (source.read(&first, 1) == 1 && first != 0)
            return true;
    }
    return false;
}

bool gestionmail::receptionStillStored(const QByteArray &uniqueId)
{
    // A power cut can take away the files of the last messages stored while their id, written out earlier,
    // survives: such a message is fetched again rather than deleted from the server.
    if (const QString message = m_receivedIds.messageOf(uniqueId); !message.isEmpty() && sourceKept(message))
        return true;
    m_receivedIds.forget({uniqueId});
    return false;
}

bool gestionmail::fileReceived(const QString &dir, const QString &id, const QString &account,
                               const QByteArray &uniqueId, const QByteArray &listedSize)
{
    const QString target = messageDirectory(userfolder::kInbox, id);
    if (target.isEmpty() || QFileInfo::exists(target) || m_receivedFiling.failed())
        return false;
    const IndexRow row = readIndexRow(userfolder::kInbox, dir, id);
    // The row and the unique id are filed together or not at all; the messages filed before them, waiting for the
    // same commit, stay filed either way.
    if (!fdb.savepoint())
        return false;
    if (!insertRow(userfolder::kInbox, row)
        || (!uniqueId.isEmpty() && !m_receivedIds.add(account, uniqueId, listedSize, id)) || !fdb.releaseSavepoint()) {
        m_receivedIds.discard(uniqueId);
        // An error may have taken the whole transaction with it, the messages waiting included.
        if (!fdb.rollbackToSavepoint())
            m_receivedFiling.fail();
        return false;
    }
    m_receivedFiling.add(dir, target, [this, row] { showRow(userfolder::kInbox, row); });
    return true;
}

bool gestionmail::commitReceived()
{
    return m_receivedFiling.commit();
}

bool gestionmail::syncReceivedInBackground()
{
    if (!m_inboxSync || !commitReceived())
        return false;
    // A failure stays: makeReceivedDurable() then refuses too.
    const bool synced = m_inboxSync->wait();
    m_inboxSync->startInBackground();
    return synced;
}

bool gestionmail::makeReceivedDurable()
{
    // Files and the folders that name them first, then the index that lists them: the index never lists a
    // message that a power cut could take away. The sync in the background covers what was written before it.
    return commitReceived() && m_inboxSync && m_inboxSync->wait() && m_inboxSync->sync() && fdb.commitDurably();
}
