#pragma once
// Shared pieces of the store, assistant and directory tests: a service client
// on the fake HTTP client, JSON helpers and a runner for tasks.
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/time.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/request_checks.h"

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

using mtest::bodyOf;
using mtest::failureOf;
using mtest::headerOf;

// The path as it goes on the wire (percent-encoding kept).
inline QString wirePath(const rt::HttpRequest& r) { return QString::fromLatin1(r.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveQuery)); }

// A service client on a fake HTTP client.
struct FakeApi {
    mtest::FakeHttpClient http;
    mer::ApiClient api{configFor(http)};
};

}  // namespace market_test
