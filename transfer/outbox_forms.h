#pragma once

#include "platform/outgoingmail.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqlRows;

// What the forms of an outbox entry are made from besides the rows of its per-message database.
struct OutboxEntry
{
    QString directory; // the entry's message directory
    QString id;        // its message id
    QString subject;   // as the user wrote it
    QString from;      // the user's own address
};

// One outgoing form of an entry: the mode text of its recipients and the message for them.
struct OutboxForm
{
    QString mode;
    OutgoingMail mail;
};

// An outbox entry as a send run takes it: the forms still to send, or why it cannot go.
struct OutboxEntryForms
{
    QString id;
    QString subject;
    QList<OutboxForm> forms;
    QString problem; // empty when the entry can go
};

// The outgoing forms of one outbox entry: one for the recipients in clear, one for the S/MIME recipients, one
// for the members of the network, each only when the entry's per-message database has recipients of that
// mode, in that order.
namespace outboxforms {

// The recipients' mode texts of the per-message database.
inline constexpr char kClear[] = "En Clair";
inline constexpr char kSmime[] = "S/MIME";
inline constexpr char kNetwork[] = "ZELVARON";

// The subject of the entry's rows: the first "Subject" row.
QString subject(const SqlRows &infos);
// The modes, in form order, that the rows have recipients of.
QStringList modes(const SqlRows &infos);
// The forms of the modes not in `sent`, built from every row of the entry's "infos" table. The names of the
// attachment files that the forms needed and could not read are added to `unreadable`.
QList<OutboxForm> build(const OutboxEntry &entry, const SqlRows &infos, const QStringList &sent,
                        QStringList &unreadable);

} // namespace outboxforms
