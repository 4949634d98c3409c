/*
 * Sets up a test world for the mail engine with real folder and reading windows. The constructor
 * points HOME and the XDG data and config variables at a temporary home, then starts the engine
 * with a window factory and a printing double that writes a PDF there. Tests write message
 * directories straight into a folder, then either let the engine index them or insert index rows
 * themselves, and read the index back through SQLite's CLI. Windows the factory makes are held in
 * guarded lists, so that closeAll can close the live ones and flush deferred deletions before the
 * engine is dropped; the destructor then restores the saved environment.
 */
#include "windows_world.h"

#include "engine/userfolder.h"
#include "platform/files.h"
#include "platform/testing/testsupport.h"
#include "platform/textcodec.h"
#include "windows/wprogress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QTreeWidget>

#include <cstdlib>

namespace {

// Index i here, in the constructor's paths and in m_savedEnv names the same variable, so the three
// must stay in one order.
const char *const kEnvironment[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};

// Nothing a test stores has to outlive a power cut: no sync, so that a store of thousands of messages is quick.
void write(const QString &path, const QByteArray &bytes)
{
    // A fatal assertion in a void helper returns only from write; the calling test goes on after
    // the failure is recorded.
    ASSERT_TRUE(files::replaceWhole(path, bytes, std::nullopt, files::Durability::Later)) << path.toStdString();
}

} // namespace

FakePrinting::FakePrinting(const QString &pdf)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

void FakePrinting::DoPageSetup()
{
    // done latches: once a confirmed setup sets it, a later refused setup leaves it true.
    ++pageSetups;
    done = done || confirmPageSetup;
}

QPrinter *FakePrinting::printDialog()
{
    ++printDialogs;
    // A null printer stands for a cancelled dialog; printDialogs counts calls either way.
    return confirmPrint ? &printer : nullptr;
}

FolderWindowView *TestWindows::newFolderWindow()
{
    auto window = new ClasseurWindow;
    // QPointer entries turn null when the widget is deleted, which closeAll relies on.
    folders.append(window);
    return window;
}

ReadingWindowView *TestWindows::newReadingWindow()
{
    // Dereferences engine, so startEngine must have set it before any reading window is asked for.
    auto window = new MessageWindow({*engine, m_ui, m_printing});
    readers.append(window);
    return window;
}

ComposerView *TestWindows::newComposer()
{
    composers.push_back(std::make_unique<FakeComposer>(engine));
    return composers.back().get();
}

ProgressWindowView *TestWindows::newProgressWindow()
{
    auto window = new wprogress;
    progressWindows.append(window);
    return window;
}

// m_home is declared before printing, so it is built first and the PDF path can use it.
WindowsWorld::WindowsWorld()
    : printing(qtest::qpath(m_home.path()) + "/printed.pdf")
    , windows(world.ui, printing)
{
    const QString paths[] = {home(), home() + "/xdg-data", home() + "/xdg-config"};
    for (int i = 0; i < 3; ++i) {
        m_savedEnv[i] = qgetenv(kEnvironment[i]);
        qputenv(kEnvironment[i], paths[i].toLocal8Bit());
    }
    QDir().mkpath(home() + "/Desktop");
    // Runs after the environment is changed, so the engine only ever sees the temporary home.
    startEngine();
}

void WindowsWorld::startEngine()
{
    EngineServices services = world.services();
    // The factory goes into the services before the engine exists; the engine pointer goes to both
    // factories only after construction, and before initcreate runs.
    services.windows = &windows;
    engine = std::make_unique<gestionmail>(services);
    windows.engine = engine.get();
    world.windows.engine = engine.get();
    engine->initcreate(userFolder());
}

void WindowsWorld::restart(bool withoutIndex)
{
    // Windows close while their engine still exists; the index file is removed only after the
    // engine is gone.
    closeAll();
    engine.reset();
    if (withoutIndex)
        QFile::remove(userFolder() + "/toc2.rdb");
    startEngine();
}

QString WindowsWorld::userFolder() const
{
    return home() + "/Documents/Zelmora/Utilisateur1";
}

WindowsWorld::~WindowsWorld()
{
    // Same order as restart, with the environment restored last.
    closeAll();
    engine.reset();
    for (int i = 0; i < 3; ++i)
        qputenv(kEnvironment[i], m_savedEnv[i]);
}

void WindowsWorld::closeAll()
{
    // Only folder and reading windows are closed here; composers and progress windows are left as
    // they are.
    for (const QPointer<ClasseurWindow> &window : windows.folders)
        if (window)
            window->close();
    for (const QPointer<MessageWindow> &window : windows.readers)
        if (window)
            window->close();
    // Closed windows go once the event loop has had them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString WindowsWorld::home() const
{
    return qtest::qpath(m_home.path());
}

QString WindowsWorld::directory(int folder, const QString &id) const
{
    // folder must be a valid index into fclasseurs.
    return QDir(engine->fclasseurs[folder]).filePath(id);
}

QString WindowsWorld::store(int folder, const StoredMessage &message)
{
    const QString dir = directory(folder, message.id);
    QDir().mkpath(dir);
    // Header lines are joined by CR LF, then a blank line, then the body: header {"From:
    // a","Subject: b"} with body "x" gives "From: a\r\nSubject: b\r\n\r\nx".
    if (!message.header.isEmpty())
        write(dir + "/brut.txt",
              textcodec::encode(message.header.join("\r\n") + "\r\n\r\n" + message.body, TextEncoding::Windows1252));
    if (!message.body.isEmpty()) {
        // corps.txt and corpsbrut.txt get the same bytes.
        const QByteArray body = textcodec::encode(message.body, TextEncoding::Windows1252);
        write(dir + "/corps.txt", body);
        write(dir + "/corpsbrut.txt", body);
    }
    if (!message.attachments.isEmpty()) {
        QDir().mkpath(dir + "/PJ");
        for (const QString &name : message.attachments)
            write(dir + "/PJ/" + name, "contenu de " + name.toUtf8());
    }
    // Status 0 still writes "S:0\r\n"; only negative values write nothing.
    if (message.status >= 0)
        write(dir + "/statut.dat", "S:" + QByteArray::number(message.status) + "\r\n");
    return dir;
}

QString WindowsWorld::storeAndIndex(int folder, const StoredMessage &message)
{
    const QString dir = store(folder, message);
    engine->Load1Message(folder, dir);
    return dir;
}

QString WindowsWorld::storeComposedAndIndex(int folder, const QString &id, const QString &body,
                                            const QList<QStringList> &infos)
{
    StoredMessage message;
    message.id = id;
    message.body = body;
    const QString dir = store(folder, message);
    // value() gives an empty string for any missing item, so short rows still bind three values;
    // the commit comes before Load1Message so indexing sees the rows.
    const std::unique_ptr<SqlDatabase> db = engine->opendbforwrmessage(dir);
    for (const QStringList &row : infos)
        EXPECT_TRUE(db->execute("insert into infos (token,value1,value2) values (?,?,?)",
                                {row.value(0), row.value(1), row.value(2)}));
    EXPECT_TRUE(db->commit());
    engine->Load1Message(folder, dir);
    return dir;
}

void WindowsWorld::indexRow(int folder, const QString &id, int type, int nbpj, int statut)
{
    // The destination, date and subject are fixed; the folder column takes the folder's name from
    // userfolder, not its number.
    ASSERT_TRUE(engine->fdb.execute("insert into messages (classeur,dossier,typemessage,dest,thedate,subject,nbpj,"
                                    "statut) values (?,?,?,?,?,?,?,?)",
                                    {userfolder::folderName(folder), id, type, "Dr Test", "2012-03-05", "Sujet", nbpj,
                                     statut}));
    ASSERT_TRUE(engine->fdb.commit());
}

QString WindowsWorld::indexed(const QString &sql) const
{
    // Reads the engine's database file with the CLI rather than through fdb, so only what has
    // reached the file is seen.
    return qtest::sqliteCli(engine->fdb.databaseFile(), sql);
}

ClasseurWindow &WindowsWorld::folderWindow(int folder)
{
    engine->ShowClasseurWindow(folder);
    return *dynamic_cast<ClasseurWindow *>(engine->fclasseurwindow[folder]);
}

MessageWindow &WindowsWorld::open(int folder, const QString &id)
{
    engine->openmessagewindow(folder, id);
    MessageWindow *window = readerShowing(id);
    EXPECT_NE(window, nullptr);
    return *window;
}

MessageWindow *WindowsWorld::readerShowing(const QString &id) const
{
    const int slot = engine->GetMessageWindowForID(id);
    // -1 means no reading window shows this id.
    return slot == -1 ? nullptr : dynamic_cast<MessageWindow *>(engine->fmessagewindow[slot]);
}

QStringList cells(const QTreeWidgetItem *row)
{
    QStringList texts;
    for (int column = 0; column < row->columnCount(); ++column)
        texts << row->text(column);
    return texts;
}

bool isBold(const QTreeWidgetItem *row)
{
    // A row with no columns counts as bold.
    for (int column = 0; column < row->columnCount(); ++column)
        if (!row->font(column).bold())
            return false;
    return true;
}

void saveArtifact(QWidget &window, const QString &name)
{
    const QString folder = QStringLiteral(ZEL_TEST_ARTIFACTS_DIR) + "/windows";
    QDir().mkpath(folder);
    // QImage::save picks the format from the name's suffix; a failure is reported with the name
    // but does not stop the test.
    EXPECT_TRUE(window.grab().toImage().save(folder + "/" + name)) << name.toStdString();
}
