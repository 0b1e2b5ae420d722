// Messages that come up while logging runs, with the real Qt dialogs at hand: one that only
// informs must not hold up the rounds, however often its cause comes back.
#include "app/QtPlatform.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/MeterLibrary.h"
#include "logging/DataLogger.h"
#include "logging/GoingOnline.h"
#include "logging/LogFiles.h"

#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
struct RoundCounter : LoggingViews {
    int rounds = 0;
    void RefreshStatusGrid() override { ++rounds; }
};

QList<QMessageBox*> openBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes << box;
    }
    return boxes;
}

TEST(LoggingMessages, AnInformingMessageInsideTheRoundsLeavesThemOnSchedule) {
    qunsetenv("CORVANE_PROMPT_LOG");
    TempDir user;
    Model m;
    QtPrompts prompts;
    SystemClock clock;
    QtEventLoop events;
    TextLinesArea memo;
    AppContext ctx(m, prompts, clock, events, memo);
    RoundCounter views;
    ctx.setViews(&views);
    LoggerControls controls;
    TZLMLoggerCoreForm comms(ctx);
    DataLogger logger(ctx, comms, controls);

    // Only a safety net: a box that blocks is closed after a while, so the test ends and fails.
    QTimer safety;
    QObject::connect(&safety, &QTimer::timeout, [] {
        for (QMessageBox* box : openBoxes())
            box->reject();
    });
    safety.start(8000);

    m.UsersDirectory = user.path() + '/';
    m.MainDirectory = sourceFile("data") + '/';
    m.ErrorPeriodStart = ctx.steadyMs();
    // A pressure meter whose values another program writes into OtherMeters.txt.
    user.write("CVMLConfig.txt", {"V2.25", "FALSE", "FALSE", "1", "30", "20", "0", "L"});
    user.write("AdConfig.txt", {"Ad2.nn", "-200", "0", "200", "200", "1", "OTH", "Local", "TRUE",
                                " D : OTHERMETERS", "1", "30", "12", "-10000", "10000", "Boiler"});
    user.write("OtherMeters.txt", {"12\tBoiler\t3.5"});
    MeterLibrary library(ctx);
    ASSERT_TRUE(library.ReadCVMLFiles());
    ASSERT_TRUE(GoOnline(ctx, comms, controls));

    // Then the other program leaves the file half written: every round finds it bad.
    user.writeRaw("OtherMeters.txt", "12\tBoil");
    const QString text = "OtherMeters File error.  Please check the file format";
    int boxesSeen = 0;
    QTimer::singleShot(2000, [&] {
        boxesSeen = static_cast<int>(openBoxes().size());
        logger.StopLogClick();
    });
    logger.StartLogClick();

    EXPECT_GE(views.rounds, 7) << "rounds every 200 ms for 2 s";
    // Told where nothing waits for anyone: once in the message area and the diagnostics
    // log while the file stays bad, and in no box.
    EXPECT_EQ(boxesSeen, 0);
    EXPECT_TRUE(openBoxes().isEmpty());
    EXPECT_EQ(user.lines("PLDiagnostic.txt").filter("\t" + text + "\t").size(), 1);
    EXPECT_EQ(memo.lines.filter(text).size(), 1);
}
} // namespace
