#pragma once

#include "platform/outgoingmail.h"

#include <QList>
#include <QString>

class SqlDatabase;

// What the forms of an outbox entry are made from besides its per-message database.
struct OutboxEntry
{
    QString directory; // the entry's message directory
    QString id;        // its message id
    QString subject;   // as the user wrote it
    QString from;      // the user's own address
};

// The outgoing forms of one outbox entry: one for the recipients in clear, one for the S/MIME recipients, one
// for the members of the network, each only when the entry's per-message database has recipients of that
// mode, in that order.
namespace outboxforms {

// The recipients' mode texts of the per-message database.
inline constexpr char kClear[] = "En Clair";
inline constexpr char kSmime[] = "S/MIME";
inline constexpr char kNetwork[] = "ZELVARON";

QList<OutgoingMail> build(const OutboxEntry &entry, SqlDatabase &infos);

// "=?iso-8859-1?Q?", the text in ISO-8859-1 quoted-printable on one line, "?=": how subjects and attachment
// names go out.
QString wrapped(const QString &text);

} // namespace outboxforms
