// An informing message waits for the user only while nothing talks to meters.
#include "base/AppContext.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {
TEST(LoggingPrompts, AMessageWaitsOnlyWhileNothingTalksToMeters) {
    struct Row {
        const char* what;
        // A pointer to member lets one loop set whichever flag a row names; nullptr leaves the
        // model as TestApp made it.
        bool Model::*flag; // nullptr: nothing under way
        bool waits;
    };
    for (const Row& r :
         {Row{"nothing", nullptr, true}, Row{"a logging run", &Model::Logging, false},
          Row{"its last round", &Model::InLoggingLoop, false},
          Row{"a scan or tool", &Model::ToolBusy, false},
          Row{"an unattended start", &Model::UnattendedStart, false}}) {
        TempDir dir;
        TestApp app{dir.path()};
        if (r.flag) app.m.*r.flag = true;
        app.ctx.prompts.showMessage("informing");
        // With any of these flags set, showMessage must not wait: the text goes to notices instead
        // of the waiting messages list.
        EXPECT_EQ(app.prompts.messages, r.waits ? QStringList{"informing"} : QStringList())
            << r.what;
        EXPECT_EQ(app.prompts.notices, r.waits ? QStringList() : QStringList{"informing"})
            << r.what;
    }
}
} // namespace
