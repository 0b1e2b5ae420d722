// The windows on a 1280 x 1000 screen, as a user with a small monitor meets them: each opens
// with all of it on the screen and its controls reachable, and a position saved on a larger
// or another monitor is brought onto this one. The test program has a screen of that size of
// its own (the offscreen platform's), or, run under Xvfb with QT_QPA_PLATFORM=xcb and
// CORVANE_FIT_SHOTS=<folder>, takes a picture of the screen with each window on it.
#include "access/PWForm.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "base/HelpForm.h"
#include "base/HelpPages.h"
#include "config/ComPortsForm.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "publish/MqttForm.h"
#include "tools/MeterConfigForm.h"
#include "tools/SCBoard.h"
#include "tools/SetParity.h"
#include "tools/SetRTOFrm.h"
#include "views/AllMeters.h"
#include "views/ChartForm.h"
#include "views/MeterStatusForm.h"
#include "warnings/SMSFrm.h"

#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {
void shot(const QString& name) {
    const QString dir = qEnvironmentVariable("CORVANE_FIT_SHOTS");
    if (dir.isEmpty()) return;
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + '/' + name + ".png");
}

class ScreenFitTest : public ::testing::Test {
protected:
    TempDir root;
    PlatformFolders folders{root.file("all"), root.file("docs"), buildBinary("data")};
    QString user(const QString& name) const { return root.file("docs/Zelmark/Corvane/" + name); }
};

struct Opened {
    const char* what;
    std::function<QWidget*(WindowSet&)> open;
};

TEST_F(ScreenFitTest, EveryWindowOpensWhollyOnTheScreenWithItsControlsReachable) {
    ProgramRun run(folders);
    WindowSet& set = *run.windows;
    auto shown = [](QWidget* w) {
        w->show();
        return w;
    };
    const QList<Opened> windows{
        {"main", [&](WindowSet& s) { return shown(s.ZLMLoggerUIF.get()); }},
        {"configuration", [&](WindowSet& s) { return shown(s.PLAdConfigForm.get()); }},
        {"detect-com-ports",
         [&](WindowSet& s) {
             s.PLAdConfigForm->DetectCOMPorts1->trigger();
             return s.PLAdConfigForm->ComPortsForm;
         }},
        {"selection", [&](WindowSet& s) { return shown(s.MeterLibraryForm.get()); }},
        {"status", [&](WindowSet& s) { return shown(s.MeterStatusForm.get()); }},
        {"bar-graph", [&](WindowSet& s) { return shown(s.AllMeters.get()); }},
        {"warnings", [&](WindowSet& s) { return shown(s.SMSFrm.get()); }},
        {"mqtt", [&](WindowSet& s) { return shown(s.MqttForm.get()); }},
        {"renumbering", [&](WindowSet& s) { return shown(s.MeterConfigForm.get()); }},
        {"response-times", [&](WindowSet& s) { return shown(s.SetRTOFrm.get()); }},
        {"parity", [&](WindowSet& s) { return shown(s.SetParity.get()); }},
        {"board-test", [&](WindowSet& s) { return shown(s.SCBoard.get()); }},
        {"help",
         [&](WindowSet& s) {
             return THelpForm::ShowHelp(s.SMSFrm.get(), s.ctx.m.MainDirectory, HelpPage::Warnings);
         }},
    };
    for (const Opened& o : windows) {
        SCOPED_TRACE(o.what);
        // Left by the user partly off the screen, or put there by the desktop.
        QWidget* w = o.open(set);
        const QRect free = w->screen()->availableGeometry();
        w->move(free.right() - 150, free.bottom() - 150);
        w->hide();
        w = o.open(set);
        ASSERT_TRUE(w->isVisible());
        QApplication::processEvents();
        EXPECT_TRUE(free.contains(w->frameGeometry()))
            << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
            << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        // A window is never smaller than its layout needs, so nothing is cut off.
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        shot(o.what);
        w->hide();
    }
}

TEST_F(ScreenFitTest, APositionSavedOnALargerOrAnotherMonitorIsBroughtOntoThisScreen) {
    struct Saved {
        const char* what;
        int left, top, width, height;
    };
    const QList<Saved> cases{
        {"taller than the screen", 100, 50, 700, 1400},
        {"wider than the screen", 300, 100, 1900, 600},
        {"on a monitor to the right", 2200, 100, 700, 500},
        {"above and left of the screen", -900, -400, 700, 500},
        {"partly below the screen", 200, 800, 700, 500},
    };
    for (const Saved& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir again;
        PlatformFolders f{again.file("all"), again.file("docs"), buildBinary("data")};
        again.write("docs/Zelmark/Corvane/ZLM.ini",
                    {"[Preferences]", "SaveSettings=1", "[MeterLib]",
                     "Top=" + QString::number(c.top), "Left=" + QString::number(c.left),
                     "Height=" + QString::number(c.height), "Width=" + QString::number(c.width)});
        ProgramRun run(f);
        TMeterLibraryForm& w = *run.windows->MeterLibraryForm;
        const QRect free = w.screen()->availableGeometry();
        EXPECT_TRUE(free.contains(w.geometry()))
            << w.geometry().x() << "," << w.geometry().y() << " " << w.width() << "x" << w.height();
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(free.contains(w.frameGeometry()));
    }
    // A position that fits is kept as it was.
    TempDir fits;
    PlatformFolders f{fits.file("all"), fits.file("docs"), buildBinary("data")};
    fits.write("docs/Zelmark/Corvane/ZLM.ini", {"[Preferences]", "SaveSettings=1", "[MeterLib]",
                                                "Top=120", "Left=90", "Height=560", "Width=820"});
    ProgramRun run(f);
    EXPECT_EQ(run.windows->MeterLibraryForm->geometry(), QRect(90, 120, 820, 560));
}
} // namespace

int main(int argc, char** argv) {
    // A screen of the size users found too small, unless a real display was asked for.
    QTemporaryDir config;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString file = config.filePath("screen.json");
        QFile json(file);
        json.open(QIODevice::WriteOnly);
        json.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280,
                    "height": 1000, "logicalDpi": 96}]})");
        json.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file));
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
