// One collection through the engine, as the program runs it, in a process of its own so that a test can kill it
// at any moment: receive_child USERFOLDER PORT USER PASSWORD [MAX_FILE_BYTES]. The optional limit caps the size of
// every file the process writes, as a full disk would. Exit status 0 once the session is over; the process's peak
// memory is then written on the standard error, as its status file gives it ("VmHWM: ... kB").
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "resident_memory.h"
#include "transfer/pop.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <csignal>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    if (args.size() > 5) {
        // A write past the limit then fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = args.at(5).toULongLong();
        const rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &cap) != 0)
            return 2;
    }
    EngineWorld world;
    gestionmail engine(world.services());
    world.windows.engine = &engine;
    if (engine.initcreate(args.at(1)) != 0)
        return 3;
    engine.fpop->Address = QStringLiteral("127.0.0.1");
    engine.fpop->Port = args.at(2).toUShort();
    engine.fpop->username = args.at(3);
    engine.fpop->password = args.at(4);
    QEventLoop loop;
    QObject::connect(engine.fpop.get(), &POP3Socket::disconnected, &loop, &QEventLoop::quit);
    engine.fpop->fReceiveInProgress = true;
    engine.fpop->startRun();
    loop.exec();
    // What the run left on the status line: the test reads why it ended.
    if (!world.app.statusTexts.isEmpty())
        fprintf(stdout, "%s\n", world.app.statusTexts.last().toUtf8().constData());
    fprintf(stderr, "VmHWM: %zu kB\n", residentKib("VmHWM"));
    return 0;
}
