// The owner's figures over twenty years of one car's data (10,000 expenses of
// which 2,000 are fills, 500 service records): spend report, monthly summary,
// year plan, tank log and cost per km, each beside one plain pass over the
// same entries.
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/figures/spend_report.h"
#include "lib/core/carlog/figures/tank_log.h"
#include "lib/core/carlog/figures/year_plan.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>

namespace {

// Builds one fixed data set and times the figure functions on it. The first call to data() fills
// the lists, and later calls return the same const object, so the benchmarks share their input and
// cannot change it. Each benchmark takes that reference before its loop, which keeps the building
// out of the measured time. The values come from index arithmetic and a fixed clock, so runs stay
// comparable.
struct Data {
    std::vector<mer::Expense> expenses;
    std::vector<mer::ServiceRecord> records;
    std::vector<mer::Reminder> reminders;
    std::vector<mer::MerPoint> points;
    rt::Instant now = rt::localAt({2025, 12, 20}, 12);
};

const Data& data() {
    static const Data d = [] {
        Data d;
        const rt::LocalDate first{2006, 1, 1};
        qint64 km = 10000;
        const char* cats[] = {"parking", "wash", "insurance", "registration", "tolls", "other"};
        for (int i = 0; i < 10000; ++i) {
            // Multiplying before dividing spreads the entries evenly: i = 5000 gives day 3652, and
            // i = 9999 gives day 7304, which is 2025-12-31. Dates never go backwards, and the last
            // few fall after `now`.
            const rt::LocalDate day = rt::addDays(first, i * 7305 / 10000);
            mer::Expense e;
            e.id = QString::number(i);
            e.spentOn = rt::dayText(day);
            e.currency = i % 17 == 0 ? QStringLiteral("USD") : QStringLiteral("IQD");
            // Every fifth entry is a fill 450 km after the one before, so 2,000 fills take the
            // odometer from 10,000 to 910,000. The later literal 910500 is thus 500 km past the
            // last fill; change them together.
            if (i % 5 == 0) {
                km += 450;
                e.category = QStringLiteral("fuel");
                e.odometerKm = km;
                e.liters = mer::Num(30.0 + i % 7);
                // Fills whose index divides by 3 are partial, about one in three, so the tank
                // figures meet both kinds.
                e.fullTank = i % 3 != 0;
                e.amount = mer::Num(qint64(30000 + i % 900));
            } else {
                e.category = QString::fromLatin1(cats[i % 6]);
                e.amount = mer::Num(qint64(1000 + i % 5000));
                // Reuses the last fill's reading, so readings repeat but never fall.
                if (i % 4 == 0) e.odometerKm = km;
            }
            d.expenses.push_back(std::move(e));
        }
        for (int i = 0; i < 500; ++i) {
            mer::ServiceRecord r;
            r.id = QString::number(i);
            r.performedOn = rt::dayText(rt::addDays(first, i * 7305 / 500));
            // Keeps step with the fills: one record spans 20 expenses, so four fills, and 4 * 450
            // = 1800 km.
            r.odometerKm = 10000 + qint64(i) * 1800;
            r.category = i % 2 ? QStringLiteral("oil") : QStringLiteral("brakes");
            r.totalAmount = mer::Num(qint64(50000 + i));
            r.currency = QStringLiteral("IQD");
            d.records.push_back(std::move(r));
        }
        for (int i = 0; i < 10; ++i) {
            mer::Reminder r;
            r.id = QString::number(i);
            r.key = i % 2 ? QStringLiteral("oil") : QStringLiteral("brakes");
            r.state = QStringLiteral("upcoming");
            // dueKm less remainingKm is the final odometer for each reminder; the first is due
            // exactly there, with 0 km left.
            r.dueKm = km + 1000 * i;
            r.remainingKm = 1000 * i;
            d.reminders.push_back(std::move(r));
        }
        d.points = {{rt::localStartOfDay({2025, 10, 1}), km - 3000}, {rt::localStartOfDay({2025, 12, 1}), km}};
        return d;
    }();
    return d;
}

void BM_OnePass(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& e : d.expenses) sum += e.amount.toDouble() + double(e.spentOn.size());
        // The dereference relies on data() giving every record a total.
        for (const auto& r : d.records) sum += r.totalAmount->toDouble() + double(r.performedOn.size());
        // Marks the sum as used, so the compiler cannot drop the loops.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OnePass)->Unit(benchmark::kMicrosecond);

void BM_SpendReport(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state)
        benchmark::DoNotOptimize(mer::spendReport(d.records, rt::LocalDate{2006, 1, 1}, rt::LocalDate{2025, 12, 31},
                                                  mer::SpendGrouping::month, d.expenses));
}
BENCHMARK(BM_SpendReport)->Unit(benchmark::kMicrosecond);

void BM_MonthlySummary(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(mer::monthlySummary(2025, 12, d.records, d.expenses, d.now));
}
BENCHMARK(BM_MonthlySummary)->Unit(benchmark::kMicrosecond);

void BM_YearPlan(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            mer::buildYearPlan({}, d.expenses, d.now, d.points, {}, d.records, d.reminders).unknown());
}
BENCHMARK(BM_YearPlan)->Unit(benchmark::kMicrosecond);

void BM_TankLog(benchmark::State& state) {
    const Data& d = data();
    // One iteration makes both calls, so the reported time is their sum.
    for (auto _ : state) {
        benchmark::DoNotOptimize(mer::tanks(d.expenses));
        benchmark::DoNotOptimize(mer::rangeLeft(d.expenses, 910500, mer::Num(qint64(50))));
    }
}
BENCHMARK(BM_TankLog)->Unit(benchmark::kMicrosecond);

void BM_CostPerKm(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state)
        benchmark::DoNotOptimize(mer::costPerKm(d.expenses, 910500, mer::CarProfile{}, d.records));
}
BENCHMARK(BM_CostPerKm)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
