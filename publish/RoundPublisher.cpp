/*
 * Turns logging-run events into calls on the MQTT publisher and owns that publisher's lifetime.
 * runStarted and settingsChanged both go through applySettings, which reloads [Mqtt], logs each
 * new problem and then creates, reconfigures or destroys the publisher. roundTaken and lineLogged
 * build payloads from the model and the round and pass them on; they do nothing while no publisher
 * exists. running_ decides whether the publisher is told it is online, so a publisher created by a
 * save in the middle of a run comes online at once.
 */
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
        // named_ lives as long as this object, so one unusable value is logged once however many
        // runs and saves follow.
        if (named_.contains(problem)) continue;
        named_ << problem;
        WriteErrors(ctx_, QStringLiteral("Corvane.ini: ") + problem, QStringLiteral(" "),
                    ErrorLevel::Shown);
    }
    if (!settings.enabled()) {
        // Destroying the publisher makes every later round call return at once until publishing is
        // turned on again.
        publisher_.reset();
        return;
    }
    // Equal settings leave a running publisher untouched; different ones are handed to it rather
    // than building a new one.
    if (publisher_ && publisher_->settings() != settings) {
        publisher_->changeSettings(settings);
    } else if (!publisher_) {
        publisher_ = std::make_unique<MqttPublisher>(settings, m.userFile(MqttQueueFolder), m.FS);
        // The publisher is its own context object, so this connection goes away when publisher_ is
        // reset.
        QObject::connect(publisher_.get(), &MqttPublisher::told, publisher_.get(),
                         [this](const QString& text, const QString& detail, ErrorLevel level) {
                             WriteErrors(ctx_, text, detail, level);
                         });
    }
    // This runs after every apply during a run, even when nothing changed.
    if (running_) publisher_->setOnline(true);
}

void RoundPublisher::roundTaken(const RoundRecord& round) {
    if (!publisher_) return;
    const Model& m = ctx_.m;
    const QString time = MqttMessages::isoTime(fromDaySerial(round.at.serial));
    std::vector<std::pair<QString, QByteArray>> states;
    states.reserve(m.AdMeters.size());
    for (size_t i = 0; i < m.AdMeters.size(); ++i) {
        const AdMeter& meter = m.AdMeters[i];
        const Ad& ad = m.Ads[size_t(meter.IJ[0])];
        // A negative row means the meter's type has no logged parameter, and the unit is then sent
        // empty.
        const int row = m.firstParamRow(ad.MPType.value(meter.IJ[1]));
        // A round holding fewer readings than there are meters gives default readings for the
        // rest, so every meter still gets a state.
        const MeterReading reading = i < round.meters.size() ? round.meters[i] : MeterReading{};
        states.emplace_back(
            meter.MLabel,
            MqttMessages::meterPayload(time, reading.value,
                                       row >= 0 ? m.P.ParamUnitsLoggeds[size_t(row)] : QString(),
                                       MqttMessages::meterState(reading)));
    }
    publisher_->publishMeters(states);
}

void RoundPublisher::lineLogged(const RoundRecord& round, const QString& stamp) {
    if (!publisher_) return;
    const Model& m = ctx_.m;
    QStringList labels;
    for (const AdMeter& meter : m.AdMeters)
        labels << meter.MLabel;
    // A line the log economy held back is written a round later and keeps its own round's
    // time.
    const QDateTime taken = fromDaySerial(round.at.serial);
    // The round's own time in milliseconds goes with its message, not the time the line was
    // written.
    publisher_->publishRound(
        taken.toMSecsSinceEpoch(),
        MqttMessages::roundPayload(MqttMessages::isoTime(taken), stamp, labels, round));
}

void RoundPublisher::runStopped() {
    running_ = false;
    if (publisher_) publisher_->setOnline(false);
}
