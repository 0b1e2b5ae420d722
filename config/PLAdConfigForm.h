#pragma once
// The configuration window, "Meter / Adapter Configuration": the adapters, the meters on
// each, their limits and labels, the log interval and economy, saved to AdConfig.txt. It
// works on its own copy of the configuration (AdConfigEditor) and writes nothing until the
// user saves; with no configuration yet it leads the user through the first-use steps.

#include "base/AppContext.h"
#include "comms/AdapterAddress.h"
#include "config/AdConfigEditor.h"
#include "config/AdapterGrid.h"
#include "config/MeterLibrary.h"
#include "config/MeterRows.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QWidget;
class TWinPos;
class TZLMLoggerCoreForm;

// The other windows the configuration window starts. One that is not there is left empty,
// and its command stays disabled.
struct ConfigWindowTools {
    std::function<void()> MeasureResponseTimes;
    std::function<void()> NonStandardParities; // the parity window
    // The response-time tool recounts the meters and sets the recommended interval (RMLI).
    std::function<void()> UpdateDropDowns;
    // "Save and start logging": the main window shows itself, goes online and logs.
    std::function<void()> StartLogging;
};

class TPLAdConfigForm : public QWidget {
    Q_OBJECT
public:
    TPLAdConfigForm(AppContext& ctx, TWinPos& winPos, TZLMLoggerCoreForm& comms);
    ~TPLAdConfigForm() override;

    ConfigWindowTools Tools;
    // Enables the commands whose windows are there; call after setting Tools.
    void toolsChanged();

    // Each opening: the grids emptied and the configuration read again.
    void FormShow();
    // Going online disables the window and shows the red warning; offline undoes it.
    void setOnline(bool online);
    // Changes were made that are not in the file.
    bool hasUnsavedChanges() const { return ed_.ConfigChanged && !ed_.ConfigUpdated; }

    void AdAddrsGridEnter();
    void AdAddrsGridExit();
    void AdAddrsGridSelectCell(int row);
    void SelectAdSelect(int index);
    void MetersGridSetEditText(int row, int column);
    // Stores the meters grid into the shown adapter; false (with the messages) when an
    // entry is invalid. clear empties the grid afterwards.
    bool GridToRecords(const QString& entry, bool clear);
    // Shows the adapter with this entry in the meters grid.
    bool RecordstoGrid(const QString& entry);
    void LabelsGridRefresh();
    void LogIntervalExit();
    void LogIntUnitsChange();
    void LogEconExit();
    void RMLIChange();
    void ValuesChanged();
    void CheckGridClick();
    void SaveandExitbtnClick();
    void SaveAndLogBtnClick();
    void ExitNoSavebtnClick();
    void StopQSClick();
    void AutoScanClick();
    // Opens every adapter of the grid once and sets up the NET485 ones not yet set up.
    void TestConnectionsClick();
    void AbortBtnClick() { AbortListVal = true; }

    // The first-use steps that other parts complete: the connection test found every
    // adapter, and a scan filled an empty meters grid.
    void firstUseAdaptersConnected();
    void firstUseMetersFound();

    // The window's copy of the configuration.
    AdConfigEditor& editor() { return ed_; }

    // Controls, with the names the program has always used.
    QLabel* WarnCaption;
    QLabel* PCIPlbl;
    QTableWidget* AdAddrsGrid;
    QCheckBox* AutoConfig485;
    QPushButton* TestConnections;
    QLabel* TryConnectLbl;
    QComboBox* SelectAd;
    QPushButton* AutoScan;
    QPushButton* AbortBtn;
    QRadioButton* AutoAllrb;
    QRadioButton* AutoConfigrb;
    QLabel* LookingFor;
    QCheckBox* QuickScan;        // wait only as long as logging waits for a reply
    QSpinBox *ScanFrom, *ScanTo; // the numbers "Find All" asks
    QProgressBar* ScanBar;       // "number n of 246" and the time left
    QTableWidget* MetersGrid;
    QTableWidget* ScanGrid;
    QTableWidget* LabelsGrid;
    QLabel* DupLabel;
    QPushButton* CheckGrid;
    QLineEdit* LogInterval;
    QComboBox* LogIntUnits;
    QLineEdit* LogEcon;
    QLabel* WriteUsagelbl;
    QLineEdit* RMLI;
    QLineEdit* RMLIDisplay;
    QLabel* RecMinUnits;
    QLabel* LIWarningLabel;
    QLabel* ValidMPs;
    QTableWidget* MPTypeSG;
    QLabel* CParitylbl;
    QPushButton* ExitNoSavebtn;
    QPushButton* SaveandExitbtn;
    QPushButton* SaveAndLogBtn;
    QWidget* Instructions;
    QCheckBox* AddAdapter;
    QCheckBox* ClickAutoScan;
    QCheckBox* AddValues;
    QCheckBox* SaveAndLog;
    QPushButton* StopQS;
    QWidget *ShapeA1, *ShapeA2, *ShapeB1, *ShapeC1, *ShapeC2, *ShapeC3, *ShapeD1;
    QAction* ExitMenuItem;
    QAction* MeasureResponseTimes1;
    QMenu* Parity1;
    QAction* NonStandardParities1;
    QAction* DetectCOMPorts1;
    // Where the meters are, kept in Corvane.ini: each edit is used at once and written.
    QWidget* Locations;
    QTableWidget* ComDevicesGrid; // COM, Device
    QTableWidget* PausesGrid;     // Adapter, Pause ms
    QComboBox* BaudBox;
    QLineEdit* TcpPortEdit;
    QLineEdit* AltAddressEdit;
    QLineEdit* AltPortEdit;
    class TComPortsForm* ComPortsForm; // "Detect COM Ports"

    int OldSelectAdIndex = -1; // the adapter shown in the meters grid, -1 for none
    int Othermeters = 0;
    bool ExitNoSave = false;
    bool SaveAndStartLogging = false;
    bool AbortListVal = false; // "Abort Scan" was pressed
    QString PCIPAddress;       // this computer's address, or "No TCP/IP Connection"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The COM numbers the adapter grid names or Corvane.ini maps, each with its device.
    void showLocations();
    void DetectCOMPortsClick();

private:
    void buildControls();
    QWidget* buildLocations();
    void ComDeviceChanged(int row, int column);
    void PauseChanged(int row, int column);
    // The type column: a choice of TCP or RTU for each network adapter.
    void showAdapterTypes();
    void TcpPortsExit(QLineEdit* edit);
    // Writes where the meters are into Corvane.ini, telling the user when it cannot.
    void saveLocations();
    AdapterGrid::Cells adapterCells() const;
    void showAdapterCells(const AdapterGrid::Cells& cells);
    std::vector<MeterRow> meterRows() const;
    void setMeterRow(int row, const MeterRow& cells);
    void ClearMetersGrid();
    void ClearAdAddrsGrid();
    void ClearLabelsGrid();
    void ClearScanGrid();
    void fillSelectAd(const QStringList& items, const QString& keep);
    void fillParameters();
    void showShapes(std::initializer_list<QWidget*> shown);
    Ad* recordOf(const QString& entry);
    AdapterAddress whereOf(const QString& entry);
    QStringList validMPIDs() const;
    QString shownEntry() const;
    // Says so when the grid holds more than one OTHERMETERS adapter.
    bool oneOtherMetersAtMost();
    // Puts the log settings as edited into the copy that is written.
    void syncEditor();
    bool saveAndClose();
    // Why the configuration cannot be saved as the window stands, one line each.
    QStringList configErrors();

    AppContext& ctx_;
    Model& m_;
    TWinPos& winPos_;
    TZLMLoggerCoreForm& comms_;
    AdConfigEditor ed_;
    MeterLibrary library_;
    AdapterGrid::InUse inUse_{};
    bool filling_ = false;       // cells written by the program, not typed
    bool testing_ = false;       // the connection test is running
    bool inAdapterGrid_ = false; // the adapter grid was entered and not yet committed
    QMetaObject::Connection focusWatch_;
};
