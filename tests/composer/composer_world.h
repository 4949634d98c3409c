#pragma once

#include "composer/message_window_wr.h"
#include "composer/recipient_picker.h"
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "key_folder.h"
#include "temp_dir.h"
#include "windows/message_window.h"
#include "windows/print_services.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The address book's picker played by the test: each use hands back the next scripted answer (nothing,
// as a cancel does, once they run out).
class ScriptedPicker
{
public:
    std::unique_ptr<RecipientPicker> make();

    QList<std::optional<QList<ChosenRecipient>>> answers;
    int uses = 0;
};

class NoPrinting : public PrintServices
{
public:
    bool pageSetupDone() const override { return false; }
    void DoPageSetup() override {}
    QPrinter *printDialog() override { return nullptr; }
};

// Real composers and reading windows made for the engine.
class ComposerWindows : public WindowFactory
{
public:
    FolderWindowView *newFolderWindow() override { return nullptr; }
    ReadingWindowView *newReadingWindow() override;
    ComposerView *newComposer() override;
    ProgressWindowView *newProgressWindow() override { return nullptr; }

    gestionmail *engine = nullptr;
    EngineWorld *world = nullptr;
    ScriptedPicker *picker = nullptr;
    // The address book's own window "Choix des correspondants" in place of the scripted answers.
    bool addressBookPicker = false;
    // The desktop's own boxes in place of the recorded ones, for the composers opened from then on.
    UiServices *ui = nullptr;
    int sendRuns = 0;
    // What the send immediately setting starts, besides counting: nothing unless a test sets it.
    std::function<void()> sendRun;
    QList<QPointer<MessageWindowWR>> composers;

private:
    NoPrinting m_printing;
};

// A home of its own (Documents, Trash), an engine started on it with real composers, and a key folder with
// the keys of this year and the next for the user "cabinet".
class ComposerWorld
{
public:
    ComposerWorld();
    ~ComposerWorld();

    QString home() const;
    // Opens a new composer as "Nouveau" does.
    MessageWindowWR &open();
    QString directory(const MessageWindowWR &composer) const;
    // The rows of the composer's infos2.rdb as SQLite's CLI prints them (token|value1|value2 per line).
    QString infos(const MessageWindowWR &composer) const;
    QString indexed(const QString &sql) const;
    // Decrypts an armoured text with the world's keys.
    QByteArray decrypt(const QByteArray &armoured) const;
    // Frees the windows that were closed.
    static void deleteClosed();

    zeltest::TempDir homeDir;
    zeltest::KeyFolder keys;
    EngineWorld world;
    ScriptedPicker picker;
    ComposerWindows windows;
    std::unique_ptr<gestionmail> engine;

private:
    QByteArray m_savedHome;
};

// A file of the test's own with the given bytes.
QString writeTestFile(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);
// Saves a picture of a window into the build's test artefacts (test-artifacts/composer/).
void saveArtifact(QWidget &window, const QString &name);
