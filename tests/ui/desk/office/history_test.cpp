// A contact's repair history: who did each repair, the work entries with
// their quantities, a tap opening the repair's job only when it has one, the
// empty list, and a failed first load retried from its card; the contact
// page's button opens it.
#include "lib/ui/desk/office/history_screen.h"
#include "lib/ui/desk/office/people_screens.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/desk/office/office_rig.h"

#include <gtest/gtest.h>

namespace office_history_test_t {

using officetest::byKey;
using officetest::en;
using officetest::js;
using tk::testing::find::descendant;
using tk::testing::find::text;
using tk::testing::find::textContaining;

// A rig with the history page of contact 4 already open. The route's handler reads `status` and
// `rows` from the object at each request, so a test can change them and have the next load answer
// differently.
struct History : officetest::Rig {
    explicit History(const char* rows, int status = 200) : status(status), rows(js(rows)) {
        // The handler captures `this`, so the object must stay where it was built. `this->` is
        // needed inside it because the constructor's parameters have the same names and aren't
        // captured.
        route("GET /shop/contacts/4/history", [this](const rt::HttpRequest&) {
            return this->status == 200 ? mtest::FakeAnswer::json(200, {{"rows", this->rows}}) : officetest::refusal(this->status, "boom");
        });
        // The route is set up before the page opens, because the page loads its rows on opening.
        start();
        open(std::make_shared<mer::DeskHistoryScreen>(mer::DeskHistoryArgs{.contact = 4, .name = QStringLiteral("Ali Hassan")}));
        settle(10);
    }
    // True when the card at index `card`, counted from 0 in the order of the rows, holds a text
    // containing `what`; the same words on another card don't count.
    bool shows(int card, const QString& what) {
        return t.exists(descendant(byKey(QStringLiteral("dj-history-") + QString::number(card)), textContaining(what)));
    }
    int status;
    rt::Json rows;
};

TEST(DeskHistory, WhoDidItWorkAndWhatATapOpens) {
    // Each row stands for one way of saying who did the repair: by the owner, by this workshop, by
    // a named shop, and by nobody known. Only the first has a docId, so only that card can lead to
    // a job.
    History r(R"([
        {"on":"2026-03-04","own":true,"by":"owner","car":"Kia Rio","plate":"45123","km":120000,
         "work":[{"name":"Oil","qty":1.0},{"name":"Pads","qty":2},{"name":"Coolant","qty":1.5}],"docId":31},
        {"on":"2026-02-01","own":true,"complaint":"Noise","found":"Loose shield","warrantyUntil":"2026-05-01"},
        {"on":"2025-12-01","shop":"Star Garage"},
        {"on":"","car":null}])");
    EXPECT_TRUE(r.t.exists(text(mer::autoIsolate(QStringLiteral("Ali Hassan")))));  // the title the opener gave
    EXPECT_TRUE(r.t.exists(text(en().gwHistoryHint())));
    EXPECT_TRUE(r.shows(0, en().gwByOwner()));  // even though it is the workshop's own
    EXPECT_TRUE(r.shows(0, en().unitKm(QStringLiteral("120,000"))));
    EXPECT_TRUE(r.shows(1, en().gwHere()));
    EXPECT_TRUE(r.shows(1, en().gwComplaint() + QStringLiteral(": ")));
    EXPECT_TRUE(r.shows(1, en().gwWarranty() + QStringLiteral(": ")));
    EXPECT_TRUE(r.shows(2, QStringLiteral("Star Garage")));
    EXPECT_TRUE(r.shows(3, en().gwOtherShop()));
    EXPECT_TRUE(r.shows(3, mer::noValueText()));  // no car, no day
    // Quantities: one shows the name alone (1.0 too), others " × " and the plain number.
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-history-0")), text(mer::autoIsolate(QStringLiteral("Oil"))))));
    EXPECT_TRUE(r.shows(0, QStringLiteral(" × ") + mer::ltrIsolate(QStringLiteral("2"))));
    EXPECT_TRUE(r.shows(0, QStringLiteral(" × ") + mer::ltrIsolate(QStringLiteral("1.5"))));

    // Tapping a card without a tap target throws in this driver, which is how the test shows that
    // the card isn't a link.
    EXPECT_ANY_THROW(r.t.tap(byKey(QStringLiteral("dj-history-1"))));  // no job: nothing to tap
    r.t.tap(byKey(QStringLiteral("dj-history-0")));
    r.settle(4);
    EXPECT_EQ(r.t.routes().back(), QStringLiteral("PlaceJobScreen"));
}

TEST(DeskHistory, EmptyListAndAFailedLoadRetried) {
    // The rows are empty but the first answer is a 500, so the page must offer a retry and must
    // not claim that there is no history.
    History r("[]", 500);
    EXPECT_FALSE(r.t.exists(text(en().gwNoHistory())));
    ASSERT_TRUE(r.t.exists(byKey(QStringLiteral("gw-retry"))));
    // Only the status changes; the retry asks the same route again and now gets the empty list.
    r.status = 200;
    r.t.tap(byKey(QStringLiteral("gw-retry")));
    r.settle(10);
    EXPECT_TRUE(r.t.exists(text(en().gwHistoryHint())));
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-history-none")), text(en().gwNoHistory()))));
    // One failed load and one retry: the page didn't ask again by itself.
    EXPECT_EQ(r.requests("GET /shop/contacts/4/history").size(), 2u);
}

TEST(DeskHistory, ContactPageOpensItWithTheName) {
    officetest::Rig r;
    r.route("GET /shop/contacts/4", [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, js(R"({"id":4,"kind":"customer","name":"Ali Hassan","app":{"linked":false}})"));
    });
    r.route("GET /shop/contacts/4/history", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, js(R"({"rows":[]})")); });
    r.start();
    r.open(std::make_shared<mer::DeskPersonScreen>(mer::DeskPersonArgs{.id = 4}));
    r.settle(10);
    r.t.tap(byKey(QStringLiteral("dj-history")));
    r.settle(10);
    // Exactly one request shows that the contact page doesn't fetch the history itself; it is
    // loaded when the button opens it.
    EXPECT_EQ(r.requests("GET /shop/contacts/4/history").size(), 1u);
    EXPECT_TRUE(r.t.exists(text(en().gwNoHistory())));
}

}  // namespace office_history_test_t
