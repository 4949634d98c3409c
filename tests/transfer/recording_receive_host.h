#pragma once

#include "engine/messageid.h"
#include "transfer/receive_host.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <utility>

// The engine as a receive run sees it, recording what the run asks in one log, in order. Message directories are
// made under their ids at a fixed moment; processing, indexing and syncing succeed unless a test says otherwise.
// The unique ids filed, and those of messages found too large, are kept with their listed sizes, as the engine keeps
// them, for the sessions that follow.
class RecordingReceiveHost : public ReceiveHost
{
public:
    void tidyFolder(const QString &) override { deleted.clear(); }
    QHash<QByteArray, KeptCopy> keptCopies(const QString &, const Pop3Listing &onServer) override
    {
        QHash<QByteArray, KeptCopy> kept;
        for (int at = 0; at < onServer.messages(); ++at) {
            const int number = onServer.number(at);
            const auto filed = filedIds.constFind(onServer.uniqueId(number));
            if (filed != filedIds.cend() && filed->first == onServer.sizeText(number))
                kept.insert(filed.key(), {filed->second});
        }
        return kept;
    }
    bool stillStored(const QByteArray &) override { return true; }
    void deletionAcknowledged(const QByteArray &uniqueId) override { deleted << uniqueId; }
    void deletionsCarriedOut() override
    {
        for (const QByteArray &id : std::as_const(deleted))
            filedIds.remove(id);
        deleted.clear();
    }
    NewMessage createMessageDirectory(const QString &folderDir, int &counter) override
    {
        if (whileStoring)
            whileStoring();
        const QString id = messageid::createDirectory(folderDir, now, counter);
        return {id, id.isEmpty() ? QString() : QDir(folderDir).filePath(id)};
    }
    bool processMessage(const NewMessage &message, const QByteArray &, const QByteArray &) override
    {
        events << QStringLiteral("process ") + message.id;
        return !failProcessing.contains(message.id);
    }
    bool fileMessage(const NewMessage &message, const QString &, const QByteArray &uniqueId,
                     const QByteArray &listedSize) override
    {
        events << QStringLiteral("index ") + message.id;
        if (failIndexing.contains(message.id))
            return false;
        if (!uniqueId.isEmpty())
            filedIds.insert(uniqueId, {listedSize, 0});
        return true;
    }
    void keepTooLarge(const QString &, const QByteArray &uniqueId, const QByteArray &listedSize, qint64 bytes) override
    {
        if (!uniqueId.isEmpty())
            filedIds.insert(uniqueId, {listedSize, bytes});
    }
    bool makeDurable() override
    {
        events << QStringLiteral("durable");
        return !failSync;
    }
    bool syncInBackground() override
    {
        events << QStringLiteral("background sync");
        return !failBackgroundSync;
    }
    void writesemaphore(int n) override { events << QStringLiteral("status file %1").arg(n); }
    void showInbox() override { events << QStringLiteral("inbox window"); }
    void statusmessage(const QString &text) override { statusTexts << text; }
    void statusball(bool on) override { events << (on ? QStringLiteral("wheel on") : QStringLiteral("wheel off")); }
    void beep() override { events << QStringLiteral("beep"); }

    QDateTime now{QDate(2012, 3, 5), QTime(10, 0, 7)};
    // Called as each message begins to be stored.
    std::function<void()> whileStoring;
    QSet<QString> failProcessing;
    QSet<QString> failIndexing;
    bool failSync = false;
    bool failBackgroundSync = false;
    // By id: the listed size, and the size as received of a message found too large (0 for one stored).
    QHash<QByteArray, std::pair<QByteArray, qint64>> filedIds;
    QList<QByteArray> deleted; // in the session, until the server carries the deletions out
    QStringList events;
    QStringList statusTexts;
};
