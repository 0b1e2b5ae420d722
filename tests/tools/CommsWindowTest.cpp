// "Communications" as a user meets it while real exchanges run on the event loop, as a logging
// round runs them, against meter-sim on a pty and over TCP.
#include "tools/CommsForm.h"

#include "comms/ZLMLoggerCoreForm.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
class CommsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three simulated meters: units 1 and 2 on the COM2 pty and unit 7 at the test's loopback
        // address. Its TCP port is read back from the simulator below, not fixed.
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--meter", "COM2:1:1", "--meter",
                        "COM2:2:1", "--meter", tcp + ":7:1", "--tcp-port", "0", "--pty-link",
                        links.file("COM"), "--telnet-port", "-1"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        user.write("Corvane.ini", {"[SerialPorts]", "COM2=" + links.file("COM2"), "[ModbusTcp]",
                                   "Port=" + QString::number(sim->tcpPort(tcp))});
        app.ctx.site = SiteSettings::load(user.path());
        // Short time-outs keep the meter that is silenced later from holding up each round for
        // long.
        app.m.COMRTO = 250;
        app.m.RTOLI = 250;
        app.m.ConnectTO = 1000;
        // One link per adapter, each running its exchanges on the event loop.
        serial = comms.link(AdapterAddress::parse("COM2", app.ctx.site));
        network = comms.link(AdapterAddress::parse(tcp, app.ctx.site));
        form.show();
    }
    // One reading from each meter asked, the lines side by side on the event loop, while the
    // window refreshes on its timer.
    void round(int times = 1) {
        for (int i = 0; i < times; ++i) {
            // Counts down as each line finishes. The serial line asks meter 2 only after meter 1
            // has answered, so the count reaches zero only after all three meters.
            int left = 2;
            // The callbacks capture left by reference; waiting for zero before the next iteration
            // keeps left alive for as long as they can run.
            serial->start(units(1), [&, this](const ModbusResult&) {
                serial->start(units(2), [&](const ModbusResult&) { --left; });
            });
            network->start(units(7), [&](const ModbusResult&) { --left; });
            // Allows up to 5 s for the round, pumping events meanwhile.
            ASSERT_TRUE(QTest::qWaitFor([&] { return left == 0; }, 5000));
        }
    }
    static ModbusRequest units(int meter) {
        // A read-input request for the given unit; its frame appears in the saved text in the
        // second test.
        return readingRequest(meter, 3, 1, "F", ModbusFrame::FnReadInput);
    }
    // The window's next refresh, on its own timer.
    void nextRefresh() { QTest::qWait(2 * TCommsForm::RefreshMs); }
    // The texts of one column, top to bottom as shown.
    QStringList column(int col) const {
        QStringList out;
        for (int row = 0; row < form.Counters->rowCount(); ++row)
            out << form.Counters->item(row, col)->text();
        return out;
    }

    TempDir user, links;
    // The loopback address used by both the TCP meter and its adapter.
    const QString tcp = loopbackForThisTest();
    TestApp app{user.path()};
    TZLMLoggerCoreForm comms{app.ctx};
    // The window shows the monitor that the comms fill with counts and frames.
    TCommsForm form{app.ctx, comms.monitor()};
    // Held as pointers so they are made in SetUp after the simulator is up; being declared last,
    // they are destroyed before the comms they came from.
    std::unique_ptr<MeterSimProcess> sim;
    std::unique_ptr<MeterLink> serial, network;
};

TEST_F(CommsWindowTest, RowsGroupedByAdapterSortResetAndPause) {
    EXPECT_EQ(form.Counters->rowCount(), 0);
    round();
    // Rows appear only on the window's own refresh, so the test polls for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Counters->rowCount() == 3; }, 2000));
    // Grouped by adapter, each adapter's meters in order.
    EXPECT_EQ(column(0), (QStringList{tcp, "COM2", "COM2"}));
    EXPECT_EQ(column(1), (QStringList{"7", "1", "2"}));
    // Each meter answered once in the single round.
    EXPECT_EQ(column(2), (QStringList{"1", "1", "1"}));

    // Meter 2 falls silent: sorted by time-outs, it comes last, then first; a refresh keeps
    // the order the user chose.
    ASSERT_EQ(sim->command("fault COM2 2 noreply"), "ok");
    round(2);
    // The Time-outs column is looked up by name, so the test follows whatever order the columns
    // have.
    const int timeouts = int(LineCounters::columns().indexOf("Time-outs"));
    QHeaderView* header = form.Counters->horizontalHeader();
    auto clickHeading = [&] {
        // Clicks five pixels inside the heading to sort by that column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(timeouts) + 5, 5));
    };
    clickHeading();
    nextRefresh();
    EXPECT_EQ(header->sortIndicatorSection(), timeouts);
    QStringList meters = column(1);
    // The direction of the first click is not assumed; the expectation follows whichever order the
    // header reports.
    const QString silentFirst = header->sortIndicatorOrder() == Qt::DescendingOrder ? "2" : "1";
    // Meter 2 has the only time-outs, so it sits at one end: first (0) when descending, last (2)
    // when ascending.
    EXPECT_EQ(meters.indexOf("2"), silentFirst == "2" ? 0 : 2) << qPrintable(meters.join(' '));
    clickHeading();
    nextRefresh();
    meters = column(1);
    EXPECT_EQ(meters.indexOf("2"), silentFirst == "2" ? 2 : 0) << qPrintable(meters.join(' '));
    // Only meter 2 timed out, once in each of the two rounds, so the joined column holds a single
    // 2.
    EXPECT_EQ(column(timeouts).join(' ').count('2'), 1);

    // Reset: every count gone, and back with the next round.
    form.ResetBtn->click();
    // Reset empties the table at once, and the next refresh keeps it empty.
    EXPECT_EQ(form.Counters->rowCount(), 0);
    nextRefresh();
    EXPECT_EQ(form.Counters->rowCount(), 0);
    round();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Counters->rowCount() == 3; }, 2000));
    EXPECT_EQ(column(2), (QStringList{"1", "1", "1"}));

    // Paused, the list holds still while frames are still kept; unpaused, it shows them.
    nextRefresh();
    // blockCount is the number of lines in the frame list.
    const int shown = form.Frames->blockCount();
    ASSERT_GT(shown, 1);
    form.PauseBtn->click();
    const quint64 kept = comms.monitor().frames.added();
    round();
    nextRefresh();
    EXPECT_EQ(form.Frames->blockCount(), shown);
    // A round adds six frames, a request and a reply for each of the three meters, and they are
    // kept even while paused.
    EXPECT_EQ(comms.monitor().frames.added(), kept + 6);
    form.PauseBtn->click();
    nextRefresh();
    EXPECT_EQ(form.Frames->blockCount(), shown + 6);
    // Filtered by meter: only its frames.
    form.MeterFilter->setValue(2);
    // The fourth field of each double-space-separated line is the meter, as in the saved header
    // Time Dir Adapter Meter.
    const QStringList lines = form.Frames->toPlainText().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_EQ(line.section("  ", 3, 3), "2") << qPrintable(line);
}

TEST_F(CommsWindowTest, SavesTheCountsAsCsvAndTheFramesAsText) {
    // Meter 2 answers with an exception reply, which both the counts and the frame judgement must
    // show.
    ASSERT_EQ(sim->command("fault COM2 2 exception 2"), "ok");
    round();
    app.prompts.fileAnswer = user.file("counts.csv");
    form.SaveCsvBtn->click();
    // The save choice starts at CommsCounts.csv in the user directory, whatever file the test then
    // picks.
    EXPECT_EQ(app.prompts.saveStarts, QStringList{user.file("CommsCounts.csv")});
    QStringList expected = comms.monitor().counters.csv().split('\n', Qt::SkipEmptyParts);
    // A heading line and one line for each meter.
    EXPECT_EQ(expected.size(), 4);
    EXPECT_TRUE(expected[3].startsWith("COM2,2,1,0,0,0,1,2,")) << qPrintable(expected[3]);
    // The file holds the monitor's csv with CRLF line ends and a final CRLF.
    EXPECT_EQ(QString::fromUtf8(user.readRaw("counts.csv")), expected.join("\r\n") + "\r\n");

    form.MeterFilter->setValue(2);
    app.prompts.fileAnswer = user.file("frames.txt");
    form.SaveTextBtn->click();
    const QStringList saved =
        QString::fromUtf8(user.readRaw("frames.txt")).split("\r\n", Qt::SkipEmptyParts);
    // A header plus meter 2's request and reply.
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved[0], "Time  Dir  Adapter  Meter  Bytes  Judgement  Value");
    EXPECT_TRUE(saved[1].contains("  TX  COM2  2  02 04 00 03 00 01 ")) << qPrintable(saved[1]);
    EXPECT_TRUE(saved[2].contains("  RX  COM2  2  02 84 02 ")) << qPrintable(saved[2]);
    EXPECT_TRUE(saved[2].endsWith("Exception reply, code 2")) << qPrintable(saved[2]);

    // A cancelled choice writes nothing.
    app.prompts.fileAnswer.clear();
    // Clear empties both the frame list and the frames the monitor keeps.
    form.ClearBtn->click();
    form.SaveTextBtn->click();
    // The cancelled save left the earlier file as it was.
    EXPECT_EQ(QString::fromUtf8(user.readRaw("frames.txt")).split("\r\n", Qt::SkipEmptyParts),
              saved);
    EXPECT_TRUE(form.Frames->toPlainText().isEmpty());
    EXPECT_TRUE(comms.monitor().frames.frames().empty());
}
} // namespace
