#pragma once
// The check that a test program has ended its threads before the leak check
// at exit (tests/support/main/test_main.cpp).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

// The sanitized build checks for leaks as the process exits, once every
// destructor has run.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MER_TEST_LEAK_CHECK 1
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

// Registered with atexit before anything starts a thread, so that it runs
// after the objects made since that live until the program exits, and before
// the leak check (registered before main): the check then runs with this
// thread alone. A thread still there fails the program, named, instead of
// leaving the leak check to meet it. Otherwise the program goes on through
// its normal exit: the objects made before main are destroyed under the
// sanitizers too, then the leak check runs.
inline void lastThreadAtExit() {
    if (awaitLastThread()) return;
    std::fprintf(stderr, "Threads still running at exit: %s\n", otherThreadNames().c_str());
    std::fflush(stderr);
    ::_exit(1);
}

}  // namespace mtest
