#pragma once
// Messages that a failing source (a meter, a serial port, a network adapter) would repeat
// at every try: the first of each kind in an outage is written, the rest only counted, and
// the count is told once the source answers again. A meter that fails in a millisecond
// then costs the diagnostics log a few lines per outage, not megabytes a day.

#include <QString>

#include <map>
#include <vector>

class OutageMessages {
public:
    // True when `kind` has not yet been told for `source` in its current outage; otherwise
    // counts one more repeat.
    bool first(const QString& source, const QString& kind);

    struct Held {
        QString source;
        QString kind;
        int repeats = 0; // beyond the one written
    };
    // The source answered: its outage ends. Returns the kinds that repeated.
    std::vector<Held> answered(const QString& source);
    // Every outage still open (a run ends): the kinds that repeated, and all are forgotten.
    std::vector<Held> closeAll();

private:
    std::map<QString, std::map<QString, int>> open_; // source → kind → repeats
};
