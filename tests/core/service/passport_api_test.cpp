// Passport calls: request lines, bodies and queries in key order, and the
// reading of replies (record cursor, lists, deletion of a gone record).
#include "api_test_support.h"

#include "lib/core/service/calls/passport_api.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/base/format_error.h"

#include <gtest/gtest.h>

namespace {

using namespace apitest;
using mer::ApiException;
using mer::PassportApi;

// Sets up the passport calls on the recorded API that the base class provides. The tests use
// passport to make a call, and http, also from the base, to choose the reply and look at the
// request.
struct PassportFixture : RecordedApiTest {
    PassportApi passport{api};
};

TEST_F(PassportFixture, RecordCalls) {
    mer::ServiceRecord record;
    // The space in the id is deliberate test data: the path has to carry it as r%201, while the
    // record itself keeps "r 1".
    record.id = "r 1";
    record.vehicleId = "v1";
    record.performedOn = "2025-02-01";
    record.title = "Oil change";
    // The expected body comes from the same toPutBody() that the record offers its callers, so the
    // row alone could not tell if the flag were missing on both sides. The check on the next line
    // rules that out. The row takes a pointer into this string, so it must stay alive and
    // unchanged until runRows() returns.
    const std::string dupBody = rt::dumpJson(record.toPutBody(true));
    ASSERT_NE(dupBody.find("\"allowDuplicate\":true"), std::string::npos);
    std::vector<CallRow> rows = {
        {"records: highest rev raises the cursor",
         Answer::json(200, R"({"data":[{"id":"r1","rev":9},{"id":"r2","rev":2},"x"],"cursor":5})"),
         [&] {
             // The page cursor is the highest of the reply's cursor and the record revs: 5, 9 and
             // 2 give 9. The text "x" in the data is no record and is dropped, so two records
             // remain. In the row after this one the reply has neither, and the cursor stays at
             // the 3 that was passed in.
             auto page = rt::waitFor(passport.records("v1", 3));
             EXPECT_EQ(page.cursor, 9);
             ASSERT_EQ(page.records.size(), 2u);
             EXPECT_EQ(page.records[1].id, "r2");
         },
         "GET", "/api/v1/vehicles/v1/records?after=3", nullptr},
        {"records: nothing keeps after", Answer::json(200, "{}"),
         [&] { EXPECT_EQ(rt::waitFor(passport.records("v1", 3)).cursor, 3); }, "GET",
         "/api/v1/vehicles/v1/records?after=3", nullptr},
        {"putRecord allowing a duplicate", Answer::json(200, R"({"id":"r 1","vehicleId":"v1","rev":4})"),
         [&] { EXPECT_EQ(rt::waitFor(passport.putRecord(record, true)).rev, 4); }, "PUT",
         "/api/v1/vehicles/v1/records/r%201", dupBody.c_str()},
        {"deleteRecord that is gone", Answer::raw(404), [&] { rt::waitFor(passport.deleteRecord("v1", "r1")); },
         "DELETE", "/api/v1/vehicles/v1/records/r1", nullptr},
    };
    runRows(http, rows);

    // Only a record that is already gone makes a failed deletion count as done. A refusal must
    // still raise, and since this reply has no body, the code "forbidden" has to come from the
    // status 403.
    http.answer(Answer::raw(403));
    EXPECT_EQ(failureOf<ApiException>(passport.deleteRecord("v1", "r1"))->code(), "forbidden");
    http.answer(Answer::json(409, R"({"error":{"code":"duplicate","message":"same day"}})"));
    // Called without the second argument, unlike the row above that allows a duplicate. The
    // service's 409 is passed on with its own code, so the caller can recognise the duplicate.
    EXPECT_EQ(failureOf<ApiException>(passport.putRecord(record))->code(), "duplicate");
    // A service code of not_found on another status still counts as gone.
    http.answer(Answer::json(410, R"({"error":{"code":"not_found"}})"));
    // There is no value to compare: the test passes this step when waitFor() returns without an
    // exception. The status is 410, so a check for 404 alone would fail here.
    rt::waitFor(passport.deleteRecord("v1", "r1"));
    // Data that is present but not a list is a format error. That differs from data that is
    // absent, which the rows above read as an empty page.
    http.answer(Answer::json(200, R"({"data":"none"})"));
    EXPECT_TRUE(failureOf<mer::FormatError>(passport.records("v1", 0)));
}

TEST_F(PassportFixture, ViewsDocumentsSharesAndTheAssistant) {
    // Every option is set here, and in another order than the expected body has them, so the
    // body's key order cannot come from the order of these lines. The plain share below shows the
    // defaults: recordIds and sale are left out, while both flags are sent as false and the locale
    // is en.
    mer::ShareArgs sale;
    sale.includeReceipts = true;
    sale.locale = "ar";
    sale.recordIds = {"r1", "r2"};
    sale.sale = js(R"({"price":12000,"currency":"USD"})");
    sale.showPersonal = true;
    std::vector<CallRow> rows = {
        {"remindersRaw gives the reply as it came", Answer::json(200, R"({"reminders":[],"hasPlan":true})"),
         [&] { EXPECT_EQ(rt::waitFor(passport.remindersRaw("v1")), js(R"({"reminders":[],"hasPlan":true})")); },
         "GET", "/api/v1/vehicles/v1/reminders", nullptr},
        {"putReminder", Answer::json(200, "{}"),
         [&] { rt::waitFor(passport.putReminder("v1", "oil change", js(R"({"intervalKm":5000,"a":null})"))); }, "PUT",
         "/api/v1/vehicles/v1/reminders/oil%20change", R"({"intervalKm":5000,"a":null})"},
        {"batteryRaw", Answer::json(200, R"({"applicable":true})"),
         [&] { EXPECT_EQ(rt::waitFor(passport.batteryRaw("v1")), js(R"({"applicable":true})")); }, "GET",
         "/api/v1/vehicles/v1/battery", nullptr},
        {"putBatteryReading", Answer::raw(204),
         [&] { rt::waitFor(passport.putBatteryReading("v1", "b1", js(R"({"socPercent":80})"))); }, "PUT",
         "/api/v1/vehicles/v1/battery/b1", R"({"socPercent":80})"},
        {"healthRaw", Answer::json(200, R"({"components":[]})"), [&] { rt::waitFor(passport.healthRaw("v1")); }, "GET",
         "/api/v1/vehicles/v1/health", nullptr},
        {"attachmentLink", Answer::json(200, R"({"url":"https://files.test/a1?sig=x"})"),
         [&] { EXPECT_EQ(rt::waitFor(passport.attachmentLink("v1", "a1")), "https://files.test/a1?sig=x"); }, "GET",
         "/api/v1/vehicles/v1/attachments/a1/link", nullptr},
        {"attachmentLink without url", Answer::json(200, "{}"),
         [&] { EXPECT_EQ(rt::waitFor(passport.attachmentLink("v1", "a1")), ""); }, "GET",
         "/api/v1/vehicles/v1/attachments/a1/link", nullptr},
        {"confirmCodes", Answer::json(200, R"({"events":[{"id":"e1","type":"dtc"}]})"),
         [&] {
             // The caller passes the bare list of codes and the call wraps it in an object under
             // "codes". An empty list is still sent as [], and a reply without events gives an
             // empty list and no error.
             auto events = rt::waitFor(passport.confirmCodes("v1", "a1", js(R"([{"code":"P0300","raw":"P0300"}])")));
             ASSERT_EQ(events.size(), 1u);
             EXPECT_EQ(events[0].type, "dtc");
         },
         "POST", "/api/v1/vehicles/v1/attachments/a1/confirm-codes", R"({"codes":[{"code":"P0300","raw":"P0300"}]})"},
        {"confirmCodes without events", Answer::json(200, "{}"),
         [&] { EXPECT_TRUE(rt::waitFor(passport.confirmCodes("v1", "a1", rt::Json::array())).empty()); }, "POST",
         "/api/v1/vehicles/v1/attachments/a1/confirm-codes", R"({"codes":[]})"},
        {"shares", Answer::json(200, R"({"data":[{"id":"s1","active":true},{"id":"s2"}]})"),
         [&] {
             // The second share has no active field, which must not stop it from being read. Only
             // the first one's flag is checked.
             auto list = rt::waitFor(passport.shares("v1"));
             ASSERT_EQ(list.size(), 2u);
             EXPECT_TRUE(list[0].active);
         },
         "GET", "/api/v1/vehicles/v1/shares", nullptr},
        {"createShare plain", Answer::json(201, R"({"id":"s3","url":"https://x.test/s3"})"),
         [&] { EXPECT_EQ(rt::waitFor(passport.createShare("v1", 30)).id, "s3"); }, "POST",
         "/api/v1/vehicles/v1/shares", R"({"locale":"en","days":30,"includeReceipts":false,"showPersonal":false})"},
        {"createShare for a sale", Answer::json(201, "{}"), [&] { rt::waitFor(passport.createShare("v1", 7, sale)); },
         "POST", "/api/v1/vehicles/v1/shares",
         R"({"locale":"ar","days":7,"recordIds":["r1","r2"],"includeReceipts":true,"showPersonal":true,"sale":{"price":12000,"currency":"USD"}})"},
        {"revokeShare", Answer::raw(204), [&] { rt::waitFor(passport.revokeShare("v1", "s1")); }, "DELETE",
         "/api/v1/vehicles/v1/shares/s1", nullptr},
        {"passportPdf with locale only", Answer::raw(200, "%PDF-1.7"),
         [&] { EXPECT_EQ(rt::waitFor(passport.passportPdf("v1", "ar", false, false, {})), "%PDF-1.7"); }, "GET",
         "/api/v1/vehicles/v1/passport.pdf?locale=ar", nullptr, true, std::chrono::seconds(60)},
        {"passportPdf with everything", Answer::raw(200, "%PDF"),
         [&] {
             // The record ids are joined with a comma that is then encoded, so "a" and "b" become
             // a%2Cb. True flags are sent as 1. In the row above, false flags and an empty id list
             // add nothing to the query, which leaves the locale alone.
             rt::waitFor(passport.passportPdf("v1", "en", true, true, {"a", "b"}));
             // The reply is a PDF and not JSON, so the request has to accept any content type. The
             // header is read from the last request, which is the one this lambda has just sent.
             EXPECT_EQ(headerOf(http.last(), "Accept"), "*/*");
         },
         "GET", "/api/v1/vehicles/v1/passport.pdf?locale=en&records=a%2Cb&receipts=1&personal=1", nullptr, true,
         std::chrono::seconds(60)},
        {"webHandoff", Answer::json(200, R"({"url":"https://web.test/h/1","expiresAt":"2025-01-01T00:05:00Z"})"),
         [&] {
             // The expiry is optional and is set here because the reply carries a readable time.
             // The call takes no arguments, yet its POST still sends an empty object as the body.
             auto h = rt::waitFor(passport.webHandoff());
             EXPECT_EQ(h.url, "https://web.test/h/1");
             EXPECT_TRUE(h.expiresAt);
         },
         "POST", "/api/v1/me/web-handoff", "{}"},
        {"askAssistant", Answer::json(200, R"({"answer":"Change the oil.","citations":[{"type":"record","label":"r1"}]})"),
         [&] {
             auto a = rt::waitFor(passport.askAssistant("v1", QString::fromUtf8("متى أغير الزيت؟")));
             EXPECT_EQ(a.answer, "Change the oil.");
             EXPECT_EQ(a.citations.size(), 1u);
         },
         "POST", "/api/v1/vehicles/v1/assistant", "{\"question\":\"متى أغير الزيت؟\"}"},
    };
    runRows(http, rows);

    // A url of the wrong type is a format error, whereas the row above shows that a missing url
    // gives an empty string. Callers therefore have to check for the empty result themselves.
    http.answer(Answer::json(200, R"({"url":5})"));
    EXPECT_TRUE(failureOf<mer::FormatError>(passport.attachmentLink("v1", "a1")));
    // 206 is a success status, but it stands for partial content. The call raises it as a failure
    // with its status, so a cut-off PDF is never returned as a whole one.
    http.answer(Answer::raw(206, "%PDF"));
    EXPECT_EQ(failureOf<ApiException>(passport.passportPdf("v1", "en", false, false, {}))->status(), 206);
}

TEST_F(PassportFixture, UploadAttachmentSendsKindThenAi) {
    // Both settings run through the same checks, because the ai field must change nothing but its
    // own presence in the form.
    for (bool ai : {false, true}) {
        http.answer(Answer::json(201, R"({"id":"a9","kind":"invoice","ai":"read"})"));
        auto a = rt::waitFor(passport.uploadAttachment("v1", "IMG", "bill.jpg", "invoice", ai));
        EXPECT_EQ(a.id, "a9");
        EXPECT_EQ(a.ai, "read");
        const rt::HttpRequest& r = http.last();
        EXPECT_EQ(target(r), "/api/v1/vehicles/v1/attachments");
        EXPECT_EQ(r.headerTimeout, std::chrono::seconds(90));
        // indexOf() gives -1 for a part that is absent. Once kind is known to be 0 or more, the
        // check that file lies behind it also proves that the file part is there, so file needs no
        // check of its own.
        const qsizetype kind = r.body.indexOf("name=\"kind\"");
        const qsizetype aiField = r.body.indexOf("name=\"ai\"");
        const qsizetype file = r.body.indexOf("name=\"file\"; filename=\"bill.jpg\"");
        ASSERT_GE(kind, 0);
        EXPECT_GT(file, kind);
        if (ai) {
            // The field has to sit between kind and file. A missing field would give -1 and fail
            // the first of these two checks.
            EXPECT_GT(aiField, kind);
            EXPECT_LT(aiField, file);
        } else {
            // With ai off, the field is left out of the form altogether and is not sent with a
            // false value.
            EXPECT_EQ(aiField, -1);
        }
    }
}

}  // namespace
