// The notifications inbox: where a tap on each kind of notice leads, and the
// list with its empty, failed and per-notice direction states.
#include "lib/ui/settings/notifications_screen.h"
#include "tests/ui/settings/settings_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mer::NoticeRoute;
using mer::NoticeTarget;
using mtest::FakeAnswer;
using mtest::ScreenRig;
using mtest::texts;

// Checks the notices inbox at two levels: the rule that maps one notice's JSON to a route, and the
// screen that lists notices and follows their routes on a tap. The builder makes a minimal notice
// and leaves out the data key altogether when given null, so a table row can stand for a notice
// without data. Screen tests script the service's answers before the page is shown, then let it
// settle, because rows exist only once the answer has arrived.
rt::Json notice(const char* type, rt::Json data) {
    rt::Json n = {{"id", 1}, {"type", type}, {"title", "t"}, {"body", "b"}};
    if (!data.is_null()) n["data"] = std::move(data);
    return n;
}

TEST(NoticeRoutingScreens, EachKindLeadsWhereItShould) {
    struct Case {
        const char* type;
        rt::Json data;
        // Second argument of noticeRoute. Several types lead somewhere only when it is true, so
        // their rows come in pairs with the same data.
        bool workshop;
        // An empty {} expects the default route, the result for a notice with nowhere to go.
        NoticeRoute route;
    };
    const rt::Json caseData = {{"caseId", 42}};
    const rt::Json docData = {{"docId", 9}};
    // The shop_job rows fix an order of precedence. A bill that is text wins, even beside shop
    // true. Without one, shop true needs both the workshop flag and a docId to reach placeJob, and
    // gives the default route if either is missing. Data that is an array, or a bill of 7, falls
    // back to repairs. The caseId rows show that 42 must be an integer: the text 42 and the double
    // 42.0 are both refused.
    const std::vector<Case> cases{
        {"shop_answer", caseData, false, {.target = NoticeTarget::caseOwner, .id = 42}},
        {"shop_answer", {{"caseId", "42"}}, false, {}},  // not an integer
        {"shop_answer", {{"caseId", 42.0}}, false, {}},
        {"shop_case", caseData, true, {.target = NoticeTarget::caseShop, .id = 42}},
        {"shop_case", caseData, false, {}},
        {"shop_work", docData, true, {.target = NoticeTarget::placeJob, .id = 9}},
        {"shop_work", docData, false, {}},
        {"shop_mail", rt::Json(), true, {.target = NoticeTarget::deskMail}},
        {"shop_mail", rt::Json(), false, {}},
        {"shop_job", {{"shop", true}, {"docId", 9}}, true, {.target = NoticeTarget::placeJob, .id = 9}},
        {"shop_job", {{"shop", true}, {"docId", 9}}, false, {}},
        {"shop_job", {{"shop", true}}, true, {}},
        {"shop_job", {{"shop", false}, {"docId", 9}}, true, {.target = NoticeTarget::repairs}},
        {"shop_job", rt::Json::array(), false, {.target = NoticeTarget::repairs}},  // data not an object
        {"shop_job", {{"bill", "B-1"}, {"what", "delivered"}, {"shop", true}}, true,
         {.target = NoticeTarget::bill, .bill = "B-1", .delivered = true}},
        {"shop_job", {{"bill", "B-1"}, {"what", "ready"}}, false, {.target = NoticeTarget::bill, .bill = "B-1"}},
        {"shop_job", {{"bill", 7}}, false, {.target = NoticeTarget::repairs}},  // a bill that is no text
        {"shop_tied", rt::Json(), false, {.target = NoticeTarget::myShops}},
        {"document_expiring", "nonsense", false, {.target = NoticeTarget::documents}},
        {"reminder_due", rt::Json(), true, {}},
        {"quote_received", caseData, true, {}},
        {"shop_link", rt::Json(), true, {}},
        {"shop_place", rt::Json(), true, {}},
        {"something_new", caseData, true, {}},
    };
    for (const Case& c : cases) {
        const NoticeRoute got = mer::noticeRoute(notice(c.type, c.data), c.workshop);
        EXPECT_EQ(got, c.route) << c.type << " " << c.data.dump() << " workshop=" << c.workshop;
    }
    // noticeBill looks at the type as well as the data: the same bill is returned for shop_job and
    // refused for shop_work.
    EXPECT_EQ(mer::noticeBill(notice("shop_job", {{"bill", "B-1"}})), QStringLiteral("B-1"));
    EXPECT_FALSE(mer::noticeBill(notice("shop_work", {{"bill", "B-1"}})).has_value());
}

TEST(NotificationsScreen, EmptyAnswersShowNothingNew) {
    // An answer without data, a list whose entries are not objects, and data that is text: each
    // must end as an empty inbox and not as an error.
    for (const rt::Json& answer : {rt::Json::object(), rt::Json{{"data", {1, "x", nullptr}}}, rt::Json{{"data", "x"}}}) {
        ScreenRig r;
        r.h.service.routes["GET /me/notifications"] = [answer](const rt::HttpRequest&) { return FakeAnswer::json(200, answer); };
        r.h.start();
        r.show(mer::NotificationsScreen());
        r.t.pumpAndSettle();
        EXPECT_TRUE(r.t.exists(find::byKey("inbox-empty"))) << answer.dump();
        EXPECT_FALSE(r.t.exists(find::byKey("inbox-error")));
    }
}

TEST(NotificationsScreen, AFailedRefreshShowsTheErrorAboveTheKeptList) {
    ScreenRig r("ar");
    // Read by reference in the route below, so flipping it changes the next answer without a new
    // route.
    bool fail = false;
    const rt::Json list = {{"data",
                            {{{"id", 1}, {"type", "reminder_due"}, {"title", "Oil"}, {"body", "Due"}, {"locale", "fr"}},
                             {{"id", "n2"}, {"type", "shop_answer"}, {"title", "جواب"}, {"body", "ورشة"}, {"locale", "ckb"},
                              {"data", {{"caseId", 3}}}, {"createdAt", "2026-03-02T10:00:00Z"}}}}};
    r.h.service.routes["GET /me/notifications"] = [&fail, list](const rt::HttpRequest&) {
        return fail ? FakeAnswer::fail(QStringLiteral("connection refused")) : FakeAnswer::json(200, list);
    };
    r.h.start();
    r.show(mer::NotificationsScreen());
    r.t.pumpAndSettle();
    ASSERT_TRUE(r.t.exists(find::byKey("inbox-1")));
    ASSERT_TRUE(r.t.exists(find::byKey("inbox-n2")));
    // Each notice in its own direction, whatever the app's.
    EXPECT_EQ(r.t.directionAt(find::text("Oil")), tk::TextDirection::ltr);
    EXPECT_EQ(r.t.directionAt(find::text(QStringLiteral("جواب"))), tk::TextDirection::rtl);

    fail = true;
    ASSERT_TRUE(pull(r.t, find::byType<tk::RefreshIndicator>()));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("inbox-error")));
    // The refused connection is told in the rig's language, here Arabic.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("inbox-error"), find::text(texts("ar").onlineOnly()))));
    EXPECT_TRUE(r.t.exists(find::byKey("inbox-1")));

    // The owner's answer opens its case; the reminder has no tap.
    EXPECT_ANY_THROW(r.t.tap(find::byKey("inbox-1")));
    // One route is the page itself, so the refused tap opened nothing.
    EXPECT_EQ(r.t.routes().size(), 1);
    r.t.tap(find::byKey("inbox-n2"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.routes().size(), 2);
}

TEST(NotificationsScreen, WorkshopBillsOpenTheBillOrTheRepairs) {
    struct Case {
        const char* what;
        const char* status;  // of the matching repair
        bool linkOpened;
        bool askedForRepairs;
    };
    // A delivered bill opens the bill page without asking for repairs. A ready one asks for the
    // repairs first and launches the url only if the repair with the same bill is itself still
    // ready; with status done it ends on the repairs page.
    const std::vector<Case> cases{
        {"delivered", "working", false, false},
        {"ready", "ready", true, true},
        {"ready", "done", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ScreenRig r;
        const rt::Json list = {{"data", {{{"id", 5}, {"type", "shop_job"}, {"title", "Job"}, {"body", "x"},
                                          {"data", {{"bill", "B-7"}, {"what", c.what}}}}}}};
        r.h.service.routes["GET /me/notifications"] = [list](const rt::HttpRequest&) { return FakeAnswer::json(200, list); };
        int asked = 0;
        const std::string status = c.status;
        r.h.service.routes["GET /me/repairs"] = [&asked, status](const rt::HttpRequest&) {
            ++asked;
            return FakeAnswer::json(200, {{"data", {{{"bill", "B-7"}, {"status", status}, {"url", "https://127.0.0.1/b/B-7"}}}}});
        };
        r.h.start();
        r.show(mer::NotificationsScreen());
        r.t.pumpAndSettle();
        r.t.tap(find::byKey("inbox-5"));
        r.t.pumpAndSettle();
        // Compared with zero only, so the test leaves the number of calls open.
        EXPECT_EQ(asked > 0, c.askedForRepairs);
        EXPECT_EQ(!r.fakes->links->launched.empty(), c.linkOpened);
        // The repairs page asks a guest for an account above it.
        if (c.linkOpened)
            EXPECT_EQ(r.t.routes().size(), 1);
        else
            EXPECT_EQ(r.t.routes().value(1), QString::fromLatin1(c.askedForRepairs ? "RepairsScreen" : "BillScreen"));
    }
}

}  // namespace
