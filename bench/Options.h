#pragma once
// The benchmarks' command-line options: "--name value".

#include <QStringList>

namespace bench {

// The number after `name` among the arguments, or def when it is not given.
inline double option(const QStringList& args, const QString& name, double def) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toDouble() : def;
}

} // namespace bench
