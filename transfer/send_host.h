#pragma once

#include <QString>

// What the SMTP client of a send run needs around it: the engine's completion of a sent outbox entry, and the
// user's view of the run. The engine provides it.
class SendHost
{
public:
    virtual ~SendHost() = default;

    // Every form of the outbox entry went out: the entry moves to the sent folder and the next send starts.
    virtual void MessageSent() = 0;
    virtual void statusmessage(const QString &text) = 0;
    virtual void statusball(bool on) = 0;
    // A modal box with one OK button.
    virtual void messageBox(const QString &text) = 0;
};
