// The service client on an in-process HTTP client: addresses, headers, the
// reading of replies and failures, the limits each entry sets, and the
// hand-off of desk paths. What goes on the wire is checked in api_wire_test.
#include "api_test_support.h"

#include "lib/core/service/api_client.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/base/format_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace apitest;
using mer::ApiClient;
using mer::ApiException;
using mer::NetworkException;
using Headers = std::vector<std::pair<QString, QString>>;

struct ClientFixture : RecordedApiTest {
    // Gives the last request's headers as an ordered list with their names spelled as sent, so
    // comparing two lists also checks order, spelling and repeats.
    Headers sentHeaders() const {
        Headers out;
        for (const auto& [n, v] : http.last().headers) out.emplace_back(QString::fromLatin1(n), QString::fromUtf8(v));
        return out;
    }
};

// ---- addresses ----------------------------------------------------------------

TEST_F(ClientFixture, AddressesJoinServerAndPathWithOneSlash) {
    struct Row {
        QString server;
        QString input;
        QString resolved;
    };
    // Slashes at the end of the server and the start of the path collapse into one, and a path
    // without a leading slash gets one. A base path such as /base is kept, while an absolute http
    // or https address ignores the server.
    const Row rows[] = {
        {"https://h.test", "/api/v1/me", "https://h.test/api/v1/me"},
        {"https://h.test///", "/api/v1/me", "https://h.test/api/v1/me"},
        {"https://h.test/base/", "files/a.bin", "https://h.test/base/files/a.bin"},
        {"https://h.test", "https://cdn.test/x?y=1", "https://cdn.test/x?y=1"},
        {"https://h.test", "http://cdn.test/x", "http://cdn.test/x"},
        // Only the two schemes count as absolute; anything else is a path.
        {"https://h.test", "ftp://cdn.test/x", "https://h.test/ftp://cdn.test/x"},
    };
    for (const Row& r : rows) {
        settings.server = r.server;
        EXPECT_EQ(api.resolve(r.input).toString(), r.resolved) << r.server.toStdString() << " " << r.input.toStdString();
    }
    settings.server = "https://h.test//";
    EXPECT_EQ(api.apiUrl("/me").toString(), "https://h.test/api/v1/me");
    // Given a query, apiUrl replaces the one already in the path instead of adding to it, so old=1
    // disappears.
    EXPECT_EQ(api.apiUrl("/a?old=1", mer::ApiQuery{{"n", "1"}}).toString(), "https://h.test/api/v1/a?n=1");
}

TEST_F(ClientFixture, ServerAddressIsReadForEveryRequest) {
    rt::waitFor(api.call("GET", "/me"));
    // The client asks for the address through a function on each request, so a changed setting
    // takes effect without building a new client.
    settings.server = "http://127.0.0.1:9";
    rt::waitFor(api.call("GET", "/me"));
    ASSERT_EQ(http.sent.size(), 2u);
    EXPECT_EQ(http.sent[0].url.host(), "api.example.test");
    EXPECT_EQ(http.sent[1].url.toString(), "http://127.0.0.1:9/api/v1/me");
}

// A blank server address sends nothing anywhere: no silent fall back to the
// built-in address.
TEST_F(ClientFixture, ABlankServerAddressSendsNothing) {
    for (const char* blank : {"", "  "}) {
        settings.server = QString::fromLatin1(blank);
        // A blank address surfaces as a logic_error, not as a NetworkException, so code that
        // handles being offline does not take it for a lost connection.
        EXPECT_THROW(rt::waitFor(api.call("GET", "/me")), std::logic_error) << "'" << blank << "'";
    }
    EXPECT_TRUE(http.sent.empty());
}

TEST(ApiClientConfig, EveryPartMustBeGiven) {
    RecordingHttp http;
    Settings settings;
    // Each case empties one part of a complete configuration. The region function must be present
    // even though the region it returns may be absent, as the header table below shows.
    const std::vector<std::pair<const char*, std::function<void(ApiClient::Config&)>>> cases = {
        {"client", [](auto& c) { c.client = nullptr; }}, {"server", [](auto& c) { c.serverUrl = {}; }},
        {"token", [](auto& c) { c.token = {}; }},        {"locale", [](auto& c) { c.locale = {}; }},
        {"region", [](auto& c) { c.region = {}; }},
    };
    for (const auto& [name, spoil] : cases) {
        ApiClient::Config c = configFor(http, settings);
        spoil(c);
        EXPECT_THROW(ApiClient{std::move(c)}, std::invalid_argument) << name;
    }
    // The untouched configuration is accepted, so the refusals above come from the emptied part
    // and nothing else.
    EXPECT_NO_THROW(ApiClient{configFor(http, settings)});
}

TEST(ServerAddress, EnvironmentThenSettingThenDefault) {
    // The variable is saved and cleared first, because a value set on the machine running the
    // tests would override the cases below.
    const QByteArray saved = qgetenv(mer::kServerUrlEnv);
    qunsetenv(mer::kServerUrlEnv);
    EXPECT_EQ(mer::effectiveServerUrl(std::nullopt), QString(mer::kDefaultServerUrl));
    // A blank setting counts as no setting, so the default applies.
    EXPECT_EQ(mer::effectiveServerUrl(QString("  ")), QString(mer::kDefaultServerUrl));
    EXPECT_EQ(mer::effectiveServerUrl(QString("https://mine.test")), "https://mine.test");
    qputenv(mer::kServerUrlEnv, "http://127.0.0.1:8080");
    EXPECT_EQ(mer::effectiveServerUrl(QString("https://mine.test")), "http://127.0.0.1:8080");
    // A null array means the variable was not set before, and then it is removed again instead of
    // being set to an empty text. The checks above use EXPECT, so a failed one still reaches this
    // restore and later tests see the original environment.
    if (saved.isNull())
        qunsetenv(mer::kServerUrlEnv);
    else
        qputenv(mer::kServerUrlEnv, saved);
    EXPECT_TRUE(QString(mer::kDefaultServerUrl).startsWith("https://"));
}

// Plain http is a server address only on this machine; https anywhere.
TEST(ServerAddress, PlainHttpOnlyOnLoopback) {
    // The flag is true where the address is refused. Names that merely begin like a loopback
    // address are refused, while the whole 127 range, [::1] and localhost in any letter case pass.
    // Blanks around the address are ignored, and a missing or different scheme is refused even for
    // 127.0.0.1.
    const std::pair<const char*, bool> cases[] = {
        {"http://api.example.test", true},
        {"HTTP://Api.Example.Test/", true},
        {"http://10.0.0.1:8080", true},
        {"http://localhost.example.test", true},
        {"http://127.0.0.1.example.test", true},
        {"http://", true},
        // An address that does not read as one reaches who knows where: refused too.
        {"http://[10.0.0.1", true},
        {"http://exa mple.test", true},
        {"10.0.0.1:8080", true},
        {"//10.0.0.1", true},
        {"ftp://127.0.0.1/", true},
        {"", true},
        {"http://localhost:8080", false},
        {"http://LOCALHOST", false},
        {"http://127.0.0.1:9", false},
        {"http://127.5.6.7", false},
        {"http://[::1]:8080/", false},
        {" http://127.0.0.1:9 ", false},
        {"https://api.example.test", false},
        {"https://10.0.0.1", false},
    };
    for (const auto& [url, refused] : cases) EXPECT_EQ(mer::plainHttpOffMachine(QString::fromLatin1(url)), refused) << url;
}

TEST(PathSegment, EncodesEverythingButTheComponentSet) {
    EXPECT_EQ(mer::pathSegment(QString("abcXYZ019-_.!~*'()")), "abcXYZ019-_.!~*'()");
    // A blank becomes %20 and a slash %2F, so the value stays a single path segment whatever it
    // holds.
    EXPECT_EQ(mer::pathSegment(QString("a b/c")), "a%20b%2Fc");
    EXPECT_EQ(mer::pathSegment(QString("1+1=2?#&%")), "1%2B1%3D2%3F%23%26%25");
    // Each letter is escaped as its UTF-8 bytes, so the first one, U+0633, gives %D8%B3.
    EXPECT_EQ(mer::pathSegment(QString::fromUtf8("سيارة")), "%D8%B3%D9%8A%D8%A7%D8%B1%D8%A9");
    EXPECT_EQ(mer::pathSegment(qint64(-42)), "-42");
    // These would name another resource once a server normalises the path.
    for (const char* bad : {"", ".", ".."}) {
        EXPECT_THROW(mer::pathSegment(QString(bad)), std::invalid_argument) << bad;
    }
    // Three dots have no special meaning in a path and pass as an ordinary name.
    EXPECT_EQ(mer::pathSegment(QString("...")), "...");
}

TEST(QueryEncoding, FormRulesForKeysAndValues) {
    // In a query a blank turns into a plus sign, so a real plus has to become %2B or it would be
    // read back as a blank. The pairs keep the order in which they were given.
    EXPECT_EQ(mer::encodeQuery({{"q", "a b&c"}, {"x+y", "1=2"}}), "q=a+b%26c&x%2By=1%3D2");
    EXPECT_EQ(mer::encodeQuery({{"name", QString::fromUtf8("علي")}}), "name=%D8%B9%D9%84%D9%8A");
    EXPECT_EQ(mer::encodeQuery({{"keep", "AZaz09-._~"}, {"e", ""}}), "keep=AZaz09-._~&e=");
    // These marks are escaped here although pathSegment leaves most of them alone; the two
    // encoders are not interchangeable.
    EXPECT_EQ(mer::encodeQuery({{"s", "*'()!/"}}), "s=%2A%27%28%29%21%2F");
}

// ---- headers ------------------------------------------------------------------

TEST_F(ClientFixture, HeaderTableFollowsTheRequestKind) {
    const QString client = "desktop_macos/1.0.4/1";
    // A row changes the settings in setup, sends one request in run, and lists the full set of
    // headers expected in their order.
    struct Row {
        const char* name;
        std::function<void()> setup;
        std::function<void()> run;
        Headers expected;
        QByteArray body;
    };
    auto get = [&] { rt::waitFor(api.call("GET", "/me")); };
    // Optional headers are left out rather than sent empty: no region drops X-Mervane-Region, and
    // an empty token drops Authorization just as a missing one does. Content-Type appears only
    // with a body and stands before Authorization.
    const Row rows[] = {
        {"signed GET", [] {}, get,
         {{"Accept", "application/json"}, {"Accept-Language", "ar"}, {"X-Mervane-Client", client},
          {"X-Mervane-Region", "IQ"}, {"Authorization", "Bearer tok-123"}},
         {}},
        {"JSON body", [] {}, [&] { rt::waitFor(api.call("POST", "/x", rt::Json::object())); },
         {{"Accept", "application/json"}, {"Accept-Language", "ar"}, {"X-Mervane-Client", client},
          {"X-Mervane-Region", "IQ"}, {"Content-Type", "application/json; charset=utf-8"},
          {"Authorization", "Bearer tok-123"}},
         "{}"},
        {"no region, empty token", [&] { settings.region = std::nullopt; settings.token = QString(); }, get,
         {{"Accept", "application/json"}, {"Accept-Language", "ar"}, {"X-Mervane-Client", client}},
         {}},
        {"no token, locale changed", [&] { settings.token = std::nullopt; settings.locale = "ckb"; }, get,
         {{"Accept", "application/json"}, {"Accept-Language", "ckb"}, {"X-Mervane-Client", client},
          {"X-Mervane-Region", "IQ"}},
         {}},
        {"unsigned public GET", [] {}, [&] { rt::waitFor(api.publicGet("/p")); },
         {{"Accept", "application/json"}, {"Accept-Language", "ar"}, {"X-Mervane-Client", client},
          {"X-Mervane-Region", "IQ"}},
         {}},
        {"bytes replace Accept in place", [] {}, [&] { rt::waitFor(api.bytes("/b")); },
         {{"Accept", "*/*"}, {"Accept-Language", "ar"}, {"X-Mervane-Client", client}, {"X-Mervane-Region", "IQ"},
          {"Authorization", "Bearer tok-123"}},
         {}},
        {"direct extra headers", [] {},
         [&] {
             // Extra headers match existing ones without regard to letter case. "accept" therefore
             // takes the place of "Accept", in its position but with the caller's spelling, while
             // the new X-Desk-Sig goes to the end.
             rt::waitFor(api.direct("GET", "/d", std::nullopt, std::nullopt, {{"X-Desk-Sig", "s1"}, {"accept", "text/plain"}}));
         },
         {{"accept", "text/plain"}, {"Accept-Language", "ar"}, {"X-Mervane-Client", client},
          {"X-Mervane-Region", "IQ"}, {"Authorization", "Bearer tok-123"}, {"X-Desk-Sig", "s1"}},
         {}},
    };
    for (const Row& r : rows) {
        // Restores the default settings before each row; otherwise the token and region removed by
        // one row would still be gone in the next.
        settings = Settings{};
        http.fallback = Answer::raw(200, "{}");
        r.setup();
        r.run();
        EXPECT_EQ(sentHeaders(), r.expected) << r.name;
        EXPECT_EQ(http.last().body, r.body) << r.name;
    }
}

TEST_F(ClientFixture, TokenGoesOnlyToTheServiceAddress) {
    // Unsigned entries never carry it, even with an absolute address.
    http.fallback = Answer::raw(200, "bytes");
    // A download is unsigned even when its address is on the service's own host.
    rt::waitFor(api.download("https://api.example.test/files/a"));
    EXPECT_FALSE(headerOf(http.last(), "Authorization"));
    rt::waitFor(api.download("https://cdn.test/a"));
    EXPECT_FALSE(headerOf(http.last(), "Authorization"));
    // A signed request built by hand for another host, port or scheme is sent unsigned.
    for (const char* url : {"https://evil.test/api/v1/me", "https://api.example.test:8443/api/v1/me",
                            "http://api.example.test/api/v1/me"}) {
        // send would sign this request, but the token is held back if the host, the port or the
        // scheme differs from the configured server.
        rt::waitFor(api.send("GET", QUrl(url)));
        EXPECT_FALSE(headerOf(http.last(), "Authorization")) << url;
    }
    // The comparison works on the meaning of the address, not its spelling: host names ignore
    // letter case, and 443 is the default port of https.
    rt::waitFor(api.send("GET", QUrl("https://API.example.test:443/api/v1/me")));
    EXPECT_EQ(headerOf(http.last(), "Authorization"), "Bearer tok-123");
}

TEST_F(ClientFixture, TokenGoesOnlyOverHttpsOrToThisMachine) {
    struct Row {
        const char* server;
        bool signed_;
    };
    const Row rows[] = {
        {"http://api.example.test", false}, {"http://192.168.0.10:8080", false}, {"http://172.16.0.2", false},
        {"https://api.example.test", true}, {"http://127.0.0.1:9", true},        {"http://127.8.9.10:9", true},
        {"http://localhost:9", true},       {"http://[::1]:9", true},         {"http://LocalHost:9", true},
        // Only the name itself: a sub-name of localhost or a look-alike goes
        // through the resolver and may reach another machine.
        {"http://api.localhost:9", false},  {"http://a.b.localhost:9", false}, {"http://localhost.:9", false},
        {"http://localhost.example.test", false}, {"http://127.0.0.1.example.test", false},
    };
    for (const Row& r : rows) {
        settings.server = r.server;
        rt::waitFor(api.call("GET", "/me"));
        // The row is checked twice, on the request really sent and on the rule mayCarryToken by
        // itself, so the two cannot drift apart unnoticed.
        EXPECT_EQ(headerOf(http.last(), "Authorization").has_value(), r.signed_) << r.server;
        EXPECT_EQ(mer::mayCarryToken(QUrl(QString::fromLatin1(r.server))), r.signed_) << r.server;
    }
    // Being on this machine is not enough: the scheme must be http or https, and an empty address
    // carries nothing.
    EXPECT_FALSE(mer::mayCarryToken(QUrl("ftp://127.0.0.1/")));
    EXPECT_FALSE(mer::mayCarryToken(QUrl()));
}

// ---- replies ------------------------------------------------------------------

TEST_F(ClientFixture, SuccessBodiesReadAsObjects) {
    struct Row {
        Answer answer;
        rt::Json expected;
    };
    // Callers can index the result without checking its type first, because a 204 and any valid
    // JSON that is not an object both come back as an empty object.
    const Row rows[] = {
        {Answer::raw(204), rt::Json::object()},
        {Answer::json(200, R"({"b":1,"a":[true]})"), js(R"({"b":1,"a":[true]})")},
        {Answer::json(201, "[1,2]"), rt::Json::object()},
        {Answer::json(200, "\"text\""), rt::Json::object()},
        {Answer::json(200, "null"), rt::Json::object()},
    };
    for (const Row& r : rows) {
        http.answer(r.answer);
        const rt::Json got = rt::waitFor(api.call("GET", "/x"));
        EXPECT_EQ(got, r.expected) << r.answer.body.toStdString();
        // The printed forms are compared as well, since they show the order of the keys.
        EXPECT_EQ(rt::dumpJson(got), rt::dumpJson(r.expected)) << "key order";
    }
}

// An answer long enough to be read on a worker thread reads as a short one:
// the same values in the same key order, a list that is not an object as
// an empty object, and text that is not JSON as the same failure.
TEST_F(ClientFixture, ALongAnswerReadsAsAShortOneDoes) {
    // Adds rows such as {"z":0,"a":"row 0"} until the text is 1000 bytes past the limit for
    // reading aside. "z" comes before "a" so that a reader which sorts its keys would be noticed.
    std::string rows;
    for (int i = 0; rows.size() < std::size_t(ApiClient::kReadAsideBytes) + 1000; ++i)
        rows += (i ? "," : "") + std::string(R"({"z":)") + std::to_string(i) + R"(,"a":"row )" + std::to_string(i) + R"("})";
    const std::string object = R"({"data":[)" + rows + R"(],"b":true})";
    http.answer(Answer::json(200, object));
    const rt::Json got = rt::waitFor(api.call("GET", "/x"));
    EXPECT_EQ(rt::dumpJson(got), rt::dumpJson(js(object.c_str())));
    http.answer(Answer::json(200, "[" + rows + "]"));
    EXPECT_EQ(rt::waitFor(api.call("GET", "/x")), rt::Json::object());
    // The text starts with a complete object, so a reader that stops at the closing brace would
    // wrongly accept it.
    http.answer(Answer::raw(200, QByteArray::fromStdString(object + " trailing")));
    auto e = failureOf<ApiException>(api.call("GET", "/x"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), "server_error");
    EXPECT_EQ(e->message(), "invalid json");
}

TEST_F(ClientFixture, SuccessThatIsNotJsonIsAServerError) {
    // The second body is JSON in form but not in encoding: \xC3 opens a two-byte UTF-8 sequence
    // that \x28 cannot continue. The exception keeps the status 200, so the code and message are
    // what tell the caller what went wrong.
    for (const QByteArray& body : {QByteArray("<html>ok</html>"), QByteArray("{\"a\":\"\xC3\x28\"}"),
                                   QByteArray("{\"a\":1} trailing")}) {
        http.answer(Answer::raw(200, body));
        auto e = failureOf<ApiException>(api.call("GET", "/x"));
        ASSERT_TRUE(e) << body.toStdString();
        EXPECT_EQ(e->status(), 200);
        EXPECT_EQ(e->code(), "server_error");
        EXPECT_EQ(e->message(), "invalid json");
        EXPECT_FALSE(e->body());
    }
}

TEST_F(ClientFixture, FailureStatusesMapToCodes) {
    // Statuses without a code of their own, including a redirect and an informational one, end up
    // as "server_error". The answers have no body, so the status is the sole source of the code.
    const std::pair<int, const char*> rows[] = {
        {401, "unauthenticated"}, {403, "forbidden"},    {404, "not_found"},       {409, "duplicate"},
        {410, "share_revoked"},   {422, "validation_failed"}, {429, "rate_limited"}, {400, "server_error"},
        {500, "server_error"},    {503, "server_error"}, {302, "server_error"},    {100, "server_error"},
    };
    for (const auto& [status, code] : rows) {
        http.answer(Answer::raw(status));
        auto e = failureOf<ApiException>(api.call("GET", "/x"));
        ASSERT_TRUE(e) << status;
        EXPECT_EQ(e->status(), status);
        EXPECT_EQ(e->code(), code) << status;
        EXPECT_EQ(e->message(), "");
        EXPECT_FALSE(e->body());
    }
}

TEST_F(ClientFixture, FailureBodyOfTheServiceIsRead) {
    struct Row {
        int status;
        const char* body;
        const char* code;
        const char* message;
        // True where the reply reads as a JSON object. HTML, a list and invalid UTF-8 are not
        // kept, and the code then comes from the status.
        bool keepsBody;
    };
    // Code and message are judged separately, and each counts only if it is a text. An "error"
    // that is itself a text supplies neither, so the 409 row gives "duplicate" with an empty
    // message but still keeps its body.
    const Row rows[] = {
        // The service's own code wins over the status.
        {404, R"({"error":{"code":"share_revoked","message":"gone"}})", "share_revoked", "gone", true},
        {500, R"({"error":{"code":"vin_invalid"}})", "vin_invalid", "", true},
        // A code that is not a text leaves the status code; the message still counts.
        {404, R"({"error":{"code":7,"message":"no such car"}})", "not_found", "no such car", true},
        {422, R"({"error":{"code":"validation_failed","message":5,"fields":{"vin":"bad"}}})", "validation_failed", "",
         true},
        {409, R"({"error":"duplicate record"})", "duplicate", "", true},
        {403, R"({"detail":"x"})", "forbidden", "", true},
        {500, "<html><body>Bad gateway</body></html>", "server_error", "", false},
        {401, R"(["error"])", "unauthenticated", "", false},
        {400, "{\"error\":{\"code\":\"\xC3\x28\"}}", "server_error", "", false},
    };
    for (const Row& r : rows) {
        http.answer(Answer::raw(r.status, r.body));
        auto e = failureOf<ApiException>(api.call("GET", "/x"));
        ASSERT_TRUE(e) << r.body;
        EXPECT_EQ(e->status(), r.status) << r.body;
        EXPECT_EQ(e->code(), r.code) << r.body;
        EXPECT_EQ(e->message(), r.message) << r.body;
        // Stops the test on a mismatch, because the next check dereferences the body.
        ASSERT_EQ(e->body().has_value(), r.keepsBody) << r.body;
        if (r.keepsBody) {
            EXPECT_EQ(*e->body(), js(r.body));
        }
    }
    // The field problems reach the caller inside the body.
    http.answer(Answer::json(422, R"({"error":{"code":"validation_failed","fields":{"email":"taken"}}})"));
    auto e = failureOf<ApiException>(api.call("POST", "/auth/register", rt::Json::object()));
    ASSERT_TRUE(e);
    EXPECT_EQ((*e->body())["error"]["fields"]["email"], "taken");
}

TEST(ApiFailures, PrintedForms) {
    EXPECT_EQ(ApiException(404, "not_found").toString(), "ApiException(404, not_found)");
    // The message is left out of what(), so text sent by the server does not end up wherever the
    // exception is printed.
    EXPECT_STREQ(ApiException(404, "not_found", "secret message").what(), "ApiException(404, not_found)");
    EXPECT_EQ(NetworkException("timeout").toString(), "NetworkException(timeout)");
    EXPECT_STREQ(NetworkException("timeout").what(), "NetworkException(timeout)");
    // Prints under the general NetworkException name, with its fixed reason telling it apart.
    const mer::DeskNeedsNet desk;
    EXPECT_EQ(desk.reason(), "desk_needs_net");
    EXPECT_EQ(desk.toString(), "NetworkException(desk_needs_net)");
}

TEST_F(ClientFixture, TransportFailuresBecomeNetworkExceptions) {
    // The transport's reason is passed on unchanged, so callers can tell a timeout from a refused
    // connection.
    for (const char* reason : {"timeout", "connection_refused", "connection_closed", "tls_error"}) {
        http.answer(Answer::fails(reason));
        auto e = failureOf<NetworkException>(api.call("GET", "/x"));
        ASSERT_TRUE(e) << reason;
        EXPECT_EQ(e->reason(), reason);
    }
    http.answer(Answer::fails("timeout"));
    EXPECT_EQ(failureOf<NetworkException>(api.download("/f"))->reason(), "timeout");
    // A body that cannot be encoded never reaches the network.
    const size_t before = http.sent.size();
    rt::Json bad = rt::Json::object();
    // Invalid UTF-8 can be stored in a JSON string and fails when the body is written out as text,
    // before a request exists.
    bad["t"] = std::string("\xC3\x28");
    EXPECT_EQ(failureOf<NetworkException>(api.call("POST", "/x", bad))->reason(), "encode_error");
    EXPECT_EQ(http.sent.size(), before);
}

// ---- the other entries ----------------------------------------------------------

TEST_F(ClientFixture, PublicGetWithEntityTag) {
    // A null tag means the caller has nothing stored, so no If-None-Match is sent. The body bytes
    // \xC3\xA9 are decoded as UTF-8 to a single é.
    http.answer(Answer{200, "caf\xC3\xA9", {{"etag", "\"v7\""}}, {}});
    auto got = rt::waitFor(api.publicGet("/catalog/bundle", QString()));
    EXPECT_FALSE(headerOf(http.last(), "If-None-Match"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, QString::fromUtf8("café"));
    // The quotation marks belong to the tag and are kept, so that it can go back in If-None-Match
    // exactly as it came.
    EXPECT_EQ(got->etag, "\"v7\"");

    // A 304 is not a failure: the empty result tells the caller that its stored copy is still
    // current.
    http.answer(Answer::raw(304));
    EXPECT_FALSE(rt::waitFor(api.publicGet("/catalog/bundle", QString("\"v7\""))));
    EXPECT_EQ(headerOf(http.last(), "If-None-Match"), "\"v7\"");

    http.answer(Answer::raw(200, "x"));
    EXPECT_EQ(rt::waitFor(api.publicGet("/p"))->etag, std::nullopt);

    // publicGet treats 201 as a failure although it is a success status that call accepts.
    http.answer(Answer::raw(201, "{}"));
    EXPECT_EQ(failureOf<ApiException>(api.publicGet("/p"))->status(), 201);
    // Bytes that are not UTF-8 raise a FormatError instead of being turned into replacement
    // characters.
    http.answer(Answer::raw(200, "\xFF\xFE"));
    EXPECT_TRUE(failureOf<mer::FormatError>(api.publicGet("/p")));
}

TEST_F(ClientFixture, SuccessColumnsOfTheByteEntries) {
    // The text after the 204 is ignored; publicPost has no result to read it into.
    http.answer(Answer::raw(204, "ignored"));
    rt::waitFor(api.publicPost("/usage"));
    EXPECT_EQ(http.last().method, "POST");
    EXPECT_TRUE(http.last().body.isEmpty());
    // Checked apart from the empty body, since a request with no body differs from one with a body
    // of length zero.
    EXPECT_FALSE(http.last().hasBody);
    EXPECT_FALSE(headerOf(http.last(), "Content-Type"));
    EXPECT_FALSE(headerOf(http.last(), "Authorization"));
    http.answer(Answer::raw(500));
    EXPECT_EQ(failureOf<ApiException>(api.publicPost("/usage"))->code(), "server_error");

    // The length is passed because the data starts with a zero byte; without it the array would
    // end there and be empty.
    http.answer(Answer::raw(200, QByteArray("\x00\x01\xFF", 3)));
    EXPECT_EQ(rt::waitFor(api.bytes("/b")), QByteArray("\x00\x01\xFF", 3));
    // A partial answer counts as a failure, so a caller of bytes does not receive a cut file as if
    // it were whole.
    http.answer(Answer::raw(206, "part"));
    EXPECT_EQ(failureOf<ApiException>(api.bytes("/b"))->status(), 206);

    http.answer(Answer::raw(200, "%PDF"));
    EXPECT_EQ(rt::waitFor(api.postForBytes("/pdf", js(R"({"a":1})"))), "%PDF");
    EXPECT_EQ(headerOf(http.last(), "Accept"), "application/pdf");
    EXPECT_EQ(headerOf(http.last(), "Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(http.last().body, R"({"a":1})");
    http.answer(Answer::json(201, "{}"));
    EXPECT_TRUE(failureOf<ApiException>(api.postForBytes("/pdf", rt::Json::object())));

    http.answer(Answer::raw(200, "file"));
    EXPECT_EQ(rt::waitFor(api.download("files/x")), "file");
    // A relative download path is joined to the server itself, without the /api/v1 prefix that
    // call adds.
    EXPECT_EQ(http.last().url.toString(), "https://api.example.test/files/x");
    EXPECT_EQ(headerOf(http.last(), "Accept"), "*/*");
    // The error body is read in the same way for an address outside the service, and its code
    // replaces the "not_found" of a 404.
    http.answer(Answer::json(404, R"({"error":{"code":"gone"}})"));
    EXPECT_EQ(failureOf<ApiException>(api.download("https://cdn.test/x"))->code(), "gone");
}

TEST_F(ClientFixture, EachEntrySetsItsLimitForHeadersAndBody) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    struct Row {
        const char* name;
        std::function<void()> run;
        milliseconds limit;
    };
    // Entries differ in what they wait for: most allow 12 seconds, postForBytes 45 and upload 90.
    // Where a caller passes its own limit, it replaces the entry's own.
    const Row rows[] = {
        {"call", [&] { rt::waitFor(api.call("GET", "/a")); }, seconds(12)},
        {"direct", [&] { rt::waitFor(api.direct("GET", "/a")); }, seconds(12)},
        {"direct with its own", [&] { rt::waitFor(api.direct("GET", "/a", std::nullopt, std::nullopt, {}, seconds(3))); }, seconds(3)},
        {"publicGet", [&] { rt::waitFor(api.publicGet("/a")); }, seconds(12)},
        {"publicPost", [&] { rt::waitFor(api.publicPost("/a")); }, seconds(12)},
        {"bytes", [&] { rt::waitFor(api.bytes("/a")); }, seconds(12)},
        {"bytes with its own", [&] { rt::waitFor(api.bytes("/a", std::nullopt, seconds(60))); }, seconds(60)},
        {"postForBytes", [&] { rt::waitFor(api.postForBytes("/a", rt::Json::object())); }, seconds(45)},
        {"download", [&] { rt::waitFor(api.download("/a")); }, seconds(12)},
        {"upload", [&] { rt::waitFor(api.upload("/a", "x", "f.bin")); }, seconds(90)},
        {"upload with its own", [&] { rt::waitFor(api.upload("/a", "x", "f.bin", "file", {}, seconds(30))); },
         seconds(30)},
    };
    // One answer has to suit every row: the byte entries insist on status 200, and the others read
    // the body as JSON.
    http.fallback = Answer::raw(200, "{}");
    for (const Row& r : rows) {
        r.run();
        // The same limit is set separately for the headers and for the body, so both fields have
        // to be checked.
        EXPECT_EQ(http.last().headerTimeout, r.limit) << r.name;
        EXPECT_EQ(http.last().bodyTimeout, r.limit) << r.name;
    }
}

TEST_F(ClientFixture, UploadSendsFieldsThenTheFile) {
    http.answer(Answer::json(201, R"({"id":"att1"})"));
    const rt::Json got = rt::waitFor(
        api.upload("/vehicles/v1/attachments", QByteArray("\x00PNG", 4), "scan 1.png", "doc",
                   {{"kind", "invoice"}, {"ai", "1"}}));
    EXPECT_EQ(got, js(R"({"id":"att1"})"));
    const rt::HttpRequest& r = http.last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(headerOf(r, "Authorization"), "Bearer tok-123");
    EXPECT_EQ(headerOf(r, "Accept"), "application/json");
    // Only the beginning is compared, since the boundary after it is chosen by the client.
    const QString type = headerOf(r, "Content-Type").value_or("");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.toStdString();
    const QByteArray body = r.body;
    const qsizetype kind = body.indexOf("name=\"kind\"");
    const qsizetype ai = body.indexOf("name=\"ai\"");
    const qsizetype file = body.indexOf("name=\"doc\"; filename=\"scan 1.png\"");
    // Checking the first position is enough. A missing field gives -1, which could not be greater
    // than the one before it in the checks that follow.
    ASSERT_GE(kind, 0);
    EXPECT_GT(ai, kind);
    EXPECT_GT(file, ai);
    EXPECT_GT(body.indexOf("application/octet-stream"), file);
    // Searched with its explicit length of four, so the leading zero byte must have survived in
    // the body.
    EXPECT_GE(body.indexOf(QByteArray("\x00PNG", 4)), file);

    http.answer(Answer::json(413, R"({"error":{"code":"too_large"}})"));
    EXPECT_EQ(failureOf<ApiException>(api.upload("/u", "x", "f"))->code(), "too_large");
}

// ---- the desk's calls ------------------------------------------------------------

struct FakeDesk : mer::DeskEntry {
    // Stands for whether a workshop is chosen; on() reports it, and the test switches it off to
    // send the call to the network instead.
    bool chosen = true;
    struct Call {
        QByteArray method;
        QString path;
        std::optional<rt::Json> body;
        std::optional<mer::ApiQuery> query;
        QString kind;
    };
    std::vector<Call> calls;
    bool on() const override { return chosen; }
    // A read arrives as a path and a query without a method, so "GET" is filled in for the record.
    // The reply names the desk, which shows where a result came from.
    rt::Task<rt::Json> read(mer::RunContext, QString path, std::optional<mer::ApiQuery> query) override {
        calls.push_back({"GET", path, std::nullopt, query, {}});
        co_return js(R"({"from":"desk"})");
    }
    // The signature has no query, so the record holds nullopt and the test can show that a write
    // drops it.
    rt::Task<rt::Json> write(mer::RunContext, mer::DeskCall call) override {
        calls.push_back({call.method, call.path, call.body, std::nullopt, call.kind});
        co_return js(R"({"from":"desk"})");
    }
};

TEST_F(ClientFixture, DeskCallsGoToTheDeskWhileItIsOn) {
    FakeDesk desk;
    // The service client alone never hands a call to the desk.
    rt::waitFor(api.call("GET", "/shop/jobs"));
    ASSERT_EQ(http.sent.size(), 1u);

    mer::DeskCall put{.kind = "job.notes", .method = "PUT", .path = "/shop/jobs/7", .body = js(R"({"a":1})")};
    // deskSend picks the desk's side by the method: this PUT goes to write and the GET below to
    // read. The query given here is lost on the way, while the one of the GET arrives.
    const rt::Json got = rt::waitFor(mer::deskSend(api, desk, {}, put, mer::ApiQuery{{"k", "v"}}));
    EXPECT_EQ(got, js(R"({"from":"desk"})"));
    rt::waitFor(mer::deskSend(api, desk, {}, {.method = "GET", .path = "/shop"}, mer::ApiQuery{{"q", "x"}}));
    // The one request counted is the direct api.call made at the start of the test.
    EXPECT_EQ(http.sent.size(), 1u) << "desk calls never reach the network";
    ASSERT_EQ(desk.calls.size(), 2u);
    EXPECT_EQ(desk.calls[0].method, "PUT");
    EXPECT_EQ(desk.calls[0].path, "/shop/jobs/7");
    EXPECT_EQ(desk.calls[0].body, js(R"({"a":1})"));
    EXPECT_EQ(desk.calls[0].kind, "job.notes");
    EXPECT_EQ(desk.calls[0].query, std::nullopt) << "a write's query is not passed on";
    EXPECT_EQ(desk.calls[1].method, "GET");
    EXPECT_EQ(desk.calls[1].query, (mer::ApiQuery{{"q", "x"}}));

    // With no workshop chosen the call goes to the network as it is.
    desk.chosen = false;
    // The same call is sent again, so the only difference from before is that the desk is off. The
    // network count rises to two and the desk's record stays at two.
    rt::waitFor(mer::deskSend(api, desk, {}, put));
    EXPECT_EQ(http.sent.size(), 2u);
    EXPECT_EQ(http.sent.back().method, "PUT");
    EXPECT_EQ(desk.calls.size(), 2u);
}

}  // namespace
