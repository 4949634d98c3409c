/*
 * Test doubles for the engine's windows: each fake counts or records the calls the engine makes on
 * its view interface, and FakeWindowFactory owns every window it makes, so a test can inspect it
 * after it closes. Closing a fake calls the engine's matching Kill method through unregister, with
 * the folder number or slot that its init stored. Folder windows take their engine from
 * initcreate; the others take it from the factory when they are made. Progress windows instead
 * append one text line per call.
 */
#pragma once

#include "engine/gestionmail.h"
#include "engine/window_views.h"
#include "platform/sqldatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Windows without widgets for the engine's tests: each records what the engine asked of it, and closing
// one unregisters it from the engine as the real window's Close event does.
template <typename View>
class FakeWindow : public View
{
public:
    explicit FakeWindow(gestionmail *engine) : engine(engine) {}

    void Show() override { ++shows; }
    void Close() override
    {
        ++closes;
        // Without an engine (the factory had none when the window was made), closing only counts
        // and calls no Kill method.
        if (engine)
            unregister();
    }
    void Refresh() override { ++refreshes; }
    void setTop(int pixels) override { top = pixels; }

    gestionmail *engine;
    int shows = 0;
    int closes = 0;
    int refreshes = 0;
    std::optional<int> top;

protected:
    // Each window kind calls its own Kill method with the number it was registered under.
    virtual void unregister() = 0;
};

class FakeFolderWindow : public FakeWindow<FolderWindowView>
{
public:
    struct Row
    {
        QString dossier, dest, thedate, subject;
        int typemessage, nbpj, statut;
        // Defaulted equality lets a test compare recorded rows with expected ones in one step.
        bool operator==(const Row &) const = default;
    };

    using FakeWindow::FakeWindow;

    int initcreate(int folder, gestionmail &owner, int windowMode) override
    {
        fnumclasseur = folder;
        // The engine is taken from initcreate, so this window unregisters even when the factory
        // had none.
        engine = &owner;
        mode = windowMode;
        ++inits;
        return 0;
    }
    void AddARow(const QString &dossier, const QString &dest, const QString &thedate, const QString &subject,
                 int typemessage, int nbpj, int statut) override
    {
        rows.append({dossier, dest, thedate, subject, typemessage, nbpj, statut});
    }
    // Each call is kept as an id and value pair, in call order.
    void changestatus(const QString &id, int status) override { statusChanges.append({id, status}); }
    void setAttachmentCount(const QString &id, int nbpj) override { countChanges.append({id, nbpj}); }

    int fnumclasseur = 0;
    int mode = -1;
    int inits = 0;
    QList<Row> rows;
    QList<std::pair<QString, int>> statusChanges;
    QList<std::pair<QString, int>> countChanges;

protected:
    // Uses the folder number from initcreate, or 0 if initcreate never ran.
    void unregister() override { engine->KillClasseurWindow(fnumclasseur); }
};

class FakeReadingWindow : public FakeWindow<ReadingWindowView>
{
public:
    using FakeWindow::FakeWindow;

    bool initcreate(int folder, const QString &id, int slot) override
    {
        fclasseurnum = folder;
        fMessid = id;
        fcurrentwindownum = slot;
        ++inits;
        // Shows itself during init, so shows is already 1 after initcreate without any Show call
        // from the engine.
        Show();
        return true;
    }
    QString messageId() const override { return fMessid; }
    int folder() const override { return fclasseurnum; }

    int fclasseurnum = 0;
    QString fMessid;
    int fcurrentwindownum = -1;
    int inits = 0;

protected:
    // fcurrentwindownum stays -1 if initcreate never ran, and that value reaches
    // KillMessageWindow.
    void unregister() override { engine->KillMessageWindow(fcurrentwindownum); }
};

class FakeComposer : public FakeWindow<ComposerView>
{
public:
    using FakeWindow::FakeWindow;

    // Keeps the database it is handed, so the database lives as long as the composer; the answer
    // is initResult, which the factory copies from composerInitResult when it makes the composer.
    bool InitCreate(int folder, const QString &id, int slot, std::unique_ptr<SqlDatabase> db) override
    {
        fclasseurnum = folder;
        fmessid = id;
        fcurrentwindownum = slot;
        fdb = std::move(db);
        return initResult;
    }
    QString messageId() const override { return fmessid; }
    void sethprimcontent(const QString &header) override { hprimHeader = header; }
    void setokentete(bool on) override { entetehprim = on; }
    void setcontentstring(const QString &text) override { messagefield = text; }
    void adddest(const QString &kind, const QString &name, const QString &address, int mode) override
    {
        dests.append({kind, name, address, mode});
    }
    void setsubject(const QString &subject) override { SubjectField = subject; }

    struct Dest
    {
        QString kind, name, address;
        int mode;
        bool operator==(const Dest &) const = default;
    };

    bool initResult = true;
    int fclasseurnum = 0;
    QString fmessid;
    int fcurrentwindownum = -1;
    std::unique_ptr<SqlDatabase> fdb;
    // What a reply filled in; the header stays unset when none was handed over.
    std::optional<QString> hprimHeader;
    std::optional<bool> entetehprim;
    QString messagefield;
    QList<Dest> dests;
    QString SubjectField;

protected:
    void unregister() override { engine->KillMessageWRWindow(fcurrentwindownum); }
};

// A progress window that writes down what it was shown, one line per call ("show", "folder 1/4 max 3",
// "message 2 <id>", "close").
class FakeProgressWindow : public ProgressWindowView
{
public:
    // The engine pointer is ignored, since this window's Close unregisters nothing.
    explicit FakeProgressWindow(gestionmail *) {}

    void Show() override { shown.append(QStringLiteral("show")); }
    void setFolder(const QString &text, int maximum) override
    {
        shown.append(QStringLiteral("folder %1 max %2").arg(text).arg(maximum));
    }
    void setMessage(int position, const QString &id) override
    {
        shown.append(QStringLiteral("message %1 %2").arg(position).arg(id));
    }
    void Close() override { shown.append(QStringLiteral("close")); }

    QStringList shown;
};

// Makes fake windows and keeps every one it made, open or closed. Set `engine` once the engine exists;
// `composerInitResult` is what the next composers' InitCreate answers.
class FakeWindowFactory : public WindowFactory
{
public:
    FolderWindowView *newFolderWindow() override { return make(folderWindows); }
    ReadingWindowView *newReadingWindow() override { return make(readingWindows); }
    ComposerView *newComposer() override
    {
        FakeComposer *composer = make(composers);
        // Copied at creation: a later change to composerInitResult affects only composers made
        // after it.
        composer->initResult = composerInitResult;
        return composer;
    }
    ProgressWindowView *newProgressWindow() override { return make(progressWindows); }

    gestionmail *engine = nullptr;
    bool composerInitResult = true;
    std::vector<std::unique_ptr<FakeFolderWindow>> folderWindows;
    std::vector<std::unique_ptr<FakeReadingWindow>> readingWindows;
    std::vector<std::unique_ptr<FakeComposer>> composers;
    std::vector<std::unique_ptr<FakeProgressWindow>> progressWindows;

private:
    template <typename Window>
    Window *make(std::vector<std::unique_ptr<Window>> &made)
    {
        // Each window gets the factory's engine as it stands now, and the unique_ptr keeps the
        // window alive after Close, so tests can still read its counters.
        made.push_back(std::make_unique<Window>(engine));
        return made.back().get();
    }
};
