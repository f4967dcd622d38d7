// One rebuild of the owner's home tab (what every controller notification
// costs: the event poll, each sync step) with twenty years of one car's log
// (10,000 expenses, 2,000 service records) against one rebuild of the same
// tree over half a year of log (50 expenses, 10 records), whose figures cost
// next to nothing (the baseline of the same run). Both logs end today, so
// both trees show the same cards.
#include "lib/core/carlog/expenses.h"
#include "lib/core/records/passport.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/owner/home_tab.h"
#include "lib/ui/shell/shell_services.h"
#include "runtime/time.h"
#include "tests/support/app_harness.h"
#include "tests/support/bench_main.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace home_tab_bench {

void storeLog(mtest::AppHarness& h, rt::Instant now, int expenses, int records, int days) {
    const rt::LocalDate first = rt::addDays(rt::localDate(now), -days);
    rt::Json entries = rt::Json::array();
    qint64 km = 10000;
    for (int i = 0; i < expenses; ++i) {
        mer::Expense e;
        e.id = QStringLiteral("e%1").arg(i);
        e.vehicleId = QStringLiteral("v1");
        e.spentOn = rt::dayText(rt::addDays(first, int(qint64(i) * days / std::max(expenses, 1))));
        e.currency = QStringLiteral("IQD");
        if (i % 5 == 0) {
            km += 450;
            e.category = QStringLiteral("fuel");
            e.odometerKm = km;
            e.liters = mer::Num(30.0 + i % 7);
            e.fullTank = true;
            e.amount = mer::Num(qint64(30000 + i % 900));
        } else {
            e.category = QStringLiteral("parking");
            e.amount = mer::Num(qint64(1000 + i % 5000));
        }
        entries.push_back(e.toLocalJson());
    }
    h.storeText("expenses.v1", rt::Json{{"entries", entries}}.dump().c_str());
    rt::Json recs = rt::Json::array();
    for (int i = 0; i < records; ++i) {
        mer::ServiceRecord r;
        r.id = QStringLiteral("r%1").arg(i);
        r.vehicleId = QStringLiteral("v1");
        r.performedOn = rt::dayText(rt::addDays(first, int(qint64(i) * days / std::max(records, 1))));
        r.odometerKm = 10000 + qint64(i) * 450;
        r.title = QStringLiteral("Oil and filter");
        r.category = QStringLiteral("oil");
        r.totalAmount = mer::Num(qint64(50000 + i));
        r.currency = QStringLiteral("IQD");
        r.rev = i + 1;
        recs.push_back(r.toLocalJson());
    }
    h.storeText("records.v1", rt::Json{{"entries", recs}}.dump().c_str());
}

void rebuild(benchmark::State& state, int expenses, int records, int days) {
    tk::testing::WidgetTester t;
    mtest::AppHarness h(t.clock());
    h.withFeatures = true;
    h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
    h.storeText("auth.user", R"({"id":"u1","isGuest":false})");
    const rt::Json car = {{"id", "v1"}, {"usageCountry", "IQ"}, {"odometerKm", 910500},
                          {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Camry"}}}};
    h.storeText("garage.vehicles", rt::Json::array({car}).dump().c_str());
    h.storeText("garage.current", "v1");
    h.storeText("push.prompt.answered", "1");
    storeLog(h, t.clock().now(), expenses, records, days);
    h.start();
    auto services = std::make_shared<const mer::ShellServices>();
    t.pumpBare(h.wrap(mer::ShellScope({.data = services,
                                       .child = tk::App({.home = tk::Scaffold({.body = mer::HomeTab()}),
                                                         .localizationsDelegates = {mer::appLocalizationsDelegate()}})})));
    t.pump();
    for (auto _ : state) {
        h.app->touch();
        t.pump();
    }
}

void BM_RebuildHalfAYear(benchmark::State& s) { rebuild(s, 50, 10, 180); }
void BM_RebuildTwentyYears(benchmark::State& s) { rebuild(s, 10000, 2000, 7305); }
BENCHMARK(BM_RebuildHalfAYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildTwentyYears)->Unit(benchmark::kMillisecond);

}  // namespace home_tab_bench

int main(int argc, char** argv) { return mer::bench::runWithQt<QGuiApplication>(argc, argv); }
