#include "app/QtPlatform.h"

#include "app/DirectoryDialog.h"
#include "base/TextFile.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include <chrono>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The program's own line break is LF CR; dialogs want a plain LF.
QString dialogText(QString text) {
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.remove(QChar('\r'));
    return text;
}
} // namespace

QtPrompts::QtPrompts() : logPath_(qEnvironmentVariable("CORVANE_PROMPT_LOG")) {}

bool QtPrompts::logged(const QString& kind, const QString& text) {
    if (logPath_.isEmpty()) return false;
    TextFile::appendLine(logPath_, kind + QStringLiteral(": ") +
                                       dialogText(text).replace(QChar('\n'), QChar('|')));
    return true;
}

QWidget* QtPrompts::owner() const {
    QWidget* w = QApplication::activeWindow();
    // A dialog may go away before the box opened over it: the window under it owns both.
    while (w && qobject_cast<QDialog*>(w))
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return w ? w : parent_.data();
}

void QtPrompts::showMessage(const QString& text) {
    if (cancelled_ || logged(QStringLiteral("message"), text)) return;
    QMessageBox::information(owner(), QStringLiteral("Corvane"), dialogText(text));
}

void QtPrompts::showNotice(const QString& text) {
    if (cancelled_ || logged(QStringLiteral("message"), text)) return;
    const QString shown = dialogText(text);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->property("corvaneNotice").toBool() &&
            box->text() == shown) {
            box->raise();
            return;
        }
    }
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Corvane"), shown,
                                QMessageBox::Ok, owner());
    box->setProperty("corvaneNotice", true);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

bool QtPrompts::confirmOkCancel(const QString& text) {
    if (cancelled_) return false;
    if (logged(QStringLiteral("okcancel"), text)) return true;
    const auto answer = QMessageBox::question(owner(), QStringLiteral("Corvane"), dialogText(text),
                                              QMessageBox::Ok | QMessageBox::Cancel);
    return answer == QMessageBox::Ok && !cancelled_;
}

bool QtPrompts::askYesNo(const QString& text) {
    if (cancelled_) return false;
    if (logged(QStringLiteral("yesno"), text)) return true;
    const auto answer = QMessageBox::question(owner(), QStringLiteral("Corvane"), dialogText(text),
                                              QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes && !cancelled_;
}

QString QtPrompts::chooseDirectory(const QString& startDir) {
    if (cancelled_ || logged(QStringLiteral("directory"), startDir)) return {};
    const QString dir = DirectoryDialog::choose(owner(), startDir);
    return cancelled_ ? QString() : dir;
}

QString QtPrompts::chooseOpenFile(const QString& startDir, const QString& filter) {
    if (cancelled_ || logged(QStringLiteral("openfile"), startDir)) return {};
    const QString file =
        QFileDialog::getOpenFileName(owner(), QStringLiteral("Open"), startDir, filter);
    return cancelled_ ? QString() : file;
}

void QtPrompts::chooseSaveFile(const QString& startPath, const QString& filter,
                               std::function<void(const QString&)> chosen) {
    if (cancelled_ || logged(QStringLiteral("savefile"), startPath)) {
        chosen({});
        return;
    }
    // Opened with open(): no event loop of its own, so rounds go on while it is up.
    auto* dialog = new QFileDialog(owner(), QStringLiteral("Save As"), startPath, filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString& file) { chosen(file); });
    dialog->open();
}

void QtPrompts::cancelAll() {
    cancelled_ = true;
    // A snapshot: rejecting a dialog may delete it or open nothing new, but never changes
    // which windows were open when the shutdown came.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
    }
}

qint64 SystemClock::steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SystemClock::sleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

void QtEventLoop::processEvents() {
    QCoreApplication::processEvents();
}

void QtEventLoop::waitForEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

namespace {
// Set once a termination signal has been taken: from then on the closes that the shutdown
// asks for must get through a wait that drops the user's input.
bool terminationSignalled = false;

// Drops what the user does (clicks, keys, the wheel, closing a window from its frame) while
// it filters the application's events.
class UserInputDropper : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        case QEvent::Close:
            // A top-level window's close() comes through its platform window as a
            // spontaneous event too, just as a click on its frame does.
            return event->spontaneous() && !terminationSignalled;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};
} // namespace

void QtEventLoop::processEventsWithoutInput() {
    // Qt's own ExcludeUserInputEvents only holds input back until the next full pass, when
    // the click would still start what it was aimed at; this one drops it.
    UserInputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&dropper);
}

void QtEventLoop::requestQuit() {
    quit_ = true;
    // Queued, so the running handler finishes its remaining steps first.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

namespace {
int signalPipe[2] = {-1, -1};
std::function<void()> signalHandler;

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}
} // namespace

void installTerminationHandler(std::function<void()> onSignal) {
    ::signal(SIGXFSZ, SIG_IGN);
    signalHandler = std::move(onSignal);
    terminationSignalled = false;
    // One pipe and one notifier for the program's life; a later call only replaces onSignal.
    if (signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
        auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            char byte = 0;
            [[maybe_unused]] const ssize_t n = ::read(signalPipe[1], &byte, 1);
            terminationSignalled = true;
            if (signalHandler) signalHandler();
        });
    }
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

void PlainTextArea::bind(QPlainTextEdit* edit) {
    edit_ = edit;
    edit_->setMaximumBlockCount(20000);
}

int PlainTextArea::lineCount() const {
    if (!edit_ || (edit_->document()->isEmpty() && !started_)) return 0;
    return edit_->blockCount();
}

void PlainTextArea::appendToLastLine(const QString& text) {
    if (!edit_) return;
    QTextCursor c(edit_->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    started_ = true;
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}

void PlainTextArea::addEmptyLine() {
    if (!edit_) return;
    // A fresh document already has one empty line: the first break is that line.
    if (lineCount() == 0) {
        started_ = true;
        return;
    }
    QTextCursor c(edit_->document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}

void PlainTextArea::clear() {
    if (edit_) edit_->clear();
    started_ = false;
}
