#pragma once
// A scripted fake of the service for controller and screen tests: device
// registration, health, the vehicle list, paged events, and whatever routes
// a test adds. Every request line goes to an optional trace.
#include "runtime/json.h"
#include "tests/support/fake_http_client.h"

#include <QString>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace mtest {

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
        if (const auto it = routes.find(line); it != routes.end()) {
            // A route's own delay comes on top of the service's.
            const FakeAnswer a = it->second(r);
            return a.after(a.delay + delay);
        }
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

}  // namespace mtest
