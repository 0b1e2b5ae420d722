#include "base/HelpForm.h"

#include "base/HelpPages.h"
#include "base/Model.h"
#include "base/WinPos.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpForm* THelpForm::ShowHelp(QWidget* owner, const QString& dataDir, const QString& page) {
    static QPointer<THelpForm> form;
    // A child window of the window it was last asked from: above it, never blocked by it,
    // and gone with it. Asked from another window, it moves there where it stood.
    QWidget* window = owner->window();
    if (!form) {
        form = new THelpForm(window);
    } else if (form->parentWidget() != window) {
        const QRect where = form->geometry();
        form->setParent(window, Qt::Window);
        form->setGeometry(where);
    }
    form->showPage(dataDir, page);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

QAction* THelpForm::AddHelpKey(QWidget* window, const Model& m, const QString& page) {
    auto* action = new QAction(window);
    action->setShortcut(QKeySequence::HelpContents);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    connect(action, &QAction::triggered, window,
            [window, &m, page] { ShowHelp(window, m.MainDirectory, page); });
    return action;
}

THelpForm::THelpForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowTitle(QStringLiteral("Corvane Help"));
    Browser = new QTextBrowser(this);
    // Relative links move within the help; anything with a scheme of its own (https:,
    // mailto:) goes to the desktop.
    Browser->setOpenExternalLinks(true);
    Backbtn = new QPushButton(QStringLiteral("Back"), this);
    Backbtn->setEnabled(false);
    Contentsbtn = new QPushButton(QStringLiteral("Contents"), this);
    connect(Backbtn, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(Browser, &QTextBrowser::backwardAvailable, Backbtn, &QPushButton::setEnabled);
    auto showContents = [this] { showPage(dataDir_, HelpPage::Contents); };
    connect(Contentsbtn, &QPushButton::clicked, this, showContents);
    // F1 here: the page that leads to all the others.
    auto* helpKey = new QAction(this);
    helpKey->setShortcut(QKeySequence::HelpContents);
    addAction(helpKey);
    connect(helpKey, &QAction::triggered, this, showContents);
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Corvane Help")
                                       : QStringLiteral("Corvane Help - ") + title);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Backbtn);
    buttons->addWidget(Contentsbtn);
    buttons->addStretch();
    auto* column = new QVBoxLayout(this);
    column->addLayout(buttons);
    column->addWidget(Browser, 1);
    resize(600, 640);
    KeepOnScreen(this);
}

void THelpForm::showPage(const QString& dataDir, const QString& page) {
    dataDir_ = dataDir;
    const QString helpDir = QDir(dataDir).filePath(HelpPage::Folder);
    Browser->setSearchPaths({helpDir});
    const QString file = QDir(helpDir).filePath(page.section(QLatin1Char('#'), 0, 0));
    if (!QFileInfo(file).isFile()) {
        // A damaged installation: say what is missing rather than show an empty window.
        Browser->setHtml(
            QStringLiteral("<p>The help page %1 is missing.</p>").arg(file.toHtmlEscaped()));
        setWindowTitle(QStringLiteral("Corvane Help"));
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    if (page.contains(QLatin1Char('#'))) url.setFragment(page.section(QLatin1Char('#'), 1));
    Browser->setSource(url);
}
