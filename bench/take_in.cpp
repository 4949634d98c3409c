// One large message taken in by the client's POP3 socket alone, as the receive run drives it (log in, STAT, LIST,
// RETR of the last message, QUIT; no DELE), from a small Python server of the benchmark's own (tools/pop3_peer.py)
// that serves the message with sendfile, so that the socket is what is measured. The message is the one of
// bench_receive's large rounds, a short text and a base64 attachment in lines of 76: 200 MB by default (--megabytes
// N; MB of 2^20 bytes), written once to a file, never held whole by this process.
//
// Three variants in turns, the first rotating from round to round (--rounds N, 5 by default): the server states the
// message's size in its RETR reply ("+OK n octets") and in LIST; in LIST only (unsized); nowhere, LIST refused
// (unlisted), so that the socket learns no size before the message comes. Each take-in runs in a process of its own,
// which reports its peak memory before and after the session, the take-in (from RETR sent to the message received)
// in wall-clock and processor time, the longest time its event loop went without a turn meanwhile (a 0 ms timer: the
// loop never sleeps, so processor time counts the waits for the server too) beside the longest over as long idle,
// and checks the message received against the file. The anchor, over the same server in the same round: curl
// retrieving the message into /dev/null, timed as a whole process, with its peak memory when /usr/bin/time is
// there. Printed per round, then medians and ranges: the take-in time and MB/s, its ratio to curl's time (above 1:
// slower than curl), the peak growth and its ratio to the message.
#include "event_loop_watch.h"
#include "platform/pop3socket.h"
#include "resident_memory.h"
#include "side_by_side.h"
#include "temp_dir.h"
#include "whole_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr double kMB = 1048576.0;

// bench_receive's large message (a short text, a base64 attachment of about bytes in lines of 76, the last one
// shorter), written piece by piece; its size, or -1 when the file could not be written.
qint64 writeImagingMail(const QString &path, qsizetype bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    bool written = file.write("From: labo@example.org\r\nSubject: imagerie\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n--m\r\nContent-Type: text/plain\r\n"
                              "\r\nImages jointes.\r\n--m\r\nContent-Type: application/octet-stream; "
                              "name=\"scanner.dcm\"\r\nContent-Transfer-Encoding: base64\r\n\r\n") > 0;
    // 57 bytes make one line of 76: pieces of whole lines wrap as the whole attachment would.
    const QByteArray piece(57 * 16384, 'r');
    const qsizetype raw = bytes * 3 / 4;
    for (qsizetype done = 0; written && done < raw; done += piece.size()) {
        const QByteArray encoded = piece.left(std::min(piece.size(), raw - done)).toBase64();
        QByteArray lines;
        lines.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
        for (qsizetype at = 0; at < encoded.size(); at += 76)
            lines += encoded.mid(at, 76) + "\r\n";
        written = file.write(lines) == lines.size();
    }
    written = written && file.write("--m--\r\n") == 7;
    file.close();
    return written && file.error() == QFileDevice::NoError ? file.size() : -1;
}

// Whether text is the file's content, read a piece at a time.
bool sameAsFile(const QByteArray &text, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != text.size())
        return false;
    qsizetype at = 0;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(8 << 20);
        if (piece.isEmpty() || std::memcmp(piece.constData(), text.constData() + at, piece.size()) != 0)
            return false;
        at += piece.size();
    }
    return at == text.size();
}

// The child of a round: one session with the server at port, taking in its last message, then on its standard
// output the peak before the session and after it in kilobytes, the take-in and its processor time, the longest pause
// of the event loop in it and over as long idle, the whole session, in milliseconds, and the size of the source.
int takeInOnce(quint16 port, const QString &messageFile)
{
    POP3Socket socket;
    bench::pointAtPeer(socket, port);
    bench::LoopPauseWatch watch(0);
    QElapsedTimer session;
    double takeInMs = -1, cpuAtRetr = 0, takeInCpuMs = 0;
    QByteArray source;
    bool failed = false;
    QEventLoop loop;
    int count = 0;
    bool listing = false;
    const auto retrieve = [&] {
        listing = false;
        cpuAtRetr = bench::cpuMs();
        watch.start();
        socket.RetrieveMessage(count);
    };
    QObject::connect(&socket, &POP3Socket::loginSuccessful, &socket, &POP3Socket::CountMessages);
    QObject::connect(&socket, &POP3Socket::messageCount, [&](qint64 messages) {
        if (messages < 1 || messages > std::numeric_limits<int>::max()) {
            fprintf(stderr, "the server holds no message\n");
            failed = true;
            socket.DisconnectFromServer();
            return;
        }
        count = static_cast<int>(messages);
        listing = true;
        socket.ListSizes();
    });
    QObject::connect(&socket, &POP3Socket::messageSizes, retrieve);
    QObject::connect(&socket, &POP3Socket::messageReceived, [&](int, const EmailMessage &message) {
        takeInMs = watch.stop();
        takeInCpuMs = bench::cpuMs() - cpuAtRetr;
        source = message.Source(); // shared, not copied: checked once the figures are taken
        socket.DisconnectFromServer();
    });
    QObject::connect(&socket, &POP3Socket::messageTooLarge, [&](int, qint64 size) {
        fprintf(stderr, "the message (%lld bytes) was passed over\n", static_cast<long long>(size));
        failed = true;
        socket.DisconnectFromServer();
    });
    QObject::connect(&socket, &POP3Socket::serverError,
                     [&](mailsession::Failure failure, const QString &text, int) {
                         // Without the sizes, as the run goes on.
                         if (listing && failure == mailsession::Failure::NegativeReply) {
                             retrieve();
                             return;
                         }
                         fprintf(stderr, "server error %d: %s\n", static_cast<int>(failure), qPrintable(text));
                         failed = true;
                         socket.DisconnectFromServer();
                     });
    QObject::connect(&socket, &POP3Socket::disconnected, &loop, &QEventLoop::quit);
    const std::size_t before = residentKib("VmHWM");
    session.start();
    socket.Connect();
    loop.exec();
    const qint64 sessionMs = session.elapsed();
    const std::size_t after = residentKib("VmHWM");
    if (failed || takeInMs < 0)
        return 1;
    const double idlePauseMs = watch.idlePauseMs(takeInMs);
    if (!sameAsFile(source, messageFile)) {
        fprintf(stderr, "the message received (%lld bytes) is not the one served\n",
                static_cast<long long>(source.size()));
        return 1;
    }
    printf("%zu %zu %.2f %.2f %.2f %.2f %lld %lld\n", before, after, takeInMs, takeInCpuMs, watch.longestPauseMs(),
           idlePauseMs, static_cast<long long>(sessionMs), static_cast<long long>(source.size()));
    return 0;
}

// What a child's take-in printed, in megabytes and milliseconds.
struct TakeIn
{
    double peakBefore;
    double peakAfter;
    double ms;
    double cpuMs;
    double longestPauseMs;
    double idlePauseMs;
    double sessionMs;
    qint64 sourceBytes;
};

std::optional<TakeIn> takeInInChild(quint16 port, const QString &messageFile)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--take-in", QString::number(port), messageFile});
    child.waitForFinished(-1);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || figures.size() != 8) {
        fprintf(stderr, "the take-in failed: %s\n", child.readAllStandardError().trimmed().constData());
        return std::nullopt;
    }
    return TakeIn{figures[0].toLong() / 1024.0, figures[1].toLong() / 1024.0, figures[2].toDouble(),
                  figures[3].toDouble(),        figures[4].toDouble(),        figures[5].toDouble(),
                  figures[6].toDouble(),        figures[7].toLongLong()};
}

// curl retrieving the message from the peer at port into /dev/null.
std::optional<bench::ProcessRun> curlRun(quint16 port)
{
    return bench::timedProcess({"/usr/bin/curl", "-s", "-o", "/dev/null", bench::peerUrl(port, QStringLiteral("1"))});
}

struct Figures
{
    std::vector<double> ms, cpuMs, rate, ratio, growth, growthRatio, pause, idlePause, sessionMs, curlMs, curlPeak;
};

int run(int megabytes, int rounds)
{
    const zeltest::TempDir folder;
    const QString messageFile = QString::fromStdString((folder.path() / "message.eml").string());
    const qint64 size = writeImagingMail(messageFile, qsizetype(megabytes) << 20);
    if (size < 0) {
        fprintf(stderr, "the message file could not be written\n");
        return 1;
    }
    const double sizeMB = size / kMB;
    const std::array<const char *, 3> names{"sized", "unsized", "unlisted"};
    // Each serves the message file.
    const PythonPeer sized({ZEL_POP3_PEER, messageFile});
    const PythonPeer unsized({ZEL_POP3_PEER, messageFile, "--unsized"});
    const PythonPeer unlisted({ZEL_POP3_PEER, messageFile, "--unsized", "--unlisted"});
    const std::array<const PythonPeer *, 3> peers{&sized, &unsized, &unlisted};
    if (!sized.port() || !unsized.port() || !unlisted.port()) {
        fprintf(stderr, "the POP3 peer did not start\n");
        return 1;
    }
    if (size > POP3Socket::kMaxMessageBytes)
        fprintf(stderr, "the message is past the socket's bound of %lld bytes: it will be passed over, not taken in\n",
                static_cast<long long>(POP3Socket::kMaxMessageBytes));
    printf("one message of %.1f MB (%lld bytes), %d rounds, each take-in in a process of its own; sized: RETR and "
           "LIST state the size, unsized: LIST only, unlisted: neither\n",
           sizeMB, static_cast<long long>(size), rounds);
    fflush(stdout);
    std::array<Figures, 3> figures;
    for (int round = 1; round <= rounds; ++round) {
        for (size_t turn = 0; turn < names.size(); ++turn) {
            // Each variant goes first in its turn, and curl goes first beside the socket in every other round.
            const size_t v = (turn + round) % names.size();
            std::optional<TakeIn> take;
            std::optional<bench::ProcessRun> curl;
            if (round % 2) {
                take = takeInInChild(peers[v]->port(), messageFile);
                curl = take ? curlRun(peers[v]->port()) : std::nullopt;
            } else {
                curl = curlRun(peers[v]->port());
                take = curl ? takeInInChild(peers[v]->port(), messageFile) : std::nullopt;
            }
            if (!take || !curl)
                return 1;
            if (take->sourceBytes != size) {
                fprintf(stderr, "%s: the source received has %lld bytes, the message %lld\n", names[v],
                        static_cast<long long>(take->sourceBytes), static_cast<long long>(size));
                return 1;
            }
            Figures &f = figures[v];
            f.ms.push_back(take->ms);
            f.cpuMs.push_back(take->cpuMs);
            f.rate.push_back(sizeMB / (take->ms / 1e3));
            f.ratio.push_back(take->ms / curl->ms);
            f.growth.push_back(take->peakAfter - take->peakBefore);
            f.growthRatio.push_back(f.growth.back() / sizeMB);
            f.pause.push_back(take->longestPauseMs);
            f.idlePause.push_back(take->idlePauseMs);
            f.sessionMs.push_back(take->sessionMs);
            f.curlMs.push_back(curl->ms);
            if (curl->peakMB >= 0)
                f.curlPeak.push_back(curl->peakMB);
            printf("round %d %-8s take-in %6.0f ms (processor %6.0f, session %6.0f) %7.1f MB/s | curl %6.0f ms",
                   round, names[v], take->ms, take->cpuMs, take->sessionMs, f.rate.back(), curl->ms);
            if (curl->peakMB >= 0)
                printf(" (peak %.1f MB)", curl->peakMB);
            printf(" | ratio %.2f | peak %.1f -> %.1f MB, growth %.1f MB = %.2f x message | longest pause %.1f ms "
                   "(idle %.1f)\n",
                   f.ratio.back(), take->peakBefore, take->peakAfter, f.growth.back(), f.growthRatio.back(),
                   f.pause.back(), f.idlePause.back());
            fflush(stdout);
        }
    }
    for (size_t v = 0; v < names.size(); ++v) {
        const Figures &f = figures[v];
        printf("%s:\n", names[v]);
        bench::printSpread("take-in", f.ms, " ms");
        bench::printSpread("take-in, processor", f.cpuMs, " ms");
        bench::printSpread("take-in rate", f.rate, " MB/s");
        bench::printSpread("whole session", f.sessionMs, " ms");
        bench::printSpread("curl, whole process", f.curlMs, " ms");
        bench::printSpread("curl peak memory", f.curlPeak, " MB");
        bench::printSpread("take-in / curl", f.ratio, "");
        bench::printSpread("peak growth", f.growth, " MB");
        bench::printSpread("peak growth / message", f.growthRatio, "");
        bench::printSpread("longest event-loop pause", f.pause, " ms");
        bench::printSpread("idle loop's longest pause", f.idlePause, " ms");
    }
    return 0;
}

int option(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? std::max(args.at(at + 1).toInt(), 1) : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QStringLiteral("--take-in"))
        return takeInOnce(static_cast<quint16>(args.at(2).toUInt()), args.at(3));
    return run(option(args, QStringLiteral("--megabytes"), 200), option(args, QStringLiteral("--rounds"), 5));
}
