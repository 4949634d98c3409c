// Send runs of 500 queued messages of 10 KB to a private aiosmtpd (scripts/mail-test-servers.sh, the server
// without authentication on 127.0.0.1): the engine's whole run, from the outbox to every entry in the sent
// folder, against Python's smtplib sending the same messages over one connection to the same server (the
// whole process, from reading the messages to QUIT). Runs alternate, so both see the same machine; each
// round prints both times and the ratio Python / engine (above 1: the engine is faster).
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "platform/outgoingmail.h"
#include "platform/testing/smtptestserver.h"
#include "temp_dir.h"
#include "transfer/smtp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMessages = 500;
constexpr int kRounds = 5;

const QString kFrom = QStringLiteral("cabinet@example.org");

QString g_envFile;

// A body of about 10 KB in lines of a letter.
QString body(int n)
{
    QString text;
    for (int line = 0; text.size() < 10000; ++line)
        text += QStringLiteral("Compte rendu %1, ligne %2 : resultats dans les normes, controle dans six mois.\r")
                    .arg(n)
                    .arg(line);
    return text;
}

QString subject(int n)
{
    return QStringLiteral("Resultats %1").arg(n);
}

// The outbox of a new user folder, filled as the composer fills it.
void queue(gestionmail &engine, const QString &recipient)
{
    for (int n = 0; n < kMessages; ++n) {
        const QString id = engine.createemptynewmessagefolder();
        const QString dir = engine.fclasseurs[userfolder::kOutbox] + u'/' + id;
        {
            const auto db = engine.opendbforwrmessage(dir);
            db->execute(QStringLiteral("insert into infos (token,value1) values ('Subject',?)"), {subject(n)});
            db->execute(QStringLiteral("insert into infos (token,value1,value2) values ('To',?,'En Clair')"),
                        {recipient});
            db->commit();
        }
        QFile corps(dir + QStringLiteral("/corps.txt"));
        corps.open(QIODevice::WriteOnly);
        corps.write(body(n).toLatin1());
        corps.close();
        engine.Load1Message(userfolder::kOutbox, dir);
    }
}

double engineRun(const SmtpTestServer &server, int round)
{
    zeltest::TempDir home;
    qputenv("HOME", home.path().c_str());
    EngineWorld world;
    gestionmail engine(world.services());
    engine.initcreate(QString::fromStdString(home.path().string()) + "/Utilisateur1");
    engine.fPrefSMTPserveur = QStringLiteral("127.0.0.1");
    engine.fSmtpPort = server.port(SmtpTestServer::Kind::NoAuth);
    engine.fPrefemail = kFrom;
    queue(engine, SmtpTestServer::uniqueName(QStringLiteral("engine%1-").arg(round)) + "@example.org");

    QElapsedTimer timer;
    timer.start();
    engine.LancerTX();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!engine.fsmtp->fSendnProgress)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;

    const int sent = QDir(engine.fclasseurs[userfolder::kSent]).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    if (sent != kMessages) {
        fprintf(stderr, "the engine sent %d of %d messages\n", sent, kMessages);
        exit(1);
    }
    return seconds;
}

// The same messages as the engine composes them, one file each, sent by smtplib.
double pythonRun(const SmtpTestServer &server, int round)
{
    zeltest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const QString recipient = SmtpTestServer::uniqueName(QStringLiteral("python%1-").arg(round)) + "@example.org";
    for (int n = 0; n < kMessages; ++n) {
        OutgoingMail mail;
        mail.FromAddress = kFrom;
        mail.AddRecipient(recipient);
        mail.Subject = subject(n);
        mail.AppendHeader(QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("8bit"));
        mail.BodyPlainText = body(n);
        QFile file(folder + QStringLiteral("/%1.eml").arg(n, 4, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(mail.compose(QDateTime::currentDateTime()));
    }
    const QString script = QStringLiteral(
        "import glob, smtplib, sys\n"
        "folder, port, sender, recipient = sys.argv[1:5]\n"
        "with smtplib.SMTP('127.0.0.1', int(port)) as s:\n"
        "    for name in sorted(glob.glob(folder + '/*.eml')):\n"
        "        with open(name, 'rb') as f:\n"
        "            s.sendmail(sender, [recipient], f.read())\n");
    QElapsedTimer timer;
    timer.start();
    const int status = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                         {"-c", script, folder, QString::number(server.port(SmtpTestServer::Kind::NoAuth)),
                                          kFrom, recipient});
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (status != 0) {
        fprintf(stderr, "smtplib failed\n");
        exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const zeltest::TempDir state;
    g_envFile = QString::fromStdString(state.path().string()) + "/servers.env";
    const QString script = QStringLiteral(ZEL_MAIL_SERVERS_SCRIPT);
    if (QProcess::execute(QStringLiteral("bash"), {script, "start", g_envFile}) != 0) {
        fprintf(stderr, "the private mail servers did not start\n");
        return 1;
    }
    const SmtpTestServer server(g_envFile);
    std::vector<double> ratios;
    printf("%d messages of 10 KB, one connection each run\nround  engine s  smtplib s  ratio\n", kMessages);
    for (int round = 1; round <= kRounds; ++round) {
        const double engine = engineRun(server, round);
        const double python = pythonRun(server, round);
        ratios.push_back(python / engine);
        printf("%5d  %8.3f  %9.3f  %5.2f\n", round, engine, python, ratios.back());
        fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    printf("ratio smtplib / engine: median %.2f, min %.2f, max %.2f\n", ratios[ratios.size() / 2], ratios.front(),
           ratios.back());
    QProcess::execute(QStringLiteral("bash"), {script, "stop", g_envFile});
    return 0;
}
