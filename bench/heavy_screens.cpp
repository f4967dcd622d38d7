// The screens whose lists grow with a heavy user's data (bench/heavy_data.h),
// in a real Qt window at a hundredth, a tenth, once, ten and a hundred times
// that data where the screen can take it, each against a plain page of the
// same rows in the same run:
//  - opening: from showing the page to the first frame that shows what it
//    loaded, the time to its first frame, its longest frame meanwhile, and
//    the peak memory the process took on for it (VmHWM);
//  - a scroll frame, "Show more" on the reports, a change of the controller
//    under the log tab, a key in the wiring search, the first key of the
//    car picker's search.
// The plain pages load the same answers through the same client, or read
// the same store, and show one plain text per row in a lazy list. A year's
// report (365 days in its day chart) is held against the month's report (28
// days) over the same desk instead, opened and scrolled at its top.
// Counters: `ms` and `plain_ms` (the page's and the baseline's mean), `ratio`,
// `worst_ms`, `peak_MiB` and `plain_peak_MiB`; opening also `first_frame_ms`,
// `worst_frame_ms`, `worst_frame_cpu_ms`, `frames` and (for a page that fills in
// over frames) `fill_frames` and `ready_ms`.
// These windows are offscreen and the service answers in the harness, on
// the window's thread (a short answer comes in the first frame): no X server
// is shown a frame. The year's report after its span tap and the home tab
// filled, in the real program on Xvfb, are bench_real_window's BM_YearReport
// and BM_HomeTabFilled (and the picker's first key its BM_PickerFirstKey):
// where the two differ by more than 1.5 times, those are the figures to quote.
#include "bench/frame_window.h"
#include "bench/heavy_data.h"
#include "bench/plain_pages.h"
#include "bench/thread_cpu.h"
#include "lib/controller/app_controller.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/wiring/book_text.h"
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/procedure_book.h"
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/carlog/log_tab.h"
#include "lib/ui/owner/home_tab.h"
#include "lib/ui/desk/office/reports_screen.h"
#include "lib/ui/vehicle/vehicle_picker.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "lib/ui/workshop/customers_screens.h"
#include "lib/core/storage/blob_store.h"
#include "runtime/assets.h"
#include "tests/core/records/catalog_fixture.h"
#include "tests/support/bench_main.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <utility>

namespace heavy_screens_bench {

using mer::bench::FrameWindow;
namespace heavy = mer::bench::heavy;

using Setup = std::function<void(FrameWindow&, int n)>;
using Page = std::function<tk::WidgetPtr()>;

void signInWorkshop(FrameWindow& w) {
    w.h.run(w.h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
    const rt::Json u = {{"id", "u1"},
                        {"isGuest", false},
                        {"shop", {{"id", 7}, {"name", "Hadi Garage"}, {"status", "verified"}, {"may", {"sell", "setup", "money", "reports", "jobs"}}}}};
    w.h.storeText("auth.user", u.dump().c_str());
    w.h.storeText("prefs.shopMode", "1");
    w.h.storeText("training.offered", "1");
    w.h.service.routes[QStringLiteral("GET /shop")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"name", "Hadi Garage"}}); };
}

void signInOwner(FrameWindow& w) {
    w.h.run(w.h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
    w.h.storeText("auth.user", rt::Json({{"id", "u1"}, {"isGuest", false}, {"email", "owner@example.com"}}).dump().c_str());
    w.h.storeText("training.offered", "1");
    const rt::Json cars = rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Camry"}}}}});
    w.h.storeText("garage.vehicles", cars.dump().c_str());
    w.h.storeText("garage.current", "v1");
    w.h.service.offline = true;  // the log stays as kept while the benchmark runs
}

// ---- the plain pages

using mer::bench::plainRows;
using mer::bench::PlainAnswer;
using mer::bench::PlainAnswerArgs;

// The titles of the current car's log, read from the controller on every
// change it tells, in a lazy list, once the controller has read the log off
// the window's thread.
class PlainLog : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        auto& app = mer::AppScope::of<mer::AppFacade>(ctx);
        if (!app.currentLogLoaded()) return tk::Center(tk::CircularProgressIndicator());
        const auto entries = app.currentLog();
        return plainRows(int(entries->size()), [entries](int i) { return (*entries)[std::size_t(i)].title; });
    }
};

// The current car's expenses, read through the controller off the window's
// thread as the pages read them, one day per row.
class PlainExpenses : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        auto& app = static_cast<mer::AppController&>(mer::AppScope::of<mer::AppFacade>(ctx));
        if (!app.carLogLoaded(QStringLiteral("v1"), {mer::CarLogPart::expenses})) return tk::Center(tk::CircularProgressIndicator());
        const auto list = app.owner().expenses().snapshot(QStringLiteral("v1"));
        return plainRows(int(list->size()), [list](int i) { return (*list)[std::size_t(i)].spentOn; });
    }
};

// ---- the screens

struct Probe {
    Setup setup;
    Page page;
    QString ready;  // keyed in the frame that shows the loaded rows
    Page plain;
    // The page fills in over frames after `ready`: it is followed until
    // three frames in a row have nothing left to build, and timed to the end
    // of the last frame that built something (those frames count in its
    // longest frame too).
    bool fillsIn = false;
    QString plainReady = QStringLiteral("plain-ready");
};

// The reports of a span of `days` days (28: the month; 365: the year).
Probe reports(int days = 28) {
    return {.setup =
                [days](FrameWindow& w, int n) {
                    signInWorkshop(w);
                    // Written once, as a service writes its answer in its own process,
                    // not on the window's thread.
                    const mtest::FakeAnswer report = mtest::FakeAnswer::json(200, heavy::reportJson(n, days));
                    w.h.service.routes[QStringLiteral("GET /shop/reports")] = [report](const rt::HttpRequest&) { return report; };
                    w.h.service.routes[QStringLiteral("GET /shop/reports/jobs")] = [](const rt::HttpRequest& r) {
                        return mtest::FakeAnswer::json(200, heavy::reportJobsPage(QUrlQuery(r.url).queryItemValue(QStringLiteral("page")).toInt()));
                    };
                    w.h.service.routes[QStringLiteral("GET /plain/jobs")] = [](const rt::HttpRequest& r) {
                        return mtest::FakeAnswer::json(200, heavy::reportJobsPage(QUrlQuery(r.url).queryItemValue(QStringLiteral("page")).toInt()));
                    };
                },
            .page = [] { return tk::WidgetPtr(std::make_shared<mer::ReportsScreen>()); },
            .ready = QStringLiteral("rep-span"),
            .plain = [] {
                return tk::WidgetPtr(std::make_shared<PlainAnswer>(PlainAnswerArgs{.path = QStringLiteral("/shop/reports"),
                                                                                   .rows = "/currencies/0/jobsList/data",
                                                                                   .name = "no",
                                                                                   .morePath = QStringLiteral("/plain/jobs?page=")}));
            }};
}

Probe logTab() {
    return {.setup =
                [](FrameWindow& w, int n) {
                    signInOwner(w);
                    w.h.storeText("log.v1", heavy::logKept(n).dump().c_str());
                },
            .page = [] { return tk::Scaffold({.body = mer::LogTab()}); },
            .ready = QStringLiteral("log-open-records"),
            .plain = [] { return tk::WidgetPtr(std::make_shared<PlainLog>()); }};
}

// The owner's home tab over `n` expenses and the rest of the heavy owner's
// log in proportion (records, papers, log entries); ready once its panel
// shows the car's figures.
Probe homeTab() {
    return {.setup =
                [](FrameWindow& w, int n) {
                    signInOwner(w);
                    const auto share = [n](int heavyCount) { return int(qint64(heavyCount) * n / heavy::kExpenses); };
                    w.h.storeText("expenses.v1", heavy::expensesKept(n).dump().c_str());
                    w.h.storeText("records.v1", heavy::recordsKept(share(heavy::kServiceRecords)).dump().c_str());
                    w.h.storeText("documents.v1", heavy::documentsKept(share(heavy::kDocuments)).dump().c_str());
                    w.h.storeText("log.v1", heavy::logKept(share(heavy::kLogEntries)).dump().c_str());
                    w.h.storeText("push.prompt.answered", "1");
                },
            .page = [] { return tk::Scaffold({.body = mer::HomeTab()}); },
            .ready = QStringLiteral("tile-last"),
            .plain = [] { return tk::WidgetPtr(std::make_shared<PlainExpenses>()); },
            .fillsIn = true};
}

// The home tab up to its first frame, which shows that the log is loading.
Probe homeTabLoading() {
    Probe p = homeTab();
    p.ready = QStringLiteral("carlog-loading");
    p.fillsIn = false;
    return p;
}

Probe customers() {
    return {.setup =
                [](FrameWindow& w, int n) {
                    signInWorkshop(w);
                    const mtest::FakeAnswer people = mtest::FakeAnswer::json(200, heavy::peopleJson(n));
                    w.h.service.routes[QStringLiteral("GET /shop/people")] = [people](const rt::HttpRequest&) { return people; };
                },
            .page = [] { return tk::Scaffold({.body = mer::PlacePeopleTab()}); },
            .ready = QStringLiteral("people-q"),
            .plain = [] {
                return tk::WidgetPtr(std::make_shared<PlainAnswer>(PlainAnswerArgs{.path = QStringLiteral("/shop/people"), .rows = "/data", .name = "name"}));
            }};
}

// The report's first page holds the kept repairs; in a plain page that is
// the first currency's rows.
std::unique_ptr<FrameWindow> opened(const Probe& p, bool plain, int n) {
    auto w = std::make_unique<FrameWindow>();
    p.setup(*w, n);
    w->h.start();
    w->show(plain ? p.plain() : p.page(), 0);
    w->settleUntil([&] { return w->shows(plain ? p.plainReady : p.ready); }, 120);
    w->settle(4);
    return w;
}

// ---- opening

using mer::bench::threadCpuMs;

struct Opening {
    double ms = 0, readyMs = 0, firstMs = 0, worstMs = 0, worstCpuMs = 0, peakMiB = 0;
    int frames = 0, fillFrames = 0;
    bool shown = false;
};

// Opens the page (or its plain page) over `n` in a new window; `readyMs` is
// from showing it to the end of the frame that shows its rows, `ms` to the
// end of its last frame of filling in where it fills in over frames
// (`Probe::fillsIn`; those frames counted in `fillFrames` and in the worst
// frames), else the same.
Opening openOnce(const Probe& p, bool plain, int n) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const QString ready = plain ? p.plainReady : p.ready;
    // MER_BENCH_FRAMES=<ms> prints every frame whose processor time passes that
    // many milliseconds: which frame of the opening or the filling in costs.
    const double logAbove = qEnvironmentVariableIsSet("MER_BENCH_FRAMES") ? qEnvironmentVariable("MER_BENCH_FRAMES").toDouble() : -1;
    const auto logFrame = [&](const char* phase, int frame, double cpuMs, double wallMs) {
        if (logAbove >= 0 && cpuMs > logAbove) fprintf(stderr, "%s frame %d: %.2f ms processor, %.2f ms\n", phase, frame, cpuMs, wallMs);
    };
    Opening o;
    auto w = std::make_unique<FrameWindow>();
    p.setup(*w, n);
    w->h.start();
    FrameWindow::deleteLeftViews();
    heavy::resetPeak();
    const long before = heavy::statusKiB("VmRSS");
    const auto start = Clock::now();
    w->show(plain ? p.plain() : p.page(), 0);
    const auto until = start + std::chrono::seconds(120);
    for (int frame = 0; !o.shown; ++frame) {
        if (Clock::now() > until) break;
        const auto at = Clock::now();
        const double cpuAt = threadCpuMs();
        w->settle(1);
        const auto end = Clock::now();
        o.worstMs = std::max(o.worstMs, ms(end - at));
        o.worstCpuMs = std::max(o.worstCpuMs, threadCpuMs() - cpuAt);
        logFrame("open", frame, threadCpuMs() - cpuAt, ms(end - at));
        if (frame == 0) o.firstMs = ms(end - start);
        o.frames += 1;
        o.shown = w->shows(ready);
    }
    o.readyMs = o.ms = ms(Clock::now() - start);
    if (o.shown && !plain && p.fillsIn) {
        int idle = 0;
        for (int frame = 0; frame < 600 && idle < 3; ++frame) {
            const auto at = Clock::now();
            const double cpuAt = threadCpuMs();
            if (!w->settleFrame()) {
                ++idle;
                continue;
            }
            idle = 0;
            o.ms = ms(Clock::now() - start);
            o.worstMs = std::max(o.worstMs, ms(Clock::now() - at));
            o.worstCpuMs = std::max(o.worstCpuMs, threadCpuMs() - cpuAt);
            logFrame("fill", frame, threadCpuMs() - cpuAt, ms(Clock::now() - at));
            o.fillFrames += 1;
        }
        if (idle < 3) o.shown = false;  // never filled in
    }
    o.peakMiB = double(heavy::statusKiB("VmHWM") - before) / 1024;
    w.reset();
    FrameWindow::deleteLeftViews();
    return o;
}

// Each iteration's time is from showing the page to the end of the frame
// that shows its rows, or for a page that fills in over frames to the end of
// its last frame of filling in (`ready_ms`: to its rows). Counters besides
// `peak_MiB`: `first_frame_ms`, from
// showing the page to the end of its first frame (the mean); `worst_frame_ms`,
// the longest single frame while the page opened and filled in (of all
// iterations; the window draws nothing else between two frames, so a long
// answer taken in on the window's thread shows here); `worst_frame_cpu_ms`,
// the window thread's processor time in its costliest such frame (what a
// loaded machine's other work does not lengthen); `frames`, how many frames
// it took to show the rows; `fill_frames`, how many more to fill the page in.
// The first page a process opens also loads the faces and shapes the texts
// every later page finds ready: one small page of the same kind is opened
// first, untimed, so the smallest size does not carry that once-only cost.
void timeOpening(benchmark::State& state, const Probe& p, bool plain) {
    const int n = int(state.range(0));
    static bool warmed = false;
    if (!std::exchange(warmed, true)) openOnce(p, plain, std::min(n, 200));
    double peakMiB = 0, firstMs = 0, readyMs = 0, frames = 0, fillFrames = 0, worstMs = 0, worstCpu = 0;
    int runs = 0;
    for (auto _ : state) {
        const Opening o = openOnce(p, plain, n);
        state.SetIterationTime(o.ms / 1000);
        ++runs;
        if (!o.shown) state.SkipWithError("the page never showed its rows, or never filled in");
        peakMiB = std::max(peakMiB, o.peakMiB);
        firstMs += o.firstMs;
        readyMs += o.readyMs;
        worstMs = std::max(worstMs, o.worstMs);
        worstCpu = std::max(worstCpu, o.worstCpuMs);
        frames += o.frames;
        fillFrames += o.fillFrames;
    }
    state.counters["peak_MiB"] = peakMiB;
    state.counters["first_frame_ms"] = runs ? firstMs / runs : 0;
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["worst_frame_cpu_ms"] = worstCpu;
    state.counters["frames"] = runs ? frames / runs : 0;
    if (!plain && p.fillsIn) {
        state.counters["fill_frames"] = runs ? fillFrames / runs : 0;
        state.counters["ready_ms"] = runs ? readyMs / runs : 0;
    }
}

// The page opened against a baseline page in the same run, in turns (the
// baseline first, then the page, each in a window of its own), after one
// untimed opening of each. The time reported is the page's; counters: `ms`
// and `base_ms`, `ratio`, `first_frame_ms` and `base_first_frame_ms`
// (means), `worst_frame_ms` and `base_worst_frame_ms` (the longest frame of
// all iterations), the ratios `first_ratio` and `worst_ratio`, and
// `peak_MiB`.
void timeOpeningAgainst(benchmark::State& state, const Probe& page, const Probe& base) {
    const int n = int(state.range(0));
    // Each opened once before: the first page of a process loads the faces
    // and shapes the texts that later ones find ready.
    openOnce(base, false, n);
    openOnce(page, false, n);
    Opening sum, baseSum;
    int runs = 0;
    for (auto _ : state) {
        const Opening b = openOnce(base, false, n);
        const Opening o = openOnce(page, false, n);
        state.SetIterationTime(o.ms / 1000);
        if (!o.shown || !b.shown) state.SkipWithError("a page never showed its rows");
        ++runs;
        for (auto [to, from] : {std::pair{&sum, &o}, std::pair{&baseSum, &b}}) {
            to->ms += from->ms;
            to->firstMs += from->firstMs;
            to->worstMs = std::max(to->worstMs, from->worstMs);
            to->peakMiB = std::max(to->peakMiB, from->peakMiB);
            to->frames += from->frames;
        }
    }
    if (runs == 0) return;
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    state.counters["ms"] = sum.ms / runs;
    state.counters["base_ms"] = baseSum.ms / runs;
    state.counters["ratio"] = ratio(sum.ms, baseSum.ms);
    state.counters["first_frame_ms"] = sum.firstMs / runs;
    state.counters["base_first_frame_ms"] = baseSum.firstMs / runs;
    state.counters["first_ratio"] = ratio(sum.firstMs, baseSum.firstMs);
    state.counters["worst_frame_ms"] = sum.worstMs;
    state.counters["base_worst_frame_ms"] = baseSum.worstMs;
    state.counters["worst_ratio"] = ratio(sum.worstMs, baseSum.worstMs);
    state.counters["peak_MiB"] = sum.peakMiB;
    state.counters["frames"] = double(sum.frames) / runs;
}

void BM_OpenReports(benchmark::State& s) { timeOpening(s, reports(), false); }
void BM_OpenPlainReports(benchmark::State& s) { timeOpening(s, reports(), true); }
// A year's report (365 days in its chart) against the month's (28) at the same size of desk.
void BM_OpenYearReportAgainstMonth(benchmark::State& s) { timeOpeningAgainst(s, reports(365), reports(28)); }
void BM_OpenLogTab(benchmark::State& s) { timeOpening(s, logTab(), false); }
void BM_OpenPlainLog(benchmark::State& s) { timeOpening(s, logTab(), true); }
void BM_OpenHomeTab(benchmark::State& s) { timeOpening(s, homeTab(), false); }
void BM_OpenHomeTabFirstFrame(benchmark::State& s) { timeOpening(s, homeTabLoading(), false); }
void BM_OpenPlainExpenses(benchmark::State& s) { timeOpening(s, homeTab(), true); }
void BM_OpenCustomers(benchmark::State& s) { timeOpening(s, customers(), false); }
void BM_OpenPlainCustomers(benchmark::State& s) { timeOpening(s, customers(), true); }

// A hundredth, a tenth, once, ten and a hundred times the heavy user.
void workshopSizes(benchmark::internal::Benchmark* b, int heavyCount) {
    for (int k : {1, 10, 100, 1000, 10000}) b->Arg(heavyCount * k / 100);
    b->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}
// Once, ten and a hundred times the heavy user.
void heavySizes(benchmark::internal::Benchmark* b, int heavyCount) {
    for (int k : {1, 10, 100}) b->Arg(heavyCount * k);
    b->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}
void ownerSizes(benchmark::internal::Benchmark* b, int heavyCount) {
    for (int k : {1, 10, 100, 1000, 10000}) b->Arg(heavyCount * k / 100);
    b->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OpenPlainReports)->Apply([](auto* b) { workshopSizes(b, heavy::kKeptRepairs); });
BENCHMARK(BM_OpenReports)->Apply([](auto* b) { workshopSizes(b, heavy::kKeptRepairs); });
BENCHMARK(BM_OpenYearReportAgainstMonth)->Apply([](auto* b) { heavySizes(b, heavy::kKeptRepairs); });
BENCHMARK(BM_OpenPlainCustomers)->Apply([](auto* b) { workshopSizes(b, heavy::kCustomers); });
BENCHMARK(BM_OpenCustomers)->Apply([](auto* b) { workshopSizes(b, heavy::kCustomers); });
BENCHMARK(BM_OpenPlainLog)->Apply([](auto* b) { ownerSizes(b, heavy::kLogEntries); });
BENCHMARK(BM_OpenLogTab)->Apply([](auto* b) { ownerSizes(b, heavy::kLogEntries); });
BENCHMARK(BM_OpenPlainExpenses)->Apply([](auto* b) { ownerSizes(b, heavy::kExpenses); });
BENCHMARK(BM_OpenHomeTab)->Apply([](auto* b) { ownerSizes(b, heavy::kExpenses); });
BENCHMARK(BM_OpenHomeTabFirstFrame)->Apply([](auto* b) { ownerSizes(b, heavy::kExpenses); });

// ---- steps against the plain page

void against(benchmark::State& state, const Probe& p, const std::function<std::function<void(int)>(FrameWindow&, bool plain)>& step) {
    const int n = int(state.range(0));
    auto page = opened(p, false, n), plain = opened(p, true, n);
    const auto pageStep = step(*page, false), plainStep = step(*plain, true);
    if (!pageStep || !plainStep) {
        state.SkipWithError("no such step");
        return;
    }
    mer::bench::timeAgainst(state, *page, pageStep, *plain, plainStep);
}

std::function<void(int)> scrolling(FrameWindow& w, bool) { return mer::bench::scroller(w); }

// "Show more" at the end of the list: the list brought to its end (in the
// plain page too, whose button stands above it), the button pressed and
// the page that comes shown.
std::function<void(int)> showingMore(FrameWindow& w, bool plain) {
    return [&w, plain](int) {
        const QString more = plain ? QStringLiteral("plain-more") : QStringLiteral("rep-iqd-more");
        for (int i = 0; i < 8; ++i) {
            if (QAbstractScrollArea* list = w.list()) list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            w.frame();
            if (w.shows(more)) break;
        }
        w.tap(more);
        w.settle(3);
    };
}

std::function<void(int)> controllerChange(FrameWindow& w, bool) {
    return [&w](int) { w.h.app->touch(); };
}

void BM_ScrollReportsAgainstPlain(benchmark::State& s) { against(s, reports(), scrolling); }

// The top of the report scrolled 240 pixels a frame, down to 2,400 and from
// the top again: the day chart comes into view, goes out of the list's made
// rows and comes back, as one looks through the figures of a year.
std::function<void(int)> scrollingTop(FrameWindow& w, bool) {
    QAbstractScrollArea* list = w.list();
    if (!list) return nullptr;
    QScrollBar* bar = list->verticalScrollBar();
    return [bar, at = 0](int) mutable {
        at = (at + 240) % std::max(1, std::min(2400, bar->maximum()));
        bar->setValue(at);
    };
}

// A year's report scrolled against the month's, both windows open.
void BM_ScrollYearReportAgainstMonth(benchmark::State& state) {
    const int n = int(state.range(0));
    auto year = opened(reports(365), false, n), month = opened(reports(28), false, n);
    const auto yearStep = scrollingTop(*year, false), monthStep = scrollingTop(*month, false);
    if (!yearStep || !monthStep) {
        state.SkipWithError("no list");
        return;
    }
    mer::bench::timeAgainst(state, *year, yearStep, *month, monthStep);
}
void BM_ShowMoreReportsAgainstPlain(benchmark::State& s) { against(s, reports(), showingMore); }
void BM_ScrollCustomersAgainstPlain(benchmark::State& s) { against(s, customers(), scrolling); }
void BM_ScrollLogTabAgainstPlain(benchmark::State& s) { against(s, logTab(), scrolling); }
void BM_ChangeUnderLogTabAgainstPlain(benchmark::State& s) { against(s, logTab(), controllerChange); }

// The reports' steps stop at ten times the heavy user: at a hundred times,
// the page and its plain page open together take some 3 GiB.
void workshopSteps(benchmark::internal::Benchmark* b, int heavyCount, int upToPercent = 10000) {
    for (int k : {1, 10, 100, 1000, 10000})
        if (k <= upToPercent) b->Arg(heavyCount * k / 100);
    b->UseManualTime()->Iterations(24)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ScrollReportsAgainstPlain)->Apply([](auto* b) { workshopSteps(b, heavy::kKeptRepairs, 1000); });
BENCHMARK(BM_ScrollYearReportAgainstMonth)->Apply([](auto* b) { workshopSteps(b, heavy::kKeptRepairs, 1000); });
BENCHMARK(BM_ShowMoreReportsAgainstPlain)->Apply([](auto* b) { workshopSteps(b, heavy::kKeptRepairs, 1000); });
BENCHMARK(BM_ScrollCustomersAgainstPlain)->Apply([](auto* b) { workshopSteps(b, heavy::kCustomers); });
BENCHMARK(BM_ScrollLogTabAgainstPlain)->Apply([](auto* b) { workshopSteps(b, heavy::kLogEntries); });
BENCHMARK(BM_ChangeUnderLogTabAgainstPlain)->Apply([](auto* b) { workshopSteps(b, heavy::kLogEntries); });

// ---- the reports' memory

// The memory a report of `n` kept repairs takes, the page opened and then
// after eight taps of its span chips (every span once, three again: each
// span's answer is one of its own, of the same size), in MiB above what the
// process held before the page opened: `open_peak_MiB` and `open_MiB` (the
// peak of its resident memory while opening, and what it holds once it
// settled and gave back what it let go), `taps_peak_MiB` and `taps_MiB` (the same after the taps;
// `taps_held_max_MiB`, the most held after any one of them), and `answer_MiB`, the size of
// one answer's text. Run one size per process (--benchmark_filter), so that
// no earlier one's memory counts.
void BM_ReportSpansMemory(benchmark::State& state) {
    const int n = int(state.range(0));
    const Probe p = reports();
    const auto answered = std::make_shared<int>(0);
    double answerMiB = 0;
    // What is let go goes back to the system, so that what the process
    // holds is what it uses (the answer built for the service above, most
    // of all, would otherwise be reused unseen): the allocator's own
    // collection, when the program allocates through mimalloc.
    using Collect = void (*)(bool);
    const auto collect = reinterpret_cast<Collect>(dlsym(RTLD_DEFAULT, "mi_collect"));
    const auto giveBack = [collect] {
        if (collect) collect(true);
    };
    const auto settled = [giveBack](FrameWindow& w) {
        w.settle(4);
        QThreadPool::globalInstance()->waitForDone();
        w.settle(2);
        QThreadPool::globalInstance()->waitForDone();
        giveBack();
    };
    for (auto _ : state) {
        // Blobs on disk, as the program keeps them (not in this process's memory).
        QTemporaryDir blobDir;
        mer::FileBlobStore onDisk(blobDir.path());
        auto w = std::make_unique<FrameWindow>();
        w->h.blobStore = &onDisk;
        signInWorkshop(*w);
        const mtest::FakeAnswer report = mtest::FakeAnswer::json(200, heavy::reportJson(n));
        answerMiB = double(report.response.body.size()) / (1024.0 * 1024.0);
        w->h.service.routes[QStringLiteral("GET /shop/reports")] = [report, answered](const rt::HttpRequest&) {
            ++*answered;
            return report;
        };
        w->h.start();
        FrameWindow::deleteLeftViews();
        giveBack();
        heavy::resetPeak();
        const long before = heavy::statusKiB("VmRSS");
        const auto mib = [before](long kib) { return double(kib - before) / 1024; };
        const auto held = [&] { return mib(heavy::statusKiB("VmRSS")); };
        w->show(p.page(), 0);
        if (!w->settleUntil([&] { return w->shows(p.ready); }, 300)) {
            state.SkipWithError("the report never showed");
            return;
        }
        settled(*w);
        state.counters["open_peak_MiB"] = mib(heavy::statusKiB("VmHWM"));
        state.counters["open_MiB"] = held();
        double heldMiB = 0;
        for (const char* span : {"week", "last", "year", "today", "month", "week", "last", "year"}) {
            const int was = *answered;
            // The chips take a tap once the page is no longer busy.
            if (!w->settleUntil([&] { return w->tap(QStringLiteral("rep-span-") + QString::fromLatin1(span)); }, 300)) {
                state.SkipWithError("no span chip");
                return;
            }
            if (!w->settleUntil([&] { return *answered > was && w->shows(p.ready); }, 300)) {
                state.SkipWithError("a span's report never showed");
                return;
            }
            settled(*w);
            heldMiB = std::max(heldMiB, held());
        }
        state.counters["taps_held_max_MiB"] = heldMiB;
        state.counters["taps_peak_MiB"] = mib(heavy::statusKiB("VmHWM"));
        state.counters["taps_MiB"] = held();
        state.SetIterationTime(1);
        w.reset();
        FrameWindow::deleteLeftViews();
    }
    state.counters["answer_MiB"] = answerMiB;
}
BENCHMARK(BM_ReportSpansMemory)->Arg(heavy::kKeptRepairs * 10)->Arg(heavy::kKeptRepairs * 100)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the wiring search

// The names the search looks through, filtered in memory as typed.
class PlainSearch : public tk::StatefulWidget {
public:
    explicit PlainSearch(std::shared_ptr<const std::vector<QString>> names) : tk::StatefulWidget(tk::Key()), names(std::move(names)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<const std::vector<QString>> names;
};

class PlainSearchState : public tk::State<PlainSearch> {
public:
    void initState() override {
        field_->addListener([this] {
            if (mounted()) setState([] {});
        });
    }
    tk::WidgetPtr build(tk::BuildContext&) override {
        auto shown = std::make_shared<std::vector<QString>>();
        const QString q = field_->text().trimmed();
        for (const QString& n : *widget().names)
            if (q.isEmpty() || n.contains(q, Qt::CaseInsensitive)) shown->push_back(n);
        return plainRows(int(shown->size()), [shown](int i) { return (*shown)[std::size_t(i)]; }, {}, field_);
    }

private:
    std::shared_ptr<tk::TextEditingController> field_ = std::make_shared<tk::TextEditingController>();
};

std::unique_ptr<tk::StateBase> PlainSearch::createState() const { return std::make_unique<PlainSearchState>(); }

std::unique_ptr<FrameWindow> wiringWindow(bool plain, int times) {
    auto w = std::make_unique<FrameWindow>();
    w->h.storeText("training.offered", "1");
    w->h.start();
    if (!plain) {
        w->show(mer::WiringScreen({}), 30);
        return w;
    }
    w->show(std::make_shared<PlainSearch>(std::make_shared<const std::vector<QString>>(heavy::wiringNames(times))), 30);
    return w;
}

void key(QLineEdit* field, QChar c) {
    QKeyEvent press(QEvent::KeyPress, c.isNull() ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier, c.isNull() ? QString() : QString(c));
    QApplication::sendEvent(field, &press);
}

// With "f" typed first: "u", "s", "e", then three keys back to "f" again,
// the search never empty. Emptied: "f" and back, the search found and left.
std::function<void(int)> typist(FrameWindow& w, bool emptied) {
    QLineEdit* field = w.field();
    if (!field) return nullptr;
    if (!emptied) {
        key(field, u'f');
        w.frame();
    }
    return [field, emptied](int n) {
        static const QString word = QStringLiteral("fuse");
        if (emptied) {
            key(field, n % 2 ? QChar(u'f') : QChar());
            return;
        }
        const int k = (n - 1) % 6;
        key(field, k < 3 ? word[k + 1] : QChar());
    };
}

void wiringKeys(benchmark::State& state, bool emptied) {
    const int times = int(state.range(0));
    // The books are kept once loaded: each size loads its own.
    const auto forgetBooks = [] {
        mer::wiring::WiringBook::dropKeptForTests();
        mer::wiring::CircuitBook::dropKeptForTests();
        mer::wiring::ProcedureBook::dropKeptForTests();
    };
    forgetBooks();
    mer::wiring::setBookAssets(std::make_shared<rt::FolderAssetSource>(heavy::wiringFolder(times)));
    rt::waitFor(mer::wiring::WiringBook::load(QStringLiteral("en")));
    rt::waitFor(mer::wiring::CircuitBook::load(QStringLiteral("en")));
    heavy::resetPeak();
    const long before = heavy::statusKiB("VmRSS");
    {
        auto page = wiringWindow(false, times), plain = wiringWindow(true, times);
        const auto pageStep = typist(*page, emptied), plainStep = typist(*plain, emptied);
        if (!pageStep || !plainStep) {
            state.SkipWithError("no search field");
        } else {
            mer::bench::timeAgainst(state, *page, pageStep, *plain, plainStep);
        }
    }
    state.counters["peak_MiB"] = double(heavy::statusKiB("VmHWM")) / 1024;
    state.counters["peak_above_start_MiB"] = double(heavy::statusKiB("VmHWM") - before) / 1024;
    mer::wiring::setBookAssets(nullptr);
    forgetBooks();
}
void BM_WiringSearchKeyAgainstPlain(benchmark::State& s) { wiringKeys(s, false); }
void BM_WiringSearchEmptiedAgainstPlain(benchmark::State& s) { wiringKeys(s, true); }
BENCHMARK(BM_WiringSearchKeyAgainstPlain)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Iterations(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WiringSearchEmptiedAgainstPlain)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Iterations(16)->Unit(benchmark::kMillisecond);

// ---- the car picker's first key

const std::string& catalogText(int models) {
    static std::map<int, std::string> texts;
    std::string& text = texts[models];
    if (text.empty()) text = records_fixture::makeCatalogText({.makes = std::max(20, models / 25), .models = models, .variants = models * 6, .definitions = 100});
    return text;
}

// How long the last picker window took to show and settle (20 frames).
double lastOpenMs = 0;

void showTimed(FrameWindow& w, tk::WidgetPtr page) {
    const auto start = std::chrono::steady_clock::now();
    w.show(std::move(page), 20);
    lastOpenMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The baseline: the catalog's model names under a field, filtered in memory.
std::unique_ptr<FrameWindow> plainPickerWindow(int models) {
    auto names = std::make_shared<std::vector<QString>>();
    for (const rt::Json& m : rt::parseJson(catalogText(models))["models"]) names->push_back(rt::toQString(m["names"]["en"].get<std::string>()));
    auto w = std::make_unique<FrameWindow>();
    w->h.storeText("training.offered", "1");
    w->h.start();
    showTimed(*w, std::make_shared<PlainSearch>(names));
    return w;
}

std::unique_ptr<FrameWindow> pickerWindow(int models) {
    auto w = std::make_unique<FrameWindow>();
    const std::string& text = catalogText(models);
    const rt::Json manifest = {{"revision", 42}, {"schemaVersion", 1}, {"minClientContract", 1}, {"bundleUrl", "/files/bundle.json"},
                               {"bundleSha256", std::string(64, '0')}, {"assets", rt::Json::array()}};
    const rt::Json active = {{"bundle", text}, {"manifest", manifest}, {"etag", "\"v42\""}};
    w->h.run(w->h.kv.setString(QString::fromLatin1(mer::CatalogSync::kActiveKey), QString::fromStdString(active.dump())));
    w->h.storeText("training.offered", "1");
    w->h.start();
    showTimed(*w, mer::VehiclePickerScreen());
    return w;
}

// The first key, "m", and the frame that shows what it found (a function of
// its own for callgrind's --toggle-collect).
[[gnu::noinline]] void firstKey(FrameWindow& w, QLineEdit* field) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("m"));
    QApplication::sendEvent(field, &press);
    w.frame();
}

// The first key of the page's first window in the process: the only one that
// loads the faces its rows draw in and shapes their texts (later windows find
// the texts laid out already), so the worst one (callgrind's
// --toggle-collect=*firstKeyOfProcess* profiles it alone).
[[gnu::noinline]] void firstKeyOfProcess(FrameWindow& w, QLineEdit* field) { firstKey(w, field); }

// Per iteration: the picker opened again (not timed), then its first key
// and the frame that shows what it found. `first_ms`: the process's first
// such key on the page, when this run had it; `open_ms`: the mean time the
// page took to show and settle.
void firstKeys(benchmark::State& state, bool plain) {
    const int models = int(state.range(0));
    std::chrono::steady_clock::duration worst{};
    double opening = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = plain ? plainPickerWindow(models) : pickerWindow(models);
        opening += lastOpenMs;
        QLineEdit* field = w->field();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        static bool had[2] = {false, false};
        bool& first = had[plain ? 1 : 0];
        const bool timedFirst = field && !first;
        if (timedFirst) {
            first = true;
            firstKeyOfProcess(*w, field);
        } else if (field) {
            firstKey(*w, field);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took);
        if (timedFirst) state.counters["first_ms"] = std::chrono::duration<double, std::milli>(took).count();
        state.PauseTiming();
        if (!field) state.SkipWithError("no search field");
        w.reset();
        FrameWindow::deleteLeftViews();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = std::chrono::duration<double, std::milli>(worst).count();
    state.counters["open_ms"] = opening / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
void BM_PickerFirstKey(benchmark::State& s) { firstKeys(s, false); }
void BM_PlainFirstKey(benchmark::State& s) { firstKeys(s, true); }
BENCHMARK(BM_PlainFirstKey)->Arg(5000)->Arg(20000)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerFirstKey)->Arg(5000)->Arg(20000)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace heavy_screens_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    const int rc = mer::bench::runWithQt<QApplication>(argc, argv);
    std::printf("\nThese are offscreen figures, frames timed in the harness: the real window's (bench_real_window's BM_YearReport, BM_HomeTabFilled, BM_PickerFirstKey)\n"
                "are the ones to quote where the two differ by more than 1.5x.\n");
    return rc;
}
