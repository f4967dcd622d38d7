// The scan outbox and the guide refresh over real HTTP: the Qt client, the
// service client and a scripted server on the loopback interface.
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace diagnosis_wire_test {

using mtest::RecordedRequest;
using mtest::ScriptedReply;

// The order of the members matters: the address comes from the server, and the service client
// holds a plain pointer to the HTTP client. Destruction runs backwards, so the service client goes
// before what it points to.
struct WireTest : ::testing::Test {
    mtest::LoopbackHttpServer server;
    QString base = server.url(QStringLiteral("/")).toString();
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    mer::ApiClient api{mer::ApiClient::Config{.client = http.get(),
                                              .serverUrl = [this] { return base; },
                                              .token = [] { return std::optional<QString>(QStringLiteral("tok-1")); },
                                              .locale = [] { return QStringLiteral("en"); },
                                              .region = [] { return std::optional<QString>(); }}};
    mer::MemoryKvStore kv;

    // Being static, this can be called from the handler lambdas that capture nothing.
    static ScriptedReply json(int status, QByteArray body) {
        ScriptedReply r = ScriptedReply::withStatus(status, std::move(body));
        r.headers.push_back({"Content-Type", "application/json"});
        return r;
    }
};

// Three queued reports meet three fates in one flush: accepted, refused for good, and kept for
// later.
TEST_F(WireTest, OutboxSendsRefusesAndKeepsOverHttp) {
    mer::CarScansRepo repo{api, kv};
    for (const char* id : {"r1", "r2", "r3"}) {
        rt::Json body = rt::Json::object();
        body["id"] = id;
        body["codes"] = rt::Json::array();
        rt::waitFor(repo.queue(QStringLiteral("car 1"), body));
    }
    // The reply is chosen by the id in the body, so the outcome of each report does not depend on
    // the order of sending.
    server.setHandler([](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        const rt::Json body = rt::parseJson(r.body);
        const std::string id = body["id"].get<std::string>();
        if (id == "r1") return json(201, R"({"ok": true})");
        if (id == "r2") return json(422, R"({"error": {"code": "validation_failed", "message": "bad scan"}})");
        return json(503, "{}");
    });
    EXPECT_TRUE(rt::waitFor(repo.flush(mer::directRun())));
    // Three reports make three requests, so the 503 is not retried within the same flush, and the
    // refused r2 does not stop r3 from being sent.
    ASSERT_EQ(server.requests().size(), 3);
    const RecordedRequest& first = server.requests()[0];
    EXPECT_EQ(first.method, "POST");
    // The space in the vehicle id has to be encoded as %20 to form a valid path.
    EXPECT_EQ(first.target, "/api/v1/vehicles/car%201/scans");
    EXPECT_EQ(first.header("Authorization"), "Bearer tok-1");
    // Both sides are parsed first, so key order and spacing do not matter.
    EXPECT_EQ(rt::parseJson(first.body), rt::parseJson(std::string_view(R"({"id": "r1", "codes": []})")));
    EXPECT_EQ(repo.reportState(QStringLiteral("r1")), mer::ReportState::sent);
    EXPECT_EQ(repo.reportState(QStringLiteral("r2")), mer::ReportState::refused);
    EXPECT_EQ(repo.reportState(QStringLiteral("r3")), mer::ReportState::waiting);
    EXPECT_TRUE(repo.waiting());

    server.setHandler([](const RecordedRequest&) -> std::optional<ScriptedReply> { return json(200, "{}"); });
    EXPECT_TRUE(rt::waitFor(repo.flush(mer::directRun())));
    // The count rises from 3 to 4: r3 alone is sent again, while r1 and the refused r2 have left
    // the queue.
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_FALSE(repo.waiting());
    EXPECT_EQ(repo.reportState(QStringLiteral("r3")), mer::ReportState::sent);

    // The server gone: the failure reaches the caller and the report stays.
    rt::waitFor(repo.queue(QStringLiteral("car 1"), rt::parseJson(std::string_view(R"({"id": "r4"})"))));
    server.setHandler([](const RecordedRequest&) -> std::optional<ScriptedReply> { return ScriptedReply::dropAfterRequest(); });
    // A dropped connection throws, whereas the 503 above did not, so callers of flush must expect
    // both outcomes.
    EXPECT_THROW(rt::waitFor(repo.flush(mer::directRun())), mer::NetworkException);
    EXPECT_EQ(repo.reportState(QStringLiteral("r4")), mer::ReportState::waiting);
}

TEST_F(WireTest, GuideRefreshWithEntityTag) {
    mer::GuideRepo repo{api, kv};
    const QByteArray doc = R"({"reviewed": true, "lights": [{"id": "oil", "text": {"en": {"name": "Oil"}}}]})";
    server.setHandler([&doc](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        if (r.path() != "/api/v1/diagnostics/guide") return ScriptedReply::withStatus(404);
        // The server answers 304 only if its tag comes back exactly, quotation marks included.
        if (r.header("If-None-Match") == "\"g1\"") return ScriptedReply::withStatus(304);
        ScriptedReply reply = json(200, doc);
        reply.headers.push_back({"ETag", "\"g1\""});
        return reply;
    });
    EXPECT_TRUE(rt::waitFor(repo.refresh()));
    ASSERT_EQ(server.requests().size(), 1);
    // A null value means the header was absent, not empty. The first request has no guide to vouch
    // for and so sends no tag.
    EXPECT_TRUE(server.requests()[0].header("If-None-Match").isNull());
    // The client is configured with a token, yet the guide is fetched without it; the scan upload
    // does send it.
    EXPECT_TRUE(server.requests()[0].header("Authorization").isNull());
    // The document has no French text, so the name comes from the English one.
    EXPECT_EQ(repo.guide().lights.at(0).name(QStringLiteral("fr")), QStringLiteral("Oil"));
    EXPECT_EQ(kv.getString(QStringLiteral("guide.json")), QString::fromUtf8(doc));
    EXPECT_EQ(kv.getString(QStringLiteral("guide.etag")), QStringLiteral("\"g1\""));

    EXPECT_FALSE(rt::waitFor(repo.refresh()));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].header("If-None-Match"), "\"g1\"");

    // A restart reads the kept document back.
    mer::GuideRepo again{api, kv};
    // The second repository shares only the store with the first, and load makes no request. The
    // flag is false by default, so finding it true shows that the kept document was read.
    again.load();
    EXPECT_TRUE(again.guide().reviewed);
}

}  // namespace diagnosis_wire_test
