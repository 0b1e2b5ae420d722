#pragma once
// The help window: the pages shipped in the data folder, read without a network. Links
// between pages stay in the window; web addresses open in the desktop's browser. There is
// one help window, which every window's help link, F1 and the Help menu reuse.

#include <QWidget>

class QAction;
class QPushButton;
class QTextBrowser;
struct Model;

class THelpForm : public QWidget {
    Q_OBJECT
public:
    // Shows `page` (a file of the help folder in `dataDir`, optionally with "#anchor") in the
    // help window, made the first time, and raises it above `owner`'s window.
    static THelpForm* ShowHelp(QWidget* owner, const QString& dataDir, const QString& page);
    // F1 while `window` is active shows its page; the action returned, with F1 as its
    // shortcut, may be put in a menu too.
    static QAction* AddHelpKey(QWidget* window, const Model& m, const QString& page);

    QTextBrowser* Browser;
    QPushButton *Backbtn, *Contentsbtn;

private:
    explicit THelpForm(QWidget* owner);
    void showPage(const QString& dataDir, const QString& page);

    QString dataDir_; // the data folder of the page shown
};
