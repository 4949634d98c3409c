// What the benchmarks that measure against a POP3 peer of their own share: the account a Python peer takes (any
// user and password on 127.0.0.1), and the anchor, a command timed as a whole process with its peak memory.
#pragma once

#include "platform/pop3socket.h"
#include "platform/testing/pythonpeer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace bench {

// The client logs in to the peer at port as anyone would.
inline void pointAtPeer(POP3Socket &client, quint16 port)
{
    client.Address = QStringLiteral("127.0.0.1");
    client.Port = port;
    client.username = QStringLiteral("u");
    client.password = QStringLiteral("p");
}

// The same account as curl takes it, with the path asked for ("" lists, "1" retrieves the first message).
inline QString peerUrl(quint16 port, const QString &path = {})
{
    return QStringLiteral("pop3://u:p@127.0.0.1:%1/").arg(port) + path;
}

struct ProcessRun
{
    double ms;
    double peakMB; // negative when /usr/bin/time is not there
};

// The command (program first) run to its end, timed from its start as a whole process, with its peak memory when
// /usr/bin/time is there; nothing when it fails or outlasts timeoutMs (it is killed then).
inline std::optional<ProcessRun> timedProcess(const QStringList &command, int timeoutMs = -1)
{
    const bool measured = QFileInfo(QStringLiteral("/usr/bin/time")).isExecutable();
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    if (measured)
        process.start(QStringLiteral("/usr/bin/time"), QStringList{"-f", "%M"} + command);
    else
        process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(timeoutMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        fprintf(stderr, "%s killed after %d s\n", qPrintable(command.first()), timeoutMs / 1000);
        return std::nullopt;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        fprintf(stderr, "%s failed (exit %d)\n", qPrintable(command.first()), process.exitCode());
        return std::nullopt;
    }
    const QList<QByteArray> err = process.readAllStandardError().trimmed().split('\n');
    return ProcessRun{ms, measured ? err.last().trimmed().toLong() / 1024.0 : -1};
}

} // namespace bench
