// A delete of every message of a folder through its window, as the user makes it, in a process of its own so that a
// test can kill it at any moment: delete_child USERFOLDER [FOLDER]. Without a folder the engine only starts, as the
// next start after a kill does, and the process ends. With one, the folder's window opens, every row is selected,
// "deleting" is written on the standard output and "Détruire" is chosen; exit status 0 once the delete has ended.
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "widget_driving.h"
#include "windows/classeur_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

namespace {

// The program's folder windows; no other window opens here.
class FolderWindows : public FakeWindowFactory
{
public:
    FolderWindowView *newFolderWindow() override { return new ClasseurWindow; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    EngineWorld world;
    FolderWindows windows;
    EngineServices services = world.services();
    services.windows = &windows;
    gestionmail engine(services);
    windows.engine = &engine;
    if (engine.initcreate(args.at(1)) != 0)
        return 3;
    if (args.size() < 3)
        return 0;

    const int folder = args.at(2).toInt();
    engine.ShowClasseurWindow(folder);
    auto *window = dynamic_cast<ClasseurWindow *>(engine.fclasseurwindow[folder]);
    if (!window)
        return 4;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QTest::keyClick(window->ListBox1(), Qt::Key_A, Qt::ControlModifier);
    bool ended = false;
    QEventLoop loop;
    QObject::connect(window, &ClasseurWindow::deleteEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    std::printf("deleting\n");
    std::fflush(stdout);
    zeltest::chooseMenuItem(*window, "messagedetruire");
    if (!ended)
        loop.exec();
    return 0;
}
