/*
 * Requests a test makes go through a real DeskSync, and those it sends on end in FakeServer::send,
 * so a test can compare what the desk answers with what left it. Tests steer the server through
 * its handler and its down flag, and read its record afterwards. The desk gets the workshop and
 * the user through callbacks that read the fixture's fields, so a changed field shows at the next
 * callback. Calling make() again puts a new desk over the same stores, clock and server.
 */
#pragma once
// A desk layer over in-memory stores, a fake clock and a scripted server.
#include "lib/core/desk/offline/desk_overlay.h"
#include "lib/core/desk/offline/offline.h"
#include "tests/core/desk/desk_send.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace desktest {

// JSON from text; "@MARK" stands for the provisional mark "(مؤقت)", which a
// raw string literal cannot hold before its closing quote.
inline rt::Json J(const char* text) {
    QString t = QString::fromUtf8(text);
    // Replaced in the whole text before parsing, so the mark may stand in keys as well as values.
    t.replace(QStringLiteral("@MARK"), QStringLiteral("(مؤقت)"));
    return rt::parseJson(t);
}

struct Sent {
    QByteArray method;
    QString path;
    // No body (nullopt) stays distinct from an empty object, and a test can check for either.
    std::optional<rt::Json> body;
    mer::ApiHeaders headers;
    std::optional<mer::ApiQuery> query;
    std::optional<std::chrono::milliseconds> timeout;

    QString header(const QString& name) const {
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
        // A missing header gives a null string, which compares equal to an empty one; hasHeader
        // tells the two apart.
        return QString();
    }
    bool hasHeader(const QString& name) const {
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
};

// The server: a handler answers (it may throw ApiException); `down` makes
// every request fail as a transport failure.
class FakeServer {
public:
    std::vector<Sent> sent;
    std::function<rt::Json(const Sent&)> handler;
    bool down = false;

    rt::Task<rt::Json> send(QByteArray method, QString path, std::optional<rt::Json> body, mer::ApiHeaders headers,
                            std::optional<mer::ApiQuery> query, std::optional<std::chrono::milliseconds> timeout) {
        Sent s{std::move(method), std::move(path), std::move(body), std::move(headers), std::move(query), timeout};
        // Recorded before the outcome is decided, so failed attempts count too. The handler gets
        // the local s, not the vector's element, so its reference survives if further sends grow
        // the vector.
        sent.push_back(s);
        if (down) throw mer::NetworkException(QStringLiteral("connection_refused"));
        if (handler) co_return handler(s);
        co_return rt::Json::object();
    }
    // Compares the path alone, whatever the method or query, and returns copies in sending order.
    std::vector<Sent> to(const QString& path) const {
        std::vector<Sent> out;
        for (const auto& s : sent)
            if (s.path == path) out.push_back(s);
        return out;
    }
};

// With a null reason the member is left out: refusal(409, "taken") carries {"error": {"code":
// "taken", "message": ""}}.
inline mer::ApiException refusal(int status, const char* code, const char* reason = nullptr) {
    rt::Json body = rt::Json::object();
    body["error"]["code"] = code;
    body["error"]["message"] = "";
    if (reason) body["error"]["reason"] = reason;
    return mer::ApiException(status, QString::fromLatin1(code), QString(), body);
}

// Runs a task to its end, giving its value or raising its failure.
template <typename T>
T run(rt::Task<T>&& task) {
    return rt::waitFor(std::move(task));
}
inline void run(rt::Task<void>&& task) { rt::waitFor(std::move(task)); }

class DeskFixture : public ::testing::Test {
protected:
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};  // 2026-01-01T10:00:00Z
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    FakeServer server;
    std::optional<qint64> place = 7;
    QString user = QStringLiteral("user-1");
    // Declared last, so it is destroyed before the stores, clock and server it works on.
    std::unique_ptr<mer::DeskSync> desk;

    void SetUp() override { make(); }
    void TearDown() override { desk.reset(); }

    void make() {
        // The new desk is built before the assignment destroys the old one, so both exist for a
        // moment over the same stores.
        desk = std::make_unique<mer::DeskSync>(
            blobs, kv,
            [this](QByteArray m, QString p, std::optional<rt::Json> b, mer::ApiHeaders h, std::optional<mer::ApiQuery> q,
                   std::optional<std::chrono::milliseconds> t) {
                return server.send(std::move(m), std::move(p), std::move(b), std::move(h), std::move(q), t);
            },
            [this] { return place; }, clock, [this] { return user; });
    }

    rt::Json call(const char* method, const QString& path, std::optional<rt::Json> body = std::nullopt,
                  std::optional<mer::ApiQuery> query = std::nullopt) {
        return run(desktest::send(*desk, QByteArray(method), path, std::move(body), std::move(query)));
    }
    rt::Json get(const QString& path, std::optional<mer::ApiQuery> query = std::nullopt) {
        return call("GET", path, std::nullopt, std::move(query));
    }
    // A write made while the server cannot be reached.
    void offlineWrite(const char* method, const QString& path, rt::Json body = rt::Json::object()) {
        // Restored afterwards, so a server that was already down stays down.
        const bool was = server.down;
        server.down = true;
        try {
            call(method, path, std::move(body));
        } catch (const mer::NetworkException&) {
        }
        server.down = was;
    }
    // The desk is passed as a parameter because the coroutine's frame keeps parameters, while a
    // capture would live in the lambda object.
    void flush() { run([](mer::DeskSync* d) -> rt::Task<void> { co_await d->flush(); }(desk.get())); }
    // Stores an answer in the cache as a server read would.
    void cache(const QString& path, rt::Json answer, std::optional<mer::ApiQuery> query = std::nullopt) {
        auto keep = server.handler;
        const bool was = server.down;
        // FakeServer::send checks down before the handler, so the answer could not get through
        // otherwise. The read is recorded in server.sent like any other.
        server.down = false;
        server.handler = [answer](const Sent&) { return answer; };
        get(path, std::move(query));
        server.handler = keep;
        server.down = was;
    }
    // The name is turned into the desk's own key first; keyOf must yield a value here, as its
    // result is dereferenced unchecked.
    std::optional<rt::Json> stored(const QString& name) const { return kv.getJson(*desk->keyOf(name)); }
};

}  // namespace desktest
