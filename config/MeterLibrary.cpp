/*
 * Loads the meter library and the user's selection, fills the model's parameter tables from the
 * selected rows, and writes the selection back. ReadCVMLFiles is the entry point: it parses the
 * library into CVMeters and DropDowns, loads the selection into the model (or sets defaults),
 * copies it into the Old* fields and calls CVMLtoACV. WriteCVMLConfigFile writes the file and then
 * calls ReadCVMLFiles again, so through setDefaults the two methods recurse. writingDefaults_
 * limits that to one write, and built_ carries the innermost read's result back out.
 */
#include "config/MeterLibrary.h"

#include "base/ErrorAccounting.h"
#include "base/TextFile.h"
#include "base/Version.h"
#include "config/LineReader.h"

#include <QFileInfo>

#include <algorithm>

namespace {
const QString LibraryName = QStringLiteral("CVML.txt");
const QString SelectionName = QStringLiteral("CVMLConfig.txt");

// Library columns.
enum Column {
    MPID = 0,
    Description = 1,
    IDFnCode = 3,
    IDFirstReg = 4,
    IDRegCount = 5,
    IDFormat = 6,
    IDCode = 7,
    ParamName = 8,
    FnCode = 9,
    FirstReg = 10,
    RegCount = 11,
    NumFormat = 12,
    Units = 13,
    Factor = 14,
    CName = 15,
    CFnCode = 16,
    CFirstReg = 17,
    CRegCount = 18,
    CNumFormat = 19,
    CUnits = 20,
    CFactor = 21,
};

// The library's factors always use "." whatever the machine's locale.
const LocaleFormat LibraryNumbers(QChar('.'));

// Keeps a count taken from the model within 0 to MaxPicks. A negative count then writes or builds
// nothing, and a large one cannot index past the slot arrays.
int clampedCount(int count) {
    return std::clamp(count, 0, MeterLibrary::MaxPicks);
}

// The numbers of one library row; the cumulative and identification ones only when the row
// has a cumulative parameter (column 15) or an identification request (column 3).
struct RowNumbers {
    bool hasCumulative = false, hasID = false;
    int fn = 0, reg = 0, count = 0;
    double factor = 0;
    int cFn = 0, cReg = 0, cCount = 0;
    double cFactor = 0;
    int idFn = 0, idReg = 0, idCount = 0, idCode = 0;
};

// Converts every number the row must have; the first column that does not convert, or -1.
int readNumbers(const QStringList& f, RowNumbers& n) {
    // A non-empty CName marks a cumulative parameter, and a non-empty IDFnCode marks an
    // identification request. When either is absent, its columns are not converted at all.
    n.hasCumulative = !f[CName].isEmpty();
    n.hasID = !f[IDFnCode].isEmpty();
    const bool c = n.hasCumulative;
    const bool id = n.hasID;
    // A null target skips its column, so the optional groups are checked only when present. The
    // order here decides which bad column is reported: whole numbers come first, then factors.
    const std::pair<int, int*> wholes[] = {{FnCode, &n.fn},
                                           {FirstReg, &n.reg},
                                           {RegCount, &n.count},
                                           {CFnCode, c ? &n.cFn : nullptr},
                                           {CFirstReg, c ? &n.cReg : nullptr},
                                           {CRegCount, c ? &n.cCount : nullptr},
                                           {IDFnCode, id ? &n.idFn : nullptr},
                                           {IDFirstReg, id ? &n.idReg : nullptr},
                                           {IDRegCount, id ? &n.idCount : nullptr},
                                           {IDCode, id ? &n.idCode : nullptr}};
    for (const auto& [column, out] : wholes)
        if (out && !parseWhole(f[column], *out)) return column;
    const std::pair<int, double*> reals[] = {{Factor, &n.factor},
                                             {CFactor, c ? &n.cFactor : nullptr}};
    for (const auto& [column, out] : reals)
        if (out && !LibraryNumbers.parseDouble(f[column], *out)) return column;
    return -1;
}
} // namespace

// For example, "1\tA\tB" gives "1" and "A" and then 20 empty fields, because no TAB follows "B".
QStringList MeterLibrary::splitRow(const QString& line) {
    QStringList fields;
    fields.reserve(Fields);
    QStringView rest(line);
    // The result always has exactly Fields entries, so callers can index any column up to CFactor
    // without a size check.
    for (int i = 0; i < Fields; ++i) {
        const qsizetype tab = rest.indexOf(QChar('\t'));
        if (tab < 0) {
            fields.append(QString());
            continue;
        }
        fields.append(rest.left(tab).toString());
        rest = rest.mid(tab + 1);
    }
    return fields;
}

// The form finds a pick again by searching its drop-down for this exact text.
QString MeterLibrary::dropDownText(const QStringList& row) {
    return QChar(' ') + row[MPID] + QStringLiteral(".  ") + row[Description] +
           QStringLiteral(" : ") + row[ParamName] + QStringLiteral(" in ") + row[Units];
}

std::optional<MeterLibrary::Library> MeterLibrary::parseLibrary(const QStringList& lines) {
    int count = 0;
    if (lines.size() < 2 || !parseWhole(lines[1], count) || count < 0 || count > lines.size() - 2)
        return std::nullopt;
    Library lib;
    lib.version = lines[0];
    lib.rows.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r)
        lib.rows.push_back(splitRow(lines[2 + r]));
    return lib;
}

// After the optional version line come WriteUsage, WriteOracle, count and count MPIDs, then
// optionally UnitsTemperature, UnitsSelection and up to count axis lines. A file that ends right
// after the MPIDs is accepted, and the rest keep the struct's defaults.
std::optional<MeterLibrary::SelectionFile> MeterLibrary::parseSelection(const QStringList& lines,
                                                                        const LocaleFormat& fs) {
    SelectionFile s;
    // Files of the old kind have no version line and begin with WriteUsage.
    const bool oldKind = lines.isEmpty() || !lines[0].startsWith(QChar('V'));
    LineReader in(lines, oldKind ? 0 : 1);
    // The tables have ten slots: a count outside 1 to 10 makes the file unreadable.
    if (!in.takeBool(s.WriteUsage, fs) || !in.takeBool(s.WriteOracle, fs) ||
        !in.takeWhole(s.count) || s.count < 1 || s.count > MaxPicks)
        return std::nullopt;
    for (int i = 0; i < s.count; ++i) {
        if (!in.takeText(s.MPIDs[i])) return std::nullopt;
        int number = 0;
        // Only old-kind files are checked. A numeric MPID of 5 or more sets nonStandard, while a
        // non-numeric MPID never does.
        if (oldKind && parseWhole(s.MPIDs[i], number) && number > 4) s.nonStandard = true;
    }
    if (in.atEnd()) return s;
    // Once the units lines begin, both must be whole numbers, or the file is rejected.
    if (!in.takeWhole(s.UnitsTemperature) || !in.takeWhole(s.UnitsSelection)) return std::nullopt;
    // There may be fewer axis lines than picks; axesRead tells the caller how many to copy.
    while (s.axesRead < s.count && in.takeText(s.axes[s.axesRead]))
        ++s.axesRead;
    return s;
}

// Writes the new kind, with a version line, in the order parseSelection reads it. It always
// includes the units and one axis per pick, so a written file reads back complete.
QStringList MeterLibrary::selectionLines(const Model& m) {
    const int count = clampedCount(m.Sel.CVMLConfigCount);
    QStringList out{QStringLiteral("V2.25"), boolText(m.WriteUsage), boolText(m.WriteOracle),
                    QString::number(count)};
    for (int i = 0; i < count; ++i)
        out << m.Sel.CVMLConfig[i];
    out << QString::number(m.UnitsTemperature) << QString::number(m.UnitsSelection);
    for (int i = 0; i < count; ++i)
        out << m.P.ParamAxes[i];
    return out;
}

bool MeterLibrary::ReadCVMLFiles() {
    Model& m = ctx_.m;
    const auto libLines = TextFile::readLines(m.MainDirectory + LibraryName);
    // A file that cannot be read and one that cannot be parsed are handled the same way.
    const auto lib = libLines ? parseLibrary(*libLines) : std::nullopt;
    if (!lib) {
        ctx_.prompts.showMessage(QStringLiteral("Bad or Missing CVML.txt - program terminating."));
        ctx_.events.requestQuit();
        return false;
    }
    CVMLVersion = lib->version;
    CVMeters = lib->rows;
    CVMLCount = static_cast<int>(CVMeters.size());
    DropDowns.clear();
    for (const QStringList& row : CVMeters)
        DropDowns << dropDownText(row);

    const QString path = m.userFile(SelectionName);
    if (QFileInfo::exists(path)) {
        const auto lines = TextFile::readLines(path);
        const auto sel = lines ? parseSelection(*lines, m.FS) : std::nullopt;
        if (sel) {
            m.WriteUsage = sel->WriteUsage;
            m.WriteOracle = sel->WriteOracle;
            m.Sel.CVMLConfigCount = sel->count;
            // Only the slots that were read are overwritten; slots beyond count keep what the
            // model already held.
            std::copy_n(sel->MPIDs.begin(), sel->count, m.Sel.CVMLConfig.begin());
            m.UnitsTemperature = sel->UnitsTemperature;
            m.UnitsSelection = sel->UnitsSelection;
            std::copy_n(sel->axes.begin(), sel->axesRead, m.P.ParamAxes.begin());
            if (sel->nonStandard)
                ctx_.prompts.showMessage(
                    QStringLiteral("You have been logging non-standard meters - ") + m.CRLF +
                    QStringLiteral("Please redefine your meter/parameter selection") + m.CRLF +
                    QStringLiteral("If in doubt please contact ") + QStringLiteral("Zelmark"));
        } else if (m.UnattendedStart) {
            // Nobody is there to be told the user's pick was replaced: the file is kept for
            // mending, and the unattended start reads it again at its next try.
            return false;
        } else {
            ctx_.prompts.showMessage(QStringLiteral("CVMLConfig file error - default values set."));
            // When the defaults were written, the write's own nested read has already rebuilt
            // everything, so its result is returned and this read stops. If the write failed, or
            // this is the nested read, the code falls through and builds from the defaults in
            // memory.
            if (setDefaults()) return built_;
        }
    } else {
        ctx_.prompts.showMessage(QStringLiteral("CVMLConfig file missing - default values set."));
        if (setDefaults()) return built_;
    }

    // The Old* copies keep the selection as it was read.
    m.Sel.OldCVMLConfig = m.Sel.CVMLConfig;
    m.Sel.OldCVMLConfigCount = m.Sel.CVMLConfigCount;
    m.Sel.OldWriteUsage = m.WriteUsage;
    m.Sel.OldWriteOracle = m.WriteOracle;
    built_ = CVMLtoACV();
    // Slot 0 holds the first pick, so its logged units become the flow units.
    m.ZLMFlowUnits = m.P.ParamUnitsLoggeds[0];
    return built_;
}

bool MeterLibrary::setDefaults() {
    Model& m = ctx_.m;
    m.WriteUsage = true;
    m.WriteOracle = false;
    m.Sel.CVMLConfigCount = 1;
    m.Sel.CVMLConfig[0] = QStringLiteral("1");
    m.UnitsTemperature = 20;
    m.UnitsSelection = 0;
    m.P.ParamAxes[0] = QStringLiteral("L");
    // Writing re-reads the file, which finishes this read. Should that read find the file
    // unusable again it must not write once more: only the outermost read writes.
    if (writingDefaults_) return false;
    // The flag is cleared whatever the write returned, so a later read can write defaults again.
    writingDefaults_ = true;
    const bool reread = WriteCVMLConfigFile();
    writingDefaults_ = false;
    return reread;
}

bool MeterLibrary::WriteCVMLConfigFile() {
    Model& m = ctx_.m;
    // Nothing in the model marks the save until the file has been written.
    if (!TextFile::writeLines(m.userFile(SelectionName), selectionLines(m))) {
        ctx_.prompts.showMessage(QStringLiteral("Could not write ") + SelectionName + m.CRLF +
                                 QStringLiteral("Meter / Parameter Selection not saved"));
        return false;
    }
    // ConfigWritten tells the form's close handler that the change was saved. The re-read then
    // rebuilds the tables from the file just written.
    m.Sel.ConfigWritten = true;
    WriteDiagnosticFile();
    ReadCVMLFiles();
    return true;
}

// This is a linear search; if MPIDs repeat, the first row wins.
int MeterLibrary::RowForMPID(const QString& mpid) const {
    for (size_t r = 0; r < CVMeters.size(); ++r)
        if (CVMeters[r][MPID] == mpid) return static_cast<int>(r);
    return -1;
}

// Tells the user, logs the error, asks the application to quit, and then lets pending events run.
// It always returns false, so callers can return its result directly.
bool MeterLibrary::failBuilding(const QString& message, const QString& MyValue,
                                const QString& detail) {
    ctx_.prompts.showMessage(message);
    WriteErrors(ctx_, MyValue, detail, ErrorLevel::Counted);
    ctx_.events.requestQuit();
    ctx_.events.processEvents();
    return false;
}

// Slots are filled in selection order. The first failing pick stops the build, and the slots
// before it stay filled.
bool MeterLibrary::CVMLtoACV() {
    Model& m = ctx_.m;
    ParamTables& p = m.P;
    const QString crlf = m.CRLF;
    for (int i = 0; i < clampedCount(m.Sel.CVMLConfigCount); ++i) {
        const int r = RowForMPID(m.Sel.CVMLConfig[i]);
        // A selected MPID that the library lacks makes the whole selection unusable, so the user
        // is told to delete the file.
        if (r < 0) {
            return failBuilding(QStringLiteral("Error in CVMLConfig.txt in ") + crlf +
                                    m.UsersDirectory + crlf +
                                    QStringLiteral("Delete this file and rebuild Meter / "
                                                   "Parameter Selection") +
                                    crlf + QStringLiteral("Application will now terminate"),
                                QStringLiteral("Error in CVMLConfig.txt "), m.UsersDirectory);
        }
        const QStringList& f = CVMeters[static_cast<size_t>(r)];
        RowNumbers n;
        const int bad = readNumbers(f, n);
        if (bad >= 0) {
            // The row is shown one-based, so index 0 reads as row 1.
            return failBuilding(QStringLiteral("Error in CVML.txt: row ") + QString::number(r + 1) +
                                    QStringLiteral(" (MPID ") + f[MPID] +
                                    QStringLiteral(") has no valid number in column ") +
                                    QString::number(bad) + crlf +
                                    QStringLiteral("Application will now terminate"),
                                QStringLiteral("Error in CVML.txt "),
                                QStringLiteral("row ") + QString::number(r + 1));
        }

        p.ParamMPTypes[i] = f[MPID];
        p.ParamMPDesc[i] = f[Description];
        p.ParamMPParam[i] = f[ParamName];
        p.ParamMPUnits[i] = f[Units];
        // For example, "Flow" and "l/s" give "Flow {l/s}".
        p.ParamNames[i] = f[ParamName] + QStringLiteral(" {") + f[Units] + QChar('}');
        p.ParamFnCodes[i] = n.fn;
        p.Param1stRegs[i] = n.reg;
        p.ParamRegCounts[i] = n.count;
        p.ParamNumFormats[i] = f[NumFormat];
        // The factor is narrowed from double to float for the table.
        p.ParamFactors[i] = static_cast<float>(n.factor);
        p.ParamUnitsLoggeds[i] = f[Units];
        if (n.hasCumulative) {
            p.ParamCNames[i] = f[CName] + QStringLiteral(" {") + f[CUnits] + QChar('}');
            p.ParamCFnCodes[i] = n.cFn;
            p.ParamC1stRegs[i] = n.cReg;
            p.ParamCRegCounts[i] = n.cCount;
            p.ParamCNumFormats[i] = f[CNumFormat];
            p.ParamCUnitsLoggeds[i] = f[CUnits];
            p.ParamCFactors[i] = static_cast<float>(n.cFactor);
        } else {
            // An empty cumulative name marks the slot as having none; the other cumulative fields
            // keep whatever they held.
            p.ParamCNames[i].clear();
        }
        if (n.hasID) {
            p.ParamIDFnCodes[i] = n.idFn;
            p.ParamID1stRegs[i] = n.idReg;
            p.ParamIDRegCounts[i] = n.idCount;
            p.ParamIDFormats[i] = f[IDFormat];
            p.ParamIDCodes[i] = n.idCode;
        } else {
            // A function code of 0 marks the slot as having no identification request.
            p.ParamIDFnCodes[i] = 0;
        }
    }
    return true;
}

// Appends a block with a timestamp, the versions, the two options as -1 or 0, the units, the count
// and each pick followed by a TAB.
void MeterLibrary::WriteDiagnosticFile() {
    const Model& m = ctx_.m;
    auto flag = [](bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); };
    const int count = clampedCount(m.Sel.CVMLConfigCount);
    QStringList lines{QStringLiteral("Updated:       ") +
                          ctx_.now().toString(QStringLiteral("dd:MM:yyyy:hh:mm:ss")),
                      QStringLiteral("S/W Version:   ") + VersionText(),
                      QStringLiteral("CVML Version:   2.22"),
                      QStringLiteral("Device Config Values:"),
                      QStringLiteral("WriteUsage: ") + flag(m.WriteUsage),
                      QStringLiteral("WriteOracle: ") + flag(m.WriteOracle),
                      QStringLiteral("UnitsSelection: ") + QString::number(m.UnitsSelection),
                      QStringLiteral("UnitsTemperature: ") + QString::number(m.UnitsTemperature),
                      QString::number(count)};
    for (int i = 0; i < count; ++i)
        lines << m.Sel.CVMLConfig[i] + QChar('\t');
    ctx_.appendDiagnostics(lines);
}
