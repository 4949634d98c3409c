// The benchmarks' options, "--name value" anywhere on the command line.
#pragma once

#include <QString>
#include <QStringList>

namespace bench {

// The value after name, or fallback when name is not given or ends the command line.
inline QString option(const QStringList &args, const QString &name, const QString &fallback)
{
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

} // namespace bench
