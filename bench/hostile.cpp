// A receive run through the engine against a POP3 server that answers as a hostile one may
// (platform/testing/hostile_pop3.py on 127.0.0.1), each collection in a process of its own, beside curl taking in the
// same listing from the same server. Sessions (--sessions a,b; all three by default):
//   list-past-count  STAT 300,000; LIST 20 million lines "n 10", nearly all numbered past the count; then it closes;
//   list-in-range    STAT 20 million; the same lines, every number in range; then it closes;
//   uidl             CAPA offers UIDL; STAT 3 million; LIST "n 100" each, UIDL an id of 60 characters each; it closes.
// --scale F multiplies the server's counts (1 by default).
//
// The collection starts as bench_receive starts it: the engine's own client given what LancerRX gives it, but the
// server's port for LancerRX's 110, then startRun. It is timed from there to the run's end (fReceiveInProgress
// false), in wall-clock and processor time, then on to the session's close (sessionOpen() false): only then can the
// next collection start. Both are read before every event the loop hands out, as the program would see them.
// Meanwhile a 1 ms timer finds the longest time the loop went without a turn, beside the longest over as long idle
// (2 s at most). The child reports its peak memory before and after, and the status line the run left. It is killed
// past 10 minutes, and has 16 GB of address space.
//
// The anchor, in the same round over the same server: curl taking in the listing (LIST; for uidl, UIDL after it on
// the same connection) into /dev/null, timed as a whole process with its peak memory. The listing's size is what
// curl counts, once before the rounds. The collection and curl alternate which goes first; the session order rotates.
// Printed per round, then medians and ranges (--rounds N, 3 by default): the times, the ratios of the run and of the
// whole collection (to the close) to curl's time (above 1: slower than curl), and the peak growth beside the listing.
#include "collection_end.h"
#include "command_line.h"
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "event_loop_watch.h"
#include "platform/testing/hostilepop3peer.h"
#include "resident_memory.h"
#include "side_by_side.h"
#include "temp_dir.h"
#include "transfer/pop.h"
#include "whole_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr double kMB = 1048576.0;
// A client that runs away is stopped well before the machine is.
constexpr int kChildTimeoutMs = 10 * 60 * 1000;
constexpr rlim_t kChildAddressSpace = rlim_t(16) << 30;
constexpr double kLongestIdleMs = 2000;

struct Hostile
{
    const char *name;
    bool uniqueIds; // the client asks UIDL after LIST
};

constexpr std::array<Hostile, 3> kSessions{{{"list-past-count", false}, {"list-in-range", false}, {"uidl", true}}};

// The child of a round: one collection by the engine from the server at port, then on its standard output the peak
// before it and after it in kilobytes; in milliseconds the run and its processor time, the collection to the close
// and its processor time, the longest pause of the event loop and the longest over as long idle; on a line of its own
// the status line the run left.
int collectOnce(quint16 port)
{
    const zeltest::TempDir folder;
    const QString home = QString::fromStdString(folder.path().string());
    qputenv("HOME", home.toUtf8());
    RecordingAppServices status;
    EngineWorld world;
    gestionmail engine(world.services(status));
    world.windows.engine = &engine;
    engine.initcreate(home + "/Utilisateur1");
    pop &client = *engine.fpop;
    bench::pointAtPeer(client, port);

    QEventLoop loop;
    bench::CollectionEnd end(client, loop);
    // Its timer also brings the loop the events at which the end is seen.
    bench::LoopPauseWatch watch(1);
    const std::size_t before = residentKib("VmHWM");
    end.start();
    watch.start();
    client.fReceiveInProgress = true;
    client.startRun();
    loop.exec();
    watch.stop();
    const std::size_t after = residentKib("VmHWM");
    const double idlePauseMs = watch.idlePauseMs(std::min(end.closedMs, kLongestIdleMs));
    printf("%zu %zu %.2f %.2f %.2f %.2f %.2f %.2f\n%s\n", before, after, end.runMs, end.runCpuMs, end.closedMs,
           end.closedCpuMs, watch.longestPauseMs(), idlePauseMs,
           status.statusTexts.isEmpty() ? "" : status.statusTexts.last().toUtf8().constData());
    return 0;
}

// What a child's collection printed, in megabytes and milliseconds.
struct Collection
{
    double peakBefore;
    double peakAfter;
    double runMs;
    double runCpuMs;
    double closedMs;
    double closedCpuMs;
    double longestPauseMs;
    double idlePauseMs;
    QString status;
};

std::optional<Collection> collectInChild(quint16 port)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setChildProcessModifier([] {
        const rlimit limit{kChildAddressSpace, kChildAddressSpace};
        setrlimit(RLIMIT_AS, &limit);
    });
    child.start(QCoreApplication::applicationFilePath(), {"--collect", QString::number(port)});
    if (!child.waitForFinished(kChildTimeoutMs) && child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        fprintf(stderr, "the collection was killed after %d s\n", kChildTimeoutMs / 1000);
        return std::nullopt;
    }
    if (child.exitStatus() != QProcess::NormalExit) {
        fprintf(stderr, "the collection crashed (signal %d; its address space is %llu GB)\n", child.exitCode(),
                static_cast<unsigned long long>(kChildAddressSpace >> 30));
        return std::nullopt;
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    const QList<QByteArray> figures = lines.first().trimmed().split(' ');
    if (child.exitCode() != 0 || figures.size() != 8 || lines.size() < 2) {
        fprintf(stderr, "the collection failed (exit %d)\n", child.exitCode());
        return std::nullopt;
    }
    return Collection{figures[0].toLong() / 1024.0, figures[1].toLong() / 1024.0, figures[2].toDouble(),
                      figures[3].toDouble(),        figures[4].toDouble(),        figures[5].toDouble(),
                      figures[6].toDouble(),        figures[7].toDouble(),        QString::fromUtf8(lines.at(1))};
}

// curl taking in the listing the client takes in: LIST, then UIDL on the same connection when the client asks it.
QStringList curlCommand(const Hostile &session, quint16 port)
{
    QStringList command{"/usr/bin/curl", "-s", "-o", "/dev/null", bench::peerUrl(port)};
    if (session.uniqueIds)
        command += {"--next", "-s", "-o", "/dev/null", "-X", "UIDL", bench::peerUrl(port)};
    return command;
}

// The listing's size as curl counts it, in MB; negative when curl failed. One request a process: the counts of
// requests after --next come out as 0.
double listingMB(const Hostile &session, quint16 port)
{
    QList<QStringList> requests{{}};
    if (session.uniqueIds)
        requests.append(QStringList{"-X", "UIDL"});
    qint64 bytes = 0;
    for (const QStringList &request : requests) {
        QProcess curl;
        curl.start(QStringLiteral("/usr/bin/curl"), QStringList{"-s", "-o", "/dev/null", "-w", "%{size_download}"}
                                                        + request + QStringList{bench::peerUrl(port)});
        if (!curl.waitForFinished(kChildTimeoutMs)) {
            curl.kill();
            curl.waitForFinished();
            return -1;
        }
        if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
            return -1;
        bytes += curl.readAllStandardOutput().trimmed().toLongLong();
    }
    return bytes / kMB;
}

struct Figures
{
    std::vector<double> runMs, runCpuMs, closeMs, closeCpuMs, pause, idlePause, growth, growthRatio, runRatio,
        wholeRatio, curlMs, curlPeak;
    int lost = 0;
    QStringList statuses;
};

// What is summed up of each session, in this order.
struct SummaryLine
{
    const char *what;
    std::vector<double> Figures::*values;
    const char *unit;
};

constexpr std::array<SummaryLine, 12> kSummary{{
    {"run", &Figures::runMs, " ms"},
    {"run, processor", &Figures::runCpuMs, " ms"},
    {"run's end to close", &Figures::closeMs, " ms"},
    {"the same, processor", &Figures::closeCpuMs, " ms"},
    {"longest event-loop pause", &Figures::pause, " ms"},
    {"idle loop's longest pause", &Figures::idlePause, " ms"},
    {"curl, whole process", &Figures::curlMs, " ms"},
    {"curl peak memory", &Figures::curlPeak, " MB"},
    {"run / curl", &Figures::runRatio, ""},
    {"to close / curl", &Figures::wholeRatio, ""},
    {"peak growth", &Figures::growth, " MB"},
    {"peak growth / listing", &Figures::growthRatio, ""},
}};

int run(const std::vector<Hostile> &sessions, const QString &scale, int rounds)
{
    std::vector<std::unique_ptr<HostilePop3Peer>> peers;
    std::vector<double> sizes;
    printf("a receive run by the engine against hostile POP3 servers (--scale %s), each collection in a process of its "
           "own, %d rounds; curl taking in the same listing as the anchor\n",
           qPrintable(scale), rounds);
    for (const Hostile &session : sessions) {
        peers.push_back(std::make_unique<HostilePop3Peer>(QString::fromLatin1(session.name), scale));
        if (!peers.back()->port()) {
            fprintf(stderr, "the hostile server did not start\n");
            return 1;
        }
        sizes.push_back(listingMB(session, peers.back()->port()));
        if (sizes.back() < 0) {
            fprintf(stderr, "%s: curl could not take in the listing\n", session.name);
            return 1;
        }
        printf("%s: the listing is %.1f MB\n", session.name, sizes.back());
    }
    fflush(stdout);
    std::vector<Figures> figures(sessions.size());
    for (int round = 1; round <= rounds; ++round) {
        for (size_t turn = 0; turn < sessions.size(); ++turn) {
            const size_t s = (turn + round) % sessions.size();
            const quint16 port = peers[s]->port();
            const QStringList curlArgs = curlCommand(sessions[s], port);
            std::optional<Collection> take;
            std::optional<bench::ProcessRun> curl;
            if (round % 2) {
                take = collectInChild(port);
                curl = bench::timedProcess(curlArgs, kChildTimeoutMs);
            } else {
                curl = bench::timedProcess(curlArgs, kChildTimeoutMs);
                take = collectInChild(port);
            }
            if (!curl)
                return 1;
            Figures &f = figures[s];
            f.curlMs.push_back(curl->ms);
            if (curl->peakMB >= 0)
                f.curlPeak.push_back(curl->peakMB);
            printf("round %d %-15s", round, sessions[s].name);
            if (!take) {
                ++f.lost;
                printf(" collection lost (above) | curl %.0f ms\n", curl->ms);
                fflush(stdout);
                continue;
            }
            const double closeMs = take->closedMs - take->runMs;
            f.runMs.push_back(take->runMs);
            f.runCpuMs.push_back(take->runCpuMs);
            f.closeMs.push_back(closeMs);
            f.closeCpuMs.push_back(take->closedCpuMs - take->runCpuMs);
            f.pause.push_back(take->longestPauseMs);
            f.idlePause.push_back(take->idlePauseMs);
            f.growth.push_back(take->peakAfter - take->peakBefore);
            f.growthRatio.push_back(f.growth.back() / sizes[s]);
            f.runRatio.push_back(take->runMs / curl->ms);
            f.wholeRatio.push_back(take->closedMs / curl->ms);
            if (!f.statuses.contains(take->status))
                f.statuses.append(take->status);
            printf(" run %6.0f ms (processor %6.0f), closed %6.0f ms after it, longest pause %7.1f ms (idle %.1f) | "
                   "curl %6.0f ms",
                   take->runMs, take->runCpuMs, closeMs, take->longestPauseMs, take->idlePauseMs, curl->ms);
            if (curl->peakMB >= 0)
                printf(" (peak %.1f MB)", curl->peakMB);
            printf(" | run/curl %.2f, to close/curl %.2f | peak %.1f -> %.1f MB, growth %.1f MB for a listing of "
                   "%.1f MB\n",
                   f.runRatio.back(), f.wholeRatio.back(), take->peakBefore, take->peakAfter, f.growth.back(),
                   sizes[s]);
            fflush(stdout);
        }
    }
    for (size_t s = 0; s < sessions.size(); ++s) {
        const Figures &f = figures[s];
        printf("%s, a listing of %.1f MB: %d of %d collections measured\n", sessions[s].name, sizes[s],
               rounds - f.lost, rounds);
        for (const SummaryLine &line : kSummary)
            bench::printSpread(line.what, f.*line.values, line.unit);
        for (const QString &text : f.statuses)
            printf("  status line left: \"%s\"\n", qPrintable(text));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QStringLiteral("--collect"))
        return collectOnce(static_cast<quint16>(args.at(2).toUInt()));
    std::vector<Hostile> sessions;
    const QString chosen = bench::option(args, QStringLiteral("--sessions"), {});
    for (const Hostile &session : kSessions)
        if (chosen.isEmpty() || chosen.split(u',').contains(QLatin1StringView(session.name)))
            sessions.push_back(session);
    if (sessions.empty() || (!chosen.isEmpty() && qsizetype(sessions.size()) != chosen.split(u',').size())) {
        fprintf(stderr,
                "usage: bench_hostile [--rounds N] [--scale F] [--sessions list-past-count,list-in-range,uidl]\n");
        return 1;
    }
    bool scaled = false;
    const QString scale = bench::option(args, QStringLiteral("--scale"), QStringLiteral("1"));
    if (scale.toDouble(&scaled) <= 0 || !scaled) {
        fprintf(stderr, "--scale takes a number above 0\n");
        return 1;
    }
    const int rounds = bench::option(args, QStringLiteral("--rounds"), QStringLiteral("3")).toInt();
    return run(sessions, scale, std::max(rounds, 1));
}
