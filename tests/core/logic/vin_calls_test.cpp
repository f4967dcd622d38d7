// The VIN question to the service: its request, and its answer read leniently.
#include "lib/core/buyer/vin_calls.h"
#include "lib/core/service/api_errors.h"
#include "tests/core/service/api_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace apitest;

// The base class is constructed before this member, so the api it passes on already exists.
struct VinCallsTest : RecordedApiTest {
    mer::VinReadCalls calls{api};
};

// A row joins the prepared answer, a check that makes the call, and the method, path and body
// expected in the request.
TEST_F(VinCallsTest, PostsTheVinAndReadsTheMatch) {
    std::vector<CallRow> rows = {
        {"a sure model",
         Answer::json(200, R"({"vin":{"ok":true},"match":{"sure":"model","makeId":"toyota","modelId":"corolla","year":2014}})"),
         [&] {
             const mer::VinRead r = rt::waitFor(calls.readVin("JTDBR32E720123456"));
             EXPECT_TRUE(r.ok);
             EXPECT_EQ(r.sure, "model");
             EXPECT_EQ(r.makeId, "toyota");
             EXPECT_EQ(r.modelId, "corolla");
             EXPECT_EQ(r.year, 2014);
         },
         "POST", "/api/v1/vin/read", R"({"vin":"JTDBR32E720123456"})"},
        {"an answer without a match", Answer::json(200, R"({"vin":{"ok":false}})"),
         [&] {
             // A refused VIN is still a normal answer: ok is false and a missing match reads as
             // "none". The short "ABC" is sent as typed, without a length check first.
             const mer::VinRead r = rt::waitFor(calls.readVin("ABC"));
             EXPECT_FALSE(r.ok);
             EXPECT_EQ(r.sure, "none");
         },
         "POST", "/api/v1/vin/read", R"({"vin":"ABC"})"},
    };
    runRows(http, rows);
}

// Failures are thrown, not folded into an empty result: a 403 becomes an ApiException with the
// code "forbidden", and a failed connection a NetworkException.
TEST_F(VinCallsTest, FailuresReachTheCaller) {
    http.answer(Answer::raw(403));
    EXPECT_EQ(failureOf<mer::ApiException>(calls.readVin("JTDBR32E720123456"))->code(), "forbidden");
    http.answer(Answer::fails("refused"));
    EXPECT_TRUE(failureOf<mer::NetworkException>(calls.readVin("JTDBR32E720123456")));
}

}  // namespace
