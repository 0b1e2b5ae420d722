// The configuration window offscreen, as a user meets it: opened on a user directory,
// edited cell by cell, saved, and the file read back.
#include "config/PLAdConfigForm.h"

#include "base/WinPos.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/ComPortsForm.h"
#include "sim/support/SocatPair.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Written as CVMLConfig.txt in the user directory by the fixture; its values are not checked here.
const QStringList kSelection{"V2.25", "TRUE", "FALSE", "2", "1", "30", "20", "0", "L", "R"};
const QStringList kConfig{"Ad2.nn",  "-2000", "1",     "200",    "200",
                          "2",       "TCP",   "Local", "TRUE",   " A : 10.0.0.5",
                          "2",       "1",     "1",     "20",     "95",
                          "A001_1",  "30",    "2",     "-10000", "10000",
                          "A002_30", "COM",   "Local", "TRUE",   " B : COM3",
                          "1",       "1",     "5",     "0",      "100",
                          "A005_1"};

// Members are built in declaration order: the directory, the app on its path, the window-position
// store, the comms form, then the configuration form that takes all of them.
class PLAdConfigFormTest : public ::testing::Test {
protected:
    // The CVML file is written in the constructor body, after form is built; the form reads its
    // files when shown, in open().
    PLAdConfigFormTest() {
        app.m.MainDirectory = sourceFile("data") + '/';
        dir.write("CVMLConfig.txt", kSelection);
    }
    // An empty list writes no AdConfig.txt; with none in the directory the form opens as a first
    // use.
    void open(const QStringList& config = kConfig) {
        if (!config.isEmpty()) dir.write("AdConfig.txt", config);
        form.show();
    }
    // A cell with no item reads as an empty string.
    QString meterCell(int row, int col) const {
        const QTableWidgetItem* i = form.MetersGrid->item(row, col);
        return i ? i->text() : QString();
    }
    // Sets the text directly, as a finished edit would leave it, creating the item when the cell
    // has none; no editor is opened.
    void type(QTableWidget* grid, int row, int col, const QString& text) {
        QTableWidgetItem* i = grid->item(row, col);
        if (!i) grid->setItem(row, col, i = new QTableWidgetItem);
        i->setText(text);
    }
    // Adapter rows are counted from 1 here: adapterCell(1) is grid row 0, whose column 1 holds the
    // address.
    QString adapterCell(int row) const { return form.AdAddrsGrid->item(row - 1, 1)->text(); }

    TempDir dir;
    TestApp app{dir.path()};
    TWinPos winPos{app.prompts};
    TZLMLoggerCoreForm comms{app.ctx};
    TPLAdConfigForm form{app.ctx, winPos, comms};
};

TEST_F(PLAdConfigFormTest, AnEditedLimitAndLabelAreSavedExactlyAndShownAgain) {
    open();
    EXPECT_EQ(form.windowTitle(), "Meter / Adapter Configuration");
    EXPECT_EQ(adapterCell(1), "10.0.0.5");
    EXPECT_EQ(adapterCell(2), "COM3");
    EXPECT_EQ(form.LogInterval->text(), "2");
    EXPECT_EQ(form.LogIntUnits->currentText(), "seconds");
    EXPECT_FALSE(form.Instructions->isVisible());
    // Selecting adapter 1 fills the meters grid with A's meters.
    form.AdAddrsGridSelectCell(1);
    ASSERT_EQ(meterCell(0, 4), "A001_1");
    EXPECT_EQ(meterCell(1, 2), "") << "no limit is an empty cell";
    // Column 3 of the first meter goes to entry 14 of the file and column 4, the label, to entry
    // 15.
    type(form.MetersGrid, 0, 3, "1000000");
    type(form.MetersGrid, 0, 4, "Comp1");
    form.SaveandExitbtnClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(app.prompts.messages, QStringList{"Configuration Updated"});

    // The file is rewritten as UTF-8 lines each ended by CR LF, with only those two entries
    // changed.
    QStringList expected = kConfig;
    expected[14] = "1000000";
    expected[15] = "Comp1";
    QByteArray bytes;
    for (const QString& line : expected)
        bytes += line.toUtf8() + "\r\n";
    EXPECT_EQ(dir.readRaw("AdConfig.txt"), bytes);

    // Showing the form again reads the file back.
    form.show(); // a new opening shows what was saved
    form.AdAddrsGridSelectCell(1);
    EXPECT_EQ(meterCell(0, 3), "1000000");
    EXPECT_EQ(meterCell(0, 4), "Comp1");
}

TEST_F(PLAdConfigFormTest, TypedAddressesAndMetersFollowTheRules) {
    open();
    // Entering and leaving the grid brackets the edits, which are checked on exit: "com 4" becomes
    // "COM4", and "o9" is cleared with a message.
    form.AdAddrsGridEnter();
    type(form.AdAddrsGrid, 2, 1, "com 4");
    type(form.AdAddrsGrid, 3, 1, "o9");
    form.AdAddrsGridExit();
    EXPECT_EQ(adapterCell(3), "COM4");
    EXPECT_EQ(adapterCell(4), "");
    EXPECT_EQ(app.prompts.messages,
              QStringList{"OTHERMETERS function suspended - please contact Zelmark"});
    // Three adapters in the chooser: A, B and the new C.
    EXPECT_EQ(form.SelectAd->count(), 3);

    // Meter 5 on the new adapter C: its label follows the number and the MPID.
    form.AdAddrsGridSelectCell(3);
    ASSERT_EQ(form.SelectAd->currentText(), " C : COM4");
    // The label is built from the meter number, as "005", then "_" and the MPID: 5 gives "C005",
    // and MPID 1 makes it "C005_1".
    type(form.MetersGrid, 0, 0, "5");
    EXPECT_EQ(meterCell(0, 4), "C005");
    type(form.MetersGrid, 0, 1, "1");
    EXPECT_EQ(meterCell(0, 4), "C005_1");
    // Its limits left empty mean none; the label list takes it in.
    form.CheckGridClick();
    // The new adapter is the last one in the editor's list.
    const Ad& c = form.editor().CAds.back();
    ASSERT_EQ(c.MeterCount, 1);
    EXPECT_EQ(c.LLim[0], NoLowerLimit);
    // Four label rows: the three meters of kConfig and the new one.
    EXPECT_EQ(form.LabelsGrid->rowCount(), 4);
}

TEST_F(PLAdConfigFormTest, ANetworkAdaptersTypeIsChosenAndSaved) {
    open();
    // The COM adapter's type is a plain cell; only the network adapter gets a chooser.
    EXPECT_EQ(form.AdAddrsGrid->item(1, 2)->text(), "COM");
    auto* choice = qobject_cast<QComboBox*>(form.AdAddrsGrid->cellWidget(0, 2));
    ASSERT_TRUE(choice) << "no type to choose for the network adapter";
    EXPECT_EQ(choice->currentText(), "TCP");
    choice->setCurrentText("RTU");
    // activated is emitted by hand because Qt sends it only on a user's choice, not on
    // setCurrentText.
    emit choice->activated(choice->currentIndex());
    form.SaveandExitbtnClick();
    EXPECT_EQ(app.prompts.messages, QStringList{"Configuration Updated"});
    QStringList expected = kConfig;
    expected[6] = "RTU";
    // Only entry 6, the type, differs.
    EXPECT_EQ(dir.lines("AdConfig.txt"), expected);

    form.show(); // a new opening shows it, and a new address keeps it
    choice = qobject_cast<QComboBox*>(form.AdAddrsGrid->cellWidget(0, 2));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->currentText(), "RTU");
    // Retyping the address changes the adapter's address, but the type chosen stays.
    form.AdAddrsGridEnter();
    type(form.AdAddrsGrid, 0, 1, "10.0.0.6");
    form.AdAddrsGridExit();
    EXPECT_EQ(form.editor().CAds[0].AdType, "RTU");
}

TEST_F(PLAdConfigFormTest, AFullDiskKeepsTheWindowOpenWithTheEdits) {
    open();
    const QByteArray before = dir.readRaw("AdConfig.txt");
    form.AdAddrsGridSelectCell(1);
    type(form.MetersGrid, 0, 3, "1000000"); // the new file is longer than the old
    type(form.MetersGrid, 0, 4, "Comp1");
    struct Row {
        qint64 room; // the size a file may grow to
        QString told;
    };
    // With 8 bytes the backup copy of the old file fails first; with room equal to the old file's
    // size the backup fits but the longer new file does not, and the old file is kept.
    const Row rows[] = {
        {8, "Could not copy AdConfig.txt to AdConfigOldFromCV.txt - Config file not written"},
        {before.size(), "Could not write AdConfig.txt - the previous configuration is kept"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.told.toStdString());
        app.prompts.messages.clear();
        {
            // The size limit holds only inside this block, so the next save has room again.
            const FileSizeLimit full(static_cast<rlim_t>(r.room));
            form.SaveandExitbtnClick();
        }
        EXPECT_EQ(app.prompts.messages, QStringList{r.told});
        // In both rows the window stays open with the edit and the unsaved flag.
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(meterCell(0, 4), "Comp1");
        EXPECT_TRUE(form.hasUnsavedChanges());
        EXPECT_EQ(dir.readRaw("AdConfig.txt"), before);
    }
    // Room again: the same edits are saved.
    app.prompts.messages.clear();
    form.SaveandExitbtnClick();
    EXPECT_EQ(app.prompts.messages, QStringList{"Configuration Updated"});
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(dir.lines("AdConfig.txt").contains("Comp1"));
}

// The second and third meters share the label B1; the form counts one duplicate and marks row 1 of
// the labels grid with "*".
TEST_F(PLAdConfigFormTest, DuplicateLabelsRefuseTheSaveAndNothingIsWritten) {
    QStringList config = kConfig;
    config[15] = "b1";
    config[20] = "B1";
    config[30] = "B1";
    open(config);
    EXPECT_EQ(form.DupLabel->text(), "1");
    EXPECT_EQ(form.LabelsGrid->item(1, 1)->text(), "*");
    form.AdAddrsGridSelectCell(1);
    type(form.MetersGrid, 0, 2, "21"); // a change, so the save is attempted
    const QByteArray before = dir.readRaw("AdConfig.txt");
    form.SaveandExitbtnClick();
    EXPECT_EQ(app.prompts.messages, QStringList{"Labels invalid - duplicates"});
    // The file is left byte for byte as it was.
    EXPECT_EQ(dir.readRaw("AdConfig.txt"), before);
    // Open with the edits, to mend the labels: closed, they were lost without a word.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.hasUnsavedChanges());
}

TEST_F(PLAdConfigFormTest, TheRecommendedMinimumIsShownInTheIntervalsUnit) {
    open();
    form.LogIntUnits->setCurrentText("seconds");
    // 2500 ms shows as 2.5 with seconds as the unit.
    form.RMLI->setText("2500");
    EXPECT_EQ(form.RMLIDisplay->text(), "2.5");
    EXPECT_EQ(form.RecMinUnits->text(), " seconds");
    // An interval of 2 s is below the recommended 2.5 and shows the warning; 3 hides it; 0 is
    // refused.
    form.LogInterval->setText("2");
    form.LogIntervalExit();
    EXPECT_TRUE(form.LIWarningLabel->isVisible());
    form.LogInterval->setText("3");
    form.LogIntervalExit();
    EXPECT_FALSE(form.LIWarningLabel->isVisible());
    form.LogInterval->setText("0");
    form.LogIntervalExit();
    EXPECT_EQ(app.prompts.messages.last(), "Log Interval must be a positive integer");
}

TEST_F(PLAdConfigFormTest, AFirstStartLeadsThroughTheStepsAndClosingWaitsForAScan) {
    // With no AdConfig.txt the form starts a first use: instructions and step-A shapes shown, Save
    // and Log disabled.
    open({});
    EXPECT_TRUE(app.m.FirstUse);
    EXPECT_TRUE(form.Instructions->isVisible());
    EXPECT_TRUE(form.ShapeA1->isVisible() && form.ShapeA2->isVisible());
    EXPECT_FALSE(form.SaveAndLogBtn->isEnabled());
    EXPECT_TRUE(form.AddAdapter->isEnabled() && !form.ClickAutoScan->isEnabled());
    EXPECT_TRUE(form.TestConnections->isEnabled());
    EXPECT_TRUE(form.AutoScan->isEnabled());

    // Reporting the adapters connected moves to step B: the add-adapter button is checked and the
    // B shapes replace the A ones.
    form.firstUseAdaptersConnected();
    EXPECT_TRUE(form.AddAdapter->isChecked());
    EXPECT_TRUE(form.ShapeB1->isVisible() && !form.ShapeA1->isVisible());

    app.m.ToolBusy = true; // a scan is running; what is said meanwhile does not stop it
    // While ToolBusy is set the close is refused with a notice, which goes to prompts.notices
    // rather than among the questions.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(app.prompts.notices,
              QStringList{"Autoscan in progress - please abort before leaving the Form"});
    app.m.ToolBusy = false;

    // StopQSClick clears FirstUse and hides the guidance; with nothing changed the close then goes
    // through.
    form.StopQSClick();
    EXPECT_FALSE(app.m.FirstUse);
    EXPECT_FALSE(form.Instructions->isVisible());
    EXPECT_FALSE(form.ShapeB1->isVisible());
    EXPECT_TRUE(form.close());
}

TEST_F(PLAdConfigFormTest, AddressesTypedThenTheTitleBarCloseAskAsALabelChangeDoes) {
    open();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Typed into the grid's editor; the window is closed without leaving the grid.
    form.AdAddrsGrid->setFocus();
    form.AdAddrsGrid->setCurrentCell(2, 1);
    form.AdAddrsGrid->editItem(form.AdAddrsGrid->item(2, 1));
    // The grid's cell editor has the focus after editItem; keys are typed into it, not set on the
    // item.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && form.AdAddrsGrid->isAncestorOf(editor));
    QTest::keyClicks(editor, "COM4");
    app.prompts.answers = {false}; // Cancel: stay, the address still there
    // Close asks even though the edit was never committed, and the typed address stays in the cell
    // after Cancel.
    EXPECT_FALSE(form.close()) << qPrintable(app.prompts.messages.join('|'));
    ASSERT_FALSE(app.prompts.messages.isEmpty());
    EXPECT_EQ(app.prompts.messages.last(), "Configuration changed.  Exit without updating?");
    EXPECT_EQ(adapterCell(3), "COM4");
    // A shutdown drops it without asking, and names the window.
    app.prompts.messages.clear();
    // With Terminating set the close goes through unasked and a "Terminated without saving" line
    // is logged.
    app.m.Terminating = true;
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(app.prompts.messages.isEmpty());
    EXPECT_FALSE(dir.lines("PLDiagnostic.txt").filter("Terminated without saving").isEmpty());
}

TEST_F(PLAdConfigFormTest, EscapeClosesAsExitDoesButFirstEndsACellsEdit) {
    open();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.MetersGrid->setFocus();
    form.AdAddrsGridSelectCell(1);
    form.MetersGrid->setCurrentCell(0, 2);
    form.MetersGrid->editItem(form.MetersGrid->item(0, 2));
    // The first Escape goes to the cell editor and only ends the edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible()) << "the edit ended, not the window";
    // The second, with no edit open, closes the form as Exit does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // With changes the question comes first, as with Exit.
    open();
    // LogEcon set and left counts as a change.
    form.LogEcon->setText("5");
    form.LogEconExit();
    app.prompts.answers = {false};
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(app.prompts.messages.last(), "Configuration changed.  Exit without updating?");
}

TEST_F(PLAdConfigFormTest, TheRecommendedIntervalShowsWholeAndTheWidthHoldsStill) {
    open();
    // 1000 ms in hours is the longest the field shows.
    form.RMLI->setText("1000");
    form.LogIntUnits->setCurrentText("hours");
    ASSERT_EQ(form.RMLIDisplay->text(), "0.000277778");
    // The field is at least the text's width plus 8 pixels.
    EXPECT_GE(form.RMLIDisplay->width(),
              form.RMLIDisplay->fontMetrics().horizontalAdvance("0.000277778") + 8);
    // Events are processed before the width is read, so pending layout is done.
    QApplication::processEvents();
    const int width = form.width();
    // Switching adapters, and a scan counting up to its last number and done.
    form.AdAddrsGridSelectCell(1);
    form.AdAddrsGridSelectCell(2);
    // Switching adapters and showing "7", "247" and "(Done)" in LookingFor leave the form's width
    // unchanged.
    for (const QString& shown : {QString("7"), QString("247"), QString("(Done)")}) {
        form.LookingFor->setText(shown);
        QApplication::processEvents();
        EXPECT_EQ(form.width(), width) << qPrintable(shown);
    }
}

TEST_F(PLAdConfigFormTest, UnsavedChangesAreAskedAboutOnClosing) {
    open();
    form.LogEcon->setText("5");
    form.LogEconExit();
    EXPECT_TRUE(form.hasUnsavedChanges());
    app.prompts.answers = {false}; // Cancel: stay
    EXPECT_FALSE(form.close());
    EXPECT_EQ(app.prompts.messages.last(), "Configuration changed.  Exit without updating?");
    // Yes closes without saving.
    app.prompts.answers = {true};
    EXPECT_TRUE(form.close());
}
TEST_F(PLAdConfigFormTest, OpenedAgainItShowsTheFirstAdaptersMetersAndSavesUnchangedToLog) {
    int started = 0;
    // StartLogging is replaced by a counter, so Save and Log can be observed without going online.
    form.Tools.StartLogging = [&] { ++started; };
    open();
    EXPECT_EQ(form.SelectAd->currentText(), " A : 10.0.0.5");
    EXPECT_TRUE(form.MetersGrid->isEnabled());
    EXPECT_EQ(meterCell(0, 4), "A001_1");
    EXPECT_EQ(meterCell(1, 4), "A002_30");
    EXPECT_FALSE(form.hasUnsavedChanges());
    const QByteArray saved = dir.readRaw("AdConfig.txt");
    // With no change the file is left as read and only "Config unchanged" is shown.
    form.SaveAndLogBtn->click();
    EXPECT_EQ(app.prompts.messages, QStringList{"Config unchanged"});
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(started, 1) << "on to going online and logging";
    EXPECT_EQ(dir.readRaw("AdConfig.txt"), saved);
}

TEST_F(PLAdConfigFormTest, ARefusedSaveNamesWhatIsWrong) {
    struct Case {
        const char* what;
        QStringList config;
        std::function<void()> edit;
        QStringList told;
    };
    const QString refused = "Config errors - Config file not written\n\r";
    // In the first case, emptying the address of the adapter shown first asks whether to drop its
    // meters; the save is then refused because no adapter is chosen.
    const Case cases[] = {
        {"the adapter shown deleted",
         kConfig,
         [this] {
             form.AdAddrsGridEnter();
             type(form.AdAddrsGrid, 0, 1, "");
             form.AdAddrsGridExit();
         },
         {"Adapter 10.0.0.5 deleted - delete all its meters?",
          refused + "No adapter chosen - choose one in the list above the meters grid"}},
        {"a bad interval",
         kConfig,
         [this] {
             // "x" is refused on leaving the field, and the save then reports the interval as
             // invalid.
             form.LogInterval->setText("x");
             form.LogIntervalExit();
         },
         {"Log Interval must be a positive integer", "Log interval invalid"}},
        {"nothing yet", {}, [] {}, {refused + "No adapters - add one to the adapter grid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed each round, so "nothing yet", whose config is empty, opens with
        // none.
        QFile::remove(dir.file("AdConfig.txt"));
        open(c.config);
        app.prompts.messages.clear();
        c.edit();
        form.SaveandExitbtnClick();
        EXPECT_EQ(app.prompts.messages, c.told);
        EXPECT_TRUE(form.isVisible());
        // Leaving without saving closes the form, so the next open reads the next case's file.
        form.ExitNoSavebtnClick();
    }
}

TEST_F(PLAdConfigFormTest, ABadEntryNamesItsRowAndAdapter) {
    open();
    form.AdAddrsGridSelectCell(1);
    // Row 2 in the message is grid row 1, the second meter; column 2 is its LLim.
    type(form.MetersGrid, 1, 2, "abc");
    form.SaveandExitbtnClick();
    // Two messages: the cell's fault, then the refusal for the grid.
    EXPECT_EQ(app.prompts.messages,
              (QStringList{"Invalid LLim: abc (row 2, meter 2 of adapter A : 10.0.0.5) - Must be "
                           "a valid decimal number",
                           "Grid errors - Config file not written"}));
    EXPECT_TRUE(form.isVisible());
}

class WhereTheMetersAreTest : public PLAdConfigFormTest {
protected:
    // Adds a program-data directory whose Corvane.ini maps COM7 and sets a multiplier of 3, loaded
    // into the site settings before any test opens the form.
    WhereTheMetersAreTest() {
        app.m.ProgDataDir = progData.path();
        progData.write("Corvane.ini",
                       {"[SerialPorts]", "COM7=/dev/ttyUSB3", "[Security]", "Multiplier=3"});
        app.ctx.site = SiteSettings::load(progData.path());
    }
    // Each row as "COMn=device", from the grid's first two columns.
    QStringList comRows() const {
        QStringList rows;
        for (int r = 0; r < form.ComDevicesGrid->rowCount(); ++r)
            rows << form.ComDevicesGrid->item(r, 0)->text() + "=" +
                        form.ComDevicesGrid->item(r, 1)->text();
        return rows;
    }
    // editingFinished is emitted by hand, since setText alone does not send it.
    void enter(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->editingFinished();
    }
    TempDir progData;
};

TEST_F(WhereTheMetersAreTest, EachSettingIsCheckedUsedAtOnceAndKeptInCorvaneIni) {
    open();
    // The grid's COM3 (the default device) and what Corvane.ini maps.
    EXPECT_EQ(comRows(), (QStringList{"COM3=/dev/ttyS2", "COM7=/dev/ttyUSB3"}));
    EXPECT_EQ(form.BaudBox->currentText(), "9600");

    const QString stable = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K7Q2D-if00-port0";
    // The device grid's edits apply without a save: COM3 moves to a stable by-id path and COM7's
    // row is cleared.
    form.ComDevicesGrid->item(0, 1)->setText(stable);
    form.ComDevicesGrid->item(1, 1)->setText(""); // COM7 back to its default
    QCoreApplication::processEvents();
    // The cleared COM7 row goes, since no adapter uses COM7, while COM3 stays.
    EXPECT_EQ(comRows(), QStringList{"COM3=" + stable}) << "COM7 is no adapter's";
    EXPECT_EQ(app.ctx.site.serialDevice(3), stable);

    // 0, 65536, a letter and an empty field are each refused with a message naming the value, and
    // the field shows 502 again.
    for (const char* bad : {"0", "65536", "x", ""}) {
        app.prompts.messages.clear();
        enter(form.TcpPortEdit, bad);
        EXPECT_EQ(app.prompts.messages,
                  QStringList{QString("Modbus/TCP port must be a whole number from 1 to 65535, "
                                      "not ") +
                              bad});
        EXPECT_EQ(form.TcpPortEdit->text(), "502") << "the port in use is shown again";
    }
    enter(form.TcpPortEdit, "5502");
    enter(form.AltAddressEdit, "10.0.0.9");
    enter(form.AltPortEdit, "1502");
    form.BaudBox->setCurrentText("19200");
    emit form.BaudBox->activated(form.BaudBox->currentIndex());
    EXPECT_EQ(app.ctx.site.tcpPortFor("10.0.0.5"), 5502);
    EXPECT_EQ(app.ctx.site.tcpPortFor("10.0.0.9"), 1502);
    EXPECT_EQ(app.ctx.site.baud, 19200);

    // The next start reads the same, with the file's other keys as they were.
    const SiteSettings kept = SiteSettings::load(progData.path());
    EXPECT_EQ(kept.problems, QStringList());
    // Only COM3's mapping is in the file now; COM7's is gone from it too.
    EXPECT_EQ(kept.mappedSerialDevices(), (QMap<int, QString>{{3, stable}}));
    EXPECT_EQ(kept.baud, 19200);
    EXPECT_EQ(kept.modbusTcpPort, 5502);
    EXPECT_EQ(kept.altPortAddress, "10.0.0.9");
    EXPECT_EQ(kept.altPort, 1502);
    // The multiplier, which no field here edits, is read back as written.
    EXPECT_EQ(kept.multiplier, 3);
}

TEST_F(WhereTheMetersAreTest, AnAdaptersPauseIsCheckedAndKeptInCorvaneIni) {
    open();
    QTableWidget* pauses = form.PausesGrid;
    // One pause row per adapter, in the adapter grid's order, each 0 to begin with.
    ASSERT_EQ(pauses->rowCount(), 2);
    EXPECT_EQ(pauses->item(0, 0)->text(), "10.0.0.5");
    EXPECT_EQ(pauses->item(1, 0)->text(), "COM3");
    EXPECT_EQ(pauses->item(0, 1)->text(), "0");
    // "x" is refused at once with a message.
    pauses->item(0, 1)->setText("x");
    EXPECT_EQ(app.prompts.messages,
              QStringList{"The pause after each reply must be a whole number of ms from 0 to "
                          "60000, not x"});
    // The old value comes back only after events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.PausesGrid->item(0, 1)->text(), "0") << "the pause in use is shown again";
    // 150 is used at once and written under [Pauses]; COM3 keeps 0 and the multiplier stays.
    form.PausesGrid->item(0, 1)->setText("150");
    QCoreApplication::processEvents();
    EXPECT_EQ(app.ctx.site.pauseAfterReply("10.0.0.5"), 150);
    const SiteSettings kept = SiteSettings::load(progData.path());
    EXPECT_EQ(kept.pauseAfterReply("10.0.0.5"), 150);
    EXPECT_EQ(kept.pauseAfterReply("COM3"), 0);
    EXPECT_EQ(kept.multiplier, 3);
    EXPECT_TRUE(progData.lines("Corvane.ini").contains("[Pauses]"));
}

TEST_F(WhereTheMetersAreTest, AFoundSerialLineIsGivenAComNumber) {
    // A socat pseudo-terminal pair serves as a serial line; its a() end is mapped to COM5 in
    // Corvane.ini.
    SocatPair line;
    ASSERT_TRUE(line.ready());
    progData.write("Corvane.ini", {"[SerialPorts]", "COM5=" + line.a()});
    app.ctx.site = SiteSettings::load(progData.path());
    open();
    // Detecting COM ports opens the ports window, whose summary names the mapped COM5.
    form.DetectCOMPorts1->trigger();
    TComPortsForm& found = *form.ComPortsForm;
    ASSERT_TRUE(found.isVisible());
    EXPECT_TRUE(found.Summary->text().contains("COM5"));
    const QList<QTableWidgetItem*> rows = found.PortsGrid->findItems(line.a(), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    // Assign stays disabled until a row is selected; selecting proposes the line's current number,
    // 5.
    EXPECT_FALSE(found.AssignBtn->isEnabled()) << "nothing chosen yet";
    found.PortsGrid->selectRow(rows[0]->row());
    EXPECT_EQ(found.ComNumber->value(), 5);
    // Assigning 2 saves COM2 in the site settings and the file and reads the list again.
    found.ComNumber->setValue(2);
    found.AssignBtn->click();

    EXPECT_EQ(app.ctx.site.serialDevice(2), line.a());
    EXPECT_EQ(SiteSettings::load(progData.path()).serialDevice(2), line.a());
    EXPECT_TRUE(comRows().contains("COM2=" + line.a()));
    // The list is read again: the line is now reached as COM2.
    const QList<QTableWidgetItem*> again = found.PortsGrid->findItems(line.a(), Qt::MatchExactly);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(found.PortsGrid->item(again[0]->row(), 2)->text(), "COM2");
}
TEST(ComPortsWindow, ALineWithoutAComNumberGetsNoneUntilTheUserSetsOne) {
    SocatPair usb;
    ASSERT_TRUE(usb.ready());
    TempDir dev, ini;
    // A link named ttyUSB0 in a temporary directory points to the pty, and detectComPorts is given
    // that directory; the empty ini directory maps nothing.
    ASSERT_TRUE(QFile::link(QFileInfo(usb.a()).canonicalFilePath(), dev.file("ttyUSB0")));
    TComPortsForm found(nullptr);
    found.showPorts(detectComPorts(SiteSettings::load(ini.path()), dev.path(), dev.path()));
    QList<std::pair<int, QString>> assigned;
    found.onAssign = [&](int com, const QString& device) { assigned.append({com, device}); };
    found.show();
    ASSERT_EQ(found.PortsGrid->rowCount(), 1);
    // Column 2, the COM number, is empty for an unmapped line.
    EXPECT_EQ(found.PortsGrid->item(0, 2)->text(), "");

    found.PortsGrid->selectRow(0);
    EXPECT_EQ(found.chosenDevice(), dev.file("ttyUSB0"));
    // The spin box shows "COM?" and Assign stays off until a number is chosen; one Up key gives
    // COM1.
    EXPECT_EQ(found.ComNumber->text(), "COM?") << "no COM number proposed";
    EXPECT_FALSE(found.AssignBtn->isEnabled());
    found.ComNumber->setFocus();
    QTest::keyClick(found.ComNumber, Qt::Key_Up);
    EXPECT_EQ(found.ComNumber->text(), "COM1");
    ASSERT_TRUE(found.AssignBtn->isEnabled());
    found.AssignBtn->click();
    // onAssign receives the number and the device path once.
    EXPECT_EQ(assigned, (QList<std::pair<int, QString>>{{1, dev.file("ttyUSB0")}}));
}
} // namespace
