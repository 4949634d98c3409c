#pragma once

#include <QString>

#include <filesystem>

namespace qtest {

QString qpath(const std::filesystem::path &path);

// Runs SQLite's own CLI on a database file: the outside reader of what the client wrote. Its standard
// output, trimmed.
QString sqliteCli(const QString &file, const QString &sql);

} // namespace qtest
