// The automatic scan against meter-sim: a network adapter on loopback and a serial adapter on
// meter-sim's pty, with the shipped meter library; by itself and from the configuration window.
#include "config/MeterScan.h"

#include "base/WinPos.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/MeterLibrary.h"
#include "config/PLAdConfigForm.h"
#include "sim/support/MeterSimProcess.h"
#include "sim/support/PeerProcess.h"
#include "sim/support/SocatPair.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <numeric>

namespace {
const QString kTcp = "127.0.0.26";

TEST(MeterScan, IdentificationCodesAreTheHighByteOrTheWholeValue) {
    EXPECT_EQ(identificationCode(0x1203), 18);
    EXPECT_EQ(identificationCode(0x0005), 5);
    EXPECT_EQ(identificationCode(10), 10);
}

TEST(MeterScan, FindAllAsksEveryNumberAndFindInConfigTheConfiguredOnes) {
    Model m;
    auto adapter = [](const QString& entry, std::vector<int> numbers) {
        Ad ad;
        ad.AddressEntry = entry;
        ad.Number = std::move(numbers);
        return ad;
    };
    const std::vector<Ad> ads{adapter(" A : COM3", {12, 5}), adapter(" B : 10.0.0.5", {7}),
                              adapter(" C : COM3", {40})}; // the same port twice
    struct Row {
        QString address;
        bool all;
        std::vector<int> asked;
    };
    for (const Row& r :
         {Row{"COM3", false, {5, 12, 40}}, Row{"10.0.0.5", false, {7}}, Row{"COM4", false, {}}}) {
        EXPECT_EQ(numbersToScan(ads, r.address, r.all), r.asked) << qPrintable(r.address);
    }
    const std::vector<int> all = numbersToScan(ads, "COM4", true);
    ASSERT_EQ(all.size(), 246u);
    EXPECT_EQ(all.front(), 1);
    EXPECT_EQ(all.back(), 246);
    // A range narrows "Find All"; "Find in Config" asks for the configured meters wherever
    // they are.
    EXPECT_EQ(numbersToScan(ads, "COM4", true, 244, 246), (std::vector<int>{244, 245, 246}));
    EXPECT_EQ(numbersToScan(ads, "COM3", true, 7, 7), (std::vector<int>{7}));
    EXPECT_EQ(numbersToScan(ads, "COM3", false, 6, 20), (std::vector<int>{5, 12, 40}));
}

class MeterScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Slots 1 (identified by code 10), 30 (identified by 33) and 31 (no identification).
        user.write("CVMLConfig.txt",
                   {"V2.25", "TRUE", "FALSE", "3", "1", "30", "31", "20", "0", "L", "R", "R"});
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library",     sourceFile("data/CVML.txt"),
                        "--meter",       kTcp + ":5:1",
                        "--meter",       kTcp + ":9:30",
                        "--meter",       kTcp + ":12:31",
                        "--meter",       "COM2:7:1",
                        "--meter",       "COM2:30:1",
                        "--tcp-port",    "0",
                        "--pty-link",    links.file("COM"),
                        "--telnet-port", "-1",
                        "--step-ms",     "0"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        user.write("Corvane.ini", {"[SerialPorts]", "COM2=" + links.file("COM2"), "[ModbusTcp]",
                                   "Port=" + QString::number(sim->tcpPort(kTcp))});
        app.ctx.site = SiteSettings::load(user.path());
        app.m.MainDirectory = sourceFile("data") + '/';
        app.m.COMRTO = 200;
        ASSERT_TRUE(MeterLibrary(app.ctx).ReadCVMLFiles());
    }
    std::vector<int> upTo(int n) {
        std::vector<int> v(size_t(n), 0);
        std::iota(v.begin(), v.end(), 1);
        return v;
    }
    // The configuration window shown with one adapter typed into its grid on first use.
    static void showWithAdapter(TPLAdConfigForm& form, const QString& address) {
        form.show();
        form.AdAddrsGridEnter();
        form.AdAddrsGrid->setItem(0, 1, new QTableWidgetItem(address));
        form.AdAddrsGridExit();
        form.firstUseAdaptersConnected();
    }

    int requests(const QString& adapter, int meter) {
        return sim->command(QString("count %1 %2").arg(adapter).arg(meter))
            .section(' ', 1, 1)
            .toInt();
    }

    TempDir user, links;
    TestApp app{user.path()};
    TZLMLoggerCoreForm comms{app.ctx};
    std::unique_ptr<MeterSimProcess> sim;
};

auto always = [](int) { return true; };

TEST_F(MeterScanTest, EachMeterIsFoundWithItsModel) {
    // An absent number costs the scan's 3 s time-out per slot over TCP, so over TCP only
    // present numbers are scanned; absent ones are scanned over the serial line.
    std::vector<ScanFind> found;
    QList<int> shown;
    auto show = [&](int i) {
        shown << i;
        return true;
    };
    ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where(kTcp), {5, 9, 12}, show, found));
    EXPECT_EQ(found, (std::vector<ScanFind>{{5, "1"}, {9, "30"}, {12, "31"}}));
    EXPECT_EQ(shown, QList<int>({5, 9, 12}));
    EXPECT_FALSE(app.m.ToolBusy);
    EXPECT_EQ(app.m.RTOLI, 3000);

    ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where("COM2"), upTo(8), always, found));
    EXPECT_EQ(found, (std::vector<ScanFind>{{7, "1"}}));
}

TEST_F(MeterScanTest, OnlyTheNumbersAskedForArePolledAndAnAbortKeepsTheFinds) {
    std::vector<ScanFind> found;
    ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where(kTcp), {5}, always, found));
    EXPECT_EQ(found, (std::vector<ScanFind>{{5, "1"}}));
    EXPECT_EQ(requests(kTcp, 9), 0);
    EXPECT_GT(requests(kTcp, 5), 0);

    auto abortAt10 = [](int i) { return i < 10; };
    ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where(kTcp), {5, 9, 12}, abortAt10, found));
    EXPECT_EQ(found, (std::vector<ScanFind>{{5, "1"}, {9, "30"}}));
}

TEST_F(MeterScanTest, AQuickScanWaitsOnlyTheConfiguredReplyTimeOutOverOneConnection) {
    // Meter 5 answers after more than twice the configured time-out (but well within the
    // scan's own): the default scan finds it, the quick one gives up on it. Meter 12 answers
    // within it; the quick scan asks it next on the same connection, where the late reply to
    // meter 5's last request comes in while it waits for meter 12's last one.
    app.m.TCPRTO = 300;
    ASSERT_EQ(sim->command(QString("fault %1 5 delay 800").arg(kTcp)), "ok");
    ASSERT_EQ(sim->command(QString("fault %1 12 delay 200").arg(kTcp)), "ok");
    auto connections = [&] { return sim->command("connections " + kTcp).section(' ', 1).toInt(); };
    struct Row {
        ScanPace pace;
        int readTimeout;
        std::vector<ScanFind> found;
    };
    const Row rows[] = {
        {ScanPace::Full, 3000, {{5, "1"}, {12, "31"}}},
        {ScanPace::Quick, app.m.TCPRTO, {{12, "31"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.readTimeout);
        const int before = connections();
        std::vector<int> timeouts; // the read time-out the links wait, as each number is asked
        auto watch = [&](int) {
            timeouts.push_back(app.m.RTOLI);
            return true;
        };
        std::vector<ScanFind> found, told;
        ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where(kTcp), {5, 12}, watch, found,
                                {r.pace, [&](const ScanFind& f) { told.push_back(f); }}));
        EXPECT_EQ(found, r.found);
        EXPECT_EQ(told, r.found) << "each find is told as it is made";
        EXPECT_EQ(timeouts, std::vector<int>(2, r.readTimeout));
        EXPECT_EQ(connections() - before, 1) << "one connection for the whole scan";
    }
}

TEST_F(MeterScanTest, AConnectionTheAdapterEndsIsMadeAgain) {
    auto connections = [&] { return sim->command("connections " + kTcp).section(' ', 1).toInt(); };
    // An adapter that takes one request per connection: every reply, the identification
    // requests' too, costs a connection, and no meter is lost to a connection it ended.
    ASSERT_EQ(sim->command("close-after-reply " + kTcp + " on"), "ok");
    int before = connections();
    std::vector<ScanFind> found;
    ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where(kTcp), {5, 9, 12}, always, found));
    EXPECT_EQ(found, (std::vector<ScanFind>{{5, "1"}, {9, "30"}, {12, "31"}}));
    const int replies = requests(kTcp, 5) + requests(kTcp, 9) + requests(kTcp, 12);
    EXPECT_EQ(connections() - before, replies);

    // Meter 5's reply is cut short and the adapter ends the connection after it: asked again
    // once on a new connection, then given up.
    ASSERT_EQ(sim->command("close-after-reply " + kTcp + " off"), "ok");
    ASSERT_EQ(sim->command(QString("fault %1 5 cut").arg(kTcp)), "ok");
    before = connections();
    ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where(kTcp), {9, 5, 12}, always, found));
    EXPECT_EQ(found, (std::vector<ScanFind>{{9, "30"}, {12, "31"}}));
    // The first connection, then one for each of meter 5's three requests (one per selected
    // slot) and its one repeat, on the connection the first one had kept.
    EXPECT_EQ(connections() - before, 5);
}

TEST_F(MeterScanTest, AnAdapterWithoutMetersOrConnectionSaysSo) {
    std::vector<ScanFind> found;
    ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where("COM2"), {1, 2}, always, found));
    EXPECT_TRUE(found.empty());
    ASSERT_FALSE(app.prompts.messages.isEmpty());
    EXPECT_TRUE(app.prompts.messages.last().startsWith("COM2 has no meters!\n\rPlease check:"));
    EXPECT_TRUE(user.lines("PLDiagnostic.txt").last().endsWith(" IP Address COM2 has no meters"));

    sim->command("gone " + kTcp);
    EXPECT_FALSE(scanAdapter(app.ctx, comms, comms.where(kTcp), {5}, always, found));
    EXPECT_EQ(app.prompts.messages.last(), "Cannot connect to " + kTcp);
    EXPECT_FALSE(app.m.ToolBusy);
}
TEST_F(MeterScanTest, AMeterAnsweringExceptionsIsThereButOfNoSelectedType) {
    // Exception 2 is the meter's own answer; 11 is a gateway's word that the meter behind it
    // did not answer.
    struct Row {
        QString adapter;
        int meter;
        int code;
        QString said;
        QString logged; // the diagnostics line of the TCP exchange, if any
    };
    const QString checks = "\n\rPlease check:\n\r  Options: Meter / Param Selection holds these "
                           "meters' types.\n\r  If in doubt contact Zelmark";
    const Row rows[] = {
        {kTcp, 5, 2,
         kTcp +
             " has no meters of the selected types!\n\rMeters that answered, but as none of "
             "them: 5" +
             checks,
         "Exception reply from Meter 5"},
        {kTcp, 9, 11, kTcp + " has no meters!\n\rPlease check:", "No response from Meter 9"},
        {"COM2", 7, 4,
         "COM2 has no meters of the selected types!\n\rMeters that answered, but as none of "
         "them: 7" +
             checks,
         ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.said.toStdString());
        QFile::remove(user.file("PLDiagnostic.txt"));
        ASSERT_EQ(sim->command(
                      QString("fault %1 %2 exception %3").arg(r.adapter).arg(r.meter).arg(r.code)),
                  "ok");
        std::vector<ScanFind> found;
        ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where(r.adapter), {r.meter}, always, found));
        EXPECT_TRUE(found.empty());
        ASSERT_FALSE(app.prompts.messages.isEmpty());
        EXPECT_TRUE(app.prompts.messages.last().startsWith(r.said))
            << app.prompts.messages.last().toStdString();
        const QStringList diag = user.lines("PLDiagnostic.txt");
        if (!r.logged.isEmpty()) {
            EXPECT_EQ(diag.filter("\t" + r.logged + " ").size(), 1)
                << diag.join('\n').toStdString();
        }
        // What the scan met is no outage: nothing about it is told later.
        comms.reportHeldMessages();
        EXPECT_EQ(user.lines("PLDiagnostic.txt").size(), diag.size());
        sim->command(QString("fault %1 %2 none").arg(r.adapter).arg(r.meter));
    }
}

// The user watches "Looking for" and aborts the scan once it passes a number.
class AbortPast : public QObject {
public:
    AbortPast(TPLAdConfigForm& form, int last) : form_(form), last_(last) {
        form.LookingFor->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && form_.LookingFor->text().toInt() > last_)
            form_.AbortBtnClick();
        return false;
    }

private:
    TPLAdConfigForm& form_;
    int last_;
};

TEST_F(MeterScanTest, TheWindowFillsAnEmptyMetersGridAndFindInConfigAsksOnlyForConfiguredMeters) {
    app.m.COMRTO = 50; // the numbers before meter 7 are asked in earnest, but quickly
    TWinPos winPos{app.prompts};
    TPLAdConfigForm form{app.ctx, winPos, comms};
    showWithAdapter(form, "COM2"); // no adapter chosen: the first one is scanned
    {
        const AbortPast user(form, 8);
        form.AutoScanClick(); // Find All
    }
    EXPECT_EQ(form.LookingFor->text(), "(Done)");
    EXPECT_EQ(form.ScanGrid->item(0, 0)->text(), "7");
    EXPECT_EQ(form.ScanGrid->item(0, 1)->text(), "1");
    EXPECT_EQ(form.MetersGrid->item(0, 4)->text(), "A007_1");
    EXPECT_EQ(form.MetersGrid->item(1, 0), nullptr);
    EXPECT_TRUE(form.hasUnsavedChanges());
    EXPECT_TRUE(form.ClickAutoScan->isChecked());
    EXPECT_EQ(requests("COM2", 30), 0) << "aborted before meter 30";

    // The grid holds meter 7 now: "Find in Config" asks for it alone and lists it.
    const int before = requests("COM2", 7);
    form.CheckGridClick();
    form.AutoConfigrb->setChecked(true);
    form.AutoScanClick();
    EXPECT_GT(requests("COM2", 7), before);
    EXPECT_EQ(requests("COM2", 30), 0);
    EXPECT_EQ(form.ScanGrid->item(0, 0)->text(), "7");
    EXPECT_EQ(form.MetersGrid->item(1, 0), nullptr);
}

TEST_F(MeterScanTest, TheWindowShowsEachMeterAsItIsFoundAndItsProgressWithinItsWidth) {
    app.m.COMRTO = 50;
    TWinPos winPos{app.prompts};
    TPLAdConfigForm form{app.ctx, winPos, comms};
    showWithAdapter(form, "COM2");
    form.ScanFrom->setValue(5);
    form.ScanTo->setValue(40);
    const QSize size = form.size();
    const int minimumWidth = form.minimumSizeHint().width();

    // What the user sees the first time the scan grid holds a meter; then they abort.
    struct Seen {
        bool scanning = false;
        QString number, mpid, progress, lookingFor;
        int done = -1, count = -1;
        QSize size;
        int minimumWidth = -1;
        bool choicesEnabled = true;
    } seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!seen.number.isEmpty() || !form.ScanGrid->item(0, 0)) return;
        seen = {app.m.ToolBusy,
                form.ScanGrid->item(0, 0)->text(),
                form.ScanGrid->item(0, 1)->text(),
                form.ScanBar->text(),
                form.LookingFor->text(),
                form.ScanBar->value(),
                form.ScanBar->maximum(),
                form.size(),
                form.minimumSizeHint().width(),
                form.QuickScan->isEnabled() || form.ScanFrom->isEnabled()};
        form.AbortBtn->click();
    });
    watch.start(0);
    form.AutoScanClick();

    EXPECT_TRUE(seen.scanning) << "meter 7 was in the grid before the scan ended";
    EXPECT_EQ(seen.number, "7");
    EXPECT_EQ(seen.mpid, "1");
    EXPECT_EQ(seen.lookingFor, "8");
    EXPECT_TRUE(seen.progress.startsWith("number 8 of 40, ") && seen.progress.endsWith(" left"))
        << qPrintable(seen.progress);
    EXPECT_EQ(seen.done, 3);
    EXPECT_EQ(seen.count, 36);
    EXPECT_EQ(seen.size, size);
    EXPECT_EQ(seen.minimumWidth, minimumWidth) << "the progress does not widen the window";
    EXPECT_FALSE(seen.choicesEnabled);
    // The numbers below the range are never asked, and the abort came before meter 8.
    EXPECT_EQ(sim->command("asked COM2"), "ok 5 6 7");
    EXPECT_EQ(form.ScanGrid->item(0, 0)->text(), "7");
    EXPECT_EQ(form.MetersGrid->item(0, 4)->text(), "A007_1");
    EXPECT_TRUE(form.QuickScan->isEnabled() && form.ScanTo->isEnabled());
}

// An independent server on a serial line: pymodbus holding meters 7 and 12 with the same
// registers, among absent numbers.
TEST(MeterScanPeer, APymodbusServersMetersAreFoundByTheSelectedSlots) {
    SocatPair pair;
    ASSERT_TRUE(pair.ready());
    PeerProcess server("pymodbus", "rtu", pair.b(), "7,12");
    ASSERT_TRUE(server.ready) << server.errors().toStdString();
    TempDir user;
    TestApp app{user.path()};
    user.write("Corvane.ini", {"[SerialPorts]", "COM3=" + pair.a()});
    app.ctx.site = SiteSettings::load(user.path());
    app.m.MainDirectory = sourceFile("data") + '/';
    app.m.COMRTO = 200;
    TZLMLoggerCoreForm comms{app.ctx};
    struct Case {
        QStringList selection;
        std::vector<ScanFind> found;
    };
    const Case cases[] = {
        // FM-100 (slot 1) is told by the code 0x0A in input register 5; TX-40 (slot 31) has
        // no identification and adds nothing once the meter is identified ...
        {{"1", "31"}, {{7, "1"}, {12, "1"}}},
        // ... and when it comes first, the identified slot replaces its pair.
        {{"31", "1"}, {{7, "1"}, {12, "1"}}},
        // Two slots of the FM-10, neither with identification: each meter is listed twice.
        {{"9", "10"}, {{7, "9"}, {7, "10"}, {12, "9"}, {12, "10"}}},
    };
    for (const Case& c : cases) {
        user.write("CVMLConfig.txt", QStringList{"V2.25", "TRUE", "FALSE", "2"} + c.selection +
                                         QStringList{"20", "0", "L", "L"});
        ASSERT_TRUE(MeterLibrary(app.ctx).ReadCVMLFiles());
        std::vector<ScanFind> found;
        ASSERT_TRUE(scanAdapter(app.ctx, comms, comms.where("COM3"), {6, 7, 8, 12}, always, found));
        EXPECT_EQ(found, c.found) << qPrintable(c.selection.join(','));
    }
}
} // namespace
