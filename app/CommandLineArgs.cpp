/*
 * Turns the argument list into one action: up to two known switches in either order, with a
 * message that ends the program for other counts and some bad pairs.
 */
#include "app/CommandLineArgs.h"

namespace {
const QString kStartLog = QStringLiteral("/StartLog");
const QString kETrove = QStringLiteral("/eTroveFiles");
} // namespace

CommandLineAction parseCommandLine(const QStringList& params) {
    CommandLineAction a;
    switch (params.size()) {
    case 0:
        break;
    case 1:
        a.startLog = params[0] == kStartLog;
        a.eTroveFiles = params[0] == kETrove;
        break;
    case 2: {
        const QString& first = params[0];
        const QString& second = params[1];
        if ((first == kStartLog && second == kETrove) ||
            (first == kETrove && second == kStartLog)) {
            a.startLog = true;
            a.eTroveFiles = true;
        } else if (first == kStartLog || first == kETrove) {
            a.fatalMessage = QStringLiteral("Invalid command line parameters: ") + first +
                             QStringLiteral(", ") + second;
            a.stopLogFirst = first == kStartLog;
        }
        break;
    }
    default:
        a.fatalMessage = QStringLiteral("Invalid command line parameter count: ") +
                         QString::number(params.size());
    }
    return a;
}
