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

// Must match SKIP_RETURN_CODE in cmake/MerSuitesAtTestTime.cmake.
constexpr int kAllSkipped = 77;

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
    // Work that ended on a pool thread resumes its awaiting coroutine
    // through a posted call: let those run, so the coroutines end (their
    // owners are gone and they return at once) instead of staying suspended.
    QCoreApplication::sendPostedEvents();
    // A run in which every test skipped itself ends with the code CTest
    // reads as skipped; a run with a failure always ends as failed.
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (result == 0 && unit->successful_test_count() == 0 && unit->skipped_test_count() > 0) return kAllSkipped;
    return result;
}
