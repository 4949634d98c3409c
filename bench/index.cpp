// Rebuild of the message index over 2,000 processed message directories of the inbox (header, body, one
// attachment, read status), in messages per second: the rebuild in one transaction as the program runs it,
// and the same rows committed one by one, which is what one transaction spares. Wall-clock time: the reads
// of the message files are part of the work.
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 2000;
constexpr char kCreateIndex[] = "create table messages (classeur varchar,dossier varchar,typemessage integer,"
                                "dest varchar,thedate date,subject varchar,nbpj integer,statut integer)";

std::string source(int n)
{
    const std::string number = std::to_string(n);
    return "Return-Path: <expediteur" + number + "@labo.example.fr>\r\n"
           "Received: from mx.example.fr by pop.example.fr; Mon, 5 Mar 2012 10:11:12 +0100\r\n"
           "Message-ID: <" + number + ".20120305101112@labo.example.fr>\r\n"
           "Date: Mon, 5 Mar 2012 10:11:12 +0100\r\n"
           "From: Laboratoire " + number + " <expediteur" + number + "@labo.example.fr>\r\n"
           "Reply-To: Laboratoire " + number + " <expediteur" + number + "@labo.example.fr>\r\n"
           "To: dr.martin@cabinet.example.fr\r\n"
           "Subject: =?ISO-8859-1?Q?R=E9sultats_d'analyse_n=B0?= " + number + "\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=ISO-8859-1\r\n"
           "X-ZELVARON: 1\r\n"
           "\r\n" + std::string(4000, 'x') + "\r\n";
}

// A user folder whose inbox holds the messages, and an engine on it.
struct Setup
{
    Setup() : engine(world.services())
    {
        const fs::path inbox = user.path() / "Entree";
        for (int n = 0; n < kMessages; ++n) {
            const fs::path message = inbox / ("20120305-101112-" + std::to_string(1000 + n));
            fs::create_directories(message / "PJ");
            zeltest::writeFile(message / "brut.txt", source(n));
            zeltest::writeFile(message / "corps.txt", std::string(4000, 'y'));
            zeltest::writeFile(message / "PJ" / "resultat.pdf", "%PDF");
            zeltest::writeFile(message / "statut.dat", n % 2 ? "S:1\r\n" : "S:0\r\n");
        }
        engine.fclasseurs[userfolder::kInbox] = QString::fromStdString(inbox.string());
        engine.fnbclasseurs = 1;
    }

    // A new, empty index, as the first start makes it.
    void newIndex(int run)
    {
        const std::string file = (user.path() / ("toc2-" + std::to_string(run) + ".rdb")).string();
        engine.fdb.setDatabaseFile(QString::fromStdString(file));
        if (!engine.fdb.createDatabaseFile() || !engine.fdb.execute(kCreateIndex) || !engine.fdb.commit())
            throw std::runtime_error("index not created: " + file);
    }

    zeltest::TempDir user;
    EngineWorld world;
    gestionmail engine;
};

void setRate(benchmark::State &state)
{
    state.counters["messages/s"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RebuildInOneTransaction(benchmark::State &state)
{
    Setup setup;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.newIndex(run++);
        state.ResumeTiming();
        setup.engine.reloadfromfolders();
    }
    setRate(state);
}

void BM_CommitEveryRow(benchmark::State &state)
{
    Setup setup;
    const QDir inbox(setup.engine.fclasseurs[userfolder::kInbox]);
    const QStringList ids = inbox.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.newIndex(run++);
        state.ResumeTiming();
        for (const QString &id : ids)
            setup.engine.Load1Message(userfolder::kInbox, inbox.filePath(id));
    }
    setRate(state);
}

} // namespace

BENCHMARK(BM_RebuildInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommitEveryRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
