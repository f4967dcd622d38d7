// Each repository against a scripted service on 127.0.0.1, over the real
// HTTP client.
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/directory/directory_images.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/store/shop_repo.h"
#include "runtime/clock.h"
#include "runtime/http_client.h"
#include "tests/core/market/market_test_support.h"
#include "tests/support/loopback_http_server.h"

#include <gtest/gtest.h>

#include <memory>

using namespace market_test;
using mtest::LoopbackHttpServer;
using mtest::RecordedRequest;
using mtest::ScriptedReply;

namespace {

// Assigning headers replaces any that withStatus had set, so the reply starts from the JSON
// content type alone. Whatever is in extra, such as an ETag, is appended after it.
ScriptedReply json(int status, QByteArray body, rt::HttpHeaders extra = {}) {
    ScriptedReply r = ScriptedReply::withStatus(status, std::move(body));
    r.headers = {{"Content-Type", "application/json"}};
    r.headers.append(extra);
    return r;
}

// Runs a real HTTP client against an in-process server. Member order matters: api is built from
// http and the server's address, and its configuration keeps a raw pointer to the client, so both
// must be declared before it and are destroyed after it. GoogleTest builds a new fixture per test,
// so stored values and recorded requests do not carry over.
struct Loopback : ::testing::Test {
    LoopbackHttpServer server;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    mer::ApiClient api{configFor(*http, server.url(q("/")).toString())};
    mer::MemoryKvStore kv;
    // Nothing here advances this clock, so two refreshes in one test happen at the same instant.
    rt::FakeClock clock{rt::utcTime(2025, 6, 1, 12)};

    // Compares the path in its percent-encoded form, so callers must write a slash inside an id as
    // %2F. The matches are copies, kept in the order the server lists them.
    std::vector<RecordedRequest> to(const QByteArray& method, const QByteArray& path) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path() == path) out.push_back(r);
        return out;
    }
};

}  // namespace

TEST_F(Loopback, ShopCatalogueAndAnOrderWhoseAnswerWasLost) {
    bool answerOrders = false;  // until then every order arrives and its answer never does
    // The flag is captured by reference, so flipping it later in the test changes the answers
    // without installing a new handler.
    server.setHandler([&answerOrders](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        if (r.method == "POST" && r.path() == "/api/v1/me/orders")
            return answerOrders ? json(201, R"({"number": "Q/7", "status": {"kind": "open"}, "total": 3000})")
                                : ScriptedReply::dropAfterRequest();
        // An empty optional leaves the request to the fallback, which is how the cancel call
        // further down gets its answer.
        if (r.path() != "/api/v1/store") return std::nullopt;
        // The quotes are part of the ETag value and must come back unchanged. A 304 carries no
        // catalogue, so the shop still being open afterwards shows that the earlier one was kept.
        if (r.header("If-None-Match") == "\"s1\"") return ScriptedReply::withStatus(304);
        return json(200, R"({"open": true, "products": [{"id": 7, "price": 1500, "available": 4, "names": {"en": "Bulb"}}]})",
                    {{"ETag", "\"s1\""}});
    });
    server.setFallback(json(200, R"({"data": []})"));

    mer::ShopRepo shop(api, kv, mer::directRun());
    rt::waitFor(shop.refresh());
    ASSERT_TRUE(shop.shop().open);
    rt::waitFor(shop.refresh());  // unchanged: 304
    EXPECT_EQ(to("GET", "/api/v1/store").back().header("If-None-Match"), "\"s1\"");
    // The configuration always supplies a token, so a missing header means that the repository
    // left it out for this call.
    EXPECT_TRUE(to("GET", "/api/v1/store").back().header("Authorization").isNull());
    EXPECT_TRUE(shop.shop().open);

    // Two at 1500 give the 3000 in the scripted order, within the 4 available.
    rt::waitFor(shop.setQty(7, 2));
    mer::ShopContact contact{{q("name"), q("Sara")}, {q("phone"), q("07701112222")}, {q("city"), q("bsr")},
                             {q("address"), q("Corniche")}};
    // The lost answer surfaces as an exception and leaves the cart at 2, so the same order can be
    // placed again. Only the answered attempt empties it.
    EXPECT_THROW(rt::waitFor(shop.place(0, contact, std::nullopt)), mer::NetworkException);
    EXPECT_EQ(shop.cartCount(), 2);
    answerOrders = true;
    const mer::ShopOrder order = rt::waitFor(shop.place(0, contact, std::nullopt));
    EXPECT_EQ(order.number, q("Q/7"));
    const auto posts = to("POST", "/api/v1/me/orders");
    // A lower bound, because a client may resend by itself when a connection drops. Extra sends
    // are fine as long as their bodies are identical.
    ASSERT_GE(posts.size(), 2u);
    for (const auto& p : posts) EXPECT_EQ(p.body, posts[0].body);  // one key: the service can tell it is one order
    // Equal bodies alone would also pass with an empty key, so its length is checked too.
    EXPECT_EQ(rt::parseJson(posts[0].body)["key"].get<std::string>().size(), 36u);
    EXPECT_EQ(posts[0].header("Authorization"), "Bearer tok-secret");
    EXPECT_EQ(shop.cartCount(), 0);

    rt::waitFor(shop.cancel(order));
    // The number Q/7 must stay a single path segment; with a bare slash this lookup would find
    // nothing.
    EXPECT_EQ(to("POST", "/api/v1/me/orders/Q%2F7/cancel").size(), 1u);
}

TEST_F(Loopback, AssistantPackReviewAndLamps) {
    server.on("/api/v1/ai/pack", json(200, R"({"locale": "en", "cases": [{"id": 1, "intent": "fix", "codes": ["P0301"], "answer": "Coil"}]})"));
    server.on("/api/v1/vehicles/v%2F1/ai/review", json(200, R"({"review": {"findings": [{"title": "Coil", "priority": "high"}]}, "used": 2, "limit": 5})"));
    server.on("/api/v1/vehicles/v%2F1/ai/lamps", json(200, R"({"lights": ["oil", "abs"], "sure": true, "used": 3, "limit": 5})"));
    mer::MemoryBlobStore blobs;
    mer::AssistantRepo ai(api, kv, clock);
    rt::waitFor(ai.refreshPack(blobs, q("en")));
    ASSERT_TRUE(ai.pack().about(q("P0301"), std::nullopt, std::nullopt, q("ice")));
    rt::waitFor(ai.refreshPack(blobs, q("en")));  // fresh: not fetched again
    EXPECT_EQ(to("GET", "/api/v1/ai/pack").size(), 1u);

    const auto review = rt::waitFor(ai.requestReview(q("v/1"), j(R"({"insights": []})")));
    ASSERT_TRUE(review);
    EXPECT_EQ(review->urgent().size(), 1u);
    // The count comes from the review's reply. The lamps reply says 3, so the later check shows
    // that each answer updates it.
    EXPECT_EQ(ai.access().used, 2);
    const auto reading = rt::waitFor(ai.lamps(q("v/1"), QByteArray("jpeg-bytes")));
    EXPECT_EQ(reading.lights, (QStringList{q("oil"), q("abs")}));
    EXPECT_TRUE(reading.sure);
    EXPECT_EQ(ai.access().used, 3);
    const auto upload = to("POST", "/api/v1/vehicles/v%2F1/ai/lamps");
    ASSERT_EQ(upload.size(), 1u);
    // Looks only for the part's header, since a multipart body also contains a boundary string.
    EXPECT_TRUE(upload[0].body.contains("name=\"photo\"; filename=\"cluster.jpg\""));
}

TEST_F(Loopback, DirectoryRefreshBannersAndRatings) {
    server.setHandler([](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        if (r.path() != "/api/v1/service-centers") return std::nullopt;
        if (r.header("If-None-Match") == "\"d1\"") return ScriptedReply::withStatus(304);
        return json(200, R"({"centers": [{"id": 12, "names": {"en": "North"}, "lat": 36.19, "lng": 44.01}]})", {{"ETag", "\"d1\""}});
    });
    server.on("/api/v1/banners", json(200, R"({"banners": [{"id": 3, "titles": {"en": "Oil week"}, "placements": ["centers"]}]})"));
    server.on("/api/v1/banners/3/view", ScriptedReply::withStatus(204));
    server.on("/api/v1/service-centers/12/rating", json(200, R"({"rating": {"average": 4.5, "count": 8}})"));
    mer::DirectoryRepo dir(api, kv, clock);
    EXPECT_TRUE(rt::waitFor(dir.refresh()));
    // The result tells whether anything changed: true for the first 200, false for the 304.
    EXPECT_FALSE(rt::waitFor(dir.refresh()));
    ASSERT_EQ(dir.directory().centers.size(), 1u);
    const auto shown = dir.bannersFor(q("centers"));
    ASSERT_EQ(shown.size(), 1u);
    rt::waitFor(dir.viewed(shown));
    rt::waitFor(dir.viewed(shown));
    const auto views = to("POST", "/api/v1/banners/3/view");
    // Two calls with the same banner produce one report.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0].header("Authorization").isNull());

    rt::waitFor(dir.rate(dir.directory().centers[0], 5, q("")));
    // No refresh runs in between, so the new average can only come from the reply to the rating.
    EXPECT_EQ(dir.directory().centers[0].average, 4.5);
    const auto put = to("PUT", "/api/v1/service-centers/12/rating");
    ASSERT_EQ(put.size(), 1u);
    // An exact comparison, so any additional field in the body fails it.
    EXPECT_EQ(put[0].body, R"({"stars":5})");
    EXPECT_EQ(put[0].header("Authorization"), "Bearer tok-secret");
}

TEST_F(Loopback, DirectoryPicturesAreUnsignedAndCapped) {
    server.on("/media/a/photo.jpg", ScriptedReply::ok(QByteArray(1000, 'a'), "image/jpeg"));
    server.on("/media/b/photo.jpg", ScriptedReply::ok(QByteArray(1000, 'b'), "image/jpeg"));
    ScriptedReply huge = ScriptedReply::ok(QByteArray(64 * 1024, 'x'), "image/jpeg");
    server.on("/media/huge.jpg", huge);
    ScriptedReply unsized = huge;
    unsized.contentLength = false;  // no announced size: the cap applies while reading
    server.on("/media/unsized.jpg", unsized);
    mer::MemoryBlobStore blobs;
    mer::DirectoryImages::Limits limits;
    // The 1000-byte pictures fit under this cap, while the 65536-byte ones exceed it with or
    // without an announced length.
    limits.maxDownloadBytes = 4096;
    mer::DirectoryImages images(api, blobs, limits);

    const auto a = rt::waitFor(images.load(server.url(q("/media/a/photo.jpg")).toString()));
    const auto b = rt::waitFor(images.load(q("/media/b/photo.jpg")));  // relative to the service
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->at(0), 'a');
    EXPECT_EQ(b->at(0), 'b');  // the same last segment is another picture
    EXPECT_EQ(blobs.blobs().size(), 2u);
    // An oversized picture yields an empty result instead of an exception, and the blob count
    // below stays at 2, so nothing of it is stored.
    EXPECT_FALSE(rt::waitFor(images.load(q("/media/huge.jpg"))));
    EXPECT_FALSE(rt::waitFor(images.load(q("/media/unsized.jpg"))));
    EXPECT_EQ(blobs.blobs().size(), 2u);
    // Without this the loop could pass by checking no requests at all.
    ASSERT_FALSE(server.requests().isEmpty());
    for (const auto& r : server.requests()) EXPECT_TRUE(r.header("Authorization").isNull()) << r.target.toStdString();
}

namespace {

// Each repository dropped while a request is out: when the answer comes it
// must touch nothing of the repository (the sanitizer runs would see it).
struct GoneWhileWaiting : ::testing::Test {
    rt::FakeClock clock;
    mtest::FakeHttpClient http{&clock};
    mer::ApiClient api{configFor(http)};
    mer::MemoryKvStore kv;
    std::vector<QString> escaped;
    GoneWhileWaiting() {
        rt::setEscapeHandler([this](const QString& what) { escaped.push_back(what); });
        // One body serves all the repositories' calls. The delay runs on the fake clock, so
        // answers stay pending until the test advances it.
        http.setFallback(mtest::FakeAnswer::json(200, j(R"({"data": [], "number": "N1", "available": true})")).after(std::chrono::seconds(1)));
    }
    // The escape handler is global and captures this fixture, so it is cleared before the members
    // are destroyed.
    ~GoneWhileWaiting() override { rt::setEscapeHandler({}); }
};

}  // namespace

TEST_F(GoneWhileWaiting, NothingIsTouchedAfterTheRepositoryIsGone) {
    {
        auto shop = std::make_unique<mer::ShopRepo>(api, kv, mer::directRun(), [] { FAIL() << "notified after the end"; });
        rt::spawn(shop->refreshMine());
        // The repository is passed as a parameter because parameters are copied into the coroutine
        // frame, whereas captures would die with the temporary lambda. The pointer is not used
        // after the co_await.
        rt::spawn([](mer::ShopRepo* r) -> rt::Task<void> {
            auto t = r->place(0, {}, std::nullopt);
            co_await std::move(t);
        }(shop.get()));
        auto ai = std::make_unique<mer::AssistantRepo>(api, kv, clock);
        rt::spawn([](mer::AssistantRepo* a) -> rt::Task<void> {
            auto t = a->refreshAccess();
            co_await std::move(t);
        }(ai.get()));
        auto dir = std::make_unique<mer::DirectoryRepo>(api, kv, clock);
        rt::spawn([](mer::DirectoryRepo* d) -> rt::Task<void> {
            auto t = d->refresh();
            co_await std::move(t);
        }(dir.get()));
    }
    // Taken once the repositories are destroyed but before any answer is due, so a late write
    // would show as a difference.
    const auto before = kv.values();
    // Five seconds is well past the one-second delay, so the pending answers fall due here.
    clock.advance(std::chrono::seconds(5));
    // Four calls were spawned; this keeps the test from passing with nothing sent.
    EXPECT_GE(http.requests().size(), 4);
    EXPECT_EQ(kv.values(), before);
}
