// The store repository over a fake service: catalogue refresh with its ETag,
// the cart kept within stock, and placing orders with one idempotency key
// per attempt.
#include "lib/core/storage/kv_store.h"
#include "lib/core/store/shop_repo.h"
#include "tests/core/market/market_test_support.h"

#include <gtest/gtest.h>

using namespace market_test;
using mer::ApiException;
using mer::CartLine;
using mer::NetworkException;
using mer::ShopContact;
using mer::ShopRepo;
using mtest::FakeAnswer;

namespace {

const char* kCatalogue = R"({"open": true, "requests": true, "defaultDelivery": 3000,
  "products": [
    {"id": 7, "price": 1000, "available": 3, "names": {"en": "Filter"}},
    {"id": 8, "price": 2500, "available": 10, "names": {"en": "Wiper"}}
  ]})";

struct ShopRepoTest : ::testing::Test {
    FakeApi fake;
    mer::MemoryKvStore kv;
    int notified = 0;
    int authedRuns = 0;
    int keys = 0;
    ShopRepo repo{fake.api, kv,
                  [this](mer::AuthedRequest call) -> rt::Task<void> {
                      ++authedRuns;
                      co_await call();
                  },
                  [this] { ++notified; }, [this] { return QStringLiteral("key-%1").arg(++keys); }};

    void store(const char* key, const QString& text) { rt::waitFor(kv.setString(q(key), text)); }
    void storeCatalogue(const char* json = kCatalogue) {
        store("shop.json", q(json));
        repo.load();
    }
    void setCart(const char* json) { store("shop.cart", q(json)); }
    std::string stored(const char* key) const { return kv.getString(q(key)).value_or(q("<none>")).toStdString(); }
    int posts(const QString& path) const {
        int n = 0;
        for (const auto& r : fake.http.requestsTo(path))
            if (r.method == "POST") ++n;
        return n;
    }
    std::vector<rt::Json> orderBodies() const {
        std::vector<rt::Json> out;
        for (const auto& r : fake.http.requestsTo(q("/api/v1/me/orders")))
            if (r.method == "POST") out.push_back(bodyOf(r));
        return out;
    }
    ShopContact contact() const {
        return {{q("name"), q("Ali")}, {q("phone"), q("07701234567")}, {q("city"), q("bgd")}, {q("address"), q("Street 1")},
                {q("area"), q("  ")}};
    }
};

}  // namespace

TEST_F(ShopRepoTest, RefreshSendsTheETagAndA304KeepsEverything) {
    store("shop.json", q(kCatalogue));
    store("shop.etag", q("\"v1\""));
    repo.load();
    fake.http.on("GET", q("/api/v1/store"), FakeAnswer::status(304));
    rt::waitFor(repo.refresh());
    ASSERT_EQ(fake.http.requests().size(), 1);
    EXPECT_EQ(headerOf(fake.http.requests()[0], "If-None-Match"), q("\"v1\""));
    EXPECT_FALSE(headerOf(fake.http.requests()[0], "Authorization").has_value());
    EXPECT_TRUE(repo.shop().open);
    EXPECT_EQ(stored("shop.json"), kCatalogue);
    EXPECT_EQ(stored("shop.etag"), "\"v1\"");
    EXPECT_EQ(notified, 0);
}

TEST_F(ShopRepoTest, RefreshOutcomes) {
    struct Row {
        const char* name;
        FakeAnswer answer;
        bool open;             // in memory afterwards
        std::string json;      // stored afterwards
        std::string etag;
        int notified;
    } rows[] = {
        {"200 with an ETag", FakeAnswer::status(200, R"({"open": false, "x": 1})", {{"ETag", "\"v2\""}}), false,
         R"({"open": false, "x": 1})", "\"v2\"", 1},
        {"200 without an ETag keeps the old tag", FakeAnswer::status(200, R"({"open": true})"), true,
         R"({"open": true})", "\"v1\"", 1},
        {"404 closes in memory only", FakeAnswer::status(404), false, kCatalogue, "\"v1\"", 0},
        {"500 changes nothing", FakeAnswer::status(500), true, kCatalogue, "\"v1\"", 0},
        {"no network changes nothing", FakeAnswer::fail(q("connection_refused")), true, kCatalogue, "\"v1\"", 0},
        {"a body that is not JSON changes nothing", FakeAnswer::status(200, "<html>"), true, kCatalogue, "\"v1\"", 0},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        mer::MemoryKvStore freshKv;
        rt::waitFor(freshKv.setString(q("shop.json"), q(kCatalogue)));
        rt::waitFor(freshKv.setString(q("shop.etag"), q("\"v1\"")));
        FakeApi api;
        int n = 0;
        ShopRepo r2(api.api, freshKv, mer::directRun(), [&n] { ++n; });
        r2.load();
        api.http.on("GET", q("/api/v1/store"), r.answer);
        EXPECT_NO_THROW(rt::waitFor(r2.refresh()));
        EXPECT_EQ(r2.shop().open, r.open);
        EXPECT_EQ(freshKv.getString(q("shop.json")).value_or(q("")).toStdString(), r.json);
        EXPECT_EQ(freshKv.getString(q("shop.etag")).value_or(q("")).toStdString(), r.etag);
        EXPECT_EQ(n, r.notified);
        // After a 404 the next start shows the stored catalogue again.
        r2.load();
        EXPECT_EQ(r2.shop().open, mer::Shop::of(j(r.json)).open);
    }
}

TEST_F(ShopRepoTest, RefreshMineStopsAtTheFirstFailure) {
    store("shop.orders", q(R"([{"number": "A1"}, {"number": 5}])"));
    store("shop.asked", q(R"([{"id": 1, "what": "mirror"}])"));
    repo.load();
    ASSERT_EQ(repo.orders().size(), 1u);
    fake.http.on("GET", q("/api/v1/me/orders"), FakeAnswer::json(403, j(R"({"error": {"code": "forbidden"}})")));
    EXPECT_NO_THROW(rt::waitFor(repo.refreshMine()));
    EXPECT_TRUE(fake.http.requestsTo(q("/api/v1/me/part-requests")).isEmpty());
    EXPECT_EQ(repo.orders().size(), 1u);
    EXPECT_EQ(repo.asked().size(), 1u);
    EXPECT_EQ(notified, 0);
}

TEST_F(ShopRepoTest, RefreshMineKeepsTheRawLists) {
    fake.http.on("GET", q("/api/v1/me/orders"), FakeAnswer::json(200, j(R"({"data": [{"number": "A1"}, {"x": 1}]})")));
    fake.http.on("GET", q("/api/v1/me/part-requests"), FakeAnswer::json(200, j(R"({})")));
    rt::waitFor(repo.refreshMine());
    EXPECT_EQ(authedRuns, 2);
    EXPECT_EQ(repo.orders().size(), 1u);
    EXPECT_EQ(stored("shop.orders"), R"([{"number":"A1"},{"x":1}])");
    EXPECT_EQ(stored("shop.asked"), "[]");
    EXPECT_EQ(notified, 1);
}

TEST_F(ShopRepoTest, SetQtyKeepsTheCartWithinStock) {
    storeCatalogue();
    struct Step {
        qint64 product;
        qint64 qty;
        const char* cart;
    } steps[] = {
        {7, 5, R"([{"p":7,"q":3}])"},              // cut to the stock
        {8, 2, R"([{"p":7,"q":3},{"p":8,"q":2}])"},
        {7, 1, R"([{"p":7,"q":1},{"p":8,"q":2}])"}, // replaced in place
        {7, 0, R"([{"p":8,"q":2}])"},              // removed
        {8, -4, R"([])"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.product) + " x " + std::to_string(s.qty));
        rt::waitFor(repo.setQty(s.product, s.qty));
        EXPECT_EQ(stored("shop.cart"), s.cart);
    }
    // A product not in the catalogue can only be removed.
    setCart(R"([{"p":9,"q":4},{"p":8,"q":1}])");
    rt::waitFor(repo.setQty(9, 2));
    EXPECT_EQ(stored("shop.cart"), R"([{"p":8,"q":1}])");
}

TEST_F(ShopRepoTest, ItemsGoodsCountAndSettle) {
    store("shop.asked", q(R"([{"id": 3, "what": "mirror", "status": "priced", "price": 9000, "qty": 2},
                             {"id": 4, "what": "lamp", "status": "new"}])"));
    storeCatalogue();
    // 9 left the catalogue; 7 holds more than its stock of 3; request 4 is not buyable.
    setCart(R"([{"p":9,"q":1},{"p":7,"q":5},{"r":3,"q":1},{"r":4,"q":1},{"p":8,"q":2}])");
    const auto items = repo.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].product->id, 7);
    EXPECT_EQ(items[0].qty, 5);
    EXPECT_EQ(items[0].max, 3);
    EXPECT_EQ(items[1].request->id, 3);
    EXPECT_EQ(items[1].qty, 2);  // the request's own quantity, not the stored one
    EXPECT_EQ(repo.goods(), 2 * 9000 + 2 * 2500);  // the line above its stock is left out
    EXPECT_EQ(repo.cartCount(), 5 + 2 + 2);
    EXPECT_EQ(repo.qtyOf(9), 1);
    EXPECT_EQ(repo.qtyOf(1), 0);

    EXPECT_TRUE(rt::waitFor(repo.settle()));
    EXPECT_EQ(stored("shop.cart"), R"([{"p":7,"q":3},{"r":3,"q":1},{"p":8,"q":2}])");
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(rt::waitFor(repo.settle()));
    EXPECT_EQ(notified, 1);
}

TEST_F(ShopRepoTest, RequestLines) {
    store("shop.asked", q(R"([{"id": 3, "what": "mirror", "status": "priced", "price": 9000, "qty": 2}])"));
    storeCatalogue();
    const auto request = repo.asked().front();
    rt::waitFor(repo.addRequest(request));
    rt::waitFor(repo.addRequest(request));
    EXPECT_EQ(stored("shop.cart"), R"([{"r":3,"q":2}])");
    ASSERT_EQ(repo.items().size(), 1u);
    rt::waitFor(repo.removeLine(repo.items().front()));
    EXPECT_EQ(stored("shop.cart"), "[]");

    // Once the request is no longer priced it drops out of the items at once.
    rt::waitFor(repo.addRequest(request));
    store("shop.asked", q(R"([{"id": 3, "what": "mirror", "status": "ordered", "price": 9000, "qty": 2}])"));
    repo.load();
    EXPECT_TRUE(repo.items().empty());
    EXPECT_EQ(stored("shop.cart"), R"([{"r":3,"q":2}])");
}

TEST_F(ShopRepoTest, PlaceSendsTheOrderBody) {
    storeCatalogue();
    setCart(R"([{"p":7,"q":2}])");
    fake.http.on("POST", q("/api/v1/me/orders"), FakeAnswer::json(201, j(R"({"number": "N-1", "status": {"kind": "open"}})")));
    fake.http.on("GET", q("/api/v1/me/orders"), FakeAnswer::status(500));
    fake.http.on("GET", q("/api/v1/store"), FakeAnswer::status(304));
    int notifiedWhenOrderHeads = -1;
    ShopRepo* r = &repo;
    ShopRepo second(fake.api, kv, mer::directRun(), [&] {
        if (!r->orders().empty()) notifiedWhenOrderHeads = 1;
    }, [] { return q("k-1"); });
    second.load();
    r = &second;
    const auto order = rt::waitFor(second.place(3000, contact(), q("veh-1")));
    EXPECT_EQ(order.number, q("N-1"));
    ASSERT_EQ(orderBodies().size(), 1u);
    EXPECT_EQ(dump(orderBodies()[0]),
              R"({"key":"k-1","items":[{"productId":7,"qty":2,"price":1000}],"delivery":3000,"name":"Ali",)"
              R"("phone":"07701234567","phone2":null,"city":"bgd","area":null,"address":"Street 1","note":null,"vehicleId":"veh-1"})");
    EXPECT_EQ(stored("shop.try"), "<none>");
    EXPECT_EQ(stored("shop.cart"), "[]");
    EXPECT_EQ(stored("shop.contact"), R"({"address":"Street 1","area":"  ","city":"bgd","name":"Ali","phone":"07701234567"})");
    ASSERT_EQ(second.orders().size(), 1u);  // heads the list although the refresh failed
    EXPECT_EQ(notifiedWhenOrderHeads, 1);
    EXPECT_EQ(second.contact().at(q("city")), q("bgd"));
}

TEST_F(ShopRepoTest, TheKeyOutlivesEveryAnswerThatMayHaveBeenTaken) {
    storeCatalogue();
    setCart(R"([{"p":7,"q":1}])");
    fake.http.on("GET", q("/api/v1/store"), FakeAnswer::status(304));
    fake.http.on("GET", q("/api/v1/me/orders"), FakeAnswer::status(304));
    struct Attempt {
        const char* name;
        FakeAnswer answer;
        bool apiFailure;
        int keyUsed;  // which made key the POST carried
    } attempts[] = {
        {"answer lost", FakeAnswer::fail(q("connection_closed")), false, 1},
        {"time-out", FakeAnswer::fail(q("timeout")), false, 1},
        {"server error", FakeAnswer::json(503, j(R"({"error": {"code": "server_error"}})")), true, 1},
        {"rate limited", FakeAnswer::json(429, j(R"({"error": {"code": "rate_limited"}})")), true, 1},
        {"an answer that is no order", FakeAnswer::json(200, j(R"({"ok": true})")), false, 1},
        {"definite refusal", FakeAnswer::json(422, j(R"({"error": {"code": "validation_failed"}})")), true, 1},
        {"after the refusal a new key", FakeAnswer::fail(q("connection_closed")), false, 2},
    };
    for (Attempt& a : attempts) {
        SCOPED_TRACE(a.name);
        fake.http.on("POST", q("/api/v1/me/orders"), a.answer, 1);
        bool threw = false;
        try {
            rt::waitFor(repo.place(3000, contact(), std::nullopt));
        } catch (const ApiException&) {
            threw = a.apiFailure;
        } catch (const std::exception&) {
            threw = !a.apiFailure;
        }
        EXPECT_TRUE(threw);
        ASSERT_FALSE(orderBodies().empty());
        EXPECT_EQ(dump(orderBodies().back()["key"]), "\"key-" + std::to_string(a.keyUsed) + "\"");
        EXPECT_EQ(stored("shop.cart"), R"([{"p":7,"q":1}])");  // the cart survives every failure
    }
    // Changing the content makes a new key.
    fake.http.on("POST", q("/api/v1/me/orders"), FakeAnswer::fail(q("connection_closed")), 1);
    rt::waitFor(repo.setQty(7, 2));
    EXPECT_THROW(rt::waitFor(repo.place(3000, contact(), std::nullopt)), NetworkException);
    EXPECT_EQ(dump(orderBodies().back()["key"]), "\"key-3\"");
    // The order finally goes through with the key of its attempt.
    fake.http.on("POST", q("/api/v1/me/orders"), FakeAnswer::json(201, j(R"({"number": "N-9"})")), 1);
    EXPECT_EQ(rt::waitFor(repo.place(3000, contact(), std::nullopt)).number, q("N-9"));
    EXPECT_EQ(dump(orderBodies().back()["key"]), "\"key-3\"");
    EXPECT_EQ(stored("shop.try"), "<none>");
}

TEST_F(ShopRepoTest, TheWrappersRepeatSendsTheSameKey) {
    storeCatalogue();
    setCart(R"([{"p":8,"q":1}])");
    fake.http.on("POST", q("/api/v1/me/orders"), FakeAnswer::json(401, j(R"({"error": {"code": "unauthenticated"}})")), 1);
    fake.http.on("POST", q("/api/v1/me/orders"), FakeAnswer::json(201, j(R"({"number": "N-2"})")), 1);
    ShopRepo retrying(fake.api, kv, [](mer::AuthedRequest call) -> rt::Task<void> {
        bool done = false;
        try {
            co_await call();
            done = true;
        } catch (const ApiException& e) {
            if (e.code() != u"unauthenticated") throw;
        }
        if (!done) co_await call();  // registered again: the very same call once more
    });
    retrying.load();
    rt::waitFor(retrying.place(0, contact(), std::nullopt));
    const auto bodies = orderBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(dump(bodies[0]), dump(bodies[1]));
}

TEST_F(ShopRepoTest, AStoreChangeSettlesTheCartBeforeTheCallerHears) {
    storeCatalogue();
    setCart(R"([{"p":7,"q":3},{"p":8,"q":1}])");
    fake.http.on("POST", q("/api/v1/me/orders"), FakeAnswer::json(409, j(R"({"error": {"code": "store_changed"}})")));
    fake.http.on("GET", q("/api/v1/store"), FakeAnswer::status(200, R"({"open": true, "products": [
        {"id": 7, "price": 1000, "available": 1, "names": {"en": "Filter"}}]})"));
    fake.http.on("GET", q("/api/v1/me/orders"), FakeAnswer::json(200, j(R"({"data": []})")));
    fake.http.on("GET", q("/api/v1/me/part-requests"), FakeAnswer::json(200, j(R"({"data": []})")));
    const auto failure = failureOf<ApiException>(repo.place(3000, contact(), std::nullopt));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), q("store_changed"));
    EXPECT_EQ(stored("shop.cart"), R"([{"p":7,"q":1}])");
    EXPECT_EQ(stored("shop.try"), "<none>");
}

TEST_F(ShopRepoTest, AskCancelAndForget) {
    fake.http.on("GET", q("/api/v1/me/orders"), FakeAnswer::json(200, j(R"({"data": []})")));
    fake.http.on("GET", q("/api/v1/me/part-requests"), FakeAnswer::json(200, j(R"({"data": []})")));
    fake.http.setFallback(FakeAnswer::json(200, j("{}")));

    rt::waitFor(repo.ask(q("mirror"), 2, std::nullopt, std::nullopt, std::nullopt));
    auto sent = fake.http.requestsTo(q("/api/v1/me/part-requests"));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(rt::dumpJson(bodyOf(sent[0])), R"({"key":"key-1","what":"mirror","note":null,"qty":2,"vehicleId":null})");

    rt::waitFor(repo.ask(q("lamp"), 1, std::nullopt, std::nullopt, QByteArray("\xFF\xD8jpeg")));
    sent = fake.http.requestsTo(q("/api/v1/me/part-requests"));
    const rt::HttpRequest* upload = nullptr;
    for (const auto& r : sent)
        if (r.method == "POST" && r.body.contains("part.jpg")) upload = &r;
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->body.contains("name=\"photo\"; filename=\"part.jpg\""));
    EXPECT_TRUE(upload->body.contains("name=\"key\""));
    EXPECT_TRUE(upload->body.contains("key-2"));
    EXPECT_FALSE(upload->body.contains("name=\"note\""));
    EXPECT_FALSE(upload->body.contains("name=\"vehicleId\""));

    // Ids and order numbers are path segments, encoded.
    mer::ShopOrder order;
    order.number = q("A/12 ?");
    rt::waitFor(repo.cancel(order));
    bool seen = false;
    for (const auto& r : fake.http.requests())
        if (wirePath(r) == q("/api/v1/me/orders/A%2F12%20%3F/cancel")) seen = true;
    EXPECT_TRUE(seen);
    mer::PartRequest request;
    request.id = 44;
    rt::waitFor(repo.cancelRequest(request));
    EXPECT_EQ(posts(q("/api/v1/me/part-requests/44/cancel")), 1);
    mer::ShopOrder dot;
    dot.number = q("..");
    EXPECT_THROW(rt::waitFor(repo.cancel(dot)), std::invalid_argument);

    store("shop.json", q(kCatalogue));
    store("shop.etag", q("e"));
    for (const char* k : {"shop.orders", "shop.asked", "shop.cart", "shop.contact", "shop.try"}) store(k, q("[]"));
    repo.load();
    rt::waitFor(repo.forget());
    for (const char* k : {"shop.orders", "shop.asked", "shop.cart", "shop.contact", "shop.try"}) EXPECT_EQ(stored(k), "<none>") << k;
    EXPECT_EQ(stored("shop.json"), kCatalogue);
    EXPECT_EQ(stored("shop.etag"), "e");
    EXPECT_TRUE(repo.shop().open);
}
