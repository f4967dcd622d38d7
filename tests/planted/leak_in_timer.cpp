// Planted: a block lost in a timer's callback on the event loop. The
// sanitized run of this program must fail with the leak's report.
#include "runtime/clock.h"
#include "runtime/task.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

int* volatile lost = nullptr;

[[gnu::noinline]] void timerLosesABlock() {
    lost = new int[16];
    lost = nullptr;
}

TEST(Planted, LeakInATimer) {
    bool fired = false;
    rt::Timer timer(rt::Clock::system(), std::chrono::milliseconds(1), [&fired] {
        timerLosesABlock();
        fired = true;
    });
    while (!fired) rt::waitFor(rt::Clock::system().delay(std::chrono::milliseconds(5)));
}

}  // namespace
