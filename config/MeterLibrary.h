#pragma once
// The meter library CVML.txt (shipped beside the program, read only) and the user's pick of
// up to ten of its rows, CVMLConfig.txt in the user directory, from which the parameter
// tables of the model are built. These are the selection window's operations, but they need
// no window: the window binds its check boxes to WriteUsage/WriteOracle, its axis
// drop-downs to ParamAxes and its pick drop-downs to DropDowns.

#include "base/AppContext.h"

#include <QStringList>

#include <optional>
#include <vector>

class MeterLibrary {
public:
    static constexpr int Fields = 22; // TAB-terminated fields per library row
    static constexpr int MaxPicks = ParamSlots;

    explicit MeterLibrary(AppContext& ctx) : ctx_(ctx) {}

    // Reads the library and the selection, rebuilds the parameter tables and puts the system's
    // flow units into ZLMFlowUnits. A missing or malformed library ends the program; a missing
    // or unreadable selection is replaced by the defaults, written at once, except that an
    // unattended start leaves an unreadable one as it is and gets false.
    bool ReadCVMLFiles();
    // Writes the selection, appends the diagnostics block, sets ConfigWritten and reads both
    // files again. False, and the user is told, when the file could not be written.
    bool WriteCVMLConfigFile();
    // Fills slots 0 to CVMLConfigCount-1 of the parameter tables from the selected rows. An
    // MPID missing from the library, or a selected row whose numbers do not convert, ends
    // the program.
    bool CVMLtoACV();
    // The 0-based index of the first library row with this MPID; -1 when there is none.
    int RowForMPID(const QString& MPID) const;
    // Appends the selection block to the diagnostics log.
    void WriteDiagnosticFile();

    QString CVMLVersion;
    int CVMLCount = 0;
    std::vector<QStringList> CVMeters; // CVMLCount rows of Fields texts
    QStringList DropDowns;             // one display text per row

    // The file formats, apart from any file or window.
    struct Library {
        QString version;
        std::vector<QStringList> rows;
    };
    static std::optional<Library> parseLibrary(const QStringList& lines);
    // Splits a row into Fields texts: each is the text before the next TAB; once no TAB is
    // left the remaining fields are empty and any text after the last TAB is ignored.
    static QStringList splitRow(const QString& line);
    // " 7.  <description> : <parameter> in <units>"
    static QString dropDownText(const QStringList& row);

    struct SelectionFile {
        bool WriteUsage = true;
        bool WriteOracle = false;
        int count = 0;
        Slots<QString> MPIDs;
        int UnitsTemperature = 20;
        int UnitsSelection = -1;
        int axesRead = 0; // axis lines present, in selection order
        Slots<QString> axes;
        bool nonStandard = false; // an old-kind file with an MPID above 4
    };
    static std::optional<SelectionFile> parseSelection(const QStringList& lines,
                                                       const LocaleFormat& fs);
    static QStringList selectionLines(const Model& m);

private:
    // Sets the default selection and writes it; true when the write re-read the files.
    bool setDefaults();
    bool failBuilding(const QString& message, const QString& MyValue, const QString& detail);

    AppContext& ctx_;
    bool writingDefaults_ = false;
    bool built_ = false; // the last read built the parameter tables
};
