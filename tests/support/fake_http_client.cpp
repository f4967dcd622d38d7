/*
 * Answers HTTP requests from a script without a network. send records the request, has answerFor
 * choose an answer, waits out its delay, then throws or returns. Choosing can use up a counted
 * route or a queued answer, so the order of requests matters.
 */
#include "tests/support/fake_http_client.h"

#include <stdexcept>

namespace mtest {

FakeAnswer FakeAnswer::status(int status, QByteArray body, rt::HttpHeaders headers) {
    FakeAnswer a;
    a.response.status = status;
    a.response.body = std::move(body);
    for (auto& [k, v] : headers) a.response.headers.append({k.toLower(), v});
    return a;
}

FakeAnswer FakeAnswer::json(int status, const rt::Json& body) {
    return FakeAnswer::status(status, QByteArray::fromStdString(body.dump()), {{"content-type", "application/json"}});
}

FakeAnswer FakeAnswer::fail(QString reason) {
    FakeAnswer a;
    a.failure = std::move(reason);
    return a;
}

// Works on a copy and replaces the delay instead of adding to it.
FakeAnswer FakeAnswer::after(rt::Micros d) const {
    FakeAnswer a = *this;
    a.delay = d;
    return a;
}

void FakeHttpClient::on(QByteArray method, QString path, FakeAnswer answer, int times) {
    // A stored zero would never be counted down, and the route would answer forever.
    if (times == 0) return;
    routes_.push_back(Route{std::move(method), std::move(path), std::move(answer), times});
}

QList<rt::HttpRequest> FakeHttpClient::requestsTo(const QString& path) const {
    QList<rt::HttpRequest> out;
    for (const rt::HttpRequest& r : requests_)
        if (r.url.path() == path) out.append(r);
    return out;
}

FakeAnswer FakeHttpClient::answerFor(const rt::HttpRequest& request) {
    if (handler_)
        if (auto a = handler_(request)) return *a;
    for (auto it = routes_.begin(); it != routes_.end(); ++it) {
        if ((it->method != "*" && it->method != request.method) || it->path != request.url.path()) continue;
        // Copied before the erase below destroys the route. With times 2, the first match leaves 1
        // and the second removes the route; negative counts are left alone.
        FakeAnswer a = it->answer;
        if (it->times > 0 && --it->times == 0) routes_.erase(it);
        return a;
    }
    if (!queue_.empty()) {
        FakeAnswer a = std::move(queue_.front());
        queue_.erase(queue_.begin());
        return a;
    }
    return fallback_;
}

rt::Task<rt::HttpResponse> FakeHttpClient::send(rt::HttpRequest request) {
    requests_.append(request);
    // Chosen before the wait, so answers follow the order of sending even when delays differ.
    const FakeAnswer answer = answerFor(request);
    if (answer.delay.count() > 0) {
        if (!clock_) throw std::logic_error("FakeHttpClient: a delayed answer needs a clock");
        // Nothing of the client is touched after this wait: it may be gone.
        co_await clock_->delay(answer.delay);
    }
    // Raised after the delay. An error status such as 404 is not a failure and returns as a normal
    // response.
    if (!answer.failure.isEmpty()) throw rt::HttpFailure(answer.failure);
    // Progress is reported once, already complete; an empty body reports 0 of 0.
    if (request.onProgress) request.onProgress(answer.response.body.size(), answer.response.body.size());
    co_return answer.response;
}

}  // namespace mtest
