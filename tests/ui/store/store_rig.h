/*
 * Answers the store's requests from plain fields, so a test plays the server by changing `shop`,
 * `orders` or `asked` and then letting the controller refresh. The builders make the JSON
 * documents, and the rig installs routes that read its fields when a request arrives. A posted
 * order is recorded in `posts` first, then answered by `orderAnswer` if a test set one, else by
 * `placed`, which adds it to `orders`. The constructor needs its order: routes, start, sign in,
 * car, then the first load of the shop.
 */
#pragma once
// A store screen over a real controller with a scripted store service: the
// catalogue, the owner's orders and part requests, and the order posts it
// received.
#include "lib/core/store/shop_repo.h"
#include "tests/ui/settings/settings_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <QUrlQuery>
#include <vector>

namespace store_test {

using mtest::FakeAnswer;
using namespace tk::testing;

// Widgets whose key starts with `prefix`.
inline Finder keyPrefix(const QString& prefix) {
    return find::byWidget([prefix](const tk::Widget& w) { return w.key().value().startsWith(prefix); }, QStringLiteral("key prefix ") + prefix);
}

// An empty `category` leaves the key out of the JSON rather than sending null. The Arabic name
// carries a prefix, so the two languages can be told apart on screen.
inline rt::Json product(qint64 id, const char* name, qint64 price, qint64 available, std::optional<qint64> category = 1) {
    rt::Json p{{"id", id}, {"price", price}, {"available", available}, {"names", {{"en", name}, {"ar", std::string("عربي ") + name}}}};
    if (category) p["categoryId"] = *category;
    return p;
}

// The three cities cover the three delivery cases the checkout tests rely on: a fee of 3000, free
// at 0, and null for no delivery. Product 7 has five in stock in category 1; product 8 has two in
// category 2.
inline rt::Json catalogue() {
    return rt::Json{{"open", true},
                    {"requests", true},
                    {"defaultDelivery", 5000},
                    {"freeOver", 0},
                    {"minOrder", 0},
                    {"delivery", {{"bgd", 3000}, {"bsr", 0}, {"dhk", nullptr}}},
                    {"phone", "07701234567"},
                    {"whatsapp", "07701234567"},
                    {"cities",
                     {{{"key", "bgd"}, {"names", {{"en", "Baghdad"}, {"ar", "بغداد"}}}},
                      {{"key", "bsr"}, {"names", {{"en", "Basra"}, {"ar", "البصرة"}}}},
                      {{"key", "dhk"}, {"names", {{"en", "Duhok"}, {"ar", "دهوك"}}}}}},
                    {"categories",
                     {{{"id", 1}, {"names", {{"en", "Filters"}, {"ar", "فلاتر"}}}, {"icon", "filter"}},
                      {{"id", 2}, {"names", {{"en", "Batteries"}, {"ar", "بطاريات"}}}, {"icon", "battery"}}}},
                    {"statuses",
                     {{{"id", 1}, {"names", {{"en", "Received"}, {"ar", "استلمنا"}}}, {"kind", "open"}, {"color", "#5B7FFF"}, {"sort", 1}},
                      {{"id", 2}, {"names", {{"en", "On the way"}, {"ar", "بالطريق"}}}, {"kind", "open"}, {"color", "#C2410C"}, {"sort", 2}},
                      {{"id", 3}, {"names", {{"en", "Delivered"}, {"ar", "توصلت"}}}, {"kind", "done"}, {"color", "#2FA46F"}, {"sort", 3}},
                      {{"id", 9}, {"names", {{"en", "Cancelled"}, {"ar", "ملغي"}}}, {"kind", "cancelled"}, {"color", "#888888"}, {"sort", 9}}}},
                    {"products", rt::Json::array({product(7, "Oil filter", 12000, 5), product(8, "Car battery 70Ah", 95000, 2, 2)})}};
}

inline rt::Json orderJson(const char* number, qint64 total, int status = 1, bool mayCancel = true) {
    static const char* names[] = {"", "Received", "On the way", "Delivered"};
    // An id outside 1 to 3 keeps its number but borrows the name "Received", so the array is not
    // read out of bounds. The empty first entry lets ids index it directly.
    const int known = status >= 1 && status <= 3 ? status : 1;
    return rt::Json{{"number", number},
                    {"status", {{"id", status}, {"names", {{"en", names[known]}}}, {"kind", status == 3 ? "done" : "open"}, {"color", "#5B7FFF"}}},
                    {"mayCancel", mayCancel},
                    {"itemsTotal", total},
                    {"delivery", 0},
                    {"total", total},
                    {"name", "Ali"},
                    {"phone", "07701234567"},
                    {"city", "bgd"},
                    {"address", "Street 1"},
                    {"placedAt", "2025-03-02T10:00:00Z"},
                    {"items", {{{"names", {{"en", "Oil filter"}}}, {"price", total}, {"qty", 1}}}},
                    {"events", {{{"names", {{"en", "Received"}}}, {"at", "2025-03-02T10:00:00Z"}}}}};
}

struct StoreRig : mtest::ScreenRig {
    explicit StoreRig(const char* lang = "en", bool member = true, bool withCar = true) : ScreenRig(lang) {
        if (member) h.service.user = {{"id", "u1"}, {"isGuest", false}, {"name", "Ali"}};
        // The lambdas hold `this` and build each answer from the field's current value, so a
        // changed field shows up at the next refresh without installing the route again.
        h.service.routes["GET /store"] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, shop); };
        h.service.routes["GET /me/orders"] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"data", orders}}); };
        h.service.routes["GET /me/part-requests"] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"data", asked}}); };
        h.service.routes["POST /me/orders"] = [this](const rt::HttpRequest& r) {
            const rt::Json body = rt::Json::parse(r.body.toStdString());
            // Recorded before any answer is chosen, so attempts that a test makes fail or refuses
            // are counted in `posts` too.
            posts.push_back(body);
            if (orderAnswer) return orderAnswer(body);
            return placed(body);
        };
        h.service.routes["POST /me/part-requests"] = [this](const rt::HttpRequest& r) {
            askBodies.push_back(r.body);
            return FakeAnswer::json(201, {{"id", 40}});
        };
        h.start();
        signIn();
        if (withCar) carOnService({{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}});
        h.run(h.app->refreshShop());
    }

    // Late requests answer 404 rather than reach members already gone.
    ~StoreRig() { h.service.routes.clear(); }

    const mer::ShopRepo& repo() { return h.app->shop(); }
    // The service takes the order once per idempotency key.
    FakeAnswer placed(const rt::Json& body) {
        const std::string key = body.value("key", "");
        // A repeated key skips this block and gets the stored order back, so a retry adds neither
        // a second order nor a new number.
        if (!taken.count(key)) {
            taken.insert(key);
            qint64 goods = 0;
            for (const auto& line : body["items"]) goods += line["price"].get<qint64>() * line["qty"].get<qint64>();
            // The key is already in `taken`, so the first order is MV100001. Delivery is folded
            // into the total: 2 × 12000 + 95000 + 3000 gives 122000.
            rt::Json order = orderJson(("MV10000" + std::to_string(taken.size())).c_str(), goods + body["delivery"].get<qint64>());
            // Newest first, as the list is served in this order.
            orders.insert(orders.begin(), order);
            byKey[key] = order;
        }
        return FakeAnswer::json(201, byKey[key]);
    }
    // Refreshes and pumps one frame, so a screen already open is rebuilt from the new document
    // when this returns.
    void setShop(rt::Json doc) {
        shop = std::move(doc);
        h.run(h.app->refreshShop());
        t.pump();
    }
    // Does not pump; a test that reads the screen afterwards has to do that itself.
    void cart(qint64 product, qint64 qty) { h.run(h.app->setCartQty(product, qty)); }
    QString shown(const char* key) { return t.text(find::byKey(QString::fromLatin1(key))); }
    bool has(const char* key) { return t.exists(find::byKey(QString::fromLatin1(key))); }
    void tapKey(const char* key) {
        t.tap(find::byKey(QString::fromLatin1(key)));
        t.pump();
    }
    // Moves time by a fixed 300 ms in six frames, so it returns even while an animation repeats,
    // and stays far below the order page's 45-second refresh.
    void settle() {
        for (int i = 0; i < 6; ++i) t.pump(rt::milliseconds(50));
    }

    rt::Json shop = catalogue();
    rt::Json orders = rt::Json::array();
    rt::Json asked = rt::Json::array();
    std::vector<rt::Json> posts;
    std::vector<QByteArray> askBodies;
    std::set<std::string> taken;
    std::map<std::string, rt::Json> byKey;
    // Empty by default, which sends posts to `placed`. A test's function may call `placed` itself
    // to take the order and still answer something else.
    std::function<FakeAnswer(const rt::Json&)> orderAnswer;
};

}  // namespace store_test
