/*
 * Test helpers: turning a filesystem path into a QString, and running the sqlite3 tool to
 * completion for its output.
 */
#include "platform/testing/testsupport.h"

#include <QProcess>

namespace qtest {

QString qpath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

QString sqliteCli(const QString &file, const QString &sql)
{
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), {file, sql});
    cli.waitForFinished();
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

} // namespace qtest
