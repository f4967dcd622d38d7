#pragma once
// A scriptable HttpClient for tests: records every request and answers with
// scripted responses or failures, optionally after a delay on a clock.
#include "runtime/clock.h"
#include "runtime/http_client.h"
#include "runtime/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace mtest {

struct FakeAnswer {
    rt::HttpResponse response;  // status, headers (lower-case names), body
    QString failure;            // when set: raise rt::HttpFailure(failure) instead
    rt::Micros delay{0};        // wait this long on the client's clock first

    static FakeAnswer status(int status, QByteArray body = {}, rt::HttpHeaders headers = {});
    // The body is the JSON text, with "content-type: application/json".
    static FakeAnswer json(int status, const rt::Json& body);
    static FakeAnswer fail(QString reason);
    FakeAnswer after(rt::Micros d) const;
};

class FakeHttpClient : public rt::HttpClient {
public:
    // Answers with a delay need a clock.
    explicit FakeHttpClient(rt::Clock* clock = nullptr) : clock_(clock) {}

    // Who answers a request, first match wins: the handler (when it gives an
    // answer); the routes in the order added (method "*" takes any method; the
    // path is compared with the URL's path; `times` < 0 answers every time, else
    // that many times); the queue (each answer once, in order); the fallback
    // (404 with an empty body unless set).
    void setHandler(std::function<std::optional<FakeAnswer>(const rt::HttpRequest&)> handler) {
        handler_ = std::move(handler);
    }
    void on(QByteArray method, QString path, FakeAnswer answer, int times = -1);
    void enqueue(FakeAnswer answer) { queue_.push_back(std::move(answer)); }
    void setFallback(FakeAnswer answer) { fallback_ = std::move(answer); }

    const QList<rt::HttpRequest>& requests() const { return requests_; }
    // The requests whose URL path is `path`.
    QList<rt::HttpRequest> requestsTo(const QString& path) const;
    void clearRequests() { requests_.clear(); }

    rt::Task<rt::HttpResponse> send(rt::HttpRequest request) override;

private:
    struct Route {
        QByteArray method;
        QString path;
        FakeAnswer answer;
        int times;
    };
    FakeAnswer answerFor(const rt::HttpRequest& request);

    rt::Clock* clock_;
    std::function<std::optional<FakeAnswer>(const rt::HttpRequest&)> handler_;
    std::vector<Route> routes_;
    std::vector<FakeAnswer> queue_;
    FakeAnswer fallback_ = FakeAnswer::status(404);
    QList<rt::HttpRequest> requests_;
};

}  // namespace mtest
