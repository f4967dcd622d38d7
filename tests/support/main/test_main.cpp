// The main() of every test program: a GUI application on the offscreen
// platform, with the time zone pinned unless the test sets its own. Programs
// that test Qt Widgets compile it with MER_TEST_QAPPLICATION.
//
// A test program ends with no thread but its main one. The leak check at exit
// stops every thread of the process to read their stacks, and a thread that
// is still ending meanwhile can bring that check down with a crash of its
// own, at random and mostly on a busy machine: Qt's threads are detached, so
// QThread::wait() returns before the thread has left, and some end only as
// the program exits (the session bus connection's, on a real display).
// So every thread is ended: the pool's and the plug-ins' before the
// application goes, the application's with it, Qt's own that live to the end
// as the program exits; and the program fails, naming the threads, when one
// is still there at the leak check (last_thread.h). The program then ends
// through its normal exit: every destructor runs under the sanitizers, and
// the sanitizer's own leak check comes last.
#ifdef MER_TEST_QAPPLICATION
#include <QApplication>
using MerTestApplication = QApplication;
#else
#include <QGuiApplication>
using MerTestApplication = QGuiApplication;
#endif
#include "runtime/worker.h"
#include "tests/support/main/last_thread.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Must match SKIP_RETURN_CODE in cmake/MerSuitesAtTestTime.cmake.
constexpr int kAllSkipped = 77;

int main(int argc, char** argv) {
    // First of all: it runs after every object made later that lives to the
    // end of the program (Qt's with a thread among them) has gone, and before
    // the leak check, which was registered before main.
    std::atexit(mtest::lastThreadAtExit);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "UTC");
    int result = 0;
    {
        MerTestApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        rt::endWorkerThreads();
    }
    // A run in which every test skipped itself ends with the code CTest
    // reads as skipped; a run with a failure always ends as failed.
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (result == 0 && unit->successful_test_count() == 0 && unit->skipped_test_count() > 0) result = kAllSkipped;
    return result;
}
