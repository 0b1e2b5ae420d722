// A picture of the configuration window with a COM adapter, a Modbus/TCP adapter and a
// gateway passing RTU through (type RTU), with a pause after each reply set for it:
//   config_screenshots <folder>    writes adapter-types.png
#include "base/WinPos.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/PLAdConfigForm.h"

#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: config_screenshots <folder>\n");
        return 2;
    }
    TempDir user;
    TestApp app(user.path());
    app.m.MainDirectory = sourceFile("data") + '/';
    user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
    QStringList config{"Ad2.nn", "-2000", "0", "200", "200", "3"};
    for (const QString type : {"COM", "TCP", "RTU"}) {
        const QString address = type == "COM" ? "COM3" : type == "TCP" ? "10.0.0.5" : "10.0.0.6";
        const QString letter = type == "COM" ? "A" : type == "TCP" ? "B" : "C";
        config << type << "Local"
               << "TRUE"
               << " " + letter + " : " + address << "1"
               << "1"
               << "1"
               << "-10000"
               << "10000" << letter + "001_1";
    }
    user.write("AdConfig.txt", config);
    app.ctx.site.setPauseAfterReply("10.0.0.6", 50);
    TWinPos winPos{app.prompts};
    TZLMLoggerCoreForm comms{app.ctx};
    TPLAdConfigForm form{app.ctx, winPos, comms};
    form.show();
    QApplication::processEvents();
    form.grab().save(QString::fromLocal8Bit(argv[1]) + "/adapter-types.png");
    return 0;
}
