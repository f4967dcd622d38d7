// The store and owner market flows from end to end in a real window on an X
// server (an Xvfb this test starts itself), clicking the real Qt controls,
// against the scripted service: the catalogue browsed, two products put in
// the cart, a part asked for that the store does not list, the checkout
// whose answer is lost once after the service took the order (the repeat
// must not make a second order), the order in the list and on its page; the
// market prices, a sale card and a work day. Screenshots of each step in
// English and Arabic (store-e2e-*.png in the build folder).
#include "lib/controller/feature_wiring.h"
#include "lib/core/carlog/car_book.h"
#include "lib/ui/app/route_table.h"
#include "tests/support/xvfb.h"
#include "tests/ui/pro/window_rig.h"
#include "tests/ui/store/store_rig.h"
#include "toolkit/controls/choice.h"

#include <QGuiApplication>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace store_e2e_test {

using proscreens_test::WindowRig;
using namespace store_test;

void fill(WindowRig& w, const QString& key, const QString& text) {
    tk::Element* e = w.find(find::byKey(key));
    ASSERT_TRUE(e) << key.toStdString();
    std::shared_ptr<tk::TextEditingController> c;
    std::function<void(tk::Element*)> look = [&](tk::Element* x) {
        if (c) return;
        if (auto* field = dynamic_cast<const tk::TextField*>(&x->widget())) {
            c = field->args.controller;
            return;
        }
        if (auto* field = dynamic_cast<const tk::SearchField*>(&x->widget())) {
            if (field->args.controller) c = field->args.controller;
        }
        x->visitChildren(look);
    };
    look(e);
    ASSERT_TRUE(c) << key.toStdString();
    c->setText(text);
    w.settle(5);
}

void back(WindowRig& w) {
    if (auto* n = w.nav.currentState()) n->maybePop();
    w.settle(20);
}

void flowsInARealWindow(const QString& lang) {
    WindowRig w(false);
    w.h.withFeatures = true;
    w.h.service.user = {{"id", "u1"}, {"isGuest", false}, {"name", "Ali"}};
    w.h.service.vehicles = rt::Json{{"data", rt::Json::array({{{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}, {"odometerKm", 120400}}})}};
    // The service's side, kept alive by its routes.
    struct Service {
        rt::Json shop = catalogue();
        rt::Json orders = rt::Json::array();
        rt::Json asked = rt::Json::array();
        std::vector<rt::Json> posts;
        std::set<std::string> taken;
        std::map<std::string, rt::Json> byKey;
    };
    const auto s = std::make_shared<Service>();
    w.h.service.routes["GET /store"] = [s](const rt::HttpRequest&) { return FakeAnswer::json(200, s->shop); };
    w.h.service.routes["GET /me/orders"] = [s](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"data", s->orders}}); };
    w.h.service.routes["GET /me/part-requests"] = [s](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"data", s->asked}}); };
    w.h.service.routes["POST /me/part-requests"] = [s](const rt::HttpRequest& r) {
        const rt::Json body = rt::Json::parse(r.body.toStdString());
        s->asked.push_back({{"id", 40}, {"what", body["what"]}, {"qty", body["qty"]}, {"status", "new"}});
        return FakeAnswer::json(201, {{"id", 40}});
    };
    w.h.service.routes["POST /me/orders"] = [s](const rt::HttpRequest& r) {
        const rt::Json body = rt::Json::parse(r.body.toStdString());
        s->posts.push_back(body);
        const std::string key = body.value("key", "");
        if (!s->taken.count(key)) {
            s->taken.insert(key);
            qint64 goods = 0;
            for (const auto& line : body["items"]) goods += line["price"].get<qint64>() * line["qty"].get<qint64>();
            s->byKey[key] = orderJson("MV100001", goods + body["delivery"].get<qint64>());
            s->orders.insert(s->orders.begin(), s->byKey[key]);
        }
        // The first answer is lost after the order was taken.
        if (s->posts.size() == 1) return FakeAnswer::fail(QStringLiteral("connection reset"));
        return FakeAnswer::json(201, s->byKey[key]);
    };
    w.h.service.routes["POST /vehicles/v1/shares"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(201, {{"id", "s1"}, {"active", true}, {"url", "https://127.0.0.1/s/abc123"}});
    };
    w.h.start();
    w.h.run(w.h.app->session().ensureAuth());
    w.h.run(w.h.app->syncAll());
    int shots = 0;
    const auto shot = [&](const char* step) {
        w.shot(QStringLiteral("store-e2e-%1-%2-%3").arg(lang).arg(++shots, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step)));
    };
    const QSize size{1000, 720};

    // The catalogue, two products into the cart.
    w.open(mer::routePage(mer::ShopPage{}), lang, size);
    w.settle(30);
    ASSERT_TRUE(w.shows("product-g-7"));
    shot("front");
    ASSERT_TRUE(w.click("product-g-7"));
    w.settle(30);
    ASSERT_TRUE(w.click("product-add"));
    w.settle(20);
    ASSERT_TRUE(w.click("product-more"));
    w.settle(20);
    EXPECT_EQ(w.h.app->shop().qtyOf(7), 2);
    shot("product");
    back(w);
    ASSERT_TRUE(w.click("product-g-8"));
    w.settle(30);
    ASSERT_TRUE(w.click("product-add"));
    w.settle(20);
    back(w);
    EXPECT_EQ(w.h.app->shop().cartCount(), 3);

    // A part the store does not list.
    fill(w, QStringLiteral("shop-search"), QStringLiteral("wiper blade"));
    w.settle(10);
    EXPECT_TRUE(w.shows("shop-none"));
    ASSERT_TRUE(w.click("shop-ask"));
    w.settle(30);
    shot("ask");
    ASSERT_TRUE(w.click("ask-send"));
    w.settle(40);
    EXPECT_TRUE(w.shows("asked-40"));
    shot("asked");
    back(w);
    fill(w, QStringLiteral("shop-search"), QString());

    // The cart and the checkout; the first answer is lost.
    ASSERT_TRUE(w.click("shop-cart"));
    w.settle(30);
    shot("cart");
    ASSERT_TRUE(w.click("cart-checkout"));
    w.settle(30);
    fill(w, QStringLiteral("co-phone"), QStringLiteral("0770 123 4567"));
    fill(w, QStringLiteral("co-address"), QStringLiteral("Karrada, near the bridge"));
    tk::Element* city = w.find(find::byKey("co-city"));
    ASSERT_TRUE(city);
    static_cast<const tk::RawDropdown&>(city->widget()).args.onChanged(0);
    w.settle(10);
    shot("checkout");
    ASSERT_TRUE(w.click("co-place"));
    w.settle(40);
    ASSERT_EQ(s->posts.size(), 1u);
    EXPECT_TRUE(w.shows("co-place"));
    EXPECT_EQ(w.h.app->shop().cartCount(), 3);
    shot("checkout-lost");
    ASSERT_TRUE(w.click("co-place"));
    w.settle(40);
    ASSERT_EQ(s->posts.size(), 2u);
    EXPECT_EQ(s->posts[0]["key"], s->posts[1]["key"]);
    EXPECT_EQ(s->taken.size(), 1u);
    EXPECT_EQ(s->orders.size(), 1u);
    EXPECT_TRUE(w.shows("order-status"));
    EXPECT_EQ(w.h.app->shop().cartCount(), 0);
    shot("order");
    back(w);
    ASSERT_TRUE(w.click("shop-orders"));
    w.settle(30);
    EXPECT_TRUE(w.shows("order-MV100001"));
    shot("orders");
    ASSERT_TRUE(w.click("order-MV100001"));
    w.settle(30);
    EXPECT_TRUE(w.shows("order-bill"));

    // The market prices, a sale card and a work day.
    w.h.storeText("figures.v1",
                  R"({"similar":{"faults":[{"code":"P0420","owners":40},{"code":"P0171","owners":20}]},
                      "prices":{"items":[{"category":"brakes","currency":"IQD","low":50000,"mid":85000,"high":120000,"owners":12,"sameModel":true}]}})");
    w.open(mer::routePage(mer::MarketPage{}), lang, size);
    EXPECT_TRUE(w.shows("market-price-brakes-IQD"));
    shot("market");
    w.open(mer::routePage(mer::SalePage{}), lang, size);
    fill(w, QStringLiteral("sale-price"), QStringLiteral("15000"));
    ASSERT_TRUE(w.click("sale-create"));
    w.settle(30);
    EXPECT_TRUE(w.shows("sale-link"));
    shot("sale");
    w.open(mer::routePage(mer::WorkPage{}), lang, size);
    ASSERT_TRUE(w.click("work-add"));
    w.settle(30);
    fill(w, QStringLiteral("work-income"), QStringLiteral("65000"));
    fill(w, QStringLiteral("work-start"), QStringLiteral("120400"));
    fill(w, QStringLiteral("work-end"), QStringLiteral("120520"));
    ASSERT_TRUE(w.click("work-save"));
    w.settle(30);
    ASSERT_EQ(w.h.features->book().workDays(QStringLiteral("v1")).size(), 1u);
    EXPECT_TRUE(w.shows("work-sum-IQD"));
    shot("work");
}

TEST(PartsStoreOnX, FlowsInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        flowsInARealWindow(QStringLiteral("en"));
        flowsInARealWindow(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("PartsStoreOnX.FlowsInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
}

}  // namespace store_e2e_test
