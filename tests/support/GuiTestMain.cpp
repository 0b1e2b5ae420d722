// Window tests need a QApplication; they run with the offscreen platform unless told.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // A run under Xvfb may ask for the real platform (QT_QPA_PLATFORM=xcb) to take pictures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
