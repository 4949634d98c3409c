#pragma once

#include "engine/messageid.h"
#include "transfer/receive_host.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStringList>

// The engine as a receive run sees it, recording what the run asks in one log, in order. Message directories are
// made as the engine makes them, at a fixed moment; processing and indexing succeed unless a test says otherwise.
class RecordingReceiveHost : public ReceiveHost
{
public:
    QString createMessageDirectory(const QString &folderDir, int &counter) override
    {
        return messageid::createDirectory(folderDir, now, counter);
    }
    bool processMessage(const QString &id) override
    {
        events << QStringLiteral("process ") + id;
        return !failProcessing.contains(id);
    }
    bool indexMessage(const QString &messageDir) override
    {
        const QString id = QFileInfo(messageDir).fileName();
        events << QStringLiteral("index ") + id;
        return !failIndexing.contains(id);
    }
    void writesemaphore(int n) override { events << QStringLiteral("status file %1").arg(n); }
    void showInbox() override { events << QStringLiteral("inbox window"); }
    void statusmessage(const QString &text) override { statusTexts << text; }
    void statusball(bool on) override { events << (on ? QStringLiteral("wheel on") : QStringLiteral("wheel off")); }
    void beep() override { events << QStringLiteral("beep"); }

    QDateTime now{QDate(2012, 3, 5), QTime(10, 0, 7)};
    QSet<QString> failProcessing;
    QSet<QString> failIndexing;
    QStringList events;
    QStringList statusTexts;
};
