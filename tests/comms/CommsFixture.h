#pragma once
// A communications object in a test application with its own user folder and Corvane.ini.

#include "base/SiteSettings.h"
#include "comms/ZLMLoggerCoreForm.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

class CommsFixture : public ::testing::Test {
protected:
    TempDir dir;
    TestApp app{dir.path()};
    TZLMLoggerCoreForm core{app.ctx};

    // Writes Corvane.ini with these lines and makes it the site settings.
    void site(const QStringList& iniLines) {
        dir.write("Corvane.ini", iniLines);
        app.ctx.site = SiteSettings::load(dir.path());
    }
    // Fills the one-element request list.
    TDevice_Value& ask(int device, int fn, int reg, int count, const QString& format = "F") {
        core.Device_Value.assign(1, TDevice_Value{});
        TDevice_Value& dv = core.Device_Value[0];
        dv.Device = device;
        dv.FnCode = fn;
        dv.Reg1 = reg;
        dv.RegCount = count;
        dv.NumFormat = format;
        return dv;
    }
    // Text and detail of every diagnostics log entry, timestamps left off. Entries end with
    // CR LF; a message's own line breaks (LF CR) stay inside its entry.
    QStringList logged() const {
        QStringList out;
        const QString text = QString::fromUtf8(dir.readRaw("PLDiagnostic.txt"));
        for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts))
            out << line.section('\t', 1);
        return out;
    }
};
