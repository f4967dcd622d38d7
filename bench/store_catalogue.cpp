// The parts store front with 5,000 products in a real Qt window: one key
// typed into its search field (the whole catalogue filtered again) and one
// frame of scrolling, against two plain lists in the same run:
// - Plain: each product's texts as its card shows them (name, price, the
//   out-of-stock tag), plain texts in a plain column per product, read from the
//   same catalogue and filtered by the same filter as the store front;
// - PlainNames: the names alone, filtered in memory (the older, lighter baseline).
#include "bench/frame_window.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/core/store/shop_filter.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/store/shop_screen.h"
#include "tests/support/bench_main.h"
#include "toolkit/platform/services.h"

#include <QKeyEvent>

namespace store_catalogue_bench {

// Both the catalogue and the names-only list count up to this number, so a change here resizes
// every page alike and keeps them comparable.
constexpr int kProducts = 5000;

// Every seventh name ends in "filter" and the others in "belt": 0 gives "Part 0 filter", 8 gives
// "Part 8 belt". The number in the name is what the typed digits match on the names-only page.
QString nameOf(int i) { return QStringLiteral("Part %1 %2").arg(i).arg(i % 7 == 0 ? QStringLiteral("filter") : QStringLiteral("belt")); }

rt::Json catalogue() {
    rt::Json products = rt::Json::array();
    // The fields come from the index, so each run gets the same data. Stock is i % 11, which is 0
    // for i = 0, 11, 22 and so on: 455 of the 5,000 products are out of stock.
    for (int i = 0; i < kProducts; ++i)
        products.push_back({{"id", i + 1},
                            {"price", 1000 + i},
                            {"available", i % 11},
                            {"categoryId", 1 + i % 4},
                            {"sku", "SKU-" + std::to_string(10000 + i)},
                            {"brand", "Denso"},
                            {"names", {{"en", rt::fromQString(nameOf(i))}, {"ar", "قطعة " + std::to_string(i)}}}});
    rt::Json cats = rt::Json::array();
    // The ids 1 to 4 must cover what 1 + i % 4 gives above, or products would point at a category
    // that isn't in the document.
    for (int c = 1; c <= 4; ++c) cats.push_back({{"id", c}, {"names", {{"en", "Group " + std::to_string(c)}}}, {"icon", "filter"}});
    return {{"open", true}, {"requests", true}, {"categories", cats}, {"products", products}};
}

// The texts of each product's card (name, price, out-of-stock tag) as plain
// texts, one product a row, from the same catalogue through the same filter.
class PlainCards : public tk::StatefulWidget {
public:
    PlainCards() : tk::StatefulWidget(tk::Key()) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class PlainCardsState : public tk::State<PlainCards> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const mer::Shop& shop = mer::AppScope::of<mer::HomeFacade>(ctx).shop().shop();
        // The search text is read from the controller on each build, so the field's change handler
        // needs only an empty setState to have the list filtered again. Digits are turned into
        // Latin ones before the text is split into words.
        const mer::ShopFilter filter{.words = mer::shopSearchWords(mer::toLatinDigits(search_->text()))};
        std::vector<int> shown;
        // The matches are pointers into shop.products, and subtracting the start of the vector
        // turns each into its index: a pointer to the third product becomes 2. This holds only
        // while shopMatching returns pointers into that same vector.
        for (const mer::ShopProduct* p : mer::shopMatching(shop, filter)) shown.push_back(int(p - shop.products.data()));
        return tk::Scaffold(
            {.body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                 .children = {tk::TextField({.controller = search_, .onChanged = [this](const QString&) { setState([] {}); }}),
                                              tk::Expanded({.child = tk::ListView::builder(
                                                                {.itemCount = int(shown.size()),
                                                                 .itemBuilder = [shown](tk::BuildContext& b, int i) -> tk::WidgetPtr {
                                                                     // Rows are built after build has returned, so the
                                                                     // builder owns a copy of the indices and looks the
                                                                     // shop up again instead of keeping a reference to
                                                                     // it. The indices stay right as long as the product
                                                                     // list keeps its order and doesn't shrink.
                                                                     const mer::Shop& now = mer::AppScope::read<mer::HomeFacade>(b).shop().shop();
                                                                     const mer::ShopProduct& p = now.products[size_t(shown[size_t(i)])];
                                                                     std::vector<tk::WidgetPtr> texts{tk::Text(p.names.of(mer::L10nX::lang(b))),
                                                                                                      tk::Text(mer::fmtMoney(double(p.price), QStringLiteral("IQD")))};
                                                                     // A row has two texts, or three when nothing is in
                                                                     // stock, so row heights differ.
                                                                     if (p.available == 0) texts.push_back(tk::Text(mer::L10nX::l(b).stOut()));
                                                                     return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                                                        .children = std::move(texts)});
                                                                 },
                                                                 .measureRows = true})})}})});
    }

private:
    // The controller belongs to the state and not to build, so the typed text outlives each
    // rebuild.
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
};

// Defined here because make_unique needs the complete PlainCardsState, which is declared after the
// widget.
std::unique_ptr<tk::StateBase> PlainCards::createState() const { return std::make_unique<PlainCardsState>(); }

// The names alone in a lazy list of plain texts under a text field.
class PlainList : public tk::StatefulWidget {
public:
    PlainList() : tk::StatefulWidget(tk::Key()) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class PlainListState : public tk::State<PlainList> {
public:
    void initState() override {
        for (int i = 0; i < kProducts; ++i) all_.push_back(nameOf(i));
        // Starts as a full copy, so the first build shows every name before anything is typed.
        shown_ = all_;
    }
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::Scaffold({.body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .children = {tk::TextField({.controller = search_, .onChanged = [this](const QString& t) { filter(t); }}),
                                                              tk::Expanded({.child = tk::ListView::builder(
                                                                                {.itemCount = int(shown_.size()),
                                                                                 .itemBuilder = [this](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                                                                     // Reads the member itself, not a copy as in
                                                                                     // PlainCards, so the index is good only while
                                                                                     // itemCount matches shown_. That is why filter
                                                                                     // changes shown_ inside setState, which brings a
                                                                                     // build with the new count.
                                                                                     return tk::Text(shown_[size_t(i)]);
                                                                                 },
                                                                                 .measureRows = true})})}})});
    }
    // Each key searches all_ from the start and not the last result, so a shorter text can bring
    // names back. "12" keeps "Part 12 belt" and "Part 112 filter"; a cleared field gives an empty
    // word, which every name contains, so the whole list returns in its old order.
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

enum class Page { store, plain, names };

void open(mer::bench::FrameWindow& w, Page page) {
    const rt::Json doc = catalogue();
    // The handler keeps its own copy of the document, since it is called after this function's
    // local could be gone.
    w.h.service.routes[QStringLiteral("GET /store")] = [doc](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, doc); };
    w.h.start();
    // The route has to be in place before this request, and the shop is fetched before the page is
    // made because PlainCards reads it in its first build. The names page doesn't use it but goes
    // through the same setup.
    w.h.run(w.h.app->refreshShop());
    tk::WidgetPtr shown;
    // A new Page value needs its own case, as shown would otherwise still be null when it is
    // handed to the window.
    switch (page) {
    case Page::store: shown = std::make_shared<mer::ShopScreen>(); break;
    case Page::plain: shown = std::make_shared<PlainCards>(); break;
    case Page::names: shown = std::make_shared<PlainList>(); break;
    }
    w.show(std::move(shown), 60);
}

void scrolling(benchmark::State& state, Page page) {
    mer::bench::FrameWindow w;
    open(w, page);
    mer::bench::timeScrolling(state, w);
}

// The step of typing into a window's search field: "1", "2", ..., clearing it
// every eighth key; each key filters the whole list again. Null without a field.
std::function<void(int)> typist(mer::bench::FrameWindow& w) {
    // The step keeps this bare pointer, so it may be called only while the window and its field
    // live. The callers declare the window first, which makes it outlive the step.
    QLineEdit* field = w.field();
    if (!field) return nullptr;
    return [field](int n) {
        // Keys 1 to 7 build up "1234567", key 8 clears it, and keys 9 to 15 build "9012345". On
        // the names page the results shrink along the way: "1234" leaves one name and "12345"
        // none, as no number has five digits.
        if (n % 8 == 0) {
            field->clear();
        } else {
            // The key code stays Key_1 for every digit; the line edit inserts the event's text,
            // which carries the real one.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QString::number(n % 10));
            // sendEvent delivers before it returns and doesn't take ownership, so the event can
            // live on the stack.
            QApplication::sendEvent(field, &press);
        }
    };
}

void typing(benchmark::State& state, Page page) {
    mer::bench::FrameWindow w;
    open(w, page);
    const std::function<void(int)> step = typist(w);
    // Leaves before the timing loop, so timeFrames never gets an empty function to call.
    if (!step) {
        state.SkipWithError("no search field");
        return;
    }
    mer::bench::timeFrames(state, w, step);
}

// The store front and the plain list open side by side, eight frames of each in turn.
void against(benchmark::State& state, std::function<void(int)> (*stepOf)(mer::bench::FrameWindow&)) {
    mer::bench::FrameWindow store, plain;
    open(store, Page::store);
    open(plain, Page::plain);
    const std::function<void(int)> a = stepOf(store), b = stepOf(plain);
    if (!a || !b) {
        state.SkipWithError("no search field or list");
        return;
    }
    // Each step acts on the window it was made from, so the pairs must stay together: a with
    // store, b with plain.
    mer::bench::timeAgainst(state, store, a, plain, b);
}

// BENCHMARK registers functions that take only the state, so each of these fixes the page for the
// shared body.
void BM_ScrollPlainNames(benchmark::State& s) { scrolling(s, Page::names); }
void BM_ScrollPlainList(benchmark::State& s) { scrolling(s, Page::plain); }
void BM_ScrollStoreCatalogue(benchmark::State& s) { scrolling(s, Page::store); }
void BM_KeyPlainNames(benchmark::State& s) { typing(s, Page::names); }
void BM_KeyPlainList(benchmark::State& s) { typing(s, Page::plain); }
void BM_KeyStoreCatalogue(benchmark::State& s) { typing(s, Page::store); }
BENCHMARK(BM_ScrollPlainNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStoreCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPlainNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyStoreCatalogue)->Unit(benchmark::kMillisecond);
void BM_KeyStoreAgainstPlainList(benchmark::State& s) { against(s, typist); }
void BM_ScrollStoreAgainstPlainList(benchmark::State& s) { against(s, mer::bench::scroller); }
// With manual time the library counts the seconds given to it through SetIterationTime instead of
// its own clock, so timeAgainst has to set them in each iteration.
BENCHMARK(BM_KeyStoreAgainstPlainList)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStoreAgainstPlainList)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace store_catalogue_bench

int main(int argc, char** argv) {
    // Set only when the variable is unset or empty, so a run can still pick a real display. It
    // must come before the QApplication is made, which is when Qt chooses its platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Unlike the line above, this replaces any value already in the environment.
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<QApplication>(argc, argv);
}
