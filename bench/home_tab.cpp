// One rebuild of the owner's home tab, and of the tank log screen, after a
// controller notification (what every event poll and sync step costs), with
// 0.4, 4 and 40 years of one car's log: a heavy owner's forty years are
// 20,000 expenses, 2,000 service records, 2,000 log entries and 400
// documents, and the shorter logs are the same log cut in proportion. The
// baseline of the same run is the same screen over an empty log. Every log
// ends today, so the trees show the same cards. Each page is timed once it
// has filled in (its log read on a worker, its cards made over frames).
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/records/car_events.h"
#include "lib/core/records/passport.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/owner/home_tab.h"
#include "lib/ui/owner/tank_screen.h"
#include "lib/ui/shell/shell_services.h"
#include "runtime/time.h"
#include "tests/support/app_harness.h"
#include "tests/support/bench_main.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace home_tab_bench {

// A log of `years` years at the heavy owner's rate.
struct LogSize {
    int expenses, records, entries, documents, days;
};
LogSize logOf(double years) {
    const double share = years / 40.0;
    return {int(20000 * share), int(2000 * share), int(2000 * share), int(400 * share), int(years * 365.25)};
}

void storeLog(mtest::AppHarness& h, rt::Instant now, const LogSize& n) {
    const rt::LocalDate first = rt::addDays(rt::localDate(now), -n.days);
    const auto dayOf = [&](int i, int count) { return rt::addDays(first, int(qint64(i) * n.days / std::max(count, 1))); };
    rt::Json entries = rt::Json::array();
    qint64 km = 10000;
    for (int i = 0; i < n.expenses; ++i) {
        mer::Expense e;
        e.id = QStringLiteral("e%1").arg(i);
        e.vehicleId = QStringLiteral("v1");
        e.spentOn = rt::dayText(dayOf(i, n.expenses));
        e.currency = QStringLiteral("IQD");
        if (i % 5 == 0) {
            km += 450;
            e.category = QStringLiteral("fuel");
            e.odometerKm = km;
            e.liters = mer::Num(30.0 + i % 7);
            e.fullTank = true;
            e.station = QStringLiteral("Station %1").arg(i % 12);
            e.amount = mer::Num(qint64(30000 + i % 900));
        } else {
            e.category = QStringLiteral("parking");
            e.amount = mer::Num(qint64(1000 + i % 5000));
        }
        entries.push_back(e.toLocalJson());
    }
    h.storeText("expenses.v1", rt::Json{{"entries", entries}}.dump().c_str());
    rt::Json recs = rt::Json::array();
    for (int i = 0; i < n.records; ++i) {
        mer::ServiceRecord r;
        r.id = QStringLiteral("r%1").arg(i);
        r.vehicleId = QStringLiteral("v1");
        r.performedOn = rt::dayText(dayOf(i, n.records));
        r.odometerKm = 10000 + qint64(i) * 450;
        r.title = QStringLiteral("Oil and filter");
        r.category = QStringLiteral("oil");
        r.totalAmount = mer::Num(qint64(50000 + i));
        r.currency = QStringLiteral("IQD");
        r.rev = i + 1;
        recs.push_back(r.toLocalJson());
    }
    h.storeText("records.v1", rt::Json{{"entries", recs}}.dump().c_str());
    rt::Json log = rt::Json::array();
    for (int i = 0; i < n.entries; ++i) {
        mer::LogEntry e;
        e.id = QStringLiteral("l%1").arg(i);
        e.vehicleId = QStringLiteral("v1");
        e.title = QStringLiteral("Note");
        e.occurredAt = rt::localStartOfDay(dayOf(i, n.entries));
        e.rev = i + 1;
        log.push_back(e.toLocalJson());
    }
    h.storeText("log.v1", rt::Json{{"entries", log}}.dump().c_str());
    rt::Json docs = rt::Json::array();
    for (int i = 0; i < n.documents; ++i) {
        mer::CarDocument d;
        d.id = QStringLiteral("d%1").arg(i);
        d.vehicleId = QStringLiteral("v1");
        d.kind = QStringLiteral("insurance");
        d.expiresOn = rt::dayText(rt::addDays(dayOf(i, n.documents), 365));
        docs.push_back(d.toLocalJson());
    }
    h.storeText("documents.v1", rt::Json{{"entries", docs}}.dump().c_str());
}

enum class Page { home, tank };

void rebuild(benchmark::State& state, Page page) {
    const LogSize n = logOf(double(state.range(0)) / 10.0);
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
    storeLog(h, t.clock().now(), n);
    h.start();
    auto services = std::make_shared<const mer::ShellServices>();
    tk::WidgetPtr body = page == Page::home ? tk::WidgetPtr(mer::HomeTab()) : tk::WidgetPtr(mer::TankScreen());
    t.pumpBare(h.wrap(mer::ShellScope({.data = services,
                                       .child = tk::App({.home = tk::Scaffold({.body = std::move(body)}),
                                                         .localizationsDelegates = {mer::appLocalizationsDelegate()}})})));
    // The log is read on a worker and the tab fills in over frames: the
    // rebuilds timed are of the filled page, not of its loading state.
    t.pumpAndSettle();
    if (t.exists(tk::testing::find::byKey(QStringLiteral("carlog-loading"))) ||
        (page == Page::home && !t.exists(tk::testing::find::byKey(QStringLiteral("tile-last"))))) {
        state.SkipWithError("the page never filled in");
        return;
    }
    for (auto _ : state) {
        h.app->touch();
        t.pump();
    }
    state.counters["expenses"] = n.expenses;
}

// Years times ten: 0 is the empty log of the baseline.
void BM_HomeTabChange(benchmark::State& s) { rebuild(s, Page::home); }
void BM_TankScreenChange(benchmark::State& s) { rebuild(s, Page::tank); }
BENCHMARK(BM_HomeTabChange)->Arg(0)->Arg(4)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TankScreenChange)->Arg(0)->Arg(4)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace home_tab_bench

int main(int argc, char** argv) {
    const int rc = mer::bench::runWithQt<QGuiApplication>(argc, argv);
    std::printf("\nThese are offscreen figures, frames timed in the harness: the filled home tab in the real window\n"
                "(bench_real_window's BM_HomeTabFilled) is the one to quote where the two differ by more than 1.5x.\n");
    return rc;
}
