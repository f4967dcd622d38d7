// The cost of a frame of an animated page transition (a page of 40 rows
// sliding and fading in through the theme's transition builder, the ticker
// on the clock driving it), next to a frame of the same page standing still,
// drawn offscreen through the Qt renderer at 400 x 800.
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace toolkit_animation_bench {

// Both benchmarks push this same page, so their frames differ in the route that shows it and not
// in its content.
class Page : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext&) const override {
        std::vector<tk::WidgetPtr> rows;
        for (int i = 0; i < 40; ++i)
            rows.push_back(tk::ListTile({.leading = tk::Icon(tk::IconData{0xE531}), .title = tk::Text(QStringLiteral("Row %1").arg(i)),
                                         .subtitle = tk::Text(QStringLiteral("Detail of row %1").arg(i))}));
        return tk::ColoredBox(0xFFF3F0EB, tk::SingleChildScrollView({.child = tk::Column({.children = std::move(rows)})}));
    }
};

// The builder maps progress v to a fade and a slide: at v = 0.25 the page has opacity 0.25 and a
// start padding of 0.75 * 80 = 60, and at v = 1 it is opaque with no padding.
tk::ThemeData slideTheme() {
    tk::ThemeData t = tk::ThemeData::light();
    t.withExtension(tk::PageTransitionsTheme{
        .builder = [](tk::BuildContext&, double v, const tk::WidgetPtr& child) -> tk::WidgetPtr {
            return tk::Opacity({.opacity = v, .child = tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = (1 - v) * 80}, .child = child})});
        },
        // Long enough that every measured frame is in the middle of a run.
        .duration = rt::seconds(3600)});
    return t;
}

struct Rig {
    // Declared before `host`, which is built with a reference to it: members are made in this
    // order and destroyed in reverse, so the clock outlives the host.
    rt::FakeClock clock;
    tk::qt::Host host;
    QImage img{400, 800, QImage::Format_ARGB32_Premultiplied};
    Rig() : host(tk::App({.home = tk::Text("home"), .theme = slideTheme(), .themeMode = tk::ThemeMode::light}), clock) {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(400, 800);
        host.show();
        host.drawFrame();
    }
    // Finds the element of the first Text that says "home", the one the constructor gives the app,
    // to serve as the place to push from. It depends on the drawFrame in the constructor having
    // built the tree. The result is null when there is no such text, and callers dereference it
    // unchecked.
    tk::Element* home() {
        tk::Element* found = nullptr;
        std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
            if (found) return;
            if (const auto* t = dynamic_cast<const tk::Text*>(&e->widget()); t && t->data == QLatin1String("home")) found = e;
            e->visitChildren(walk);
        };
        walk(host.binding().rootElement());
        return found;
    }
    // The order matters: the clock moves first so that due timers fire, drawFrame then takes up
    // what they changed, and the layout is activated by hand because no event loop runs here to
    // deliver Qt's layout requests. Only then is the window painted into the image.
    void frame(bool advance) {
        if (advance) clock.advance(tk::Ticker::frameInterval);
        host.drawFrame();
        if (host.layout()) host.layout()->activate();
        QPainter p(&img);
        host.render(&p);
    }
};

void BM_TransitionFrame(benchmark::State& state) {
    Rig r;
    // The task is a by-value parameter, so it is moved into the coroutine's own frame and lives as
    // long as the wait does. The lambda captures nothing, so nothing dangles when the lambda
    // object itself is gone.
    rt::spawn([](rt::Task<std::optional<tk::NoResult>> t) -> rt::Task<void> { co_await std::move(t); }(
        tk::Navigator::push(*r.home(), tk::transitionRoute(Page{}))));
    // Draws the newly pushed page once with the clock standing still, outside the timed loop.
    r.frame(false);
    for (auto _ : state) r.frame(true);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StillPageFrame(benchmark::State& state) {
    Rig r;
    // Pushed through pageRoute instead of transitionRoute. The clock still advances in each timed
    // frame, as in the transition benchmark, so both loops take the same steps.
    rt::spawn([](rt::Task<std::optional<tk::NoResult>> t) -> rt::Task<void> { co_await std::move(t); }(
        tk::Navigator::push(*r.home(), tk::pageRoute(Page{}))));
    r.frame(false);
    for (auto _ : state) r.frame(true);
    // As a rate, the count is divided by the time of the run: 250 frames in 2 seconds are shown as
    // 125.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_StillPageFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionFrame)->Unit(benchmark::kMillisecond);

}  // namespace toolkit_animation_bench

int main(int argc, char** argv) {
    // Has to come before QApplication, which reads the variable when it is constructed. A platform
    // already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the benchmark flags by now, and whatever is left ends the program.
    // Qt's own options, such as -platform, are therefore refused here too; use the environment
    // variable.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Must exist before the benchmarks run, since each of them makes a widget.
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
