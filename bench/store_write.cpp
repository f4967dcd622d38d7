// One write to a car-log store of the heavy owner's expenses (20,000) and of
// ten and a hundred times that: the window's thread's share of it (CPU time
// of the benchmark's thread) and its whole time until stored (real time),
// beside the same entry put into a plain sorted list of the same size, and
// beside what a write cost that thread when it sorted the whole list and
// made the whole stored text anew.
#include "bench/heavy_data.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/task.h"
#include "runtime/worker.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kCar = u"v1"_s;

int countFor(std::int64_t times) { return int(times) * mer::bench::heavy::kExpenses; }

// A store of `times` the heavy owner's expenses, read in once per size.
struct Kept {
    mer::MemoryKvStore kv;
    std::unique_ptr<mer::ExpenseRepo> repo;
    std::vector<mer::Expense> sorted;  // the baseline's list, in the store's order
    int added = 0;

    explicit Kept(int count) {
        rt::waitFor(kv.setJson(mer::ExpenseRepo::keyOf(kCar), mer::bench::heavy::expensesKept(count)));
        repo = std::make_unique<mer::ExpenseRepo>(kv);
        rt::waitFor(repo->whenLoaded(kCar));
        sorted = repo->entries(kCar);
    }
    static Kept& of(std::int64_t times) {
        static std::map<std::int64_t, std::unique_ptr<Kept>> made;
        if (!made.contains(times)) {
            made.clear();  // one size in memory at a time
            made[times] = std::make_unique<Kept>(countFor(times));
        }
        return *made[times];
    }
    mer::Expense next() {
        mer::Expense e = sorted[sorted.size() / 2];
        e.id = QString::asprintf("added-%07d", ++added);
        return e;
    }
};

// The baseline: the entry put at its sorted place in a plain list.
void BM_AddToSortedList(benchmark::State& state) {
    Kept& k = Kept::of(state.range(0));
    for (auto _ : state) {
        const mer::Expense e = k.next();
        const auto at = std::upper_bound(k.sorted.begin(), k.sorted.end(), e,
                                         [](const mer::Expense& a, const mer::Expense& b) { return a.spentOn > b.spentOn; });
        k.sorted.insert(at, e);
    }
    state.counters["entries"] = double(k.sorted.size());
}
BENCHMARK(BM_AddToSortedList)->ArgName("times")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// One save through the store until it reports the entry stored, and the
// store's list read after it.
void BM_AddOneExpense(benchmark::State& state) {
    Kept& k = Kept::of(state.range(0));
    for (auto _ : state) {
        rt::waitFor(k.repo->save(k.next()));
        benchmark::DoNotOptimize(k.repo->snapshot(kCar));
    }
    state.counters["entries"] = double(k.repo->live(kCar).size());
}
BENCHMARK(BM_AddOneExpense)->ArgName("times")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a write cost the window's thread before: the whole list sorted and
// copied, the whole stored text made and converted.
void BM_WholeStoreRemade(benchmark::State& state) {
    Kept& k = Kept::of(state.range(0));
    for (auto _ : state) {
        std::vector<const mer::Expense*> order;
        order.reserve(k.sorted.size());
        for (const mer::Expense& e : k.sorted) order.push_back(&e);
        std::stable_sort(order.begin(), order.end(),
                         [](const mer::Expense* a, const mer::Expense* b) { return a->spentOn > b->spentOn; });
        std::vector<mer::Expense> view;
        view.reserve(order.size());
        for (const mer::Expense* e : order) view.push_back(*e);
        rt::Json list = rt::Json::array();
        for (const mer::Expense& e : k.sorted) list.push_back(e.toLocalJson());
        const QString text = rt::dumpJsonText(rt::Json{{"entries", std::move(list)}});
        benchmark::DoNotOptimize(rt::toUtf8(text));
        rt::releaseOnWorker(std::move(view));
    }
}
BENCHMARK(BM_WholeStoreRemade)->ArgName("times")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
