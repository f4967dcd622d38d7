// The desk's stock list in a real Qt window, with the heavy user's 20,000
// items and more: scrolling one frame, typing one key into its search field,
// and one filter chip answered by the service (from the tap to the frame
// that shows the answer, with the longest single frame on the way: a long
// answer is read on a worker thread while the window goes on drawing),
// against a plain list of the same texts (a lazy list of plain texts under a
// plain text field, filtered in memory) in the same run.
#include "bench/frame_window.h"
#include "lib/ui/desk/stock/stock_screen.h"
#include "tests/support/bench_main.h"
#include "toolkit/platform/services.h"

#include <QKeyEvent>
#include <QUrlQuery>

namespace stock_list_bench {

QString nameOf(int i) { return QStringLiteral("Part %1 %2").arg(i).arg(i % 7 == 0 ? QStringLiteral("filter") : QStringLiteral("belt")); }

rt::Json itemsJson(int count, bool lowOnly) {
    rt::Json data = rt::Json::array();
    for (int i = 0; i < count; ++i) {
        const bool low = i % 10 == 0;
        if (lowOnly && !low) continue;
        data.push_back({{"id", i + 1},
                        {"name", rt::fromQString(nameOf(i))},
                        {"brand", "Denso"},
                        {"barcode", std::to_string(4006000000000LL + i)},
                        {"qty", i % 13 - 2},
                        {"cost", 1000 + i},
                        {"price", 1500 + i},
                        {"low", low}});
    }
    return {{"page", 1}, {"low", count / 10}, {"more", false}, {"data", data}};
}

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
    const mtest::FakeAnswer all = mtest::FakeAnswer::json(200, itemsJson(count, false)), low = mtest::FakeAnswer::json(200, itemsJson(count, true));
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
    std::chrono::steady_clock::duration longestFrame{};
    mer::bench::timeFrames(state, w, [&](int n) {
        const bool low = n % 2 == 1;
        // The tap is handled in the first frame: it counts in that frame's time.
        auto start = std::chrono::steady_clock::now();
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
    });
    state.counters["frame_worst_ms"] = std::chrono::duration<double, std::milli>(longestFrame).count();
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

}  // namespace stock_list_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<QApplication>(argc, argv);
}
