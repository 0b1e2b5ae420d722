/*
 * Checks the New Log File interval: SNLFEveryExit takes the field text, returns whether it was
 * accepted, stores the interval in the model, clears NewLogFileIntChanged and writes the value as
 * the only line of NewLogFileData.txt, which readNewLogFileInterval reads back. Blank, zero and
 * rejected text all store 87600, and only rejected text raises a prompt, exactly one.
 */
#include "logging/NewLogFileSetting.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

TEST(NewLogFileSetting, FieldTextIsStoredAndReadBack) {
    struct Row {
        QString text;
        bool valid;
        int stored;
    };
    // Spaces around the number are accepted, while fractions and negatives are not.
    for (const Row& r : {Row{"24", true, 24}, Row{"", true, 87600}, Row{"0", true, 87600},
                         Row{" 8760 ", true, 8760}, Row{"1.5", false, 87600},
                         Row{"-5", false, 87600}, Row{"abc", false, 87600}}) {
        TempDir dir;
        TestApp app(dir.path());
        app.m.NewLogFileIntChanged = true;
        EXPECT_EQ(SNLFEveryExit(app.ctx, r.text), r.valid) << r.text.toStdString();
        EXPECT_EQ(app.m.NewLogFileInterval, r.stored);
        EXPECT_FALSE(app.m.NewLogFileIntChanged);
        EXPECT_EQ(dir.lines("NewLogFileData.txt"), QStringList({QString::number(r.stored)}));
        EXPECT_EQ(readNewLogFileInterval(app.m), r.stored);
        EXPECT_EQ(app.prompts.messages.size(), r.valid ? 0 : 1);
        if (!r.valid) {
            EXPECT_EQ(app.prompts.messages[0],
                      r.text + ": Invalid New Log File interval - must be integer, zero or blank");
        }
    }
}

TEST(NewLogFileSetting, MissingOrDamagedFileMeansNever) {
    TempDir dir;
    TestApp app(dir.path());
    EXPECT_EQ(readNewLogFileInterval(app.m), 87600);
    dir.write("NewLogFileData.txt", {"soon"});
    EXPECT_EQ(readNewLogFileInterval(app.m), 87600);
}
