// Market calls and the two helpers of the request list.
#include "api_test_support.h"

#include "lib/core/service/calls/market_api.h"
#include "lib/core/base/format_error.h"

#include <gtest/gtest.h>

namespace {

using namespace apitest;
using mer::MarketApi;

// Adds the market calls to the recorded API of the base class. The base is constructed before this
// member, so api already exists when market is built from it. Keep api in the base, or declare it
// ahead of market if it ever moves here.
struct MarketFixture : RecordedApiTest {
    MarketApi market{api};
};

TEST_F(MarketFixture, CallsSendTheirRequestAndGiveTheReply) {
    // Each row ties a canned reply to a call and to the method, path and body that call has to
    // send, with nullptr where no body is expected. The bodies are written out as text, so a
    // change in key order shows up as well. The lambdas capture by reference and are meant to run
    // inside this test only.
    std::vector<CallRow> rows = {
        {"serviceRequests keeps objects", Answer::json(200, R"({"data":[{"id":3},1,{"id":4}]})"),
         [&] {
             // The reply's data holds an object, the number 1 and another object. The number is
             // dropped, so index 1 is the object with id 4. ASSERT_EQ returns from this lambda
             // before a shorter list could be indexed out of range.
             auto list = rt::waitFor(market.serviceRequests());
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(list[1], js(R"({"id":4})"));
         },
         "GET", "/api/v1/service-requests", nullptr},
        {"serviceRequests without data", Answer::json(200, "{}"),
         [&] { EXPECT_TRUE(rt::waitFor(market.serviceRequests()).empty()); }, "GET", "/api/v1/service-requests",
         nullptr},
        {"createServiceRequest without description", Answer::json(201, R"({"id":12})"),
         [&] {
             // An empty description is left out of the body altogether, while empty event and
             // record lists are still sent as []. The share object is therefore complete in both
             // create rows.
             EXPECT_EQ(rt::waitFor(market.createServiceRequest("v1", "Brakes", "", true, false, {}, {})),
                       js(R"({"id":12})"));
         },
         "POST", "/api/v1/service-requests",
         R"({"vehicleId":"v1","title":"Brakes","share":{"variant":true,"odometer":false,"eventIds":[],"recordIds":[]}})"},
        {"createServiceRequest with everything", Answer::json(201, "{}"),
         [&] { rt::waitFor(market.createServiceRequest("v1", "Noise", "At 80 km/h", false, true, {"e1"}, {"r1", "r2"})); },
         "POST", "/api/v1/service-requests",
         R"({"vehicleId":"v1","title":"Noise","description":"At 80 km/h","share":{"variant":false,"odometer":true,"eventIds":["e1"],"recordIds":["r1","r2"]}})"},
        {"revokeRequest", Answer::json(200, R"({"status":"revoked"})"),
         [&] { EXPECT_EQ(rt::waitFor(market.revokeRequest(5)), js(R"({"status":"revoked"})")); }, "POST",
         "/api/v1/service-requests/5/revoke", "{}"},
        {"rateRequest", Answer::json(200, "{}"), [&] { rt::waitFor(market.rateRequest(5, 4)); }, "POST",
         "/api/v1/service-requests/5/rate", R"({"rating":4})"},
        {"approveInvoice", Answer::json(200, "{}"), [&] { rt::waitFor(market.approveInvoice(5)); }, "POST",
         "/api/v1/service-requests/5/approve", "{}"},
        {"acceptQuote", Answer::json(200, "{}"), [&] { rt::waitFor(market.acceptQuote(5, 9)); }, "POST",
         "/api/v1/service-requests/5/accept", R"({"quoteId":9})"},
        {"linkStart names the fleet provider", Answer::json(200, R"({"authorizeUrl":"https://auth.test/x"})"),
         [&] { rt::waitFor(market.linkStart("v 1", "5YJ3E1EA7KF000001")); }, "POST", "/api/v1/vehicles/v%201/link",
         R"({"provider":"tesla_fleet","vin":"5YJ3E1EA7KF000001"})"},
        {"linkSync", Answer::json(200, "{}"), [&] { rt::waitFor(market.linkSync("v1")); }, "POST",
         "/api/v1/vehicles/v1/link/sync", "{}"},
        {"linkRevoke", Answer::raw(204), [&] { EXPECT_EQ(rt::waitFor(market.linkRevoke("v1")), rt::Json::object()); },
         "DELETE", "/api/v1/vehicles/v1/link", nullptr},
    };
    runRows(http, rows);
    // The error object carries a code and no message. The code still has to reach the caller as
    // the service wrote it, so that an existing link can be told from other conflicts.
    http.answer(Answer::json(409, R"({"error":{"code":"already_linked"}})"));
    EXPECT_EQ(failureOf<mer::ApiException>(market.linkStart("v1", "X"))->code(), "already_linked");
}

TEST(MarketHelpers, RequestsForVehicleNewestFirst) {
    // Besides plain ids, the list holds a request of another vehicle, one without an id, one with
    // a negative id, and one whose vehicleId is the number 1 and not a text.
    const std::vector<rt::Json> all = {
        js(R"({"id":3,"vehicleId":"v1"})"),      js(R"({"id":10,"vehicleId":"v1"})"),
        js(R"({"id":99,"vehicleId":"v2"})"),     js(R"({"vehicleId":"v1","t":"no id"})"),
        js(R"({"id":7,"vehicleId":"v1"})"),      js(R"({"id":-1,"vehicleId":"v1"})"),
        js(R"({"id":8,"vehicleId":1})"),
    };
    const auto mine = mer::requestsForVehicle(all, "v1");
    std::vector<rt::Json> ids;
    for (const rt::Json& r : mine) ids.push_back(r.contains("id") ? r["id"] : rt::Json("none"));
    // Ids are ordered as numbers, highest first: as text, 7 would come before 10. The request
    // without an id stays in the list and ranks as 0 would, after 3 and before -1. Id 99 belongs
    // to v2 and id 8 has a numeric vehicleId, so both are left out.
    EXPECT_EQ(ids, (std::vector<rt::Json>{10, 7, 3, "none", -1}));
    EXPECT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0]["id"], 3) << "the given list is unchanged";
    EXPECT_TRUE(mer::requestsForVehicle(all, "v3").empty());
    // A malformed id of the car's own request is a format error; another car's is not looked at.
    EXPECT_THROW(mer::requestsForVehicle({js(R"({"id":"x","vehicleId":"v1"})"), js(R"({"id":1,"vehicleId":"v1"})")}, "v1"),
                 mer::FormatError);
    EXPECT_NO_THROW(mer::requestsForVehicle({js(R"({"id":"x","vehicleId":"v2"})")}, "v1"));
}

TEST(MarketHelpers, QuotesMixCurrencies) {
    // A quote that names no currency differs from one that names IQD, so that pair counts as
    // mixed. A null currency and a missing one count as the same. Entries that are not objects are
    // skipped, which leaves a single IQD quote in the fifth row, and an empty list is not mixed.
    const std::pair<const char*, bool> rows[] = {
        {R"([{"currency":"IQD"},{"currency":"IQD"}])", false},
        {R"([{"currency":"IQD"},{"currency":"USD"}])", true},
        {R"([{"currency":"IQD"},{"amount":5}])", true},
        {R"([{"currency":null},{}])", false},
        {R"([{"currency":"IQD"},"USD",7])", false},
        {R"([])", false},
    };
    for (const auto& [quotes, mixed] : rows) EXPECT_EQ(mer::quotesMixCurrencies(js(quotes)), mixed) << quotes;
}

}  // namespace
