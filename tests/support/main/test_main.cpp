// The main() of every test program: a GUI application on the offscreen
// platform, with the time zone pinned unless the test sets its own. Programs
// that test Qt Widgets compile it with MER_TEST_QAPPLICATION.
#ifdef MER_TEST_QAPPLICATION
#include <QApplication>
using MerTestApplication = QApplication;
#else
#include <QGuiApplication>
using MerTestApplication = QGuiApplication;
#endif
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "UTC");
    MerTestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
