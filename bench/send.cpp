// Send runs of 500 queued messages of 10 KB to an SMTP server that discards what it is sent (aiosmtpd's Sink
// handler, started by the benchmark on 127.0.0.1): the engine's whole run, from the outbox to every entry in the
// sent folder, against Python's smtplib sending the same messages, read from one file each, over one connection to
// the same server. Both are timed in their own process over the same span, from the start of the run to the
// answer to QUIT: the engine from LancerTX, smtplib once Python has started and imported it (the script times
// itself). Runs alternate, so both see the same machine; each round prints both times and the ratio smtplib /
// engine (above 1: the engine is faster).
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "platform/outgoingmail.h"
#include "side_by_side.h"
#include "temp_dir.h"
#include "transfer/smtp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kMessages = 500;
constexpr int kRounds = 5;

const QString kFrom = QStringLiteral("cabinet@example.org");
const QString kRecipient = QStringLiteral("dr.dupont@example.org");

// aiosmtpd with the handler that drops every message, on a free port of 127.0.0.1.
class SinkServer
{
public:
    SinkServer()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {"-m", "aiosmtpd", "-n", "-c", "aiosmtpd.handlers.Sink", "-l",
                         QStringLiteral("127.0.0.1:%1").arg(m_port)});
        for (int tries = 0; tries < 200; ++tries) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100) && socket.waitForReadyRead(1000))
                return;
            QThread::msleep(50);
        }
        fprintf(stderr, "the SMTP server did not start\n");
        exit(1);
    }
    ~SinkServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    quint16 port() const { return m_port; }

private:
    quint16 m_port = 0;
    QProcess m_process;
};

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

double engineRun(const SinkServer &server)
{
    zeltest::TempDir home;
    qputenv("HOME", home.path().c_str());
    EngineWorld world;
    gestionmail engine(world.services());
    engine.initcreate(QString::fromStdString(home.path().string()) + "/Utilisateur1");
    engine.fPrefSMTPserveur = QStringLiteral("127.0.0.1");
    engine.fSmtpPort = server.port();
    engine.fPrefemail = kFrom;
    queue(engine, kRecipient);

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
double pythonRun(const SinkServer &server)
{
    zeltest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    for (int n = 0; n < kMessages; ++n) {
        OutgoingMail mail;
        mail.FromAddress = kFrom;
        mail.AddRecipient(kRecipient);
        mail.Subject = subject(n);
        mail.AppendHeader(QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("8bit"));
        mail.BodyPlainText = body(n);
        QFile file(folder + QStringLiteral("/%1.eml").arg(n, 4, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(mail.compose(QDateTime::currentDateTime()));
    }
    // The run's own time, printed in seconds: Python's start-up and imports are not part of it.
    const QString script = QStringLiteral(
        "import glob, smtplib, sys, time\n"
        "folder, port, sender, recipient = sys.argv[1:5]\n"
        "start = time.perf_counter()\n"
        "with smtplib.SMTP('127.0.0.1', int(port)) as s:\n"
        "    for name in sorted(glob.glob(folder + '/*.eml')):\n"
        "        with open(name, 'rb') as f:\n"
        "            s.sendmail(sender, [recipient], f.read())\n"
        "print(time.perf_counter() - start)\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c", script, folder, QString::number(server.port()), kFrom, kRecipient});
    bool timed = false;
    double seconds = 0;
    if (python.waitForFinished(600000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0)
        seconds = python.readAllStandardOutput().trimmed().toDouble(&timed);
    if (!timed) {
        fprintf(stderr, "smtplib failed: %s\n", python.readAllStandardError().constData());
        exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : kRounds;
    const SinkServer server;
    std::vector<double> engineTimes, pythonTimes, ratios;
    printf("%d messages of 10 KB, one connection each run, to a server that discards them\n"
           "round  engine s  smtplib s  ratio\n",
           kMessages);
    for (int round = 1; round <= rounds; ++round) {
        double engine = 0, python = 0;
        if (round % 2) {
            engine = engineRun(server);
            python = pythonRun(server);
        } else {
            python = pythonRun(server);
            engine = engineRun(server);
        }
        engineTimes.push_back(engine);
        pythonTimes.push_back(python);
        ratios.push_back(python / engine);
        printf("%5d  %8.3f  %9.3f  %5.2f\n", round, engine, python, ratios.back());
        fflush(stdout);
    }
    printf("send, %d messages: anchor (smtplib) %.3f s, engine %.3f s, ratio smtplib / engine: median %.2f, "
           "min %.2f, max %.2f\n",
           kMessages, bench::median(pythonTimes), bench::median(engineTimes), bench::median(ratios),
           *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
