// The Qt HTTP client against a real socket: the loopback test server.
#include "runtime/http_client.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/proxy_trap.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <set>

using mtest::LoopbackHttpServer;
using mtest::ScriptedReply;
using namespace std::chrono_literals;

namespace {

// Gives a test its own loopback server and client, so recorded requests and kept connections do
// not leak between tests. The helpers block on the client's tasks, which lets a test read as plain
// sequential code.
class QtHttpClientTest : public ::testing::Test {
protected:
    rt::HttpResponse send(rt::HttpRequest r) { return rt::waitFor(client->send(std::move(r))); }

    // The failure reason of a request that must fail ("" when it succeeded).
    std::string failureOf(rt::HttpRequest r) {
        // Just HttpFailure is caught, so an exception of another type still fails the test. A
        // request that unexpectedly succeeds yields "", which cannot match an expected reason.
        try {
            send(std::move(r));
        } catch (const rt::HttpFailure& f) {
            return f.reason().toStdString();
        }
        return {};
    }

    rt::HttpRequest request(const QString& path, QByteArray method = "GET") {
        rt::HttpRequest r;
        r.method = std::move(method);
        r.url = server.url(path);
        // Both limits are generous for a loopback exchange. They end a stuck request, and tests
        // about timeouts lower the one they mean to hit.
        r.headerTimeout = 5s;
        r.bodyTimeout = 5s;
        return r;
    }

    // Order matters here: members are destroyed in reverse, so the client goes before the server
    // it may still be connected to.
    LoopbackHttpServer server;
    std::unique_ptr<rt::HttpClient> client = rt::makeQtHttpClient();
};

TEST_F(QtHttpClientTest, SendsHeadersAndBodyAsGivenAndReadsTheAnswer) {
    ScriptedReply reply = ScriptedReply::ok("done", "text/plain; charset=utf-8");
    reply.status = 201;
    reply.headers.emplaceBack("X-Answer-Id", "A7");
    server.on("/items", reply);

    // The query is already percent-encoded and has to reach the request line as it is: %20 must
    // become neither a space nor %2520.
    rt::HttpRequest r = request("/items?sort=new&q=a%20b", "POST");
    r.headers = {{"X-First", "1"}, {"Content-Type", "application/json"}, {"X-Second", "two words"}};
    // In UTF-8 the two accented letters take two bytes each, so these 24 characters make a 26-byte
    // body. Content-Length has to count the bytes.
    r.body = R"({"name":"Ünïcode","n":7})";
    const rt::HttpResponse resp = send(r);

    ASSERT_EQ(server.requests().size(), 1);
    const mtest::RecordedRequest& got = server.requests().first();
    EXPECT_EQ(got.requestLine, "POST /items?sort=new&q=a%20b HTTP/1.1");
    EXPECT_EQ(got.body, r.body);
    EXPECT_EQ(got.header("content-type"), "application/json");
    EXPECT_EQ(got.header("content-length"), QByteArray::number(r.body.size()));
    EXPECT_EQ(got.header("x-second"), "two words");
    EXPECT_LT(got.raw.indexOf("X-First: 1\r\n"), got.raw.indexOf("X-Second: two words\r\n"));
    // The body must directly follow the blank line that ends the headers and be the last thing
    // sent, so extra bytes on either side would show.
    EXPECT_TRUE(got.raw.endsWith("\r\n\r\n" + r.body));

    EXPECT_EQ(resp.status, 201);
    EXPECT_EQ(resp.body, "done");
    EXPECT_EQ(resp.header("X-ANSWER-ID"), "A7");
    for (const auto& [name, value] : resp.headers) EXPECT_EQ(name, name.toLower());
    // A missing header gives a null value, which callers can tell apart from a header that is
    // present but empty.
    EXPECT_TRUE(resp.header("x-missing").isNull());
}

TEST_F(QtHttpClientTest, EveryMethodSendsItsBodyUnchanged) {
    server.setFallback(ScriptedReply::ok("ok"));
    // The explicit length is needed because the first byte is NUL: taken as a C string, this
    // literal would be empty. The line break and dashes check that body bytes are not read as
    // framing.
    const QByteArray binary("\x00\x01\xff\r\n--x", 8);
    struct Case {
        QByteArray method;
        QByteArray body;
        bool hasBody;
    };
    // hasBody separates an empty body from no body. The last case, a POST with an empty body and
    // hasBody set, must still announce a length of 0 and a content type, while the GET must not
    // announce a body.
    const Case cases[] = {
        {"GET", {}, false},  {"DELETE", {}, false}, {"DELETE", R"({"why":"old"})", true},
        {"PUT", binary, true}, {"PATCH", "a=1", true}, {"POST", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.method + " " + c.body).toStdString());
        const qsizetype before = server.requests().size();
        rt::HttpRequest r = request("/m", c.method);
        r.body = c.body;
        r.hasBody = c.hasBody;
        EXPECT_EQ(send(r).status, 200);
        ASSERT_EQ(server.requests().size(), before + 1);
        const mtest::RecordedRequest& got = server.requests().last();
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.body, c.body);
        if (c.hasBody) {
            EXPECT_EQ(got.header("content-length"), QByteArray::number(c.body.size()));
            // No case sets a Content-Type, so this is the type the client fills in by itself when
            // there is a body.
            EXPECT_EQ(got.header("content-type"), "application/octet-stream");
        } else {
            EXPECT_TRUE(got.header("content-length").isNull() || got.header("content-length") == "0");
        }
    }
}

TEST_F(QtHttpClientTest, ErrorStatusesAreAnswersNotFailures) {
    for (int status : {400, 401, 403, 404, 409, 429, 500, 503}) {
        SCOPED_TRACE(status);
        // The same path is registered again in each round, and the newest reply has to win for the
        // status check to hold.
        server.on("/e", ScriptedReply::withStatus(status, R"({"error":"x"})"));
        const rt::HttpResponse resp = send(request("/e"));
        EXPECT_EQ(resp.status, status);
        EXPECT_EQ(resp.body, R"({"error":"x"})");
    }
}

TEST_F(QtHttpClientTest, HeaderWaitRunsOutAsTimeout) {
    ScriptedReply slow = ScriptedReply::ok("late");
    slow.headerDelay = 1500ms;
    server.on("/slow", slow);
    rt::HttpRequest r = request("/slow");
    // The server holds its headers back for 1500 ms, so this 100 ms limit runs out first. The 5 s
    // body limit from request() cannot be what ends the wait.
    r.headerTimeout = 100ms;
    EXPECT_EQ(failureOf(r), "timeout");
}

TEST_F(QtHttpClientTest, BodyWaitRunsOutAsTimeoutAndHasItsOwnLimit) {
    ScriptedReply stalls = ScriptedReply::ok(QByteArray(1000, 'b'));
    // Ten of the 1000 bytes arrive and then the server falls silent. The headers are long in by
    // then, so the 150 ms body limit has to end the request.
    stalls.pauseAt = 10;
    stalls.pause = 1500ms;
    server.on("/stall", stalls);
    rt::HttpRequest r = request("/stall");
    r.bodyTimeout = 150ms;
    EXPECT_EQ(failureOf(r), "timeout");

    // Headers that take longer than the body limit are fine: each wait has its own.
    ScriptedReply lateHeaders = ScriptedReply::ok("fine");
    lateHeaders.headerDelay = 300ms;
    server.on("/late-headers", lateHeaders);
    rt::HttpRequest r2 = request("/late-headers");
    r2.headerTimeout = 3s;
    // The headers take 300 ms, three times this limit but well inside the 3 s allowed for them. A
    // body timer started together with the request would fail here.
    r2.bodyTimeout = 100ms;
    EXPECT_EQ(send(r2).body, "fine");
}

TEST_F(QtHttpClientTest, BodyWithAPauseInsideArrivesWhole) {
    QByteArray body;
    // The repeating alphabet makes the content depend on the position, so a piece lost or swapped
    // around the pause changes the comparison, not just the length.
    for (int i = 0; i < 5000; ++i) body += char('a' + i % 26);
    ScriptedReply paused = ScriptedReply::ok(body);
    paused.pauseAt = 1234;
    paused.pause = 150ms;
    server.on("/paused", paused);
    EXPECT_EQ(send(request("/paused")).body, body);
}

TEST_F(QtHttpClientTest, DroppedConnectionIsAFailure) {
    ScriptedReply midBody = ScriptedReply::ok(QByteArray(4000, 'x'));
    midBody.drop = ScriptedReply::Drop::MidBody;
    midBody.dropAt = 100;
    // The copy keeps the cut at 100, which lies beyond the first 64-byte chunk. Chunked framing
    // has no total length to compare with, so the client has to notice that the closing zero chunk
    // is missing.
    ScriptedReply midChunked = midBody;
    midChunked.chunked = true;
    midChunked.chunkSize = 64;
    struct Case {
        const char* path;
        ScriptedReply reply;
    };
    const Case cases[] = {
        {"/after-request", ScriptedReply::dropAfterRequest()},
        {"/mid-body", midBody},
        {"/mid-chunked", midChunked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.on(c.path, c.reply);
        EXPECT_EQ(failureOf(request(QString::fromLatin1(c.path))), "connection_closed");
    }
}

// The server answers a first request on a connection it keeps, then cuts a
// 3 MB answer off after 1 MB. Whether the reader keeps up or lags (the whole
// answer may be over before it looks at the head), it gets the bytes that
// arrived and then the failure, never a short body taken for a whole one,
// and the request reaches the server once: nothing sends it again behind the
// caller's back.
TEST_F(QtHttpClientTest, AnAnswerCutOffOnAKeptConnectionFailsAndIsAskedForOnce) {
    const qsizetype size = 3 << 20, cut = 1 << 20;
    QByteArray clip(size, Qt::Uninitialized);
    // A period of 251 does not divide the usual power-of-two buffer sizes, so a skipped or
    // repeated block shifts the pattern and fails the prefix check below.
    for (qsizetype i = 0; i < size; ++i) clip[i] = char(i % 251);
    server.on("/hello", ScriptedReply::ok("hi"));
    ScriptedReply cutOff = ScriptedReply::ok(clip, "video/mp4");
    cutOff.drop = ScriptedReply::Drop::MidBody;
    cutOff.dropAt = cut;
    server.on("/clip", cutOff);
    // Counts by path because the /hello requests that warm up the connections are recorded in the
    // same list.
    const auto clipRequests = [this] {
        int n = 0;
        for (const mtest::RecordedRequest& q : server.requests()) n += q.path() == "/clip";
        return n;
    };
    for (const int lag : {0, 1, 5, 20, 60, 200}) {
        SCOPED_TRACE(lag);
        const int before = clipRequests();
        // A fresh client for each lag, followed by /hello, gives each round the same start: one
        // connection that has just served a complete answer.
        client = rt::makeQtHttpClient();
        ASSERT_EQ(send(request("/hello")).status, 200);
        rt::HttpRequest r = request("/clip");
        // Zero switches the body limit off. The deliberate sleeps could otherwise end the request
        // as "timeout" and hide the reason under test.
        r.bodyTimeout = 0ms;
        QByteArray got;
        std::string failure;
        try {
            // msleep blocks the thread without running its event loop, unlike waitFor, so network
            // events pile up until the next wait.
            QThread::msleep(lag);  // the kept connection waits a while
            auto opening = client->open(r);
            QThread::msleep(lag);  // a busy event loop: the answer goes on meanwhile
            rt::HttpStream head = rt::waitFor(std::move(opening));
            EXPECT_EQ(head.status, 200);
            for (;;) {
                QThread::msleep(lag);
                const auto chunk = rt::waitFor(head.body->next());
                // An empty optional means a complete body. A cut answer must leave this loop
                // through the exception instead; if it broke out here, failure would stay "" and
                // the check below would catch it.
                if (!chunk) break;
                got += *chunk;
            }
        } catch (const rt::HttpFailure& f) {
            failure = f.reason().toStdString();
        }
        EXPECT_EQ(failure, "connection_closed");
        // The size must match exactly: what arrived before the cut is handed over before the
        // failure is reported, and is not thrown away with it.
        EXPECT_EQ(got.size(), cut);
        EXPECT_TRUE(clip.startsWith(got));
        rt::waitFor(rt::Clock::system().delay(200ms));  // time for a second sending to arrive
        EXPECT_EQ(clipRequests(), before + 1);
    }
    // A whole answer cut off the same way fails too.
    client = rt::makeQtHttpClient();
    ASSERT_EQ(send(request("/hello")).status, 200);
    rt::HttpRequest whole = request("/clip");
    // Zero lifts the size cap, so the cut connection is what ends this request and not its size.
    whole.maxBodyBytes = 0;
    EXPECT_EQ(failureOf(whole), "connection_closed");
}

// A streamed answer goes over a connection of its own: the request as given
// (headers in order, no connection kept), and every way a body can end.
TEST_F(QtHttpClientTest, AStreamReadsEveryBodyFramingAndKeepsNoConnection) {
    QByteArray body(70000, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(i % 253);
    ScriptedReply chunked = ScriptedReply::ok(body);
    chunked.chunked = true;
    chunked.chunkSize = 4096;
    ScriptedReply untilClose = ScriptedReply::ok(body);
    untilClose.contentLength = false;
    ScriptedReply chunkedCut = chunked;
    chunkedCut.drop = ScriptedReply::Drop::MidBody;
    chunkedCut.dropAt = 30000;
    // Without its first 100 bytes the body has 69900 left, which matches the range 100-69999 of
    // 70000 in the header below.
    ScriptedReply ranged = ScriptedReply::ok(body.mid(100));
    ranged.status = 206;
    ranged.headers = {{"Content-Range", "bytes 100-69999/70000"}};
    // Chunk framing written out by hand: a chunk size is hex digits only.
    const auto framed = [](QByteArray wire) {
        // The wire bytes go out as they are, with no length added by the server, so the client's
        // own chunk decoder meets exactly the framing written in the case.
        ScriptedReply r = ScriptedReply::ok(std::move(wire));
        r.contentLength = false;
        r.headers = {{"Transfer-Encoding", "chunked"}};
        return r;
    };
    struct Case {
        const char* path;
        ScriptedReply reply;
        QByteArray method;
        int status;
        QByteArray want;
        const char* failure;
    };
    // In /framed, "5;x=1" is a size with an extension to be skipped and "A" is ten bytes, which
    // gives 5 + 10 = 15 characters. The bad sizes are forms that a lenient number parser would
    // take: a 0x prefix, a plus sign and a minus zero. The huge one is 2^63, one more than a
    // signed 64-bit integer can hold.
    const Case cases[] = {
        {"/announced", ScriptedReply::ok(body), "GET", 200, body, ""},
        {"/chunked", chunked, "GET", 200, body, ""},
        {"/until-close", untilClose, "GET", 200, body, ""},
        {"/ranged", ranged, "GET", 206, body.mid(100), ""},
        {"/empty", ScriptedReply::withStatus(204), "GET", 204, {}, ""},
        {"/head", ScriptedReply::ok(body), "HEAD", 200, {}, ""},
        {"/missing", ScriptedReply::withStatus(404, "no such clip"), "GET", 404, "no such clip", ""},
        {"/chunked-cut", chunkedCut, "GET", 200, {}, "connection_closed"},
        {"/framed", framed("5;x=1\r\nhello\r\nA\r\n, world!!!\r\n0\r\n\r\n"), "GET", 200, "hello, world!!!", ""},
        {"/framed-0x", framed("0x5\r\nhello\r\n0\r\n\r\n"), "GET", 200, {}, "protocol_error"},
        {"/framed-plus", framed("+5\r\nhello\r\n0\r\n\r\n"), "GET", 200, {}, "protocol_error"},
        {"/framed-minus-zero", framed("-0\r\n\r\n"), "GET", 200, {}, "protocol_error"},
        {"/framed-huge", framed("8000000000000000\r\nhello\r\n"), "GET", 200, {}, "protocol_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.on(c.path, c.reply);
        rt::HttpRequest r = request(QString::fromLatin1(c.path) + QStringLiteral("?at=a%20b"), c.method);
        r.headers = {{"Range", "bytes=100-"}, {"Authorization", "Bearer t"}};
        // No body limit, since these cases are about how a body ends and not how long it takes.
        r.bodyTimeout = 0ms;
        QByteArray got;
        std::string failure;
        try {
            rt::HttpStream head = rt::waitFor(client->open(r));
            EXPECT_EQ(head.status, c.status);
            for (const auto& [name, value] : head.headers) EXPECT_EQ(name, name.toLower());
            while (const auto chunk = rt::waitFor(head.body->next())) got += *chunk;
        } catch (const rt::HttpFailure& f) {
            failure = f.reason().toStdString();
        }
        EXPECT_EQ(failure, c.failure);
        // A failed case fixes no length, because how much arrives before the failure may vary, so
        // its size is compared with itself. The next check still demands that the bytes are a
        // beginning of body. As body starts with bytes 0, 1, 2, a "hello" handed out from a
        // malformed chunk would not pass.
        EXPECT_EQ(got.size(), *c.failure ? got.size() : c.want.size());
        EXPECT_TRUE(*c.failure ? body.startsWith(got) : got == c.want);
        const mtest::RecordedRequest& sent = server.requests().last();
        EXPECT_EQ(sent.requestLine, c.method + " " + c.path + "?at=a%20b HTTP/1.1");
        EXPECT_EQ(sent.header("host"), "127.0.0.1:" + QByteArray::number(server.port()));
        EXPECT_EQ(sent.header("connection"), "close");
        EXPECT_LT(sent.raw.indexOf("Range: bytes=100-\r\n"), sent.raw.indexOf("Authorization: Bearer t\r\n"));
    }
    // The server tags each request with its connection. Thirteen cases must give thirteen
    // different tags; a reused connection would make the set smaller.
    std::set<int> connections;
    for (const mtest::RecordedRequest& q : server.requests()) connections.insert(q.connection);
    EXPECT_EQ(connections.size(), std::size(cases)) << "one connection per stream";
}

TEST_F(QtHttpClientTest, ClosedPortIsRefused) {
    // Borrows a port from a short-lived server. Once the inner block ends nothing listens there,
    // which is more dependable than guessing a free number.
    quint16 port = 0;
    {
        LoopbackHttpServer gone;
        port = gone.port();
    }
    rt::HttpRequest r = request("/");
    r.url.setPort(port);
    EXPECT_EQ(failureOf(r), "connection_refused");
}

TEST_F(QtHttpClientTest, RedirectsAreFollowedTheWayBrowsersDo) {
    LoopbackHttpServer elsewhere;  // another port: another origin
    elsewhere.setFallback(ScriptedReply::ok("over there"));
    server.on("/new", ScriptedReply::ok("moved here"));
    server.on("/away", ScriptedReply::redirect(302, elsewhere.url("/there").toEncoded()));
    struct Case {
        int status;
        QByteArray method;
        QByteArray expectMethod;
        bool keepsBody;
    };
    // A 303 turns PUT into GET, and a 302 does the same to POST; both then drop the body. 307 and
    // 308 repeat method and body. A 301 rewrites POST at most, so the PUT in the last row stays a
    // PUT and keeps its payload.
    const Case cases[] = {
        {301, "GET", "GET", false},  {302, "GET", "GET", false},    {302, "POST", "GET", false},
        {303, "PUT", "GET", false},  {307, "POST", "POST", true},   {308, "PUT", "PUT", true},
        {301, "PUT", "PUT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " after " + std::to_string(c.status));
        server.on("/old", ScriptedReply::redirect(c.status, "/new"));
        rt::HttpRequest r = request("/old", c.method);
        if (c.method != "GET") {
            r.body = "payload";
            r.headers = {{"Content-Type", "text/plain"}};
        }
        const rt::HttpResponse resp = send(r);
        EXPECT_EQ(resp.status, 200);
        EXPECT_EQ(resp.body, "moved here");
        const mtest::RecordedRequest& got = server.requests().last();
        EXPECT_EQ(got.target, "/new");
        EXPECT_EQ(got.method, c.expectMethod);
        EXPECT_EQ(got.body, c.keepsBody ? QByteArray("payload") : QByteArray());
    }

    // Credentials stay with their origin; other headers go along.
    rt::HttpRequest r = request("/away");
    r.headers = {{"Authorization", "Bearer secret"}, {"Cookie", "s=1"}, {"X-Trace", "7"}};
    EXPECT_EQ(send(r).body, "over there");
    ASSERT_EQ(elsewhere.requests().size(), 1);
    EXPECT_TRUE(elsewhere.requests()[0].header("authorization").isNull());
    EXPECT_TRUE(elsewhere.requests()[0].header("cookie").isNull());
    EXPECT_EQ(elsewhere.requests()[0].header("x-trace"), "7");
    // The first hop did carry the credentials, so their absence on the second one comes from the
    // redirect and not from losing them at the start.
    EXPECT_EQ(server.requests().last().header("authorization"), "Bearer secret");

    // A redirect loop ends.
    server.on("/loop", ScriptedReply::redirect(302, "/loop"));
    EXPECT_EQ(failureOf(request("/loop")), "redirect_error");
}

// 307 and 308 repeat the method and the body, so a sign-in sent to a plain-http
// service on this machine would go on across the network in the clear: every
// hop keeps to the rule of the first, and the refusal comes before anything
// is sent there. Between this machine's own addresses plain http still goes.
TEST_F(QtHttpClientTest, PlainHttpIsFollowedOnlyOnThisMachine) {
    // Lives through the whole test, because its server is asked after both halves whether anything
    // arrived there.
    mtest::ProxyTrap trap;
    // The last target has no scheme and takes over http from the request, so it is just as plain
    // as the other two. A check that looked only at the text of the Location header could miss it.
    const char* offMachine[] = {"http://10.1.2.3/api/v1/auth/login", "http://sample.example.test:8080/x", "//10.1.2.3/x"};
    // 302 would turn the POST into a GET without a body. It is refused all the same: the rule
    // looks at where the hop leads, not at what it would carry.
    for (const int status : {307, 308, 302}) {
        for (const char* target : offMachine) {
            SCOPED_TRACE(std::to_string(status) + " to " + target);
            server.on("/login", ScriptedReply::redirect(status, target));
            const qsizetype seen = server.requests().size();
            rt::HttpRequest r = request("/login", "POST");
            r.headers = {{"Content-Type", "application/json"}};
            r.body = R"({"email":"sara@example.com","password":"mervane-owner"})";
            EXPECT_EQ(failureOf(r), "insecure_redirect");
            EXPECT_EQ(server.requests().size(), seen + 1) << "the one request to this machine";
        }
    }
    EXPECT_TRUE(trap.server.requests().empty()) << "nothing went towards another machine";

    LoopbackHttpServer other;
    other.setFallback(ScriptedReply::ok("over there"));
    // The same server is reached once by its own URL and once by the name localhost. Both count as
    // this machine, and the 307 has to bring the body along.
    for (const QString& target : {other.url("/there").toString(), QStringLiteral("http://localhost:%1/there").arg(other.port())}) {
        SCOPED_TRACE(target.toStdString());
        server.on("/login", ScriptedReply::redirect(307, target.toLatin1()));
        rt::HttpRequest r = request("/login", "POST");
        r.body = "kept";
        EXPECT_EQ(send(r).body, "over there");
        EXPECT_EQ(other.requests().last().body, "kept");
    }
    EXPECT_TRUE(trap.server.requests().empty());
}

TEST_F(QtHttpClientTest, ChunkedBodyIsJoinedAndProgressReported) {
    QByteArray body;
    for (int i = 0; i < 300000; ++i) body += char('0' + i % 10);
    ScriptedReply chunked = ScriptedReply::ok(body);
    chunked.chunked = true;
    // 4093 does not divide 300000: there are 73 full chunks and a last one of 1211 bytes, so the
    // join also has to handle a short final chunk.
    chunked.chunkSize = 4093;
    server.on("/chunked", chunked);
    server.on("/sized", ScriptedReply::ok(body));

    for (const char* path : {"/chunked", "/sized"}) {
        SCOPED_TRACE(path);
        std::vector<std::pair<qint64, qint64>> progress;
        rt::HttpRequest r = request(QString::fromLatin1(path));
        // Captures the local vector by reference, which holds because send() waits for the answer
        // inside the same round. The total is collected but not compared, since a chunked answer
        // does not announce one.
        r.onProgress = [&](qint64 received, qint64 total) { progress.emplace_back(received, total); };
        EXPECT_EQ(send(r).body, body);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().first, body.size());
        // Equal neighbours are allowed, so a repeated report is fine, but the count must not go
        // back. The check above makes the last report cover the whole body.
        for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
    }
    EXPECT_EQ(server.requests().first().header("transfer-encoding"), QByteArray());
}

TEST_F(QtHttpClientTest, MultipartUploadHasTheExpectedLayout) {
    // The length is given because the data ends in two NUL bytes, which a C string would lose.
    const QByteArray photo("\x89PNG\r\n\x1a\n\0\0", 10);
    const auto [type, body] = rt::buildMultipart(
        {{"note", {}, {}, "warning lamp"}, {"photo", "lamp.png", "image/png", photo}}, "XyZ-b0undary");
    EXPECT_EQ(type, "multipart/form-data; boundary=XyZ-b0undary");

    server.on("/upload", ScriptedReply::withStatus(201));
    rt::HttpRequest r = request("/upload", "POST");
    r.headers = {{"Content-Type", type}};
    r.body = body;
    EXPECT_EQ(send(r).status, 201);
    // Compared byte for byte. The note has neither a file name nor a type, so its part has just
    // the disposition line, while the photo's part carries both.
    const QByteArray expected = "--XyZ-b0undary\r\n"
                                "Content-Disposition: form-data; name=\"note\"\r\n"
                                "\r\n"
                                "warning lamp\r\n"
                                "--XyZ-b0undary\r\n"
                                "Content-Disposition: form-data; name=\"photo\"; filename=\"lamp.png\"\r\n"
                                "Content-Type: image/png\r\n"
                                "\r\n" +
                                photo +
                                "\r\n"
                                "--XyZ-b0undary--\r\n";
    EXPECT_EQ(server.requests().first().body, expected);
    EXPECT_EQ(server.requests().first().header("content-type"), type);
}

// Part names, file names and types end up inside header lines. A quote or line break in them must
// be percent-encoded or kept out, or a crafted name could close its quotes or start a header of
// its own. No server is needed, as the built bytes are examined directly.
TEST(Multipart, NamesCannotBreakTheLayoutAndBoundariesNeverCollide) {
    const auto [type, body] =
        rt::buildMultipart({{"a\"b", "x\r\nContent-Type: text/evil\".png", "image/png\r\nX-Injected: 1", "d"}}, "B");
    EXPECT_TRUE(body.contains("name=\"a%22b\"; filename=\"x%0D%0AContent-Type: text/evil%22.png\"\r\n"));
    EXPECT_FALSE(body.contains("\r\nX-Injected"));
    EXPECT_FALSE(body.contains("\r\nContent-Type: text/evil"));

    // No control character of a picked file's name reaches the header raw,
    // and a backslash cannot quote the closing quote.
    struct Name {
        QByteArray given;
        QByteArray sent;
    };
    // The first name needs its length of 7 because of the NUL inside. For the name ending in a
    // backslash, a raw one would escape the closing quote and let the value run on.
    const Name names[] = {
        {QByteArray("a\0b.png", 7), "a%00b.png"},
        {"tab\there.png", "tab%09here.png"},
        {"esc\x1b[31m.png", "esc%1B[31m.png"},
        {"unit\x1fsep\x01.png", "unit%1Fsep%01.png"},
        {"del\x7f.png", "del%7F.png"},
        {"back\\", "back%5C"},
        {"q\"\\\".png", "q%22%5C%22.png"},
        {"caf\xc3\xa9 (1).png", "caf\xc3\xa9 (1).png"},  // UTF-8 and spaces stay as they are
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.sent.toStdString());
        const QByteArray got = rt::buildMultipart({{"photo", n.given, "image/png", "d"}}, "B").second;
        EXPECT_TRUE(got.contains("; filename=\"" + n.sent + "\"\r\n")) << got.toStdString();
        const QByteArray head = got.left(got.indexOf("\r\n\r\n"));
        // The cast matters for the accented name: where char is signed, its UTF-8 bytes are
        // negative and would count as below 0x20.
        for (char c : head)
            if (c != '\r' && c != '\n') EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << int(c);
    }

    // A random boundary never occurs in the data.
    const QByteArray data = "--mervane-boundary- and more";
    const auto [type2, body2] = rt::buildMultipart({{"f", "f.bin", {}, data}});
    // Skips the nine characters of "boundary=" to get the value, which is then looked for in the
    // body below.
    const QByteArray boundary = type2.mid(type2.indexOf("boundary=") + 9);
    EXPECT_GE(boundary.size(), 20);
    EXPECT_FALSE(data.contains(boundary));
    EXPECT_TRUE(body2.contains("Content-Type: application/octet-stream\r\n"));
    EXPECT_TRUE(body2.endsWith("--" + boundary + "--\r\n"));

    // A given boundary that occurs in a part or is malformed is refused.
    EXPECT_THROW(rt::buildMultipart({{"f", {}, {}, "x--B"}}, "B"), std::invalid_argument);
    EXPECT_THROW(rt::buildMultipart({{"f", {}, {}, "x"}}, "bad\r\nboundary"), std::invalid_argument);
    // Multipart boundaries may have at most 70 characters, so 71 is the first length to refuse.
    EXPECT_THROW(rt::buildMultipart({{"f", {}, {}, "x"}}, QByteArray(71, 'a')), std::invalid_argument);
}

TEST_F(QtHttpClientTest, RequestsThatCouldDoHarmAreRefused) {
    struct Case {
        const char* what;
        QUrl url;
        rt::HttpHeaders headers;
    };
    // The network library can also open local files and built-in resources through the first two
    // schemes, so the client has to turn them away itself. The line break would smuggle in a
    // second header, and a space is not allowed in a header name.
    const Case cases[] = {
        {"local file", QUrl("file:///etc/hostname"), {}},
        {"resource", QUrl("qrc:/x"), {}},
        {"no host", QUrl("http:///path"), {}},
        {"line break in a value", server.url("/"), {{"X-A", "1\r\nX-Injected: 2"}}},
        {"bad header name", server.url("/"), {{"X A", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt::HttpRequest r = request("/");
        r.url = c.url;
        r.headers = c.headers;
        EXPECT_EQ(failureOf(r), "invalid_request");
    }
    // The refusal has to come before anything is sent, so even the two cases with a valid server
    // address leave no request behind.
    EXPECT_TRUE(server.requests().isEmpty());
}

// Runs the event loop until `done` holds or the time ran out.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    QDeadlineTimer deadline(limit);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    // Asked once more after the loop, so a condition that came true in the last pass counts even
    // if the time is up. With a condition that stays false, the function simply runs the loop for
    // the whole limit.
    return done();
}

// The client goes while answers are on their way: before the head, in the
// middle of a whole body, and in the middle of a streamed body whose reader
// still holds the stream. Every caller gets "cancelled", and nothing touches
// the replies the client took with it (the sanitizers watch this one).
TEST_F(QtHttpClientTest, DestroyingTheClientEndsOpenRequests) {
    ScriptedReply never = ScriptedReply::ok("x");
    // Ten seconds is longer than the 5 s pumpUntil waits, so the server cannot complete these
    // answers in time to hide a request that was not cancelled.
    never.headerDelay = 10s;
    server.on("/never", never);
    ScriptedReply half = ScriptedReply::ok(QByteArray(256 * 1024, 'h'));
    half.pauseAt = 100 * 1024;
    half.pause = 10s;
    server.on("/half", half);
    server.on("/stream", half);

    struct Outcome {
        QString reason;
        bool done = false;
    };
    // The coroutines write here through pointers, so these must outlive them. The later wait for
    // all three done flags ensures that on the passing path.
    Outcome head, whole, streamed;
    const auto sendOne = [](rt::HttpClient* c, rt::HttpRequest r, Outcome* out) -> rt::Task<void> {
        try {
            co_await c->send(std::move(r));
        } catch (const rt::HttpFailure& f) {
            out->reason = f.reason();
        }
        out->done = true;
    };
    rt::spawn(sendOne(client.get(), request("/never"), &head));
    rt::spawn(sendOne(client.get(), request("/half"), &whole));
    rt::HttpRequest streamRequest = request("/stream");
    streamRequest.bodyTimeout = 0ms;
    rt::HttpStream stream = rt::waitFor(client->open(streamRequest));
    // Reads everything the server sends before its pause. The reader started below then finds
    // nothing ready and is suspended in next() when the client goes.
    qint64 got = 0;
    while (got < 100 * 1024) got += rt::waitFor(stream.body->next())->size();
    // The reader gets its own shared pointer to the body while the test keeps stream.body, so two
    // owners remain after the client is destroyed. Passing it as a parameter keeps it in the
    // coroutine, which outlives the temporary lambda.
    rt::spawn([](std::shared_ptr<rt::HttpBodyStream> body, Outcome* out) -> rt::Task<void> {
        try {
            for (;;) {
                auto n = body->next();
                if (!co_await std::move(n)) break;
            }
        } catch (const rt::HttpFailure& f) {
            out->reason = f.reason();
        }
        out->done = true;
    }(stream.body, &streamed));
    // Destroying the client earlier could catch a request before it was sent, which would be a
    // different case from an answer under way.
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_FALSE(head.done || whole.done || streamed.done);

    // Ends the requests from outside. The waiting coroutines are resumed with the failure,
    // possibly not until the event loop runs, hence the wait that follows.
    client.reset();
    ASSERT_TRUE(pumpUntil([&] { return head.done && whole.done && streamed.done; }));
    EXPECT_EQ(head.reason.toStdString(), "cancelled");
    EXPECT_EQ(whole.reason.toStdString(), "cancelled");
    EXPECT_EQ(streamed.reason.toStdString(), "cancelled");
    // The reader lets go of its stream only now, after the client.
    stream.body->cancel();
    stream.body.reset();
    // The condition is never true, so this just runs the loop for 50 ms and lets events still
    // queued for the replies be delivered while the test is watching.
    pumpUntil([] { return false; }, 50ms);
}

}  // namespace

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace {

// Returns an empty array when the file cannot be opened. The certificate or key made from it is
// then null, which the checks in TlsServer report.
QByteArray readTestFile(const char* name) {
    QFile f(mtest::sourcePath(QStringLiteral("tests/runtime/data/") + QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A TLS server on 127.0.0.1 with a self-signed certificate (made for these
// tests only) that writes `answer` to whoever completes the handshake and
// sends a request.
struct TlsServer {
    QSslServer server;
    // Counts requests that got through the handshake and were answered, which shows a test whether
    // the client refused before or after sending.
    int answered = 0;

    explicit TlsServer(QByteArray answer) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate());
        config.setPrivateKey(QSslKey(readTestFile("loopback-test.key"), QSsl::Rsa));
        EXPECT_FALSE(config.localCertificate().isNull());
        EXPECT_FALSE(config.privateKey().isNull());
        server.setSslConfiguration(config);
        // Port 0 lets the system pick a free port, which url() then reads back.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // The server is also the context object, so the connection ends with it. The lambdas hold
        // this, so a TlsServer has to stay at its address while it is in use.
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [this, answer] {
            while (QTcpSocket* s = server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, answer] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    s->write(answer);
                    // Closes only after the pending bytes are written, so the answer just queued
                    // is not cut off.
                    s->disconnectFromHost();
                    ++answered;
                });
        });
    }
    static QSslCertificate certificate() { return QSslCertificate(readTestFile("loopback-test.crt")); }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()) + path); }
};

// The failure reason of a request that must fail ("" when it succeeded).
template <typename T>
std::string reasonOf(rt::Task<T>&& task) {
    try {
        rt::waitFor(std::move(task));
    } catch (const rt::HttpFailure& f) {
        return f.reason().toStdString();
    }
    return {};
}

TEST(QtHttpClientTls, UntrustedCertificateIsNeverAccepted) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    TlsServer tls("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
    auto client = rt::makeQtHttpClient();
    rt::HttpRequest r;
    r.url = tls.url(QStringLiteral("/"));
    r.headerTimeout = 10s;
    EXPECT_EQ(reasonOf(client->send(r)), "tls_error");
    EXPECT_EQ(reasonOf(client->open(r)), "tls_error") << "a stream too";
    // The handshake may not get far enough for a request to be read: the refusal has to come
    // before any of it is sent, not after the answer.
    EXPECT_EQ(tls.answered, 0);
}

// An https service that sends a request on to plain http, even on this
// machine, is not followed: nothing reaches the plain address.
TEST(QtHttpClientTls, HttpsNeverLeadsToPlainHttp) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    LoopbackHttpServer plain;
    plain.setFallback(ScriptedReply::ok("in the clear"));
    // A 307 repeats method and body, so following it would put the body of this POST on a plain
    // connection.
    TlsServer tls("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + plain.url("/login").toEncoded() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

    // This client trusts the test certificate, so the exchange gets as far as the redirect.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(TlsServer::certificate());
    // The default configuration belongs to the whole process. It is changed before the client is
    // made and put back right after the exchange, or later tests would trust this certificate as
    // well.
    QSslConfiguration::setDefaultConfiguration(trusting);
    auto client = rt::makeQtHttpClient();
    rt::HttpRequest r;
    r.method = "POST";
    r.url = tls.url(QStringLiteral("/login"));
    r.body = "secret";
    r.headerTimeout = 10s;
    const std::string reason = reasonOf(client->send(r));
    QSslConfiguration::setDefaultConfiguration(before);
    // One answered request shows that the handshake worked and the redirect was seen, so the
    // refusal is about the target and not the certificate.
    EXPECT_EQ(tls.answered, 1);
    EXPECT_EQ(reason, "insecure_redirect");
    EXPECT_TRUE(plain.requests().empty());
}

}  // namespace

TEST_F(QtHttpClientTest, ABodyBeyondTheLimitIsNotTaken) {
    const QByteArray big(256 * 1024, 'z');
    server.on("/sized", ScriptedReply::ok(big));
    ScriptedReply unsized = ScriptedReply::ok(big);
    unsized.contentLength = false;  // the size shows only while reading
    // The pause at 8 KiB lies below the 16 KiB limit, so the client has taken in an acceptable
    // part before the rest goes over.
    unsized.pauseAt = 8 * 1024;
    unsized.pause = 50ms;
    server.on("/unsized", unsized);
    ScriptedReply chunked = ScriptedReply::ok(big);
    chunked.chunked = true;
    chunked.chunkSize = 4096;
    server.on("/chunked", chunked);
    for (const char* path : {"/sized", "/unsized", "/chunked"}) {
        SCOPED_TRACE(path);
        rt::HttpRequest r = request(QString::fromLatin1(path));
        r.maxBodyBytes = 16 * 1024;
        EXPECT_EQ(failureOf(r), "too_large");
        // The limit is inclusive. The same client is used again right after a refusal, so the
        // abandoned answer must not disturb the next request.
        r.maxBodyBytes = big.size();  // exactly the limit is taken
        EXPECT_EQ(send(r).body.size(), big.size());
    }
}

// Here the whole body is just 4 KiB and may arrive in a single read, so the cap must also hold
// when the answer is complete before it is first looked at.
TEST_F(QtHttpClientTest, AnAnswerPastTheCapFailsCleanly) {
    const QByteArray body(4096, 'x');
    ScriptedReply announced = ScriptedReply::ok(body);
    ScriptedReply chunked = ScriptedReply::ok(body);
    chunked.chunked = true;
    ScriptedReply untilClose = ScriptedReply::ok(body);
    untilClose.contentLength = false;
    server.on("/announced", announced);
    server.on("/chunked", chunked);
    server.on("/until-close", untilClose);
    for (const char* path : {"/announced", "/chunked", "/until-close"}) {
        rt::HttpRequest r = request(QString::fromLatin1(path));
        r.maxBodyBytes = 1024;
        EXPECT_EQ(failureOf(r), "too_large") << path;
        // Within the cap (and by default) the same answer is read whole.
        r.maxBodyBytes = 4096;
        EXPECT_EQ(send(r).body, body) << path;
        EXPECT_EQ(send(request(QString::fromLatin1(path))).body, body) << path;
    }
    // Pins the default cap at 64 MiB, so that changing it takes a deliberate edit here too.
    EXPECT_EQ(rt::HttpRequest{}.maxBodyBytes, 64 * 1024 * 1024);
}

TEST_F(QtHttpClientTest, ACallerCanNameNoLanguage) {
    server.setFallback(ScriptedReply::ok("ok"));
    send(request("/default"));
    rt::HttpRequest none = request("/none");
    none.systemAcceptLanguage = false;
    send(none);
    rt::HttpRequest named = request("/named");
    // The flag is off here as well, so this shows that a language given by the caller is sent as
    // it is and not replaced by the "*".
    named.systemAcceptLanguage = false;
    named.headers = {{"Accept-Language", "ar"}};
    send(named);
    ASSERT_EQ(server.requests().size(), 3);
    // Qt puts the system's languages into a request without the header ...
    EXPECT_FALSE(server.requests().at(0).header("accept-language").isEmpty());
    // ... and a caller that names none asks for any language instead.
    EXPECT_EQ(server.requests().at(1).header("accept-language"), "*");
    EXPECT_EQ(server.requests().at(2).header("accept-language"), "ar");
}

TEST_F(QtHttpClientTest, ZeroCapTakesAnySize) {
    const QByteArray body(300 * 1024, 'q');
    ScriptedReply chunked = ScriptedReply::ok(body);
    chunked.chunked = true;
    chunked.chunkSize = 8192;
    ScriptedReply untilClose = ScriptedReply::ok(body);
    untilClose.contentLength = false;
    server.on("/announced", ScriptedReply::ok(body));
    server.on("/chunked", chunked);
    server.on("/until-close", untilClose);
    for (const char* path : {"/announced", "/chunked", "/until-close"}) {
        SCOPED_TRACE(path);
        rt::HttpRequest r = request(QString::fromLatin1(path));
        // Zero and negative values both mean no cap. A plain comparison of size and cap would
        // refuse the first byte, so they need a case of their own in all three framings.
        r.maxBodyBytes = 0;
        EXPECT_EQ(send(r).body, body);
        r.maxBodyBytes = -1;
        EXPECT_EQ(send(r).body, body);
    }
}

// A streamed answer whose reader lags (a clip written to a slow disk): Qt
// holds no more than its read buffer of it at any time, however large the
// answer, and the reader still gets every byte.
TEST_F(QtHttpClientTest, AStreamHoldsLittleWhileItsReaderLags) {
    const qsizetype size = 48LL * 1024 * 1024;
    QByteArray clip(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) clip[i] = char(i % 251);
    server.setRecording(false);
    ScriptedReply sized = ScriptedReply::ok(clip, "video/mp4");
    ScriptedReply untilClose = sized;
    untilClose.contentLength = false;
    server.on("/sized", sized);
    server.on("/until-close", untilClose);
    for (const char* path : {"/sized", "/until-close"}) {
        SCOPED_TRACE(path);
        rt::HttpRequest r = request(QString::fromLatin1(path));
        r.bodyTimeout = 0ms;
        rt::HttpStream head = rt::waitFor(client->open(r));
        ASSERT_EQ(head.status, 200);
        // The reader lets the answer pile up for a while before each read.
        qint64 got = 0;
        bool same = true;
        for (int round = 0;; ++round) {
            // Pauses before the first read and then before each eighth one. Unlike a sleep, this
            // wait keeps the event loop running, so data goes on arriving and piles up.
            if (round % 8 == 0) rt::waitFor(rt::Clock::system().delay(std::chrono::milliseconds(40)));
            const auto chunk = rt::waitFor(head.body->next());
            if (!chunk) break;
            // The length is checked first because sliced() must stay within the clip; a stream
            // that gave too much would turn same to false instead of reading past the end.
            same = same && got + chunk->size() <= size &&
                   QByteArrayView(*chunk) == QByteArrayView(clip).sliced(got, chunk->size());
            got += chunk->size();
        }
        EXPECT_EQ(got, size);
        EXPECT_TRUE(same);
        // A peak of zero would mean that nothing was measured, and the upper bound below would
        // then pass without proof.
        EXPECT_GT(head.body->peakBuffered(), 0);
        // Qt stops reading the socket once its read buffer is full, but
        // what its network thread had already handed over still arrives. On
        // an idle machine that is a few buffers' worth; with the reader's
        // thread starved on a loaded one it has reached 21 MiB. Holding the
        // whole answer (reading it all before handing any over) is the fault.
        EXPECT_LT(head.body->peakBuffered(), size * 3 / 4);
    }
}
