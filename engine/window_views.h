#pragma once

#include <QString>

#include <memory>

class SqlDatabase;
class gestionmail;

// The engine registers the client's folder, reading and composer windows without knowing their widgets:
// these are the few things it asks of them. Each window hands its folder number or slot back to the
// engine's matching Kill operation when it closes, whoever closed it.
class RegisteredWindow
{
public:
    virtual ~RegisteredWindow() = default;

    // Makes the window visible and brings it to the front.
    virtual void Show() = 0;
    // Closes the window; its Close event unregisters it.
    virtual void Close() = 0;
    // Redraws the window at once.
    virtual void Refresh() = 0;
    // Places the window's top edge, in pixels from the top of the screen.
    virtual void setTop(int pixels) = 0;
};

// A folder window: the list of the messages of one folder, read from the index.
class FolderWindowView : public RegisteredWindow
{
public:
    // Mode of a folder window: how it shows its rows.
    enum Mode { kIncoming = 0, kOutgoing = 1, kTrash = 2 };

    // Keeps the folder number, the engine and the mode, titles the window and loads its rows.
    virtual int initcreate(int folder, gestionmail &engine, int mode) = 0;
    // Appends one row at the end of the list, texts shown as given.
    virtual void AddARow(const QString &dossier, const QString &dest, const QString &thedate, const QString &subject,
                         int typemessage, int nbpj, int statut) = 0;
    // Sets the read mark (0 unread, 1 read) of the row of that message id.
    virtual void changestatus(const QString &id, int status) = 0;
    // Sets the attachment count shown in the rows of that message id.
    virtual void setAttachmentCount(const QString &id, int nbpj) = 0;
};

// A reading window: one message of a folder.
class ReadingWindowView : public RegisteredWindow
{
public:
    // Keeps the folder number, the message id and the registry slot, loads the message and shows the window.
    virtual bool initcreate(int folder, const QString &id, int slot) = 0;
    // The id of the message shown.
    virtual QString messageId() const = 0;
    // The number of the folder it was opened in.
    virtual int folder() const = 0;
};

// A composer: writes one new outbox message.
class ComposerView : public RegisteredWindow
{
public:
    // Keeps the folder number, the outbox message id, the registry slot and the message's per-message
    // database, and prepares the fields. The engine shows the window when this returns true.
    virtual bool InitCreate(int folder, const QString &id, int slot, std::unique_ptr<SqlDatabase> db) = 0;
    // The outbox message id the composer works on.
    virtual QString messageId() const = 0;

    // What a reply fills in, in this order: the patient fields from a received patient header (only when the
    // received text has one), the patient-header box, the quoted text, the sender as recipient in the
    // message's security mode, and the subject (its encoded words decoded).
    virtual void sethprimcontent(const QString &header) = 0;
    virtual void setokentete(bool on) = 0;
    virtual void setcontentstring(const QString &text) = 0;
    virtual void adddest(const QString &kind, const QString &name, const QString &address, int mode) = 0;
    virtual void setsubject(const QString &subject) = 0;
};

// The progress window of an index rebuild ("Création de la base de données"): shown while the rebuild runs,
// it draws every change at once, since the rebuild does not return to the event loop in between.
class ProgressWindowView
{
public:
    virtual ~ProgressWindowView() = default;

    // Shows the window with its bar at 0.
    virtual void Show() = 0;
    // The folder being indexed ("1/4") and the number of its entries, the bar's maximum.
    virtual void setFolder(const QString &text, int maximum) = 0;
    // The bar at the entry's position in its folder, and the id of the message being indexed.
    virtual void setMessage(int position, const QString &id) = 0;
    // Closes the window, which goes with it.
    virtual void Close() = 0;
};

// Makes the windows, with their widgets; the client's window layers implement it. A new window is not yet
// shown, and it lives until it closes: the engine keeps only its address while it is registered. A factory
// that cannot make a kind of window gives null, and no such window opens.
class WindowFactory
{
public:
    virtual ~WindowFactory() = default;

    virtual FolderWindowView *newFolderWindow() = 0;
    virtual ReadingWindowView *newReadingWindow() = 0;
    virtual ComposerView *newComposer() = 0;
    virtual ProgressWindowView *newProgressWindow() = 0;
};
