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
#include <QThreadPool>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "UTC");
    MerTestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Join the pool's threads (work done off the main thread, image scaling)
    // before the process ends: the leak check at exit stops every thread
    // still alive, and a thread ending meanwhile can bring that check down.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
