// The program's real dialogs belong to the window the user is working in: a message the
// configuration window raises stays over it, and does not lift the main window above it.
#include "app/QtPlatform.h"
#include "base/WinPos.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/PLAdConfigForm.h"

#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Answers each message box as it opens, noting its text and the window it belongs to.
struct BoxWatch {
    QList<std::pair<QString, QWidget*>> boxes;
    QTimer timer;
    BoxWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            boxes.append({box->text(), box->parentWidget()});
            box->accept();
        });
        timer.start(10);
    }
};

TEST(MessageOwner, AMessageBelongsToTheWindowThatRaisedIt) {
    qunsetenv("CORVANE_PROMPT_LOG");
    TempDir user;
    Model m;
    QtPrompts prompts;
    FakeClock clock;
    TestEventLoop events;
    TextLinesArea memo;
    AppContext ctx(m, prompts, clock, events, memo);
    m.UsersDirectory = user.path() + '/';
    m.MainDirectory = sourceFile("data") + '/';
    user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
    BoxWatch watch;
    QMainWindow main;
    prompts.setParent(&main);
    TWinPos winPos(prompts);
    TZLMLoggerCoreForm comms(ctx);
    TPLAdConfigForm config(ctx, winPos, comms);
    main.show();
    config.show();
    config.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&config));
    watch.boxes.clear();

    config.SaveandExitbtn->click(); // nothing to save yet: refused, with its reasons
    ASSERT_EQ(watch.boxes.size(), 1);
    EXPECT_TRUE(watch.boxes[0].first.startsWith("Config errors - Config file not written"))
        << watch.boxes[0].first.toStdString();
    EXPECT_EQ(watch.boxes[0].second, &config);
}
} // namespace
