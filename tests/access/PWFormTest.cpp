// The password window offscreen: checking, the Wrong/Still Wrong alternation, changing,
// removing and resetting the password, and the guard in front of the configuration window.
#include "access/PWForm.h"

#include "access/PasswordFile.h"
#include "config/PLAdConfigForm.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {
// Each test gets its own temporary folder, a TestApp rooted there, and a password form built on
// that app's context.
class PWFormTest : public ::testing::Test {
protected:
    // Only sets the text; the tests then call the form's handler (PWBoxExit, OldPWEnter and the
    // like) themselves.
    void type(QLineEdit* field, const QString& text) { field->setText(text); }
    TempDir dir;
    TestApp app{dir.path()};
    TPWForm form{app.ctx};
};

// The no-password marker makes prepare() return false and runs the callback with true before
// askPassword returns.
TEST_F(PWFormTest, WithoutAPasswordNothingIsAsked) {
    ASSERT_TRUE(WritePWFile(app.ctx, NoPasswordConstant));
    EXPECT_FALSE(form.prepare());
    EXPECT_TRUE(form.PWCorrect);
    std::optional<bool> answer;
    form.askPassword([&](bool given) { answer = given; });
    EXPECT_EQ(answer, true) << "no window, no wait";
    EXPECT_FALSE(form.isVisible());
}

TEST_F(PWFormTest, OnlyTheExactPasswordIsAcceptedAndWrongOnesAlternate) {
    ASSERT_TRUE(WritePWFile(app.ctx, "Quintarbel"));
    // The group and other read and write bits must all be clear on the written file.
    EXPECT_EQ(QFile(dir.file("PLPW.txt")).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions())
        << "readable by its owner only";
    ASSERT_TRUE(form.prepare());
    form.show();
    QStringList said;
    // Case changes and a missing last letter are all refused, and the third refusal goes back to
    // the first message.
    for (const char* attempt : {"quintarbel", "QUINTARBEL", "Quintarbe"}) {
        type(form.PWBox, attempt);
        form.PWBoxExit();
        said << form.PWOK->text();
    }
    EXPECT_EQ(said, QStringList({"Wrong Password!", "Still Wrong Password!", "Wrong Password!"}));
    EXPECT_FALSE(form.PWCorrect);
    // After a wrong try the forgot button is offered, and changing stays disabled until the
    // password is right.
    EXPECT_TRUE(form.ForgotPWBtn->isVisible());
    EXPECT_FALSE(form.ChangePW->isEnabled());
    type(form.PWBox, "Quintarbel");
    form.PWBoxExit();
    EXPECT_EQ(form.PWOK->text(), "Password accepted - close this form to continue");
    EXPECT_TRUE(form.PWCorrect);
    EXPECT_TRUE(form.ChangePW->isEnabled());
}

TEST_F(PWFormTest, APasswordIsChangedRemovedOrResetAndWrittenOnClosing) {
    ASSERT_TRUE(WritePWFile(app.ctx, "Quintarbel"));
    form.prepare();
    form.show();
    type(form.PWBox, "Quintarbel");
    form.PWBoxExit();
    form.ChangePW->click();
    type(form.OldPW, "Wrong");
    form.OldPWEnter();
    EXPECT_EQ(form.OldPWOK->text(), "Wrong Password!");
    type(form.OldPW, "Quintarbel");
    form.OldPWEnter();
    EXPECT_EQ(form.OldPWOK->text(), "Old Password OK");
    ASSERT_TRUE(form.NewPW->isVisible() && form.RemovePassword->isVisible());
    type(form.NewPW, "Granite");
    // A repeat that differs by one letter is refused with a message.
    type(form.RepeatNewPW, "Granit");
    form.RepeatNewPWEnter();
    EXPECT_EQ(app.prompts.messages.last(), "New Password and repeat don't match!  Re-enter");
    type(form.NewPW, "Granite");
    type(form.RepeatNewPW, "Granite");
    form.RepeatNewPWEnter();
    EXPECT_EQ(app.prompts.messages.last(), "Password Changed.  Close password form to continue.");
    EXPECT_EQ(ReadPWFile(app.ctx), "Granite") << "written before it is told";
    form.ClosePWForm->click();
    // Closing the form leaves the changed password in place.
    EXPECT_EQ(ReadPWFile(app.ctx), "Granite");

    // Removing, after the old password is confirmed.
    form.prepare();
    type(form.PWBox, "Granite");
    form.PWBoxExit();
    form.ChangePW->click();
    type(form.OldPW, "Granite");
    form.OldPWEnter();
    // Answers yes to the removal confirmation.
    app.prompts.answers = {true};
    form.RemovePassword->click();
    EXPECT_EQ(ReadPWFile(app.ctx), NoPasswordConstant);

    // Forgotten: the default password, which then opens the window.
    WritePWFile(app.ctx, "Lost");
    form.prepare();
    // The forgot button is shown by hand, since no wrong try has made it visible here.
    form.ForgotPWBtn->show();
    form.ForgotPWBtn->click();
    EXPECT_EQ(app.prompts.messages.last(), "Password reset to default value");
    // After the reset, the site's default password is accepted.
    type(form.PWBox, app.ctx.site.defaultPassword);
    form.PWBoxExit();
    EXPECT_TRUE(form.PWCorrect);
}

TEST_F(PWFormTest, OnAFullDiskNoChangeIsToldDoneAndTheFilesPasswordStays) {
    ASSERT_TRUE(WritePWFile(app.ctx, "Quintarbel"));
    form.prepare();
    form.show();
    type(form.PWBox, "Quintarbel");
    form.PWBoxExit();
    form.ChangePW->click();
    type(form.OldPW, "Quintarbel");
    form.OldPWEnter();
    struct Row {
        std::function<void()> act;
        QString told;
        QStringList asked = {};
    };
    // Each row does one write (change, remove or reset) and lists the prompts expected; the remove
    // row first asks its confirmation question.
    const Row rows[] = {{[&] {
                             type(form.NewPW, "Granite");
                             type(form.RepeatNewPW, "Granite");
                             form.RepeatNewPWEnter();
                         },
                         "Could not write PLPW.txt - the password is not changed"},
                        {[&] {
                             app.prompts.answers = {true};
                             form.RemovePassword->show();
                             form.RemovePassword->click();
                         },
                         "Could not write PLPW.txt - the password is not removed",
                         {"Are you sure you want to remove Password protection?  "}},
                        {[&] {
                             form.ForgotPWBtn->show();
                             form.ForgotPWBtn->click();
                         },
                         "Could not write PLPW.txt - the password is not reset"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.told.toStdString());
        app.prompts.messages.clear();
        {
            // The limit lasts only for this block, so the checks after it read the file without
            // it.
            const FileSizeLimit full(8); // no room for the scrambled line
            r.act();
        }
        // Exactly the confirmation, if there is one, and then the failure message; no success
        // message appears.
        EXPECT_EQ(app.prompts.messages, r.asked + QStringList{r.told});
        EXPECT_EQ(ReadPWFile(app.ctx), "Quintarbel");
        EXPECT_EQ(form.PWNow, "Quintarbel") << "the password the file has";
        // The form stays open after each failed write.
        EXPECT_TRUE(form.isVisible());
    }
    form.close();
    // The old password still opens the window: no "Wrong Password!" for the one not saved.
    ASSERT_TRUE(form.prepare());
    type(form.PWBox, "Quintarbel");
    form.PWBoxExit();
    EXPECT_TRUE(form.PWCorrect);
}

TEST_F(PWFormTest, TheEmptyPasswordIsGivenByLeavingTheFieldEmpty) {
    // An empty stored password reads back empty and still makes prepare() ask, unlike the
    // no-password marker.
    ASSERT_TRUE(WritePWFile(app.ctx, ""));
    EXPECT_EQ(ReadPWFile(app.ctx), "");
    ASSERT_TRUE(form.prepare());
    // PWBoxExit with the field never filled gives the empty password, which matches.
    form.PWBoxExit();
    EXPECT_TRUE(form.PWCorrect);
}

// Runs the whole program's windows on a fresh folder set, to check that the password window stands
// in front of the configuration and device-selection commands.
TEST(PasswordGuard, AWrongPasswordKeepsTheConfigurationWindowClosed) {
    TempDir root;
    ProgramRun run(PlatformFolders{root.file("all"), root.file("docs"), buildBinary("data")});
    WindowSet& windows = *run.windows;
    TestPrompts& prompts = run.prompts;
    AppContext& ctx = run.ctx;
    TZLMLoggerUIF& main = *windows.ZLMLoggerUIF;
    // Without an invoked password the command goes straight to its window.
    main.PLConfigMI->trigger();
    EXPECT_TRUE(windows.PLAdConfigForm->isVisible());
    windows.PLAdConfigForm->close();

    ASSERT_TRUE(WritePWFile(ctx, "Quintarbel"));
    // The window opens without a loop of its own: the command goes on when it is closed.
    TPWForm& pw = *windows.PWForm;
    // Plays the user: the password window must be up and modal; it takes the text, checks it and
    // is closed, which lets the waiting command go on or refuse.
    auto answer = [&](const QString& password) {
        EXPECT_TRUE(pw.isVisible() && pw.isModal());
        pw.PWBox->setText(password);
        pw.PWBoxExit();
        pw.ClosePWForm->click();
    };
    main.PLConfigMI->trigger();
    EXPECT_FALSE(windows.PLAdConfigForm->isVisible()) << "not before the password";
    answer("quintarbel");
    EXPECT_EQ(prompts.messages.last(),
              "A correct password has not been entered - Configuration cannot be changed");
    EXPECT_FALSE(windows.PLAdConfigForm->isVisible());
    // Device Selection is guarded the same way, and its refusal names itself.
    main.DeviceSelection->trigger();
    answer("quintarbel");
    EXPECT_EQ(prompts.messages.last(),
              "A correct password has not been entered - Device Selection cannot be changed");
    main.PLConfigMI->trigger();
    // The right password opens the configuration window, and the password window is gone.
    answer("Quintarbel");
    EXPECT_TRUE(windows.PLAdConfigForm->isVisible());
    EXPECT_FALSE(pw.isVisible());
}
} // namespace
