// "Consumption Report" as a user meets it: a usage log in a temporary user directory, the
// settings typed into the window, the report made on its thread, then saved and printed.
#include "views/ConsumptionForm.h"

#include "base/DaySerial.h"
#include "base/IniFile.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTableWidget>
#include <QTimeEdit>
#include <qcustomplot.h>

#include <gtest/gtest.h>

namespace {
const QDate kMonday(2026, 1, 5);

// Two totalisers read every 10 minutes from Monday 00:00 for three days: F1 rises 10 a
// minute all the time, F2 5 a minute by day and 2 a minute from 22:00 to 06:00.
void writeUsageLog(const TempDir& dir) {
    QString text = "UsageDateTime\tF1\tF2\t{scfm}\t\r\n";
    double f1 = 1000, f2 = 500;
    const QDateTime start(kMonday, QTime(0, 0));
    for (int step = 0; step <= 3 * 144; ++step) {
        const QDateTime t = start.addSecs(step * 600);
        text += QString::number(toDaySerial(t), 'f', 6) + '\t' + QString::number(f1, 'f', 2) +
                '\t' + QString::number(f2, 'f', 2) + "\t\r\n";
        const int hour = t.time().hour();
        f1 += 10 * 10;
        f2 += (hour >= 22 || hour < 6 ? 2 : 5) * 10;
    }
    dir.writeRaw("ZLMUD2009.txt", text.toUtf8());
}

QStringList row(const QTableWidget& t, int r) {
    QStringList cells;
    for (int c = 0; c < t.columnCount(); ++c)
        cells << (t.item(r, c) ? t.item(r, c)->text() : QString());
    return cells;
}
QStringList headings(const QTableWidget& t) {
    QStringList h;
    for (int c = 0; c < t.columnCount(); ++c)
        h << t.horizontalHeaderItem(c)->text();
    return h;
}

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ConsumptionFormTest : public ::testing::Test {
protected:
    ConsumptionFormTest() {
        app.m.ProgDataDir = dir.path();
        writeUsageLog(dir);
    }
    // Three days, per day, 22:00-06:00 non-production, 0.25 per 1000.
    void chooseTheDays() {
        form.FromDate->setDate(kMonday);
        form.ToDate->setDate(kMonday.addDays(2));
        form.PeriodBox->setCurrentText("Day");
        form.IdleFrom->setTime(QTime(22, 0));
        form.IdleTo->setTime(QTime(6, 0));
        form.PriceBox->setValue(0.25);
    }
    bool make() {
        QSignalSpy made(&form, &TConsumptionForm::reportMade);
        form.MakeBtn->click();
        return made.count() == 1 || made.wait(10000);
    }

    TempDir dir;
    TestApp app{dir.path()};
    TConsumptionForm form{app.ctx};
};

TEST_F(ConsumptionFormTest, ShowsEachDayTheBaseLoadAndTheCostAsTheLogsHaveThem) {
    form.show();
    chooseTheDays();
    QSignalSpy made(&form, &TConsumptionForm::reportMade);
    form.MakeBtn->click();
    // The logs are read on a thread of their own: the click returns before they are.
    EXPECT_TRUE(form.busy());
    EXPECT_FALSE(form.MakeBtn->isEnabled());
    EXPECT_EQ(form.StatusLbl->text(), "Reading the usage logs...");
    ASSERT_TRUE(made.wait(10000));
    EXPECT_FALSE(form.busy());
    EXPECT_TRUE(form.MakeBtn->isEnabled());

    ASSERT_EQ(form.Periods->rowCount(), 3);
    EXPECT_EQ(headings(*form.Periods),
              QStringList({"Period", "F1", "F2", "Total", "Estimated", "Cost"}));
    // F2: 8 hours at 2 a minute and 16 at 5; the cost of 20,160 at 0.25 per 1000.
    EXPECT_EQ(row(*form.Periods, 0),
              QStringList({"Mon 05/01/2026", "14,400", "5,760", "20,160", "", "5.04"}));
    EXPECT_EQ(row(*form.Periods, 2)[0], "Wed 07/01/2026");
    EXPECT_EQ(form.StatusLbl->text(), "2 meters, 3 periods: 60,480 scf in all, costing 15.12.");

    // Base load: F1 flows as much by night as by day; F2 at 120 an hour against 300.
    ASSERT_EQ(form.BaseLoadTable->rowCount(), 3);
    EXPECT_EQ(headings(*form.BaseLoadTable),
              QStringList({"Meter", "Non-production flow (scf/h)", "Production flow (scf/h)",
                           "Base load %", "A year (scf)", "Cost a year"}));
    EXPECT_EQ(row(*form.BaseLoadTable, 0)[3], "100.0");
    // A year at the non-production rate (the log's times are kept to a tenth of a second,
    // and a year of that is a few units).
    EXPECT_EQ(row(*form.BaseLoadTable, 1).mid(0, 4), QStringList({"F2", "120", "300", "40.0"}));
    const QStringList total = row(*form.BaseLoadTable, 2);
    EXPECT_EQ(total.mid(0, 4), QStringList({"Total", "720", "900", "80.0"}));
    EXPECT_NEAR(QString(total[4]).remove(',').toDouble(), 720.0 * 8760, 20);
    EXPECT_EQ(total[5], "1,576.80");

    // A bar per meter and day, F2's stacked on F1's, each day named under its bars.
    ASSERT_EQ(form.Chart->plottableCount(), 2);
    auto* f1 = qobject_cast<QCPBars*>(form.Chart->plottable(0));
    auto* f2 = qobject_cast<QCPBars*>(form.Chart->plottable(1));
    ASSERT_TRUE(f1 && f2);
    EXPECT_EQ(f2->barBelow(), f1);
    EXPECT_DOUBLE_EQ(f2->data()->at(1)->value, 5760);
    const auto ticks = qSharedPointerCast<QCPAxisTickerText>(form.Chart->xAxis->ticker())->ticks();
    EXPECT_EQ(ticks.values(), QList<QString>({"Mon 05/01", "Tue 06/01", "Wed 07/01"}));
    EXPECT_EQ(form.Chart->yAxis->label(), "Consumption (scf)");
}

TEST_F(ConsumptionFormTest, SettingsComeFromCorvaneIniAndTheOnesUsedGoBackToIt) {
    dir.write("Corvane.ini", {"[Report]", "Shifts=07:00,19:00", "NonProduction=20:00-07:00",
                              "WeekendNonProduction=true", "EnergyPrice=0.2", "SpecificPower=110",
                              "[ModbusTcp]", "Port=1502"});
    app.ctx.site = SiteSettings::load(dir.path());
    form.show();
    EXPECT_TRUE(form.ShiftOn[1]->isChecked());
    EXPECT_EQ(form.ShiftStart[1]->time(), QTime(19, 0));
    EXPECT_FALSE(form.ShiftOn[2]->isChecked());
    EXPECT_FALSE(form.ShiftStart[2]->isEnabled());
    EXPECT_EQ(form.IdleFrom->time(), QTime(20, 0));
    EXPECT_EQ(form.IdleTo->time(), QTime(7, 0));
    EXPECT_TRUE(form.WeekendIdle->isChecked());
    EXPECT_DOUBLE_EQ(form.EnergyPriceBox->value(), 0.2);
    EXPECT_DOUBLE_EQ(form.SpecificPowerBox->value(), 110);

    // A third shift, out of order, and a price per 1000.
    form.ShiftOn[2]->setChecked(true);
    form.ShiftStart[2]->setTime(QTime(3, 0));
    form.PriceBox->setValue(0.3);
    form.FromDate->setDate(kMonday);
    form.ToDate->setDate(kMonday);
    ASSERT_TRUE(make());
    const ReportSettings kept = SiteSettings::load(dir.path()).report;
    EXPECT_EQ(kept.shiftStarts, QList<QTime>({QTime(3, 0), QTime(7, 0), QTime(19, 0)}));
    EXPECT_EQ(kept.nonProductionFrom, QTime(20, 0));
    EXPECT_TRUE(kept.weekendNonProduction);
    EXPECT_DOUBLE_EQ(kept.pricePer1000, 0.3);
    EXPECT_DOUBLE_EQ(kept.specificPower, 110);
    EXPECT_EQ(app.ctx.site.report.shiftStarts, kept.shiftStarts);
    EXPECT_EQ(IniFile::load(dir.file("Corvane.ini")).value("ModbusTcp", "Port"), "1502")
        << "the file's other settings stay";

    // No shift 1 can be turned off: a day has at least one.
    EXPECT_FALSE(form.ShiftOn[0]->isEnabled());
}

TEST_F(ConsumptionFormTest, SavesTheCsvAndPrintsTheReportUnderAHeaderOfSiteRangeAndSettings) {
    form.show();
    chooseTheDays();
    form.WeekendIdle->setChecked(true);
    EXPECT_FALSE(form.SaveCsvBtn->isEnabled()) << "nothing to save before a report";
    ASSERT_TRUE(make());

    app.prompts.fileAnswer = dir.file("days.csv");
    form.SaveCsvBtn->click();
    EXPECT_TRUE(
        app.prompts.saveStarts.last().endsWith("/Consumption 2026-01-05 2026-01-07 day.csv"));
    EXPECT_EQ(dir.readRaw("days.csv"), consumptionCsv(form.report()));
    EXPECT_TRUE(dir.readRaw("days.csv").startsWith("start,end,F1,F2,total,estimated,cost\n"));

    app.prompts.fileAnswer = dir.file("days.pdf");
    form.PdfBtn->click();
    EXPECT_TRUE(app.prompts.saveStarts.last().endsWith(".pdf"));
    ASSERT_TRUE(dir.exists("days.pdf"));
    const QString text = pdfText(dir.file("days.pdf")).simplified();
    for (const QString& said :
         {QString("Corvane Consumption Report"),
          "Site: " + QSysInfo::machineHostName() + "; printed 01/06/2022 08:30:15",
          QString("From 05/01/2026 to 07/01/2026, per day, in scf"),
          QString("Shifts start at 06:00, 14:00, 22:00; non-production time: 22:00-06:00 every "
                  "day and Saturday and Sunday; cost: 0.25 per 1000 scf"),
          QString("2 meters, 3 periods: 60,480 scf in all, costing 15.12."),
          QString("Mon 05/01/2026 14,400 5,760 20,160 5.04"), QString("Base load"),
          QString("Total 720 900 80.0 6,307,2")})
        EXPECT_TRUE(text.contains(said)) << qPrintable(said) << " in\n" << qPrintable(text);
    // The chart is drawn on the page: its bars are coloured.
    QProcess::execute("pdftoppm",
                      {"-r", "40", "-png", "-singlefile", dir.file("days.pdf"), dir.file("page")});
    const QImage page(dir.file("page.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()) << "landscape: a column per meter";
    qint64 coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            coloured += c.saturation() > 100 && c.value() > 80;
        }
    EXPECT_GT(coloured, 200);
}

TEST_F(ConsumptionFormTest, SaysWhyThereIsNoReport) {
    form.show();
    form.FromDate->setDate(kMonday);
    form.ToDate->setDate(kMonday.addDays(-1));
    form.MakeBtn->click();
    EXPECT_FALSE(form.busy());
    EXPECT_EQ(form.StatusLbl->text(), "The last day comes before the first.");

    QFile::remove(dir.file("ZLMUD2009.txt"));
    form.ToDate->setDate(kMonday);
    ASSERT_TRUE(make());
    EXPECT_EQ(form.StatusLbl->text(), "No usage log has readings of a flow meter's totaliser.");
    EXPECT_FALSE(form.SaveCsvBtn->isEnabled());
    EXPECT_FALSE(form.PrintBtn->isEnabled());
}
} // namespace
