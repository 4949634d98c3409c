// Whole receive runs of the same 1,000 generated mails from a private Dovecot (scripts/mail-test-servers.sh,
// plain POP3 on 127.0.0.1), in messages per second of wall-clock time, taken in turns so that the machine's load
// falls on all of them alike:
//   - the engine's collection: each message stored, processed and indexed, everything on the disk before QUIT;
//   - fetchmail delivering each message through a small C program that syncs its file (receive_deliver.c);
//   - Python's poplib writing each message into a file, nothing synced.
// The ratios of the engine to the other two are printed per round, then their median and range (--rounds N, 5 by
// default). With --large N, one message of N megabytes is collected instead, in a process of its own each round,
// and that process's peak memory is printed beside the message's size. With --one-line, messages of 8 and of 32 MiB
// whose attachment is a single line are collected in turns, each in a process of its own: the time of the run and
// of its read phase (also in processor time), their ratios of 32 to 8 (4 when reading is linear), and the longest
// time the event loop went without a turn while the message came in, beside the longest over as long idle.
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "event_loop_watch.h"
#include "platform/testing/pop3testserver.h"
#include "poplib_collection.h"
#include "resident_memory.h"
#include "temp_dir.h"
#include "transfer/pop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kMails = 1000;

// Clear mails of a practice, about 10 KB: a text and an HTML version, every fifth one with a small PDF report.
QByteArray generatedMail(int n)
{
    QByteArray text;
    for (int line = 0; line < 60; ++line)
        text += "Compte rendu " + QByteArray::number(n) + ", ligne " + QByteArray::number(line)
                + " : resultats dans les normes, controle dans six mois.\r\n";
    QByteArray mail = "From: Laboratoire <labo@example.org>\r\nTo: cabinet@example.org\r\nSubject: Resultats "
                      + QByteArray::number(n) + "\r\nDate: Mon, 5 Mar 2012 10:00:00 +0100\r\nMessage-ID: <"
                      + QByteArray::number(n) + "@example.org>\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
                      "--m\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
                      "--a\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + text
                      + "--a\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<pre>" + text + "</pre>\r\n--a--\r\n";
    if (n % 5 == 0) {
        // Base64 in lines of 76, as mailers write it (and as poplib, which refuses long lines, can read it).
        const QByteArray report = QByteArray(8000, 'x').toBase64();
        mail += "--m\r\nContent-Type: application/pdf; name=\"cr" + QByteArray::number(n)
                + ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        for (qsizetype at = 0; at < report.size(); at += 76)
            mail += report.mid(at, 76) + "\r\n";
    }
    return mail + "--m--\r\n";
}

Pop3TestServer::Account filledAccount(Pop3TestServer &server, const std::vector<QByteArray> &mails)
{
    Pop3TestServer::Account account = server.createAccount();
    for (const QByteArray &mail : mails)
        server.deliver(account, mail);
    return account;
}

// The main window's status line as the collection sets it. The read phase runs from the count of messages to the
// reception of the first one; meanwhile a 1 ms timer finds the longest time the event loop went without a turn.
class ReadPhaseWatch : public RecordingAppServices
{
public:
    void statusmessage(const QString &text) override
    {
        RecordingAppServices::statusmessage(text);
        if (text.contains(QString::fromUtf8(" trouvé"))) {
            m_watch.start();
            m_cpuAtStart = bench::cpuMs();
        } else if (text.startsWith(QStringLiteral("Reception message")) && m_watch.running()) {
            readMs = m_watch.stop();
            readCpuMs = bench::cpuMs() - m_cpuAtStart;
            longestPauseMs = m_watch.longestPauseMs();
        }
    }

    void measureIdleLoop() { idlePauseMs = m_watch.idlePauseMs(readMs); }

    double readMs = 0;
    double readCpuMs = 0;
    double longestPauseMs = 0;
    double idlePauseMs = 0;

private:
    bench::LoopPauseWatch m_watch{1};
    double m_cpuAtStart = 0;
};

// One collection by the engine into a new user folder; false unless every mail was stored and deleted.
bool engineRun(Pop3TestServer &server, const Pop3TestServer::Account &account, const QString &home, qint64 &ms,
               AppServices &app)
{
    qputenv("HOME", home.toUtf8());
    EngineWorld world;
    gestionmail engine(world.services(app));
    world.windows.engine = &engine;
    engine.initcreate(home + "/Utilisateur1");
    engine.fpop->Address = QStringLiteral("127.0.0.1");
    engine.fpop->Port = server.plainPort();
    engine.fpop->username = account.user;
    engine.fpop->password = account.password;
    QEventLoop loop;
    QObject::connect(engine.fpop.get(), &POP3Socket::disconnected, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    engine.fpop->fReceiveInProgress = true;
    engine.fpop->startRun();
    loop.exec();
    ms = timer.elapsed();
    return server.mailbox(account).isEmpty();
}

bool fetchmailRun(Pop3TestServer &server, const Pop3TestServer::Account &account, const QString &home, qint64 &ms)
{
    const QString rcFile = home + "/fetchmailrc";
    QFile rc(rcFile);
    rc.open(QIODevice::WriteOnly);
    rc.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    rc.write(QStringLiteral("set no bouncemail\npoll 127.0.0.1 proto pop3 port %1 user \"%2\" password \"%3\" "
                            "nokeep fetchall sslproto '' mda \"%4 %5\"\n")
                 .arg(server.plainPort())
                 .arg(account.user, account.password, QStringLiteral(ZEL_RECEIVE_DELIVER), home)
                 .toUtf8());
    rc.close();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("fetchmail"), {"-f", rcFile, "--idfile", home + "/fetchids", "--nosyslog", "-N", "-s"});
    process.waitForFinished(-1);
    ms = timer.elapsed();
    return server.mailbox(account).isEmpty();
}

bool poplibRun(Pop3TestServer &server, const Pop3TestServer::Account &account, const QString &home, qint64 &ms)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("/usr/bin/python3"), {"-c", bench::kPoplibCollection, "127.0.0.1",
                                                       QString::number(server.plainPort()), account.user,
                                                       account.password, home});
    process.waitForFinished(-1);
    ms = timer.elapsed();
    if (process.exitCode() != 0)
        fprintf(stderr, "%s\n", process.readAllStandardError().constData());
    return process.exitCode() == 0 && server.mailbox(account).isEmpty();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int interleavedRuns(Pop3TestServer &server, int rounds)
{
    std::vector<QByteArray> mails;
    for (int n = 1; n <= kMails; ++n)
        mails.push_back(generatedMail(n));
    using Run = std::function<bool(Pop3TestServer &, const Pop3TestServer::Account &, const QString &, qint64 &)>;
    const std::vector<std::pair<const char *, Run>> tools{
        {"receive run",
         [](Pop3TestServer &server, const Pop3TestServer::Account &account, const QString &home, qint64 &ms) {
             RecordingAppServices app;
             return engineRun(server, account, home, ms, app);
         }},
        {"fetchmail, synced files", fetchmailRun},
        {"poplib, files not synced", poplibRun}};
    // Every run's files stay until the last round: thousands of files removed just before a run would slow the
    // file creations of that run (a file system without a journal searches past recently freed inodes).
    std::vector<std::unique_ptr<zeltest::TempDir>> homes;
    std::vector<std::vector<double>> rates(tools.size());
    std::vector<double> toPoplib, toFetchmail;
    printf("%d mails of about %lld bytes, %d rounds, messages/s\n", kMails,
           static_cast<long long>(mails[0].size()), rounds);
    for (int round = 1; round <= rounds; ++round) {
        printf("round %d:", round);
        for (size_t t = 0; t < tools.size(); ++t) {
            const zeltest::TempDir &home = *homes.emplace_back(std::make_unique<zeltest::TempDir>());
            const Pop3TestServer::Account account = filledAccount(server, mails);
            qint64 ms = 0;
            if (!tools[t].second(server, account, QString::fromStdString(home.path().string()), ms)) {
                fprintf(stderr, "\n%s did not take every mail off the server\n", tools[t].first);
                return 1;
            }
            rates[t].push_back(kMails * 1000.0 / std::max<qint64>(ms, 1));
            printf("  %s %.0f", tools[t].first, rates[t].back());
        }
        toFetchmail.push_back(rates[0].back() / rates[1].back());
        toPoplib.push_back(rates[0].back() / rates[2].back());
        printf("  | ratio to poplib %.2f, to fetchmail %.2f\n", toPoplib.back(), toFetchmail.back());
        fflush(stdout);
    }
    for (size_t t = 0; t < tools.size(); ++t)
        printf("%-26s median %6.0f messages/s (%.0f to %.0f)\n", tools[t].first, median(rates[t]),
               *std::min_element(rates[t].begin(), rates[t].end()), *std::max_element(rates[t].begin(), rates[t].end()));
    printf("receive run / poplib:    median %.2f (%.2f to %.2f)\n", median(toPoplib),
           *std::min_element(toPoplib.begin(), toPoplib.end()), *std::max_element(toPoplib.begin(), toPoplib.end()));
    printf("receive run / fetchmail: median %.2f (%.2f to %.2f)\n", median(toFetchmail),
           *std::min_element(toFetchmail.begin(), toFetchmail.end()),
           *std::max_element(toFetchmail.begin(), toFetchmail.end()));
    return 0;
}

// The child of a large-message round: one collection from an account filled by the parent, then "peak before the
// run, peak after it" in kilobytes, then in milliseconds the run, its read phase in wall-clock and processor time,
// the longest pause of the event loop in that phase and the longest over as long idle, on its standard output.
int collectOnce(const QStringList &args)
{
    Pop3TestServer server(args.at(0));
    Pop3TestServer::Account account;
    account.user = args.at(1);
    account.password = args.at(2);
    account.maildir = args.at(3);
    const zeltest::TempDir home;
    const std::size_t before = residentKib("VmHWM");
    qint64 ms = 0;
    ReadPhaseWatch watch;
    if (!engineRun(server, account, QString::fromStdString(home.path().string()), ms, watch))
        return 1;
    watch.measureIdleLoop();
    printf("%zu %zu %lld %.2f %.2f %.2f %.2f\n", before, residentKib("VmHWM"), static_cast<long long>(ms),
           watch.readMs, watch.readCpuMs, watch.longestPauseMs, watch.idlePauseMs);
    return 0;
}

// What a child's collection printed, in megabytes and milliseconds.
struct Collection
{
    double peakBefore;
    double peak;
    double runMs;
    double readMs;
    double readCpuMs;
    double longestPauseMs;
    double idlePauseMs;
};

std::optional<Collection> collectInChild(const QString &envFile, const Pop3TestServer::Account &account)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {"--collect", envFile, account.user, account.password, account.maildir});
    child.waitForFinished(-1);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || figures.size() != 7) {
        fprintf(stderr, "the collection did not take the message off the server\n");
        return std::nullopt;
    }
    return Collection{figures[0].toLong() / 1024.0, figures[1].toLong() / 1024.0, figures[2].toDouble(),
                      figures[3].toDouble(), figures[4].toDouble(), figures[5].toDouble(), figures[6].toDouble()};
}

void printSpread(const char *what, const std::vector<double> &values, const char *unit)
{
    printf("%-30s median %7.2f%s (%.2f to %.2f)\n", what, median(values), unit,
           *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

// A short text and a base64 attachment of about that many bytes in lines of lineLength, the last one shorter.
QByteArray imagingMail(qsizetype bytes, qsizetype lineLength)
{
    const QByteArray attachment = QByteArray(bytes * 3 / 4, 'r').toBase64();
    QByteArray wrapped;
    wrapped.reserve(attachment.size() + attachment.size() / lineLength * 2 + 2);
    for (qsizetype at = 0; at < attachment.size(); at += lineLength)
        wrapped += attachment.mid(at, lineLength) + "\r\n";
    return "From: labo@example.org\r\nSubject: imagerie\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n--m\r\nContent-Type: text/plain\r\n\r\n"
           "Images jointes.\r\n--m\r\nContent-Type: application/octet-stream; name=\"scanner.dcm\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + wrapped + "--m--\r\n";
}

// One message of megabytes MB, a short text and a base64 attachment, collected by the engine in a process of its
// own each round, so that building the message here is not counted.
int largeMessageRun(Pop3TestServer &server, const QString &envFile, int megabytes, int rounds)
{
    const QByteArray mail = imagingMail(qsizetype(megabytes) << 20, 76);
    const double size = mail.size() / 1048576.0;
    std::vector<double> peaks, runs, ratios;
    printf("one message of %.1f MB, %d rounds, each collected in a process of its own\n", size, rounds);
    for (int round = 1; round <= rounds; ++round) {
        const std::optional<Collection> run = collectInChild(envFile, filledAccount(server, {mail}));
        if (!run)
            return 1;
        peaks.push_back(run->peak);
        runs.push_back(run->runMs);
        ratios.push_back(peaks.back() / size);
        printf("round %d: peak %.1f MB (%.1f MB before the run), %.2f times the message, %.0f ms\n", round,
               peaks.back(), run->peakBefore, ratios.back(), runs.back());
        fflush(stdout);
    }
    printSpread("peak memory", peaks, " MB");
    printSpread("peak / message", ratios, "");
    printSpread("collection", runs, " ms");
    return 0;
}

// Messages of 8 and of 32 MiB whose attachment is one line, collected in turns, each in a process of its own.
int oneLineRuns(Pop3TestServer &server, const QString &envFile, int rounds)
{
    const std::vector<int> sizes{8, 32};
    std::vector<QByteArray> mails;
    for (const int mebibytes : sizes)
        mails.push_back(imagingMail(qsizetype(mebibytes) << 20, qsizetype(mebibytes) << 20));
    // Per size, then the ratios of 32 to 8.
    struct Figures
    {
        std::vector<double> run, read, readCpu, pause, idlePause;
    };
    std::vector<Figures> bySize(sizes.size());
    Figures ratios;
    printf("messages of %d and %d MiB made of one line, %d rounds, each collected in a process of its own\n",
           sizes[0], sizes[1], rounds);
    for (int round = 1; round <= rounds; ++round) {
        printf("round %d:", round);
        for (size_t turn = 0; turn < sizes.size(); ++turn) {
            // Each size goes first in every other round.
            const size_t m = round % 2 ? turn : sizes.size() - 1 - turn;
            const std::optional<Collection> run = collectInChild(envFile, filledAccount(server, {mails[m]}));
            if (!run)
                return 1;
            Figures &f = bySize[m];
            f.run.push_back(run->runMs);
            f.read.push_back(run->readMs);
            f.readCpu.push_back(run->readCpuMs);
            f.pause.push_back(run->longestPauseMs);
            f.idlePause.push_back(run->idlePauseMs);
            printf("  %d MiB: run %.0f ms, read %.0f ms (processor %.0f ms), longest pause %.1f ms (idle %.1f ms);",
                   sizes[m], run->runMs, run->readMs, run->readCpuMs, run->longestPauseMs, run->idlePauseMs);
        }
        ratios.run.push_back(bySize[1].run.back() / bySize[0].run.back());
        ratios.read.push_back(bySize[1].read.back() / bySize[0].read.back());
        ratios.readCpu.push_back(bySize[1].readCpu.back() / bySize[0].readCpu.back());
        printf("  32/8: run %.2f, read %.2f (processor %.2f)\n", ratios.run.back(), ratios.read.back(),
               ratios.readCpu.back());
        fflush(stdout);
    }
    for (size_t m = 0; m < sizes.size(); ++m) {
        const std::string size = std::to_string(sizes[m]) + " MiB, ";
        printSpread((size + "run").c_str(), bySize[m].run, " ms");
        printSpread((size + "read phase").c_str(), bySize[m].read, " ms");
        printSpread((size + "read, processor").c_str(), bySize[m].readCpu, " ms");
        printSpread((size + "longest pause").c_str(), bySize[m].pause, " ms");
        printSpread((size + "idle loop's pause").c_str(), bySize[m].idlePause, " ms");
    }
    printSpread("32/8, run", ratios.run, "");
    printSpread("32/8, read phase", ratios.read, "");
    printSpread("32/8, read, processor", ratios.readCpu, "");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QStringLiteral("--collect"))
        return collectOnce(args.mid(2));
    if (QStandardPaths::findExecutable(QStringLiteral("fetchmail")).isEmpty()) {
        fprintf(stderr, "fetchmail is not installed (scripts/install-deps.sh)\n");
        return 1;
    }
    const zeltest::TempDir state;
    const QString envFile = QString::fromStdString(state.path().string()) + "/pop3.env";
    const QString script = QStringLiteral(ZEL_MAIL_SERVERS_SCRIPT);
    if (QProcess::execute(QStringLiteral("bash"), {script, "start", envFile}) != 0) {
        fprintf(stderr, "the private POP3 servers did not start\n");
        return 1;
    }
    int result = 0;
    {
        Pop3TestServer server(envFile);
        const qsizetype large = args.indexOf(QStringLiteral("--large"));
        const qsizetype roundsOption = args.indexOf(QStringLiteral("--rounds"));
        const int rounds = roundsOption > 0 && roundsOption + 1 < args.size() ? args.at(roundsOption + 1).toInt() : 5;
        if (args.contains(QStringLiteral("--one-line")))
            result = oneLineRuns(server, envFile, std::max(rounds, 1));
        else if (large > 0 && large + 1 < args.size())
            result = largeMessageRun(server, envFile, args.at(large + 1).toInt(), std::max(rounds, 1));
        else
            result = interleavedRuns(server, std::max(rounds, 1));
    }
    QProcess::execute(QStringLiteral("bash"), {script, "stop", envFile});
    return result;
}
