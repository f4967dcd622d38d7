// Saving one expense from the expense form into a car with 10,000 expenses
// and 2,000 service records: the store's queue and write, the listeners told,
// and the figures the home tab and the spend report compute again on the
// rebuild that follows; beside the bare write of the same stored state.
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/figures/spend_report.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/task.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kExpenses = 10000;
constexpr int kRecords = 2000;
const QString kCar = u"v1"_s;

QString day(int i) { return QString::asprintf("20%02d-%02d-%02d", 10 + i % 15, 1 + i % 12, 1 + i % 28); }

mer::Expense fill(int i) {
    mer::Expense e;
    e.id = QString::asprintf("exp-%05d", i);
    e.vehicleId = kCar;
    e.spentOn = day(i * 7);
    e.category = i % 3 ? u"fuel"_s : u"wash"_s;
    e.amount = mer::Num(qint64(1000 + i));
    e.currency = u"IQD"_s;
    e.odometerKm = 10000 + i * 37;
    e.liters = mer::Num(30.5);
    e.fullTank = true;
    return e;
}

// One car's stores, filled once, in the key-value store the program uses
// in memory.
struct Stores {
    mer::MemoryKvStore kv;
    rt::Json expenseState;
    std::vector<mer::ServiceRecord> records;

    Stores() {
        rt::Json list = rt::Json::array();
        for (int i = 0; i < kExpenses; ++i) list.push_back(fill(i).toLocalJson());
        expenseState = {{"entries", list}, {"pendingPut", rt::Json::array()}, {"pendingDelete", rt::Json::array()}, {"refused", rt::Json::array()}};
        rt::waitFor(kv.setJson(mer::ExpenseRepo::keyOf(kCar), expenseState));
        for (int i = 0; i < kRecords; ++i) {
            mer::ServiceRecord r;
            r.id = QString::asprintf("rec-%05d", i);
            r.vehicleId = kCar;
            r.performedOn = day(i * 11);
            r.title = u"Oil and filters"_s;
            r.odometerKm = 5000 + i * 100;
            r.totalAmount = mer::Num(qint64(30000));
            r.currency = u"IQD"_s;
            records.push_back(r);
        }
    }
    static Stores& get() {
        static Stores s;
        return s;
    }
};

// The baseline: the same state written whole, as the store writes it.
void BM_BareStoreWrite(benchmark::State& state) {
    Stores& s = Stores::get();
    for (auto _ : state) rt::waitFor(s.kv.setJson(mer::ExpenseRepo::keyOf(kCar), s.expenseState));
}
BENCHMARK(BM_BareStoreWrite)->Unit(benchmark::kMillisecond);

// A form's save: queued and written by the store, the listeners told, then
// the figures of the rebuild (the monthly spend of the home card, this
// month's summary and the six-month spend report).
void BM_SaveOneExpense(benchmark::State& state) {
    Stores& s = Stores::get();
    mer::ExpenseRepo repo(s.kv);
    (void)repo.entries(kCar);  // loaded once, as the running program has it
    std::map<int, std::function<void()>> listeners;
    int told = 0;
    listeners[1] = [&told] { ++told; };
    const rt::Instant now = rt::utcTime(2024, 6, 15, 12);
    int n = 0;
    for (auto _ : state) {
        mer::Expense e = fill(kExpenses + (n++ % 2));
        e.spentOn = u"2024-06-15"_s;
        rt::waitFor(repo.save(std::move(e)));
        for (auto& [id, fn] : listeners) fn();
        const std::vector<mer::Expense> all = repo.entries(kCar);
        benchmark::DoNotOptimize(mer::monthlySpend(s.records, now, all));
        benchmark::DoNotOptimize(mer::monthlySummary(2024, 6, s.records, all, now));
        benchmark::DoNotOptimize(mer::spendReport(s.records, rt::LocalDate{2024, 1, 1}, rt::LocalDate{2024, 6, 15}, mer::SpendGrouping::month, all));
    }
    state.counters["told"] = told;
}
BENCHMARK(BM_SaveOneExpense)->Unit(benchmark::kMillisecond);

// The store's part alone: queued and written, the listeners told.
void BM_StoreSaveOnly(benchmark::State& state) {
    Stores& s = Stores::get();
    mer::ExpenseRepo repo(s.kv);
    (void)repo.entries(kCar);
    int n = 0;
    for (auto _ : state) {
        mer::Expense e = fill(kExpenses + (n++ % 2));
        e.spentOn = u"2024-06-15"_s;
        rt::waitFor(repo.save(std::move(e)));
    }
}
BENCHMARK(BM_StoreSaveOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
