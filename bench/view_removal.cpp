// Taking views out of a window: a page of n rows (a text, a button and a
// padded text each, in one plain column, under a focused text field) loses
// all its rows in one frame, and the views that went are deleted, at n =
// 1,000, 10,000 and 100,000 views; against the frame that made those rows
// (the baseline of the same run). The cost of a removal grows with n, not
// with n times the views of the window.
#include "tests/support/bench_main.h"
#include "toolkit/controls.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/text_field.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <chrono>

namespace view_removal_bench {

class Rows : public tk::StatefulWidget {
public:
    Rows() : tk::StatefulWidget(tk::Key()) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class RowsState : public tk::State<Rows> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        std::vector<tk::WidgetPtr> rows{tk::TextField({.controller = field_})};
        for (int i = 0; i < count; ++i)
            rows.push_back(tk::Row({.children = {tk::Text(QStringLiteral("row %1").arg(i)), tk::TextButton({.onPressed = [] {}, .child = tk::Text("go")}),
                                                 tk::Padding({.padding = tk::EdgeInsets::all(2), .child = tk::Text("end")})}}));
        return tk::SingleChildScrollView({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(rows)})});
    }
    int count = 0;

private:
    std::shared_ptr<tk::TextEditingController> field_ = std::make_shared<tk::TextEditingController>();
};

std::unique_ptr<tk::StateBase> Rows::createState() const { return std::make_unique<RowsState>(); }

RowsState& stateOf(tk::qt::Host& host) {
    tk::Element* e = host.binding().rootElement();
    while (e && !dynamic_cast<const Rows*>(&e->widget())) {
        tk::Element* child = nullptr;
        e->visitChildren([&](tk::Element* c) { child = c; });
        e = child;
    }
    return *static_cast<RowsState*>(static_cast<tk::StatefulElement*>(e)->state());
}

void frame(tk::qt::Host& host) {
    host.drawFrame();
    if (host.layout()) host.layout()->activate();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Per iteration: the rows made (timed as the baseline), then all of them
// taken away (timed as the removal). The views a row has: counted once.
void BM_RemoveRowsAgainstMakingThem(benchmark::State& state) {
    const int views = int(state.range(0));
    rt::FakeClock clock;
    tk::qt::Host host(tk::Directionality({.child = std::make_shared<Rows>()}), clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(600, 400);
    host.show();
    frame(host);
    if (auto* field = host.findChild<QLineEdit*>()) field->setFocus();
    RowsState& rows = stateOf(host);
    const qsizetype before = QApplication::allWidgets().size();
    rows.setState([&] { rows.count = 1; });
    frame(host);
    const qsizetype perRow = QApplication::allWidgets().size() - before;
    rows.setState([&] { rows.count = 0; });
    frame(host);
    const int count = std::max(1, views / int(std::max<qsizetype>(1, perRow)));
    using Clock = std::chrono::steady_clock;
    Clock::duration made{}, removed{};
    for (auto _ : state) {
        auto start = Clock::now();
        rows.setState([&] { rows.count = count; });
        frame(host);
        made += Clock::now() - start;
        start = Clock::now();
        rows.setState([&] { rows.count = 0; });
        frame(host);
        const Clock::duration took = Clock::now() - start;
        removed += took;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
    const auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / double(state.iterations()); };
    state.counters["views"] = double(count * perRow);
    state.counters["remove_ms"] = ms(removed);
    state.counters["make_ms"] = ms(made);
    state.counters["ratio"] = ms(removed) / std::max(1e-9, ms(made));
    state.counters["remove_us_per_view"] = 1000 * ms(removed) / double(count * perRow);
    if (QApplication::allWidgets().size() != before) state.SkipWithError("views left behind");
}
BENCHMARK(BM_RemoveRowsAgainstMakingThem)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace view_removal_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<QApplication>(argc, argv);
}
