#include "lib/core/service/authed_run.h"

#include "runtime/clock.h"
#include "runtime/task.h"

#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

// Whether the request's captures still exist, and what the request saw of
// that after it waited. Kept outside the request: it must not read its own
// captures once they may be gone.
bool gCapturesAlive = false;
bool gAliveAfterWait = false;

struct Held {
    Held() { gCapturesAlive = true; }
    ~Held() { gCapturesAlive = false; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// A request that captures state and waits before it ends, as the services'
// requests do.
mer::AuthedRequest waitingRequest() {
    return [held = std::make_shared<Held>()]() -> rt::Task<void> {
        auto wait = rt::Clock::system().delay(std::chrono::milliseconds(1));
        co_await std::move(wait);
        gAliveAfterWait = gCapturesAlive;
    };
}

TEST(AuthedRun, DirectRunKeepsTheRequestUntilItEndsAndNoRunnerIsRefused) {
    gAliveAfterWait = false;
    rt::waitFor(mer::runAuthed(mer::directRun(), waitingRequest()));
    EXPECT_TRUE(gAliveAfterWait) << "the request's captures were gone when it resumed";
    EXPECT_FALSE(gCapturesAlive) << "the request is let go once its run ends";

    EXPECT_THROW(mer::requiredRun(mer::AuthedRun()), std::invalid_argument);
    EXPECT_THROW(rt::waitFor(mer::runAuthed(mer::AuthedRun(), waitingRequest())), std::invalid_argument)
        << "no request runs without a runner";
    EXPECT_FALSE(gCapturesAlive);
}

}  // namespace
