// The help links of the windows as a user meets them: each opens the help window on its
// window's page (and place) from the shipped data, links between pages stay in the help
// window, web addresses go to the desktop's browser.
#include "base/HelpForm.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "warnings/SMSFrm.h"

#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

namespace {
// Takes the URLs the help window hands to the desktop instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString& scheme) : scheme_(scheme) {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QString scheme_;
};

// The fragment of the browser's document that links to href, or an invalid one.
QTextFragment linkTo(QTextBrowser* browser, const QString& href) {
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == href) return it.fragment();
    return {};
}

QStringList anchorNames(QTextDocument* doc) {
    QStringList names;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            names << it.fragment().charFormat().anchorNames();
    return names;
}

// Scrolls the link into view and clicks its middle, as a user does.
void clickLink(QTextBrowser* browser, const QString& href) {
    const QTextFragment link = linkTo(browser, href);
    ASSERT_TRUE(link.isValid()) << "no link to " << href.toStdString();
    QTextCursor at(browser->document());
    at.setPosition(link.position() + link.length() / 2);
    browser->setTextCursor(at);
    browser->ensureCursorVisible();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(at).center());
}

// A rich-text label's link, clicked on its first letters.
void clickLabel(QLabel* label) {
    QTest::mouseClick(label, Qt::LeftButton, {},
                      QPoint(label->contentsRect().left() + 6, label->height() / 2));
}

QLabel* labelWithText(QWidget* window, const QString& text) {
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->text().contains(text)) return l;
    return nullptr;
}

// With CORVANE_HELP_SHOTS set to a folder (and a real display), a picture of the help
// window as each link left it, to look at.
void shot(QWidget* help, const QString& name) {
    const QString dir = qEnvironmentVariable("CORVANE_HELP_SHOTS");
    if (dir.isEmpty()) return;
    QApplication::processEvents();
    help->grab().save(dir + '/' + name + ".png");
}

THelpForm* helpOf(QWidget* window) {
    return window->findChild<THelpForm*>(QString(), Qt::FindDirectChildrenOnly);
}

class HelpLinksTest : public ::testing::Test {
protected:
    TempDir root;
    PlatformFolders folders{root.file("all"), root.file("docs"), buildBinary("data")};
    ProgramRun run{folders};
};

struct HelpLink {
    const char* what;
    std::function<QWidget*(WindowSet&)> window;
    std::function<QLabel*(QWidget*)> link;
    QString page, anchor, title;
};

TEST_F(HelpLinksTest, EachHelpLinkOpensItsWindowsPageAtItsPlace) {
    auto byText = [](const QString& text) {
        return [text](QWidget* w) { return labelWithText(w, text); };
    };
    const QString config = "Meter / Adapter Configuration";
    const QList<HelpLink> cases{
        {"main window's documentation badge", [](WindowSet& s) { return s.ZLMLoggerUIF.get(); },
         [](QWidget* w) { return static_cast<TZLMLoggerUIF*>(w)->CVimg; }, "main.html", "",
         "Main window"},
        {"configuration Help", [](WindowSet& s) { return s.PLAdConfigForm.get(); },
         byText(">Help</a>"), "config.html", "", config},
        {"configuration Log Economy", [](WindowSet& s) { return s.PLAdConfigForm.get(); },
         byText("Log Economy (%):"), "config.html", "log-economy", config},
        {"first-use documentation", [](WindowSet& s) { return s.PLAdConfigForm.get(); },
         byText("If not, click here to see the documentation"), "config.html", "first-use", config},
        {"selection Help", [](WindowSet& s) { return s.MeterLibraryForm.get(); },
         byText(">Help</a>"), "selection.html", "", "Meter and Parameter Selection"},
        {"warnings Help", [](WindowSet& s) { return s.SMSFrm.get(); },
         [](QWidget* w) { return static_cast<TSMSFrm*>(w)->Label18; }, "warnings.html", "",
         "SMS Messaging and Audible Warnings"},
        {"warnings Registration help", [](WindowSet& s) { return s.SMSFrm.get(); },
         [](QWidget* w) {
             // Shown with the user's own account only.
             static_cast<TSMSFrm*>(w)->UseOwnrb->click();
             return static_cast<TSMSFrm*>(w)->Label17;
         },
         "warnings.html", "registration", "SMS Messaging and Audible Warnings"},
    };
    UrlCatcher web("https"), files("file");
    for (const HelpLink& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* window = c.window(*run.windows);
        window->show();
        QLabel* link = c.link(window);
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(link->isVisible());
        clickLabel(link);

        THelpForm* help = helpOf(window);
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->windowTitle(), "Corvane Help - " + c.title);
        const QUrl shown = help->Browser->source();
        EXPECT_EQ(shown.toLocalFile(), buildBinary("data/help/" + c.page));
        EXPECT_EQ(shown.fragment(), c.anchor);
        if (!c.anchor.isEmpty()) {
            EXPECT_TRUE(anchorNames(help->Browser->document()).contains(c.anchor));
        }
        EXPECT_FALSE(help->Browser->toPlainText().isEmpty());
        shot(help, QString(c.what).replace(' ', '-').remove('\''));
    }
    // Nothing went to the desktop: no browser, no picture viewer.
    EXPECT_EQ(web.opened, QList<QUrl>());
    EXPECT_EQ(files.opened, QList<QUrl>());
}

TEST_F(HelpLinksTest, LinksBetweenPagesStayInTheHelpWindowAndWebAddressesGoToTheBrowser) {
    UrlCatcher web("https");
    TPLAdConfigForm& form = *run.windows->PLAdConfigForm;
    form.show();
    clickLabel(labelWithText(&form, ">Help</a>"));
    THelpForm* help = helpOf(&form);
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->Backbtn->isEnabled());

    // The address the window used to open stays on its page, for the browser.
    clickLink(help->Browser, "https://www.zelmark.com/corvane/help/adapter-meter-config");
    EXPECT_EQ(web.opened,
              QList<QUrl>{QUrl("https://www.zelmark.com/corvane/help/adapter-meter-config")});
    EXPECT_EQ(help->Browser->source().fileName(), "config.html");

    clickLink(help->Browser, "index.html");
    EXPECT_EQ(help->Browser->source().fileName(), "index.html");
    EXPECT_EQ(help->windowTitle(), "Corvane Help - Contents");
    clickLink(help->Browser, "selection.html");
    EXPECT_EQ(help->windowTitle(), "Corvane Help - Meter and Parameter Selection");

    help->Backbtn->click();
    EXPECT_EQ(help->Browser->source().fileName(), "index.html");
    help->Backbtn->click();
    EXPECT_EQ(help->Browser->source().fileName(), "config.html");
    EXPECT_FALSE(help->Backbtn->isEnabled());
    clickLink(help->Browser, "selection.html");
    help->Contentsbtn->click();
    EXPECT_EQ(help->windowTitle(), "Corvane Help - Contents");

    // The same link again reuses the window and shows the page asked for.
    clickLabel(labelWithText(&form, "Log Economy (%):"));
    EXPECT_EQ(form.findChildren<THelpForm*>().size(), 1);
    EXPECT_EQ(help->Browser->source().fileName(), "config.html");
    EXPECT_EQ(help->Browser->source().fragment(), "log-economy");
    EXPECT_EQ(web.opened.size(), 1);
}

TEST(HelpWindow, AMissingPageIsNamedInsteadOfAnEmptyWindow) {
    TempDir data;
    QWidget owner;
    THelpForm* help = THelpForm::ShowHelp(&owner, data.path(), "main.html");
    EXPECT_EQ(help->windowTitle(), "Corvane Help");
    EXPECT_EQ(help->Browser->toPlainText(),
              "The help page " + data.file("help/main.html") + " is missing.");
}
} // namespace

#include "HelpLinksTest.moc"
