#pragma once
// Shared pieces of the diagnosis tests: a service client over the fake HTTP
// client, an in-memory store, a fake clock, and small builders.
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/time.h"
#include "tests/support/fake_http_client.h"

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>
#include <string_view>

namespace diagtest {

inline rt::Json js(std::string_view text) { return rt::parseJson(text); }

inline rt::Instant at(const char* iso) { return *rt::parseIso(std::string_view(iso)); }

// A service client whose requests go to a scriptable fake.
struct ServiceFixture : ::testing::Test {
    rt::FakeClock clock;
    mtest::FakeHttpClient http{&clock};
    mer::MemoryKvStore kv;
    mer::ApiClient api{config()};

    mer::ApiClient::Config config() {
        mer::ApiClient::Config c;
        c.client = &http;
        c.serverUrl = [] { return QStringLiteral("https://api.example.test"); };
        c.token = [] { return std::optional<QString>(QStringLiteral("tok")); };
        c.locale = [] { return QStringLiteral("en"); };
        c.region = [] { return std::optional<QString>(); };
        return c;
    }

    // The path and query of a request as they went on the wire.
    static QString target(const rt::HttpRequest& r) {
        return QString::fromLatin1(r.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
    }
    static rt::Json bodyOf(const rt::HttpRequest& r) { return r.body.isEmpty() ? rt::Json() : rt::parseJson(r.body); }
};

// Runs a shared future's work to its end from a test.
template <typename T>
rt::Task<T> awaitShared(rt::SharedFuture<T> f) {
    co_return co_await f;
}

}  // namespace diagtest
