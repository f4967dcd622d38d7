// The till, the earlier days, the entry sheet, the customers due, the bills, one
// bill and its return sheet, the part asks, the purchase, the stock
// list and one item's page and form drawn offscreen in English and Arabic, at the smallest window and a
// large one, to PNG files in this test's build folder (desk-*.png), to be
// looked at. Each render also checks that the page shows its title from the
// text table in the render's language and a value of the test's data.
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/desk/money/cash_screen.h"
#include "lib/ui/desk/money/doc_page.h"
#include "lib/ui/desk/money/docs_screens.h"
#include "lib/ui/desk/money/due_screen.h"
#include "lib/ui/desk/money/past_days_screen.h"
#include "lib/ui/desk/stock/asks_screen.h"
#include "lib/ui/desk/stock/buy_screen.h"
#include "lib/ui/desk/stock/reorder_screen.h"
#include "lib/ui/desk/stock/stock_count_screen.h"
#include "lib/ui/desk/stock/stock_item.h"
#include "lib/ui/desk/stock/stock_screen.h"
#include "lib/ui/kit/style.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/window_driver.h"
#include "tests/ui/desk/desk_money_rig.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace money_renders_cases {



// Walks the element tree depth first and calls the onTap of the first element that has `key` and a
// tap handler. The handler is called directly, with no mouse event or hit test, so the control
// needn't be in the visible part of the window. Returns false when nothing matched; callers wrap
// it in EXPECT_TRUE, so a mistyped key fails the test instead of quietly drawing the page without
// its sheet.
bool press(tk::qt::Host& host, const QString& key) {
    bool pressed = false;
    // Held in a std::function so that the lambda can name itself when it recurses. Once `pressed`
    // is set the rest of the walk returns at once: a second element with the same key must not be
    // tapped too, as that could undo what the first tap did.
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        if (pressed || !e) return;
        // A keyed element without a handler doesn't end the search: the walk goes on into its
        // children, where the same key may sit on the widget that takes the tap.
        if (e->widget().key().value() == key) {
            if (const auto target = e->widget().tapTarget(); target.onTap) {
                target.onTap();
                pressed = true;
                return;
            }
        }
        e->visitChildren(walk);
    };
    // The walk begins at the root, so sheets and menus in the element tree are reached as well as
    // the page itself.
    walk(host.binding().rootElement());
    return pressed;
}

// The text table in `lang`.
std::unique_ptr<mer::AppLocalizations> texts(const char* lang) { return mer::lookupAppLocalizations(QString::fromLatin1(lang)); }

// `check` looks at the page as drawn.
void render(const QString& name, moneytest::Rig& r, const char* lang, tk::WidgetPtr page, QSize size, const QStringList& words,
            const std::function<void(tk::qt::Host&)>& act = {}, bool dark = false, const std::function<void(tk::qt::Host&)>& check = {}) {
    // The steps below have a fixed order: `act` changes the page, then the picture is taken and
    // searched for `words`, then `check` runs. The words must therefore be those shown after
    // `act`, for instance the labels of the sheet it opened, and a failure in `check` still leaves
    // a PNG to look at.
    const mer::MerStyle style;
    const tk::ThemeData theme = dark ? mer::buildTheme(mer::builtInDarkPalette(), tk::Brightness::dark, style)
                                     : mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    // `page` is moved into the tree, so a caller has to build a new widget for each render. The
    // one theme is given as both the light and the dark theme and themeMode follows `dark`, so the
    // desktop setting of the machine running the test can't change the picture.
    tk::WidgetPtr root = r.h.wrap(tk::PlatformScope({.services = r.fakes->services(),
                                                     .child = tk::App({.home = std::move(page),
                                                                       .theme = theme,
                                                                       .darkTheme = theme,
                                                                       .themeMode = dark ? tk::ThemeMode::dark : tk::ThemeMode::light,
                                                                       .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                       .localizationsDelegates = mer::appDelegates()})}));
    // The window runs on the rig's clock, the same one the `act` callbacks pass to settle, so both
    // move one and the same time forward.
    mtest::offscreen::Page window(std::move(root), size, r.t.clock());
    // An empty std::function tests as false, so a render that passes no `act` goes straight to the
    // picture. After an `act`, the page is settled again so that what it opened or changed is
    // built before the picture is taken.
    if (act) {
        act(window.host);
        window.settle(60);
    }
    // Delivers the Qt events still queued, such as pending layout and paint work, before the
    // picture is taken.
    QCoreApplication::processEvents();
    // The file is named from `name` and the language and sits beside the test program:
    // "desk-till-min" in Arabic gives desk-till-min-ar.png. Two renders with the same name and
    // language would write the same file, so the size and the look have to be part of `name`
    // wherever they vary.
    mtest::offscreen::saveShowing(window.host, window.picture(),
                                  QStringLiteral("%1/%2-%3.png").arg(QCoreApplication::applicationDirPath(), name, QString::fromLatin1(lang)), words);
    if (check) check(window.host);
}

// The controls keyed `keys`, one under the other, stand a gap apart: none
// touches the one above it.
void expectGapsBetween(tk::qt::Host& host, const std::vector<const char*>& keys) {
    // The bottom of the previous control is what the next one is measured against, so `keys` must
    // be listed from top to bottom. A control ending at y = 100 needs the next to start at 108 or
    // lower; a start at 104, or an overlap, fails. The first key has nothing to compare with.
    std::optional<QRectF> above;
    for (const char* key : keys) {
        // Names the key in a failure message, since the assertions below read the same for each
        // control.
        SCOPED_TRACE(key);
        tk::Element* e = mtest::window::byKey(host, QString::fromLatin1(key));
        // ASSERT returns from this helper only: a missing control ends the comparisons here, while
        // the test that called it goes on.
        ASSERT_TRUE(e);
        const std::optional<QRectF> at = host.binding().rectOf(*e);
        ASSERT_TRUE(at);
        if (above) EXPECT_GE(at->top() - above->bottom(), 8.0);
        above = at;
    }
}

// One till day with the shapes the page has to cope with: cash in two currencies plus a card
// account, an amount sent as a string ("140.5") beside plain numbers, a closing that is short (140
// counted - 140.5 expected = -0.5), money going out (way -1) and coming in (way 1), a row tied to
// a bill with an Arabic contact, and a voided row.
const char* kToday = R"({"day":"2026-12-17","isToday":true,"mayVoid":true,
  "accounts":[{"account":"cash","currency":"IQD","now":1250000,"before":900000},{"account":"cash","currency":"USD","now":"140.5","before":100},
              {"account":"card","currency":"IQD","now":80000,"before":0}],
  "closings":[{"currency":"USD","expected":140.5,"counted":140,"difference":-0.5,"note":"Short by half a dollar"}],
  "rows":[{"id":3,"kind":"expense","category":"rent","account":"cash","currency":"IQD","time":"09:10","amount":500000,"way":-1,"note":"December rent"},
          {"id":4,"kind":"doc","doc":{"no":"S-1024"},"contact":"علي حسن","account":"card","currency":"USD","time":"10:00","amount":20,"way":1},
          {"id":5,"kind":"draw","account":"cash","currency":"IQD","time":"11:00","amount":5000,"way":-1,"voided":true}],
  "kinds":["expense","salary","draw","put"],"categories":["rent","power"],"accountsList":["cash","card"],
  "staff":[{"id":7,"name":"Karim"}]})";

// Stock rows that stretch the list: a negative quantity, a labour entry with neither quantity nor
// cost, an inactive item with an Arabic name priced in USD, and a long name marked low. The J
// delimiter is needed because that name ends in a bracket followed by a quote, which would close a
// plain R"( literal early.
const char* kItems = R"J({"page":1,"low":2,"more":true,"worth":[{"currency":"IQD","cost":2500000},{"currency":"USD","cost":340}],
  "data":[{"id":1,"name":"Oil filter","brand":"Denso","barcode":"4006381333931","fits":"Toyota Corolla 2010-2018","qty":-1,"cost":6000,"price":9000,"place":"A2"},
          {"id":2,"kind":"labor","name":"Oil change","price":5000},
          {"id":3,"name":"فلتر هواء","brand":"Sakura","qty":3,"price":100,"currency":"USD","active":false},
          {"id":4,"name":"Spark plug NGK BKR6E (set of four, long name to wrap)","qty":12,"cost":2500,"price":3000,"low":true}]})J";

// GoogleTest builds a new fixture for each test, so the motion setting below is in place before a
// test body runs and goes away with it.
class DeskMoneyRenders : public ::testing::Test {
protected:
    tk::testing::ReducedMotion still_;  // every animation at its end
};

TEST_F(DeskMoneyRenders, TillScreens) {
    // Each language gets its own rig, so no request or page state carries over from the English
    // round to the Arabic one.
    for (const char* lang : {"en", "ar"}) {
        moneytest::Rig r(lang);
        r.route("GET /shop/cash", moneytest::js(kToday));
        // Two earlier days: the first has two currencies and a closing 250 short, the second a
        // closing that came out even, so both outcomes are drawn.
        r.route("GET /shop/cash/days", moneytest::js(R"({"data":[{"day":"2026-12-16","currencies":[{"count":5,"currency":"IQD","in":150000,"out":25000},
            {"count":1,"currency":"USD","in":20.5,"out":0}],"closings":[{"currency":"IQD","difference":-250}]},
            {"day":"2026-12-15","currencies":[{"count":2,"currency":"IQD","in":5000,"out":0}],"closings":[{"currency":"IQD","difference":0}]}]})"));
        const auto l = texts(lang);
        // The figures come from kToday's "now" values: 1250000 must be grouped as 1,250,000 IQD,
        // and the USD amount, sent as the string "140.5", must read $140.5. They are the same in
        // both languages, so only the title comes from the text table.
        const QStringList till{l->doCash(), QStringLiteral("1,250,000 IQD"), QStringLiteral("$140.5")};
        render("desk-till-min", r, lang, std::make_shared<mer::CashScreen>(), {900, 600}, till);
        render("desk-till-large", r, lang, std::make_shared<mer::CashScreen>(), {1920, 1080}, till);
        // The words looked for here are labels of the entry sheet, which the tap on cash-write
        // opens.
        render("desk-till-entry", r, lang, std::make_shared<mer::CashScreen>(), {900, 600}, {l->doAmount(), l->doAccount(), l->save()},
               [](tk::qt::Host& host) { EXPECT_TRUE(press(host, "cash-write")); });
        // 150,000 is the IQD "in" of the first day in the answer above.
        render("desk-past-days", r, lang, std::make_shared<mer::PastDaysScreen>(), {900, 600}, {l->doPastDays(), QStringLiteral("150,000")});
    }
}

// The till's entry sheet and the stock list's menu, light and dark, at both
// sizes: each as wide as the window allows and with its last entry in it.
TEST_F(DeskMoneyRenders, SheetsLightAndDark) {
    // Two languages, two looks and two sizes make eight rounds, each drawing the entry sheet and
    // the stock menu: sixteen pictures.
    for (const char* lang : {"en", "ar"})
        for (const bool dark : {false, true})
            for (const QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
                moneytest::Rig r(lang);
                r.route("GET /shop/cash", moneytest::js(kToday));
                r.route("GET /shop/items", moneytest::js(kItems));
                // Keeps the file names of the rounds apart: 900 by 600 gives "900x600" in the
                // light look and "900x600-dark" in the dark one. The language is added by render.
                const QString tag = QStringLiteral("%1x%2%3").arg(size.width()).arg(size.height()).arg(dark ? QStringLiteral("-dark") : QString());
                const auto l = texts(lang);
                // Builds a check that the whole widget behind `key` lies inside the window, not
                // just its corner. `size` and `key` are captured by value because the returned
                // lambda outlives this call. At 900 by 600 a button 40 high may start at y = 560
                // at the lowest; at 561 its last row falls outside and the check fails.
                const auto inWindow = [size](const char* key) {
                    return [size, key](tk::qt::Host& host) {
                        QWidget* v = mtest::window::clickable(host, mtest::window::byKey(host, QString::fromLatin1(key)));
                        ASSERT_TRUE(v) << key;
                        // The widget's corner is mapped to the host first, since its own position
                        // is relative to its parent and not to the window.
                        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(QRect(v->mapTo(&host, QPoint(0, 0)), v->size()))) << key;
                    };
                };
                render("desk-sheet-till-entry-" + tag, r, lang, std::make_shared<mer::CashScreen>(), size, {l->doAmount(), l->doAccount(), l->save()},
                       [&](tk::qt::Host& host) {
                           EXPECT_TRUE(press(host, "cash-write"));
                           // The sheet has to be settled here, inside `act`: render settles only
                           // after `act` returns, which would be too late for the position check
                           // on the next line.
                           mtest::offscreen::settle(host, r.t.clock(), 30);
                           inWindow("entry-save")(host);
                       }, dark);
                render("desk-sheet-stock-menu-" + tag, r, lang, std::make_shared<mer::StockScreen>(), size,
                       {l->dsStocktake(), l->dsReorder(), l->dsImport()}, [&](tk::qt::Host& host) {
                           // The same order as for the entry sheet: open the menu, let it settle,
                           // then measure its last entry.
                           EXPECT_TRUE(press(host, "ds-stock-menu"));
                           mtest::offscreen::settle(host, r.t.clock(), 30);
                           inWindow("ds-menu-import")(host);
                       }, dark);
            }
}

TEST_F(DeskMoneyRenders, PurchaseAndStock) {
    for (const char* lang : {"en", "ar"}) {
        moneytest::Rig r(lang);
        r.route("GET /shop/items", moneytest::js(kItems));
        const auto l = texts(lang);
        // The free line is added first because the gap check asks for ds-buy-line-0. The `false`
        // keeps the light look and is passed only to reach the `check` argument after it.
        render("desk-buy-min", r, lang, std::make_shared<mer::BuyScreen>(), {900, 600}, {l->dsBuy()},
               [](tk::qt::Host& host) { EXPECT_TRUE(press(host, "ds-buy-free")); }, false,
               [](tk::qt::Host& host) { expectGapsBetween(host, {"ds-buy-find", "ds-buy-free", "ds-buy-line-0", "ds-buy-currency", "ds-buy-who", "ds-buy-phone"}); });
        render("desk-buy-large", r, lang, std::make_shared<mer::BuyScreen>(), {1920, 1080}, {l->dsBuy()},
               [](tk::qt::Host& host) { EXPECT_TRUE(press(host, "ds-buy-free")); });
        // A discount with a decimal comma, typed key by key: kept, and said
        // under the field.
        render("desk-buy-refused", r, lang, std::make_shared<mer::BuyScreen>(), {1280, 1300}, {l->dsBuy(), l->fieldCommaThousands()},
               [&](tk::qt::Host& host) {
                   EXPECT_TRUE(press(host, "ds-buy-free"));
                   // The new line changes the page, so it is settled before the discount field is
                   // looked up; a QLineEdit pointer taken earlier might no longer belong to the
                   // page.
                   mtest::offscreen::settle(host, r.t.clock(), 10);
                   QLineEdit* discount = mtest::window::lineEditAt(host, mtest::window::byKey(host, "ds-buy-discount"));
                   ASSERT_TRUE(discount);
                   // Focus comes before the keys, as it would for someone typing, so the field's
                   // own key and focus handling takes part.
                   mtest::window::focus(discount);
                   mtest::window::typeKeys(discount, QStringLiteral("1,5"));
                   mtest::offscreen::settle(host, r.t.clock(), 10);
                   // The text must still be "1,5" after the page has reacted: neither turned into
                   // 1.5 or 15 nor emptied. The message about the comma is looked for afterwards,
                   // as one of the render's words.
                   EXPECT_EQ(discount->text(), QStringLiteral("1,5"));
               });
        const QStringList stock{l->dsStock(), QStringLiteral("Oil filter"), QStringLiteral("Denso")};
        render("desk-stock-min", r, lang, std::make_shared<mer::StockScreen>(), {900, 600}, stock);
        render("desk-stock-large", r, lang, std::make_shared<mer::StockScreen>(), {1920, 1080}, stock);
        // The count page asks its own route but reads the same rows as the stock list, so the one
        // answer serves both.
        r.route("GET /shop/items/count", moneytest::js(kItems));
        render("desk-stocktake-min", r, lang, std::make_shared<mer::StockCountScreen>(), {900, 600}, {l->dsStocktake(), QStringLiteral("Oil filter")});
        // The first suggestion has the full set of figures; the second leaves out the sales,
        // minimum and order values but names a supplier and a USD price. Drawing both shows the
        // row with and without the optional parts.
        r.route("GET /shop/items/reorder", moneytest::js(R"({"text":"x","data":[
            {"item":{"id":1,"name":"Oil filter","brand":"Denso","qty":0,"minQty":4},"q30":5,"q90":14,"days":6,"min":5,"order":6,"last":{"price":6000}},
            {"item":{"id":2,"name":"تيل فرامل","qty":3,"minQty":2,"low":true},"days":20,"last":{"supplier":"Baghdad Parts","price":20.5,"currency":"USD"}}]})"));
        render("desk-reorder-min", r, lang, std::make_shared<mer::ReorderScreen>(), {900, 600},
               {l->dsReorder(), QStringLiteral("Oil filter"), QStringLiteral("Baghdad Parts")});
    }
}

// The newest move explains the stock shown: the sale took 1 from -1, which leaves -2, the same as
// the item's "qty". The older purchase has neither a bill number nor a note, so a move is drawn
// both with and without them.
const char* kItem = R"({"id":7,"name":"Oil filter","brand":"Denso","barcode":"4006381333931","sku":"OF-1","fits":"Toyota Corolla 2010-2018",
  "place":"A2","qty":-2,"minQty":3,"price":9000,"wholesale":8000,"cost":6000,"sold":{"q30":4,"q90":11,"min":5},
  "moves":[{"at":"2026-12-15","doc":"S-1024","reason":"sale","qty":-1,"after":-2,"note":"زبون"},
           {"at":"2026-12-01","reason":"purchase","qty":5,"after":-1}]})";

TEST_F(DeskMoneyRenders, StockItemPageAndForm) {
    for (const char* lang : {"en", "ar"}) {
        moneytest::Rig r(lang);
        // The 7 in the route, the id in kItem and the id given to the page below have to agree, or
        // the page asks for a route that isn't set up.
        r.route("GET /shop/items/7", moneytest::js(kItem));
        const auto l = texts(lang);
        // A function rather than one shared widget, because render moves the page it gets into its
        // tree.
        auto page = [] { return std::make_shared<mer::StockItemScreen>(mer::StockItemScreen::Args{.id = 7}); };
        // kItem names no currency, and its price of 9000 is expected as 9,000 IQD.
        const QStringList shown{QStringLiteral("Oil filter"), QStringLiteral("Denso"), QStringLiteral("9,000 IQD")};
        render("desk-item-min", r, lang, page(), {900, 600}, shown);
        render("desk-item-large", r, lang, page(), {1920, 1080}, shown);
        // The form is handed the item already parsed from the same JSON, so its fields are filled
        // without a route of their own. The form after it gets no item and must carry the title
        // for a new one.
        const mer::ShopItem item = mer::ShopItem::of(moneytest::js(kItem));
        render("desk-item-form-min", r, lang, std::make_shared<mer::StockItemForm>(mer::StockItemForm::Args{.item = item}), {900, 600},
               {QStringLiteral("Oil filter")});
        render("desk-item-new-large", r, lang, std::make_shared<mer::StockItemForm>(), {1920, 1080}, {l->dsNewItem()});
    }
}

TEST_F(DeskMoneyRenders, CustomersDue) {
    for (const char* lang : {"en", "ar"}) {
        moneytest::Rig r(lang);
        // The dated list says there are 12 customers but holds two rows with more to come, so the
        // total can't be taken from the row count. The second row has no name, car or chat link,
        // only dates, and the old list is empty.
        r.route("GET /shop/due", moneytest::js(R"({
          "dated":{"total":12,"page":1,"more":true,"data":[
             {"jobId":1,"contactId":5,"name":"علي حسن","car":"Kia Rio 2019","when":"2026-12-10","whatsapp":"https://wa.me/9647701234567"},
             {"jobId":2,"when":"2026-12-11","remindedOn":"2026-12-15"}]},
          "old":{"total":0,"page":1,"more":false,"data":[]}})"));
        const QStringList shown{texts(lang)->doDue(), QStringLiteral("علي حسن"), QStringLiteral("Kia Rio 2019")};
        render("desk-due-min", r, lang, std::make_shared<mer::DueScreen>(), {900, 600}, shown);
        render("desk-due-large", r, lang, std::make_shared<mer::DueScreen>(), {1920, 1080}, shown);
    }
}

// One bill of each sort: a sale partly paid (5000 left of 25000), a cancelled one, a purchase in
// USD and a job. The cancelled sale has no name, car or day, so a row with only its number and
// total is drawn as well.
const char* kDocs = R"J({"next":2,"data":[
  {"id":11,"no":"S-1024","kind":"sale","status":"open","total":25000,"left":5000,"closed":true,"name":"علي حسن","car":"Kia Rio 2019",
   "at":"2026-12-15T10:00:00Z"},
  {"id":12,"no":"S-1025","kind":"sale","status":"cancelled","total":9000},
  {"id":13,"no":"P-88","kind":"purchase","status":"open","currency":"USD","total":1250.5,"left":250.5,"closed":true,"name":"Baghdad Parts Company Ltd"},
  {"id":14,"no":"J-301","kind":"job","status":"closed","total":140000,"name":"Sara","car":"Toyota Corolla 2015 white"}]})J";

// The sums agree: the lines give 600 + 670.5 = 1270.5, less the discount of 20 is 1250.5; the
// payments give 800 + 200 = 1000 paid, so 250.5 is left. Keep them in step when changing one. The
// third line has no total, the second a fractional quantity, and one of the two returns is
// cancelled. As in kItems, the J delimiter is needed for a name ending in a bracket and a quote.
const char* kDoc = R"J({"id":13,"no":"P-88","kind":"purchase","status":"open","currency":"USD","total":1250.5,"paid":1000,"left":250.5,
  "discount":20,"profit":null,"at":"2026-12-15T10:00:00Z","supplierNo":"INV-5521","note":"Delivered by truck, two boxes",
  "moneyOut":true,"mayReturn":true,"mayCancel":true,"contact":{"id":5,"name":"Baghdad Parts","phone":"07701234567"},
  "ref":{"id":9,"kind":"purchase","no":"P-80"},"accounts":["cash","bank"],
  "lines":[{"id":1,"name":"Brake pads (front, ceramic)","qty":4,"total":600},{"id":2,"name":"فلتر زيت","qty":2.5,"total":670.5},{"id":3,"name":"Rag","qty":1}],
  "payments":[{"day":"2026-12-15","account":"bank","amount":800},{"day":"2026-12-16","amount":200}],
  "after":[{"id":40,"no":"B-40","kind":"back","status":"open","total":150},{"id":41,"no":"B-41","kind":"back","status":"cancelled","total":75}]})J";

// The board's three groups: the shop's own asks, one with two open offers in different currencies
// and one already taken, whose offer carries a phone number; the asks of others, one with an offer
// of this shop and one without; and the offers of this shop that were taken.
const char* kBoard = R"J({"sees":true,
  "mine":[{"id":1,"what":"Alternator 12V","status":"open","car":"Corolla 2015","note":"urgent","at":"2026-12-15","offers":[
      {"id":11,"shop":"Baghdad Parts","city":"Baghdad","price":150000,"note":"genuine, tomorrow"},
      {"id":12,"shop":"محلات أربيل","currency":"USD","price":95.5}]},
    {"id":3,"what":"Belt","status":"taken","offers":[{"id":31,"shop":"Basra Shop","price":20,"currency":"USD","taken":true,"phone":"07801112222"}]}],
  "others":[{"id":7,"what":"Radiator for Kia Rio","city":"Mosul","at":"2026-12-16","mine":{"price":12.5,"currency":"USD","note":"tomorrow"}},
            {"id":8,"what":"مضخة ماء","car":"Hyundai Elantra 2018"}],
  "taken":[{"id":41,"what":"Starter","shop":"Kirkuk Garage","phone":"07709998888"}]})J";

TEST_F(DeskMoneyRenders, BillsBillAndReturnSheet) {
    for (const char* lang : {"en", "ar"}) {
        moneytest::Rig r(lang);
        r.route("GET /shop/docs", moneytest::js(kDocs));
        // Bill 13 is also the purchase row in kDocs, and it is the id handed to the bill page
        // below.
        r.route("GET /shop/docs/13", moneytest::js(kDoc));
        const auto l = texts(lang);
        const QStringList bills{l->djDocs(), QStringLiteral("S-1024"), QStringLiteral("Baghdad Parts Company Ltd")};
        render("desk-bills-min", r, lang, std::make_shared<mer::DeskDocsScreen>(), {900, 600}, bills);
        render("desk-bills-large", r, lang, std::make_shared<mer::DeskDocsScreen>(), {1920, 1080}, bills);
        auto bill = [] { return std::make_shared<mer::DeskDocScreen>(mer::DeskDocScreen::Args{.id = 13}); };
        const QStringList shown{QStringLiteral("P-88"), QStringLiteral("Brake pads (front, ceramic)"), l->djTotal()};
        render("desk-bill-min", r, lang, bill(), {900, 600}, shown);
        render("desk-bill-large", r, lang, bill(), {1920, 1080}, shown);
        // The return sheet opens from the bill's own button, and kDoc has mayReturn set to true.
        // The word looked for is the sheet's, so a tap that opens nothing doesn't pass unnoticed.
        render("desk-bill-back", r, lang, bill(), {900, 600}, {l->djGiveBack()},
               [](tk::qt::Host& host) { EXPECT_TRUE(press(host, "dj-doc-back")); });
    }
}

TEST_F(DeskMoneyRenders, PartAsks) {
    for (const char* lang : {"en", "ar"}) {
        moneytest::Rig r(lang);
        r.route("GET /shop/parts-asks", moneytest::js(kBoard));
        // The ask and the supplier come from the first entry under "mine" and its first offer, so
        // both an ask and an offer inside it must be drawn.
        const QStringList shown{texts(lang)->dsPartsAsks(), QStringLiteral("Alternator 12V"), QStringLiteral("Baghdad Parts")};
        render("desk-asks-min", r, lang, std::make_shared<mer::PartsAsksScreen>(), {900, 600}, shown);
        render("desk-asks-large", r, lang, std::make_shared<mer::PartsAsksScreen>(), {1920, 1080}, shown);
    }
}

// The stock list in the light and the dark look: the search field's hint is
// drawn in the theme's hint colour, readable on the field in both. The
// probe counts the pixels of the field's text area that stand out from its
// ground as text does.
TEST_F(DeskMoneyRenders, TheStockSearchHintReadsInTheLightAndTheDarkLook) {
    for (const char* lang : {"en", "ar"}) {
        for (const tk::Brightness brightness : {tk::Brightness::light, tk::Brightness::dark}) {
            const bool dark = brightness == tk::Brightness::dark;
            moneytest::Rig r(lang);
            r.route("GET /shop/items", moneytest::js(kItems));
            const mer::MerStyle style;
            const tk::ThemeData theme = mer::buildTheme(dark ? mer::builtInDarkPalette() : mer::builtInLightPalette(), brightness, style);
            // The tree is put together here as in render, since the probe needs the window and its
            // picture while both are alive.
            tk::WidgetPtr root = r.h.wrap(tk::PlatformScope({.services = r.fakes->services(),
                                                             .child = tk::App({.home = std::make_shared<mer::StockScreen>(),
                                                                               .theme = theme,
                                                                               .darkTheme = theme,
                                                                               .themeMode = dark ? tk::ThemeMode::dark : tk::ThemeMode::light,
                                                                               .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                               .localizationsDelegates = mer::appDelegates()})}));
            mtest::offscreen::Page window(std::move(root), {900, 600}, r.t.clock());
            QCoreApplication::processEvents();
            // The picture is taken once and used both for the PNG and for the probe, so the file
            // shows just what was measured.
            const QImage picture = window.picture();
            const QString name = QStringLiteral("desk-stock-%1").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            mtest::offscreen::saveShowing(window.host, picture,
                                          QStringLiteral("%1/%2-%3.png").arg(QCoreApplication::applicationDirPath(), name, QString::fromLatin1(lang)),
                                          {texts(lang)->dsStock(), QStringLiteral("Oil filter")});
            // The field showing the hint: its text area in the picture.
            const QString hint = mer::lookupAppLocalizations(mer::L10nLocale(QString::fromLatin1(lang)))->dsFindItem();
            // Found by its placeholder text, which also proves that the hint is set in the
            // render's language. A field without it leaves `field` null and the test stops.
            QLineEdit* field = nullptr;
            for (QLineEdit* e : window.host.findChildren<QLineEdit*>())
                if (e->placeholderText() == hint) field = e;
            ASSERT_TRUE(field) << lang;
            // Qt draws the placeholder only while the field is empty; with text in it the probe
            // would measure that text instead.
            ASSERT_TRUE(field->text().isEmpty());
            const QRect area(field->mapTo(&window.host, QPoint(0, 0)), field->size());
            // The ground is sampled one pixel below the field's top edge, above the line of text,
            // so that no glyph is taken for the background.
            const QColor ground = picture.pixelColor(area.center().x(), area.top() + 1);
            int standing = 0;
            // QRect's bottom and right are the last pixels inside it, so <= covers the area
            // without stepping past it.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    // Lightness runs from 0 to 255 and the difference is taken without its sign,
                    // so dark text on light and light text on dark count alike. On a ground of 250
                    // a pixel of 120 counts (130 apart), while one of 180 doesn't (70 apart).
                    if (std::abs(c.lightness() - ground.lightness()) > 90) ++standing;
                }
            // More than 40 such pixels are asked for, so a few stray ones, such as a corner of the
            // frame, aren't enough to pass for a hint.
            EXPECT_GT(standing, 40) << name.toStdString() << " " << lang << ": the hint does not stand out from the field";
        }
    }
}

}  // namespace money_renders_cases
