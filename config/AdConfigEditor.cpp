/*
 * Loads, converts, checks and saves the adapter configuration file in the users directory, keeping
 * the editor's copy of its values (adapters, log interval and economy, time-outs) and the per-row
 * grid addresses. ReadConfigFile reads the file, and when it finds the old layout it converts
 * every old-layout candidate file before reading again. WriteConfigFile refuses while any validity
 * check fails, backs up the current file, writes the new one, marks the parameter slots the
 * adapters use and appends a diagnostic record. The read and the conversion both copy the
 * time-outs into the model as well as the editor.
 */
#include "config/AdConfigEditor.h"

#include "base/TextFile.h"
#include "base/Version.h"
#include "config/AdConfigFile.h"
#include "config/AdapterGrid.h"
#include "config/LineReader.h"
#include "config/LogIntervalCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace AdConfigFile;

namespace {
const QString ConfigFileError = QStringLiteral("Config File error");
const QString ConfigFileEmpty = QStringLiteral("Config file empty.  Set all values.");
} // namespace

// Restores the defaults of an empty editor: one minute, economy 0, both flags valid; ConfigValid
// and ConfigChanged are left as they are.
void AdConfigEditor::reset() {
    CAds.clear();
    LogInterval = QStringLiteral("1");
    LogIntUnits = QStringLiteral("minutes");
    LogEcon = QStringLiteral("0");
    LogIntervalValid = true;
    LogEconValid = true;
    AdAddrs.fill(QString());
    SelectAdItems.clear();
    OldSelectAdIndex = 0;
}

// Matches the wanted names, the current file, its backup and adconfig0.txt to adconfig99.txt,
// case-insensitively against the files in the users directory. The result keeps the directory's
// own spelling and follows the order of the wanted list.
QStringList AdConfigEditor::oldLayoutCandidates() const {
    const QStringList present = QDir(ctx_.m.UsersDirectory).entryList(QDir::Files, QDir::Name);
    QStringList wanted{Name.toLower(), BackupName.toLower()};
    for (int n = 0; n <= 99; ++n)
        wanted << QStringLiteral("adconfig%1.txt").arg(n);
    QStringList found;
    for (const QString& name : wanted)
        for (const QString& file : present)
            if (file.toLower() == name) found << file;
    return found;
}

bool AdConfigEditor::ReadConfigFile() {
    Model& m = ctx_.m;
    const QString path = m.userFile(Name);
    ConfigValid = false;
    using Found = Reading::Found;
    Reading reading = read(path, m.FS, m.P.ParamUnitsLoggeds[0]);
    // A missing file returns false with no message; an empty one is told to the user.
    if (reading.found == Found::Missing) return false;
    if (reading.found == Found::Empty) {
        ctx_.prompts.showMessage(ConfigFileEmpty);
        return false;
    }
    if (reading.found == Found::OldLayout) {
        // Starts true, so only a candidate spelt exactly as Name can make the read fail here; the
        // other conversions show their own messages without stopping it.
        bool currentConverted = true;
        for (const QString& file : oldLayoutCandidates()) {
            const bool ok = ReformatConfigFile(file);
            if (file == Name) currentConverted = ok;
        }
        if (!currentConverted) return false; // the conversion has said why
        // Read again because the conversion has rewritten the file; if it still is not the current
        // layout, the check below reports a config error.
        reading = read(path, m.FS, m.P.ParamUnitsLoggeds[0]);
    }
    if (reading.found != Found::Current) {
        ctx_.prompts.showMessage(ConfigFileError);
        return false;
    }
    const Contents& c = reading.contents;
    // A file without adapters cannot be edited from: it is as good as an empty one.
    if (c.Ads.empty()) {
        ctx_.prompts.showMessage(ConfigFileEmpty);
        return false;
    }

    // Turns the stored interval into the value and unit the form shows.
    const LogIntervalShown shown = showLogInterval(c.logInterval());
    CAds = c.Ads;
    LogInterval = QString::number(shown.value);
    LogIntUnits = shown.unit;
    LogEcon = c.LogEcon;
    m.COMRTO = OldCOMRTO = c.COMRTO;
    m.TCPRTO = OldTCPRTO = c.TCPRTO;

    AdAddrs.fill(QString());
    SelectAdItems.clear();
    // The first two characters of each address entry are compared with every grid row's prefix,
    // rows 1 to GridRows, so entry 0 of AdAddrs stays empty. A later adapter with the same prefix
    // overwrites the row. Every adapter, deleted ones included, goes into the selection list in
    // file order.
    for (const Ad& ad : CAds) {
        const QString prefix = ad.AddressEntry.left(2);
        for (int row = 1; row <= GridRows; ++row)
            if (prefix == AdapterGrid::prefix(row)) AdAddrs[row] = ad.address();
        SelectAdItems << ad.AddressEntry;
    }
    OldSelectAdIndex = 0;
    LogIntervalValid = true;
    LogEconValid = true;
    ConfigChanged = false;
    ConfigValid = true;
    return true;
}

bool AdConfigEditor::ReformatConfigFile(const QString& fileName) {
    Model& m = ctx_.m;
    const QString path = m.userFile(fileName);
    if (!QFileInfo::exists(path)) {
        ctx_.prompts.showMessage(QStringLiteral("File ") + fileName + QStringLiteral(" not found"));
        return false;
    }
    const auto lines = TextFile::readLines(path);
    // A file whose first line already equals Version counts as converted, and none of the editor's
    // or model's values change.
    if (lines && lines->value(0) == Version) return true;
    const auto old = lines ? parseOld(*lines, m.FS) : std::nullopt;
    if (!old) {
        ctx_.prompts.showMessage(ConfigFileError);
        return false;
    }
    if (!TextFile::writeLines(path, format(old->LogInterval, old->LogEcon, old->COMRTO, old->TCPRTO,
                                           old->Ads, m.FS))) {
        ctx_.prompts.showMessage(QStringLiteral("Could not rewrite ") + fileName +
                                 QStringLiteral(" - it is left in the old format"));
        return false;
    }
    // Each successful conversion overwrites these. When ReadConfigFile converts several files, its
    // later read replaces the editor values and time-outs, but WriteOracle and the unit schemes
    // keep those of the last file converted.
    CAds = old->Ads;
    LogInterval = old->LogInterval;
    LogEcon = old->LogEcon;
    m.COMRTO = OldCOMRTO = old->COMRTO;
    m.TCPRTO = OldTCPRTO = old->TCPRTO;
    m.WriteOracle = old->WriteOracle;
    m.FlowUnitsScheme = old->FlowUnitsScheme;
    m.PressUnitsScheme = old->PressUnitsScheme;
    ctx_.appendDiagnostics({fileName + QStringLiteral(" Reformatted")});
    return true;
}

bool AdConfigEditor::backUpConfigFile() {
    const QString config = ctx_.m.userFile(Name);
    const QString backup = ctx_.m.userFile(BackupName);
    // The old backup is removed first because QFile::copy does not replace an existing file. With
    // no config file yet, the result is true and nothing is copied.
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) return false;
    return !QFileInfo::exists(config) || QFile::copy(config, backup);
}

QStringList AdConfigEditor::errors() const {
    QStringList found;
    auto check = [&found](bool passed, const char* message) {
        if (!passed) found << QString::fromLatin1(message);
    };
    check(LogIntervalValid && logIntervalCode(LogInterval, LogIntUnits).has_value(),
          "Log interval invalid");
    check(LogEconValid, "Log economy invalid");
    check(AdAddrsValid, "Adapter addresses invalid");
    check(LabelsValid, "Labels invalid - duplicates");
    // all_of is true on an empty list, so no adapters at all also gives this message.
    check(!std::all_of(CAds.begin(), CAds.end(), [](const Ad& ad) { return ad.isDeleted(); }),
          "No valid adapters - all DELETED!");
    return found;
}

bool AdConfigEditor::WriteConfigFile() {
    Model& m = ctx_.m;
    const QStringList found = errors();
    // Every failed check is shown in turn before the write is refused.
    ConfigValid = found.isEmpty();
    for (const QString& error : found)
        ctx_.prompts.showMessage(error);
    if (!ConfigValid) return false;
    // Always holds a value here, since errors() fails whenever the interval gives no code.
    const std::optional<int> code = logIntervalCode(LogInterval, LogIntUnits);

    // The backup comes first; if it cannot be made, the configuration file is not touched.
    if (!backUpConfigFile()) {
        ctx_.prompts.showMessage(QStringLiteral("Could not copy ") + Name + QStringLiteral(" to ") +
                                 BackupName + QStringLiteral(" - Config file not written"));
        return false;
    }
    // Written through a temporary file: a failure leaves the previous file in place.
    if (!TextFile::writeLines(m.userFile(Name), format(QString::number(*code), LogEcon, m.COMRTO,
                                                       m.TCPRTO, CAds, m.FS))) {
        ctx_.prompts.showMessage(QStringLiteral("Could not write ") + Name +
                                 QStringLiteral(" - the previous configuration is kept"));
        return false;
    }

    // Clears only ParamInUse; ParamCInUse is only ever set here. A slot is marked when its type is
    // among the first MeterCount types of any adapter, deleted ones included. A negative count
    // counts as 0, so with MeterCount 2 and types {A, B, C}, only A and B mark slots.
    m.P.ParamInUse.fill(false);
    for (const Ad& ad : CAds)
        for (const QString& type : ad.MPType.mid(0, std::max(ad.MeterCount, 0)))
            for (int slot = 0; slot < ParamSlots; ++slot)
                if (m.P.ParamMPTypes[slot] == type)
                    m.P.ParamInUse[slot] = m.P.ParamCInUse[slot] = true;

    ctx_.prompts.showMessage(QStringLiteral("Configuration Updated"));
    ConfigUpdated = true;
    WriteDiagnosticFile();
    return true;
}

void AdConfigEditor::WriteDiagnosticFile() {
    const Model& m = ctx_.m;
    QStringList lines{QStringLiteral("Updated:       ") + ctx_.timestamp(),
                      QStringLiteral("S/W Version:   ") + VersionText(),
                      QStringLiteral("Config File Values:"),
                      QStringLiteral("  Log Interval: ") + LogInterval,
                      QStringLiteral("  Log Economy: ") + LogEcon,
                      QStringLiteral("  COMRTO: ") + QString::number(m.COMRTO),
                      QStringLiteral("  TCPRTO: ") + QString::number(m.TCPRTO),
                      LIWarningShowing ? QStringLiteral("Log Interval Warning")
                                       : QStringLiteral("Log Interval OK")};
    // The clamp and sizeMeters act on a copy, leaving CAds unchanged. Each adapter gives five
    // lines, then five more per meter.
    for (Ad ad : CAds) {
        ad.MeterCount = std::max(ad.MeterCount, 0);
        ad.sizeMeters();
        lines << ad.AdType << ad.AddressEntry << ad.LocalPublic << boolText(ad.AdConfigured)
              << QString::number(ad.MeterCount);
        for (int k = 0; k < ad.MeterCount; ++k)
            lines << ad.MPType[k] << QString::number(ad.Number[k]) << m.FS.plain(ad.LLim[k])
                  << m.FS.plain(ad.ULim[k]) << ad.MLabel[k];
    }
    ctx_.appendDiagnostics(lines);
}

bool AdConfigEditor::SetUpPLDiagnostic() {
    return TextFile::ensureExists(ctx_.diagnosticsPath());
}
