#pragma once
// The sample service: the fake of the company's service that the real-window
// walks and `tools/try.sh` talk to, on a loopback HTTP server. It is seeded
// with a sample owner (a car with its history, store, cases, bills, the
// directory and the assistant) and a sample workshop (jobs, stock,
// customers, bills, the day's till, the scan-mail inbox), each signed in with
// the e-mail and password of `sampleSignIns()`, and it keeps what the
// program writes while it runs. A test puts its own answers first through
// `routes`, in the FakeService's form ("GET /shop/jobs", without "/api/v1").
#include "runtime/http_client.h"
#include "runtime/json.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/loopback_http_server.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mtest {

// Answers every request of `server` through `answer`; a request it leaves
// unanswered gets 404. What a FakeService-style handler sees: the method, the
// URL (on the server's address, with the query), the headers and the body.
void serveOnLoopback(LoopbackHttpServer& server, std::function<std::optional<FakeAnswer>(const rt::HttpRequest&)> answer);

struct SampleSignIn {
    QString who;       // "owner" or "workshop"
    QString email;
    QString password;
    QString name;
};
// The sign-ins the sample service takes.
const std::vector<SampleSignIn>& sampleSignIns();

class SampleService {
public:
    // Reads the seed (tests/support/sample/seed.json in the source tree) and
    // listens on 127.0.0.1 on a free port, or on `port` when given; throws
    // std::runtime_error when it cannot.
    explicit SampleService(quint16 port = 0);
    ~SampleService();
    SampleService(const SampleService&) = delete;
    SampleService& operator=(const SampleService&) = delete;

    // http://127.0.0.1:<port>
    QString baseUrl() const;
    LoopbackHttpServer& http() { return *server_; }

    // The user a sign-in gets ("owner" or "workshop"), as the service sends it.
    rt::Json user(const QString& who) const;
    // The token of that user, as a program signed in before would keep it.
    static QString tokenOf(const QString& who);

    // A test's own answers, asked before the seed ("METHOD /path" without
    // "/api/v1").
    std::map<QString, std::function<FakeAnswer(const rt::HttpRequest&)>> routes;
    // Each request line as it comes, with the status it got.
    std::function<void(const QString& line, int status)> log;
    // The request lines nothing answered.
    const std::vector<QString>& unanswered() const { return unanswered_; }

    // The service's state, for a test to look at or change.
    rt::Json& state() { return state_; }

    // The answer to one request (what the loopback server sends).
    FakeAnswer answer(const rt::HttpRequest& request);

private:
    std::optional<FakeAnswer> stateful(const QString& who, const QByteArray& method, const QString& path, const rt::HttpRequest& r);
    std::optional<FakeAnswer> seeded(const QString& who, const QString& line, const QString& path);
    QString whoAsks(const rt::HttpRequest& r) const;

    std::unique_ptr<LoopbackHttpServer> server_;
    rt::Json seed_;
    rt::Json state_;
    std::map<QString, QString> tokens_;  // token -> "owner", "workshop" or "guest"
    int guests_ = 0;
    qint64 nextId_ = 900;
    std::vector<QString> unanswered_;
};

}  // namespace mtest
