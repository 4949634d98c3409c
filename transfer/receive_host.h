#pragma once

#include <QString>

// What a receive run needs around it: the store that names, processes and indexes each stored inbox message,
// the status file, and the user's view of the run. The engine provides it.
class ReceiveHost
{
public:
    virtual ~ReceiveHost() = default;

    // Makes a new, empty message directory in the folder directory under a new message id with the counter
    // as its last piece, and returns the id; the counter is left past the id used. The empty text when the
    // directory cannot be made.
    virtual QString createMessageDirectory(const QString &folderDir, int &counter) = 0;
    // Makes the readable forms of a stored inbox message; false when a file could not be read or written.
    virtual bool processMessage(const QString &id) = 0;
    // Adds a stored inbox message directory to the index (and to an open inbox window); false when its row
    // could not be committed.
    virtual bool indexMessage(const QString &messageDir) = 0;
    // The status file: -1 while collecting, then the number of messages received.
    virtual void writesemaphore(int n) = 0;
    // Brings the inbox window to the front, opening it when needed.
    virtual void showInbox() = 0;
    virtual void statusmessage(const QString &text) = 0;
    virtual void statusball(bool on) = 0;
    virtual void beep() = 0;
};
