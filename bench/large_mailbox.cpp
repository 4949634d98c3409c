// A large mailbox through the path the program runs, at two sizes so that the growth shows:
//   1. a collection of N small messages (about 800 bytes each; 100,000 is the most one collection takes), by the
//      engine's own POP3 client started as LancerRX starts it, but on the peer's port for LancerRX's 110; the real
//      folder windows (offscreen) are the engine's, so the inbox opens at the end of the run as it does for the user;
//   2. the next collection, with a few new messages on the server (5 by default): the ids kept from the first
//      collection are looked up against its listing;
//   3. 1,000 of the stored messages, spread over the inbox, selected in its window and sent to the trash with the
//      window's "Détruire" menu item;
//   4. those 1,000 selected in the trash window (Ctrl+A) and deleted with its "Effacer" menu item (into the desktop's
//      Trash).
// The peer is tools/mailbox_pop3.py on 127.0.0.1 (UIDL and PIPELINING, deletions at an acknowledged QUIT), in
// memory, so that it never is what the client waits for.
//
// Each step is timed in wall-clock time (a collection until the handler that closed its session returns, the inbox
// window it opened included; a deletion until the window tells that it has ended, its slices going one per turn of
// the event loop from the menu item's handler on) and processor time (the engine's process), with the longest time
// the event loop went without a turn (a 1 ms timer; bench/event_loop_watch.h) and when in the step that pause ended;
// processor time and pause include the 50 ms after the step, when the windows lay out and draw what changed. For the
// collections, also the time from the last message received to that return (the run's end), and the pause that ends
// with the handlers of the server's answer to QUIT (the ids of the messages it deleted forgotten). The anchor of each
// step runs just before it, in the same run, over the same span:
//   - collections: Python's poplib taking in the same messages from the same peer (a mailbox of its own that gets
//     the same messages: LIST, UIDL, then RETR each into a file, not synced, DELE, QUIT);
//   - to the trash: mv of the same 1,000 directories out of the inbox folder (moved back untimed), then the sqlite3
//     CLI moving the same 1,000 rows to the trash by key (an update by "dossier" each, the column indexed), in one
//     transaction, on a copy of the index;
//   - the trash emptied: the same for the trash folder, the sqlite3 CLI deleting the 1,000 rows by key.
// Each size runs in a process of its own, started afresh for each round; a step that outlasts --cap-minutes is
// killed and told as "> N min", and the steps after it run in a new process on the same store (none after a
// collection that did not end). Printed: a table of step, N, wall, processor, longest pause, anchor, and the ratio
// of our wall time to the anchor's (above 1: slower than the anchor); then the growth of each figure from the
// smallest N to the largest. A step whose work does not grow with the store should stay near 1 there; a collection
// near the ratio of the sizes.
//
// Command lines:
//   bench_large_mailbox                                   10,000 and 100,000 messages, 1 round, 10 min cap a step
//   bench_large_mailbox --messages 2000 --rounds 1        a quick run
//   bench_large_mailbox --messages 10000,30000 --cap-minutes 5
//   bench_large_mailbox --messages 10000,100000 --rounds 3 --new 5 --delete 1000
//   bench_large_mailbox --messages 2000,10000 --inbox-open  the inbox window open from the first collection's start
//   perf record -k CLOCK_MONOTONIC -F 199 --call-graph dwarf -o large.perf --
//       bench_large_mailbox --messages 100000 --cap-minutes 1 --pause-clock
//       (one command line) prints when each longest pause began and ended on the monotonic clock, the clock of
//       perf's samples (perf script --time begin,end picks them out).
#include "collection_end.h"
#include "command_line.h"
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "event_loop_watch.h"
#include "poplib_collection.h"
#include "side_by_side.h"
#include "temp_dir.h"
#include "transfer/pop.h"
#include "whole_process.h"
#include "widget_driving.h"
#include "windows/classeur_window.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QItemSelection>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kSteps = 4;
enum Step { kCollection, kNextCollection, kToTrash, kTrashEmptied };
constexpr double kIdleSampleMs = 2000;

struct Options
{
    QList<int> sizes{10000, 100000};
    int rounds = 1;
    int added = 5;
    int deleted = 1000;
    int capMinutes = 10;
    bool pauseClock = false; // when each longest pause was, on the monotonic clock
    bool inboxOpen = false;  // the inbox window open from the start, as a user who watches the mail come in has it
};

QString stepName(int step, const Options &o)
{
    switch (step) {
    case kCollection:
        return QStringLiteral("collection of N");
    case kNextCollection:
        return QStringLiteral("next collection, +%1").arg(o.added);
    case kToTrash:
        return QStringLiteral("%1 to the trash").arg(o.deleted);
    default:
        return QStringLiteral("trash emptied (%1)").arg(o.deleted);
    }
}

// ---- The engine's side: one process per size and round. ----

// The status line as the collection sets it: when the last message came in.
class ReceptionClock : public RecordingAppServices
{
public:
    void statusmessage(const QString &text) override
    {
        if (text.startsWith(QStringLiteral("Reception message")))
            lastReceptionMs = clock.nsecsElapsed() / 1e6;
    }

    QElapsedTimer clock;
    double lastReceptionMs = -1;
};

// The program's folder windows; reading windows and composers stay fakes (none opens here).
class FolderWindows : public FakeWindowFactory
{
public:
    FolderWindowView *newFolderWindow() override { return new ClasseurWindow; }
};

// A step's figures in milliseconds: its wall and processor time, its longest pause and when that pause ended (from
// the step's start, and on the monotonic clock), and for a collection the time from its last message to the close.
struct Measure
{
    double wallMs = 0, cpuMs = 0, pauseMs = 0, pauseEndMs = 0, pauseEndMonotonicMs = 0, tailMs = -1, quitPauseMs = -1;

    void takePause(const bench::LoopPauseWatch &watch)
    {
        pauseMs = watch.longestPauseMs();
        pauseEndMs = watch.longestPauseEndMs();
        pauseEndMonotonicMs = watch.longestPauseEndMonotonicMs();
    }
};

// What the windows do right after a step (the list laid out and drawn again, from events posted meanwhile) is the
// step's: the loop is watched this much longer, and the processor time counted.
constexpr int kSettleMs = 50;

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Adds messages to a mailbox of the peer with its own command.
bool addMessages(quint16 port, const QString &box, int count)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return false;
    socket.write(QStringLiteral("USER %1\r\nPASS p\r\nXADD %2\r\nQUIT\r\n").arg(box).arg(count).toLatin1());
    QByteArray replies;
    while (replies.count('\n') < 5 && socket.waitForReadyRead(60000))
        replies += socket.readAll();
    return replies.count("+OK") == 5;
}

std::optional<double> poplibAnchor(quint16 port, const QString &box, const QString &folder)
{
    QDir().mkpath(folder);
    const std::optional<bench::ProcessRun> run = bench::timedProcess(
        {QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), QString::fromLatin1(bench::kPoplibCollection),
         QStringLiteral("127.0.0.1"), QString::number(port), box, QStringLiteral("p"), folder,
         QStringLiteral("listings")});
    return run ? std::optional(run->ms) : std::nullopt;
}

bool runQuietly(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The least work for moving the ids' directories out of folder and changing their index rows by key: mv into a
// folder beside it (moved back untimed), then sqlite3 running statement (with %1 for each id) in one transaction on
// a copy of the index whose "dossier" is indexed.
std::optional<double> moveAnchor(const QString &folder, const QStringList &ids, const QString &index,
                                 const QString &work, const QString &statement)
{
    const QString aside = work + "/aside";
    const QString copy = work + "/index-copy.rdb";
    const QString script = work + "/rows.sql";
    QDir().mkpath(aside);
    QFile::remove(copy);
    QFile sql(script);
    if (!runQuietly("sqlite3", {index, ".backup '" + copy + "'"})
        || !runQuietly("sqlite3", {copy, "create index if not exists anchor_dossier on messages(dossier)"})
        || !sql.open(QIODevice::WriteOnly))
        return std::nullopt;
    sql.write("begin;\n");
    for (const QString &id : ids)
        sql.write(statement.arg(id).toUtf8() + ";\n");
    sql.write("commit;\n");
    sql.close();
    QStringList sources, moved;
    for (const QString &id : ids) {
        sources << folder + u'/' + id;
        moved << aside + u'/' + id;
    }
    const std::optional<bench::ProcessRun> mv = bench::timedProcess(QStringList{"mv", "-t", aside} + sources);
    const std::optional<bench::ProcessRun> rows = bench::timedProcess({"sqlite3", copy, ".read '" + script + "'"});
    if (!runQuietly("mv", QStringList{"-t", folder} + moved) || !mv || !rows)
        return std::nullopt;
    return mv->ms + rows->ms;
}

// Runs work as an event the loop hands out, the loop watched meanwhile.
Measure inEventLoop(const std::function<void()> &work)
{
    Measure m;
    bench::LoopPauseWatch watch(1);
    QEventLoop loop;
    double cpuAtStart = 0;
    QTimer::singleShot(0, &loop, [&] {
        cpuAtStart = bench::cpuMs();
        QElapsedTimer clock;
        clock.start();
        watch.start();
        work();
        m.wallMs = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    loop.exec();
    settle();
    watch.stop();
    m.cpuMs = bench::cpuMs() - cpuAtStart;
    m.takePause(watch);
    return m;
}

class EngineSide
{
public:
    EngineSide(const QString &home, quint16 port, const QString &box)
        : m_home(home), m_port(port), m_box(box), m_engine(services())
    {
        m_windows.engine = &m_engine;
        m_engine.initcreate(home + "/Utilisateur1");
    }

    // What a step left that does not look right; empty when all is well.
    QString check;

    Measure collect()
    {
        pop &client = *m_engine.fpop;
        bench::pointAtPeer(client, m_port);
        // Message ids are named from the clock, as the program's are: a collection one second or more after the last
        // names its messages anew rather than meeting the ids of a fixed moment taken already.
        m_world.clock.set(QDateTime::currentDateTime());
        client.username = m_box;
        QEventLoop loop;
        bench::CollectionEnd end(client, loop);
        bench::LoopPauseWatch watch(1);
        double quitPauseMs = -1;
        // Connected after the client's own handler: read once the ids are forgotten.
        QObject::connect(&client, &POP3Socket::deletionsCarriedOut, &loop,
                         [&] { quitPauseMs = watch.sinceLastTurnMs(); });
        m_status.lastReceptionMs = -1;
        const double cpuAtStart = bench::cpuMs();
        m_status.clock.start();
        end.start();
        watch.start();
        // As LancerRX starts it.
        client.fReceiveInProgress = true;
        m_status.statusball(true);
        client.startRun();
        loop.exec();
        // The loop ends once the handler that closed the session returns: the inbox window it opened is the run's.
        // (The close is seen at the first event after it, which may be one that opening the window sends.)
        const double wallMs = m_status.clock.nsecsElapsed() / 1e6;
        settle();
        watch.stop();
        Measure m;
        m.wallMs = wallMs;
        m.cpuMs = bench::cpuMs() - cpuAtStart;
        m.takePause(watch);
        m.tailMs = m_status.lastReceptionMs < 0 ? -1 : wallMs - m_status.lastReceptionMs;
        m.quitPauseMs = quitPauseMs;
        return m;
    }

    int indexed(int folder)
    {
        const std::optional<SqlRows> rows = m_engine.fdb.select(
            QStringLiteral("select count(*) from messages where classeur=?"), {userfolder::folderName(folder)});
        return rows ? rows->value(0, 0).toInt() : -1;
    }

    ClasseurWindow &window(int folder)
    {
        if (!m_engine.fclasseurwindow[folder])
            m_engine.ShowClasseurWindow(folder);
        auto *window = dynamic_cast<ClasseurWindow *>(m_engine.fclasseurwindow[folder]);
        window->activateWindow();
        return *window;
    }

    // Selects count rows spread over the folder's window; their ids.
    QStringList selectSpread(ClasseurWindow &window, int count)
    {
        QTreeWidget &list = *window.ListBox1();
        const int rows = list.topLevelItemCount();
        QItemSelection selection;
        QStringList ids;
        for (int i = 0; i < std::min(count, rows); ++i) {
            const int row = int(qint64(i) * rows / std::min(count, rows));
            const QModelIndex index = list.model()->index(row, 0);
            selection.select(index, index);
            ids << list.topLevelItem(row)->text(window.kcolid);
        }
        list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return ids;
    }

    QString folderDir(int folder) const { return m_engine.fclasseurs[folder]; }
    QString indexFile() const { return m_engine.fdb.databaseFile(); }

private:
    EngineServices services()
    {
        EngineServices s = m_world.services(m_status);
        s.windows = &m_windows;
        return s;
    }

    QString m_home;
    quint16 m_port;
    QString m_box;
    ReceptionClock m_status;
    EngineWorld m_world;
    FolderWindows m_windows;
    gestionmail m_engine;
};

void report(const char *what, int step, double value)
{
    printf("%s %d %.3f\n", what, step, value);
    fflush(stdout);
}

// The child: the steps asked for, each line of its progress on standard output for the parent to read: "anchor S
// ms", then "start S" as the step starts, "done S" and the step's Measure (wall cpu pause tail pauseEnd
// pauseEndMonotonic quitPause) once it is over, and "check S text" when the store is not what the step should have
// left; at the end "idle 0 ms", the longest pause of the idle loop.
int engineSteps(const QStringList &args)
{
    const QString home = args.at(0);
    const quint16 port = static_cast<quint16>(args.at(1).toUInt());
    const QString box = args.at(2);
    const int messages = args.at(3).toInt();
    const int added = args.at(4).toInt();
    const int deleted = args.at(5).toInt();
    const bool inboxOpen = args.at(6) == QStringLiteral("1");
    QList<int> steps;
    for (const QString &s : args.at(7).split(u','))
        steps << s.toInt();
    const QString anchorBox = box + "-anchor";

    EngineSide side(home, port, box);
    for (const int step : steps) {
        std::optional<double> anchorMs;
        QStringList ids;
        ClasseurWindow *folder = nullptr;
        // Untimed: what the step starts from, then its anchor.
        switch (step) {
        case kCollection:
            if (!addMessages(port, box, messages) || !addMessages(port, anchorBox, messages))
                return 1;
            if (inboxOpen)
                side.window(userfolder::kInbox);
            anchorMs = poplibAnchor(port, anchorBox, home + "/poplib-1");
            break;
        case kNextCollection:
            if (!addMessages(port, box, added) || !addMessages(port, anchorBox, added))
                return 1;
            anchorMs = poplibAnchor(port, anchorBox, home + "/poplib-2");
            break;
        case kToTrash:
            folder = &side.window(userfolder::kInbox);
            ids = side.selectSpread(*folder, deleted);
            anchorMs = moveAnchor(side.folderDir(userfolder::kInbox), ids, side.indexFile(), home + "/anchor",
                                  "update messages set classeur='Corbeille' where dossier='%1'");
            break;
        case kTrashEmptied:
            folder = &side.window(userfolder::kTrash);
            QTest::keyClick(folder->ListBox1(), Qt::Key_A, Qt::ControlModifier);
            for (QTreeWidgetItem *item : folder->ListBox1()->selectedItems())
                ids << item->text(folder->kcolid);
            anchorMs = moveAnchor(side.folderDir(userfolder::kTrash), ids, side.indexFile(), home + "/anchor",
                                  "delete from messages where dossier='%1'");
            break;
        }
        if (!anchorMs) {
            fprintf(stderr, "the anchor of step %d failed\n", step);
            return 1;
        }
        const int inboxBefore = side.indexed(userfolder::kInbox);
        report("anchor", step, *anchorMs);
        printf("start %d\n", step);
        fflush(stdout);
        Measure m;
        if (step == kCollection || step == kNextCollection)
            m = side.collect();
        else
            m = inEventLoop([&] {
                bool ended = false;
                QEventLoop slices;
                QObject::connect(folder, &ClasseurWindow::deleteEnded, &slices, [&] {
                    ended = true;
                    slices.quit();
                });
                zeltest::chooseMenuItem(*folder, step == kToTrash ? "messagedetruire" : "EditClear");
                if (!ended)
                    slices.exec();
            });
        printf("done %d %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", step, m.wallMs, m.cpuMs, m.pauseMs, m.tailMs,
               m.pauseEndMs, m.pauseEndMonotonicMs, m.quitPauseMs);
        const int inbox = side.indexed(userfolder::kInbox), trash = side.indexed(userfolder::kTrash);
        const int expected = step == kCollection       ? inboxBefore + messages
                             : step == kNextCollection ? inboxBefore + added
                             : step == kToTrash        ? inboxBefore - int(ids.size())
                                                       : inboxBefore;
        const int expectedTrash = step == kToTrash ? int(ids.size()) : 0;
        if (inbox != expected || (step >= kToTrash && trash != expectedTrash) || (step >= kToTrash && ids.isEmpty()))
            printf("check %d the inbox lists %d messages (%d expected), the trash %d (%d expected)\n", step, inbox,
                   expected, trash, expectedTrash);
        fflush(stdout);
    }
    bench::LoopPauseWatch idle(1);
    report("idle", 0, idle.idlePauseMs(kIdleSampleMs));
    return 0;
}

// ---- The parent: the peer, the processes, the table. ----

struct StepFigures
{
    std::vector<double> wall, cpu, pause, tail, anchor, ratio;
    int capped = 0; // rounds where it was killed
    QStringList checks;
};

using Figures = std::map<int, std::array<StepFigures, kSteps>>; // by size

// Runs the steps from first on in a child, reading its lines as they come; a step past the cap kills it. The step
// after the last one that ended, or kSteps when all did; -1 when the child failed outside a step's cap.
int runChild(const QStringList &childArgs, int first, const Options &o, std::array<StepFigures, kSteps> &f,
             std::vector<double> &idle)
{
    QStringList steps;
    for (int s = first; s < kSteps; ++s)
        steps << QString::number(s);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{"--engine"} + childArgs + QStringList{steps.join(u',')});
    int next = first;
    int running = -1; // the step under way
    QElapsedTimer sinceStart;
    std::map<int, double> anchors;
    const qint64 capMs = qint64(o.capMinutes) * 60000;
    for (;;) {
        while (!child.canReadLine()) {
            const bool alive = child.state() != QProcess::NotRunning;
            if (!alive)
                break;
            child.waitForReadyRead(1000);
            if (running >= 0 && sinceStart.elapsed() > capMs && !child.canReadLine()) {
                child.kill();
                child.waitForFinished();
                ++f[running].capped;
                f[running].anchor.push_back(anchors[running]);
                printf("  %s: killed after %d min\n", qPrintable(stepName(running, o)), o.capMinutes);
                fflush(stdout);
                return running + 1;
            }
        }
        if (!child.canReadLine())
            break;
        const QList<QByteArray> words = child.readLine().trimmed().split(' ');
        const int step = words.value(1).toInt();
        if (words[0] == "anchor") {
            anchors[step] = words.value(2).toDouble();
        } else if (words[0] == "start") {
            running = step;
            sinceStart.start();
        } else if (words[0] == "done" && words.size() == 9) {
            StepFigures &s = f[step];
            s.wall.push_back(words[2].toDouble());
            s.cpu.push_back(words[3].toDouble());
            s.pause.push_back(words[4].toDouble());
            if (words[5].toDouble() >= 0)
                s.tail.push_back(words[5].toDouble());
            s.anchor.push_back(anchors[step]);
            s.ratio.push_back(s.wall.back() / anchors[step]);
            printf("  %-26s wall %9.0f ms, processor %9.0f ms, longest pause %8.1f ms ending at %.1f s",
                   qPrintable(stepName(step, o)), s.wall.back(), s.cpu.back(), s.pause.back(),
                   words[6].toDouble() / 1000);
            if (o.pauseClock)
                printf(" (monotonic clock %.3f to %.3f s)", (words[7].toDouble() - s.pause.back()) / 1000,
                       words[7].toDouble() / 1000);
            if (words[5].toDouble() >= 0)
                printf(", run's end %.0f ms", words[5].toDouble());
            if (words[8].toDouble() >= 0)
                printf(", QUIT's pause %.1f ms", words[8].toDouble());
            printf(" | anchor %8.0f ms | ratio %.2f\n", anchors[step], s.ratio.back());
            fflush(stdout);
            running = -1;
            next = step + 1;
        } else if (words[0] == "check") {
            QStringList text;
            for (qsizetype w = 2; w < words.size(); ++w)
                text << QString::fromUtf8(words[w]);
            f[step].checks << text.join(u' ');
            printf("  %s: %s\n", qPrintable(stepName(step, o)), qPrintable(text.join(u' ')));
        } else if (words[0] == "idle") {
            idle.push_back(words.value(2).toDouble());
        }
    }
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    return next;
}

QString milliseconds(double ms)
{
    return ms >= 10000 ? QString::number(ms / 1000, 'f', 1) + " s" : QString::number(ms, 'f', ms < 10 ? 1 : 0) + " ms";
}

// A step's median; "-" when it has none (never run, or killed before it gave that figure).
QString medianOf(const std::vector<double> &values, bool time = true)
{
    if (values.empty())
        return QStringLiteral("-");
    const double m = bench::median(values);
    return time ? milliseconds(m) : QString::number(m, 'f', 2);
}

int run(const Options &o)
{
    PythonPeer peer({QStringLiteral(ZEL_MAILBOX_POP3)});
    if (!peer.port()) {
        fprintf(stderr, "the POP3 peer did not start\n");
        return 1;
    }
    printf("a mailbox of N small messages through the engine and its folder windows (offscreen), sizes %s, "
           "%d round(s), %d new messages at the next collection, %d deleted; a step past %d min is killed\n",
           qPrintable([&] {
               QStringList s;
               for (int n : o.sizes)
                   s << QString::number(n);
               return s.join(u',');
           }()),
           o.rounds, o.added, o.deleted, o.capMinutes);
    fflush(stdout);
    Figures figures;
    std::vector<double> idle;
    // Every store stays until the table is printed: removing hundreds of thousands of files takes minutes, and
    // would slow the file creations of the next size's run (a file system searches past recently freed inodes).
    std::vector<std::unique_ptr<zeltest::TempDir>> homes;
    for (int round = 1; round <= o.rounds; ++round) {
        for (const int n : o.sizes) {
            printf("round %d, N = %d:\n", round, n);
            fflush(stdout);
            std::array<StepFigures, kSteps> &f = figures[n];
            const zeltest::TempDir &home = *homes.emplace_back(std::make_unique<zeltest::TempDir>());
            const QStringList childArgs{QString::fromStdString(home.path().string()), QString::number(peer.port()),
                                        QStringLiteral("r%1-n%2").arg(round).arg(n), QString::number(n),
                                        QString::number(o.added), QString::number(o.deleted),
                                        QString::number(o.inboxOpen)};
            int next = 0;
            while (next >= 0 && next < kSteps) {
                const int from = next;
                next = runChild(childArgs, from, o, f, idle);
                // Without the whole collection there is no store to go on with.
                if (next == kCollection + 1 && f[kCollection].capped)
                    next = kSteps;
            }
            if (next < 0)
                fprintf(stderr, "the engine's process failed\n");
        }
    }

    printf("\n%-26s %8s %10s %10s %14s %10s %10s %12s\n", "step", "N", "wall", "processor", "longest pause",
           "run's end", "anchor", "ours/anchor");
    for (const auto &[n, steps] : figures)
        for (int s = 0; s < kSteps; ++s) {
            const StepFigures &f = steps[s];
            // A step that was killed: its wall time and its ratio are bounds, nothing else of it is known.
            const QString wall = f.capped ? QStringLiteral("> %1 min").arg(o.capMinutes) : medianOf(f.wall);
            const QString ratio =
                f.capped && !f.anchor.empty()
                    ? QStringLiteral("> %1").arg(o.capMinutes * 60000 / bench::median(f.anchor), 0, 'f', 0)
                    : medianOf(f.ratio, false);
            printf("%-26s %8d %10s %10s %14s %10s %10s %12s\n", qPrintable(stepName(s, o)), n, qPrintable(wall),
                   qPrintable(medianOf(f.cpu)), qPrintable(medianOf(f.pause)), qPrintable(medianOf(f.tail)),
                   qPrintable(medianOf(f.anchor)), qPrintable(ratio));
        }
    printf("the anchors: poplib for the collections; mv + sqlite3 by key in one transaction for the deletions\n");
    if (!idle.empty())
        printf("the idle event loop's longest pause over %.0f s: median %.1f ms\n", kIdleSampleMs / 1000,
               bench::median(idle));
    if (figures.size() >= 2) {
        const int small = figures.begin()->first, large = figures.rbegin()->first;
        printf("\ngrowth from N = %d to N = %d (x%.1f): a collection should grow about that much, the other steps stay "
               "near 1\n",
               small, large, double(large) / small);
        printf("%-26s %10s %10s %14s %10s\n", "step", "wall", "processor", "longest pause", "anchor");
        for (int s = 0; s < kSteps; ++s) {
            const StepFigures &a = figures[small][s], &b = figures[large][s];
            // The wall time of a step killed at the larger size only is bounded by the cap.
            const auto growth = [&](const std::vector<double> &x, const std::vector<double> &y, bool wall = false) {
                if (wall && b.capped && !a.capped && !x.empty())
                    return QStringLiteral("> %1").arg(o.capMinutes * 60000 / bench::median(x), 0, 'f', 1);
                if (x.empty() || y.empty())
                    return QStringLiteral("-");
                return QString::number(bench::median(y) / bench::median(x), 'f', 2);
            };
            printf("%-26s %10s %10s %14s %10s\n", qPrintable(stepName(s, o)), qPrintable(growth(a.wall, b.wall, true)),
                   qPrintable(growth(a.cpu, b.cpu)), qPrintable(growth(a.pause, b.pause)),
                   qPrintable(growth(a.anchor, b.anchor)));
        }
    }
    printf("(the stores are removed now: for 100,000 messages that takes a few minutes)\n");
    fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool engine = argc == 10 && QByteArray(argv[1]) == "--engine";
    if (engine) {
        // The desktop's folders and Trash inside the run's home.
        const QByteArray home = argv[2];
        qputenv("HOME", home);
        qputenv("XDG_DATA_HOME", home + "/xdg-data");
        qputenv("XDG_RUNTIME_DIR", home + "/runtime");
        QDir().mkpath(QString::fromUtf8(home + "/runtime"));
        QFile::setPermissions(QString::fromUtf8(home + "/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Offscreen windows cannot be raised: said at every window brought to the front, and nothing else.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (!text.contains(QStringLiteral("does not support raise")))
                fprintf(stderr, "%s\n", qPrintable(text));
        });
        QApplication app(argc, argv);
        return engineSteps(app.arguments().mid(2));
    }
    const zeltest::TempDir runtime;
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    Options o;
    bool ok = true;
    const QString sizes = bench::option(args, QStringLiteral("--messages"), {});
    if (!sizes.isEmpty()) {
        o.sizes.clear();
        for (const QString &s : sizes.split(u','))
            o.sizes << s.toInt(&ok);
        std::sort(o.sizes.begin(), o.sizes.end());
    }
    o.rounds = bench::option(args, QStringLiteral("--rounds"), QStringLiteral("1")).toInt();
    o.added = bench::option(args, QStringLiteral("--new"), QStringLiteral("5")).toInt();
    o.deleted = bench::option(args, QStringLiteral("--delete"), QStringLiteral("1000")).toInt();
    o.capMinutes = bench::option(args, QStringLiteral("--cap-minutes"), QStringLiteral("10")).toInt();
    o.pauseClock = args.contains(QStringLiteral("--pause-clock"));
    o.inboxOpen = args.contains(QStringLiteral("--inbox-open"));
    if (!ok || o.sizes.isEmpty() || o.sizes.first() < 1 || o.rounds < 1 || o.added < 1 || o.deleted < 1
        || o.capMinutes < 1) {
        fprintf(stderr, "usage: bench_large_mailbox [--messages N[,N...]] [--rounds R] [--new K] [--delete D] "
                        "[--cap-minutes M] [--pause-clock] [--inbox-open]\n");
        return 1;
    }
    return run(o);
}
