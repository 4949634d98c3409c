#pragma once

#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "prefs/preferences.h"
#include "temp_dir.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A home folder of the test's own (Documents, Desktop), set before anything looks for it.
struct TestHome
{
    TestHome();
    ~TestHome();

    QString path() const;

    zeltest::TempDir dir;
    QByteArray oldHome;
};

// An engine of its own, with the application around it faked, and the Preferences dialog on it.
struct PrefsWorld : TestHome
{
    PrefsWorld() = default;
    // The program installed in that folder of the home, where "Défaut" takes the key folder from.
    explicit PrefsWorld(const QString &programFolder);

    QString userFolder() const;
    // Starts the engine on the user folder as the program does.
    void start();
    // The dialog as the application opens it, asking the configuration service at `service`. The idle time-out
    // is generous by default: a loaded machine must not turn a slow answer into none.
    std::unique_ptr<Preferences> open(const QUrl &service = QUrl("http://127.0.0.1:9"), int idleTimeoutMs = 20000);

    EngineWorld world;
    gestionmail engine{world.services()};
};

// Every control's value, one "name=value" each, to show that nothing changed.
QStringList controlValues(const Preferences &dialog);
