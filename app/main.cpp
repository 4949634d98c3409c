#include "app/app.h"
#include "app/private_runtime_dir.h"

#include <QTimer>

int main(int argc, char **argv)
{
    const PrivateRuntimeDir runtimeDir;
    App app(argc, argv);
    // The plug-in ships beside the program.
    if (!app.launch(QCoreApplication::applicationDirPath() + "/libzelkit.so"))
        return 1;
    // The Open event comes once the event loop runs.
    QTimer::singleShot(0, &app, [&app] {
        if (!app.Event_Open())
            QCoreApplication::exit(1);
    });
    return app.exec();
}
