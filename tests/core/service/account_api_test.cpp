// Account and device calls: request lines, bodies in key order, signatures
// and how the replies are read.
#include "api_test_support.h"

#include "lib/core/service/calls/account_api.h"
#include "lib/core/base/format_error.h"

#include <gtest/gtest.h>

namespace {

using namespace apitest;
using mer::AccountApi;
using mer::ApiException;

// Built on the inherited client, which already exists at this point because base classes are
// constructed before members.
struct AccountFixture : RecordedApiTest {
    AccountApi account{api};
};

TEST_F(AccountFixture, CallsSendTheirRequestAndReadTheirReply) {
    // Each row holds a name, the canned answer, the call with its checks, then the expected
    // method, path and body; a closing false marks an unsigned request. Bodies are written as text
    // because key order counts. For authForgot, 10.7 minutes reads as 10, and a reply without
    // minutes or without any body gives 15.
    std::vector<CallRow> rows = {
        {"registerDevice is unsigned with a stored token",
         Answer::json(200, R"({"token":"g-1","user":{"id":"u1","isGuest":true}})"),
         [&] {
             // The platform and app version in the expected body are not arguments here; the call
             // adds them itself.
             auto r = rt::waitFor(account.registerDevice("ckb", "dev-1", "s3cret"));
             EXPECT_EQ(r.token, "g-1");
             EXPECT_EQ(r.user.id, "u1");
         },
         "POST", "/api/v1/devices/register",
         R"({"deviceId":"dev-1","deviceSecret":"s3cret","platform":"desktop_macos","appVersion":"1.0.4","locale":"ckb"})",
         false},
        {"authLogin without token or user in the reply", Answer::json(200, "{}"),
         [&] {
             // An empty reply object is not a failure: the token and the id read as empty texts,
             // and a missing user counts as a guest.
             auto r = rt::waitFor(account.authLogin("a@b.test", "pw"));
             EXPECT_EQ(r.token, "");
             EXPECT_EQ(r.user.id, "");
             EXPECT_TRUE(r.user.isGuest);
         },
         "POST", "/api/v1/auth/login", R"({"email":"a@b.test","password":"pw"})"},
        {"authRegister with a phone and no e-mail", Answer::json(201, R"({"token":"t2","user":{"id":"u2","isGuest":false}})"),
         [&] {
             // The absent e-mail is left out of the body altogether rather than sent as null,
             // unlike the seed of simTrigger, which goes out as null.
             auto r = rt::waitFor(account.authRegister(std::nullopt, "pw", "Ali", QString("0770")));
             EXPECT_FALSE(r.user.isGuest);
         },
         "POST", "/api/v1/auth/register", R"({"phone":"0770","password":"pw","name":"Ali"})"},
        {"authRegister with an e-mail and no phone", Answer::json(201, "{}"),
         [&] { rt::waitFor(account.authRegister(QString("a@b.test"), "pw", "Ali", std::nullopt)); }, "POST",
         "/api/v1/auth/register", R"({"email":"a@b.test","password":"pw","name":"Ali"})"},
        {"authLogout 204 is not decoded", Answer::raw(204, "not json"), [&] { rt::waitFor(account.authLogout()); },
         "POST", "/api/v1/auth/logout", "{}"},
        {"authForgot cuts minutes toward zero", Answer::json(200, R"({"minutes":10.7})"),
         [&] { EXPECT_EQ(rt::waitFor(account.authForgot("a@b.test")), 10); }, "POST", "/api/v1/auth/forgot",
         R"({"email":"a@b.test"})"},
        {"authForgot without minutes", Answer::json(200, "{}"),
         [&] { EXPECT_EQ(rt::waitFor(account.authForgot("x")), 15); }, "POST", "/api/v1/auth/forgot",
         R"({"email":"x"})"},
        {"authForgot with an empty answer", Answer::raw(200),
         [&] { EXPECT_EQ(rt::waitFor(account.authForgot("x")), 15); }, "POST", "/api/v1/auth/forgot",
         R"({"email":"x"})"},
        {"authReset", Answer::json(200, R"({"token":"t3"})"),
         [&] { EXPECT_EQ(rt::waitFor(account.authReset("a@b.test", "123456", "new", true)).token, "t3"); }, "POST",
         "/api/v1/auth/reset", R"({"email":"a@b.test","code":"123456","password":"new","signOutOthers":true})"},
        {"me", Answer::json(200, R"({"user":{"id":"u5","isGuest":false,"email":"e@x.test"}})"),
         [&] {
             auto u = rt::waitFor(account.me());
             EXPECT_EQ(u.id, "u5");
             EXPECT_EQ(u.email, "e@x.test");
         },
         "GET", "/api/v1/me", nullptr},
        {"me without user is a guest", Answer::json(200, R"({"user":null})"),
         [&] { EXPECT_TRUE(rt::waitFor(account.me()).isGuest); }, "GET", "/api/v1/me", nullptr},
        {"health takes only the literal true", Answer::json(200, R"({"simEnabled":"true","contract":3})"),
         [&] { EXPECT_FALSE(rt::waitFor(account.health()).simEnabled); }, "GET", "/api/v1/health", nullptr, false},
        {"health on", Answer::json(200, R"({"simEnabled":true})"),
         [&] { EXPECT_TRUE(rt::waitFor(account.health()).simEnabled); }, "GET", "/api/v1/health", nullptr, false},
        {"simTrigger keeps object events in order",
         Answer::json(200, R"({"events":[{"id":"e1","seq":3},5,"x",{"id":"e2","seq":4}]})"),
         [&] {
             // The slash in the id must be escaped, giving car%201%2F2, or it would split the path
             // into another segment. Of the four events the number and the text are skipped, and
             // the two objects keep their order.
             auto events = rt::waitFor(account.simTrigger("car 1/2", "overheat"));
             // Leaves the lambda on a wrong count, so the indexing below stays in range.
             ASSERT_EQ(events.size(), 2u);
             EXPECT_EQ(events[0].id, "e1");
             EXPECT_EQ(events[1].seq, 4);
         },
         "POST", "/api/v1/sim/vehicles/car%201%2F2/trigger", R"({"scenario":"overheat","seed":null})"},
        {"simTrigger without events", Answer::json(200, "{}"),
         [&] { EXPECT_TRUE(rt::waitFor(account.simTrigger("v1", "x")).empty()); }, "POST",
         "/api/v1/sim/vehicles/v1/trigger", R"({"scenario":"x","seed":null})"},
    };
    runRows(http, rows);
}

TEST_F(AccountFixture, FailuresAndMalformedReplies) {
    // Without a body the code comes from the status alone: 401 has one of its own, while 400 falls
    // under the general "server_error".
    http.answer(Answer::raw(401));
    EXPECT_EQ(failureOf<ApiException>(account.authLogout())->code(), "unauthenticated");
    http.answer(Answer::raw(400));
    EXPECT_EQ(failureOf<ApiException>(account.authForgot("x"))->code(), "server_error");
    // The code in the body wins over the one the status 422 would give, and the field problems
    // stay readable through body().
    http.answer(Answer::json(422, R"({"error":{"code":"weak_password","fields":{"password":"short"}}})"));
    auto e = failureOf<ApiException>(account.authRegister(QString("a@b.test"), "1", "A", std::nullopt));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), "weak_password");
    EXPECT_EQ((*e->body())["error"]["fields"]["password"], "short");

    // Shapes the service never sends are format errors, not silent defaults.
    const std::pair<const char*, std::function<rt::Task<void>()>> malformed[] = {
        {R"({"token":5})", [&]() -> rt::Task<void> { co_await account.authLogin("a", "b"); }},
        {R"({"user":"u1"})", [&]() -> rt::Task<void> { co_await account.registerDevice("en", "d", "s"); }},
        {R"({"user":[1]})", [&]() -> rt::Task<void> { co_await account.me(); }},
        {R"({"minutes":"ten"})", [&]() -> rt::Task<void> { co_await account.authForgot("x"); }},
        {R"({"events":{"id":"e1"}})", [&]() -> rt::Task<void> { co_await account.simTrigger("v", "s"); }},
    };
    // The calls are wrapped in lambdas so that each one starts after its reply has been queued. As
    // coroutines they reach their captures through the lambda object, so the array must outlive
    // the running task. Awaiting inside also drops the differing results, which lets all rows
    // share one task type.
    for (const auto& [reply, run] : malformed) {
        http.answer(Answer::json(200, reply));
        EXPECT_TRUE(failureOf<mer::FormatError>(run())) << reply;
    }
}

TEST_F(AccountFixture, AnIdThatWouldLeaveItsSegmentIsRefusedBeforeSending) {
    // An empty segment or a dot segment would change which resource the path names. The refusal is
    // an invalid_argument, not an ApiException, since no reply is involved.
    for (const char* id : {"", ".", ".."}) {
        EXPECT_THROW(rt::waitFor(account.simTrigger(id, "x")), std::invalid_argument) << id;
    }
    // Proves that the id is checked before the request goes out, not after.
    EXPECT_TRUE(http.sent.empty());
}

}  // namespace
