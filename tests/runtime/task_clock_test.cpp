#include "runtime/clock.h"
#include "runtime/task.h"

#include <gtest/gtest.h>

using namespace rt;

namespace {
Task<int> afterDelay(Clock& clock, Micros d, int v) {
    co_await clock.delay(d);
    co_return v;
}
}  // namespace

TEST(SharedFuture, TwoCallersJoinOneRun) {
    FakeClock clock;
    int runs = 0;
    auto work = [&]() -> Task<int> {
        ++runs;
        co_await clock.delay(seconds(1));
        co_return 42;
    };
    auto f = SharedFuture<int>::start(work());
    int a = 0, b = 0;
    spawn([](SharedFuture<int> f, int* out) -> Task<void> { *out = co_await f; }(f, &a));
    spawn([](SharedFuture<int> f, int* out) -> Task<void> { *out = co_await f; }(f, &b));
    EXPECT_EQ(a, 0);
    clock.advance(seconds(1));
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 42);
    EXPECT_EQ(runs, 1);
}

TEST(Spawn, EscapedExceptionIsCaught) {
    QString seen;
    setEscapeHandler([&](const QString& w) { seen = w; });
    spawn([]() -> Task<void> {
        throw std::runtime_error("boom");
        co_return;
    }());
    EXPECT_EQ(seen, QStringLiteral("boom"));
    setEscapeHandler(nullptr);
}

TEST(Liveness, CoroutineStopsWhenOwnerDied) {
    FakeClock clock;
    int touched = 0;
    auto owner = std::make_unique<Liveness>();
    spawn([](Clock& c, LiveToken t, int* touched) -> Task<void> {
        co_await c.delay(seconds(1));
        if (!t) co_return;
        ++*touched;
    }(clock, owner->token(), &touched));
    owner.reset();
    clock.advance(seconds(2));
    EXPECT_EQ(touched, 0);
}

TEST(FakeClock, FiresInOrderOnlyWhenAdvanced) {
    FakeClock clock;
    std::vector<int> order;
    Timer t1(clock, seconds(3), [&] { order.push_back(3); });
    Timer t2(clock, seconds(1), [&] { order.push_back(1); });
    Timer t3(clock, seconds(2), [&] { order.push_back(2); }, true);
    EXPECT_TRUE(order.empty());
    clock.advance(milliseconds(999));
    EXPECT_TRUE(order.empty());
    clock.advance(seconds(4) - milliseconds(999));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 2}));
    int v = 0;
    spawn([](Clock& c, int* v) -> Task<void> { *v = co_await afterDelay(c, seconds(5), 7); }(clock, &v));
    clock.advance(seconds(5));
    EXPECT_EQ(v, 7);
}

TEST(WaitFor, GivesTheResultOrRaisesWhatTheTaskRaised) {
    EXPECT_EQ(rt::waitFor([]() -> Task<int> { co_return 5; }()), 5);
    // Ends on the real event loop, after a real (short) wait.
    EXPECT_EQ(rt::waitFor(afterDelay(Clock::system(), milliseconds(5), 6)), 6);
    EXPECT_THROW(rt::waitFor([]() -> Task<int> {
                     throw std::runtime_error("at once");
                     co_return 0;
                 }()),
                 std::runtime_error);
    EXPECT_THROW(rt::waitFor([]() -> Task<void> {
                     co_await Clock::system().delay(milliseconds(5));
                     throw std::runtime_error("later");
                 }()),
                 std::runtime_error);
}
