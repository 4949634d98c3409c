// Opening a folder window on 10,000 and 50,000 indexed messages, offscreen, against a plain Qt list of the same
// seven columns filled at once from the same index rows: both read the index, fill the list and are shown.
#include "side_by_side.h"

#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "temp_dir.h"
#include "windows/classeur_window.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// An engine whose index lists rows messages in the inbox, every other one unread.
struct Setup
{
    // Builds a throwaway user: an inbox folder under a temporary home and an index database there
    // holding rows messages. Everything is committed before any timing starts.
    explicit Setup(int rows) : engine(world.services())
    {
        const QString folder = QString::fromStdString((home.path() / "Entree").string());
        QDir().mkpath(folder);
        engine.fclasseurs[userfolder::kInbox] = folder;
        engine.fnbclasseurs = 1;
        engine.fdb.setDatabaseFile(QString::fromStdString((home.path() / "toc2.rdb").string()));
        // Either failure throws, which stops the benchmark before it measures an incomplete index.
        if (!engine.fdb.createDatabaseFile() || !engine.fdb.execute(userfolder::kIndexSchema))
            throw std::runtime_error("index not created");
        for (int n = 0; n < rows; ++n) {
            // Ids share one date-time prefix and differ by a counter that starts at 100000. Row 0
            // ends in 100000 and row 49999 in 149999, so every id has the same length.
            const QString id = "20120305-101112-" + QString::number(100000 + n);
            // The numeric columns cycle with the row: typemessage runs 0 to 2, nbpj 0 to 3 and
            // statut 0 or 1. Row 5, for example, gets 2, 1 and 1.
            engine.fdb.execute("insert into messages (classeur,dossier,typemessage,dest,thedate,subject,nbpj,statut) "
                               "values (?,?,?,?,?,?,?,?)",
                               {userfolder::folderName(userfolder::kInbox), id, n % 3,
                                "Laboratoire " + QString::number(n) + " <labo@example.fr>", "2012-03-05",
                                "Résultats d'analyse n° " + QString::number(n), n % 4, n % 2});
        }
        // One commit after all the inserts, so building the index costs nothing inside the timed
        // runs.
        if (!engine.fdb.commit())
            throw std::runtime_error("index not committed");
    }

    // Declared first, so the temporary home is destroyed after the engine and its index file.
    zeltest::TempDir home;
    EngineWorld world;
    gestionmail engine;
};

void openFolderWindow(gestionmail &engine)
{
    // The window is destroyed when each run ends, so every round opens it from scratch.
    // processEvents lets showing and painting happen inside the timed call.
    auto window = std::make_unique<ClasseurWindow>();
    window->initcreate(userfolder::kInbox, engine, FolderWindowView::kIncoming);
    window->show();
    QCoreApplication::processEvents();
}

void openPlainList(gestionmail &engine)
{
    // The anchor reads every inbox row of the index, drops each row's first column with mid(1),
    // and adds all the items in one call.
    QTreeWidget list;
    list.setColumnCount(7);
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.resize(894, 362);
    const std::optional<SqlRows> rows = engine.fdb.select("select * from messages where classeur=?",
                                                          {userfolder::folderName(userfolder::kInbox)});
    QList<QTreeWidgetItem *> items;
    items.reserve(rows->size());
    for (int row = 0; row < rows->size(); ++row) {
        QStringList texts;
        for (int column = 0; column < rows->columns().size(); ++column)
            texts << rows->value(row, column).toString();
        items.append(new QTreeWidgetItem(texts.mid(1)));
    }
    list.addTopLevelItems(items);
    // Scrolled to the last row and shown, then pending events are processed so that painting falls
    // inside the time.
    list.scrollToBottom();
    list.show();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication reads them, so the benchmark runs without a display and has a
    // runtime folder of its own. runtime is declared before app, so it outlives the application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const zeltest::TempDir runtime;
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    for (const int rows : {10000, 50000}) {
        // A fresh Setup for each size, so the 10,000-row index is gone before the 50,000-row one
        // is built. Both sides of a comparison read the same index.
        Setup setup(rows);
        bench::compare({.name = "folder window, " + std::to_string(rows) + " rows",
                        .anchorName = "plain QTreeWidget",
                        .anchor = [&] { openPlainList(setup.engine); },
                        .ours = [&] { openFolderWindow(setup.engine); }},
                       rounds);
    }
}
