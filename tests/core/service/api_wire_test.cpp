// The service client with the real HTTP client against the loopback server:
// the bytes of request lines, headers, bodies and forms as they go on the
// wire, the two time limits, failure answers, dropped connections and the
// entity-tag round trip.
#include "api_test_support.h"

#include "lib/core/service/calls/passport_api.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "lib/core/catalog/manifest_call.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/calls/account_api.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/proxy_trap.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

using namespace apitest;
using mer::ApiException;
using mer::NetworkException;
using mtest::LoopbackHttpServer;
using mtest::RecordedRequest;
using mtest::ScriptedReply;
using std::chrono::milliseconds;

// The order of the members matters. `api` keeps a pointer to `*http` and lambdas that refer to
// `settings`, so both are declared before it and destroyed after it. Because the lambdas read
// `settings` when called, a test can change a field between two calls on the same `api`.
struct WireFixture : ::testing::Test {
    LoopbackHttpServer server;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    Settings settings;
    mer::ApiClient api{configFor(*http, settings)};

    // This runs after `api` has been built. The address still takes effect because `configFor`
    // stored a lambda that reads `settings.server`, not a copy of the string.
    WireFixture() { settings.server = server.url("/").toString(); }

    // Needs at least one received request, since `back()` on an empty list is undefined. After a
    // redirect to another server it still shows the last request that reached this one.
    const RecordedRequest& last() const { return server.requests().back(); }

    // Our headers as received, in order, leaving out those the HTTP stack adds.
    std::vector<std::pair<QByteArray, QByteArray>> ourHeaders() const {
        // Entries must be lower case, because the lookup lowers the received name before
        // comparing.
        static const QList<QByteArray> stack = {"host", "connection", "accept-encoding", "user-agent",
                                                "content-length", "accept-language-qt"};
        std::vector<std::pair<QByteArray, QByteArray>> out;
        // The name goes out with the letter case it arrived in, so comparisons with the result
        // also check spelling, order and repeated headers.
        for (const auto& [n, v] : last().headers)
            if (!stack.contains(n.toLower())) out.emplace_back(n, v);
        return out;
    }
};

// Assigning `headers` replaces whatever `withStatus` put there, leaving the content type as the
// one scripted header. The body isn't checked, so callers also pass empty text or HTML under a
// JSON label.
ScriptedReply jsonReply(int status, QByteArray body) {
    ScriptedReply r = ScriptedReply::withStatus(status, std::move(body));
    r.headers = {{"Content-Type", "application/json"}};
    return r;
}

TEST_F(WireFixture, HeadersOnTheWire) {
    server.setFallback(jsonReply(200, "{}"));
    rt::waitFor(api.call("POST", "/things", js(R"({"b":1,"a":"ä"})")));
    using H = std::vector<std::pair<QByteArray, QByteArray>>;
    EXPECT_EQ(ourHeaders(), (H{{"Accept", "application/json"},
                               {"Accept-Language", "ar"},
                               {"X-Mervane-Client", "desktop_macos/1.0.4/1"},
                               {"X-Mervane-Region", "IQ"},
                               {"Content-Type", "application/json; charset=utf-8"},
                               {"Authorization", "Bearer tok-123"}}));
    EXPECT_EQ(last().body, "{\"b\":1,\"a\":\"\xC3\xA4\"}");
    // The length counts bytes, not characters: this body has 15 characters but 16 bytes.
    EXPECT_EQ(last().header("Content-Length"), QByteArray::number(last().body.size()));

    // With no token and no region, their headers must be absent, not sent empty. The GET has no
    // body, so Content-Type goes as well.
    settings.token = std::nullopt;
    settings.region = std::nullopt;
    rt::waitFor(api.call("GET", "/things"));
    EXPECT_EQ(ourHeaders(), (H{{"Accept", "application/json"},
                               {"Accept-Language", "ar"},
                               {"X-Mervane-Client", "desktop_macos/1.0.4/1"}}));
    EXPECT_TRUE(last().body.isEmpty());
}

TEST_F(WireFixture, PathsQueriesAndBaseAddressesAsSent) {
    server.setFallback(jsonReply(200, "{}"));
    struct Row {
        const char* name;
        // The loop swaps an empty value for `base`, so only the row that tests another base
        // address fills this in.
        QString server;  // empty: the plain loopback address
        std::function<void()> run;
        QByteArray target;
    };
    const QString base = server.url("/").toString();
    // Holds characters that could break a path. The slash must become %2F, or it would split the
    // id into two segments, and the plus becomes %2B. Each Arabic letter turns into two escaped
    // bytes, while !~*'() stay as they are.
    const QString id = QString::fromUtf8("a b/c+سيارة!~*'()");
    const Row rows[] = {
        {"id segment", {}, [&] { rt::waitFor(api.call("GET", "/vehicles/" + mer::pathSegment(id) + "/events")); },
         "/api/v1/vehicles/a%20b%2Fc%2B%D8%B3%D9%8A%D8%A7%D8%B1%D8%A9!~*'()/events"},
        {"query", {},
         [&] {
             // Query values follow form rules, unlike path segments: a space becomes + here but
             // %20 in a path. A literal plus therefore has to be %2B, so "a b+c&d=e" is sent as
             // a+b%2Bc%26d%3De. Pairs keep their order, and an empty value still sends "empty=".
             mer::ApiQuery q{{"q", "a b+c&d=e"}, {"name", QString::fromUtf8("علي")}, {"path", "x/y?z#w"}, {"empty", ""}};
             rt::waitFor(api.call("GET", "/search", std::nullopt, q));
         },
         "/api/v1/search?q=a+b%2Bc%26d%3De&name=%D8%B9%D9%84%D9%8A&path=x%2Fy%3Fz%23w&empty="},
        {"typed call", {}, [&] { rt::waitFor(mer::VehicleApi(api).events(QString::fromUtf8("سيارة 1"), 40)); },
         "/api/v1/vehicles/%D8%B3%D9%8A%D8%A7%D8%B1%D8%A9%201/events?after=40&limit=50"},
        {"pdf query", {},
         [&] {
             // This row needs a reply that isn't JSON. The loop puts the JSON fallback back after
             // each row, so the change doesn't reach the next one.
             server.setFallback(ScriptedReply::ok("%PDF"));
             rt::waitFor(mer::PassportApi(api).passportPdf("v1", "ckb", true, false, {"r 1", "r,2"}));
         },
         "/api/v1/vehicles/v1/passport.pdf?locale=ckb&records=r+1%2Cr%2C2&personal=1"},
        {"base with a path and slashes", base + "base///", [&] { rt::waitFor(api.call("GET", "/me")); },
         "/base/api/v1/me"},
        {"download of a relative path", {}, [&] { rt::waitFor(api.download("files/a b.bin")); }, "/files/a%20b.bin"},
    };
    for (const Row& r : rows) {
        // Set again for every row, so the row with its own base address doesn't affect those after
        // it.
        settings.server = r.server.isEmpty() ? base : r.server;
        r.run();
        EXPECT_EQ(last().target, r.target) << r.name;
        server.setFallback(jsonReply(200, "{}"));
    }
}

TEST_F(WireFixture, MultipartFormLayout) {
    server.setFallback(jsonReply(201, R"({"id":"att-1"})"));
    // The length is given because the ninth byte is NUL; without it the array would end after
    // eight bytes. The dashes and line break at the end resemble part of a delimiter, which checks
    // that file content isn't mistaken for one.
    QByteArray file("\x89PNG\r\n\x1A\n\x00\x01--\r\n", 14);
    const rt::Json reply = rt::waitFor(api.upload("/vehicles/v1/attachments", file, QString::fromUtf8("فاتورة.png"),
                                                  "file", {{"kind", "invoice"}, {"ai", "1"}}));
    EXPECT_EQ(reply, js(R"({"id":"att-1"})"));
    const RecordedRequest& r = last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/v1/vehicles/v1/attachments");
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-123");
    const QByteArray type = r.header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.toStdString();
    QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    // The boundary parameter may be quoted. The quotes belong to the header syntax and don't
    // appear in the body's delimiters, so they are removed before searching.
    if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray dash = "--" + boundary;
    // Three parts in order, then the closing delimiter.
    const qsizetype p1 = r.body.indexOf(dash + "\r\n");
    // Each search starts one byte past the previous match, or it would find the same delimiter
    // again. A missing part gives -1, which fails the ordering checks below before any slice is
    // taken.
    const qsizetype p2 = r.body.indexOf(dash + "\r\n", p1 + 1);
    const qsizetype p3 = r.body.indexOf(dash + "\r\n", p2 + 1);
    const qsizetype end = r.body.indexOf(dash + "--");
    ASSERT_EQ(p1, 0);
    ASSERT_GT(p2, p1);
    ASSERT_GT(p3, p2);
    ASSERT_GT(end, p3);
    // Each slice runs from one delimiter to the next, so a match must lie in its own part. The
    // form fields come first, in the order given, and the file comes last.
    const QByteArray kind = r.body.mid(p1, p2 - p1);
    const QByteArray ai = r.body.mid(p2, p3 - p2);
    const QByteArray filePart = r.body.mid(p3, end - p3);
    EXPECT_TRUE(kind.contains("Content-Disposition: form-data; name=\"kind\"\r\n\r\ninvoice\r\n")) << kind.toStdString();
    EXPECT_TRUE(ai.contains("name=\"ai\"\r\n\r\n1\r\n")) << ai.toStdString();
    // Checks only that a file name is present, not how its Arabic letters are encoded.
    EXPECT_TRUE(filePart.contains("name=\"file\"; filename=\"")) << filePart.toStdString();
    // The appended line break directly after `file` shows that the content arrived whole,
    // including the NUL and its own final line break.
    EXPECT_TRUE(filePart.contains("Content-Type: application/octet-stream\r\n\r\n" + file + "\r\n"));
}

TEST_F(WireFixture, FailureAnswersAsReceived) {
    struct Row {
        int status;
        QByteArray body;
        const char* code;
        const char* message;
    };
    // When the body names no code, the code comes from the status: an empty 404 gives not_found,
    // and the 422 with only `fields` gives validation_failed. A code in the body wins, so the 404
    // carrying share_revoked reports that instead.
    const Row rows[] = {
        {401, "", "unauthenticated", ""},
        {403, "", "forbidden", ""},
        {404, "", "not_found", ""},
        {409, "", "duplicate", ""},
        {410, "", "share_revoked", ""},
        {422, R"({"error":{"fields":{"vin":"bad"}}})", "validation_failed", ""},
        {429, "", "rate_limited", ""},
        {400, "", "server_error", ""},
        {500, "<html><body>oops</body></html>", "server_error", ""},
        {502, "", "server_error", ""},
        {404, R"({"error":{"code":"share_revoked","message":"Link revoked"}})", "share_revoked", "Link revoked"},
        {403, R"({"error":{"code":"plan_required","message":"خطة"}})", "plan_required", "خطة"},
    };
    for (const Row& r : rows) {
        server.enqueue(jsonReply(r.status, r.body));
        auto e = failureOf<ApiException>(api.call("GET", "/x"));
        ASSERT_TRUE(e) << r.status;
        EXPECT_EQ(e->status(), r.status);
        EXPECT_EQ(e->code(), r.code) << r.status << " " << r.body.toStdString();
        EXPECT_EQ(e->message(), QString::fromUtf8(r.message));
        // The exception carries a body only when the reply was a JSON object. Empty and HTML
        // replies leave it unset, even though every row is labelled as JSON.
        EXPECT_EQ(e->body().has_value(), r.body.startsWith('{'));
    }
    // A successful status isn't enough: a 200 whose text can't be parsed still fails, and the
    // exception keeps the status 200.
    server.enqueue(ScriptedReply::ok("<!doctype html><p>maintenance</p>", "text/html"));
    auto e = failureOf<ApiException>(api.call("GET", "/x"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->toString(), "ApiException(200, server_error)");
    EXPECT_EQ(e->message(), "invalid json");
    // A 204 has no text to parse, yet it counts as success and yields an empty object, not the
    // invalid json failure above.
    server.enqueue(ScriptedReply::withStatus(204));
    EXPECT_EQ(rt::waitFor(api.call("DELETE", "/x")), rt::Json::object());
}

TEST_F(WireFixture, EntityTagRoundTrip) {
    server.setHandler([](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        // The quotes are part of the tag. The client must send it back exactly as received, or
        // this comparison fails and the full reply is sent again.
        if (r.header("If-None-Match") == "\"rev-7\"") return ScriptedReply::withStatus(304);
        ScriptedReply ok = ScriptedReply::ok("{\"revision\":7,\"name\":\"caf\xC3\xA9\"}", "application/json");
        ok.headers.append(std::pair<QByteArray, QByteArray>("ETag", "\"rev-7\""));
        return ok;
    });
    // A null tag means nothing is cached yet, so no If-None-Match header is sent.
    auto first = rt::waitFor(api.publicGet("/catalog/bundle", QString()));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->etag, "\"rev-7\"");
    EXPECT_EQ(first->body, QString::fromUtf8("{\"revision\":7,\"name\":\"café\"}"));
    EXPECT_TRUE(last().header("If-None-Match").isNull());
    EXPECT_TRUE(last().header("Authorization").isNull()) << "public requests are unsigned";
    // The 304 comes back as an empty optional, which tells the caller to keep its copy.
    EXPECT_FALSE(rt::waitFor(api.publicGet("/catalog/bundle", first->etag)));
    EXPECT_EQ(last().header("If-None-Match"), "\"rev-7\"");

    // The handler ignores the path, so the same tag also gets a 304 here, reported through
    // `notModified`.
    auto manifest = rt::waitFor(mer::fetchManifest(api, first->etag));
    EXPECT_TRUE(manifest.notModified);
}

TEST_F(WireFixture, HeaderLimitRunsOut) {
    ScriptedReply slow = jsonReply(200, "{}");
    // Five times the 300 ms limit passed below, so a slow machine can't let the headers arrive in
    // time.
    slow.headerDelay = milliseconds(1500);
    server.enqueue(slow);
    auto e = failureOf<NetworkException>(api.direct("GET", "/slow", std::nullopt, std::nullopt, {}, milliseconds(300)));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->toString(), "NetworkException(timeout)");
}

TEST_F(WireFixture, BodyLimitRunsOutAfterTheHeaders) {
    // Headers at once, then a body that stops arriving.
    ScriptedReply stalls = jsonReply(200, R"({"data":[1,2,3,4,5,6,7,8,9]})");
    stalls.pauseAt = 5;
    stalls.pause = milliseconds(1500);
    server.enqueue(stalls);
    auto e = failureOf<NetworkException>(api.direct("GET", "/stall", std::nullopt, std::nullopt, {}, milliseconds(300)));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->reason(), "timeout");
}

TEST_F(WireFixture, TheTwoLimitsAreSeparate) {
    // Each wait stays under the limit though both together exceed it.
    ScriptedReply slowBoth = jsonReply(200, R"({"ok":true,"pad":"xxxxxxxxxxxxxxxx"})");
    // Each wait of 350 ms is under the 600 ms limit, but together they take 700 ms. One limit over
    // the whole exchange would fail here.
    slowBoth.headerDelay = milliseconds(350);
    slowBoth.pauseAt = 4;
    slowBoth.pause = milliseconds(350);
    server.enqueue(slowBoth);
    const rt::Json got = rt::waitFor(api.direct("GET", "/slow", std::nullopt, std::nullopt, {}, milliseconds(600)));
    EXPECT_EQ(got["ok"], true);
}

TEST_F(WireFixture, DroppedAndRefusedConnections) {
    // The HTTP stack may send a request again once when the connection closes
    // before any answer, so every attempt is dropped here.
    server.setFallback(ScriptedReply::dropAfterRequest());
    auto dropped = failureOf<NetworkException>(api.call("POST", "/drop", rt::Json::object()));
    ASSERT_TRUE(dropped);
    // The exact reason isn't fixed, only that there is one and that a dropped connection isn't
    // reported as a timeout.
    EXPECT_FALSE(dropped->reason().isEmpty());
    EXPECT_NE(dropped->reason(), "timeout");
    // Ends the dropping, so the next failure has to come from the cut reply queued below.
    server.setFallback(ScriptedReply::withStatus(404));

    // The reply breaks off at 100 of 4096 bytes. The caller must get a failure, not the shortened
    // data.
    ScriptedReply cut = ScriptedReply::ok(QByteArray(4096, 'x'));
    cut.drop = ScriptedReply::Drop::MidBody;
    cut.dropAt = 100;
    server.enqueue(cut);
    auto midBody = failureOf<NetworkException>(api.bytes("/cut"));
    ASSERT_TRUE(midBody);
    EXPECT_NE(midBody->reason(), "timeout");

    quint16 closedPort = 0;
    {
        // Listening without a port number lets the system pick a free one. The probe closes at the
        // end of this block, so nothing answers on that port when the call is made.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    settings.server = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
    auto refused = failureOf<NetworkException>(api.call("GET", "/me"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason(), "connection_refused");
}

TEST_F(WireFixture, TokenNeverLeavesTheServiceAddress) {
    // A second server on its own port, which makes it a different origin even though both run on
    // this machine.
    LoopbackHttpServer other;
    other.setFallback(ScriptedReply::ok("elsewhere"));
    // An absolute download is unsigned.
    EXPECT_EQ(rt::waitFor(api.download(other.url("/file").toString())), "elsewhere");
    EXPECT_TRUE(other.requests().back().header("Authorization").isNull());
    // A signed call redirected to another origin arrives there without the token.
    server.enqueue(ScriptedReply::redirect(302, other.url("/moved").toEncoded()));
    EXPECT_EQ(rt::waitFor(api.bytes("/files/1")), "elsewhere");
    // The first request did carry the token, so its absence at the other server means it was
    // dropped on the redirect.
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(other.requests().back().target, "/moved");
    EXPECT_TRUE(other.requests().back().header("Authorization").isNull());
}

// A service on this machine that sends the sign-in, a new account or the
// device's registration on to plain http elsewhere (307 and 308 repeat the
// body) gets one request, and the caller a failure that says why: the
// password and the device secret never cross the network in the clear.
TEST_F(WireFixture, ARedirectNeverCarriesAPasswordOffTheMachine) {
    // Created before the first call and checked after the last, so it covers all six combinations
    // of status and call.
    mtest::ProxyTrap trap;
    const mer::AccountApi account(api);
    // The table holds functions, not started tasks, so each status makes a fresh call.
    const std::pair<const char*, std::function<rt::Task<mer::AuthResult>()>> calls[] = {
        {"/api/v1/auth/login", [&] { return account.authLogin("sara@example.com", "mervane-owner"); }},
        {"/api/v1/auth/register", [&] { return account.authRegister(QStringLiteral("new@example.com"), "a-new-password", "New", std::nullopt); }},
        {"/api/v1/devices/register", [&] { return account.registerDevice("en", "device-1", "device-secret"); }},
    };
    for (const int status : {307, 308}) {
        for (const auto& [path, call] : calls) {
            SCOPED_TRACE(std::to_string(status) + " " + path);
            server.on(path, ScriptedReply::redirect(status, QByteArray("http://10.1.2.3") + path));
            // Requests add up over the whole test, so the check compares with the count before
            // this call. Exactly one more means the redirect caused no second request here.
            const qsizetype seen = server.requests().size();
            const auto failure = failureOf<NetworkException>(call());
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->reason(), "insecure_redirect");
            ASSERT_EQ(server.requests().size(), seen + 1);
            EXPECT_FALSE(server.requests().back().body.isEmpty()) << "the body the redirect would have repeated";
        }
    }
    EXPECT_TRUE(trap.server.requests().empty());
}

}  // namespace
