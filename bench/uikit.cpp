// Frame cost of a screen built from the kit's look parts: 30 stat cards, 5
// gauges and 2 area charts rebuilt with new figures and laid out by the Qt
// renderer every frame, left to right and right to left, against the same
// figures shown as plain texts (the baseline of the same run).
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/style.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QLayout>
#include <benchmark/benchmark.h>

namespace uikit_bench {

class Figures : public tk::StatefulWidget {
public:
    explicit Figures(bool kit) : tk::StatefulWidget(tk::Key()), kit(kit) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    bool kit;
};

// Works out the same figures from `frame` whichever way they are shown; `kit` only picks the
// widgets, so the plain run is a fair measure of the parts' own cost.
class FiguresState : public tk::State<Figures> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        std::vector<tk::WidgetPtr> children;
        const bool kit = widget().kit;
        for (int i = 0; i < 5; ++i) {
            // Runs from 0 to 0.99 and wraps: gauge 1 at frame 90 gives (90 + 13) % 100 = 3, so
            // 0.03. The offset of 13 keeps the five gauges apart.
            const double f = double((frame + i * 13) % 100) / 100;
            const QString value = QString::number(int(f * 100));
            if (kit)
                children.push_back(mer::Gauge({.fraction = f, .value = value, .label = QStringLiteral("Gauge %1").arg(i), .unit = QStringLiteral("%"), .size = 72}));
            else
                children.push_back(tk::Text(QStringLiteral("Gauge %1: %2 %").arg(i).arg(value)));
        }
        for (int c = 0; c < 2; ++c) {
            std::vector<double> values;
            // Twelve values to go with the twelve labels, each from 0 to 22. The factor c + 1
            // moves the second chart twice as fast: at frame 5 its fourth value is (5 * 2 + 3 * 7)
            // % 23 = 8.
            for (int m = 0; m < 12; ++m) values.push_back(double((frame * (c + 1) + m * 7) % 23));
            if (kit)
                children.push_back(mer::AreaChart({.values = values, .labels = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"}}));
            else
                children.push_back(tk::Text(QStringLiteral("Chart %1: %2").arg(c).arg(values.front())));
        }
        for (int i = 0; i < 30; ++i) {
            // `a` changes on every frame while `b` repeats every seven: card 4 at frame 10 shows
            // 14000 and 4 + 3 = 7.
            const QString a = QString::number((frame + i) * 1000), b = QString::number(i + frame % 7);
            if (kit)
                children.push_back(mer::StatCard({.rows = {{QStringLiteral("Spent"), a}, {QStringLiteral("Trips"), b}}}));
            else
                children.push_back(tk::Column({.children = {tk::Text(QStringLiteral("Spent")), tk::Text(a), tk::Text(QStringLiteral("Trips")), tk::Text(b)}}));
        }
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(children)});
    }
    int frame = 0;
};

std::unique_ptr<tk::StateBase> Figures::createState() const { return std::make_unique<FiguresState>(); }

void runFrames(benchmark::State& state, bool kit, tk::TextDirection dir) {
    // A named local, so it lives until the function returns and covers the timed frames as well as
    // the first one.
    const tk::testing::ReducedMotion still;  // each frame shows its figures at once
    rt::FakeClock clock;
    tk::ThemeData theme = tk::ThemeData::light();
    theme.withExtension(mer::MerStyle{});
    // Figures sits below Theme and Directionality, so the root element isn't its own and its state
    // has to be searched for.
    tk::qt::Host host(tk::Theme({.data = theme, .child = tk::Directionality({.textDirection = dir, .child = Figures(kit)})}), clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(420, 6000);
    host.show();
    host.drawFrame();
    QApplication::processEvents();
    FiguresState* s = nullptr;
    // Walks down until a FiguresState turns up and then goes no deeper. It needs the tree built by
    // the drawFrame above; were nothing found, `s` would stay null and the loop would dereference
    // it.
    std::function<void(tk::Element*)> find = [&](tk::Element* e) {
        if (auto* se = dynamic_cast<tk::StatefulElement*>(e))
            if (auto* fs = dynamic_cast<FiguresState*>(se->state())) s = fs;
        if (!s) e->visitChildren(find);
    };
    find(host.binding().rootElement());
    for (auto _ : state) {
        // The lambda's `s` is a copy of the pointer; the state itself belongs to the tree, which
        // `host` keeps alive through the loop.
        s->setState([s] { ++s->frame; });
        host.drawFrame();
        // Lays the window out at once instead of waiting for an event. Nothing is painted into an
        // image in this loop, so the time is that of the rebuild, the view updates and the layout.
        if (host.layout()) host.layout()->activate();
    }
}

// Compare runs of the same direction: each kit run has its plain baseline with the same text
// direction.
void BM_PlainTextsLtr(benchmark::State& state) { runFrames(state, false, tk::TextDirection::ltr); }
void BM_KitPartsLtr(benchmark::State& state) { runFrames(state, true, tk::TextDirection::ltr); }
void BM_PlainTextsRtl(benchmark::State& state) { runFrames(state, false, tk::TextDirection::rtl); }
void BM_KitPartsRtl(benchmark::State& state) { runFrames(state, true, tk::TextDirection::rtl); }
BENCHMARK(BM_PlainTextsLtr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitPartsLtr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextsRtl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitPartsRtl)->Unit(benchmark::kMillisecond);

}  // namespace uikit_bench

int main(int argc, char** argv) {
    // Must precede the QApplication below, which chooses its platform on construction; a platform
    // set by the caller is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
