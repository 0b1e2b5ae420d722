#include "publish/RoundPublisher.h"

#include "base/DaySerial.h"
#include "base/ErrorAccounting.h"
#include "publish/MqttMessages.h"
#include "publish/MqttPublisher.h"
#include "publish/MqttQueue.h"

#include <QObject>

#include <utility>

RoundPublisher::RoundPublisher(AppContext& ctx) : ctx_(ctx) {}

RoundPublisher::~RoundPublisher() = default;

void RoundPublisher::runStarted() {
    running_ = true;
    applySettings();
}

void RoundPublisher::settingsChanged() {
    // Between runs with nothing started the next start reads them.
    if (running_ || publisher_) applySettings();
}

void RoundPublisher::applySettings() {
    const Model& m = ctx_.m;
    QStringList problems;
    const MqttSettings settings = MqttSettings::load(m.ProgDataDir, &problems);
    for (const QString& problem : std::as_const(problems)) {
        if (named_.contains(problem)) continue;
        named_ << problem;
        WriteErrors(ctx_, QStringLiteral("Corvane.ini: ") + problem, QStringLiteral(" "),
                    ErrorLevel::Shown);
    }
    if (!settings.enabled()) {
        publisher_.reset();
        return;
    }
    if (publisher_ && publisher_->settings() != settings) {
        publisher_->changeSettings(settings);
    } else if (!publisher_) {
        publisher_ = std::make_unique<MqttPublisher>(settings, m.userFile(MqttQueueFolder), m.FS);
        QObject::connect(publisher_.get(), &MqttPublisher::told, publisher_.get(),
                         [this](const QString& text, const QString& detail, ErrorLevel level) {
                             WriteErrors(ctx_, text, detail, level);
                         });
    }
    if (running_) publisher_->setOnline(true);
}

void RoundPublisher::roundTaken(const Moment& at, const QString& combinedLine) {
    if (!publisher_) return;
    const Model& m = ctx_.m;
    const QDateTime taken = fromDaySerial(at.serial);
    const QString time = MqttMessages::isoTime(taken);
    beforeLast_ = std::exchange(
        last_, {MqttMessages::stampField(combinedLine), time, taken.toMSecsSinceEpoch()});
    const QStringList fields = MqttMessages::valueFields(combinedLine);
    std::vector<std::pair<QString, QByteArray>> states;
    states.reserve(m.AdMeters.size());
    for (size_t i = 0; i < m.AdMeters.size(); ++i) {
        const AdMeter& meter = m.AdMeters[i];
        const Ad& ad = m.Ads[size_t(meter.IJ[0])];
        const int row = m.firstParamRow(ad.MPType.value(meter.IJ[1]));
        const QString field = fields.value(qsizetype(i));
        const bool hasValue = !field.trimmed().isEmpty();
        const unsigned colour =
            i < m.MeterStatusArray.size() ? m.MeterStatusArray[i] : unsigned(StatusCyan);
        states.emplace_back(
            meter.MLabel,
            MqttMessages::meterPayload(time, field,
                                       row >= 0 ? m.P.ParamUnitsLoggeds[size_t(row)] : QString(),
                                       MqttMessages::meterState(colour, hasValue), m.FS));
    }
    publisher_->publishMeters(states);
}

void RoundPublisher::lineLogged(const QString& line) {
    if (!publisher_) return;
    const Model& m = ctx_.m;
    QStringList labels;
    for (const AdMeter& meter : m.AdMeters)
        labels << meter.MLabel;
    const QString stamp = MqttMessages::stampField(line);
    Taken round = stamp == last_.stamp ? last_ : stamp == beforeLast_.stamp ? beforeLast_ : Taken{};
    if (round.stamp.isEmpty()) {
        // Not one of the last two rounds (never so far): the time the stamp itself says.
        double serial = 0;
        m.FS.parseDouble(stamp, serial);
        const QDateTime t = fromDaySerial(serial);
        round = {stamp, MqttMessages::isoTime(t), t.toMSecsSinceEpoch()};
    }
    publisher_->publishRound(round.ms,
                             MqttMessages::roundPayload(round.time, stamp, labels,
                                                        MqttMessages::valueFields(line), m.FS));
}

void RoundPublisher::runStopped() {
    running_ = false;
    if (publisher_) publisher_->setOnline(false);
}
