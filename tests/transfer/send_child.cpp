// One send run through the engine, as the program runs it, in a process of its own so that a test can kill it at
// any moment: send_child USERFOLDER PORT. Prints the run's message boxes, one per line; exit status 0 once it is
// over.
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "transfer/smtp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    EngineWorld world;
    gestionmail engine(world.services());
    world.windows.engine = &engine;
    if (engine.initcreate(args.at(1)) != 0)
        return 3;
    const int startupBoxes = world.ui.count(RecordingUiServices::Kind::MessageBox);
    engine.fPrefSMTPserveur = QStringLiteral("127.0.0.1");
    engine.fSmtpPort = args.at(2).toUShort();
    engine.fPrefsubmit = false;
    engine.fPrefemail = QStringLiteral("cabinet@example.org");
    engine.LancerTX();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!engine.fsmtp->fSendnProgress)
            loop.quit();
    });
    poll.start(2);
    if (engine.fsmtp->fSendnProgress)
        loop.exec();
    for (const QString &box : world.ui.texts(RecordingUiServices::Kind::MessageBox).mid(startupBoxes))
        fprintf(stdout, "%s\n", QString(box).replace(u'\n', u' ').toUtf8().constData());
    return 0;
}
