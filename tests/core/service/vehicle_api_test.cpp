// Vehicle, event, log and code calls: request lines, bodies in key order and
// the reading of replies (cursors, lists, deletions that treat 404 as done).
#include "api_test_support.h"

#include "lib/core/service/calls/vehicle_api.h"
#include "lib/core/catalog/manifest_call.h"
#include "lib/core/base/format_error.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

namespace {

using namespace apitest;
using mer::ApiException;
using mer::VehicleApi;

// Gives the tests the vehicle calls on top of the recorded API from the base class. The manifest
// tests use the same api directly, since fetchManifest() is a free function that takes it as an
// argument.
struct VehicleFixture : RecordedApiTest {
    VehicleApi cars{api};
};

TEST_F(VehicleFixture, GarageAndSharingCalls) {
    // The car has a space in its id, a nickname outside ASCII and the dirty mark set, so a single
    // row covers the encoded path, the text in the body and the mark's removal from the result.
    mer::Vehicle car;
    car.id = "v 1";
    car.nickname = QString::fromUtf8("سيارتي");
    car.odometerKm = 120000;
    car.dirty = true;
    // Built before the rows because one of them takes a pointer into it. The string has to outlive
    // runRows().
    const std::string putBody = rt::dumpJson(car.toPutBody());

    std::vector<CallRow> rows = {
        {"vehicles keep objects and are never dirty",
         Answer::json(200, R"({"data":[{"id":"v1","_dirty":true},3,{"id":"v2"}]})"),
         [&] {
             // The dirty mark is local state. The first vehicle arrives with "_dirty":true and
             // must still come out clean, so a reply cannot mark a car as having unsent changes.
             // The number 3 in the data is skipped, which leaves two vehicles.
             auto list = rt::waitFor(cars.vehicles());
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(list[0].id, "v1");
             EXPECT_FALSE(list[0].dirty);
             EXPECT_EQ(list[1].id, "v2");
         },
         "GET", "/api/v1/vehicles", nullptr},
        {"vehicles without data", Answer::json(200, R"({"data":null})"),
         [&] { EXPECT_TRUE(rt::waitFor(cars.vehicles()).empty()); }, "GET", "/api/v1/vehicles", nullptr},
        {"putVehicle", Answer::json(200, R"({"id":"v 1","_dirty":true,"odometerKm":120001})"),
         [&] {
             // The result is read from the reply and is not the car that was passed in: 120000 was
             // sent and 120001 comes back. The mark is cleared here as well, although both the
             // given car and the reply have it set.
             auto stored = rt::waitFor(cars.putVehicle(car));
             EXPECT_EQ(stored.odometerKm, 120001);
             EXPECT_FALSE(stored.dirty);
         },
         "PUT", "/api/v1/vehicles/v%201", putBody.c_str()},
        {"deleteVehicle counts 404 as deleted", Answer::json(404, R"({"error":{"code":"not_found"}})"),
         [&] { rt::waitFor(cars.deleteVehicle("v1")); }, "DELETE", "/api/v1/vehicles/v1", nullptr},
        {"deleteVehicle 204", Answer::raw(204), [&] { rt::waitFor(cars.deleteVehicle("v1")); }, "DELETE",
         "/api/v1/vehicles/v1", nullptr},
        {"createVehicleInvite prints a numeric code",
         Answer::json(201, R"({"code":123456,"expiresAt":"2025-03-01T10:00:00+03:00"})"),
         [&] {
             // The service may send the code as a number, and it is turned into text: 123456
             // becomes "123456".
             auto invite = rt::waitFor(cars.createVehicleInvite("v1"));
             EXPECT_EQ(invite.code, "123456");
             // The offset is taken into account, so 10:00 at +03:00 is the same moment as 07:00
             // UTC.
             EXPECT_EQ(invite.expiresAt, rt::parseIso(std::string_view("2025-03-01T07:00:00Z")));
         },
         "POST", "/api/v1/vehicles/v1/invites", "{}"},
        {"createVehicleInvite without code or time", Answer::json(201, R"({"expiresAt":"soon"})"),
         [&] {
             // An invite is still returned when its parts cannot be read. The missing code becomes
             // an empty text, and "soon", which is no time, gives no expiry. Neither raises an
             // error, so the caller has to check both.
             auto invite = rt::waitFor(cars.createVehicleInvite("v1"));
             EXPECT_EQ(invite.code, "");
             EXPECT_FALSE(invite.expiresAt);
         },
         "POST", "/api/v1/vehicles/v1/invites", "{}"},
        {"redeemVehicleInvite", Answer::json(200, R"({"id":"v9","shared":true,"_dirty":true})"),
         [&] {
             // The reply is a whole vehicle. Its shared flag is kept, while the dirty mark is
             // dropped as in the other vehicle calls.
             auto v = rt::waitFor(cars.redeemVehicleInvite("AB12CD34"));
             EXPECT_EQ(v.id, "v9");
             EXPECT_TRUE(v.shared);
             EXPECT_FALSE(v.dirty);
         },
         "POST", "/api/v1/vehicle-invites/redeem", R"({"code":"AB12CD34"})"},
        {"vehicleMembers", Answer::json(200, R"({"members":[{"userId":4,"role":"owner"}],"canManage":true})"),
         [&] {
             auto m = rt::waitFor(cars.vehicleMembers("v1"));
             ASSERT_EQ(m.members.size(), 1u);
             EXPECT_EQ(m.members[0].userId, 4);
             EXPECT_TRUE(m.canManage);
         },
         "GET", "/api/v1/vehicles/v1/members", nullptr},
        {"removeVehicleMember", Answer::raw(204), [&] { rt::waitFor(cars.removeVehicleMember("v1", 42)); }, "DELETE",
         "/api/v1/vehicles/v1/members/42", nullptr},
        {"myCenterRatings keeps integer pairs only",
         Answer::json(200, R"({"ratings":[{"centerId":1,"stars":5},{"centerId":2,"stars":"5"},
                                          {"centerId":3.0,"stars":4},[7],{"centerId":4,"stars":3}]})"),
         [&] {
             // Two of the five entries remain. Stars given as the text "5" and the centre id 3.0,
             // which is a real number, are not integers, and [7] is not an object. Bad entries are
             // skipped one by one and do not fail the whole list.
             auto r = rt::waitFor(cars.myCenterRatings());
             EXPECT_EQ(r, (std::vector<mer::CenterRating>{{1, 5}, {4, 3}}));
         },
         "GET", "/api/v1/me/center-ratings", nullptr},
        {"rateCenter trims the comment", Answer::json(200, R"({"rating":{"average":4,"count":3}})"),
         [&] {
             // Blanks and the line break around the comment are removed before it is sent, while
             // the space inside it stays. The integer average 4 is read as 4.0.
             auto s = rt::waitFor(cars.rateCenter(17, 4, "  great place \n"));
             EXPECT_EQ(s.average, 4.0);
             EXPECT_EQ(s.count, 3);
         },
         "PUT", "/api/v1/service-centers/17/rating", R"({"stars":4,"comment":"great place"})"},
        {"rateCenter with a blank comment", Answer::json(200, "{}"),
         [&] {
             // A comment of blanks only is empty once trimmed, and the key is then left out of the
             // body. A reply without a rating gives no average and a count of 0.
             auto s = rt::waitFor(cars.rateCenter(17, 5, "   "));
             EXPECT_FALSE(s.average);
             EXPECT_EQ(s.count, 0);
         },
         "PUT", "/api/v1/service-centers/17/rating", R"({"stars":5})"},
        {"rateCenter with odd summary types", Answer::json(200, R"({"rating":{"average":"4","count":2.0}})"),
         [&] {
             // The average is a text and the count is a real number, so neither is taken: the
             // result is the same as for a missing rating, and no error is raised.
             auto s = rt::waitFor(cars.rateCenter(1, 5, ""));
             EXPECT_FALSE(s.average);
             EXPECT_EQ(s.count, 0);
         },
         "PUT", "/api/v1/service-centers/1/rating", R"({"stars":5})"},
    };
    runRows(http, rows);

    // Removing a member does not treat 404 as done, in contrast to deleteVehicle(). The caller
    // gets the failure, with a code derived from the status because the reply has no body.
    http.answer(Answer::raw(404));
    EXPECT_EQ(failureOf<ApiException>(cars.removeVehicleMember("v1", 42))->code(), "not_found");
    // Only the 404 is forgiven when a vehicle is deleted. A server error must raise, or the car
    // would be taken for deleted while the service may still have it.
    http.answer(Answer::raw(500));
    EXPECT_EQ(failureOf<ApiException>(cars.deleteVehicle("v1"))->status(), 500);
    // An object in place of the list is a format error, while null data counts as an empty garage.
    http.answer(Answer::json(200, R"({"data":{"id":"v1"}})"));
    EXPECT_TRUE(failureOf<mer::FormatError>(cars.vehicles()));
}

TEST_F(VehicleFixture, EventAndLogPagesFollowTheirCursorRules) {
    // Events and log entries differ in how they find the next cursor. For events an integer cursor
    // in the reply is used as it is, and the events' seq only fills in when there is none. A
    // cursor of 7.0 is not an integer and is ignored, so seq 8 is used. For the log, the highest
    // value wins.
    std::vector<CallRow> rows = {
        {"events: reply cursor wins", Answer::json(200, R"({"data":[{"id":"e1","seq":5}],"cursor":99})"),
         [&] { EXPECT_EQ(rt::waitFor(cars.events("v1", 7)).cursor, 99); }, "GET",
         "/api/v1/vehicles/v1/events?after=7&limit=50", nullptr},
        {"events: last seq without cursor",
         Answer::json(200, R"({"data":[{"id":"a","seq":40},{"id":"b","seq":41},{"id":"c","seq":42}],
                              "provider":{"key":"simulator","status":"live"}})"),
         [&] {
             // The reply has no cursor, so the last event's seq becomes the cursor: 40, 41 and 42
             // give 42. The events stay in the order of the reply.
             auto page = rt::waitFor(cars.events("v1", 7));
             EXPECT_EQ(page.cursor, 42);
             ASSERT_EQ(page.events.size(), 3u);
             EXPECT_EQ(page.events[0].id, "a");
             EXPECT_EQ(page.provider.key, "simulator");
         },
         "GET", "/api/v1/vehicles/v1/events?after=7&limit=50", nullptr},
        {"events: a real cursor is not an integer", Answer::json(200, R"({"data":[{"id":"a","seq":8}],"cursor":7.0})"),
         [&] { EXPECT_EQ(rt::waitFor(cars.events("v1", 3)).cursor, 8); }, "GET",
         "/api/v1/vehicles/v1/events?after=3&limit=50", nullptr},
        {"events: empty page keeps after", Answer::json(200, R"({"data":[]})"),
         [&] {
             // With no events and no cursor, the 12 that was passed in comes back, so the next
             // call continues from the same place and does not start over. A missing provider
             // reads as the key "none". The slash in the id is encoded and cannot split the path.
             auto page = rt::waitFor(cars.events("v/1", 12));
             EXPECT_EQ(page.cursor, 12);
             EXPECT_EQ(page.provider.key, "none");
         },
         "GET", "/api/v1/vehicles/v%2F1/events?after=12&limit=50", nullptr},
        {"log: highest rev raises the cursor",
         Answer::json(200, R"({"data":[{"id":"l1","rev":12},{"id":"l2","rev":3}],"cursor":10})"),
         [&] {
             // The highest of the revs 12 and 3 and the cursor 10 is 12. Taking the last entry's
             // rev, or trusting the reply's cursor, would give a lower value and fetch entries
             // again.
             auto page = rt::waitFor(cars.log("v1", 5));
             EXPECT_EQ(page.cursor, 12);
             EXPECT_EQ(page.entries.size(), 2u);
         },
         "GET", "/api/v1/vehicles/v1/log?after=5", nullptr},
        {"log: reply cursor above every rev", Answer::json(200, R"({"data":[{"id":"l1","rev":4}],"cursor":10})"),
         [&] { EXPECT_EQ(rt::waitFor(cars.log("v1", 5)).cursor, 10); }, "GET", "/api/v1/vehicles/v1/log?after=5",
         nullptr},
        {"log: no rev and no cursor keeps after", Answer::json(200, R"({"data":[{"id":"l1"},{"id":"l2"}]})"),
         [&] { EXPECT_EQ(rt::waitFor(cars.log("v1", 5)).cursor, 5); }, "GET", "/api/v1/vehicles/v1/log?after=5",
         nullptr},
    };
    runRows(http, rows);
}

TEST_F(VehicleFixture, LogWritesEncodeTheEntryId) {
    mer::LogEntry entry;
    // The id holds both a space and a slash. In the path they become %20 and %2F, so the id stays
    // one segment, while the body is built from the id as it stands.
    entry.id = "le a/b c";
    entry.vehicleId = "v1";
    entry.title = "Oil";
    const std::string putBody = rt::dumpJson(entry.toPutBody());
    std::vector<CallRow> rows = {
        {"putLog", Answer::json(200, R"({"id":"le a/b c","vehicleId":"v1","rev":7})"),
         [&] { EXPECT_EQ(rt::waitFor(cars.putLog(entry)).rev, 7); }, "PUT", "/api/v1/vehicles/v1/log/le%20a%2Fb%20c",
         putBody.c_str()},
        {"deleteLog 404 is done", Answer::raw(404), [&] { rt::waitFor(cars.deleteLog("v1", "a b/c")); }, "DELETE",
         "/api/v1/vehicles/v1/log/a%20b%2Fc", nullptr},
    };
    runRows(http, rows);
    // An id of ".." would address the vehicle itself once a server normalises the path.
    EXPECT_THROW(rt::waitFor(cars.deleteLog("v1", "..")), std::invalid_argument);
    // The two rows above sent one request each. The count is still 2, so the id was refused before
    // anything was sent.
    EXPECT_EQ(http.sent.size(), 2u);
}

TEST_F(VehicleFixture, CodeCallsAndTheManifest) {
    // The fields are set in another order than the expected body lists them, so the body's order
    // has to come from the call. Without these options, kind, vehicleId, variantId and ecu are
    // sent as null, but simulated is left out. aiNotes is true in both bodies.
    mer::ExplainArgs full;
    full.ecu = "7E8";
    full.kind = "dtc";
    full.simulated = true;
    full.variantId = "var-1";
    full.vehicleId = "v1";
    std::vector<CallRow> rows = {
        {"explain with nothing optional", Answer::json(200, R"({"result":"matched","normalizedCode":"P0300"})"),
         [&] {
             auto r = rt::waitFor(cars.explain("P0300"));
             EXPECT_EQ(r.result, "matched");
             EXPECT_EQ(r.normalizedCode, "P0300");
         },
         "POST", "/api/v1/codes/explain",
         R"({"code":"P0300","kind":null,"vehicleId":null,"variantId":null,"ecu":null,"aiNotes":true})"},
        {"explain with everything", Answer::json(200, "{}"), [&] { rt::waitFor(cars.explain("P0300", full)); }, "POST",
         "/api/v1/codes/explain",
         R"({"code":"P0300","kind":"dtc","vehicleId":"v1","variantId":"var-1","ecu":"7E8","simulated":true,"aiNotes":true})"},
        {"codeNote waits 45 seconds", Answer::json(200, R"({"result":"matched"})"),
         [&] { EXPECT_EQ(rt::waitFor(cars.codeNote("P0171", std::nullopt, QString("v1"))).result, "matched"); },
         "POST", "/api/v1/codes/note", R"({"code":"P0171","vehicleId":"v1","variantId":null})", true,
         std::chrono::seconds(45)},
        {"manifest with an empty tag", Answer{200, R"({"revision":12,"bundleUrl":"/b.json"})", {{"etag", "W/\"12\""}}, {}},
         [&] {
             // An empty tag counts as having no tag, so no If-None-Match header may be sent. The
             // new tag comes from the reply's etag header and is kept exactly as written, with its
             // W/ prefix and quotes.
             auto m = rt::waitFor(mer::fetchManifest(api, QString()));
             EXPECT_FALSE(m.notModified);
             ASSERT_TRUE(m.manifest);
             EXPECT_EQ(m.manifest->revision, 12);
             EXPECT_EQ(m.etag, "W/\"12\"");
             EXPECT_FALSE(headerOf(http.last(), "If-None-Match"));
         },
         "GET", "/api/v1/catalog/manifest", nullptr, false},
        {"manifest unchanged", Answer::raw(304),
         [&] {
             // A 304 is a normal result here and not a failure. It brings neither a manifest nor a
             // tag, so the caller has to hold on to the ones it already has and must check
             // notModified before using the manifest.
             auto m = rt::waitFor(mer::fetchManifest(api, QString("W/\"12\"")));
             EXPECT_TRUE(m.notModified);
             EXPECT_FALSE(m.manifest);
             EXPECT_FALSE(m.etag);
             EXPECT_EQ(headerOf(http.last(), "If-None-Match"), "W/\"12\"");
         },
         "GET", "/api/v1/catalog/manifest", nullptr, false},
    };
    runRows(http, rows);
    // Other statuses still raise, so a service that is down is not mistaken for an unchanged
    // manifest. This call passes no tag at all, where the rows above pass an empty and a real one.
    http.answer(Answer::raw(503));
    EXPECT_EQ(failureOf<ApiException>(mer::fetchManifest(api, std::nullopt))->status(), 503);
}

}  // namespace
