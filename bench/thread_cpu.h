#pragma once
// The processor time the calling thread has taken so far: what a step cost
// the thread that ran it, whatever it waited for and whatever the machine's
// load gave others meanwhile.
#include <ctime>

namespace mer::bench {

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace mer::bench
