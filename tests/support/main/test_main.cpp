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

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

// Must match SKIP_RETURN_CODE in cmake/MerSuitesAtTestTime.cmake.
constexpr int kAllSkipped = 77;

namespace {

// The threads of this process as the kernel counts them: a thread leaves
// the count only once it has wholly ended, after Qt has joined it.
int liveThreads() {
    std::error_code error;
    int n = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error)) ++n;
    return error ? 1 : n;
}

// Waits, a second at most, until this is the last thread of the process.
void awaitLastThread() {
    for (int i = 0; i < 200 && liveThreads() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "UTC");
    int result = 0;
    {
        MerTestApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        // Join the pool's threads (work done off the main thread, image
        // scaling, reading a book) before the process ends. Work that ended
        // on a pool thread resumes its awaiting coroutine through a posted
        // call: let those run, so the coroutines end (their owners are gone
        // and they return at once) instead of staying suspended. A coroutine
        // resumed so can start the next piece of work off the thread (a book
        // read in two files): a few rounds, each cheap once all is done (a
        // job can end before it is counted, so no count says when to stop).
        QThreadPool* pool = QThreadPool::globalInstance();
        for (int round = 0; round < 8; ++round) {
            pool->waitForDone();
            QCoreApplication::sendPostedEvents();
        }
    }
    // The application is gone, and with it the threads it ran (the pool's,
    // on a real display the X connection's reader). A thread that Qt has
    // joined can still be ending in the kernel, and the leak check at exit
    // stops every thread: one that ends meanwhile can bring that check down
    // on a busy machine. So the process ends with no thread but this one.
    awaitLastThread();
    // A run in which every test skipped itself ends with the code CTest
    // reads as skipped; a run with a failure always ends as failed.
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (result == 0 && unit->successful_test_count() == 0 && unit->skipped_test_count() > 0) return kAllSkipped;
    return result;
}
