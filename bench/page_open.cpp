// Opening a page: pushing it onto the navigator, building it, laying it out
// with the Qt renderer and painting its first frame, then closing it. The
// guest home (sample car, gauges with glows, tools and locked cards) against
// a plain page of the same number of texts (the baseline of the same run),
// left to right and right to left, with animations on (the page's growth
// and the gauges' sweep play over the frames drawn after the push).
#include "bench/thread_cpu.h"
#include "lib/core/look/look.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/shell/guest_home.h"
#include "lib/ui/shell/shell_services.h"
#include "tests/support/app_harness.h"
#include "tests/support/bench_main.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace page_open_bench {

// As many texts as the guest home shows, nothing painted.
tk::WidgetPtr plainPage() {
    std::vector<tk::WidgetPtr> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(tk::Text(QStringLiteral("Line %1 of a plain page").arg(i)));
    return tk::Scaffold({.body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows)})});
}

void openPages(benchmark::State& state, bool guest, const char* lang) {
    rt::FakeClock clock;
    mtest::AppHarness h(clock);
    h.storeText("training.offered", "1");
    h.start();
    tk::NavigatorKey nav;
    const mer::MerStyle style;
    const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    auto services = std::make_shared<const mer::ShellServices>();
    tk::qt::Host host(h.wrap(mer::ShellScope({.data = services,
                                              .child = tk::App({.home = tk::Scaffold({.body = tk::SizedBox({})}),
                                                                .theme = theme,
                                                                .themeMode = tk::ThemeMode::light,
                                                                .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                .localizationsDelegates = mer::appDelegates(),
                                                                .navigatorKey = &nav})})),
                      clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(420, 900);
    host.show();
    host.drawFrame();
    QApplication::processEvents();
    QImage frame(host.size(), QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        host.drawFrame();
        if (host.layout()) host.layout()->activate();
        QApplication::processEvents();
        host.render(&frame);
    };
    // Per opening: push to its first painted frame, and the longest of the
    // frames drawn while it animates (goals: under 50 ms and 33 ms).
    // The first frame's processor time on this thread too: on a loaded
    // machine the wall clock also counts the time others had the processor.
    std::vector<double> first, firstCpu, worst;
    QElapsedTimer t;
    using mer::bench::threadCpuMs;
    for (auto _ : state) {
        t.start();
        const double cpu0 = threadCpuMs();
        auto page = nav.currentState()->push(tk::pageRoute(guest ? tk::WidgetPtr(mer::GuestHome()) : plainPage()));
        paint();  // the frame the push asked for
        first.push_back(t.nsecsElapsed() / 1e6);
        firstCpu.push_back(threadCpuMs() - cpu0);
        double longest = 0;
        for (int i = 0; i < 4; ++i) {
            clock.advance(rt::milliseconds(16));
            t.start();
            paint();  // the opening animation goes on
            longest = std::max(longest, t.nsecsElapsed() / 1e6);
        }
        worst.push_back(longest);
        state.PauseTiming();
        nav.currentState()->pop();
        for (int i = 0; i < 30; ++i) {
            clock.advance(rt::milliseconds(50));
            host.drawFrame();
        }
        QApplication::processEvents();
        // The closed page's views go now: outside a running event loop Qt
        // keeps deferred deletions, and every later event would walk them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["first_frame_ms_median"] = median(first);
    state.counters["first_frame_ms_max"] = first.empty() ? 0 : *std::max_element(first.begin(), first.end());
    state.counters["first_frame_cpu_ms_median"] = median(firstCpu);
    state.counters["anim_frame_ms_median"] = median(worst);
    state.counters["anim_frame_ms_max"] = worst.empty() ? 0 : *std::max_element(worst.begin(), worst.end());
}

void BM_OpenPlainPageLtr(benchmark::State& s) { openPages(s, false, "en"); }
void BM_OpenGuestHomeLtr(benchmark::State& s) { openPages(s, true, "en"); }
void BM_OpenPlainPageRtl(benchmark::State& s) { openPages(s, false, "ar"); }
void BM_OpenGuestHomeRtl(benchmark::State& s) { openPages(s, true, "ar"); }
BENCHMARK(BM_OpenPlainPageLtr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGuestHomeLtr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPlainPageRtl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGuestHomeRtl)->Unit(benchmark::kMillisecond);

}  // namespace page_open_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<QApplication>(argc, argv);
}
