// Pictures of the warnings window as a user meets it, with the program's account and with
// the user's own, for the annotated help pictures (scripts/make-help-pictures.sh):
//   warnings_screenshots <folder>    writes zlm-account.png and own-account.png
#include "warnings/SMSFrm.h"

#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QRadioButton>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: warnings_screenshots <folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    TempDir user;
    TestApp app(user.path());
    app.m.MainDirectory = sourceFile("data") + '/';
    TSMSFrm form(app.ctx);
    form.ReadSMSFile();
    SmsSettings& s = form.settings();
    s.MyNumber = "441234123434";
    s.CVSS = "true";
    s.AudibleOn = "true";
    // A day's warnings in the log, as the user near the computer sees them.
    form.SendAlarm(2, 0, 0, 0);
    form.SendAlarm(1, 2, 1, 0);
    form.LoggingStartStop(false);
    s.Away = "true";
    form.resize(760, 640);
    form.show();
    QApplication::processEvents();
    form.grab().save(out + "/zlm-account.png");

    form.hide();
    s.UseZLM = "false";
    s.Region = "UK";
    s.AUserName = "plantops";
    s.APassword = "secret";
    form.show();
    QApplication::processEvents();
    form.grab().save(out + "/own-account.png");
    std::printf("saved %s/zlm-account.png and own-account.png\n", qPrintable(out));
    return 0;
}
