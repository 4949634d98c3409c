#pragma once

#include <QString>
#include <QStringList>

// Which forms of an outbox entry the server has already accepted, kept in the entry's own directory so that
// a send that stops part-way (a refused form, a dropped line, a crash) never sends a form a second time: the
// next run sends only the others. One mode text a line ("En Clair", "S/MIME", "ZELVARON").
namespace sentforms {

inline constexpr char kFile[] = "envoi.dat";

// The modes recorded in the message directory; none when nothing was recorded.
QStringList read(const QString &messageDir);
// Replaces the record through a temporary file that is synced and renamed. False when it could not be written.
bool write(const QString &messageDir, const QStringList &modes);

} // namespace sentforms
