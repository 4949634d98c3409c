#pragma once

#include "app/app.h"
#include "temp_dir.h"

#include "engine/testing/fake_windows.h"
#include "platform/testing/recordinguiservices.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>

class QDialog;

// A fresh user account for each test: its own home (and so Documents folder) and Trash, the
// application's messages recorded instead of shown, fake windows for the engine to open.
class AppTest : public ::testing::Test
{
protected:
    AppTest();
    ~AppTest() override;

    // Start-up as the program does it, up to the engine running, for a user who has set up the
    // program before (a preferences file naming the key folder `keyFolder()`).
    void start();
    // The same for a user who starts the program for the first time.
    void startFirstTime();

    QString home() const { return QString::fromStdString(m_home.path().string()); }
    QString userFolder() const { return home() + "/Documents/Zelmora/Utilisateur1"; }
    QString keyFolder() const { return home() + "/cle/"; }
    QString trashFiles() const { return home() + "/xdg-data/Trash/files"; }

    App &app = *App::instance();
    RecordingUiServices ui;
    FakeWindowFactory windows;

private:
    zeltest::TempDir m_home;
};

// Acts on the next modal dialog once it is up, as the user would.
void whenDialogShows(std::function<void(QDialog *)> act);
