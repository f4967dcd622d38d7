/*
 * Checks the scripted HTTP client that other tests use in place of a network. Answers come from a
 * matching route first, then from the queue, then from a 404 fallback, and requests are recorded
 * whichever of these applies. With a fake clock, a delayed answer stays pending until the test
 * advances the time.
 */
#include "tests/support/fake_http_client.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

rt::HttpRequest req(QByteArray method, const char* path) {
    rt::HttpRequest r;
    r.method = std::move(method);
    r.url = QUrl(QStringLiteral("http://api.test") + QString::fromLatin1(path));
    return r;
}

TEST(FakeHttpClient, AnswersByRouteThenQueueThenFallbackAndRecordsEverything) {
    mtest::FakeHttpClient http;
    http.on("GET", "/me", mtest::FakeAnswer::json(200, rt::Json{{"id", 7}}));
    http.on("*", "/once", mtest::FakeAnswer::status(201), 1);
    http.enqueue(mtest::FakeAnswer::status(202, "first"));
    http.enqueue(mtest::FakeAnswer::fail("connection_refused"));

    const auto send = [&](rt::HttpRequest r) { return rt::waitFor(http.send(std::move(r))); };
    EXPECT_EQ(send(req("GET", "/me")).body, R"({"id":7})");
    EXPECT_EQ(send(req("GET", "/me")).header("Content-Type"), "application/json");
    EXPECT_EQ(send(req("POST", "/once")).status, 201);
    EXPECT_EQ(send(req("POST", "/once")).status, 202);  // route used up: the queue answers
    EXPECT_THROW(send(req("POST", "/me")), rt::HttpFailure);  // method differs: next in the queue
    EXPECT_EQ(send(req("GET", "/other")).status, 404);

    ASSERT_EQ(http.requests().size(), 6);
    // The POST to /me counts too, although it matched no route and ended in an exception.
    EXPECT_EQ(http.requestsTo("/me").size(), 3);
    EXPECT_EQ(http.requests()[2].method, "POST");
}

TEST(FakeHttpClient, DelayedAnswerWaitsForTheClock) {
    rt::FakeClock clock;
    mtest::FakeHttpClient http(&clock);
    http.enqueue(mtest::FakeAnswer::status(200, "slow").after(rt::seconds(12)));
    std::optional<int> status;
    // The lambda captures nothing: its temporary closure dies after this statement, while the
    // suspended coroutine keeps its parameters.
    rt::spawn([](mtest::FakeHttpClient& h, std::optional<int>* out) -> rt::Task<void> {
        *out = (co_await h.send(req("GET", "/x"))).status;
    }(http, &status));
    clock.advance(rt::seconds(11));
    EXPECT_FALSE(status.has_value());
    clock.advance(rt::seconds(1));
    EXPECT_EQ(status, 200);
}

}  // namespace
