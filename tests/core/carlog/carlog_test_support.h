#pragma once
// A scripted fake of the service for the owner stores: keeps each vehicle
// collection in memory (PUT stores, DELETE removes, GET lists; records and
// log pages by revision), answers scripted failures for chosen requests, and
// can hold a reply until the test lets it go.
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/http_client.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ctest {

using namespace Qt::Literals::StringLiterals;

// Suspends who awaits it until release().
struct Gate {
    bool open = false;
    std::vector<std::coroutine_handle<>> waiters;
    void release() {
        open = true;
        auto w = std::move(waiters);
        for (auto h : w) h.resume();
    }
    auto operator co_await() {
        struct A {
            Gate* g;
            bool await_ready() const noexcept { return g->open; }
            void await_suspend(std::coroutine_handle<> h) { g->waiters.push_back(h); }
            void await_resume() const noexcept {}
        };
        return A{this};
    }
};

struct Reply {
    int status = 200;
    rt::Json body = rt::Json::object();
    QString failure;  // a transport failure ("timeout", "connection_refused")
    static Reply status_(int s, rt::Json b = rt::Json::object()) { return Reply{s, std::move(b), {}}; }
    static Reply fail(QString why) { return Reply{0, rt::Json::object(), std::move(why)}; }
};

class FakeService : public rt::HttpClient {
public:
    // "METHOD /path" (path as on the wire, without "/api/v1") of every request.
    QStringList log;
    // Scripted answers by "METHOD /path", used once each, before the model.
    std::map<QString, std::deque<Reply>> script;
    // Scripted answers for the first request whose "METHOD /path" starts
    // with the prefix (ids made on the device), used once each.
    std::vector<std::pair<QString, Reply>> prefixScript;
    // Held replies by "METHOD /path": the request waits for the gate.
    std::map<QString, std::shared_ptr<Gate>> holds;
    // The model: collection path -> id -> stored object (in order of first put).
    std::map<QString, std::vector<std::pair<QString, rt::Json>>> data;
    qint64 rev = 0;

    void on(const QString& request, Reply r) { script[request].push_back(std::move(r)); }
    std::shared_ptr<Gate> hold(const QString& request) {
        auto g = std::make_shared<Gate>();
        holds[request] = g;
        return g;
    }
    QString takeLog() {
        const QString s = log.join(u", ");
        log.clear();
        return s;
    }
    // Puts an object into a collection as if another device had.
    void seed(const QString& collection, const QString& id, rt::Json object) {
        object["id"] = rt::toUtf8(id);
        object["rev"] = ++rev;
        upsert(collection, id, std::move(object));
    }
    std::vector<QString> idsIn(const QString& collection) const {
        std::vector<QString> out;
        const auto it = data.find(collection);
        if (it != data.end())
            for (const auto& [id, v] : it->second) out.push_back(id);
        return out;
    }

    rt::Task<rt::HttpResponse> send(rt::HttpRequest r) override {
        QString path = QString::fromLatin1(
            r.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveQuery | QUrl::RemoveFragment));
        if (path.startsWith(u"/api/v1")) path = path.mid(7);
        const QString key = QString::fromLatin1(r.method) + u' ' + path;
        log.push_back(key);
        Reply reply;
        bool scripted = false;
        if (auto it = script.find(key); it != script.end() && !it->second.empty()) {
            reply = it->second.front();
            it->second.pop_front();
            scripted = true;
        } else {
            for (auto it = prefixScript.begin(); it != prefixScript.end(); ++it)
                if (key.startsWith(it->first)) {
                    reply = it->second;
                    prefixScript.erase(it);
                    scripted = true;
                    break;
                }
        }
        std::shared_ptr<Gate> gate;
        if (auto it = holds.find(key); it != holds.end()) {
            gate = it->second;
            holds.erase(it);
        }
        if (gate) co_await *gate;
        if (!reply.failure.isEmpty()) throw rt::HttpFailure(reply.failure);
        if (!scripted) reply = model(r, path);
        rt::HttpResponse out;
        out.status = reply.status;
        out.headers = {{"content-type", "application/json"}};
        out.body = QByteArray::fromStdString(rt::dumpJson(reply.body));
        co_return out;
    }

private:
    void upsert(const QString& coll, const QString& id, rt::Json v) {
        auto& list = data[coll];
        for (auto& [k, old] : list)
            if (k == id) {
                old = std::move(v);
                return;
            }
        list.emplace_back(id, std::move(v));
    }

    Reply model(const rt::HttpRequest& r, const QString& path) {
        const QStringList parts = path.split(u'/');  // "", "vehicles", v, coll, [id, ...]
        if (parts.size() < 4 || parts[1] != u"vehicles") return Reply::status_(404);
        const QString coll = parts.mid(0, 4).join(u'/');
        const bool paged = parts[3] == u"records" || parts[3] == u"log";
        if (parts.size() == 4 && r.method == "GET") {
            const qint64 after = QUrlQuery(r.url).queryItemValue(u"after"_s).toLongLong();
            rt::Json list = rt::Json::array();
            qint64 cursor = after;
            for (const auto& [id, v] : data[coll]) {
                if (paged && v.value("rev", qint64(0)) <= after) continue;
                list.push_back(v);
                cursor = std::max(cursor, v.value("rev", qint64(0)));
            }
            rt::Json body = rt::Json::object();
            body["data"] = std::move(list);
            if (paged) body["cursor"] = cursor;
            return Reply::status_(200, std::move(body));
        }
        if (parts.size() != 5) return Reply::status_(404);
        const QString id = QUrl::fromPercentEncoding(parts[4].toLatin1());
        if (r.method == "PUT") {
            rt::Json v = r.body.isEmpty() ? rt::Json::object() : rt::parseJson(r.body);
            v["id"] = rt::toUtf8(id);
            v["vehicleId"] = rt::toUtf8(QUrl::fromPercentEncoding(parts[2].toLatin1()));
            v["rev"] = ++rev;
            upsert(coll, id, v);
            return Reply::status_(200, v);
        }
        if (r.method == "DELETE") {
            auto& list = data[coll];
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->first == id) {
                    list.erase(it);
                    return Reply::status_(204, rt::Json::object());
                }
            return Reply::status_(404, rt::Json::object());
        }
        return Reply::status_(404);
    }
};

inline mer::ApiClient::Config configFor(rt::HttpClient& http, QString server = QStringLiteral("https://api.example.test")) {
    mer::ApiClient::Config c;
    c.client = &http;
    c.serverUrl = [server] { return server; };
    c.token = [] { return std::optional<QString>(QStringLiteral("tok")); };
    c.locale = [] { return QStringLiteral("en"); };
    c.region = [] { return std::optional<QString>(); };
    return c;
}

// The stored state of a store as one line: "entries:a,b" then each queue
// member named, e.g. "entries:e1 | pendingPut:e1 | pendingDelete: | refused:".
// Ids of entries marked deleted carry a "~".
inline QString storedState(const mer::KvStore& kv, const QString& key, const QStringList& queues) {
    const auto v = kv.getJson(key);
    if (!v) return QStringLiteral("(none)");
    QStringList ids;
    for (const rt::Json& e : (*v)["entries"]) {
        QString id = rt::toQString(e.value("id", std::string()));
        if (e.contains("deletedAt") && !e["deletedAt"].is_null()) id += u'~';
        ids.push_back(id);
    }
    QStringList out{u"entries:"_s + ids.join(u',')};
    for (const QString& q : queues) {
        QStringList items;
        for (const rt::Json& x : (*v)[rt::toUtf8(q)]) items.push_back(rt::toQString(x.get<std::string>()));
        out.push_back(q + u':' + items.join(u','));
    }
    return out.join(u" | ");
}

// Runs a task to its end; "" on success, else "ApiException(404, not_found)",
// "NetworkException(timeout)", or the text of another failure.
template <typename T>
QString outcome(rt::Task<T>&& task) {
    try {
        rt::waitFor(std::move(task));
        return {};
    } catch (const mer::ApiException& e) {
        return e.toString();
    } catch (const mer::NetworkException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

}  // namespace ctest
