#include "tools/ParityFile.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

TEST(ParityFile, ReadsTheSavedSettingLeniently) {
    struct Row {
        QStringList file; // empty: no file
        QString parity;
        int code;
        int stopBits;
        bool message;
        QStringList after;
    };
    for (const Row& r : {Row{{}, "None", 0, 2, false, {"None", "2"}},
                         Row{{"Even", "1"}, "Even", 2, 1, false, {"Even", "1"}},
                         Row{{"Even"}, "Even", 2, 2, false, {"Even"}},
                         Row{{"Odd", "2"}, "None", 0, 2, false, {"Odd", "2"}},
                         Row{{"Even", "two"}, "None", 0, 2, true, {"Even", "two"}}}) {
        TempDir dir;
        TestApp app(dir.path());
        app.m.SysParity = "junk";
        if (!r.file.isEmpty()) dir.write("ParityFile.txt", r.file);
        EXPECT_TRUE(ReadParityFile(app.ctx));
        EXPECT_EQ(app.m.SysParity, r.parity);
        EXPECT_EQ(app.m.OldSysParity, r.parity);
        EXPECT_EQ(app.m.Parity, r.code);
        EXPECT_EQ(app.m.TempStopBits, r.stopBits);
        // Told without waiting: the file is read at every start, unattended ones too.
        EXPECT_TRUE(app.prompts.messages.isEmpty());
        EXPECT_EQ(app.prompts.notices, r.message
                                           ? QStringList{"Parity file error - Parity set to  None"}
                                           : QStringList{});
        EXPECT_EQ(dir.lines("ParityFile.txt"), r.after);
    }
}

TEST(ParityFile, AFileThatCannotBeWrittenIsToldWithoutWaiting) {
    TempDir dir;
    TestApp app(dir.file("no such folder")); // as a full disk: nothing can be written there
    EXPECT_TRUE(ReadParityFile(app.ctx));
    EXPECT_EQ(app.m.SysParity, "None");
    EXPECT_TRUE(app.prompts.messages.isEmpty());
    EXPECT_EQ(app.prompts.notices, QStringList{"error writing Parity file"});
}
