// Scan visits: the owner's code and its polling on the fake clock, the
// visit's end, and the workshop's claim by the typed or linked code.
#include "lib/ui/jobscan/center_scan_screen.h"
#include "lib/ui/jobscan/code_field.h"
#include "lib/ui/jobscan/scan_visit_screen.h"
#include "tests/ui/jobscan/jobscan_rig.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using namespace tk::testing;
using jstest::js;

namespace {

// The ids in these paths are tied to the data: v1 is the car that Owner syncs, sv1 the visit that
// visit() returns. Change one and the other must follow, or the request finds no route.
const char* kOpen = "POST /vehicles/v1/scan-visits";
const char* kPoll = "GET /scan-visits/sv1";
const char* kEnd = "DELETE /scan-visits/sv1";

// An answer of the service for visit sv1 in the given state. `scans` is pasted in as it is, so it
// must be a whole JSON array; the default is an empty one.
rt::Json visit(const char* state, const char* scans = "[]") {
    return js((std::string(R"({"id": "sv1", "state": ")") + state +
               R"(", "code": "K7QM-29XD", "url": "mervane://visit?code=K7QM29XD", "center": "Karrada Garage", "scans": )" + scans + "}")
                  .c_str());
}

// The same code twice, once pending: the page must give it two rows, keyed by position
// (scan-code-0 and scan-code-1) and not by code.
const char* kOneScan = R"([{"id": "s1", "centerName": "Karrada Garage", "scannedAt": "2026-12-16T10:00:00Z",
                            "codes": [{"code": "P0171"}, {"code": "P0171", "status": "pending"}], "voltage": 12.3}])";

// A signed-in owner with the scan visit page already open. Without `car` nothing is synced, and
// the controller has no vehicle until a test makes one. Tests route their answers after
// construction and before the tap.
struct Owner {
    jstest::Rig r;
    explicit Owner(bool car = true) {
        r.h.service.user = {{"id", "u1"}, {"isGuest", false}};
        r.start();
        r.h.run(r.h.app->session().ensureAuth());
        if (car) {
            r.h.service.vehicles = rt::Json{{"data", rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}}})}};
            r.h.run(r.h.app->syncAll());
        }
        r.show(mer::ScanVisitScreen());
    }
    WidgetTester& t() { return r.t; }
    // Counts full syncs by the health request each begins with. The constructor's own sync may be
    // among them, so tests compare with an earlier count and not with a fixed number.
    int syncs() const {
        return int(std::count(r.h.trace.begin(), r.h.trace.end(), QStringLiteral("GET /health")));
    }
};

TEST(ScanVisit, ShowsTheCodePollsAndPicksUpTheScan) {
    Owner o;
    const auto& l = jstest::en();
    o.r.route(kOpen, mtest::FakeAnswer::json(200, visit("waiting")));
    o.r.route(kPoll, mtest::FakeAnswer::json(200, visit("waiting")));
    EXPECT_EQ(o.t().text(find::byKey("visit-open")), l.visitStart());
    o.t().tap(find::byKey("visit-open"));
    o.t().pumpAndSettle();
    ASSERT_EQ(o.r.requests(kOpen).size(), 1u);
    // The body must be an empty object. No body at all would come back from bodyOf() as null and
    // fail here.
    EXPECT_EQ(jstest::bodyOf(o.r.requests(kOpen)[0]), rt::Json::object());
    // U+2066 and U+2069 isolate the code as left-to-right text, so its two halves keep their order
    // on a right-to-left page.
    EXPECT_EQ(o.t().text(find::byKey("visit-code")), "\u2066K7QM-29XD\u2069");
    EXPECT_TRUE(o.t().exists(find::byKey("visit-qr")));
    EXPECT_TRUE(o.t().exists(find::byKey("visit-waiting")));
    EXPECT_TRUE(o.t().exists(find::byKey("visit-end")));

    o.t().pump(std::chrono::seconds(4));
    o.t().pumpAndSettle();
    // Four seconds are long enough for one poll and too short for two; the steps below rely on
    // that.
    EXPECT_EQ(o.r.requests(kPoll).size(), 1u);
    // Taken after a poll that brought no scan, so the next difference comes from the new scan
    // alone.
    const int before = o.syncs();

    // The workshop claimed the visit and sent a scan: one sync for the change.
    o.r.route(kPoll, mtest::FakeAnswer::json(200, visit("claimed", kOneScan)));
    o.t().pump(std::chrono::seconds(4));
    o.t().pumpAndSettle();
    // The visit went from no scan to one, and that growth is what asks for a sync. The next poll
    // brings the same single scan and adds none.
    EXPECT_EQ(o.syncs(), before + 1);
    EXPECT_TRUE(o.t().exists(find::byKey("visit-with")));
    EXPECT_TRUE(o.t().exists(find::byKey("scan-s1")));
    EXPECT_TRUE(o.t().exists(find::byKey("scan-code-0")));
    EXPECT_TRUE(o.t().exists(find::byKey("scan-code-1")));
    EXPECT_TRUE(o.t().exists(find::text(l.obdStatusPending())));
    o.t().pump(std::chrono::seconds(4));
    o.t().pumpAndSettle();
    EXPECT_EQ(o.syncs(), before + 1);  // same number of scans: no new sync

    // The service ends the visit: the scans stay, polling stops asking.
    o.r.route(kPoll, mtest::FakeAnswer::json(200, visit("expired", kOneScan)));
    o.t().pump(std::chrono::seconds(4));
    o.t().pumpAndSettle();
    EXPECT_EQ(o.t().text(find::byKey("visit-intro")), l.visitOver());
    EXPECT_EQ(o.t().text(find::byKey("visit-open")), l.visitNew());
    EXPECT_TRUE(o.t().exists(find::byKey("scan-s1")));
    EXPECT_FALSE(o.t().exists(find::byKey("visit-end")));
    // The poll that brought "expired" is already counted. Twelve more seconds would leave room for
    // three further polls if the timer still asked.
    const size_t polls = o.r.requests(kPoll).size();
    o.t().pump(std::chrono::seconds(12));
    o.t().pumpAndSettle();
    EXPECT_EQ(o.r.requests(kPoll).size(), polls);
}

TEST(ScanVisit, EndingForgetsTheVisitAndStopsPolling) {
    Owner o;
    o.r.route(kOpen, mtest::FakeAnswer::json(200, visit("claimed", kOneScan)));
    o.r.route(kPoll, mtest::FakeAnswer::json(200, visit("claimed", kOneScan)));
    o.r.route(kEnd, mtest::FakeAnswer::status(204));
    o.t().tap(find::byKey("visit-open"));
    o.t().pumpAndSettle();
    o.t().tap(find::byKey("visit-end"));
    o.t().pumpAndSettle();
    EXPECT_EQ(o.r.requests(kEnd).size(), 1u);
    EXPECT_EQ(o.t().text(find::byKey("visit-open")), jstest::en().visitStart());
    // Unlike a visit that expired, one ended by the owner takes its scans off the page, and the
    // button is back at its first label.
    EXPECT_FALSE(o.t().exists(find::byKey("scan-s1")));
    o.t().pump(std::chrono::seconds(8));
    o.t().pumpAndSettle();
    // Empty, not merely unchanged: the visit was ended before its first poll was due, and the
    // eight seconds after it bring none.
    EXPECT_TRUE(o.r.requests(kPoll).empty());
}

TEST(ScanVisit, AFailedOpeningShowsTheErrorAndNoCarDoesNothing) {
    {
        Owner o;
        // Offline only now, after Owner has signed in and synced the car, so the opening is what
        // fails.
        o.r.h.service.offline = true;
        o.t().tap(find::byKey("visit-open"));
        o.t().pumpAndSettle();
        EXPECT_EQ(o.t().text(find::byKey("visit-problem")), jstest::en().errOffline());
        EXPECT_EQ(o.t().text(find::byKey("visit-open")), jstest::en().visitStart());
        o.t().pump(std::chrono::seconds(8));  // the timer runs without a visit to ask for
        o.t().pumpAndSettle();
    }
    {
        // A guest who leaves the account page without an account: nothing more happens.
        jstest::Rig r;
        // No user is set and ensureAuth() is not run, so this is a guest, but one who has a car.
        // The missing account is then the only thing in the way.
        r.start();
        r.h.service.vehicles = rt::Json{{"data", rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}}})}};
        r.h.run(r.h.app->syncAll());
        r.route(kOpen, mtest::FakeAnswer::json(200, visit("waiting")));
        r.show(mer::ScanVisitScreen());
        r.t.tap(find::byKey("visit-open"));
        r.t.pumpAndSettle();
        // The tap has put a second page on top, and no visit has been asked for yet.
        EXPECT_EQ(r.t.routes().size(), 2);
        r.t.back();
        r.t.pumpAndSettle();
        EXPECT_EQ(r.t.routes().size(), 1);
        EXPECT_TRUE(r.requests(kOpen).empty());
        EXPECT_TRUE(r.t.exists(find::byKey("visit-open")));
    }
    {
        Owner o(false);
        // The route would answer, so the empty request list below shows that the page itself did
        // not ask.
        o.r.route(kOpen, mtest::FakeAnswer::json(200, visit("waiting")));
        o.t().tap(find::byKey("visit-open"));
        o.t().pumpAndSettle();
        EXPECT_TRUE(o.r.requests(kOpen).empty());
        EXPECT_FALSE(o.t().exists(find::byKey("visit-problem")));
    }
}

TEST(ScanVisit, ACarMadeOnThisDeviceIsSyncedFirst) {
    Owner o(false);
    // The car is saved while the service is away, so it exists only on this device and stays
    // marked as dirty.
    o.r.h.service.offline = true;
    const mer::Vehicle made = o.r.h.run(o.r.h.app->saveVehicle(o.r.h.app->newVehicle({.nickname = QStringLiteral("Rio")})));
    o.r.h.service.offline = false;
    // The rest means something only if the unsent car is the current one, so the test stops here
    // otherwise.
    ASSERT_TRUE(o.r.h.app->currentVehicle() && o.r.h.app->currentVehicle()->dirty);
    // The car's id is made at run time, so the path is built from it and kOpen cannot serve.
    const QString open = QStringLiteral("POST /vehicles/") + made.id + QStringLiteral("/scan-visits");
    // The temporary bytes live until the end of this statement, which is enough because route()
    // makes its own string of them.
    o.r.route(open.toLatin1().constData(), mtest::FakeAnswer::json(200, visit("waiting")));
    o.r.h.trace.clear();
    o.t().tap(find::byKey("visit-open"));
    o.t().pumpAndSettle();
    const auto& trace = o.r.h.trace;
    const auto opened = std::find(trace.begin(), trace.end(), open);
    ASSERT_NE(opened, trace.end());
    // The search ends at the opening request, so a sync that ran only afterwards would not be
    // found and the check would fail.
    EXPECT_NE(std::find(trace.begin(), opened, QStringLiteral("GET /health")), opened);  // a full sync ran before
    EXPECT_TRUE(o.t().exists(find::byKey("visit-code")));
}

// The page is closed while each request of its opening is under way in turn
// (the sync of a car made here, then the opening itself): the sync, the
// controller's own work, runs to its end; nothing of the page's flow goes on
// after it (no visit is asked for once it is gone, no state of it is touched).
TEST(ScanVisit, ClosedAtAnyRequestOfTheOpeningResumesNothing) {
    // Plays one opening from the tap to the end and returns the requests it made. `closeAt` is the
    // index of the request during which the page is closed; without it the page stays open
    // throughout.
    const auto opening = [](std::optional<std::size_t> closeAt) {
        Owner o(false);
        o.r.h.service.offline = true;
        const mer::Vehicle made = o.r.h.run(o.r.h.app->saveVehicle(o.r.h.app->newVehicle({.nickname = QStringLiteral("Rio")})));
        o.r.h.service.offline = false;
        const QString open = QStringLiteral("POST /vehicles/") + made.id + QStringLiteral("/scan-visits");
        o.r.route(open.toLatin1().constData(), mtest::FakeAnswer::json(200, visit("waiting")));
        o.r.route(kPoll, mtest::FakeAnswer::json(200, visit("waiting")));
        // Each answer is held back for half a second of fake time, which leaves a gap between
        // request and answer to close the page in.
        o.r.h.service.delay = std::chrono::milliseconds(500);
        o.r.h.trace.clear();
        o.t().tap(find::byKey("visit-open"));
        if (closeAt) {
            // Small steps stop soon after the wanted request has gone out: with closeAt 2, as soon
            // as three are in the trace. The limit of 2000 steps, 20 seconds of fake time, lets a
            // request that never comes fail the next check instead of hanging the test.
            for (int step = 0; step < 2000 && o.r.h.trace.size() <= *closeAt; ++step) o.t().pump(std::chrono::milliseconds(10));
            EXPECT_EQ(o.r.h.trace.size(), *closeAt + 1);
            // An empty box takes the place of the whole tree, which removes the page while its
            // request is still unanswered.
            o.t().pumpBare(tk::SizedBox::shrink());
        }
        o.t().pump(std::chrono::seconds(30));
        o.t().pumpAndSettle();
        // Holds for every run, closed or not: the sync has delivered the car even though the page
        // that asked for it may be gone.
        EXPECT_FALSE(o.r.h.app->currentVehicle() && o.r.h.app->currentVehicle()->dirty);
        if (!closeAt) {
            // The open page polls: it goes, and the poll under way is answered.
            o.t().pumpBare(tk::SizedBox::shrink());
            o.t().pump(std::chrono::seconds(1));
            o.t().pumpAndSettle();
        }
        // The car's id is new in every run.
        std::vector<std::string> lines;
        // replace() changes the string it is called on, so it works on a copy and leaves the trace
        // alone.
        for (const QString& line : o.r.h.trace) lines.push_back(QString(line).replace(made.id, QStringLiteral("CAR")).toStdString());
        return lines;
    };
    const std::string open = "POST /vehicles/CAR/scan-visits";
    const std::vector<std::string> whole = opening(std::nullopt);
    const auto opened = std::find(whole.begin(), whole.end(), open);
    ASSERT_NE(opened, whole.end());
    // All that the undisturbed run sent before the opening request. The polls after it are cut
    // off, since a closed page must not send them.
    const std::vector<std::string> sync(whole.begin(), opened);
    // Guards the loop below: with hardly any sync requests it would pass without having tested
    // much.
    ASSERT_GE(sync.size(), 3u);
    // The upper bound is included on purpose: the last round closes the page during the opening
    // request itself. Three sync requests give four rounds, 0 to 3.
    for (std::size_t at = 0; at <= sync.size(); ++at) {
        SCOPED_TRACE(at < sync.size() ? sync[at] : open);
        std::vector<std::string> expected = sync;
        if (at == sync.size()) expected.push_back(open);  // asked for before the page went: its answer is dropped
        EXPECT_EQ(opening(at), expected);
    }
}

TEST(CodeField, FormatsAsTyped) {
    jstest::Rig r;
    r.start();
    r.show(mer::CenterScanScreen({}));
    // What is typed and what the field must show. Dots, spaces, dashes and letters outside ASCII
    // are dropped, the rest is put in capitals, the dash appears once a fifth character follows,
    // and a ninth character is cut off: "k7qm29xdz" loses its z.
    const std::pair<const char*, const char*> cases[] = {
        {"k7.qm 29-x d", "K7QM-29XD"}, {"k7qm29xdz", "K7QM-29XD"}, {"ab", "AB"}, {"abcd1", "ABCD-1"}, {"ä-é", ""}};
    for (const auto& [typed, shown] : cases) {
        r.t.enterText(find::byKey("center-code"), QString::fromUtf8(typed));
        r.t.pump();
        EXPECT_EQ(r.t.controller(find::byKey("center-code"))->text(), QString::fromLatin1(shown)) << typed;
        // A complete code is eight characters and the dash, nine in all. "ABCD-1" has six, so the
        // button stays disabled.
        EXPECT_EQ(r.t.enabled(find::byKey("center-open")), QByteArrayView(shown).size() == 9) << typed;
    }
    EXPECT_EQ(mer::cleanPairingCode("k7qm-29xd"), "K7QM29XD");
}

TEST(CenterScan, ClaimsByTheLinkedCodeAndNamesRefusals) {
    const auto& l = jstest::en();
    {
        jstest::Rig r;
        r.start();
        r.route("POST /workshop/visits", mtest::FakeAnswer::json(422, js(R"({"error": {"code": "visit_invalid"}})")));
        // The linked code comes in small letters and without a dash; the field must format it just
        // as if it had been typed.
        r.show(mer::CenterScanScreen({.code = QStringLiteral("k7qm29xd")}));
        EXPECT_EQ(r.t.controller(find::byKey("center-code"))->text(), "K7QM-29XD");
        EXPECT_TRUE(r.t.exists(find::byKey("center-not-yet")));
        r.t.tap(find::byKey("center-open"));
        r.t.pumpAndSettle();
        ASSERT_EQ(r.requests("POST /workshop/visits").size(), 1u);
        // The dash is only for the eye: the service is sent the bare eight characters.
        EXPECT_EQ(jstest::bodyOf(r.requests("POST /workshop/visits")[0]), js(R"({"code": "K7QM29XD"})"));
        EXPECT_EQ(r.t.text(find::byKey("center-problem")), l.centerInvalid());
        // After a refusal the field stays, so that the code can be corrected and sent again.
        EXPECT_TRUE(r.t.exists(find::byKey("center-code")));
    }
    {
        jstest::Rig r;
        r.start();
        r.h.storeText("workshop.center", "Karrada Garage");
        r.route("POST /workshop/visits",
                mtest::FakeAnswer::json(200, js(R"({"id": "sv1", "state": "claimed", "cleared": ["P0300"],
                    "car": {"make": {"en": "Toyota"}, "model": {"en": "Camry"}, "yearFrom": 2018, "yearTo": 2021, "variantId": "var-9"},
                    "scans": [{"id": "s1", "codes": [], "answered": false}]})")));
        r.route("GET /faults/outlook", mtest::FakeAnswer::json(404, js(R"({"error": {"code": "not_found"}})")));
        r.show(mer::CenterScanScreen({.code = QStringLiteral("K7QM29XD")}));
        r.t.tap(find::byKey("center-open"));
        r.t.pumpAndSettle();
        EXPECT_FALSE(r.t.exists(find::byKey("center-not-yet")));
        // Shows that the outlook was really asked for; otherwise the missing error below would
        // prove nothing.
        EXPECT_EQ(r.requests("GET /faults/outlook").size(), 1u);
        EXPECT_FALSE(r.t.exists(find::byKey("center-problem")));  // a refused outlook is no error
        EXPECT_FALSE(r.t.exists(find::byKey("center-code")));
        EXPECT_TRUE(r.t.exists(find::textContaining("Toyota Camry")));
        EXPECT_EQ(r.t.text(find::byKey("center-scan")), l.centerAgain());
        EXPECT_TRUE(r.t.exists(find::byKey("center-sent")));
        EXPECT_EQ(r.t.text(find::byKey("center-gone")), l.scanGone("\u2066P0300\u2069"));
        // The scan has no codes and "answered" is false, which must read as a car that gave no
        // answer.
        EXPECT_EQ(r.t.text(find::byKey("scan-empty")), l.scanNoAnswer());
        // Leaving the OBD screen without a result sends nothing.
        r.t.tap(find::byKey("center-scan"));
        r.t.pumpAndSettle();
        r.t.back();
        r.t.pumpAndSettle();
        EXPECT_TRUE(r.requests("POST /workshop/visits/sv1/scans").empty());
        EXPECT_FALSE(r.t.exists(find::byKey("center-problem")));
    }
}

}  // namespace
