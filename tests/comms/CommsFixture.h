#pragma once
// A communications object in a test application with its own user folder and Corvane.ini,
// and an adapter opened through it as the program opens one.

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
    std::unique_ptr<MeterLink> adapter; // what a test reads and writes through
    ModbusRequest request;              // the last ask
    ModbusResult result;                // what came of it
    QStringList refused;                // what the links asked to tell the user

    CommsFixture() {
        core.reports().onRefused = [this](const QString& text) { refused << text; };
    }

    // Writes Corvane.ini with these lines and makes it the site settings.
    void site(const QStringList& iniLines) {
        dir.write("Corvane.ini", iniLines);
        app.ctx.site = SiteSettings::load(dir.path());
    }
    // Opens the adapter at address with the time-outs the model holds now, after closing
    // the one open before (a serial port is the link's alone).
    bool openAdapter(const QString& address) {
        adapter.reset();
        adapter = core.open(address);
        return adapter->isOpen();
    }
    // A new request.
    ModbusRequest& ask(int device, int fn, int reg, int count, const QString& format = "F") {
        request = readingRequest(device, reg, count, format, fn);
        return request;
    }
    // Reads what the last ask asks through the adapter.
    double read() {
        result = adapter->ask(request);
        return result.reading;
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
