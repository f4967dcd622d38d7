#pragma once
// Shared pieces of the store, assistant and directory tests: a service client
// on the fake HTTP client, JSON helpers and a runner for tasks.
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/time.h"
#include "tests/support/fake_http_client.h"

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>
#include <optional>
#include <string>
#include <string_view>

namespace market_test {

inline rt::Json j(std::string_view text) { return rt::parseJson(text); }
inline std::string dump(const rt::Json& v) { return rt::dumpJson(v); }
inline QString q(const char* s) { return QString::fromUtf8(s); }

inline mer::ApiClient::Config configFor(rt::HttpClient& http, QString server = QStringLiteral("https://api.example.test")) {
    mer::ApiClient::Config c;
    c.client = &http;
    c.serverUrl = [server] { return server; };
    c.token = [] { return std::optional<QString>(QStringLiteral("tok-secret")); };
    c.locale = [] { return QStringLiteral("en"); };
    c.region = [] { return std::optional<QString>(); };
    return c;
}

// The header of that name, or none.
inline std::optional<QString> headerOf(const rt::HttpRequest& r, const QByteArray& name) {
    for (const auto& [n, v] : r.headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return QString::fromUtf8(v);
    return std::nullopt;
}

inline rt::Json bodyOf(const rt::HttpRequest& r) { return r.body.isEmpty() ? rt::Json() : rt::parseJson(r.body); }

// The path as it goes on the wire (percent-encoding kept).
inline QString wirePath(const rt::HttpRequest& r) { return QString::fromLatin1(r.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveQuery)); }

// Runs a task to its end and gives the exception of type E it raised.
template <typename E, typename T>
std::optional<E> failureOf(rt::Task<T>&& task) {
    try {
        rt::waitFor(std::move(task));
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

// A service client on a fake HTTP client.
struct FakeApi {
    mtest::FakeHttpClient http;
    mer::ApiClient api{configFor(http)};
};

}  // namespace market_test
