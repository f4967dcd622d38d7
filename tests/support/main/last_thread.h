#pragma once
// The check that a test program has ended its threads before the leak check
// at exit (tests/support/main/test_main.cpp).
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MER_TEST_LEAK_CHECK 1
#include <sanitizer/lsan_interface.h>
#include <sys/wait.h>
#endif
#endif

namespace mtest {

// The threads of this process as the kernel counts them: a thread leaves the
// count only once it has wholly ended, well after Qt has joined it.
inline int liveThreads() {
    std::error_code error;
    int n = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error)) ++n;
    return error ? 1 : n;
}

// The names of the threads other than this one ("QDBusConnection, Thread
// (pooled)"), for the message of a program that leaves some running.
inline std::string otherThreadNames() {
    std::error_code error;
    std::string names;
    const std::string self = std::to_string(::gettid());
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error)) {
        const std::string tid = it->path().filename().string();
        if (tid == self) continue;
        std::ifstream comm(it->path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (!names.empty()) names += ", ";
        names += (name.empty() ? std::string("?") : name) + " (" + tid + ")";
    }
    return names;
}

// Waits until this is the last thread of the process: true then, false when
// others are still there after `patience` (a thread nobody ended; one that
// was ended leaves within milliseconds, even on a busy machine).
inline bool awaitLastThread(std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (liveThreads() > 1) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What main returns, kept for the check at exit; -1 while main has not
// returned (a program that ends through exit() elsewhere keeps the
// sanitizer's own check at exit).
inline int& exitCode() {
    static int code = -1;
    return code;
}

// The leak check, run in a fork of this process: one thread, the same heap,
// so it finds what the check at exit would find. The check stops the world
// through a tracer of its own, and that tracer can fail by itself
// ("Tracer caught signal 11 ... LeakSanitizer has encountered a fatal
// error") with no fault of the program; such a failure is checked again, up
// to three times, where a leak fails the program at once. The process then
// ends with main's code, the sanitizer's own check at exit being done.
inline void leakCheckInAFork() {
#ifdef MER_TEST_LEAK_CHECK
    constexpr int kLeaked = 23;
    if (exitCode() < 0) return;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) return;
        if (child == 0) ::_exit(__lsan_do_recoverable_leak_check() ? kLeaked : 0);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ::_exit(exitCode());
        if (WIFEXITED(status) && WEXITSTATUS(status) == kLeaked) ::_exit(1);
        std::fprintf(stderr, "The leak check failed by itself (try %d of 3)\n", attempt);
        // A passing test's output is not shown: MER_LEAK_CHECK_LOG names a
        // file that keeps a line for each such failure.
        if (const char* log = std::getenv("MER_LEAK_CHECK_LOG"); log && *log)
            if (std::FILE* f = std::fopen(log, "a")) {
                std::fprintf(f, "pid %d: the leak check failed by itself (try %d of 3)\n", int(::getpid()), attempt);
                std::fclose(f);
            }
    }
    std::fprintf(stderr, "The leak check failed by itself three times\n");
    std::fflush(stderr);
    ::_exit(1);
#endif
}

// Registered with atexit before anything starts a thread, so that it runs
// after the objects that live until the program exits, and before the leak
// check (registered before main): the check then runs with this thread alone.
// A thread still there fails the program, named, instead of leaving the leak
// check to meet it.
inline void lastThreadAtExit() {
    if (!awaitLastThread()) {
        std::fprintf(stderr, "Threads still running at exit: %s\n", otherThreadNames().c_str());
        std::fflush(stderr);
        ::_exit(1);
    }
    leakCheckInAFork();
}

}  // namespace mtest
