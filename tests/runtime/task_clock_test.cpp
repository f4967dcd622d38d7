#include "runtime/clock.h"
#include "runtime/task.h"
#include "runtime/worker.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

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

// A job on a worker thread: it runs off the awaiting thread, the coroutine
// resumes on the awaiting thread with its value or what it raised, and from a
// thread other than the application's it comes back to that thread too.
TEST(OnWorker, RunsOffThreadAndResumesWhereItWasAwaited) {
    const QThread* ui = QThread::currentThread();
    auto job = [ui]() -> Task<std::pair<bool, bool>> {
        const QThread* ran = nullptr;
        OnWorker<int> work{nullptr, [&ran] {
                               ran = QThread::currentThread();
                               return 7;
                           }, {}, {}};
        const int v = co_await work;
        co_return std::make_pair(v == 7 && ran != ui, QThread::currentThread() == ui);
    };
    EXPECT_EQ(rt::waitFor(job()), std::make_pair(true, true));

    auto failing = []() -> Task<int> {
        OnWorker<int> work{nullptr, []() -> int { throw std::runtime_error("disk gone"); }, {}, {}};
        co_return co_await work;
    };
    EXPECT_THROW(rt::waitFor(failing()), std::runtime_error);

    // The same from a thread with an event loop of its own.
    bool resumedThere = false;
    QThread* other = QThread::create([&] {
        auto inner = [&]() -> Task<void> {
            const QThread* here = QThread::currentThread();
            OnWorker<void> work{nullptr, [] {}, {}, {}};
            co_await work;
            resumedThere = QThread::currentThread() == here;
        };
        rt::waitFor(inner());
    });
    other->start();
    ASSERT_TRUE(other->wait(10000));
    delete other;
    EXPECT_TRUE(resumedThere);
}

namespace on_worker_test {
// A coroutine whose frame the test holds and destroys itself: it stays
// suspended when nobody resumes it.
struct HeldFrame {
    struct promise_type {
        HeldFrame get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> frame;
};

HeldFrame awaitGatedJob(QThreadPool* pool, QSemaphore* gate, bool* resumed) {
    OnWorker<void> work{pool, [gate] { gate->acquire(); }, {}, {}};
    co_await work;
    *resumed = true;
}
}  // namespace on_worker_test

// A job that ends after the thread that awaited it has ended (a pool torn down
// at exit) sends nothing back: no freed object is posted to and nothing is
// resumed on a thread that is gone.
TEST(OnWorker, AJobThatOutlivesItsThreadResumesNothing) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore gate;
    bool resumed = false;
    on_worker_test::HeldFrame held;
    QThread* other = QThread::create([&] { held = on_worker_test::awaitGatedJob(&pool, &gate, &resumed); });
    other->start();
    ASSERT_TRUE(other->wait(10000));
    delete other;
    QThread::msleep(20);  // the thread's own clean-up runs after wait() returns
    gate.release();
    ASSERT_TRUE(pool.waitForDone(10000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(resumed);
    ASSERT_TRUE(held.frame);
    EXPECT_FALSE(held.frame.done());
    held.frame.destroy();
}

// A serial worker runs its jobs one at a time in the order given, off the
// awaiting thread; the awaiter gets the value or the failure back on its own
// thread; and ending the worker runs what is still queued first.
TEST(SerialWorker, RunsJobsInOrderOffThreadAndDrainsWhenItEnds) {
    const QThread* ui = QThread::currentThread();
    std::vector<int> order;
    {
        SerialWorker worker;
        for (int i = 0; i < 50; ++i) worker.post([&order, i] { order.push_back(i); });
        auto job = [&]() -> Task<bool> {
            const QThread* ran = nullptr;
            auto work = worker.run<int>([&ran] {
                ran = QThread::currentThread();
                return 7;
            });
            const int v = co_await work;
            co_return v == 7 && ran != ui && QThread::currentThread() == ui;
        };
        EXPECT_TRUE(rt::waitFor(job()));
        EXPECT_EQ(order.size(), 50u);
        auto failing = [&]() -> Task<void> {
            auto work = worker.run<void>([] { throw std::runtime_error("disk gone"); });
            co_await work;
        };
        EXPECT_THROW(rt::waitFor(failing()), std::runtime_error);
        for (int i = 50; i < 100; ++i)
            worker.post([&order, i] {
                QThread::usleep(50);
                order.push_back(i);
            });
    }
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[std::size_t(i)], i);
}

namespace release_test {

// Tells on which thread it was destroyed.
struct Marker {
    std::shared_ptr<std::atomic<const QThread*>> endedOn;
    ~Marker() {
        if (endedOn) endedOn->store(QThread::currentThread());
    }
};

}  // namespace release_test

// What is let go on a worker is destroyed there, once, and not on the
// thread that let it go.
TEST(ReleaseOnWorker, DestroysTheValueOffTheCallingThread) {
    auto endedOn = std::make_shared<std::atomic<const QThread*>>(nullptr);
    std::vector<release_test::Marker> rows(3);
    rows[1].endedOn = endedOn;
    rt::releaseOnWorker(std::move(rows));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    ASSERT_NE(endedOn->load(), nullptr);
    EXPECT_NE(endedOn->load(), QThread::currentThread());
}
