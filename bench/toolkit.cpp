// Frame costs of the toolkit core (no renderer): the first build of a
// 500-widget screen, a rebuild that changes nothing, a rebuild that changes
// one row, and scrolling a 5,000-row lazy list.
#include "toolkit/tk.h"

#include <benchmark/benchmark.h>

namespace toolkit_bench {

// Ten widgets a row: the row itself, padding, row, icon, gap, expanded,
// column, two texts and a trailing text.
class Line : public tk::StatelessWidget {
public:
    // The key is optional: ScreenState gives its lines one each, while LiveLineState and the lazy
    // list build theirs without.
    Line(int index, int version, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), index(index), version(version) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return tk::Padding(
            {.padding = tk::EdgeInsetsDirectional{.start = 16, .top = 4, .end = 16, .bottom = 4},
             .child = tk::Row({.children = {tk::Icon(tk::IconData{0xE88A}), tk::SizedBox({.width = 12}),
                                            tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                     .children = {tk::Text(QStringLiteral("Item %1").arg(index)),
                                                                                  tk::Text(QStringLiteral("version %1").arg(version))}})),
                                            tk::Text(QString::number(index * 7))}})});
    }
    int index;
    int version;
};

// A screen of 50 lines; `changed` picks a line whose version differs.
class Screen : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Holds what differs between two frames of the screen. `changed` picks the row and `version` is
// the number that row shows; the rows are built afresh from these two on each build.
class ScreenState : public tk::State<Screen> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        std::vector<tk::WidgetPtr> lines;
        lines.reserve(50);
        // Row i shows `version` only while `changed` equals i, and 0 otherwise. After rebuild(3)
        // from the start, row 3 reads "version 1"; after a following rebuild(4), row 4 reads
        // "version 2" and row 3 is back to "version 0".
        for (int i = 0; i < 50; ++i) lines.push_back(Line(i, i == changed ? version : 0, tk::Key(QString::number(i))));
        return tk::Column({.children = std::move(lines)});
    }
    // Both fields change inside the setState callback, so the next drawFrame builds from the new
    // pair. A line of -1 matches no row: `version` still goes up, but no row shows it, and the new
    // widgets carry the same values as the old ones.
    void rebuild(int line) {
        setState([&] {
            changed = line;
            ++version;
        });
    }
    int changed = -1;
    int version = 0;
};

// Defined down here because make_unique needs the complete ScreenState, which itself derives from
// a template over Screen.
std::unique_ptr<tk::StateBase> Screen::createState() const { return std::make_unique<ScreenState>(); }

// Counts `e` and everything below it, depth first: a leaf gives 1, a parent with two leaves gives
// 3. `e` is dereferenced at once, so it must not be null.
std::size_t countElements(tk::Element* e) {
    std::size_t n = 1;
    e->visitChildren([&](tk::Element* c) { n += countElements(c); });
    return n;
}

// Neither cast is checked, so this holds only for a binding whose root widget is a Screen, and
// only once there is a root element. The caller gets a reference to a state it doesn't own and
// must not use it after the binding is gone.
ScreenState& screenState(tk::Binding& b) {
    return *static_cast<ScreenState*>(static_cast<tk::StatefulElement*>(b.rootElement())->state());
}

void BM_FirstBuild500(benchmark::State& state) {
    rt::FakeClock clock;
    // Declared outside the loop because each iteration's binding ends with the iteration, while
    // the counter is written after the last one.
    std::size_t elements = 0;
    for (auto _ : state) {
        // A new binding each time leaves no elements to reuse, so each drawFrame builds the whole
        // screen.
        tk::Binding b(clock);
        b.setRoot(Screen{});
        b.drawFrame();
        elements = countElements(b.rootElement());
        state.PauseTiming();
        b.teardown();
        state.ResumeTiming();
    }
    state.counters["elements"] = double(elements);
}
BENCHMARK(BM_FirstBuild500)->Unit(benchmark::kMicrosecond);

void BM_RebuildNoChange500(benchmark::State& state) {
    rt::FakeClock clock;
    tk::Binding b(clock);
    b.setRoot(Screen{});
    b.drawFrame();
    auto& s = screenState(b);
    for (auto _ : state) {
        // -1 picks no row: the build and the comparison of all 50 lines still run, but find
        // nothing new to show.
        s.rebuild(-1);
        b.drawFrame();
    }
    state.counters["elements"] = double(countElements(b.rootElement()));
}
BENCHMARK(BM_RebuildNoChange500)->Unit(benchmark::kMicrosecond);

void BM_RebuildOneRowChanged500(benchmark::State& state) {
    rt::FakeClock clock;
    tk::Binding b(clock);
    b.setRoot(Screen{});
    b.drawFrame();
    auto& s = screenState(b);
    int i = 0;
    for (auto _ : state) {
        // Goes through the rows in turn: 0 to 49, then 50 % 50 = 0 again.
        s.rebuild(i++ % 50);
        b.drawFrame();
    }
}
BENCHMARK(BM_RebuildOneRowChanged500)->Unit(benchmark::kMicrosecond);

// The same one-row change made by the row's own state: only it rebuilds.
class LiveLine : public tk::StatefulWidget {
public:
    explicit LiveLine(int index, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), index(index) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    int index;
};

// The version lives in the row's own state rather than in the parent, so a setState here leaves
// the Column and the other rows' widgets as they are.
class LiveLineState : public tk::State<LiveLine> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override { return Line(widget().index, version); }
    int version = 0;
};

std::unique_ptr<tk::StateBase> LiveLine::createState() const { return std::make_unique<LiveLineState>(); }

void BM_OneRowSetState500(benchmark::State& state) {
    rt::FakeClock clock;
    tk::Binding b(clock);
    std::vector<tk::WidgetPtr> lines;
    for (int i = 0; i < 50; ++i) lines.push_back(LiveLine(i));
    b.setRoot(tk::Column({.children = lines}));
    b.drawFrame();
    std::vector<LiveLineState*> states;
    // A std::function, not a plain lambda with auto, because the body passes itself on to
    // visitChildren by name.
    std::function<void(tk::Element*)> collect = [&](tk::Element* e) {
        if (auto* se = dynamic_cast<tk::StatefulElement*>(e))
            if (auto* s = dynamic_cast<LiveLineState*>(se->state())) states.push_back(s);
        e->visitChildren(collect);
    };
    // Runs after the first drawFrame, when the rows' states exist. The pointers are borrowed from
    // the tree, so the root must stay in place while the loop uses them, and the loop counts on
    // finding at least 50.
    collect(b.rootElement());
    int i = 0;
    for (auto _ : state) {
        auto* s = states[std::size_t(i++ % 50)];
        s->setState([s] { ++s->version; });
        b.drawFrame();
    }
}
BENCHMARK(BM_OneRowSetState500)->Unit(benchmark::kMicrosecond);

void BM_LazyListScroll5000(benchmark::State& state) {
    rt::FakeClock clock;
    tk::Binding b(clock);
    // Set before the tree is made, because b.window() is read while the MediaQuery is being put
    // together.
    b.setWindow({.width = 400, .height = 800});
    auto controller = std::make_shared<tk::ScrollController>();
    b.setRoot(tk::MediaQuery({.data = b.window(),
                              .child = tk::ListView::builder({.itemCount = 5000,
                                                             .itemBuilder = [](tk::BuildContext&, int i) { return Line(i, 0); },
                                                             .itemExtent = 56,
                                                             .controller = controller})}));
    // Builds the first rows outside the timed loop and comes before the first look at
    // maxScrollExtent.
    b.drawFrame();
    const double step = state.range(0);
    double offset = 0;
    for (auto _ : state) {
        offset += step;
        // Starts again at the top once past the end, so a run of any length keeps scrolling. With
        // rows of 56 the content is 5000 * 56 = 280,000 high, which steps of 800 cross in about
        // 350 frames and steps of 8 in about 35,000.
        if (offset > controller->maxScrollExtent()) offset = 0;
        controller->jumpTo(offset);
        b.drawFrame();
    }
    state.counters["elements"] = double(countElements(b.rootElement()));
}
// A slow scroll (a few pixels a frame) and a fling (a screenful a frame).
BENCHMARK(BM_LazyListScroll5000)->Arg(8)->Arg(800)->Unit(benchmark::kMicrosecond);

}  // namespace toolkit_bench

BENCHMARK_MAIN();
