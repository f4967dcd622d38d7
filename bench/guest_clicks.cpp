// The clicks of a guest, in the whole program in a real Qt window (offscreen,
// the size of the program's first window, animations on) over the test
// harness: "browse as a guest" on the welcome tour, which opens the guest
// home, and each tile of the guest home, which opens its page. For each click:
// the time from the click to its first painted frame, and the longest frame
// of the 30 that follow it (the longest gap the window leaves). Each frame is
// the tree patched, laid out and painted by the window's own update (what
// changed of it), as in the program. The
// baseline of the same run is a click in the same window that opens a plain
// page of as many texts as the guest home shows. The size of the user's data
// does not change these pages (the guest home shows a sample car), so they are
// measured at one size. The window is offscreen: its frames are timed in the
// harness and no X server is shown one. The click that opens the guest home
// in the real program on Xvfb, to the server's paints, is bench_real_window's
// BM_GuestHome: where the two differ by more than 1.5 times, that is the
// figure to quote.
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/app/app_scope.h"
#include "tests/support/app_harness.h"
#include "tests/support/window_driver.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace guest_clicks_bench {

namespace win = mtest::window;

// As many texts as the guest home shows, nothing painted.
tk::WidgetPtr plainPage() {
    std::vector<tk::WidgetPtr> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(tk::Text(QStringLiteral("Line %1 of a plain page").arg(i)));
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(QStringLiteral("Plain"))}),
                         .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows)}),
                         .key = "plain-page"});
}

struct Timing {
    double first = 0;    // the click to its first painted frame, ms
    double longest = 0;  // the longest frame after it, ms
};

std::map<std::string, std::vector<Timing>>& timings() {
    static std::map<std::string, std::vector<Timing>> t;
    return t;
}

struct Program {
    rt::FakeClock clock;
    mtest::AppHarness h{clock};
    std::unique_ptr<tk::qt::Host> host;

    Program() {
        h.start();
        host = std::make_unique<tk::qt::Host>(std::make_shared<mer::MervaneApp>(*h.app), clock);
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->resize(1280, 820);
        host->show();
        host->warmFontsWhileIdle();  // as the program does after its first frame
        settle(60);
    }
    ~Program() {
        if (host) win::emptyWindow(*host, clock);
    }

    void paint() {
        host->drawFrame();
        if (host->layout()) host->layout()->activate();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void settle(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(rt::milliseconds(16));
            paint();
        }
    }
    tk::Element* find(const QString& key) const { return win::byKey(*host, key); }
    // A click on the control keyed `key`, which must be on screen.
    bool click(const QString& key) {
        QWidget* w = win::clickable(*host, find(key));
        if (!w || !w->isVisible()) return false;
        win::pressMiddle(w);
        return true;
    }
    // Whether the control keyed `key` is on screen (not under another page).
    bool onScreen(const QString& key) const {
        QWidget* w = win::clickable(*host, find(key));
        return w && w->isVisible();
    }
    // A click and its frames: the first painted one, then 30 more 16 ms apart.
    bool timedClick(const QString& key, Timing& out) {
        QElapsedTimer t;
        t.start();
        if (!click(key)) return false;
        paint();
        out.first = t.nsecsElapsed() / 1e6;
        out.longest = 0;
        for (int i = 0; i < 30; ++i) {
            clock.advance(rt::milliseconds(16));
            t.start();
            paint();
            out.longest = std::max(out.longest, t.nsecsElapsed() / 1e6);
        }
        return true;
    }
    // Back to the page below (the top page's back button or the navigator).
    void back() {
        const auto found = tk::testing::find::byType<tk::BackButton>().evaluate(host->binding().rootElement());
        if (QWidget* w = found.empty() ? nullptr : win::clickable(*host, found.back())) win::pressMiddle(w);
        else if (auto* nav = tk::Navigator::maybeOf(win::deepestFirst(*host))) nav->maybePop();
        settle(40);
    }
};

void report(benchmark::State& state, const std::vector<Timing>& v) {
    if (v.empty()) return;
    std::vector<double> first, longest;
    for (const Timing& t : v) first.push_back(t.first), longest.push_back(t.longest);
    std::sort(first.begin(), first.end());
    std::sort(longest.begin(), longest.end());
    state.counters["first_frame_ms_median"] = first[first.size() / 2];
    state.counters["first_frame_ms_max"] = first.back();
    state.counters["longest_frame_ms_median"] = longest[longest.size() / 2];
    state.counters["longest_frame_ms_max"] = longest.back();
}

// A fresh program each time, walked to the tour's last page; the click on
// "browse as a guest" is timed.
void BM_OpenGuestHome(benchmark::State& state) {
    std::vector<Timing>& v = timings()["guest home"];
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Program>();
        for (const char* step : {"start-continue", "desktop-owner", "tour-skip"}) {
            if (!p->click(QString::fromLatin1(step))) {
                state.SkipWithError(("no " + std::string(step)).c_str());
                return;
            }
            p->settle(60);
        }
        state.ResumeTiming();
        Timing t;
        if (!p->timedClick(QStringLiteral("tour-guest"), t)) {
            state.SkipWithError("no tour-guest");
            return;
        }
        v.push_back(t);
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    report(state, v);
}

// The guest home, then one tile of it, opened and closed again and again.
std::unique_ptr<Program> atTheGuestHome() {
    auto p = std::make_unique<Program>();
    for (const char* step : {"start-continue", "desktop-owner", "tour-skip", "tour-guest"}) {
        if (!p->click(QString::fromLatin1(step))) return nullptr;
        p->settle(60);
    }
    if (p->find(QStringLiteral("offer-later")) && p->click(QStringLiteral("offer-later"))) p->settle(60);
    return p->find(QStringLiteral("guest-cta")) ? std::move(p) : nullptr;
}

void openTile(benchmark::State& state, const char* key) {
    auto p = atTheGuestHome();
    if (!p) {
        state.SkipWithError("the guest home did not open");
        return;
    }
    const QString tile = QString::fromLatin1(key);
    std::vector<Timing>& v = timings()[key];
    for (auto _ : state) {
        Timing t;
        if (!p->timedClick(tile, t)) {
            state.SkipWithError(("no " + std::string(key)).c_str());
            return;
        }
        if (p->onScreen(tile)) {
            state.SkipWithError(("nothing opened over " + std::string(key)).c_str());
            return;
        }
        v.push_back(t);
        state.PauseTiming();
        p->back();
        state.ResumeTiming();
    }
    report(state, v);
}

// The baseline: a click in the same window that pushes the plain page.
void BM_OpenPlainPage(benchmark::State& state) {
    auto p = atTheGuestHome();
    if (!p) {
        state.SkipWithError("the guest home did not open");
        return;
    }
    std::vector<Timing>& v = timings()["plain page"];
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto* nav = tk::Navigator::maybeOf(win::deepestFirst(*p->host));
        if (!nav) {
            state.SkipWithError("no navigator");
            return;
        }
        auto pushed = nav->push(tk::pageRoute(plainPage()));
        Timing timing;
        p->paint();
        timing.first = t.nsecsElapsed() / 1e6;
        for (int i = 0; i < 30; ++i) {
            p->clock.advance(rt::milliseconds(16));
            t.start();
            p->paint();
            timing.longest = std::max(timing.longest, t.nsecsElapsed() / 1e6);
        }
        v.push_back(timing);
        state.PauseTiming();
        p->back();
        state.ResumeTiming();
    }
    report(state, v);
}

BENCHMARK(BM_OpenPlainPage)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_OpenGuestHome)->Unit(benchmark::kMillisecond)->Iterations(6);
#define MER_TILE(name, key)                                         \
    void name(benchmark::State& s) { openTile(s, key); }            \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(8);
MER_TILE(BM_OpenSymptoms, "tool-symptoms")
MER_TILE(BM_OpenLights, "tool-lights")
MER_TILE(BM_OpenAnyCarFaults, "tool-faults")
MER_TILE(BM_OpenBuyer, "tool-buyer")
MER_TILE(BM_OpenContract, "tool-contract")
MER_TILE(BM_OpenTraining, "tool-training")
MER_TILE(BM_OpenIdeas, "tool-ideas")
MER_TILE(BM_OpenVehiclePicker, "guest-cta")
#undef MER_TILE

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void summary() {
    const auto& all = timings();
    const auto base = all.find("plain page");
    if (base == all.end() || base->second.empty()) return;
    std::vector<double> bf, bl;
    for (const Timing& t : base->second) bf.push_back(t.first), bl.push_back(t.longest);
    const double baseFirst = median(bf), baseLongest = median(bl);
    std::printf("\nclick to first frame and longest frame after it, offscreen (medians; goals: first <= 16 ms, longest < 50 ms;\n"
                "the real window's figures, bench_real_window, are the ones to quote where they differ by more than 1.5x)\n");
    std::printf("%-16s first %6.1f ms  longest %6.1f ms  (baseline)\n", "plain page", baseFirst, baseLongest);
    for (const auto& [name, v] : all) {
        if (name == "plain page" || v.empty()) continue;
        std::vector<double> f, l;
        double worst = 0;
        for (const Timing& t : v) f.push_back(t.first), l.push_back(t.longest), worst = std::max({worst, t.first, t.longest});
        std::printf("%-16s first %6.1f ms (%.2fx)  longest %6.1f ms (%.2fx)  worst gap %6.1f ms\n", name.c_str(), median(f),
                    median(f) / baseFirst, median(l), median(l) / baseLongest, worst);
    }
}

}  // namespace guest_clicks_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QApplication app(argc, argv);
    tk::qt::installOwnFonts();  // as the program starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    guest_clicks_bench::summary();
    return 0;
}
