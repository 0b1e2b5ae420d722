#include "base/WinPos.h"

#include "base/IniFile.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {
const QString kPreferences = QStringLiteral("Preferences");
const QString kSaveSettings = QStringLiteral("SaveSettings");

// Where a window sits, taking a maximised one at its normal size. The client area is kept
// (not the frame), so restoring before the window manager has framed it reproduces it
// exactly and a window does not creep by its frame width at every start.
QRect normalRect(const QWidget* w) {
    const bool notNormal = w->isMaximized() || w->isFullScreen() || w->isMinimized();
    return notNormal ? w->normalGeometry() : w->geometry();
}

void centre(QWidget* w) {
    const QScreen* screen = w->screen();
    if (!screen) return;
    QRect r = w->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    w->move(r.topLeft());
}

// The screen a rectangle's middle is on; off every screen (a monitor since unplugged), the
// nearest one.
const QScreen* screenFor(const QRect& r) {
    if (const QScreen* on = QGuiApplication::screenAt(r.center())) return on;
    const QScreen* nearest = QGuiApplication::primaryScreen();
    int best = INT_MAX;
    for (const QScreen* s : QGuiApplication::screens()) {
        const int d = (s->geometry().center() - r.center()).manhattanLength();
        if (d < best) {
            best = d;
            nearest = s;
        }
    }
    return nearest;
}

// The frame the desktop puts around a window: as it is once the window has one, else room
// for a usual title bar and borders.
QMargins frameOf(const QWidget* w) {
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    if (outer != inner)
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    if (w->windowFlags() & Qt::FramelessWindowHint) return {};
    const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
    const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    return {border, title + border, border, border};
}
} // namespace

void FitOnScreen(QWidget* window) {
    // The least size its controls need, which showing would impose later.
    if (window->layout()) window->layout()->activate();
    const QMargins frame = frameOf(window);
    const QRect outer = window->geometry().marginsAdded(frame);
    const QScreen* screen = screenFor(outer);
    if (!screen) return;
    const QRect free = screen->availableGeometry().marginsRemoved(frame);
    const QSize size = window->size().boundedTo(free.size()).expandedTo(window->minimumSize());
    // A window never placed is left for the desktop to place; only its size is bounded.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Moved)) {
        if (size != window->size()) window->resize(size);
        return;
    }
    const QRect now = window->geometry();
    const QPoint at(
        std::clamp(now.left(), free.left(), std::max(free.left(), free.right() + 1 - size.width())),
        std::clamp(now.top(), free.top(), std::max(free.top(), free.bottom() + 1 - size.height())));
    const QRect fitted(at, size);
    if (fitted != now) window->setGeometry(fitted);
}

namespace {
// Fits its window once it is shown: what the window shows may have made it larger, and the
// desktop's frame is known by then.
class FitWhenShown : public QObject {
public:
    explicit FitWhenShown(QWidget* window) : QObject(window), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                this, [this] { FitOnScreen(window_); }, Qt::QueuedConnection);
        return false;
    }

private:
    QWidget* window_;
};
} // namespace

void KeepOnScreen(QWidget* window) {
    FitOnScreen(window);
    static const char* const kept = "corvaneKeptOnScreen";
    if (window->property(kept).toBool()) return;
    window->setProperty(kept, true);
    window->installEventFilter(new FitWhenShown(window));
}

void TWinPos::DoForm(QString& RW, QWidget* MyForm, const QString& UserDir,
                     const QString& MyFormID) {
    const QString iniPath = QDir(UserDir).filePath(QStringLiteral("ZLM.ini"));
    if (RW == QStringLiteral("W")) {
        const QRect r = normalRect(MyForm);
        if (MyForm->isMaximized()) MyForm->showNormal();
        IniFile ini = IniFile::load(iniPath);
        ini.setValue(kPreferences, kSaveSettings, QStringLiteral("1"));
        ini.setValue(MyFormID, QStringLiteral("Top"), QString::number(r.top()));
        ini.setValue(MyFormID, QStringLiteral("Left"), QString::number(r.left()));
        ini.setValue(MyFormID, QStringLiteral("Height"), QString::number(r.height()));
        ini.setValue(MyFormID, QStringLiteral("Width"), QString::number(r.width()));
        ini.save(iniPath);
    } else if (RW == QStringLiteral("R")) {
        const IniFile ini = IniFile::load(iniPath);
        if (ini.intValue(kPreferences, kSaveSettings, -1) != 1) {
            RW = QStringLiteral("none");
            centre(MyForm);
            KeepOnScreen(MyForm);
            return;
        }
        const int top = ini.intValue(MyFormID, QStringLiteral("Top"), -1);
        const int left = ini.intValue(MyFormID, QStringLiteral("Left"), -1);
        const int height = ini.intValue(MyFormID, QStringLiteral("Height"), -1);
        const int width = ini.intValue(MyFormID, QStringLiteral("Width"), -1);
        if (height == -1) {
            centre(MyForm);
        } else {
            MyForm->setGeometry(left, top, width, height);
        }
        KeepOnScreen(MyForm);
    } else {
        prompts_.showMessage(QStringLiteral("Invalid RW value in DoForm:") + RW +
                             QStringLiteral(" Contact Zelmark."));
    }
}
