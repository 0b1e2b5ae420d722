#include "base/HelpForm.h"

#include "base/HelpPages.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpForm* THelpForm::ShowHelp(QWidget* owner, const QString& dataDir, const QString& page) {
    // A child window of its owner: above it, never blocked by it, and gone with it.
    auto* form = owner->findChild<THelpForm*>(QString(), Qt::FindDirectChildrenOnly);
    if (!form) form = new THelpForm(owner, dataDir);
    form->showPage(page);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

THelpForm::THelpForm(QWidget* owner, const QString& dataDir)
    : QWidget(owner, Qt::Window), helpDir_(QDir(dataDir).filePath(HelpPage::Folder)) {
    setWindowTitle(QStringLiteral("Corvane Help"));
    Browser = new QTextBrowser(this);
    // Relative links move within the help; anything with a scheme of its own (https:,
    // mailto:) goes to the desktop.
    Browser->setOpenExternalLinks(true);
    Browser->setSearchPaths({helpDir_});
    Backbtn = new QPushButton(QStringLiteral("Back"), this);
    Backbtn->setEnabled(false);
    Contentsbtn = new QPushButton(QStringLiteral("Contents"), this);
    connect(Backbtn, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(Browser, &QTextBrowser::backwardAvailable, Backbtn, &QPushButton::setEnabled);
    connect(Contentsbtn, &QPushButton::clicked, this, [this] { showPage(HelpPage::Contents); });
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
}

void THelpForm::showPage(const QString& page) {
    const QString file = QDir(helpDir_).filePath(page.section(QLatin1Char('#'), 0, 0));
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
