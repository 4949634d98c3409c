#pragma once

#include <QDateTime>
#include <QString>

// Message ids name message directories: local date, "-", local time, "-", a counter
// ("20120305-143501-10000"). Composed messages count from 10000 per run, received ones from 1000 per
// POP3 connection.
namespace messageid {

inline constexpr int kFirstComposedCounter = 10000;
inline constexpr int kFirstReceivedCounter = 1000;

QString format(const QDateTime &when, int counter);

// Makes a new, empty message directory in a folder directory and returns its id. The counter gives the
// id's last piece and is left one past the id used; a name already taken (two connections in one second,
// a clock set back) moves the counter on until the name is free, so a stored message is never reused.
// The empty text when the directory cannot be made.
QString createDirectory(const QString &folderDir, const QDateTime &when, int &counter);

} // namespace messageid
