#pragma once
// Helpers of the service client tests: an in-process HTTP client that records
// every request and plays scripted replies, and a client wired to it.
#include "lib/core/service/api_client.h"
#include "runtime/http_client.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "tests/support/request_checks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace apitest {

// One scripted answer: a reply, or a transport failure when `failure` is set.
struct Answer {
    int status = 200;
    QByteArray body;
    rt::HttpHeaders headers;
    QString failure;

    static Answer json(int status, std::string_view text) {
        return Answer{status, QByteArray(text.data(), qsizetype(text.size())), {{"content-type", "application/json"}}, {}};
    }
    static Answer raw(int status, QByteArray body = {}) { return Answer{status, std::move(body), {}, {}}; }
    static Answer fails(QString reason) { return Answer{0, {}, {}, std::move(reason)}; }
};

class RecordingHttp : public rt::HttpClient {
public:
    std::vector<rt::HttpRequest> sent;
    std::deque<Answer> queue;
    Answer fallback = Answer::json(200, "{}");

    void answer(Answer a) { queue.push_back(std::move(a)); }
    const rt::HttpRequest& last() const { return sent.back(); }

    rt::Task<rt::HttpResponse> send(rt::HttpRequest request) override {
        sent.push_back(request);
        Answer a = fallback;
        if (!queue.empty()) {
            a = queue.front();
            queue.pop_front();
        }
        if (!a.failure.isEmpty()) throw rt::HttpFailure(a.failure);
        rt::HttpResponse r;
        r.status = a.status;
        r.headers = a.headers;
        r.body = a.body;
        co_return r;
    }
};

// Providers a test can change between requests.
struct Settings {
    QString server = QStringLiteral("https://api.example.test");
    std::optional<QString> token = QStringLiteral("tok-123");
    QString locale = QStringLiteral("ar");
    std::optional<QString> region = QStringLiteral("IQ");
};

inline mer::ApiClient::Config configFor(rt::HttpClient& http, Settings& s) {
    mer::ApiClient::Config c;
    c.client = &http;
    c.serverUrl = [&s] { return s.server; };
    c.token = [&s] { return s.token; };
    c.locale = [&s] { return s.locale; };
    c.region = [&s] { return s.region; };
    return c;
}

// A service client wired to a recording HTTP client, with settings a test can change.
struct RecordedApiTest : ::testing::Test {
    RecordingHttp http;
    Settings settings;
    mer::ApiClient api{configFor(http, settings)};
};

using mtest::bodyOf;
using mtest::failureOf;
using mtest::headerOf;

// The path and query exactly as they go on the wire.
inline QString target(const rt::HttpRequest& r) {
    return QString::fromLatin1(r.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
}

// The top-level keys of a JSON object, in order.
inline std::vector<std::string> keysOf(const rt::Json& j) {
    std::vector<std::string> out;
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

inline rt::Json js(const char* text) { return rt::parseJson(std::string_view(text)); }

}  // namespace apitest

namespace apitest {

// One typed call: what it must send, and (inside `run`) what it must give
// back for the scripted answer.
struct CallRow {
    const char* name;
    Answer answer;
    std::function<void()> run;
    QByteArray method;
    QString target;            // path and query as on the wire
    const char* body;          // the exact JSON text sent, or nullptr for no body
    bool signedCall = true;
    std::chrono::milliseconds limit = std::chrono::seconds(12);
};

// Runs every row against `http` and checks the request line, body and signature.
inline void runRows(RecordingHttp& http, const std::vector<CallRow>& rows) {
    for (const CallRow& r : rows) {
        SCOPED_TRACE(r.name);
        const size_t before = http.sent.size();
        http.answer(r.answer);
        r.run();
        ASSERT_EQ(http.sent.size(), before + 1) << "one request per call";
        const rt::HttpRequest& q = http.last();
        EXPECT_EQ(q.method, r.method);
        EXPECT_EQ(target(q), r.target);
        if (r.body) {
            EXPECT_EQ(QString::fromUtf8(q.body), QString::fromUtf8(r.body));
            EXPECT_EQ(headerOf(q, "Content-Type"), QStringLiteral("application/json; charset=utf-8"));
        } else {
            EXPECT_TRUE(q.body.isEmpty()) << q.body.toStdString();
            EXPECT_FALSE(q.hasBody);
        }
        EXPECT_EQ(headerOf(q, "Authorization").has_value(), r.signedCall);
        EXPECT_EQ(q.headerTimeout, r.limit);
        EXPECT_EQ(q.bodyTimeout, r.limit);
    }
}

}  // namespace apitest
