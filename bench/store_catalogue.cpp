// The parts store front with 5,000 products in a real Qt window: one key
// typed into its search field (the whole catalogue filtered again) and one
// frame of scrolling, against a plain list of the same names (a lazy list of
// plain texts under a plain text field, filtered in memory) in the same run.
#include "lib/core/look/look.h"
#include "lib/core/store/shop_repo.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/store/shop_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/bench_main.h"
#include "toolkit/animation/controller.h"
#include "toolkit/platform/services.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace store_catalogue_bench {

constexpr int kProducts = 5000;

QString nameOf(int i) { return QStringLiteral("Part %1 %2").arg(i).arg(i % 7 == 0 ? QStringLiteral("filter") : QStringLiteral("belt")); }

rt::Json catalogue() {
    rt::Json products = rt::Json::array();
    for (int i = 0; i < kProducts; ++i)
        products.push_back({{"id", i + 1},
                            {"price", 1000 + i},
                            {"available", i % 11},
                            {"categoryId", 1 + i % 4},
                            {"sku", "SKU-" + std::to_string(10000 + i)},
                            {"brand", "Denso"},
                            {"names", {{"en", rt::fromQString(nameOf(i))}, {"ar", "قطعة " + std::to_string(i)}}}});
    rt::Json cats = rt::Json::array();
    for (int c = 1; c <= 4; ++c) cats.push_back({{"id", c}, {"names", {{"en", "Group " + std::to_string(c)}}}, {"icon", "filter"}});
    return {{"open", true}, {"requests", true}, {"categories", cats}, {"products", products}};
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
        for (int i = 0; i < kProducts; ++i) all_.push_back(nameOf(i));
        shown_ = all_;
    }
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::Scaffold({.body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .children = {tk::TextField({.controller = search_, .onChanged = [this](const QString& t) { filter(t); }}),
                                                              tk::Expanded({.child = tk::ListView::builder(
                                                                                {.itemCount = int(shown_.size()),
                                                                                 .itemBuilder = [this](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                                                                     return tk::Text(shown_[size_t(i)]);
                                                                                 },
                                                                                 .measureRows = true})})}})});
    }
    void filter(const QString& typed) {
        const QString word = typed.toLower();
        setState([&] {
            shown_.clear();
            for (const QString& n : all_)
                if (n.toLower().contains(word)) shown_.push_back(n);
        });
    }

private:
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    std::vector<QString> all_, shown_;
};

std::unique_ptr<tk::StateBase> PlainList::createState() const { return std::make_unique<PlainListState>(); }

struct Window {
    explicit Window(bool store) : h(clock) {
        tk::Motion::setReduced(true);
        const rt::Json doc = catalogue();
        h.service.routes[QStringLiteral("GET /store")] = [doc](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, doc); };
        h.start();
        h.run(h.app->shop().refresh());
        const mer::MerStyle style;
        const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
        tk::WidgetPtr page = store ? tk::WidgetPtr(std::make_shared<mer::ShopScreen>()) : tk::WidgetPtr(std::make_shared<PlainList>());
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

    rt::FakeClock clock;
    mtest::AppHarness h;
    std::unique_ptr<tk::qt::Host> host;
    QAbstractScrollArea* list = nullptr;
    QLineEdit* field = nullptr;
    QImage image{900, 600, QImage::Format_ARGB32_Premultiplied};
};

void scrolling(benchmark::State& state, bool store) {
    Window w(store);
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

// Types "1", "2", ... and clears every eighth key: each key filters the whole list again.
void typing(benchmark::State& state, bool store) {
    Window w(store);
    if (!w.field) {
        state.SkipWithError("no search field");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const bool clear = ++n % 8 == 0;
        if (clear) {
            w.field->clear();
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QString::number(n % 10));
            QApplication::sendEvent(w.field, &press);
        }
        w.frame();
    }
}

void BM_ScrollPlainList(benchmark::State& s) { scrolling(s, false); }
void BM_ScrollStoreCatalogue(benchmark::State& s) { scrolling(s, true); }
void BM_KeyPlainList(benchmark::State& s) { typing(s, false); }
void BM_KeyStoreCatalogue(benchmark::State& s) { typing(s, true); }
BENCHMARK(BM_ScrollPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStoreCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyStoreCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace store_catalogue_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<QApplication>(argc, argv);
}
