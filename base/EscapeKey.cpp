/*
 * Runs a callback when plain Escape is pressed in a window, through an event filter parented to
 * that window, so the filter lives and dies with it.
 */
#include "base/EscapeKey.h"

#include <QKeyEvent>
#include <QWidget>

namespace {
// Sees the key presses the window's controls left to the window.
class EscapeFilter : public QObject {
public:
    EscapeFilter(QWidget* window, std::function<void()> cancel)
        : QObject(window), cancel_(std::move(cancel)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent() || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any modifier held, even Shift, leaves the key to others; returning true consumes the
        // press.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        cancel_();
        return true;
    }

private:
    std::function<void()> cancel_;
};
} // namespace

void onEscape(QWidget* window, std::function<void()> cancel) {
    window->installEventFilter(new EscapeFilter(window, std::move(cancel)));
}
