// The keys a user reaches for: Escape leaves a window as its Cancel or Exit does, and F1 (or
// the main window's Help menu) opens the page of the window in hand, always in the one help
// window.
#include "access/PWForm.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "base/HelpForm.h"
#include "config/ComPortsForm.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "publish/MqttForm.h"
#include "tools/CommsForm.h"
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

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>

#include <functional>

#include <gtest/gtest.h>

namespace {
// Members are built in declaration order: root before folders, folders before run, and run before
// set, which refers to run's windows.
class WindowKeysTest : public ::testing::Test {
protected:
    TempDir root;
    PlatformFolders folders{root.file("all"), root.file("docs"), buildBinary("data")};
    ProgramRun run{folders};
    WindowSet& set = *run.windows;

    // Shown and made the active window, as a click on it does.
    static void activate(QWidget* w) {
        // Shown first, since a hidden window cannot become active.
        w->show();
        // Without a window manager a window that belongs to another is not activated by
        // asking; the user's click does what this does.
        QApplication::setActiveWindow(w);
        // Waits until the window is active, so the key that follows reaches it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // The key where the keyboard is: the control with the focus, else the window.
    static void press(QWidget* w, Qt::Key key) {
        QWidget* at = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(at, key);
    }
};

// Every THelpForm alive, searched among all widgets, so a second help window would show in the
// count whatever its parent.
QList<THelpForm*> helpWindows() {
    QList<THelpForm*> found;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* help = qobject_cast<THelpForm*>(w)) found << help;
    return found;
}

// One window to leave with Escape: its label for the trace, and how to open it, returning the
// window.
struct Escaped {
    const char* what;
    std::function<QWidget*(WindowSet&)> open;
};

TEST_F(WindowKeysTest, EscapeLeavesTheWindowAsItsCancelOrExitDoes) {
    const QList<Escaped> cases{
        {"MQTT Publishing, a host typed but not saved",
         [](WindowSet& s) {
             s.MqttForm->show();
             // The focus is in the edit field, so press sends Escape there, and it must still
             // close the window.
             s.MqttForm->Host->setFocus();
             s.MqttForm->Host->setText("broker.example");
             return s.MqttForm.get();
         }},
        {"Detect COM Ports",
         [](WindowSet& s) {
             s.PLAdConfigForm->show();
             s.PLAdConfigForm->DetectCOMPorts1->trigger();
             // The Detect COM Ports window is held by the configuration window and opened by its
             // menu action.
             return s.PLAdConfigForm->ComPortsForm;
         }},
        {"selection, unchanged",
         [](WindowSet& s) {
             // Shown without a change, so Escape closes it with no question, unlike in the next
             // test.
             s.MeterLibraryForm->show();
             return s.MeterLibraryForm.get();
         }},
        {"warnings",
         [](WindowSet& s) {
             s.SMSFrm->show();
             // Focus on DoSMSStartStop, so Escape is pressed on a control inside the window.
             s.SMSFrm->DoSMSStartStop->setFocus();
             return s.SMSFrm.get();
         }},
    };
    for (const Escaped& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* w = c.open(set);
        activate(w);
        run.prompts.messages.clear(); // what opening said
        press(w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(run.prompts.messages, QStringList()) << "nothing to ask";
    }
    // Cancel keeps nothing of what was typed.
    set.MqttForm->show();
    EXPECT_EQ(set.MqttForm->Host->text(), "");
}

TEST_F(WindowKeysTest, EscapeInTheSelectionWithAChangeAsksFirstAsExitDoes) {
    TMeterLibraryForm& form = *set.MeterLibraryForm;
    activate(&form);
    // A changed option, so leaving needs the user's answer.
    form.LogUsage->click();
    run.prompts.messages.clear();
    run.prompts.answers = {false}; // Cancel: stay
    press(&form, Qt::Key_Escape);
    // Escape asks the same question as Exit, and the Cancel answer keeps the window open.
    EXPECT_EQ(run.prompts.messages, QStringList{"Configuration changed.  Exit without updating?"});
    EXPECT_TRUE(form.isVisible());
    // Yes this time: the window closes without the change.
    run.prompts.answers = {true};
    press(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

struct Page {
    const char* what;
    std::function<QWidget*(WindowSet&)> window;
    QString page, anchor;
};

TEST_F(WindowKeysTest, F1OpensThePageOfTheActiveWindowInTheOneHelpWindow) {
    // Turns a WindowSet member holding a window into a function returning the window itself, so
    // most rows need only the member.
    auto of = [](auto member) {
        return [member](WindowSet& s) -> QWidget* { return (s.*member).get(); };
    };
    const QList<Page> pages{
        {"main", of(&WindowSet::ZLMLoggerUIF), "main.html", ""},
        {"configuration", of(&WindowSet::PLAdConfigForm), "config.html", ""},
        {"Detect COM Ports",
         [](WindowSet& s) -> QWidget* {
             // Reached through the configuration window's action; its page is config.html, told
             // apart only by the anchor.
             s.PLAdConfigForm->DetectCOMPorts1->trigger();
             return s.PLAdConfigForm->ComPortsForm;
         },
         "config.html", "detect-com-ports"},
        {"selection", of(&WindowSet::MeterLibraryForm), "selection.html", ""},
        {"status", of(&WindowSet::MeterStatusForm), "status.html", ""},
        {"graph", of(&WindowSet::ChartForm), "graph.html", ""},
        {"bar graph", of(&WindowSet::AllMeters), "graph.html", "bar-graph"},
        {"warnings", of(&WindowSet::SMSFrm), "warnings.html", ""},
        {"MQTT", of(&WindowSet::MqttForm), "mqtt.html", ""},
        {"communications", of(&WindowSet::CommsForm), "communications.html", ""},
        {"response times", of(&WindowSet::SetRTOFrm), "response-times.html", ""},
        {"parity", of(&WindowSet::SetParity), "parity.html", ""},
        {"renumbering", of(&WindowSet::MeterConfigForm), "renumbering.html", ""},
        {"board test", of(&WindowSet::SCBoard), "board-test.html", ""},
        {"password", of(&WindowSet::PWForm), "password.html", ""},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.what);
        QWidget* w = p.window(set);
        activate(w);
        press(w, Qt::Key_F1);
        const QList<THelpForm*> helps = helpWindows();
        // Asserted on every row, so the help window opened for an earlier row must have been
        // reused, not joined by a new one.
        ASSERT_EQ(helps.size(), 1) << "one help window, reused";
        THelpForm* help = helps[0];
        EXPECT_TRUE(help->isVisible());
        // With one help window for all rows, this shows it is given each row's window as its
        // parent in turn.
        EXPECT_EQ(help->parentWidget(), w) << "above the window it was asked from";
        // The page must come from the help folder under the build's data folder, as a local file.
        EXPECT_EQ(help->Browser->source().toLocalFile(), buildBinary("data/help/" + p.page));
        EXPECT_EQ(help->Browser->source().fragment(), p.anchor);
        // The page loaded, not just its address.
        EXPECT_FALSE(help->Browser->toPlainText().isEmpty());
        // F1 in the help window itself: the contents, which lead to every page.
        activate(help);
        press(help, Qt::Key_F1);
        // Only the file name is checked here, not the folder or a fragment.
        EXPECT_EQ(help->Browser->source().fileName(), "index.html");
        // The row's window is closed before the next row opens another.
        w->hide();
    }
}

TEST_F(WindowKeysTest, TheMainWindowsHelpMenuOpensItsPageAndTheContents) {
    TZLMLoggerUIF& main = run.main();
    activate(&main);
    QMenu* help = nullptr;
    // Found by its text in the menu bar, as the user sees it.
    for (QAction* a : main.menuBar()->actions())
        if (a->text() == "&Help") help = a->menu();
    ASSERT_NE(help, nullptr);
    const QList<QAction*> items = help->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&Main Window");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(items[1]->text(), "&Contents");
    // Open while logging too, when the Options menu is not.
    main.setOptionsEnabled(false);
    EXPECT_TRUE(help->menuAction()->isEnabled());

    items[0]->trigger();
    ASSERT_EQ(helpWindows().size(), 1);
    THelpForm* shown = helpWindows()[0];
    EXPECT_EQ(shown->Browser->source().fileName(), "main.html");
    items[1]->trigger();
    // Contents reuses the help window that Main Window opened rather than adding one.
    EXPECT_EQ(helpWindows(), QList<THelpForm*>{shown});
    EXPECT_EQ(shown->Browser->source().fileName(), "index.html");
    // The title names the page shown.
    EXPECT_EQ(shown->windowTitle(), "Corvane Help - Contents");
}

TEST_F(WindowKeysTest, TheWarningsPageExplainsTheRoundsBeforeAWarning) {
    // F1 in the warnings window, so the warnings page is the one shown.
    activate(set.SMSFrm.get());
    press(set.SMSFrm.get(), Qt::Key_F1);
    ASSERT_EQ(helpWindows().size(), 1);
    const QString text = helpWindows()[0]->Browser->toPlainText();
    // The control's own caption, so the user finds it in the window.
    EXPECT_TRUE(text.contains("Warn only when a change has lasted"));
    EXPECT_TRUE(text.contains("rounds in a row"));
    EXPECT_TRUE(text.contains("status window"));
    EXPECT_TRUE(text.contains("message area"));
}
} // namespace
