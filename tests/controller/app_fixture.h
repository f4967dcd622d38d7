#pragma once
// A controller over in-memory stores, a file secret store, the fake clock and
// a scripted fake of the service that records every request and every
// feature step in one trace.
#include "lib/controller/app_controller.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/fake_http_client.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ctest {

using mtest::FakeAnswer;

inline rt::Json event(qint64 seq, const char* type = "reading") {
    return {{"id", "e" + std::to_string(seq)}, {"seq", seq}, {"type", type}, {"origin", "sim"}};
}

inline rt::Json vehicleJson(const char* id, const char* nickname = nullptr) {
    rt::Json v = {{"id", id}, {"usageCountry", "IQ"}};
    if (nickname) v["nickname"] = nickname;
    return v;
}

// The service: device registration, health, the vehicle list, paged
// events, and whatever routes a test adds ("GET /vehicles" and so on,
// without "/api/v1"). Unknown paths answer 404.
struct FakeService {
    std::vector<QString>* trace = nullptr;
    int registrations = 0;
    bool offline = false;                 // every request fails to connect
    rt::Micros delay{0};                  // before every answer
    std::optional<rt::Json> vehicles = rt::Json{{"data", rt::Json::array()}};
    std::map<QString, std::vector<rt::Json>> events;  // by vehicle id
    std::map<QString, std::function<FakeAnswer(const rt::HttpRequest&)>> routes;
    rt::Json user = {{"id", "guest"}, {"isGuest", true}};

    std::optional<FakeAnswer> answer(const rt::HttpRequest& r) {
        QString path = r.url.path();
        if (path.startsWith(QStringLiteral("/api/v1"))) path = path.mid(7);
        const QString line = QString::fromLatin1(r.method) + u' ' + path;
        if (trace) trace->push_back(line);
        if (offline) return FakeAnswer::fail(QStringLiteral("connection refused")).after(delay);
        if (const auto it = routes.find(line); it != routes.end()) return it->second(r).after(delay);
        if (line == u"POST /devices/register") {
            ++registrations;
            rt::Json u = user;
            if (u["isGuest"] == true) u["id"] = "guest-" + std::to_string(registrations);
            return FakeAnswer::json(200, {{"token", "tok-" + std::to_string(registrations)}, {"user", u}}).after(delay);
        }
        if (line == u"GET /health") return FakeAnswer::json(200, {{"simEnabled", true}}).after(delay);
        if (line == u"GET /vehicles") {
            if (!vehicles) return FakeAnswer::json(200, rt::Json::object()).after(delay);
            return FakeAnswer::json(200, *vehicles).after(delay);
        }
        if (path.startsWith(u"/vehicles/") && path.endsWith(u"/events") && r.method == "GET") {
            const QString id = path.section(u'/', 2, 2);
            const QUrlQuery q(r.url);
            const qint64 after = q.queryItemValue(QStringLiteral("after")).toLongLong();
            const int limit = q.queryItemValue(QStringLiteral("limit")).toInt();
            rt::Json data = rt::Json::array();
            for (const rt::Json& e : events[id])
                if (e["seq"].get<qint64>() > after && int(data.size()) < limit) data.push_back(e);
            rt::Json reply = {{"data", data}};
            if (!data.empty()) reply["cursor"] = data.back()["seq"];
            reply["provider"] = {{"key", "simulator"}, {"status", "ok"}};
            return FakeAnswer::json(200, reply).after(delay);
        }
        if (path.startsWith(u"/vehicles/") && path.endsWith(u"/log") && r.method == "GET")
            return FakeAnswer::json(200, {{"data", rt::Json::array()}, {"cursor", 0}}).after(delay);
        if (path.startsWith(u"/vehicles/") && r.method == "PUT") {
            rt::Json body = rt::Json::parse(r.body.toStdString());
            body["id"] = path.section(u'/', 2, 2).toStdString();
            return FakeAnswer::json(200, body).after(delay);
        }
        if (path.startsWith(u"/vehicles/") && r.method == "DELETE") return FakeAnswer::status(204).after(delay);
        return FakeAnswer::status(404).after(delay);
    }
};

struct AppFixture : ::testing::Test {
    QTemporaryDir dir;
    rt::FakeClock clock;
    mtest::FakeHttpClient http{&clock};
    std::vector<QString> trace;
    FakeService service;
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    std::unique_ptr<mer::FileSecretStore> secrets;
    QStringList deviceLocales{QStringLiteral("en-US")};
    std::optional<QString> pushToken;
    std::unique_ptr<mer::AppController> app;
    int notified = 0;

    void SetUp() override {
        service.trace = &trace;
        http.setHandler([this](const rt::HttpRequest& r) { return service.answer(r); });
        secrets = std::make_unique<mer::FileSecretStore>(dir.filePath(QStringLiteral("secrets.json")));
    }

    mer::FeatureHooks hooks() {
        mer::FeatureHooks h;
        auto step = [this](const char* name) {
            return [this, name]() -> rt::Task<void> {
                trace.push_back(QStringLiteral("hook ") + QString::fromLatin1(name));
                co_return;
            };
        };
        auto vstep = [this](const char* name) {
            return [this, name](QString id) -> rt::Task<void> {
                trace.push_back(QStringLiteral("hook ") + QString::fromLatin1(name) + u' ' + id);
                co_return;
            };
        };
        h.ownerSync = step("ownerSync");
        h.refreshGuide = step("refreshGuide");
        h.deliverInbox = step("deliverInbox");
        h.syncOwnThemes = step("syncOwnThemes");
        h.assistantReview = vstep("assistantReview");
        h.figuresAfterSync = vstep("figuresAfterSync");
        h.dropOwnerData = vstep("dropOwnerData");
        h.forgetParking = vstep("forgetParking");
        h.refreshRepairs = step("refreshRepairs");
        h.pushToken = [this]() -> rt::Task<std::optional<QString>> { co_return std::optional<QString>(pushToken); };
        return h;
    }

    // A controller, its init run to the end.
    mer::AppController& start() {
        app.reset();
        mer::AppController::Deps d;
        d.blobs = &blobs;
        d.kv = &kv;
        d.secrets = secrets.get();
        d.client = &http;
        d.clock = &clock;
        d.defaultServerUrl = QStringLiteral("http://127.0.0.1:9");
        d.deviceLocales = [this] { return deviceLocales; };
        d.hooks = hooks();
        app = std::make_unique<mer::AppController>(std::move(d));
        app->addListener([this] { ++notified; });
        run(app->init());
        return *app;
    }

    template <typename T>
    T run(rt::Task<T> task) {
        return mer::sim::runFaked(clock, std::move(task));
    }

    void store(const char* key, const rt::Json& value) { run(kv.setJson(QString::fromLatin1(key), value)); }
    void storeText(const char* key, const char* value) {
        run(kv.setString(QString::fromLatin1(key), QString::fromLatin1(value)));
    }
    std::optional<QString> stored(const char* key) const { return kv.getString(QString::fromLatin1(key)); }

    int count(const QString& line) const { return int(std::count(trace.begin(), trace.end(), line)); }
    int count(const char* line) const { return count(QString::fromLatin1(line)); }
    QStringList ids() const {
        QStringList out;
        for (const auto& v : app->vehicles()) out << v.id;
        return out;
    }
};

}  // namespace ctest
