// Receive runs of 1,000 generated mails from a private Dovecot (scripts/mail-test-servers.sh, plain POP3 on
// 127.0.0.1): the engine's collection, each message stored, processed and indexed before it is deleted, in
// messages per second of wall-clock time. For comparison, fetchmail fetches and deletes the same mails from the
// same server, delivering them either into one BSMTP file (its cheapest local delivery, nothing synced) or, like
// the collection's own files, one file per message synced to the disk (through a small delivery script).
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "platform/testing/pop3testserver.h"
#include "temp_dir.h"
#include "transfer/pop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

constexpr int kMails = 1000;

QString g_envFile;

// Clear mails of a practice: a text and an HTML version, every fifth one with a small PDF report attached.
QByteArray generatedMail(int n)
{
    QByteArray text;
    for (int line = 0; line < 30; ++line)
        text += "Compte rendu " + QByteArray::number(n) + ", ligne " + QByteArray::number(line)
                + " : resultats dans les normes, controle dans six mois.\r\n";
    QByteArray mail = "From: Laboratoire <labo@example.org>\r\nTo: cabinet@example.org\r\nSubject: Resultats "
                      + QByteArray::number(n) + "\r\nDate: Mon, 5 Mar 2012 10:00:00 +0100\r\nMessage-ID: <"
                      + QByteArray::number(n) + "@example.org>\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
                      "--m\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
                      "--a\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + text
                      + "--a\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<pre>" + text + "</pre>\r\n--a--\r\n";
    if (n % 5 == 0)
        mail += "--m\r\nContent-Type: application/pdf; name=\"cr" + QByteArray::number(n)
                + ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + QByteArray(8000, 'x').toBase64() + "\r\n";
    return mail + "--m--\r\n";
}

Pop3TestServer::Account filledAccount(Pop3TestServer &server)
{
    Pop3TestServer::Account account = server.createAccount();
    for (int n = 1; n <= kMails; ++n)
        server.deliver(account, generatedMail(n));
    return account;
}

void setRate(benchmark::State &state)
{
    state.counters["messages/s"] = benchmark::Counter(kMails, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReceiveRun(benchmark::State &state)
{
    Pop3TestServer server(g_envFile);
    for (auto _ : state) {
        state.PauseTiming();
        zeltest::TempDir home;
        qputenv("HOME", home.path().c_str());
        const Pop3TestServer::Account account = filledAccount(server);
        EngineWorld world;
        gestionmail engine(world.services());
        engine.initcreate(QString::fromStdString(home.path().string()) + "/Utilisateur1");
        engine.fpop->Address = QStringLiteral("127.0.0.1");
        engine.fpop->Port = server.plainPort();
        engine.fpop->username = account.user;
        engine.fpop->password = account.password;
        QEventLoop loop;
        QObject::connect(engine.fpop.get(), &POP3Socket::disconnected, &loop, &QEventLoop::quit);
        state.ResumeTiming();

        engine.fpop->fReceiveInProgress = true;
        engine.fpop->Connect();
        loop.exec();

        state.PauseTiming();
        const int stored = QDir(engine.fclasseurs[userfolder::kInbox]).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        if (stored != kMails || !server.mailbox(account).isEmpty())
            state.SkipWithError("the run did not store and delete every mail");
        state.ResumeTiming();
    }
    setRate(state);
}

enum class Delivery { Bsmtp, SyncedFiles };

// The fetchmail setting that delivers as asked into folder.
QString deliveryOption(Delivery delivery, const QString &folder)
{
    if (delivery == Delivery::Bsmtp)
        return QStringLiteral("bsmtp \"%1/mail.bsmtp\"").arg(folder);
    const QString script = folder + "/deliver.sh";
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\nf=$(mktemp \"$1/m.XXXXXX\") && cat >\"$f\" && sync \"$f\"\n");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QStringLiteral("mda \"%1 %2\"").arg(script, folder);
}

void BM_Fetchmail(benchmark::State &state, Delivery delivery)
{
    const QString fetchmail = QStandardPaths::findExecutable(QStringLiteral("fetchmail"));
    if (fetchmail.isEmpty()) {
        state.SkipWithError("fetchmail is not installed (scripts/install-deps.sh)");
        return;
    }
    Pop3TestServer server(g_envFile);
    for (auto _ : state) {
        state.PauseTiming();
        zeltest::TempDir home;
        const Pop3TestServer::Account account = filledAccount(server);
        const QString folder = QString::fromStdString(home.path().string());
        const QString rcFile = folder + "/fetchmailrc";
        QFile rc(rcFile);
        rc.open(QIODevice::WriteOnly);
        rc.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        rc.write(QStringLiteral("set no bouncemail\npoll 127.0.0.1 proto pop3 port %1 user \"%2\" password \"%3\" "
                                "nokeep fetchall sslproto '' %4\n")
                     .arg(server.plainPort())
                     .arg(account.user, account.password, deliveryOption(delivery, folder))
                     .toUtf8());
        rc.close();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder);
        process.setProcessEnvironment(environment);
        state.ResumeTiming();

        process.start(fetchmail, {"-f", rcFile, "--idfile", folder + "/fetchids", "--nosyslog", "-N", "-s"});
        process.waitForFinished(-1);

        state.PauseTiming();
        if (!server.mailbox(account).isEmpty())
            state.SkipWithError(("fetchmail left mail on the server: " + process.readAllStandardError()).constData());
        state.ResumeTiming();
    }
    setRate(state);
}

BENCHMARK(BM_ReceiveRun)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Fetchmail, bsmtp, Delivery::Bsmtp)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Fetchmail, synced_files, Delivery::SyncedFiles)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const zeltest::TempDir state;
    g_envFile = QString::fromStdString(state.path().string()) + "/pop3.env";
    const QString script = QStringLiteral(ZEL_MAIL_SERVERS_SCRIPT);
    if (QProcess::execute(QStringLiteral("bash"), {script, "start", g_envFile}) != 0) {
        fprintf(stderr, "the private POP3 servers did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QProcess::execute(QStringLiteral("bash"), {script, "stop", g_envFile});
    return 0;
}
