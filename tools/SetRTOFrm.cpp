/*
 * Measures how long the meters on one chosen serial or network adapter take to answer, and lets
 * the user set the wait-for-reply times for each kind of adapter. Those wait times feed the
 * recommended minimum log interval. Showing the window runs Initialise, which refills the adapter
 * lists and meter counts through UpdateDropDowns and recomputes the interval in UpdateLogInts. A
 * Measure button runs measureClick, which calls measure to sample the meters and measured to show
 * the largest time. The shared Model m_ carries COMRTO, TCPRTO, WriteUsage and the ToolBusy and
 * Terminating flags, and Counts holds the per-kind meter counts between calls.
 */
#include "tools/SetRTOFrm.h"

#include "comms/ZLMLoggerCoreForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Each meter is sampled this many times, and each sample adds one progress dot.
constexpr int Samples = 10;

// Builds a millisecond spin box limited to 1 to 60000, which is one minute.
QSpinBox* millis(QWidget* parent, int value) {
    auto* box = new QSpinBox(parent);
    box->setRange(1, 60000);
    box->setValue(value);
    return box;
}

QLabel* note(const QStringList& lines, QWidget* parent) {
    auto* l = new QLabel(lines.join(QChar('\n')), parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

TSetRTOFrm::TSetRTOFrm(AppContext& ctx, TZLMLoggerCoreForm& comms)
    : QWidget(nullptr, Qt::Window), ctx_(ctx), m_(ctx.m), comms_(comms) {
    setWindowTitle(QStringLiteral("Measure Meter Response Times and Set Wait For Device Reply"));
    // Opening the window resets both model wait times to 200 ms before any control shows them.
    m_.COMRTO = 200;
    m_.TCPRTO = 200;
    buildControls();
    ConfigWaitCOM->setText(QStringLiteral("200"));
    ConfigWaitTCP->setText(QStringLiteral("200"));
}

void TSetRTOFrm::buildControls() {
    auto* menu = new QMenuBar(this);
    QAction* exit = menu->addAction(QStringLiteral("Exit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    MeterCountedt = new QSpinBox(this);
    // The upper limit is the most meters an adapter can list. When the adapter has fewer, measure
    // uses the adapter's own count.
    MeterCountedt->setRange(1, 246);
    MeterCountedt->setValue(3);
    MeterCountedt->setMaximumWidth(80);
    // Builds one adapter panel and hands its widgets back through the reference parameters, so the
    // COM and TCP panels share one layout.
    auto panel = [this](const QString& title, QComboBox*& select, QPushButton*& measureBtn,
                        QLabel*& response, QLabel*& recommended, QLabel*& configValue,
                        QSpinBox*& user, QLabel*& meters, QLabel*& save,
                        const QString& metersText) {
        auto* box = new QGroupBox(title, this);
        select = new QComboBox(box);
        measureBtn = new QPushButton(QStringLiteral("Measure"), box);
        response = new QLabel(box);
        response->setToolTip(QStringLiteral("values measured from current meters"));
        recommended = new QLabel(box);
        recommended->setToolTip(QStringLiteral("twice the measured"));
        configValue = new QLabel(box);
        user = millis(box, 200);
        user->setToolTip(QStringLiteral("this value will be written to the config file"));
        meters = new QLabel(box);
        save = new QLabel(QStringLiteral("Must save Config"), box);
        save->setStyleSheet(QStringLiteral("color: red;"));
        // Shown once the config holds unsaved changes or the recommended interval moves.
        save->hide();
        auto* g = new QGridLayout(box);
        g->addWidget(select, 0, 0);
        g->addWidget(measureBtn, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Response time:"), box), 1, 0);
        g->addWidget(response, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Recommended:"), box), 2, 0);
        g->addWidget(recommended, 2, 1);
        g->addWidget(new QLabel(QStringLiteral("Config. file value:"), box), 3, 0);
        g->addWidget(configValue, 3, 1);
        g->addWidget(new QLabel(QStringLiteral("User value:"), box), 4, 0);
        g->addWidget(user, 4, 1);
        g->addWidget(new QLabel(metersText, box), 5, 0);
        g->addWidget(meters, 5, 1);
        g->addWidget(save, 6, 0, 1, 2);
        return box;
    };
    QGroupBox* com = panel(QStringLiteral("COM Adapters"), COMSelect, GetResponseTime, ResponseTime,
                           RecWaitCOM, ConfigWaitCOM, UserWaitCOM, COMMeterlabel, SaveCOMLbl,
                           QStringLiteral("Meters on COM adapters:"));
    QGroupBox* tcp = panel(QStringLiteral("TCP Adapters"), IPSelect, GetRTO, ResponseTimeTCP,
                           RecWaitTCP, ConfigWaitTCP, UserWaitTCP, TCPMeterlabel, SaveTCPLbl,
                           QStringLiteral("Meters on TCP adapters:"));
    OTHMeterLabel = new QLabel(this);
    MinLogInt = new QLabel(this);
    MinLogInt->setToolTip(QStringLiteral("don't choose a Log Interval less than this"));
    MinLogInt->setStyleSheet(QStringLiteral("font-weight: bold;"));
    LogUsage = new QCheckBox(QStringLiteral("Log Usage (Set on Meter Selection Form)"), this);
    // Ignores the mouse and takes no focus, so the box only mirrors m_.WriteUsage, which is set in
    // UpdateLogInts.
    LogUsage->setAttribute(Qt::WA_TransparentForMouseEvents);
    LogUsage->setFocusPolicy(Qt::NoFocus);
    MemoMain = new QPlainTextEdit(this);
    MemoMain->setReadOnly(true);

    auto* counts = new QGridLayout;
    counts->addWidget(new QLabel(QStringLiteral("Number of meters to average:"), this), 0, 0);
    counts->addWidget(MeterCountedt, 0, 1);
    counts->addWidget(new QLabel(QStringLiteral("Meters read from file:"), this), 1, 0);
    counts->addWidget(OTHMeterLabel, 1, 1);
    counts->addWidget(
        new QLabel(QStringLiteral("Recommended min. log interval in millisecs:"), this), 2, 0);
    counts->addWidget(MinLogInt, 2, 1);
    counts->addWidget(LogUsage, 3, 0, 1, 2);
    auto* panels = new QHBoxLayout;
    panels->addWidget(com);
    panels->addWidget(tcp);
    auto* notes = new QHBoxLayout;
    notes->addWidget(note({QStringLiteral("Recommended min. log interval is calculated as "
                                          "follows:"),
                           QStringLiteral("{PT is Processing Time - msec to log one meter}"),
                           QStringLiteral("[((COM resp. time + PT) x COM meters + COM LogUsage)"),
                           QStringLiteral("+ ((TCP resp. time + PT) x TCP meters+ TCP LogUsage)]"),
                           QStringLiteral("x 1.25 {comfort}"), QString(),
                           QStringLiteral("Smaller intervals may be OK, but with less comfort")},
                          this));
    notes->addWidget(note({QStringLiteral("The User value is written to the config file.  With "
                                          "several adapters of a kind, use the values of the "
                                          "slowest."),
                           QStringLiteral("Default value (200ms) is good for most systems.  "),
                           QStringLiteral("After changing a User value, Save on the Config "
                                          "Form.")},
                          this));
    notes->addWidget(note({QStringLiteral("Meters to average:  3 is good for most cases.  "),
                           QStringLiteral("Large number to average over all meters on the "
                                          "Adapter")},
                          this));
    auto* column = new QVBoxLayout(this);
    column->setMenuBar(menu);
    column->addLayout(counts);
    column->addLayout(panels);
    column->addLayout(notes);
    column->addWidget(MemoMain, 1);

    connect(GetResponseTime, &QPushButton::clicked, this, &TSetRTOFrm::GetResponseTimeClick);
    connect(GetRTO, &QPushButton::clicked, this, &TSetRTOFrm::GetRTOClick);
    // A new user value goes into the model at once, so the config label and recommended interval
    // follow every step of the spinner.
    connect(UserWaitCOM, &QSpinBox::valueChanged, this, [this](int v) {
        m_.COMRTO = v;
        ConfigWaitCOM->setText(QString::number(v));
        UpdateLogInts();
    });
    connect(UserWaitTCP, &QSpinBox::valueChanged, this, [this](int v) {
        m_.TCPRTO = v;
        ConfigWaitTCP->setText(QString::number(v));
        UpdateLogInts();
    });
}

void TSetRTOFrm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, such as restoring from minimised, keep the current measurements on
    // screen.
    if (!event->spontaneous()) Initialise();
}

void TSetRTOFrm::Initialise() {
    UpdateDropDowns();
    ConfigWaitCOM->setText(QString::number(m_.COMRTO));
    ConfigWaitTCP->setText(QString::number(m_.TCPRTO));
    for (auto [box, value] :
         {std::pair{UserWaitCOM, m_.COMRTO}, std::pair{UserWaitTCP, m_.TCPRTO}}) {
        // Blocks valueChanged while the spinners are loaded from the model, so loading does not
        // call UpdateLogInts and show the save warnings.
        const QSignalBlocker quiet(box);
        box->setValue(value);
    }
    RecWaitCOM->clear();
    ResponseTime->clear();
    // Without a configChanged hook the config counts as saved.
    const bool unsaved = Hooks.configChanged && Hooks.configChanged();
    SaveCOMLbl->setVisible(unsaved);
    SaveTCPLbl->setVisible(unsaved);
}

void TSetRTOFrm::UpdateDropDowns() {
    // Counts gives the meter totals per adapter kind and the address lists for the two drop-downs.
    Counts = countMeters(Hooks.adapters ? Hooks.adapters() : std::vector<Ad>{}, m_);
    for (auto [box, items] :
         {std::pair{COMSelect, Counts.comAddresses}, std::pair{IPSelect, Counts.tcpAddresses}}) {
        box->clear();
        box->addItems(items);
        // Leaves no adapter selected, so a measurement starts only after the user picks one.
        box->setCurrentIndex(-1);
    }
    COMMeterlabel->setText(QString::number(Counts.COMMeters));
    TCPMeterlabel->setText(QString::number(Counts.TCPMeters));
    OTHMeterLabel->setText(QString::number(Counts.OTHMeters));
    UpdateLogInts();
}

void TSetRTOFrm::UpdateLogInts() {
    MinLogIntValue = recommendedMinLogInt(Counts, m_.COMRTO, m_.TCPRTO, m_.WriteUsage);
    const QString shown = QString::number(MinLogIntValue);
    // Old is empty on the first call, so the first value shown is never a change. Later, a move
    // from say 1250 to 1500 counts as changed and shows both save warnings.
    const bool changed = !Old.isEmpty() && shown != Old;
    MinLogInt->setText(shown);
    Old = shown;
    // The hook is told the new interval on every call, with a flag for whether it moved.
    if (Hooks.recommend) Hooks.recommend(MinLogIntValue, changed);
    if (changed) {
        SaveCOMLbl->show();
        SaveTCPLbl->show();
    }
    LogUsage->setChecked(m_.WriteUsage);
}

// Returns the largest response in milliseconds over every sample, -1 when the address is not found
// or nothing answered, and -2 when the adapter cannot be opened.
int TSetRTOFrm::measure(const QString& address, bool serial, QLabel* progress) {
    const Ad* ad = nullptr;
    const std::vector<Ad> ads = Hooks.adapters ? Hooks.adapters() : std::vector<Ad>{};
    for (const Ad& a : ads) {
        if (a.address() == address) {
            ad = &a;
            break;
        }
    }
    if (!ad) return -1;
    // A spinner of 3 on an adapter with 2 meters samples 2 meters.
    const int n = std::min(MeterCountedt->value(), ad->MeterCount);
    // A serial port stays open for the whole measurement; a network adapter is opened
    // for each meter.
    std::unique_ptr<MeterLink> link;
    if (serial) link = comms_.open(*ad);
    if (serial && !link->isOpen()) {
        ctx_.prompts.showMessage(QStringLiteral("Cannot connect to ") + address);
        return -2;
    }
    // Set only after the connection check, so an early return on a closed serial port never leaves
    // the window locked.
    m_.ToolBusy = true; // the measurement is running: the window stays open
    MemoMain->appendPlainText(address + QStringLiteral(":"));
    // Starts at -1 so a run where every sample fails reads as "no meters responded".
    int largest = -1;
    // A shutdown ends the measurement after the sample in hand.
    for (int k = 0; k < n && !m_.Terminating; ++k) {
        const int number = ad->Number[size_t(k)];
        progress->clear();
        // Each network meter gets a new connection, released after its samples.
        if (!serial) link = comms_.open(*ad);
        if (!link->isOpen()) {
            ctx_.prompts.showMessage(QStringLiteral("Cannot connect to ") + address);
            m_.ToolBusy = false;
            return -2;
        }
        QString line = QStringLiteral("Responses From Meter %1: ").arg(number);
        bool answered = false;
        for (int i = 0; i < Samples && !m_.Terminating; ++i) {
            // A negative sample means that sample got no answer; it is logged but cannot raise the
            // largest.
            const int t = sampleResponseTime(*link, m_, number, ad->MPType[k], previous_);
            line += QString::number(t) + QChar(' ');
            // The progress label is the panel's recommended-value label, cleared per meter, so it
            // holds one dot per sample during the run.
            progress->setText(progress->text() + QChar('.'));
            // While events run here, closeEvent refuses to close because ToolBusy is set, and both
            // Measure buttons are already disabled.
            QCoreApplication::processEvents(); // the dots and the transcript as they come
            if (t >= 0) {
                answered = true;
                largest = std::max(largest, t);
            }
        }
        MemoMain->appendPlainText(line);
        if (!serial) link.reset();
        // Reported per meter; the run goes on with the next meter.
        if (!answered)
            ctx_.prompts.showMessage(QStringLiteral("No response from Meter %1 while measuring "
                                                    "response times.")
                                         .arg(number));
    }
    link.reset();
    m_.ToolBusy = false;
    return largest;
}

void TSetRTOFrm::measured(bool serial, int largest) {
    QLabel* response = serial ? ResponseTime : ResponseTimeTCP;
    QLabel* recommended = serial ? RecWaitCOM : RecWaitTCP;
    response->clear();
    // -2 was already reported by measure, so only the response label is cleared.
    if (largest == -2) return; // not connected: already said
    if (largest < 0) {
        ctx_.prompts.showMessage(QStringLiteral("Values not set - no meters responded!"));
        return;
    }
    // The response and recommended labels both show the largest measured time.
    response->setText(QString::number(largest));
    recommended->setText(QString::number(largest));
}

void TSetRTOFrm::measureClick(bool serial) {
    QComboBox* select = serial ? COMSelect : IPSelect;
    // With nothing selected, focus moves to the drop-down that needs a choice.
    if (select->currentText().isEmpty()) {
        ctx_.prompts.showMessage(QStringLiteral("First select an adapter"));
        select->setFocus();
        return;
    }
    // Both buttons stay disabled until measured returns, so events handled during the run cannot
    // start a second measurement.
    GetResponseTime->setEnabled(false);
    GetRTO->setEnabled(false);
    measured(serial, measure(select->currentText(), serial, serial ? RecWaitCOM : RecWaitTCP));
    GetResponseTime->setEnabled(true);
    GetRTO->setEnabled(true);
}

void TSetRTOFrm::closeEvent(QCloseEvent* event) {
    // A logging run holds the window, left open locked, as a measurement does.
    if ((m_.ToolBusy || m_.Logging) && !m_.Terminating) {
        ctx_.prompts.showMessage(QStringLiteral("Measurement in progress - please wait for it "
                                                "to finish before closing the Form"));
        event->ignore();
        return;
    }
    event->accept();
}
