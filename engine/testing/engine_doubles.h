#pragma once

#include "engine/app_services.h"
#include "engine/gestionmail.h"
#include "engine/key_folder_settings.h"
#include "engine/password_store.h"
#include "engine/testing/fake_windows.h"
#include "platform/testing/fakeclock.h"
#include "platform/testing/recordinguiservices.h"
#include "platform/testing/zelkit_plugin.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>

// The application object as the engine sees it, recording every call. A test that plays the Preferences
// window sets onPrefDialog, which runs while the window would be open.
class RecordingAppServices : public AppServices
{
public:
    void openprefdialog(int tab) override
    {
        prefDialogTabs.append(tab);
        if (onPrefDialog)
            onPrefDialog();
    }
    void statusmessage(const QString &text) override { statusTexts.append(text); }
    void statusball(bool visible) override { statusBalls.append(visible); }
    void lancerreleve() override { ++collections; }

    QList<int> prefDialogTabs;
    std::function<void()> onPrefDialog;
    QStringList statusTexts;
    QList<bool> statusBalls;
    int collections = 0;
};

// A keyring in memory, present or not.
class MemoryPasswordStore : public PasswordStore
{
public:
    bool available() const override { return running; }
    std::optional<QString> read(const QString &account) override
    {
        if (!running || !passwords.contains(account))
            return std::nullopt;
        return passwords.value(account);
    }
    bool write(const QString &account, const QString &password) override
    {
        if (!running)
            return false;
        passwords.insert(account, password);
        return true;
    }

    bool running = false;
    QMap<QString, QString> passwords;
};

// Everything around an engine, faked: the clock, the desktop, the application object, the key settings,
// the keyring and the windows; the plug-in is this build's real library. The program's folder is where the
// pilot switch file would lie; the windows need the engine (windows.engine) to unregister when they close.
struct EngineWorld
{
    explicit EngineWorld(const QDateTime &now = QDateTime(QDate(2012, 3, 5), QTime(10, 0)),
                         QString programFolder = {})
        : clock(now), applicationFolder(std::move(programFolder)), keys(clock, ui, applicationFolder)
    {
    }

    EngineServices services() { return services(app); }
    // The same, the status line and the wheel going to status.
    EngineServices services(AppServices &status)
    {
        return {clock, ui, status, keys, passwords, zelkitPlugin(), applicationFolder, &windows};
    }

    FakeClock clock;
    RecordingUiServices ui;
    RecordingAppServices app;
    QString applicationFolder;
    KeyFolderSettings keys;
    MemoryPasswordStore passwords;
    FakeWindowFactory windows;
};
