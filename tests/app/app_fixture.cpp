/*
 * Sets up an account for each test. The constructor points HOME and the XDG config and data
 * folders into the test's temporary home, then hands the application the recording UI services and
 * the fake window factory. The destructor closes the application and detaches both. start() writes
 * a preferences file naming the key folder, so the normal start finds the program already set up.
 * startFirstTime() launches and opens the engine, failing with any recorded message texts.
 */
#include "app_fixture.h"

#include "engine/prefs_file.h"
#include "platform/files.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>

#include <cstdlib>

AppTest::AppTest()
{
    setenv("HOME", home().toLocal8Bit().constData(), 1);
    // Documents is $HOME/Documents when no user-dirs file says otherwise; the Trash lives in the data folder.
    setenv("XDG_CONFIG_HOME", (home() + "/xdg-config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home() + "/xdg-data").toLocal8Bit().constData(), 1);
    app.setUiServices(&ui);
    app.setWindowFactory(&windows);
}

AppTest::~AppTest()
{
    // Every test ends as the program does, before its home goes.
    app.Event_Close();
    app.setUiServices(nullptr);
    app.setWindowFactory(nullptr);
}

void AppTest::start()
{
    QDir().mkpath(userFolder());
    QDir().mkpath(keyFolder());
    PrefsFileContent prefs;
    prefs.keyFolderPath = keyFolder();
    ASSERT_TRUE(files::replaceWhole(userFolder() + "/ZelmoraAPrefs.prf", PrefsFile::serialize(prefs)));
    startFirstTime();
}

void AppTest::startFirstTime()
{
    const auto messages = [this] { return ui.texts(RecordingUiServices::Kind::MessageBox).join("\n").toStdString(); };
    ASSERT_TRUE(app.launch(ZEL_PLUGIN_PATH)) << messages();
    ASSERT_TRUE(app.Event_Open()) << messages();
    // The fake windows need the engine, which exists only after Event_Open succeeds.
    windows.engine = app.fgestion.get();
}

void whenDialogShows(std::function<void(QDialog *)> act)
{
    // A zero-delay timer fires in the next event loop to run, which is the modal dialog's own, so
    // the dialog is already the active modal widget.
    QTimer::singleShot(0, [act] {
        auto dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}
