#pragma once

#include "engine/messageid.h"
#include "transfer/receive_host.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

// The engine as a receive run sees it, recording what the run asks in one log, in order. Message directories are
// made under their ids at a fixed moment; processing, indexing and syncing succeed unless a test says otherwise.
// The unique ids filed are kept, as the engine keeps them, for the sessions that follow.
class RecordingReceiveHost : public ReceiveHost
{
public:
    void tidyFolder(const QString &) override {}
    QSet<QByteArray> storedIds(const QString &, const Pop3Listing &onServer, bool) override
    {
        QSet<QByteArray> stored;
        for (qint64 number = onServer.first(); number <= onServer.last(); ++number)
            if (const QByteArray id = onServer.uniqueId(static_cast<int>(number)); filedIds.contains(id))
                stored.insert(id);
        return stored;
    }
    bool stillStored(const QByteArray &) override { return true; }
    void forgetIds(const QList<QByteArray> &uniqueIds) override
    {
        for (const QByteArray &id : uniqueIds)
            filedIds.remove(id);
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
    bool fileMessage(const NewMessage &message, const QString &, const QByteArray &uniqueId) override
    {
        events << QStringLiteral("index ") + message.id;
        if (failIndexing.contains(message.id))
            return false;
        if (!uniqueId.isEmpty())
            filedIds.insert(uniqueId);
        return true;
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
    QSet<QByteArray> filedIds;
    QStringList events;
    QStringList statusTexts;
};
