// The job's details card and its form: what the card shows by job and
// rights, the reminder of the next visit after delivery, the form of an open
// and of a closed job with the body each sends, and a failed save.
#include "lib/core/desk/job_forms.h"
#include "lib/ui/app/route_table.h"
#include "runtime/time.h"
#include "tests/ui/desk/job/job_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

namespace details_card_test {

using namespace tk::testing;
using djtest::js;

// Drives the job page through a fake service and reads the results back by widget key and from the
// recorded requests. job() builds the answer text, Card serves it on the card route and shows the
// page, and open() and save() work the form on top of it. A route for a write has to be set before
// the tap that sends it. Requests pile up within one test, so a second send is checked as count 2
// and index 1.
const char* kCard = "GET /shop/jobs/5/card";
const char* kDetails = "POST /shop/jobs/5/details";
const char* kReminded = "POST /shop/jobs/5/reminded";
// Unicode's left-to-right isolate and its closing mark. They are invisible, but an expected text
// without them does not match the text on the card.
const QChar kLri(0x2066), kPdi(0x2069);

// `extra` is pasted in as it stands just before the closing brace, so it has to start with a
// comma: `, "note": "old"` gives `"complaint": "Squeal", "note": "old"}`. The car always stands at
// 120000 km, which the form's km button builds on.
std::string job(const char* status, bool open, const char* extra = "") {
    return std::string(R"({"id": 5, "no": "J-5", "status": ")") + status + R"(", "open": )" + (open ? "true" : "false") +
           R"(, "car": {"id": 3, "label": "Camry", "km": 120000}, "complaint": "Squeal")" + extra + "}";
}

// Opens the page of job 5 and leaves it loaded. The card's route is set before the page is shown,
// because the page reads it as it opens; settling then lets the answer arrive, so a test can
// assert right after construction. `may` is the list of the member's rights. The rig is open to
// the tests for adding routes and reading requests.
struct Card {
    djtest::Rig r;
    explicit Card(const std::string& answer, std::vector<const char*> may = {"jobs", "money"}) {
        r.start(std::move(may));
        r.route(kCard, mtest::FakeAnswer::json(200, js(answer.c_str())));
        r.show(mer::routePage(mer::PlaceJobPage{.id = 5}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // Needs the details card on the page, since the edit button is found by its key.
    void open() {
        t().tap(find::byKey("dj-details-edit"));
        t().pumpAndSettle();
    }
    // Only taps and settles, with no check that the save went through: a refused complaint leaves
    // the form open, and the caller asserts which case it expects.
    void save() {
        t().tap(find::byKey("dj-d-save"));
        t().pumpAndSettle();
    }
};

TEST(JobDetailsCard, ShowsTheDetailsOnlyWhereAllowed) {
    const auto& l = djtest::en();
    {
        Card c(job("working", true, R"(, "technician": {"id": 4, "name": "Sami"}, "warrantyDays": 0, "category": "tyres",
            "belongings": "Child seat", "fuel": "1/2", "nextKm": 125000, "nextOn": "2026-09-01", "note": "Pays Thursday",
            "promisedAt": "2026-03-05T14:00:00Z")"));
        EXPECT_EQ(c.t().text(find::byKey("dj-details-tech")), l.djTechnician() + QStringLiteral(": ") + QChar(0x2068) + "Sami" + QChar(0x2069));
        EXPECT_FALSE(c.t().exists(find::byKey("dj-details-warranty"))) << "no warranty line for 0 days";
        // Only the label in front is compared, so the wording chosen for "tyres" is not pinned
        // here.
        EXPECT_TRUE(c.t().text(find::byKey("dj-details-category")).startsWith(l.djCategory() + QStringLiteral(": ")));
        EXPECT_EQ(c.t().text(find::byKey("dj-details-belongings")), l.djBelongings() + QStringLiteral(": Child seat"));
        EXPECT_EQ(c.t().text(find::byKey("dj-details-fuel")), l.monTank() + QStringLiteral(": ") + kLri + "1/2" + kPdi);
        // One line joins the date and the distance. Its start and end are checked; the written
        // form of the date between them is left open.
        const QString next = c.t().text(find::byKey("dj-next-visit"));
        EXPECT_TRUE(next.startsWith(l.sbNext() + QStringLiteral(": "))) << next.toStdString();
        EXPECT_TRUE(next.endsWith(QStringLiteral(" · ") + l.unitKm(QStringLiteral("125,000")))) << next.toStdString();
        EXPECT_EQ(c.t().text(find::byKey("dj-details-note")), l.gwNote() + QStringLiteral(": Pays Thursday"));
        EXPECT_FALSE(c.t().exists(find::byKey("dj-reminded"))) << "not delivered yet";
    }
    {
        Card c(job("working", true, R"(, "warrantyDays": 30)"));
        EXPECT_EQ(c.t().text(find::byKey("dj-details-warranty")), l.djWarrantyDays(QStringLiteral("30")));
        // With neither nextKm nor nextOn the line stays and says there is no next visit, while a
        // missing technician drops its line altogether.
        EXPECT_EQ(c.t().text(find::byKey("dj-next-visit")), l.djNextNone());
        EXPECT_FALSE(c.t().exists(find::byKey("dj-details-tech")));
    }
    {
        Card c(job("cancelled", false));
        // The summary proves that the page did load, so the missing details card comes from the
        // cancelled status and not from a failed read.
        EXPECT_TRUE(c.t().exists(find::byKey("job-summary")));
        EXPECT_FALSE(c.t().exists(find::byKey("dj-details-card")));
    }
    {
        // The same open job as before, but the member lacks the "jobs" right.
        Card c(job("working", true), {"money"});
        EXPECT_FALSE(c.t().exists(find::byKey("dj-details-card")));
    }
}

TEST(JobDetailsCard, ReminderOfTheNextVisitAfterDelivery) {
    {
        Card c(job("delivered", false));
        EXPECT_FALSE(c.t().exists(find::byKey("dj-reminded"))) << "no next visit written";
    }
    Card c(job("delivered", false, R"(, "nextKm": 130000)"));
    // The card route still answers without remindedAt, so the time shown after the tap has to come
    // from this answer.
    c.r.route(kReminded, mtest::FakeAnswer::json(200, js(job("delivered", false, R"(, "nextKm": 130000, "remindedAt": "2026-03-06T09:00:00Z")").c_str())));
    c.t().tap(find::byKey("dj-reminded"));
    c.t().pumpAndSettle();
    ASSERT_EQ(c.r.requests(kReminded).size(), 1u);
    EXPECT_TRUE(djtest::sentBody(c.r.requests(kReminded)[0]).empty());
    // An empty argument leaves just the fixed words of the text, trimmed of the space before the
    // time. This works as long as the time stands last in the wording.
    EXPECT_TRUE(c.t().text(find::byKey("dj-reminded-at")).startsWith(djtest::en().djReminded(QString()).trimmed()));
    EXPECT_FALSE(c.t().exists(find::byKey("dj-reminded")));

    c.r.route(kReminded, mtest::FakeAnswer::json(200, js(job("delivered", false, R"(, "nextKm": 130000)").c_str())));
    c.t().tap(find::byKey("dj-reminded-off"));
    c.t().pumpAndSettle();
    ASSERT_EQ(c.r.requests(kReminded).size(), 2u);
    // Marking sends an empty body and taking it back sends "off"; both go to the same route.
    EXPECT_EQ(djtest::sentBody(c.r.requests(kReminded)[1]), js(R"({"off": true})"));
    EXPECT_TRUE(c.t().exists(find::byKey("dj-reminded")));
}

TEST(JobDetailsCard, OpenJobFormSendsEveryDetail) {
    const auto& l = djtest::en();
    // The job's own category is missing from the offered list, and the answer has no warrantyDays,
    // which the form shows as 0.
    Card c(job("working", true, R"(, "category": "retired-kind", "categories": ["tyres", "brakes"], "waitingFor": "parts",
        "techs": [{"id": 4, "name": "Sami"}, {"id": 5, "name": "Karim"}], "promisedAt": "2026-03-05T14:00:00Z")"));
    c.open();
    EXPECT_EQ(c.t().controller(find::byKey("dj-d-warranty-field"))->text(), QStringLiteral("0"));
    EXPECT_EQ(c.t().controller(find::byKey("dj-d-complaint"))->text(), QStringLiteral("Squeal"));
    const auto& kinds = c.t().widget<tk::RawDropdown>(find::descendant(find::byKey("dj-d-category"), find::byType<tk::RawDropdown>()));
    EXPECT_EQ(kinds.args.selected, -1) << "a category not offered shows as no choice";

    // Without a complaint the form stays.
    c.t().enterText(find::byKey("dj-d-complaint"), QStringLiteral("  "));
    // Two spaces count as no complaint. The check happens before sending, so no request is
    // recorded.
    c.save();
    EXPECT_EQ(c.t().snackText(), l.djComplaintNeeded());
    EXPECT_TRUE(c.r.requests(kDetails).empty());
    ASSERT_TRUE(c.t().exists(find::byKey("dj-d-save")));

    c.t().enterText(find::byKey("dj-d-complaint"), QStringLiteral(" Squeal and pull "));
    chooseDropdown(c.t(), find::byKey("dj-d-tech"), QStringLiteral("Karim"));
    c.t().tap(find::byKey("dj-d-promised-clear"));
    c.t().pump();
    c.t().enterText(find::byKey("dj-d-warranty-field"), QStringLiteral("90"));
    // Adds 5000 to the car's reading: 120000 + 5000 = 125000.
    c.t().tap(find::byKey("dj-d-km-5000"));
    c.t().pump();
    EXPECT_EQ(c.t().controller(find::byKey("dj-d-next-km-field"))->text(), QStringLiteral("125000"));
    c.t().tap(find::byKey("dj-d-months-3"));
    c.t().pump();
    c.t().enterText(find::byKey("dj-d-note"), QStringLiteral(" call first "));
    c.r.route(kDetails, mtest::FakeAnswer::json(200, js(job("working", true, R"(, "note": "call first", "warn": "Promised time cleared")").c_str())));
    c.save();
    ASSERT_EQ(c.r.requests(kDetails).size(), 1u);
    // Today is taken from the tester's clock, so that the three months are counted from the day
    // the form sees.
    const rt::LocalDate today = rt::localDate(c.t().clock().now());
    // Cleared fields go as null and untouched ones are sent too: belongings as an empty text, and
    // the category as "retired-kind" although the dropdown showed no choice, so saving does not
    // lose it. The complaint and the note arrive trimmed.
    const rt::Json want = {{"complaint", "Squeal and pull"}, {"technician_id", 5},   {"promised_at", nullptr},
                           {"warranty_days", 90},            {"category", "retired-kind"}, {"belongings", ""},
                           {"waiting_for", "parts"},         {"next_km", 125000},  {"next_on", rt::toUtf8(rt::dayText(mer::monthsOn(today, 3)))},
                           {"note", "call first"}};
    EXPECT_EQ(djtest::sentBody(c.r.requests(kDetails)[0]).dump(), want.dump());
    EXPECT_FALSE(c.t().exists(find::byKey("dj-d-save"))) << "the form closed";
    EXPECT_EQ(c.t().text(find::byKey("dj-details-note")), l.gwNote() + QStringLiteral(": call first"));
    EXPECT_EQ(c.t().snackText(), QStringLiteral("Promised time cleared"));
}

TEST(JobDetailsCard, ClosedJobFormChangesOnlyTheNextVisitAndNote) {
    Card c(R"({"id": 5, "status": "delivered", "open": false, "complaint": "Squeal", "nextOn": "2026-09-01", "note": "old"})");
    c.open();
    EXPECT_TRUE(c.t().exists(find::byKey("dj-d-closed")));
    // The key is printed on failure, since the loop shares one assertion.
    for (const char* key : {"dj-d-complaint", "dj-d-tech", "dj-d-promised", "dj-d-warranty", "dj-d-belongings", "dj-d-km-5000"})
        EXPECT_FALSE(c.t().exists(find::byKey(key))) << key;
    // Leaving by back sends nothing.
    c.t().back();
    c.t().pumpAndSettle();
    EXPECT_TRUE(c.r.requests(kDetails).empty());

    // The form is opened afresh, with the job's values still in place after the abandoned first
    // visit.
    c.open();
    c.t().tap(find::byKey("dj-d-next-on-clear"));
    c.t().pump();
    c.t().enterText(find::byKey("dj-d-next-km-field"), QStringLiteral("140000"));
    c.r.route(kDetails, mtest::FakeAnswer::json(200, js(R"({"id": 5, "status": "delivered", "open": false, "nextKm": 140000})")));
    c.save();
    ASSERT_EQ(c.r.requests(kDetails).size(), 1u);
    // Exactly three fields go out for a closed job. The note is sent although nobody touched it;
    // the cleared date goes as null.
    EXPECT_EQ(djtest::sentBody(c.r.requests(kDetails)[0]).dump(), js(R"({"next_km": 140000, "next_on": null, "note": "old"})").dump());
    // The answer is delivered, has a next visit and no remindedAt, which together bring up the
    // reminder button.
    EXPECT_TRUE(c.t().exists(find::byKey("dj-reminded")));
}

TEST(JobDetailsCard, FailedSaveKeepsTheJob) {
    Card c(job("working", true, R"(, "note": "old")"));
    c.r.route(kDetails, mtest::FakeAnswer::json(422, js(R"({"error": {"code": "invalid", "message": "bad"}})")));
    c.open();
    c.t().enterText(find::byKey("dj-d-note"), QStringLiteral("new"));
    c.save();
    ASSERT_EQ(c.r.requests(kDetails).size(), 1u);
    EXPECT_FALSE(c.t().snackText().isEmpty());
    // The typed "new" must not reach the card: it changes only from a successful answer.
    EXPECT_EQ(c.t().text(find::byKey("dj-details-note")), djtest::en().gwNote() + QStringLiteral(": old"));
}

}  // namespace details_card_test
