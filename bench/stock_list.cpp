// The desk's stock list in a Qt window offscreen, with the heavy user's
// 20,000 items and more: scrolling one frame, typing one key into its search
// field, and one filter chip answered by the service (from the tap to the
// frame that shows the answer, with the longest single frame on the way: a
// long answer is read on a worker thread while the window goes on drawing),
// against a plain list of the same texts (a lazy list of plain texts under a
// plain text field, filtered in memory) in the same run. The chip goes from
// all the items to the low ones and back, the two answers' times apart
// (`to_all_ms`, `to_low_ms`): their mean is neither.
// Opening the list (BM_OpenStockList): as a user opens it, a tap on the
// tile that pushes the page, to the frame that shows its rows, against the
// same tap pushing a plain page that asks the same answer through the same
// client and shows a text per row. The service answers in the harness, on
// the window's thread, and nothing reaches an X server: the list opened in
// the real program on Xvfb is bench_real_window's BM_StockListOpen, and
// where the two differ by more than 1.5 times that is the figure to quote.
#include "bench/frame_window.h"
#include "bench/heavy_data.h"
#include "bench/plain_pages.h"
#include "lib/ui/desk/stock/stock_screen.h"
#include "lib/ui/settings/settings_pages.h"
#include "tests/support/bench_main.h"
#include "toolkit/platform/services.h"

#include <QKeyEvent>
#include <QUrlQuery>
#include <cstdio>

namespace stock_list_bench {

namespace heavy = mer::bench::heavy;

QString nameOf(int i) { return QString::fromStdString(heavy::stockName(i)); }

// The baseline: the same names in a lazy list of plain texts under a text field.
class PlainList : public tk::StatefulWidget {
public:
    explicit PlainList(int count) : tk::StatefulWidget(tk::Key()), count(count) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    int count;
};

class PlainListState : public tk::State<PlainList> {
public:
    void initState() override {
        for (int i = 0; i < widget().count; ++i) all_.push_back(nameOf(i));
        shown_ = all_;
    }
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::Scaffold(
            {.body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                 .children = {tk::TextField({.controller = search_}),
                                              tk::TextButton({.onPressed = [this] { filter(); }, .child = tk::Text("low"), .key = "plain-low"}),
                                              tk::Expanded({.child = tk::ListView::builder(
                                                                {.itemCount = int(shown_.size()),
                                                                 .itemBuilder = [this](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                                                     return tk::Text(shown_[size_t(i)]);
                                                                 },
                                                                 .measureRows = true})})}})});
    }
    void filter() {
        lowOnly_ = !lowOnly_;
        setState([&] {
            shown_.clear();
            for (int i = 0; i < widget().count; ++i)
                if (!lowOnly_ || i % 10 == 0) shown_.push_back(all_[size_t(i)]);
        });
    }

private:
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    std::vector<QString> all_, shown_;
    bool lowOnly_ = false;
};

std::unique_ptr<tk::StateBase> PlainList::createState() const { return std::make_unique<PlainListState>(); }

void open(mer::bench::FrameWindow& w, bool stock, int count) {
    // The service's two answers are written once: a real service writes them
    // in its own process, not on the window's thread between two frames.
    const mtest::FakeAnswer all = mtest::FakeAnswer::json(200, heavy::stockJson(count, false)),
                            low = mtest::FakeAnswer::json(200, heavy::stockJson(count, true));
    w.h.service.routes[QStringLiteral("GET /shop/items")] = [all, low](const rt::HttpRequest& r) {
        return QUrlQuery(r.url).queryItemValue(QStringLiteral("show")) == u"low" ? low : all;
    };
    w.h.start();
    w.show(stock ? tk::WidgetPtr(std::make_shared<mer::StockScreen>()) : tk::WidgetPtr(std::make_shared<PlainList>(count)), 60);
    // The first answer, read on a worker thread when long, is in before the runs start.
    if (stock) w.settleUntil([&] { return w.shows(QStringLiteral("ds-item-2")); });
}

void scrolling(benchmark::State& state, bool stock) {
    mer::bench::FrameWindow w;
    open(w, stock, int(state.range(0)));
    mer::bench::timeScrolling(state, w);
}

void typing(benchmark::State& state, bool stock) {
    mer::bench::FrameWindow w;
    open(w, stock, int(state.range(0)));
    QLineEdit* field = w.field();
    if (!field) {
        state.SkipWithError("no search field");
        return;
    }
    mer::bench::timeFrames(state, w, [&](int n) {
        const bool clear = n % 8 == 0;
        QKeyEvent press(QEvent::KeyPress, clear ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier, clear ? QString() : QStringLiteral("a"));
        QApplication::sendEvent(field, &press);
    });
}

void filtering(benchmark::State& state, bool stock) {
    mer::bench::FrameWindow w;
    open(w, stock, int(state.range(0)));
    using Clock = std::chrono::steady_clock;
    Clock::duration longestFrame{}, toLow{}, toAll{};
    int lows = 0, alls = 0;
    mer::bench::timeFrames(state, w, [&](int n) {
        const bool low = n % 2 == 1;
        // The tap is handled in the first frame: it counts in that frame's time.
        const auto tapped = Clock::now();
        auto start = tapped;
        if (stock)
            w.tap(low ? QStringLiteral("ds-show-low") : QStringLiteral("ds-show-all"));
        else
            w.tap(QStringLiteral("plain-low"));
        // Frames until the answer is shown (item 2 is not a low one): a long
        // answer is read on a worker thread, which no frame waits for.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            w.settle(1);
            longestFrame = std::max(longestFrame, std::chrono::steady_clock::now() - start);
            start = std::chrono::steady_clock::now();
        } while (stock && w.shows(QStringLiteral("ds-item-2")) == low && std::chrono::steady_clock::now() < until);
        (low ? toLow : toAll) += Clock::now() - tapped;
        ++(low ? lows : alls);
    });
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    state.counters["frame_worst_ms"] = ms(longestFrame);
    // Without the last frame of each, which timeFrames adds to the iteration.
    state.counters["to_low_ms"] = lows ? ms(toLow) / lows : 0;
    state.counters["to_all_ms"] = alls ? ms(toAll) / alls : 0;
}

// A page with the tile that opens the list (or the plain page), keyed "open".
class Launcher : public tk::StatelessWidget {
public:
    explicit Launcher(bool stock) : stock(stock) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const auto ref = ctx.ref();
        const bool s = stock;
        return tk::Scaffold({.body = tk::Center(tk::FilledButton({.onPressed =
                                                                      [ref, s] {
                                                                          if (!ref) return;
                                                                          tk::WidgetPtr page = s ? tk::WidgetPtr(std::make_shared<mer::StockScreen>())
                                                                                                 : tk::WidgetPtr(std::make_shared<mer::bench::PlainAnswer>(
                                                                                                       mer::bench::PlainAnswerArgs{.path = QStringLiteral("/shop/items"),
                                                                                                                                   .rows = "/data",
                                                                                                                                   .name = "name"}));
                                                                          rt::spawn(mer::pushPage(ref, std::move(page)));
                                                                      },
                                                                  .child = tk::Text("Stock"),
                                                                  .key = "open"}))});
    }
    bool stock;
};

struct Opened {
    double ms = 0, longest = 0;
    bool shown = false;
};

// A fresh window at the launcher, its tile tapped: the time from the tap to
// the end of the frame that shows the list's rows, and the longest frame.
Opened openOnce(bool stock, int count) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    mer::bench::FrameWindow w;
    const mtest::FakeAnswer all = mtest::FakeAnswer::json(200, heavy::stockJson(count, false));
    w.h.service.routes[QStringLiteral("GET /shop/items")] = [all](const rt::HttpRequest&) { return all; };
    w.h.start();
    w.show(std::make_shared<Launcher>(stock), 30);
    const QString ready = stock ? QStringLiteral("ds-item-2") : QStringLiteral("plain-ready");
    Opened o;
    const auto start = Clock::now();
    if (!w.tap(QStringLiteral("open"))) return o;
    const auto until = start + std::chrono::seconds(60);
    while (!o.shown && Clock::now() < until) {
        const auto at = Clock::now();
        w.settle(1);
        o.longest = std::max(o.longest, ms(Clock::now() - at));
        o.shown = w.shows(ready);
    }
    o.ms = ms(Clock::now() - start);
    return o;
}

// The list and the plain page opened in turn, after one untimed opening of
// each (the first page of a process loads the faces the later ones find).
// The time reported is the list's; counters: `plain_ms` and `ratio`, and the
// longest frames `worst_ms` and `plain_worst_ms`.
void BM_OpenStockList(benchmark::State& state) {
    const int count = int(state.range(0));
    openOnce(false, count);
    openOnce(true, count);
    double sum = 0, plainSum = 0, worst = 0, plainWorst = 0;
    int runs = 0;
    for (auto _ : state) {
        const Opened plain = openOnce(false, count), stock = openOnce(true, count);
        if (!plain.shown || !stock.shown) {
            state.SkipWithError("a page never showed its rows");
            return;
        }
        state.SetIterationTime(stock.ms / 1000);
        sum += stock.ms, plainSum += plain.ms, ++runs;
        worst = std::max(worst, stock.longest), plainWorst = std::max(plainWorst, plain.longest);
    }
    if (runs == 0) return;
    state.counters["plain_ms"] = plainSum / runs;
    state.counters["ratio"] = plainSum > 0 ? sum / plainSum : 0;
    state.counters["worst_ms"] = worst;
    state.counters["plain_worst_ms"] = plainWorst;
}

void BM_ScrollPlainList(benchmark::State& s) { scrolling(s, false); }
void BM_ScrollStockList(benchmark::State& s) { scrolling(s, true); }
void BM_KeyPlainList(benchmark::State& s) { typing(s, false); }
void BM_KeyStockList(benchmark::State& s) { typing(s, true); }
void BM_FilterPlainList(benchmark::State& s) { filtering(s, false); }
void BM_FilterStockList(benchmark::State& s) { filtering(s, true); }
// The heavy user's stock, two and a half times and ten times it.
void sizes(benchmark::internal::Benchmark* b) { b->Arg(20000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond); }
BENCHMARK(BM_ScrollPlainList)->Apply(sizes);
BENCHMARK(BM_ScrollStockList)->Apply(sizes);
BENCHMARK(BM_KeyPlainList)->Apply(sizes);
BENCHMARK(BM_KeyStockList)->Apply(sizes);
BENCHMARK(BM_FilterPlainList)->Apply(sizes);
BENCHMARK(BM_FilterStockList)->Apply(sizes);
BENCHMARK(BM_OpenStockList)->Arg(20000)->Arg(200000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace stock_list_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    const int rc = mer::bench::runWithQt<QApplication>(argc, argv);
    std::printf("\nThese are offscreen figures, frames timed in the harness: the real window's (bench_real_window's BM_StockListOpen)\n"
                "are the ones to quote where the two differ by more than 1.5x.\n");
    return rc;
}
