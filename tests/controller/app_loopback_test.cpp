// Start-up and one full sync pass over the real HTTP client against a
// loopback server with canned answers for every endpoint the pass calls.
#include "lib/core/catalog/catalog_sync.h"
#include "lib/controller/app_controller.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/http_client.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/feature_fakes.h"
#include "tests/support/loopback_http_server.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrlQuery>
#include <map>

namespace {

using mtest::RecordedRequest;
using mtest::ScriptedReply;

// The reply starts as a 200 and its status is overwritten afterwards, so a canned answer keeps the
// JSON content type whatever status the caller asks for.
ScriptedReply json(const rt::Json& body, int status = 200) {
    ScriptedReply r = ScriptedReply::ok(QByteArray::fromStdString(body.dump()), "application/json");
    r.status = status;
    return r;
}

// Order matters here: the handler is in place and the server's address is stored before init runs,
// and the stored values are read only after the pass has run to its end. The token is followed the
// whole way, from the registration reply to the Authorization header of the vehicles request and
// into the secret file.
TEST(AppLoopback, InitAndAFullPassStoreWhatTheServiceSent) {
    QTemporaryDir dir;
    mtest::LoopbackHttpServer server;
    std::map<QByteArray, int> seen;
    QByteArray vehiclesAuth;
    server.setHandler([&](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        const QByteArray path = r.path();
        // The key leaves out the query, so every page of the events request counts under one line;
        // the query itself is read from `target`, where it still stands.
        const QByteArray line = r.method + ' ' + path;
        // Counted before an answer is picked, so a request with no canned answer is counted too.
        ++seen[line];
        if (line == "POST /api/v1/devices/register")
            return json({{"token", "guest-token"}, {"user", {{"id", "g1"}, {"isGuest", true}}}});
        if (line == "GET /api/v1/health") return json({{"ok", true}, {"simEnabled", true}});
        if (line == "GET /api/v1/catalog/manifest") return ScriptedReply::withStatus(404);
        if (line == "GET /api/v1/service-centers") return json({{"centers", rt::Json::array()}});
        if (line == "GET /api/v1/banners") return json({{"banners", rt::Json::array()}});
        if (line == "GET /api/v1/store") return ScriptedReply::withStatus(404);
        if (line == "GET /api/v1/vehicles") {
            vehiclesAuth = r.header("authorization");
            return json({{"data", rt::Json::array({{{"id", "car-1"}, {"nickname", "White"}, {"usageCountry", "IQ"}}})}});
        }
        if (line == "GET /api/v1/vehicles/car-1/log") return json({{"data", rt::Json::array()}, {"cursor", 0}});
        if (line == "GET /api/v1/vehicles/car-1/events") {
            const QUrlQuery q(QUrl(QString::fromLatin1(r.target)));
            // Paging has to end. With after=0 the two events and cursor 2 go out; a request with
            // after=2, or with no `after` at all, gets an empty page.
            if (q.queryItemValue("after") != "0") return json({{"data", rt::Json::array()}});
            return json({{"data", rt::Json::array({{{"id", "ev1"}, {"seq", 1}, {"type", "dtc"}, {"code", "P0300"}},
                                                   {{"id", "ev2"}, {"seq", 2}, {"type", "reading"}}})},
                         {"cursor", 2},
                         {"provider", {{"key", "simulator"}, {"status", "ok"}}}});
        }
        if (line == "GET /api/v1/me/center-ratings") return json({{"data", rt::Json::array()}});
        return std::nullopt;
    });

    mer::MemoryKvStore kv;
    mer::FileBlobStore blobs(dir.path());
    mer::FileSecretStore secrets(dir.filePath("secrets.json"));
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    // The controller learns the server's address from this preference, so it is stored before the
    // controller exists. The same text is expected under state.serverUrl at the end.
    rt::waitFor(kv.setString("prefs.serverUrl", server.url("").toString()));

    mtest::QuietWiring wiring;
    mtest::ListedLanguages languages({"ar-IQ"});
    mer::AppController app(wiring.deps(blobs, kv, secrets, *http, rt::Clock::system(), languages));
    int notified = 0;
    app.addListener([&] { ++notified; });

    // These tasks wait for real sockets and a worker thread, so they run live on the system clock
    // and not on a fake one.
    mer::sim::runLive(app.init());
    mer::sim::runLive(app.catalogSync().load());
    EXPECT_GE(notified, 1);
    mer::sim::runLive(app.syncAll());

    EXPECT_FALSE(app.syncError()) << app.syncError()->toStdString();
    EXPECT_TRUE(app.online());
    // One registration must serve both init and the pass; a second would mean that the first token
    // was not reused.
    EXPECT_EQ(seen["POST /api/v1/devices/register"], 1);
    EXPECT_EQ(vehiclesAuth, "Bearer guest-token");
    for (const char* line : {"GET /api/v1/health", "GET /api/v1/catalog/manifest", "GET /api/v1/vehicles",
                             "GET /api/v1/vehicles/car-1/log", "GET /api/v1/vehicles/car-1/events"})
        EXPECT_GE(seen[line], 1) << line;

    // What is kept afterwards.
    const auto garage = kv.getJson("garage.vehicles");
    ASSERT_TRUE(garage && garage->is_array() && garage->size() == 1);
    EXPECT_EQ((*garage)[0]["id"], "car-1");
    EXPECT_EQ((*garage)[0]["nickname"], "White");
    // The service's row has no `_dirty` field. The kept row gains it as false, since nothing in it
    // was changed on the device.
    EXPECT_EQ((*garage)[0]["_dirty"], false);
    EXPECT_EQ(kv.getString("garage.current"), "car-1");
    const auto events = kv.getJson("events.car-1");
    ASSERT_TRUE(events);
    EXPECT_EQ((*events)["cursor"], 2);
    EXPECT_EQ((*events)["events"].size(), 2u);
    EXPECT_EQ((*events)["provider"]["key"], "simulator");
    EXPECT_EQ(kv.getString("state.simEnabled"), "1");
    EXPECT_TRUE(kv.getString("state.lastDataSyncAt"));
    EXPECT_EQ(kv.getString("state.serverUrl"), server.url("").toString());
    EXPECT_EQ(kv.getJson("auth.user").value_or(rt::Json())["id"], "g1");
    EXPECT_EQ(secrets.readNow("auth.token"), "guest-token");
    // The token belongs in the secret store alone, so each value of the plain store is searched
    // for it, whatever its key.
    for (const auto& [k, v] : kv.values()) EXPECT_FALSE(v.contains("guest-token")) << k.toStdString();
    ASSERT_TRUE(app.currentFeed());
    // Two events were stored, but only ev1, the dtc with code P0300, counts as an alert; ev2 is a
    // reading.
    EXPECT_EQ(app.currentFeed()->activeAlerts().size(), 1u);
    EXPECT_EQ(app.linkState(), mer::LinkState::ok);
}

}  // namespace
