// The job scans card: hidden for a job the user may not see, the tiles of
// the scans, the comparison laid out as the service made it, and reloads
// after a child screen that changed something.
#include "lib/ui/jobscan/job_scans_card.h"
#include "lib/ui/jobscan/job_scan_screen.h"
#include "tests/ui/jobscan/jobscan_rig.h"
#include "toolkit/scroll.h"

#include <gtest/gtest.h>

using namespace tk::testing;
using jstest::js;
using mer::JobScansCard;

namespace {

// The method, a space and the path: the key under which the rig both answers and records. route()
// and requests() look it up as it stands, so the two must be given the same string.
const char* kScans = "GET /shop/jobs/7/scans";

// The card for job 7 in a list below a plain text, with its first load already answered when the
// constructor returns. That is why the list answer is a parameter: an answer routed afterwards is
// seen only by a reload.
struct Card {
    jstest::Rig r;
    explicit Card(mtest::FakeAnswer answer) {
        r.start();
        r.route(kScans, std::move(answer));
        r.show(tk::Scaffold({.body = tk::ListView({.children = {tk::Text("job page"), JobScansCard({.job = 7})}})}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
};

TEST(JobScansCard, NotFoundOrForbiddenDrawsNothing) {
    for (const char* code : {"not_found", "forbidden"}) {
        // The comparison goes through std::string because == between two char pointers would
        // compare addresses, not letters. It pairs each code with its status: 403 for forbidden,
        // 404 for not_found.
        Card c(mtest::FakeAnswer::json(code == std::string("forbidden") ? 403 : 404,
                                       js((std::string(R"({"error": {"code": ")") + code + R"("}})").c_str())));
        EXPECT_FALSE(c.t().exists(find::text(jstest::en().jsTitle()))) << code;
        // The missing retry button tells a refusal apart from the ordinary failure of the next
        // test, which keeps the title and offers one.
        EXPECT_FALSE(c.t().exists(find::byKey("js-retry"))) << code;
    }
}

TEST(JobScansCard, OtherFailuresOfferRetry) {
    jstest::Rig r;
    r.start();
    // Offline must be set before show(), or the first load would take the answer routed below and
    // no problem would appear.
    r.h.service.offline = true;
    r.route(kScans, mtest::FakeAnswer::json(200, js(R"({"data": [], "open": true})")));
    r.show(tk::Scaffold({.body = tk::ListView({.children = {JobScansCard({.job = 7})}})}));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::text(jstest::en().jsTitle())));
    EXPECT_EQ(r.t.text(find::byKey("js-problem")), jstest::en().errOffline());
    r.h.service.offline = false;
    // The retry meets the answer routed at the start: an empty list of an open job. So the card
    // goes from the problem to its empty line and the add button, with no comparison because the
    // answer holds none.
    r.t.tap(find::byKey("js-retry"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("js-problem")));
    EXPECT_EQ(r.t.text(find::byKey("js-none")), jstest::en().jsNone());
    EXPECT_TRUE(r.t.exists(find::byKey("js-add")));
    EXPECT_FALSE(r.t.exists(find::byKey("js-compare")));
}

TEST(JobScansCard, TilesNameMomentSourceAndCodes) {
    // Each scan is a case of its own: 1 names its tool, 2 has no tool and is a simulated draft, 3
    // has no modules at all. The job is closed, so no add button is expected.
    Card c(mtest::FakeAnswer::json(200, js(R"({"data": [
        {"id": 1, "source": "tool_report", "moment": "received", "tool": "Scanmate S7", "modules": [{"codes": [{"code": "P0171"}]}]},
        {"id": 2, "source": "tool_report", "moment": "received", "state": "draft", "simulated": true,
         "modules": [{"codes": [{"code": "P0171"}, {"code": "P0300"}]}, {"codes": [{"code": "U0100"}]}]},
        {"id": 3, "source": "phone_adapter", "moment": "after"}],
        "open": false})")));
    const auto& l = jstest::en();
    const QString dot = QStringLiteral(" · ");
    // U+2068 and U+2069 isolate the tool's name, so that its writing direction cannot reorder the
    // text around it. They are part of the drawn text and must be matched too.
    EXPECT_TRUE(c.t().exists(find::text(l.jsMomentReceived() + dot + "\u2068Scanmate S7\u2069")));
    EXPECT_TRUE(c.t().exists(find::text(l.jsMomentReceived() + dot + l.jsSrcReport())));
    // Codes are summed over the modules: two in the first and one in the second make 3.
    EXPECT_TRUE(c.t().exists(find::text(l.jsDraft() + dot + "3 codes" + dot + l.simBadge())));
    EXPECT_TRUE(c.t().exists(find::text("1 code")));
    EXPECT_TRUE(c.t().exists(find::text("After the repair" + dot + l.jsSrcAdapter())));
    EXPECT_TRUE(c.t().exists(find::text("No codes")));
    EXPECT_FALSE(c.t().exists(find::byKey("js-add")));
    // A closed job still opens the review, which then offers no editing.
    c.r.route(kScans, mtest::FakeAnswer::json(200, js(R"({"data": [], "open": false})")));
    c.t().tap(find::byKey("js-scan-2"));
    c.t().pumpAndSettle();
    EXPECT_TRUE(c.t().exists(find::byType<mer::JobScanScreen>()));
    EXPECT_FALSE(c.t().exists(find::byKey("js-keep")));
    // Back without a change: no reload.
    c.t().back();
    c.t().pumpAndSettle();
    // route() replaces the answer but keeps the requests recorded so far, so the count of 1 is the
    // load made by the constructor.
    EXPECT_EQ(c.r.requests(kScans).size(), 1u);
    // The answer now in place is an empty list. A reload would have removed this tile, so its
    // presence is a second sign that none happened.
    EXPECT_TRUE(c.t().exists(find::byKey("js-scan-3")));
}

TEST(JobScansCard, ASavedReviewReloadsTheCard) {
    Card c(mtest::FakeAnswer::json(200, js(R"({"data": [{"id": 2, "state": "draft", "source": "tool_report",
        "modules": [{"codes": [{"code": "P0171"}]}]}], "open": true, "moment": "after"})")));
    c.r.route("PUT /shop/jobs/7/scans/2", mtest::FakeAnswer::json(200, js(R"({"id": 2})")));
    c.r.route(kScans, mtest::FakeAnswer::json(200, js(R"({"data": [], "open": true})")));
    c.t().tap(find::byKey("js-scan-2"));
    c.t().pumpAndSettle();
    c.t().tap(find::byKey("js-keep"));
    c.t().pumpAndSettle();
    // One load when the card was shown and one after the review was saved.
    EXPECT_EQ(c.r.requests(kScans).size(), 2u);
    EXPECT_TRUE(c.t().exists(find::byKey("js-none")));
    EXPECT_FALSE(c.t().exists(find::byKey("js-scan-2")));
}

TEST(JobScansCard, TheAddButtonTakesTheProposedMoment) {
    Card c(mtest::FakeAnswer::json(200, js(R"({"data": [], "open": true, "moment": "delivery"})")));
    c.t().tap(find::byKey("js-add"));
    c.t().pumpAndSettle();
    // The moment comes from the list's answer: "delivery" there must arrive as the selected choice
    // on the add screen.
    EXPECT_EQ(c.t().selected(find::byKey("js-moment-delivery")), true);
}

TEST(ScanCompareView, GroupsFollowArrivalAndAfter) {
    const auto& l = jstest::en();
    // The comparison as the service would send it, with the widget keys it must and must not draw.
    // A key in neither list is not checked.
    struct Case {
        const char* compare;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        // arrival without an after scan and no rows: an empty "before" group, then the hint.
        {R"({"arrival": true})", {"js-cmp-before", "js-no-after", "js-compare-note"}, {"js-cmp-gone", "js-no-before"}},
        {R"({"arrival": true, "after": true, "before": [{"code": "P0171"}, {"code": "P0300"}],
             "gone": [{"code": "P0171", "mervane": {"title": "Lean mixture", "urgency": "check_soon"}}], "remain": [{"code": "P0300"}],
             "unchecked": []})",
         {"js-cmp-before", "js-cmp-gone", "js-cmp-gone-P0171", "js-cmp-gone-P0171-gone", "js-cmp-remain-P0300"},
         {"js-cmp-new", "js-cmp-unchecked", "js-no-after"}},
        // no arrival scan: later codes only.
        {R"({"after": true, "before": [{"code": "P0420"}], "new": [{"code": "U0100"}], "gone": [{"code": "P0420"}]})",
         {"js-no-before", "js-cmp-later", "js-cmp-later-U0100"},
         {"js-cmp-before", "js-cmp-gone", "js-cmp-remain", "js-cmp-unchecked", "js-cmp-new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compare);
        // A new rig for each case, so no widget of the case before can satisfy a key.
        jstest::Rig r;
        r.start();
        r.show(tk::Scaffold({.body = tk::ListView({.children = {mer::ScanCompareView(mer::ScanCompare::fromJson(js(c.compare)))}})}));
        for (const char* key : c.present) EXPECT_TRUE(r.t.exists(find::byKey(key))) << key;
        for (const char* key : c.absent) EXPECT_FALSE(r.t.exists(find::byKey(key))) << key;
    }
    // The first case again, now for its wording: an arrival scan without rows still gets its
    // heading, with a count of 0.
    jstest::Rig r;
    r.start();
    r.show(tk::Scaffold({.body = tk::ListView({.children = {mer::ScanCompareView(mer::ScanCompare::fromJson(js(cases[0].compare)))}})}));
    EXPECT_TRUE(r.t.exists(find::text(l.jsBefore() + " (0)")));
}

}  // namespace
