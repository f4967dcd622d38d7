// Coroutines that belong to an owner: once the owner has ended, what they
// await completes into nothing. The waiting frame is destroyed where it
// waits, with the chain of frames above it, and nothing after an await runs;
// while the owner lives everything goes as for any task. The owner is
// deleted in most cases, so a resume that touched it is a use after free the
// sanitized build reports.
#include "runtime/clock.h"
#include "runtime/task.h"
#include "runtime/worker.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace task_owner_test {

using namespace rt;

// What a flow went through; it outlives the owner.
struct Trace {
    int ends = 0;                // locals destroyed
    std::vector<QString> steps;  // what ran after an await
    QString caught;
};

// A local that counts its own destruction.
struct Local {
    Trace* trace;
    ~Local() { ++trace->ends; }
};

// Sleeps on the fake clock through a bare timer (no task in between).
struct Sleep {
    Clock& clock;
    Micros d;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        clock.startTimer(d, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

// A service: its tasks belong to nobody and run to their end.
struct Service {
    Clock& clock;
    int runs = 0;
    Task<int> fetch() {
        co_await clock.delay(seconds(1));
        ++runs;
        co_return 5;
    }
    Task<int> fail() {
        co_await clock.delay(seconds(1));
        ++runs;
        throw std::runtime_error("service down");
    }
};

enum class Wait { timer, delay, worker, shared, child };

// Everything a page waits on.
struct World {
    FakeClock clock;
    Service service{clock};
    QSemaphore jobGate;
    SharedFuture<int> shared = SharedFuture<int>::start(service.fetch());

    // Lets what the page waits on complete.
    void complete(Wait wait) {
        if (wait == Wait::worker) {
            jobGate.release();
            ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
            QCoreApplication::sendPostedEvents();
        } else {
            clock.advance(seconds(1));
        }
    }
};

// A page whose coroutines are its members: they carry its token.
class Page : public Owner {
public:
    Page(World& world, Trace& trace) : world_(world), trace_(trace) {}
    void end() { endLife(); }

    Task<void> root(Wait wait) {
        const Local local{&trace_};
        try {
            const int v = co_await mid(wait);
            trace_.steps.push_back(QStringLiteral("root %1").arg(v));
        } catch (const std::exception& e) {
            trace_.caught = QString::fromUtf8(e.what());
        }
    }
    Task<int> mid(Wait wait) {
        const Local local{&trace_};
        const int v = co_await leaf(wait);
        trace_.steps.push_back(QStringLiteral("mid"));
        co_return v + 10;
    }
    Task<int> leaf(Wait wait) {
        const Local local{&trace_};
        int v = 0;
        switch (wait) {
        case Wait::timer: {
            Sleep sleep{world_.clock, seconds(1)};
            co_await sleep;
            v = 1;
            break;
        }
        case Wait::delay:
            co_await world_.clock.delay(seconds(1));
            v = 1;
            break;
        case Wait::worker: {
            OnWorker<int> job{nullptr, [gate = &world_.jobGate] {
                                  gate->acquire();
                                  return 1;
                              }, {}, {}};
            v = co_await job;
            break;
        }
        case Wait::shared:
            v = co_await world_.shared;
            break;
        case Wait::child:
            v = co_await world_.service.fetch();
            break;
        }
        trace_.steps.push_back(QStringLiteral("leaf"));
        if (endAfterLeaf_) end();
        co_return v;
    }
    // A failure of the service's work on the way up.
    Task<void> failing() {
        const Local local{&trace_};
        try {
            co_await world_.service.fail();
            trace_.steps.push_back(QStringLiteral("after"));
        } catch (const std::exception& e) {
            trace_.caught = QString::fromUtf8(e.what());
        }
    }
    Task<void> failingUnguarded() {
        const Local local{&trace_};
        co_await world_.service.fail();
        trace_.steps.push_back(QStringLiteral("after"));
    }
    bool endAfterLeaf_ = false;

private:
    World& world_;
    Trace& trace_;
};

struct WaitCase {
    const char* name;
    Wait wait;
};
constexpr WaitCase kWaits[] = {
    {"a bare timer", Wait::timer},           {"a delay on the clock", Wait::delay},
    {"a job on a worker", Wait::worker},     {"a shared future", Wait::shared},
    {"a child task of a service", Wait::child},
};

// A chain of three member coroutines whose leaf waits: with the owner gone
// nothing after an await runs and all three frames are destroyed; the shared
// work and the service's work finish for the others who wait for them.
TEST(OwnedTask, AChainWhoseOwnerEndsWhileItsLeafWaitsIsDestroyedWithoutResuming) {
    for (const WaitCase& c : kWaits) {
        SCOPED_TRACE(c.name);
        World world;
        Trace trace;
        auto page = std::make_unique<Page>(world, trace);
        spawn(page->root(c.wait));
        int other = 0;
        spawn([](SharedFuture<int> f, int* out) -> Task<void> { *out = co_await f; }(world.shared, &other));
        EXPECT_EQ(trace.ends, 0);
        page.reset();
        world.complete(c.wait);
        EXPECT_TRUE(trace.steps.empty()) << trace.steps.front().toStdString();
        EXPECT_EQ(trace.ends, 3) << "every frame's locals are destroyed";
        EXPECT_TRUE(trace.caught.isEmpty());
        if (c.wait != Wait::worker) {
            EXPECT_TRUE(world.shared.isDone());
            EXPECT_EQ(other, 5) << "the shared work ends for its other awaiter";
        }
        world.clock.advance(seconds(5));
    }
}

// While the owner lives the same chain resumes at every step and gives its
// value up the chain.
TEST(OwnedTask, AChainWhoseOwnerLivesGoesOnAsAnyTask) {
    for (const WaitCase& c : kWaits) {
        SCOPED_TRACE(c.name);
        World world;
        Trace trace;
        Page page(world, trace);
        spawn(page.root(c.wait));
        world.complete(c.wait);
        const int expected = c.wait == Wait::shared || c.wait == Wait::child ? 15 : 11;
        EXPECT_EQ(trace.steps,
                  (std::vector<QString>{QStringLiteral("leaf"), QStringLiteral("mid"), QStringLiteral("root %1").arg(expected)}));
        EXPECT_EQ(trace.ends, 3);
        world.clock.advance(seconds(5));
    }
}

// A frame that ends its owner while it runs and then returns: the frames
// above it are not resumed; it finishes its own step and goes.
TEST(OwnedTask, AFrameThatEndsItsOwnerAndReturnsResumesNothingAboveIt) {
    World world;
    Trace trace;
    auto page = std::make_unique<Page>(world, trace);
    page->endAfterLeaf_ = true;
    spawn(page->root(Wait::timer));
    world.complete(Wait::timer);
    EXPECT_EQ(trace.steps, std::vector<QString>{QStringLiteral("leaf")});
    EXPECT_EQ(trace.ends, 3);
}

// Failures go up the chain as before while the owner lives, spawned work
// that lets one escape reports it; work that ends in a failure after the
// owner went reports nothing.
TEST(OwnedTask, FailuresGoUpWhileTheOwnerLivesAndNowhereOnceItEnded) {
    QStringList escaped;
    setEscapeHandler([&](const QString& what) { escaped << what; });
    {
        World world;
        Trace trace;
        Page page(world, trace);
        spawn(page.failing());
        spawn(page.failingUnguarded());
        world.clock.advance(seconds(1));
        EXPECT_EQ(trace.caught, QStringLiteral("service down"));
        EXPECT_TRUE(trace.steps.empty());
        EXPECT_EQ(escaped, QStringList{QStringLiteral("service down")});
        EXPECT_EQ(trace.ends, 2);
    }
    escaped.clear();
    {
        World world;
        Trace trace;
        auto page = std::make_unique<Page>(world, trace);
        spawn(page->failing());
        spawn(page->failingUnguarded());
        page.reset();
        world.clock.advance(seconds(1));
        EXPECT_EQ(world.service.runs, 3) << "the service's work ran to its end";
        EXPECT_TRUE(trace.caught.isEmpty());
        EXPECT_TRUE(escaped.isEmpty());
        EXPECT_EQ(trace.ends, 2);
    }
    setEscapeHandler(nullptr);
}

// Coroutines that are no member of an owner tie themselves to one with
// ownedBy; without an owner a coroutine resumes whoever went.
Task<void> freeSteps(LiveToken owner, Clock& clock, Trace* trace) {
    if (owner.held()) co_await ownedBy(owner);
    const Local local{trace};
    co_await clock.delay(seconds(1));
    trace->steps.push_back(QStringLiteral("after delay"));
    Sleep sleep{clock, seconds(1)};
    co_await sleep;
    trace->steps.push_back(QStringLiteral("after sleep"));
}

TEST(OwnedTask, AFreeCoroutineTiedWithOwnedByEndsWithItsOwner) {
    FakeClock clock;
    Trace owned;
    Trace free;
    auto owner = std::make_unique<Liveness>();
    spawn(freeSteps(owner->token(), clock, &owned));
    spawn(freeSteps(LiveToken(), clock, &free));
    clock.advance(seconds(1));
    owner.reset();
    clock.advance(seconds(1));
    EXPECT_EQ(owned.steps, std::vector<QString>{QStringLiteral("after delay")});
    EXPECT_EQ(owned.ends, 1);
    EXPECT_EQ(free.steps, (std::vector<QString>{QStringLiteral("after delay"), QStringLiteral("after sleep")}));
    EXPECT_EQ(free.ends, 1);
}

// Suspends in each of the forms an awaiter's await_suspend can take; the
// test resumes what waits.
enum class Form { plain, yes, no, handle };
struct Parked {
    std::vector<std::coroutine_handle<>>* waiting;
    bool suspend;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) {
        if (suspend) waiting->push_back(h);
        return suspend;
    }
    void await_resume() const noexcept {}
};
struct ParkedVoid {
    std::vector<std::coroutine_handle<>>* waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { waiting->push_back(h); }
    void await_resume() const noexcept {}
};
struct ParkedHandle {
    std::vector<std::coroutine_handle<>>* waiting;
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> h) {
        waiting->push_back(h);
        return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
};

class Looper : public Owner {
public:
    explicit Looper(Trace& trace) : trace_(trace) {}
    // Three awaits of one form in a row: the owner's frame waits through the
    // same gate each time.
    Task<void> loop(Form form, std::vector<std::coroutine_handle<>>* waiting) {
        const Local local{&trace_};
        for (int i = 0; i < 3; ++i) {
            if (form == Form::plain) {
                ParkedVoid p{waiting};
                co_await p;
            } else if (form == Form::handle) {
                ParkedHandle p{waiting};
                co_await p;
            } else {
                Parked p{waiting, form == Form::yes};
                co_await p;
            }
            trace_.steps.push_back(QString::number(i));
        }
    }

private:
    Trace& trace_;
};

void resumeAll(std::vector<std::coroutine_handle<>>& waiting) {
    while (!waiting.empty()) {
        const auto h = waiting.front();
        waiting.erase(waiting.begin());
        h.resume();
    }
}

TEST(OwnedTask, EveryFormOfAwaiterResumesThroughTheGateOrDropsTheFrame) {
    const struct {
        const char* name;
        Form form;
    } forms[] = {{"void", Form::plain}, {"true", Form::yes}, {"false", Form::no}, {"a handle", Form::handle}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        std::vector<std::coroutine_handle<>> waiting;
        Trace lives;
        {
            Looper owner(lives);
            spawn(owner.loop(f.form, &waiting));
            resumeAll(waiting);
        }
        EXPECT_EQ(lives.steps, (std::vector<QString>{"0", "1", "2"}));
        EXPECT_EQ(lives.ends, 1);

        Trace ends;
        auto owner = std::make_unique<Looper>(ends);
        spawn(owner->loop(f.form, &waiting));
        if (f.form == Form::no) {
            EXPECT_EQ(ends.steps.size(), 3u) << "an awaiter that does not suspend lets the step run on";
            continue;
        }
        waiting.front().resume();
        waiting.erase(waiting.begin());
        owner.reset();
        resumeAll(waiting);
        EXPECT_EQ(ends.steps, std::vector<QString>{"0"});
        EXPECT_EQ(ends.ends, 1);
    }
}

// An owner that ends during its frame's own step: the frame goes at its next
// await, whether what it awaits is ready at once or not (then it is not
// started: no timer is set).
class Closer : public Owner {
public:
    Closer(Clock& clock, Trace& trace) : clock_(clock), trace_(trace) {}
    Task<void> closeThenAwait(int what, SharedFuture<int> ready) {
        const Local local{&trace_};
        endLife();
        if (what == 0) {
            co_await ready;
        } else if (what == 1) {
            auto child = []() -> Task<int> { co_return 1; }();
            co_await std::move(child);
        } else if (what == 2) {
            co_await std::suspend_never{};
        } else {
            Sleep sleep{clock_, seconds(1)};
            co_await sleep;
        }
        trace_.steps.push_back(QStringLiteral("after"));
    }

private:
    Clock& clock_;
    Trace& trace_;
};

TEST(OwnedTask, AnOwnerThatEndedDuringTheStepStopsItAtTheNextAwait) {
    const auto ready = SharedFuture<int>::start([]() -> Task<int> { co_return 3; }());
    ASSERT_TRUE(ready.isDone());
    const char* what[] = {"a done shared future", "a done task", "a ready awaiter", "a timer"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(what[i]);
        FakeClock clock;
        Trace trace;
        Closer closer(clock, trace);
        spawn(closer.closeThenAwait(i, ready));
        EXPECT_TRUE(trace.steps.empty());
        EXPECT_EQ(trace.ends, 1);
        EXPECT_EQ(clock.pendingTimers(), 0u);
    }
}

// waitFor gives what the task gave; a task dropped with its owner raises
// OwnerGone there, as it does for the awaiters of shared work that belonged
// to an owner.
TEST(OwnedTask, WaitForAndSharedWorkRaiseOwnerGoneWhenTheWorkWasDropped) {
    World world;
    Trace trace;
    auto page = std::make_unique<Page>(world, trace);
    Clock::system().startTimer(Micros{0}, [&] {
        page.reset();
        world.complete(Wait::timer);
    });
    EXPECT_THROW(waitFor(page->mid(Wait::timer)), OwnerGone);
    EXPECT_EQ(trace.ends, 2);
    EXPECT_TRUE(trace.steps.empty());

    Trace shared;
    auto owner = std::make_unique<Page>(world, shared);
    auto future = SharedFuture<int>::start(owner->mid(Wait::timer));
    bool gone = false;
    spawn([](SharedFuture<int> f, bool* gone) -> Task<void> {
        try {
            co_await f;
        } catch (const OwnerGone&) {
            *gone = true;
        }
    }(future, &gone));
    owner.reset();
    world.complete(Wait::timer);
    EXPECT_TRUE(future.isDone());
    EXPECT_TRUE(gone);
    EXPECT_EQ(shared.ends, 2);
}

}  // namespace task_owner_test
