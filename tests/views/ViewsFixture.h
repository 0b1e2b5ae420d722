#pragma once
// A user directory with a configuration file and a combined log written the way the
// logging run writes them, and a core context around it for the view windows.

#include "base/DaySerial.h"
#include "base/WinPos.h"
#include "config/AdConfigFile.h"
#include "logging/ConfigReader.h"
#include "logging/LogFiles.h"
#include "support/ModelBuilder.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"
#include "views/LogReader.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

// The graph window loads configuration files the way the program has it do.
inline void readConfigsAsTheProgramDoes(std::function<bool(const QString&)>& readConfigFile,
                                        AppContext& ctx) {
    readConfigFile = [&ctx](const QString& name) { return ReadConfigFile(ctx, name); };
}

// The first round of the logs below: 1 June 2022 08:00.
inline double roundTime(int line) {
    return toDaySerial(QDateTime(QDate(2022, 6, 1), QTime(8, 0))) + (line - 1) / 1440.0;
}

// The same time as the log holds it, written with 6 decimals.
inline double loggedTime(int line) {
    return LocaleFormat().fixed(roundTime(line), 6).toDouble();
}

struct ViewsSetup {
    ViewsSetup() {
        app.m.FS = LocaleFormat();
        // Slot 0 "1" (left axis), slot 1 "30" (right axis), slot 3 "40" (right axis).
        selectParams(app.m, {{"1", ""}, {"30", ""}, {"31", ""}, {"40", ""}});
        app.m.P.ParamNames[0] = "Flow {scfm}";
        app.m.P.ParamNames[1] = "Temp {C}";
        app.m.P.ParamNames[3] = "Pressure {psi}";
    }
    // Meters on one adapter; each is (label, type, lower limit, upper limit).
    struct Meter {
        QString label;
        QString type = "1";
        double low = NoLowerLimit;
        double high = NoUpperLimit;
    };
    void configure(const QList<Meter>& meters) {
        Model m;
        const int a = addAdapter(m, "TCP", " A : 127.0.0.5");
        int n = 1;
        for (const Meter& mt : meters)
            addMeter(m, a, mt.label, mt.type, n++, mt.low, mt.high);
        dir.write("AdConfig.txt", AdConfigFile::format("1", "0", 200, 200, m.Ads, app.m.FS));
    }
    // A combined log of `lines` rounds one minute apart; value(line, column) gives each
    // cell (-999999 for an empty one).
    void writeLog(const QStringList& labels, int lines,
                  const std::function<double(int, int)>& value,
                  const QString& name = "ZLMCD2009.txt") {
        QStringList out{"CombDateTime\t" + labels.join('\t') + "\t{scfm}\t"};
        for (int l = 1; l <= lines; ++l) {
            QString line = formatTimestamp(app.m.FS, roundTime(l)) + '\t';
            for (int c = 0; c < labels.size(); ++c) {
                const double v = value(l, c);
                if (v != NoValue) line += formatLogValue(app.m.FS, v);
                line += '\t';
            }
            out << line;
        }
        dir.write(name, out);
    }
    TempDir dir;
    TestApp app{dir.path()};
    TWinPos winPos{app.prompts};
};

// Lets events run until the graph window has read its log (an old log is read on a thread).
template <typename Window> void waitWhileReading(Window& w) {
    while (w.isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Sends one mouse event to a widget, at a point in its own coordinates.
inline void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at,
                      Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A press, moves in steps and a release: a drag with one mouse button.
inline void drag(QWidget* w, Qt::MouseButton button, QPoint from, QPoint to) {
    sendMouse(w, QEvent::MouseButtonPress, button, from, button);
    for (int i = 1; i <= 4; ++i)
        sendMouse(w, QEvent::MouseMove, Qt::NoButton, from + (to - from) * i / 4, button);
    sendMouse(w, QEvent::MouseButtonRelease, button, to, Qt::NoButton);
}

inline void click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    sendMouse(w, QEvent::MouseButtonPress, button, at, button);
    sendMouse(w, QEvent::MouseButtonRelease, button, at, Qt::NoButton);
}
