#pragma once

#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "platform/testing/qtprinters.h"
#include "temp_dir.h"
#include "windows/classeur_window.h"
#include "windows/message_window.h"
#include "windows/print_services.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QPrinter>
#include <QString>

#include <memory>
#include <vector>

class QTreeWidgetItem;

// The page setup and print dialogs answered by the test; printing goes to a PDF file.
class FakePrinting : public PrintServices
{
public:
    explicit FakePrinting(const QString &pdf);

    bool pageSetupDone() const override { return done; }
    void DoPageSetup() override;
    QPrinter *printDialog() override;

    bool confirmPageSetup = true;
    bool confirmPrint = true;
    bool done = false;
    int pageSetups = 0;
    int printDialogs = 0;
    QPrinter printer;
};

// The real folder and reading windows, fake composers.
class TestWindows : public WindowFactory
{
public:
    TestWindows(UiServices &ui, PrintServices &printing) : m_ui(ui), m_printing(printing) {}

    FolderWindowView *newFolderWindow() override;
    ReadingWindowView *newReadingWindow() override;
    ComposerView *newComposer() override;
    ProgressWindowView *newProgressWindow() override;

    gestionmail *engine = nullptr;
    QList<QPointer<ClasseurWindow>> folders;
    QList<QPointer<MessageWindow>> readers;
    std::vector<std::unique_ptr<FakeComposer>> composers;
    QList<QPointer<QWidget>> progressWindows;

private:
    UiServices &m_ui;
    PrintServices &m_printing;
};

// What a stored message is made of; the source is written with CR LF line ends.
struct StoredMessage
{
    QString id;
    QStringList header; // lines of "brut.txt" before its empty line; no "brut.txt" when empty
    QString body; // "corps.txt" (Windows-1252); none when empty
    QStringList attachments; // files of "PJ"
    int status = -1; // "statut.dat"; none when -1
};

// A home of its own (Documents, Desktop, Trash), an engine started on it with real windows, and a way to
// store messages.
class WindowsWorld
{
public:
    WindowsWorld();
    ~WindowsWorld();

    QString home() const;
    QString directory(int folder, const QString &id) const;
    // Writes the message directory into the folder; returns its path.
    QString store(int folder, const StoredMessage &message);
    // Writes it and indexes it as the engine does when mail arrives.
    QString storeAndIndex(int folder, const StoredMessage &message);
    // A composed message: its text and its per-message database's rows (token, value1, value2), indexed.
    QString storeComposedAndIndex(int folder, const QString &id, const QString &body, const QList<QStringList> &infos);
    // An index row of the test's own, for cases that the header reader would not give.
    void indexRow(int folder, const QString &id, int type, int nbpj, int statut);
    // The index as SQLite's own CLI reads it.
    QString indexed(const QString &sql) const;

    ClasseurWindow &folderWindow(int folder);
    MessageWindow &open(int folder, const QString &id);
    MessageWindow *readerShowing(const QString &id) const;
    // Closes every window left open, as quitting does.
    void closeAll();
    // Quits and starts the engine again on the same user folder; without its index, which the start rebuilds.
    void restart(bool withoutIndex);

private:
    QString userFolder() const;
    void startEngine();

    zeltest::TempDir m_home;
    QByteArray m_savedEnv[3];

public:
    EngineWorld world;
    FakePrinting printing;
    TestWindows windows;
    std::unique_ptr<gestionmail> engine;
};

// The texts of a row of a folder window, cells 0 to 6, and whether its cells are bold.
QStringList cells(const QTreeWidgetItem *row);
bool isBold(const QTreeWidgetItem *row);
// Saves a picture of a window into the build's test artefacts (test-artifacts/windows/).
void saveArtifact(QWidget &window, const QString &name);
