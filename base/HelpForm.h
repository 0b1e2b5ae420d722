#pragma once
// The help window: the pages shipped in the data folder, read without a network. Links
// between pages stay in the window; web addresses open in the desktop's browser.

#include <QWidget>

class QPushButton;
class QTextBrowser;

class THelpForm : public QWidget {
    Q_OBJECT
public:
    // Shows `page` (a file of the help folder in `dataDir`, optionally with "#anchor") in the
    // help window that belongs to `owner`, made the first time, and raises it.
    static THelpForm* ShowHelp(QWidget* owner, const QString& dataDir, const QString& page);

    QTextBrowser* Browser;
    QPushButton *Backbtn, *Contentsbtn;

private:
    THelpForm(QWidget* owner, const QString& dataDir);
    void showPage(const QString& page);

    QString helpDir_;
};
