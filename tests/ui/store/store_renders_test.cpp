// The store and owner market screens drawn offscreen in English and Arabic,
// at the window's minimum and at a large size, to PNG files in this test's
// build folder (store-*.png), to be looked at.
#include "lib/controller/feature_wiring.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/look/look.h"
#include "lib/core/store/shop_repo.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/store/ask_part_screen.h"
#include "lib/ui/store/cart_screen.h"
#include "lib/ui/store/checkout_screen.h"
#include "lib/ui/store/market_screen.h"
#include "lib/ui/store/orders_screen.h"
#include "lib/ui/store/product_screen.h"
#include "lib/ui/store/shop_parts.h"
#include "lib/ui/store/sale_screen.h"
#include "lib/ui/store/shop_screen.h"
#include "lib/ui/store/work_screen.h"
#include "runtime/time.h"
#include "lib/l10n/app_localizations.h"
#include "tests/support/png_bytes.h"
#include "tests/ui/pro/window_rig.h"
#include "tests/ui/store/store_rig.h"
#include "toolkit/qt/fill_icon_view.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"

#include <gtest/gtest.h>

namespace store_renders_test {

using proscreens_test::WindowRig;
using namespace store_test;

// Opens the screens one after another in an offscreen window and takes a picture of each under the
// name built here, together with the texts expected on it. Many of those texts come from seed(),
// which scripts the service, starts the app and fills the shop, cart, work days and figures, so an
// amount changed there has to be changed in the lists as well. The photo tests do without the
// seed: they put a single ShopPhoto into a small PhotoWindow and read the glyph's size from its
// views and the colours from a grabbed image.
QString name(const char* what, const char* lang, QSize size) {
    return QStringLiteral("store-%1-%2-%3x%4").arg(QString::fromLatin1(what), QString::fromLatin1(lang)).arg(size.width()).arg(size.height());
}

void seed(WindowRig& w) {
    w.h.withFeatures = true;
    w.h.service.user = {{"id", "u1"}, {"isGuest", false}, {"name", "Ali"}};
    rt::Json doc = catalogue();
    doc["notice"] = {{"en", "Orders placed before 2 pm leave the same day."}, {"ar", "الطلبات قبل الساعة 2 تطلع بنفس اليوم."}};
    doc["freeOver"] = 150000;
    doc["minOrder"] = 10000;
    // Ten more products fill the grid, priced from 45,000 to 54,000; product 21 is one at the
    // 46,000 the front picture is checked for. Numbers 20 to 23 are featured, and 21, 24 and 27
    // carry an old price 5,000 above the new one.
    for (int i = 20; i < 30; ++i) {
        rt::Json p = product(i, ("Brake pads set " + std::to_string(i)).c_str(), 25000 + 1000 * i, i % 4, 1 + i % 2);
        p["featured"] = i < 24;
        if (i % 3 == 0) p["wasPrice"] = 30000 + 1000 * i;
        doc["products"].push_back(p);
    }
    // The loop only appends, so index 0 is still the catalogue's own first product. It gets the
    // optional fields, so that one product has them all to show.
    doc["products"][0]["brand"] = "Filtro";
    doc["products"][0]["origin"] = "genuine";
    doc["products"][0]["warrantyDays"] = 90;
    doc["products"][0]["yearFrom"] = 2015;
    doc["products"][0]["descriptions"] = {{"en", "Spin-on oil filter for most petrol engines."}, {"ar", "فلتر دهن لأغلب مكائن البانزين."}};
    doc["products"][0]["sku"] = "OF-2040";
    rt::Json orders = rt::Json::array({orderJson("MV100042", 121000, 2)});
    rt::Json asked = rt::Json::array({{{"id", 4}, {"what", "Side mirror"}, {"qty", 1}, {"status", "priced"}, {"price", 45000}, {"origin", "used"}, {"days", 3}}});
    // The handlers take copies of the documents, because they are called long after this function
    // and its locals are gone. Later changes to doc would therefore not reach the service.
    w.h.service.routes["GET /store"] = [doc](const rt::HttpRequest&) { return FakeAnswer::json(200, doc); };
    w.h.service.routes["GET /me/orders"] = [orders](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"data", orders}}); };
    w.h.service.routes["GET /me/part-requests"] = [asked](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"data", asked}}); };
    // The garage is written before start(), and the current id names the one stored vehicle, so
    // the app has its car from the beginning.
    w.h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Camry","odometerKm":120400}])");
    w.h.storeText("garage.current", "v1");
    w.h.start();
    w.h.run(w.h.app->session().ensureAuth());
    w.h.run(w.h.app->refreshShop());
    w.h.run(w.h.app->refreshMyOrders());
    // Two of product 7, at the 12,000 shown on its page, put 24,000 into the 119,000 IQD that the
    // cart picture is checked for.
    w.h.run(w.h.app->setCartQty(7, 2));
    w.h.run(w.h.app->setCartQty(8, 1));
    // Today comes from the rig's clock, so both work days stay inside the screen's period on
    // whatever date the test runs.
    const rt::LocalDate today = rt::localDate(w.clock.now());
    const auto day = [&](const char* id, int offset, qint64 income, std::optional<qint64> start, std::optional<qint64> end, const char* app) {
        mer::WorkDay d;
        d.id = QString::fromLatin1(id);
        d.day = rt::dayText(rt::addDays(today, offset));
        d.currency = QStringLiteral("IQD");
        d.income = mer::Num(income);
        d.startKm = start;
        d.endKm = end;
        d.hours = mer::Num(qint64(8));
        d.app = QString::fromLatin1(app);
        w.h.run(w.h.features->book().put(mer::CarEntry{d.id, QStringLiteral("v1"), QStringLiteral("workday"), d.toData()}));
    };
    // The two incomes, 65,000 and 48,000, make the 113,000 IQD expected in the work picture. They
    // cover 100 and 150 km, both with an end above the start.
    day("w1", 0, 65000, 120300, 120400, "Careem");
    day("w2", -2, 48000, 120100, 120250, "Baly");
    // The last fault has no owners, so the picture also shows a row with an empty bar under two
    // drawn ones.
    w.h.storeText("figures.v1",
                  R"({"similar":{"fromKm":100000,"toKm":140000,"faults":[{"code":"P0420","owners":40,"title":"Catalyst below threshold"},{"code":"P0171","owners":20},{"code":"P0300","owners":0}],
                      "services":[{"category":"brakes","owners":30},{"category":"oil","owners":55}]},
                      "prices":{"items":[{"category":"brakes","currency":"IQD","low":50000,"mid":85000,"high":120000,"owners":12,"sameModel":true}],
                                "fuel":[{"currency":"IQD","perLitre":850,"owners":40}]},
                      "stations":{"data":[{"name":"Al-Rasheed","owners":9,"good":7,"bad":2},{"name":"Palestine St.","owners":6,"good":2,"bad":4}]}})");
}

TEST(StoreRenders, EveryScreenInBothLanguages) {
    const QSize sizes[] = {{900, 600}, {1920, 1080}};
    for (const char* lang : {"en", "ar"})
        for (const QSize size : sizes) {
            SCOPED_TRACE(name("", lang, size).toStdString());
            // Each pair of language and size gets a rig of its own, four in all, so no cart, route
            // or open sheet carries over from the pair before.
            WindowRig w(true);
            seed(w);
            const QString l = QString::fromLatin1(lang);
            // Titles are looked up in the language being drawn, while names and amounts from the
            // seed are expected to read the same in both.
            const auto texts = mer::lookupAppLocalizations(l);
            w.open(std::make_shared<mer::ShopScreen>(), l, size);
            w.settle(20);
            w.shot(name("front", lang, size), {texts->stTitle(), QStringLiteral("46,000 IQD")});
            w.open(std::make_shared<mer::ProductScreen>(7), l, size);
            w.shot(name("product", lang, size), {QStringLiteral("Oil filter"), QStringLiteral("12,000 IQD")});
            w.open(std::make_shared<mer::CartScreen>(), l, size);
            w.shot(name("cart", lang, size), {QStringLiteral("Oil filter"), QStringLiteral("Car battery 70Ah"), QStringLiteral("119,000 IQD")});
            w.open(std::make_shared<mer::CheckoutScreen>(), l, size);
            w.shot(name("checkout", lang, size), {texts->stCheckout(), texts->stConfirm()});
            w.open(std::make_shared<mer::OrdersScreen>(), l, size);
            w.shot(name("orders", lang, size), {QStringLiteral("MV100042"), QStringLiteral("Side mirror")});
            w.open(std::make_shared<mer::OrderScreen>(QStringLiteral("MV100042")), l, size);
            w.shot(name("order", lang, size), {QStringLiteral("MV100042"), QStringLiteral("121,000 IQD")});
            w.open(std::make_shared<mer::AskPartScreen>(QStringLiteral("Side mirror")), l, size);
            w.shot(name("ask", lang, size), {texts->stAskTitle(), texts->stAskSend(), QStringLiteral("Camry")});
            w.open(std::make_shared<mer::MarketScreen>(), l, size);
            w.shot(name("market", lang, size), {texts->marketTitle(), QStringLiteral("P0420"), QStringLiteral("Catalyst below threshold")});
            w.open(std::make_shared<mer::SaleScreen>(), l, size);
            w.shot(name("sale", lang, size), {texts->saleTitle(), texts->saleCreate()});
            w.open(std::make_shared<mer::WorkScreen>(), l, size);
            w.shot(name("work", lang, size), {texts->workTitle(), QStringLiteral("113,000 IQD"), QStringLiteral("Careem")});
            // The sheet is taken at the smaller size only, where it has the least room.
            if (size.width() == 900) {
                ASSERT_TRUE(w.click("work-add"));
                w.settle(30);
                w.shot(name("work-sheet", lang, size), {texts->workStart(), texts->workEnd(), texts->workHoursField()});
            }
        }
}

// `home` in a 400 x 300 window in the light theme, shown for 20 frames.
class PhotoWindow : public tk::qt::Host {
public:
    // The frames run inside the constructor, so a test can measure or grab the window as soon as
    // it has one. The clock is also handed to the host by reference, and has to outlive the
    // window.
    PhotoWindow(mtest::AppHarness& h, rt::FakeClock& clock, tk::WidgetPtr home)
        : tk::qt::Host(h.wrap(tk::App({.home = std::move(home),
                                       .theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, mer::MerStyle{}),
                                       .themeMode = tk::ThemeMode::light,
                                       .localizationsDelegates = mer::appDelegates()})),
                       clock) {
        // With this attribute show() still lays the widgets out, but nothing appears on a screen.
        // It has to be set before show().
        setAttribute(Qt::WA_DontShowOnScreen);
        resize(400, 300);
        show();
        mtest::window::runFrames(*this, 20, {.clock = &clock});
    }
};

// A photo that is not there shows its placeholder glyph at 0.4 of the box's
// shorter side, 18 to 72 pixels, as the window lays the box out.
TEST(StoreRenders, APhotoPlaceholdersGlyphFollowsItsBox) {
    // One case for each branch of the rule: 0.4 of 100 is 40 and is used as it is, 0.4 of 30 is 12
    // and is raised to 18, and 0.4 of 200 is 80 and is cut to 72.
    const struct {
        QSize box;
        double glyph;
    } cases[] = {{{100, 100}, 40}, {{30, 30}, 18}, {{300, 200}, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.box.width()).arg(c.box.height()).toStdString());
        // Clock, harness and window are made in this order so that they go in reverse: the window
        // first, while what it refers to is still there.
        rt::FakeClock clock;
        mtest::AppHarness h(clock);
        h.start();
        tk::WidgetPtr photo = std::make_shared<mer::ShopPhoto>(mer::ShopPhotoArgs{.url = std::nullopt, .icon = mer::shopIconData(QStringLiteral("box"))});
        // The Center matters: it lets the box keep its own size, where a direct child could be
        // stretched to the 400 x 300 window.
        PhotoWindow host(h, clock, tk::Center(tk::SizedBox({.width = double(c.box.width()), .height = double(c.box.height()), .child = photo})));
        // Stays at -1 if no view reports a glyph, which matches none of the cases, so a missing
        // glyph fails the test.
        double shown = -1;
        for (QWidget* w : host.findChildren<QWidget*>())
            if (const double g = tk::qt::fillIconGlyphShown(w); g >= 0) shown = g;
        EXPECT_DOUBLE_EQ(shown, c.glyph);
    }
}

// A photo in a round outline: its placeholder's tile is drawn inside the
// outline (or not at all on a card's own tile) with no view masked, and a
// loaded picture is cut to it.
TEST(StoreRenders, ARoundPhotoIsCutToItsOutlineAndItsTileDrawnInIt) {
    // The picture is one flat colour and as large as the box, so a pixel read well inside the
    // outline has to be plain red.
    const QByteArray png = mtest::pngBytes({100, 100}, Qt::red);
    const struct {
        const char* name;
        std::optional<QString> url;
        bool onTile;
    } cases[] = {{"placeholder", std::nullopt, false}, {"on a tile", std::nullopt, true}, {"picture", QStringLiteral("/p/red.png"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt::FakeClock clock;
        mtest::AppHarness h(clock);
        h.service.routes["GET /p/red.png"] = [png](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, png, {{"content-type", "image/png"}}); };
        h.start();
        tk::WidgetPtr photo = std::make_shared<mer::ShopPhoto>(
            mer::ShopPhotoArgs{.url = c.url, .icon = mer::shopIconData(QStringLiteral("box")), .shape = tk::ShapeBorder::rounded(20), .onTile = c.onTile});
        // Filled in while the Builder below builds, since the look can only be read from a context
        // under the theme. It is declared ahead of the window because the Builder keeps a
        // reference to it.
        tk::Color tile;
        tk::WidgetPtr box = std::make_shared<tk::Builder>([&tile, photo](tk::BuildContext& b) -> tk::WidgetPtr {
            tile = mer::MerLook::of(b).tile();
            return tk::Center(tk::SizedBox({.width = 100, .height = 100, .child = photo}));
        });
        // The black ground is what shows wherever the photo draws nothing, which makes the cut
        // corner and the missing tile visible as a colour.
        PhotoWindow host(h, clock, std::make_shared<tk::DecoratedBox>(tk::ColoredBox(tk::Color(0xFF000000), box)));
        const QImage shot = host.grab().toImage();
        // The top left of a 100 pixel box centred in 400 x 300. The corner pixel at (1, 1) lies
        // about 27 from the centre of the corner's arc at (20, 20), more than the radius of 20, so
        // it is outside.
        const QPoint at(150, 100);
        // The corner lies outside the outline: the black ground shows.
        EXPECT_EQ(shot.pixelColor(at + QPoint(1, 1)), QColor(Qt::black));
        // Halfway across and 6 down is inside the outline and above the glyph, which at 40 pixels
        // in the middle of the box starts about 30 down.
        const QColor inside = shot.pixelColor(at + QPoint(50, 6));
        // A loaded picture shows red. A placeholder shows the tile colour, or the black ground
        // when onTile leaves the tile to the card behind it.
        if (c.url) EXPECT_EQ(inside, QColor(Qt::red));
        else EXPECT_EQ(inside, c.onTile ? QColor(Qt::black) : tk::qt::toQColor(tile));
        // Only a picture needs cutting.
        if (!c.url)
            for (QWidget* w : host.findChildren<QWidget*>()) EXPECT_TRUE(w->mask().isEmpty()) << w->metaObject()->className();
    }
}

}  // namespace store_renders_test
