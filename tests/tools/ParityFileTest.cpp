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
    const Row rows[] = {
        {{}, "None", 0, 2, false, {"None", "2"}},
        {{"Even", "1"}, "Even", 2, 1, false, {"Even", "1"}},
        {{"Even"}, "Even", 2, 2, false, {"Even"}},
        {{"Odd", "2"}, "None", 0, 2, false, {"Odd", "2"}},
        {{"Even", "two"}, "None", 0, 2, true, {"Even", "two"}},
        // Cut short: what is left of "Even" is no parity at all.
        {{"Eve"}, "None", 0, 2, true, {"Eve"}},
        {{""}, "None", 0, 2, true, {""}},
    };
    for (const Row& r : rows) {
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
        // Named once in the diagnostics log too, for a machine nobody watches.
        EXPECT_EQ(dir.lines("PLDiagnostic.txt")
                      .filter("\tParity file error - Parity set to  None\tParityFile.txt")
                      .size(),
                  r.message ? 1 : 0)
            << qPrintable(r.file.join(','));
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
