// What a co_await costs with the program's task type, beside the library
// task type the program used before (QCoro's), doing the same work in the
// same run: awaiting a child task that is ready at once, a timer on the fake
// clock through a child task (as `co_await clock.delay(d)` does) and a bare
// timer awaiter. Ours runs twice: a coroutine of no owner, and a member
// coroutine of an owner (its awaits go through the owner's check). Each
// iteration is one outer coroutine doing kAwaits awaits.
#include "runtime/clock.h"
#include "runtime/task.h"
#include "tests/support/bench_main.h"

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <coroutine>

namespace {

constexpr int kAwaits = 1000;

// A timer on the fake clock, awaited as it is.
struct Sleep {
    rt::Clock& clock;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        clock.startTimer(rt::Micros{1}, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

// The same flows written for either task type.
template <template <typename> class TaskT>
struct Flows {
    static TaskT<int> ready(int i) { co_return i; }
    static TaskT<void> delay(rt::Clock& clock) {
        Sleep sleep{clock};
        co_await sleep;
    }
    static TaskT<int> readyChildren() {
        int sum = 0;
        for (int i = 0; i < kAwaits; ++i) sum += co_await ready(i);
        co_return sum;
    }
    static TaskT<void> delays(rt::Clock& clock) {
        for (int i = 0; i < kAwaits; ++i) co_await delay(clock);
    }
    static TaskT<void> sleeps(rt::Clock& clock) {
        for (int i = 0; i < kAwaits; ++i) {
            Sleep sleep{clock};
            co_await sleep;
        }
    }
};

template <typename T>
using QCoroTask = QCoro::Task<T>;
template <typename T>
using OurTask = rt::Task<T>;

// The same flows as member coroutines of an owner.
class Owned : public rt::Owner {
public:
    rt::Task<int> ready(int i) { co_return i; }
    rt::Task<void> delay(rt::Clock& clock) {
        Sleep sleep{clock};
        co_await sleep;
    }
    rt::Task<int> readyChildren() {
        int sum = 0;
        for (int i = 0; i < kAwaits; ++i) sum += co_await ready(i);
        co_return sum;
    }
    rt::Task<void> delays(rt::Clock& clock) {
        for (int i = 0; i < kAwaits; ++i) co_await delay(clock);
    }
    rt::Task<void> sleeps(rt::Clock& clock) {
        for (int i = 0; i < kAwaits; ++i) {
            Sleep sleep{clock};
            co_await sleep;
        }
    }
};

template <typename Task>
void fireAll(rt::FakeClock& clock, const Task& task) {
    while (!task.isReady()) clock.advance(rt::Micros{1});
}

template <template <typename> class TaskT>
void BM_ReadyChild(benchmark::State& state) {
    for (auto _ : state) {
        auto task = Flows<TaskT>::readyChildren();
        benchmark::DoNotOptimize(task.isReady());
    }
    state.SetItemsProcessed(state.iterations() * kAwaits);
}

void BM_ReadyChild_OurOwned(benchmark::State& state) {
    Owned owner;
    for (auto _ : state) {
        auto task = owner.readyChildren();
        benchmark::DoNotOptimize(task.isReady());
    }
    state.SetItemsProcessed(state.iterations() * kAwaits);
}

// Runs `flow(clock)` to its end on the fake clock each iteration.
template <typename Flow>
void runTimed(benchmark::State& state, Flow flow) {
    rt::FakeClock clock;
    for (auto _ : state) {
        auto task = flow(clock);
        fireAll(clock, task);
    }
    state.SetItemsProcessed(state.iterations() * kAwaits);
}

template <template <typename> class TaskT>
void BM_DelayChild(benchmark::State& state) {
    runTimed(state, [](rt::Clock& clock) { return Flows<TaskT>::delays(clock); });
}

void BM_DelayChild_OurOwned(benchmark::State& state) {
    Owned owner;
    runTimed(state, [&owner](rt::Clock& clock) { return owner.delays(clock); });
}

template <template <typename> class TaskT>
void BM_BareTimer(benchmark::State& state) {
    runTimed(state, [](rt::Clock& clock) { return Flows<TaskT>::sleeps(clock); });
}

void BM_BareTimer_OurOwned(benchmark::State& state) {
    Owned owner;
    runTimed(state, [&owner](rt::Clock& clock) { return owner.sleeps(clock); });
}

BENCHMARK_TEMPLATE(BM_ReadyChild, QCoroTask)->Name("ReadyChild/QCoro");
BENCHMARK_TEMPLATE(BM_ReadyChild, OurTask)->Name("ReadyChild/Ours");
BENCHMARK(BM_ReadyChild_OurOwned)->Name("ReadyChild/OursOwned");
BENCHMARK_TEMPLATE(BM_DelayChild, QCoroTask)->Name("DelayChild/QCoro");
BENCHMARK_TEMPLATE(BM_DelayChild, OurTask)->Name("DelayChild/Ours");
BENCHMARK(BM_DelayChild_OurOwned)->Name("DelayChild/OursOwned");
BENCHMARK_TEMPLATE(BM_BareTimer, QCoroTask)->Name("BareTimer/QCoro");
BENCHMARK_TEMPLATE(BM_BareTimer, OurTask)->Name("BareTimer/Ours");
BENCHMARK(BM_BareTimer_OurOwned)->Name("BareTimer/OursOwned");

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
