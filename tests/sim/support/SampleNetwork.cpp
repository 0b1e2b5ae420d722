/*
 * Builds the text of a two-row test meter library, padding each row to 22 tab-ended fields.
 */
#include "sim/support/SampleNetwork.h"

namespace {
QString row(const QStringList& fields) {
    QString line;
    for (const QString& f : fields)
        line += f + '\t';
    // The pressure row has 15 fields, so 7 more tabs follow it; the flow row already has 22.
    for (qsizetype i = fields.size(); i < 22; ++i)
        line += '\t';
    return line;
}
} // namespace

QStringList sampleLibraryLines() {
    return {"CVML test library", "2",
            row({"1", "ZLM Flow Meter", "1",   "",      "",  "",  "",  "",  "Flow", "4", "0", "1",
                 "F", "scfm",           "0.1", "Usage", "4", "1", "2", "F", "scf",  "1"}),
            row({"2", "Pressure Meter", "5", "3", "100", "1", "N", "77", "Pressure", "3", "10", "2",
                 "E", "bar", "1"})};
}
