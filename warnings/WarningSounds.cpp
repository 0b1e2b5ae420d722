#include "warnings/WarningSounds.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QUrl>

namespace {
constexpr int SoundCapMs = 8000;
}

WarningSounds::WarningSounds() {
    cap_.setSingleShot(true);
    connect(&cap_, &QTimer::timeout, this, &WarningSounds::ended);
}

void WarningSounds::play(const QStringList& files) {
    if (files.isEmpty() || QMediaDevices::audioOutputs().isEmpty()) return;
    // The oldest waiting warning gives way: what is heard is what is happening now. A
    // warning already begun is heard to its end.
    if (waiting_.size() >= MaxWaitingWarnings) waiting_.pop_front();
    waiting_.push_back(files);
    if (!effect_) startNext();
}

void WarningSounds::startNext() {
    for (;;) {
        if (rest_.isEmpty()) {
            if (waiting_.empty()) return;
            rest_ = waiting_.front();
            waiting_.pop_front();
        }
        const QString file = rest_.takeFirst();
        if (!QFileInfo::exists(file)) continue;
        // A short sound effect plays straight to the output, without a media pipeline.
        effect_ = new QSoundEffect(this);
        connect(effect_, &QSoundEffect::playingChanged, this, [this] {
            if (effect_ && !effect_->isPlaying()) ended();
        });
        connect(effect_, &QSoundEffect::statusChanged, this, [this] {
            if (!effect_) return;
            if (effect_->status() == QSoundEffect::Error)
                ended();
            else if (effect_->status() == QSoundEffect::Ready && !effect_->isPlaying())
                effect_->play();
        });
        cap_.start(SoundCapMs);
        effect_->setSource(QUrl::fromLocalFile(file));
        if (effect_ && effect_->status() == QSoundEffect::Ready && !effect_->isPlaying())
            effect_->play();
        return;
    }
}

void WarningSounds::ended() {
    cap_.stop();
    if (effect_) {
        effect_->disconnect(this);
        effect_->stop();
        effect_->deleteLater();
        effect_ = nullptr;
    }
    startNext();
}
