#pragma once
// The sounds of the warnings, played one at a time in the order the warnings came, without
// holding anyone up: each sound starts when the one before it has ended. Only the latest
// few warnings wait their turn, so a flapping count cannot queue up hours of sound.

#include <QObject>
#include <QPointer>
#include <QSoundEffect>
#include <QStringList>
#include <QTimer>

#include <deque>

class WarningSounds : public QObject {
public:
    WarningSounds();
    // Queues one warning's sound files. Without an output device nothing is queued (asking
    // the media framework to play with no output at all can bring the program down); a
    // file that is missing or cannot be played is skipped.
    void play(const QStringList& files);
    bool idle() const { return !effect_ && waiting_.empty(); }

    static constexpr size_t MaxWaitingWarnings = 3;

private:
    void startNext();
    void ended();

    std::deque<QStringList> waiting_; // warnings whose sounds have not begun
    QStringList rest_;                // what is left of the warning being played
    QPointer<QSoundEffect> effect_;   // the sound playing
    QTimer cap_;                      // a sound that never reports its end
};
