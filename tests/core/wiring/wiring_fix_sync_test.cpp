// Community placement fixes against a service on the loopback interface,
// through the real API client: downloading with the entity tag, the 30-minute
// pause, the stored copy, what a body may hold, the report body and address,
// the service's errors, and who may report.
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/wiring/wiring_fix_sync.h"
#include "runtime/clock.h"
#include "tests/support/loopback_http_server.h"

#include <gtest/gtest.h>

namespace wiring_fix_sync_test {

using mer::wiring::WiringBook;
using mer::wiring::WiringCar;
using mer::wiring::WiringFix;
using mer::wiring::WiringFixSync;
using rt::Json;

// Doubles as the service's reply and as the expected stored text. The second entry has only model
// and part, so the tests can see how absent years and zone come out.
QByteArray twoFixes() {
    return R"({"fixes": [{"model": "m1", "part": "battery", "years": [2012, 2016], "zone": "trunk"},
                          {"model": "m2", "part": "relay"}]})";
}

// Each test gets its own server, store and clock, but WiringFixSync keeps static state that
// outlives the fixture, so it is reset both before and after every test.
class WiringFixSyncTest : public ::testing::Test {
public:
    WiringFixSyncTest() {
        WiringFixSync::resetForTests();
        // The handler reads failure, etag and body when a request arrives, so a test can change
        // them between calls. A set failure wins over everything else, then a matching tag gives
        // 304, then the full body is sent.
        server.setHandler([this](const mtest::RecordedRequest& r) -> std::optional<mtest::ScriptedReply> {
            if (r.path() == "/api/v1/wiring/fixes" && r.method == "GET") {
                if (failure) return *failure;
                if (!etag.isEmpty() && r.header("if-none-match") == etag) return mtest::ScriptedReply::withStatus(304);
                mtest::ScriptedReply reply = mtest::ScriptedReply::ok(body, "application/json");
                if (!etag.isEmpty()) reply.headers.append({"ETag", etag});
                return reply;
            }
            // Matches both the user's and the workshop's address, so a test has to check the path
            // of the recorded request itself.
            if (r.path().endsWith("/wiring/fixes") && r.method == "POST") {
                if (failure) return *failure;
                return mtest::ScriptedReply::ok("{\"ok\":true}", "application/json");
            }
            return std::nullopt;
        });
        base = server.url(QStringLiteral("/")).toString();
    }
    ~WiringFixSyncTest() override { WiringFixSync::resetForTests(); }

    // Blocks until the refresh ends. True means a new body was installed; false covers the pause,
    // a 304 and any failure alike, so tests also count the requests to tell these apart.
    bool refresh() { return rt::waitFor(WiringFixSync::refresh(api, kv, clock)); }
    QList<mtest::RecordedRequest> gets() const {
        QList<mtest::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "GET") out.append(r);
        return out;
    }
    // Searches from the newest request back, so with several reports in one test it gives the
    // latest. It throws when there is none, because a reference cannot stand for "nothing".
    const mtest::RecordedRequest& lastPost() const {
        for (qsizetype i = server.requests().size() - 1; i >= 0; --i)
            if (server.requests()[i].method == "POST") return server.requests()[i];
        throw std::runtime_error("no POST");
    }

    mtest::LoopbackHttpServer server;
    QString base;
    // Must stay declared before api, which keeps only the raw pointer: members are built in this
    // order and destroyed in reverse.
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    // The server address is a callback because base is filled only in the constructor body, after
    // api exists. A token is always on offer, so a download without an authorization header shows
    // that the header was left out, not that the user was signed out.
    mer::ApiClient api{mer::ApiClient::Config{.client = http.get(),
                                              .serverUrl = [this] { return base; },
                                              .token = [] { return std::optional<QString>(QStringLiteral("tok")); },
                                              .locale = [] { return QStringLiteral("en"); },
                                              .region = [] { return std::optional<QString>(); }}};
    mer::MemoryKvStore kv;
    rt::FakeClock clock;
    QByteArray body = twoFixes();
    // While empty, the service sends no ETag and never answers 304.
    QByteArray etag;
    // Once set, replaces the reply to downloads and reports alike until it is changed.
    std::optional<mtest::ScriptedReply> failure;
};

TEST_F(WiringFixSyncTest, FirstDownloadStoresBodyAndTagThenWaitsHalfAnHour) {
    etag = "\"f1\"";
    const qint64 generation = WiringBook::fixGeneration();
    EXPECT_TRUE(refresh());
    ASSERT_EQ(gets().size(), 1);
    EXPECT_TRUE(gets()[0].header("if-none-match").isNull());
    EXPECT_TRUE(gets()[0].header("authorization").isNull());
    ASSERT_EQ(WiringBook::fixes().size(), 2u);
    EXPECT_EQ(WiringBook::fixes()[0], (WiringFix{.model = "m1", .part = "battery", .yearFrom = 2012, .yearTo = 2016,
                                                 .zone = QStringLiteral("trunk")}));
    EXPECT_EQ(WiringBook::fixes()[1].zone, std::nullopt);  // absent from the car
    EXPECT_GT(WiringBook::fixGeneration(), generation);
    EXPECT_EQ(kv.getString(WiringFixSync::kBodyKey), QString::fromUtf8(twoFixes()));
    EXPECT_EQ(kv.getString(WiringFixSync::kTagKey), QStringLiteral("\"f1\""));

    // The refused call at minute 1 must not restart the pause: 1 + 29 puts the next call exactly
    // 30 minutes after the download, and that one has to go out.
    clock.advance(std::chrono::minutes(1));
    EXPECT_FALSE(refresh());
    EXPECT_EQ(gets().size(), 1);  // nothing sent
    clock.advance(std::chrono::minutes(29));
    EXPECT_FALSE(refresh());       // 304: the tag is offered now
    ASSERT_EQ(gets().size(), 2);
    EXPECT_EQ(gets()[1].header("if-none-match"), "\"f1\"");
    EXPECT_EQ(WiringBook::fixes().size(), 2u);  // still in force
}

TEST_F(WiringFixSyncTest, StoredFixesApplyOnceAtTheStartOfARun) {
    // Seeds the store as an earlier run would have left it, with body and tag together.
    rt::waitFor(kv.setString(WiringFixSync::kBodyKey, QString::fromUtf8(twoFixes())));
    rt::waitFor(kv.setString(WiringFixSync::kTagKey, QStringLiteral("\"old\"")));
    WiringFixSync::fromKv(kv);
    EXPECT_EQ(WiringBook::fixes().size(), 2u);
    // A later call of the same run does nothing, even when the store changed.
    rt::waitFor(kv.setString(WiringFixSync::kBodyKey, QStringLiteral(R"({"fixes": []})")));
    WiringFixSync::fromKv(kv);
    EXPECT_EQ(WiringBook::fixes().size(), 2u);

    // A tag is offered only with a stored body; without one, none is.
    etag = "\"old\"";
    // False because the tags match and the service answers 304. The request goes out although the
    // clock has not moved, so loading from the store does not start the pause.
    EXPECT_FALSE(refresh());
    EXPECT_EQ(gets().back().header("if-none-match"), "\"old\"");
    // The clock still stands where the last request left it, so without this reset the pause would
    // hold back the next refresh.
    WiringFixSync::resetForTests();
    // Only the body goes; the tag stays stored. Offering it alone could bring a 304 with no body
    // to fall back on.
    rt::waitFor(kv.remove(WiringFixSync::kBodyKey));
    // Makes the next reply carry no ETag. Otherwise it would write the same "old" tag again and
    // the last check would prove nothing.
    etag.clear();
    EXPECT_TRUE(refresh());
    EXPECT_TRUE(gets().back().header("if-none-match").isNull());
    // A reply without a tag leaves the stored tag as it was.
    EXPECT_EQ(kv.getString(WiringFixSync::kTagKey), QStringLiteral("\"old\""));
}

TEST_F(WiringFixSyncTest, WhatABodyMayHold) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        // The expected result of use(): whether the text was accepted, which is also true when it
        // leaves no fixes at all.
        bool installs;
        std::vector<WiringFix> fixes;  // in force afterwards (starting from one fix)
    };
    // Matches no entry in the bodies below, so a kept list and a replaced one cannot be confused.
    const WiringFix start{.model = "s", .part = "p", .yearFrom = {}, .yearTo = {}, .zone = {}};
    // Text that does not parse, or a fixes member that is not a list, changes nothing; valid JSON
    // without that member clears the list. An entry needs model and part as strings or is dropped
    // whole, while a bad optional value loses only itself: [2010] gives a first year and no last,
    // [2010.5, 2020] keeps only 2020, and zone 3 becomes no zone.
    const std::vector<Case> cases = {
        {"no text", std::nullopt, false, {start}},
        {"not JSON", QStringLiteral("{fixes: ["), false, {start}},
        {"fixes not a list", QStringLiteral(R"({"fixes": {"model": "m"}})"), false, {start}},
        {"empty list", QStringLiteral(R"({"fixes": []})"), true, {}},
        {"no fixes member", QStringLiteral(R"({"other": 1})"), true, {}},
        {"a JSON list", QStringLiteral(R"([{"model": "m", "part": "p"}])"), true, {}},
        {"bad entries skipped",
         QStringLiteral(R"({"fixes": [{"model": "m"}, {"model": 7, "part": "p"}, "x",
                                       {"model": "m", "part": "a", "years": [2010]},
                                       {"model": "m", "part": "b", "years": [2010.5, 2020], "zone": 3}]})"),
         true,
         {{.model = "m", .part = "a", .yearFrom = 2010, .yearTo = {}, .zone = {}},
          {.model = "m", .part = "b", .yearFrom = {}, .yearTo = 2020, .zone = {}}}},
    };
    for (const Case& c : cases) {
        // Put back for each case, since an accepted body replaces the list.
        WiringBook::setFixes({start});
        EXPECT_EQ(WiringFixSync::use(c.text), c.installs) << c.name;
        EXPECT_EQ(WiringBook::fixes(), c.fixes) << c.name;
    }
}

TEST_F(WiringFixSyncTest, ABadDownloadKeepsTheStoredCopyAndTheFixesInForce) {
    // The test never calls fromKv itself, yet expects these two fixes in force after the failed
    // refresh.
    rt::waitFor(kv.setString(WiringFixSync::kBodyKey, QString::fromUtf8(twoFixes())));
    // Arrives with a success status, so only parsing can reject it, and that has to happen before
    // the stored copy is overwritten.
    body = "<html>not json</html>";
    EXPECT_FALSE(refresh());
    EXPECT_EQ(WiringBook::fixes().size(), 2u);
    EXPECT_EQ(kv.getString(WiringFixSync::kBodyKey), QString::fromUtf8(twoFixes()));

    // Service errors and a dead service: false, and the next try waits.
    for (mtest::ScriptedReply reply : {mtest::ScriptedReply::withStatus(500, "{\"error\":{\"code\":\"x\"}}"),
                                       mtest::ScriptedReply::withStatus(404), mtest::ScriptedReply::dropAfterRequest()}) {
        // Counted from the previous attempt, which failed too: a full pause must pass before each
        // new failure can be tried.
        clock.advance(std::chrono::minutes(30));
        failure = reply;
        const qsizetype before = gets().size();
        EXPECT_FALSE(refresh());
        const qsizetype after = gets().size();  // the HTTP layer may resend a dropped GET once
        EXPECT_GT(after, before);
        EXPECT_FALSE(refresh());  // the attempt counts: nothing is sent again
        EXPECT_EQ(gets().size(), after);
        EXPECT_EQ(WiringBook::fixes().size(), 2u);
        EXPECT_EQ(kv.getString(WiringFixSync::kBodyKey), QString::fromUtf8(twoFixes()));
    }
}

TEST_F(WiringFixSyncTest, AReportGoesToTheUsersOrTheWorkshopsAddress) {
    // The car's last year is 2018, but the report below expects yearTo null: the years come from
    // the call's arguments, while rightHand comes from the car.
    const WiringCar car{.make = QStringLiteral("mk"), .model = QStringLiteral("m1"), .body = {}, .powertrain = "ice",
                        .yearFrom = 2012, .yearTo = 2018, .diesel = false, .rightHand = true};
    int runs = 0;
    // Counts its calls to show that the report is sent through the runner passed in, and just
    // once.
    const mer::AuthedRun counted = [&runs](mer::AuthedRequest request) {
        ++runs;
        return request();
    };
    // A given zone makes the kind "moved". The note is trimmed at both ends, and the photo's four
    // bytes 89 50 4E 47 travel as base64, "iVBORw==".
    rt::waitFor(mer::wiring::sendWiringFix(api, mer::noDesk(), counted, false, car, QStringLiteral("  behind the glovebox \n"),
                                           QStringLiteral("relay"), QByteArray("\x89PNG"), 2012, std::nullopt,
                                           QStringLiteral("dash_r")));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(lastPost().path(), "/api/v1/wiring/fixes");
    EXPECT_EQ(lastPost().header("authorization"), "Bearer tok");
    const Json moved = Json::parse(lastPost().body.toStdString());
    // Compared as text, so the order of the members counts, as does the absence of any others,
    // such as the car's powertrain.
    EXPECT_EQ(rt::dumpJson(moved), R"({"make":"mk","model":"m1","yearFrom":2012,"yearTo":null,"part":"relay",)"
                                   R"("kind":"moved","zone":"dash_r","rightHand":true,"note":"behind the glovebox",)"
                                   R"("photo":"iVBORw=="})");

    // Without a zone the kind is "absent". A blank note is left out like the missing zone and
    // photo, whereas unknown make, model and years are sent as null.
    rt::waitFor(mer::wiring::sendWiringFix(api, mer::noDesk(), counted, true, WiringCar{}, QStringLiteral("   "),
                                           QStringLiteral("relay"), std::nullopt, std::nullopt, std::nullopt,
                                           std::nullopt));
    EXPECT_EQ(lastPost().path(), "/api/v1/shop/wiring/fixes");
    EXPECT_EQ(rt::dumpJson(Json::parse(lastPost().body.toStdString())),
              R"({"make":null,"model":null,"yearFrom":null,"yearTo":null,"part":"relay","kind":"absent","rightHand":false})");
}

TEST_F(WiringFixSyncTest, ReportFailuresReachTheCaller) {
    failure = mtest::ScriptedReply::withStatus(422, R"({"error":{"code":"invalid","message":"bad zone"}})");
    try {
        rt::waitFor(mer::wiring::sendWiringFix(api, mer::noDesk(), mer::directRun(), false, WiringCar{}, QString(), "p", std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt));
        // Without this line the test would pass even if the 422 were swallowed.
        ADD_FAILURE() << "no error";
    } catch (const mer::ApiException& e) {
        EXPECT_EQ(e.status(), 422);
    }
    // A connection dropped after the request has no status to report, so it must surface as a
    // different exception type from a service error.
    failure = mtest::ScriptedReply::dropAfterRequest();
    EXPECT_THROW(rt::waitFor(mer::wiring::sendWiringFix(api, mer::noDesk(), mer::directRun(), false, WiringCar{}, QString(), "p",
                                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt)),
                 mer::NetworkException);
}

TEST(WiringFixPermission, WhoMayReport) {
    mer::UserInfo member{.id = "u", .isGuest = false, .email = {}, .name = {}, .phone = {}, .shop = {}};
    mer::UserInfo guest = member;
    guest.isGuest = true;
    mer::MyPlace working;
    working.status = "verified";
    working.may = {"read", "work"};
    // Differs from working only in lacking "work", so that permission alone decides between the
    // two staff cases.
    mer::MyPlace reading = working;
    reading.may = {"read"};
    struct Case {
        const char* name;
        std::optional<mer::UserInfo> user;
        bool atShop;
        std::optional<mer::MyPlace> place;
        bool may;
    };
    // No user or a guest may never report. A member may, unless shop mode is on and the open place
    // does not grant "work"; with shop mode off, or with no place open, the place's permissions
    // play no part.
    const std::vector<Case> cases = {
        {"nobody", std::nullopt, false, std::nullopt, false},
        {"guest", guest, false, std::nullopt, false},
        {"member", member, false, std::nullopt, true},
        {"member at shop without open place", member, true, std::nullopt, true},
        {"staff with work", member, true, working, true},
        {"staff without work", member, true, reading, false},
        {"same staff, shop mode off", member, false, reading, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::wiring::wiringMayFix(c.user, c.atShop, c.place), c.may) << c.name;
}

}  // namespace wiring_fix_sync_test
