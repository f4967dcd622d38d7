#pragma once
// The typed desk calls under the real service client and the desk layer,
// against a loopback server that records every request.
#include "desk_fixture.h"

#include "lib/core/desk/offline/offline.h"
#include "lib/core/service/api_client.h"
#include "runtime/http_client.h"
#include "tests/support/loopback_http_server.h"

#include <QList>
#include <algorithm>
#include <functional>
#include <memory>

namespace desktest {

inline mtest::ScriptedReply jsonAnswer(const rt::Json& body, int status = 200) {
    mtest::ScriptedReply r;
    r.status = status;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    r.body = QByteArray::fromStdString(rt::dumpJson(body));
    return r;
}

class DeskCallsFixture : public ::testing::Test {
public:
    mtest::LoopbackHttpServer server;
    // Answers every request; by default a small job card.
    std::function<mtest::ScriptedReply(const mtest::RecordedRequest&)> answer = [](const mtest::RecordedRequest&) {
        return jsonAnswer(J(R"({"id": 12, "no": "W-12", "status": "waiting"})"));
    };
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient(rt::Clock::system());
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    std::unique_ptr<mer::ApiClient> api;
    std::unique_ptr<mer::DeskSync> desk;
    // The chosen workshop; none turns the desk layer off.
    std::optional<qint64> place = 7;

    // Built here, not in SetUp, so that fixtures may hold calls made on `api`.
    DeskCallsFixture() {
        server.setHandler([this](const mtest::RecordedRequest& r) { return std::optional(answer(r)); });
        mer::ApiClient::Config config;
        config.client = http.get();
        config.serverUrl = [this] { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); };
        config.token = [] { return std::optional<QString>(QStringLiteral("t")); };
        config.locale = [] { return QStringLiteral("en"); };
        config.region = [] { return std::optional<QString>(); };
        config.timeout = std::chrono::milliseconds(3000);
        api = std::make_unique<mer::ApiClient>(std::move(config));
        desk = std::make_unique<mer::DeskSync>(
            blobs, kv,
            [this](QByteArray m, QString p, std::optional<rt::Json> b, mer::ApiHeaders h, std::optional<mer::ApiQuery> q,
                   std::optional<std::chrono::milliseconds> t) {
                return api->direct(std::move(m), std::move(p), std::move(b), std::move(q), std::move(h), t);
            },
            [this] { return place; }, clock, [] { return QStringLiteral("u"); });
    }
    void TearDown() override { desk.reset(); }

    const mtest::RecordedRequest& last() const { return server.requests().back(); }
    // The last request's JSON body without the members the desk layer adds
    // to writes ("client_key", "seen"); null when it had no body.
    rt::Json lastBody() const {
        if (last().body.isEmpty()) return rt::Json();
        rt::Json b = rt::parseJson(QString::fromUtf8(last().body));
        if (b.is_object()) {
            b.erase("client_key");
            b.erase("seen");
        }
        return b;
    }
};

// A request target with its query pairs sorted: the desk layer sends a
// read's query in its own (sorted) order, which the server must not rely on.
inline QByteArray sortedTarget(const QByteArray& target) {
    const qsizetype q = target.indexOf('?');
    if (q < 0) return target;
    QList<QByteArray> pairs = target.mid(q + 1).split('&');
    std::sort(pairs.begin(), pairs.end());
    return target.left(q) + '?' + pairs.join('&');
}

// One row of a call table: what to call, and the request it must make.
struct CallCase {
    const char* name;
    std::function<void()> call;
    const char* method;
    const char* target;  // path and query after "/api/v1"
    const char* body;    // JSON text, or nullptr for no body
};

// Checks the last request against a row of a call table. A write without a
// body of its own reaches the server as the desk layer's empty object.
template <typename Fixture>
void checkCall(const Fixture& f, const CallCase& c) {
    EXPECT_EQ(f.last().method, QByteArray(c.method)) << c.name;
    EXPECT_EQ(sortedTarget(f.last().target), sortedTarget(QByteArray("/api/v1") + c.target)) << c.name;
    if (c.body)
        EXPECT_EQ(f.lastBody(), rt::parseJson(QString::fromUtf8(c.body))) << c.name;
    else if (!f.last().body.isEmpty())
        EXPECT_EQ(f.lastBody(), rt::Json::object()) << c.name << ": " << f.last().body.toStdString();
}

}  // namespace desktest
