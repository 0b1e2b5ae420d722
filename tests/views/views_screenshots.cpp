// Shows the graph, bar graph and status windows on a real X display with realistic data
// (two days of one-minute rounds in the log, then live rounds through the logging side's
// calls; then a year of old log at three zooms) and saves a picture of each window with
// ImageMagick's `import`. Run under Xvfb by scripts/screenshots.sh:
//
//   views_screenshots <output folder>

#include "views/AllMeters.h"
#include "views/ChartForm.h"
#include "views/ConsumptionForm.h"
#include "views/LoggingWindows.h"
#include "views/MeterStatusForm.h"

#include "ViewsFixture.h"
#include "base/DaySerial.h"
#include "base/TextFile.h"
#include "base/WinPos.h"
#include "config/AdConfigFile.h"
#include "logging/LogFiles.h"
#include "logging/MeterStatus.h"
#include "support/ModelBuilder.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTimeEdit>

#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <qcustomplot.h>

#include <cmath>
#include <cstdio>

namespace {
struct MeterSpec {
    QString label, type;
    double low, high, level, swing;
};

// Flow meters on the left axis; pressure and temperature on the right.
const QList<MeterSpec> kMeters{
    {"Comp1 Flow", "1", 20, 95, 70, 18},       {"Comp2 Flow", "1", 20, 95, 55, 25},
    {"Comp3 Flow", "1", 20, 95, 40, 12},       {"Header Press", "30", 90, 110, 101, 6},
    {"Dryer Press", "30", 90, 110, 99, 4},     {"Air Temp", "31", -10000, 10000, 24, 5},
    {"Comp4 Flow", "1", -10000, 10000, 30, 8}, {"Comp5 Flow", "1", 20, 95, 65, 10},
    {"Line2 Press", "30", 90, 110, 96, 3},     {"Dryer DewPt", "31", -10000, 10000, 3, 1},
    {"Comp6 Flow", "1", 20, 95, 45, 20},       {"Receiver Press", "30", 90, 110, 104, 2},
};

double reading(int meter, int minute) {
    const MeterSpec& s = kMeters[meter];
    const double day = minute / 1440.0;
    const double noise = std::sin(minute * 12.9898 + meter * 78.233) * 0.25 * s.swing / 3;
    return s.level + s.swing * std::sin(2 * M_PI * day + meter) + noise;
}

void save(QWidget& w, const QString& file) {
    w.raise();
    w.repaint();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    const int rc = QProcess::execute("import", {"-window", QString::number(w.winId()), file});
    std::printf("%s: %s\n", qPrintable(file), rc == 0 ? "saved" : "import failed");
}
} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    QTemporaryDir user;

    TestApp app(user.path());
    Model& m = app.m;
    selectParams(m, {{"1", ""}, {"30", ""}, {"31", ""}});
    m.P.ParamNames[0] = "Flow {scfm}";
    m.P.ParamNames[1] = "Pressure {psi}";
    m.P.ParamNames[2] = "Temperature {C}";
    m.P.ParamAxes[2] = "R";
    m.P.ParamUnitsLoggeds[0] = "scfm";
    m.P.ParamUnitsLoggeds[1] = "psi";
    m.P.ParamUnitsLoggeds[2] = "C";
    {
        Model config;
        const int a = addAdapter(config, "TCP", " A : 127.0.0.21");
        const int b = addAdapter(config, "COM", " B : COM1");
        for (int i = 0; i < kMeters.size(); ++i)
            addMeter(config, i < 7 ? a : b, kMeters[i].label, kMeters[i].type, i + 1,
                     kMeters[i].low, kMeters[i].high);
        TextFile::writeLines(QDir(user.path()).filePath("AdConfig.txt"),
                             AdConfigFile::format("1", "1", 200, 200, config.Ads, m.FS));
    }

    // Two days of history, one line a minute, with an outage of the dew point meter.
    const int history = 2 * 1440;
    const double start = toDaySerial(QDateTime(QDate(2024, 3, 4), QTime(6, 0)));
    QStringList lines;
    QString header = "CombDateTime\t";
    for (const MeterSpec& s : kMeters)
        header += s.label + '\t';
    lines << header + "{scfm}\t";
    for (int t = 0; t < history; ++t) {
        QString line = formatTimestamp(m.FS, start + t / 1440.0) + '\t';
        for (int i = 0; i < kMeters.size(); ++i) {
            const bool gap = i == 9 && t > 1500 && t < 1700;
            if (!gap) line += formatLogValue(m.FS, reading(i, t));
            line += '\t';
        }
        lines << line;
    }
    TextFile::writeLines(QDir(user.path()).filePath("ZLMCD2009.txt"), lines);

    TWinPos winPos(app.prompts);
    TMeterStatusForm status(app.ctx, winPos);
    TChartForm chart(app.ctx, winPos);
    readConfigsAsTheProgramDoes(chart.readConfigFile, app.ctx);
    status.ChartForm = &chart;
    TAllMeters bars(app.ctx, winPos);
    LoggingWindows views(app.ctx, status, chart, bars);
    app.ctx.setViews(&views);

    views.ShowMeterStatus(); // as going online does
    chart.setGeometry(0, 0, 1000, 640);
    status.move(0, 680);
    bars.setGeometry(1010, 0, 480, 560);

    // The graph shows four meters on both axes.
    chart.show();
    for (const QString l : {"Comp1 Flow", "Comp2 Flow", "Header Press", "Air Temp"})
        chart.DrawGraph(l);

    // Twelve live rounds: a flow rises above its limit and comes back (yellow until its
    // graph is looked at), a pressure drops below, the dew point meter gives nothing.
    for (int r = 0; r < 12; ++r) {
        const int t = history + r;
        const double when = start + t / 1440.0;
        RoundRecord round{{when, 0}, {}};
        for (int i = 0; i < kMeters.size(); ++i) {
            double v = std::round(reading(i, t) * 100) / 100;
            if (i == 7) v = r < 6 ? 97.5 + r : 80; // Comp5 Flow: out, then back
            if (i == 4) v = 87.0;                  // Dryer Press: low
            if (i == 0 && r > 8) v = 96.0;         // Comp1 Flow: high, plotted
            if (i == 9) v = NoValue;               // Dryer DewPt: no answer
            views.SetPollingMeter(kMeters[i].label);
            const std::optional<double> value =
                v == NoValue ? std::nullopt : std::optional<double>(v);
            round.meters.push_back({value, std::nullopt, SetStatus(app.ctx, i, value)});
        }
        views.roundTaken(round);
        views.SetPollingMeter("(none)");
        views.RefreshStatusGrid();
    }
    views.SetTimeToNextRound("37");
    chart.AutoScaleClick(true);

    save(chart, out + "/graph.png");
    chart.Label3MouseEnter(); // the usage notes, as while the mouse is over "Hint - mouse over"
    save(chart, out + "/graph-hints.png");
    chart.Label3MouseLeave();
    save(status, out + "/status.png");
    save(bars, out + "/bargraph.png");
    {
        // The printed page, as a PDF to look at (pdftoppm makes a picture of it).
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out + "/graph-print.pdf");
        std::printf("%s: %s\n", qPrintable(out + "/graph-print.pdf"),
                    chart.PrintChartTo(printer) ? "printed" : "print failed");
    }
    // Made as small as they go.
    for (QWidget* w : {static_cast<QWidget*>(&chart), static_cast<QWidget*>(&status),
                       static_cast<QWidget*>(&bars)})
        w->resize(1, 1);
    save(chart, out + "/graph-small.png");
    // Narrow with flows only: the right axis and its grid stay away while no meter is on it.
    const QStringList right{"Header Press", "Air Temp"};
    for (const QString& l : right)
        chart.DrawGraph(l); // a drawn meter chosen again goes
    chart.resize(800, 600);
    save(chart, out + "/graph-narrow-left-only.png");
    for (const QString& l : right)
        chart.DrawGraph(l);
    save(status, out + "/status-small.png");
    save(bars, out + "/bargraph-small.png");
    chart.setGeometry(0, 0, 1000, 640);
    status.resize(status.sizeHint());
    bars.setGeometry(1010, 0, 480, 560);

    // A year of old log, each meter with a few single readings far off its swing (a burst
    // of flow, a pressure drop), drawn as lines: the whole year, its last week and its last
    // hour. The caption names the file; the summaries keep every peak at every zoom.
    const QString year = QDir(user.path()).filePath("ZLMCD20091.txt");
    {
        QFile f(year);
        f.open(QIODevice::WriteOnly);
        QByteArray line = header.toUtf8() + "{scfm}\t\r\n";
        const double first = start - 365;
        for (int t = 0; t < 365 * 1440; ++t) {
            line += QByteArray::number(first + t / 1440.0, 'f', 6) + '\t';
            for (int i = 0; i < kMeters.size(); ++i) {
                double v = reading(i, t);
                if ((t * 7919 + i * 104729) % 90001 == 0) v += i == 4 ? -9 : 2.5 * kMeters[i].swing;
                line += QByteArray::number(v, 'f', 2) + '\t';
            }
            line += "\r\n";
            if (line.size() > (1 << 20)) {
                f.write(line);
                line.clear();
            }
        }
        f.write(line);
    }
    // "Graph Old Logs" opens with the log's first meter drawn.
    views.GraphOldLog(QDir(user.path()).filePath("ZLMCD2009.txt"));
    while (chart.isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    save(chart, out + "/graph-old-log-opened.png");
    chart.rbLines->setChecked(true);
    views.GraphOldLog(year);
    for (const QString l : {"Comp2 Flow", "Comp3 Flow", "Dryer Press", "Receiver Press"})
        chart.DrawGraph(l);
    while (chart.isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    chart.AutoScaleClick(true);
    save(chart, out + "/graph-year.png");
    QCPAxis* time = chart.Chart1->xAxis;
    const SeriesSummary& shown = *chart.Plot.at(0).points;
    const double end = shown.x(shown.size() - 1);
    for (const auto& [span, name] :
         {std::pair{7 * 86400.0, "graph-week.png"}, std::pair{3600.0, "graph-hour.png"}}) {
        time->setRange(end - span, end);
        chart.Chart1->replot();
        save(chart, out + '/' + name);
    }

    // Four weeks of usage, a round every 5 minutes: busy days, quiet nights and weekends
    // (the leaks), a restart of Comp2's totaliser and an outage of Comp3's meter.
    {
        QFile f(QDir(user.path()).filePath("ZLMUD2009.txt"));
        f.open(QIODevice::WriteOnly);
        f.write("UsageDateTime\tComp1 Flow\tComp2 Flow\tComp3 Flow\tComp5 Flow\t{scfm}\t\r\n");
        const QDateTime from(QDate(2024, 2, 5), QTime(0, 0));
        double total[4] = {120000, 98000, 40000, 7000};
        const double busyFlow[4] = {70, 55, 40, 65}, idleFlow[4] = {18, 12, 9, 6};
        for (int step = 0; step <= 28 * 288; ++step) {
            const QDateTime t = from.addSecs(step * 300);
            QByteArray line = QByteArray::number(toDaySerial(t), 'f', 6) + '\t';
            const bool idle =
                t.date().dayOfWeek() >= 6 || t.time().hour() >= 22 || t.time().hour() < 6;
            for (int i = 0; i < 4; ++i) {
                const double wobble = 1 + 0.15 * std::sin(step * 0.37 + i);
                total[i] += (idle ? idleFlow[i] : busyFlow[i]) * wobble * 5;
                if (i == 1 && step == 9 * 288) total[i] = 0;
                const bool out = i == 2 && step > 15 * 288 + 100 && step < 16 * 288 + 40;
                if (!out) line += QByteArray::number(total[i], 'f', 2);
                line += '\t';
            }
            f.write(line + "\r\n");
        }
    }
    m.ProgDataDir = user.path();
    TConsumptionForm consumption(app.ctx);
    consumption.setGeometry(0, 0, 1180, 720);
    consumption.show();
    consumption.FromDate->setDate(QDate(2024, 2, 5));
    consumption.ToDate->setDate(QDate(2024, 3, 3));
    consumption.PeriodBox->setCurrentText("Day");
    consumption.IdleFrom->setTime(QTime(22, 0));
    consumption.IdleTo->setTime(QTime(6, 0));
    consumption.WeekendIdle->setChecked(true);
    consumption.PriceBox->setValue(0.3);
    consumption.MakeBtnClick();
    while (consumption.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    save(consumption, out + "/consumption.png");
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out + "/consumption-print.pdf");
        printer.setPageOrientation(QPageLayout::Landscape);
        consumption.printTo(printer);
    }

    std::printf("messages shown: %lld\n", qint64(app.prompts.messages.size()));
    for (const QString& msg : app.prompts.messages)
        std::printf("  %s\n", qPrintable(msg));
    return 0;
}
