// The lock of the scan outbox: turns in the order asked, handed on past a
// waiter whose owner ended while it waited.
#include "lib/core/diagnosis/turn_lock.h"
#include "runtime/task.h"

#include <coroutine>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Suspends who awaits it until open().
struct Hold {
    std::coroutine_handle<> waiter;
    void open() { std::exchange(waiter, {}).resume(); }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { waiter = h; }
    void await_resume() const noexcept {}
};

rt::Task<void> holdTurn(mer::TurnLock* lock, Hold* hold, std::vector<int>* order, int who) {
    auto turn = co_await lock->take();
    order->push_back(who);
    co_await *hold;
}

rt::Task<void> takeTurn(mer::TurnLock* lock, std::vector<int>* order, int who, rt::LiveToken owner) {
    if (owner.held()) co_await rt::ownedBy(owner);
    auto turn = co_await lock->take();
    order->push_back(who);
}

TEST(TurnLock, AWaiterWhoseOwnerWentHandsItsTurnOn) {
    mer::TurnLock lock;
    Hold hold;
    std::vector<int> order;
    rt::Liveness second;
    rt::Task<void> first = holdTurn(&lock, &hold, &order, 1);
    rt::Task<void> gone = takeTurn(&lock, &order, 2, second.token());
    rt::Task<void> third = takeTurn(&lock, &order, 3, {});
    rt::Task<void> fourth = takeTurn(&lock, &order, 4, {});
    EXPECT_EQ(order, std::vector<int>{1});
    second.kill();
    hold.open();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(gone.isReady());  // dropped where it waited
    EXPECT_TRUE(third.isReady());
    EXPECT_TRUE(fourth.isReady());
    EXPECT_FALSE(lock.held());
}

}  // namespace
