// The desk's stock list of 20,000 items in a real Qt window: scrolling one
// frame, typing one key into its search field, and one filter chip answered
// by the service, against a plain list of the same texts (a lazy list of
// plain texts under a plain text field, filtered in memory) in the same run.
#include "lib/core/look/look.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/desk/stock/stock_screen.h"
#include "lib/ui/kit/style.h"
#include "tests/support/app_harness.h"
#include "tests/support/bench_main.h"
#include "toolkit/animation/controller.h"
#include "toolkit/platform/services.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QUrlQuery>
#include <benchmark/benchmark.h>

namespace stock_list_bench {

constexpr int kItems = 20000;

QString nameOf(int i) { return QStringLiteral("Part %1 %2").arg(i).arg(i % 7 == 0 ? QStringLiteral("filter") : QStringLiteral("belt")); }

rt::Json itemsJson(bool lowOnly) {
    rt::Json data = rt::Json::array();
    for (int i = 0; i < kItems; ++i) {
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
    return {{"page", 1}, {"low", kItems / 10}, {"more", false}, {"data", data}};
}

// The baseline: the same names in a lazy list of plain texts under a text field.
class PlainList : public tk::StatefulWidget {
public:
    PlainList() : tk::StatefulWidget(tk::Key()) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class PlainListState : public tk::State<PlainList> {
public:
    void initState() override {
        for (int i = 0; i < kItems; ++i) all_.push_back(nameOf(i));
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
            for (int i = 0; i < kItems; ++i)
                if (!lowOnly_ || i % 10 == 0) shown_.push_back(all_[size_t(i)]);
        });
    }

private:
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    std::vector<QString> all_, shown_;
    bool lowOnly_ = false;
};

std::unique_ptr<tk::StateBase> PlainList::createState() const { return std::make_unique<PlainListState>(); }

struct Window {
    explicit Window(bool stock) : h(clock) {
        tk::Motion::setReduced(true);
        const rt::Json all = itemsJson(false), low = itemsJson(true);
        h.service.routes[QStringLiteral("GET /shop/items")] = [all, low](const rt::HttpRequest& r) {
            return mtest::FakeAnswer::json(200, QUrlQuery(r.url).queryItemValue(QStringLiteral("show")) == u"low" ? low : all);
        };
        h.start();
        const mer::MerStyle style;
        const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
        tk::WidgetPtr page = stock ? tk::WidgetPtr(std::make_shared<mer::StockScreen>()) : tk::WidgetPtr(std::make_shared<PlainList>());
        host = std::make_unique<tk::qt::Host>(
            h.wrap(tk::App({.home = page, .theme = theme, .themeMode = tk::ThemeMode::light, .localizationsDelegates = mer::appDelegates()})),
            clock);
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->resize(900, 600);
        host->show();
        settle(60);
        for (QAbstractScrollArea* a : host->findChildren<QAbstractScrollArea*>())
            if (a->isVisible() && (!list || a->height() > list->height())) list = a;
        for (QLineEdit* e : host->findChildren<QLineEdit*>())
            if (e->isVisible()) field = e;
    }
    ~Window() { tk::Motion::setReduced(false); }
    void frame() {
        host->drawFrame();
        if (host->layout()) host->layout()->activate();
        QApplication::processEvents();
        host->render(&image);
    }
    void settle(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(rt::milliseconds(16));
            QApplication::processEvents();
            host->drawFrame();
            if (host->layout()) host->layout()->activate();
        }
    }
    // Taps the control keyed `key`.
    bool tap(const QString& key) {
        bool done = false;
        std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
            if (done || !e) return;
            if (e->widget().key().value() == key)
                if (const auto t = e->widget().tapTarget(); t.onTap) {
                    t.onTap();
                    done = true;
                    return;
                }
            e->visitChildren(walk);
        };
        walk(host->binding().rootElement());
        return done;
    }

    rt::FakeClock clock;
    mtest::AppHarness h;
    std::unique_ptr<tk::qt::Host> host;
    QAbstractScrollArea* list = nullptr;
    QLineEdit* field = nullptr;
    QImage image{900, 600, QImage::Format_ARGB32_Premultiplied};
};

void scrolling(benchmark::State& state, bool stock) {
    Window w(stock);
    if (!w.list) {
        state.SkipWithError("no list");
        return;
    }
    QScrollBar* bar = w.list->verticalScrollBar();
    int at = 0;
    for (auto _ : state) {
        at = (at + 240) % std::max(1, bar->maximum());
        bar->setValue(at);
        w.frame();
    }
}

void typing(benchmark::State& state, bool stock) {
    Window w(stock);
    if (!w.field) {
        state.SkipWithError("no search field");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const bool clear = ++n % 8 == 0;
        QKeyEvent press(QEvent::KeyPress, clear ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier, clear ? QString() : QStringLiteral("a"));
        QApplication::sendEvent(w.field, &press);
        w.frame();
    }
}

void filtering(benchmark::State& state, bool stock) {
    Window w(stock);
    bool low = false;
    for (auto _ : state) {
        low = !low;
        if (stock)
            w.tap(low ? QStringLiteral("ds-show-low") : QStringLiteral("ds-show-all"));
        else
            w.tap(QStringLiteral("plain-low"));
        w.settle(3);  // the answer comes and is shown
        w.frame();
    }
}

void BM_ScrollPlainList(benchmark::State& s) { scrolling(s, false); }
void BM_ScrollStockList(benchmark::State& s) { scrolling(s, true); }
void BM_KeyPlainList(benchmark::State& s) { typing(s, false); }
void BM_KeyStockList(benchmark::State& s) { typing(s, true); }
void BM_FilterPlainList(benchmark::State& s) { filtering(s, false); }
void BM_FilterStockList(benchmark::State& s) { filtering(s, true); }
BENCHMARK(BM_ScrollPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStockList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyStockList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterStockList)->Unit(benchmark::kMillisecond);

}  // namespace stock_list_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<QApplication>(argc, argv);
}
