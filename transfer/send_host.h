#pragma once

#include "transfer/outbox_forms.h"

#include <QString>

#include <optional>

// What the SMTP client of a send run needs around it: the outbox entries to send, the record of what the
// server accepted, and the user's view of the run. The engine provides it.
class SendHost
{
public:
    virtual ~SendHost() = default;

    // The next outbox entry, in queue order, with the forms it still has to send; nothing once the outbox is
    // worked through. An entry that cannot go says why instead.
    virtual std::optional<OutboxEntryForms> nextEntry() = 0;
    // The server accepted form `mode` of entry `id`; it is recorded before anything else goes, and once
    // every form is, the entry leaves the outbox. Empty, or what the user must be told.
    virtual QString formSent(const QString &id, const QString &mode) = 0;
    virtual void statusmessage(const QString &text) = 0;
    virtual void statusball(bool on) = 0;
    // A modal box with one OK button.
    virtual void messageBox(const QString &text) = 0;
};
