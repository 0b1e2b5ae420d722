#pragma once
// The configuration window's copy of AdConfig.txt and the file operations on it: reading
// (converting files of the older layout first), checking and writing, and the configuration
// block of the diagnostics log. The window binds its controls to the public fields: it shows
// AdAddrs in the adapter grid and SelectAdItems in SelectAd after a read, keeps the validity
// flags up to date as the user edits, and sets LIWarningShowing with its interval warning.

#include "base/AppContext.h"

#include <QStringList>

#include <array>
#include <vector>

class AdConfigEditor {
public:
    static constexpr int GridRows = 26; // adapter grid rows 1 to 26, prefixes " A" to " Z"

    explicit AdConfigEditor(AppContext& ctx) : ctx_(ctx) {}

    // The state of a fresh opening: no adapters, interval 1 minute, economy 0, both valid.
    void reset();
    // Reads AdConfig.txt into the copies, converting old-layout files first. False when there
    // is no usable file (the window then starts its first-use sequence); the copies are then
    // left as they were.
    bool ReadConfigFile();
    // Checks the validity flags (each failure shown, in order), keeps the previous file as
    // AdConfigOldFromCV.txt and writes AdConfig.txt. False when nothing was written.
    bool WriteConfigFile();
    // What keeps the configuration from being written, one message each; empty when
    // nothing does.
    QStringList errors() const;
    // Converts one file of the older layout in place; true when it is (now) current.
    bool ReformatConfigFile(const QString& fileName);
    // Appends the configuration block to the diagnostics log.
    void WriteDiagnosticFile();
    // Creates PLDiagnostic.txt in the user directory when missing.
    bool SetUpPLDiagnostic();

    int CAdCount() const { return static_cast<int>(CAds.size()); }

    std::vector<Ad> CAds;
    QString LogInterval = QStringLiteral("1");       // the number, as in its edit box
    QString LogIntUnits = QStringLiteral("minutes"); // "milliseconds" … "hours"
    QString LogEcon = QStringLiteral("0");
    bool LogIntervalValid = true;
    bool LogEconValid = true;
    bool AdAddrsValid = true;
    bool LabelsValid = true;
    bool ConfigValid = false;
    bool ConfigChanged = false;
    bool ConfigUpdated = false;
    bool LIWarningShowing = false; // the window's "Log interval < Recommended Minimum" warning
    int OldCOMRTO = 200;
    int OldTCPRTO = 200;

    // Filled by a successful read for the window to show: the address column of the adapter
    // grid by row (index 1 to 26; 0 unused), the SelectAd items, the item to select.
    std::array<QString, GridRows + 1> AdAddrs;
    QStringList SelectAdItems;
    int OldSelectAdIndex = 0;

private:
    // The old-layout files of the user directory, matched without regard to letter case:
    // AdConfig.txt, AdConfigOldFromCV.txt and the archived AdConfig0.txt to AdConfig99.txt.
    QStringList oldLayoutCandidates() const;
    bool backUpConfigFile();

    AppContext& ctx_;
};
