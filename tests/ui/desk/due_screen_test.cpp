// The customers due: two paged groups, the WhatsApp chat and the reminded
// mark it leaves, and who may open a customer from a card.
#include "lib/ui/desk/money/due_screen.h"
#include "lib/ui/kit/controls.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>

namespace due_screen_cases {

using namespace tk::testing;

// Job 1 stands in both groups, with a text in the link of the dated row and none in the old one.
// Job 2 has no name, contact or chat link but was already reminded. Both groups say there is more.
const char* kDue = R"({
  "dated":{"total":12,"page":1,"more":true,"data":[
     {"jobId":1,"contactId":5,"name":"Ali","car":"Kia Rio","when":"2026-12-10","whatsapp":"https://wa.me/9647701234567?text=hi"},
     {"jobId":2,"when":"2026-12-11","remindedOn":"2026-12-15"}]},
  "old":{"total":3,"page":1,"more":true,"data":[
     {"jobId":1,"contactId":5,"name":"Ali","when":"2026-05-01","whatsapp":"https://wa.me/9647701234567"}]}})";

// `may` is the list of rights as JSON text; null skips the workshop sign-in and keeps the rig as
// it starts. Sign-in and route come before opening, because the screen reads both from its start.
struct Due {
    moneytest::Rig r;
    explicit Due(const char* may = nullptr) {
        if (may) r.signInWorkshop(may);
        r.route("GET /shop/due", [](const rt::HttpRequest& q) {
            // The answer to old=2 also carries a dated row, job 40. It is there to show that the
            // screen takes just the group it asked for.
            if (moneytest::queryOf(q, "old") == u"2")
                return mtest::FakeAnswer::json(200, moneytest::js(R"({"dated":{"total":12,"page":1,"more":true,"data":[{"jobId":40}]},
                    "old":{"total":3,"page":2,"more":false,"data":[{"jobId":9,"name":"Sara","when":"2026-04-01"}]}})"));
            return mtest::FakeAnswer::json(200, moneytest::js(kDue));
        });
        r.open(std::make_shared<mer::DueScreen>());
    }
    // How solid a card is drawn: 0.7 once the job is marked as reminded, 1.0 while it is not.
    double fade(qint64 job) { return r.t.widget<tk::Opacity>(find::byKey(QStringLiteral("due-fade-%1").arg(job))).opacity; }
};

TEST(DueScreen, CardsShowTotalsMarksAndMissingNumbers) {
    Due v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    // The totals are the server's own numbers, not a count of the rows held: 12 here, with two
    // dated rows read.
    EXPECT_EQ(t.text(find::byKey("due-dated-total")), "12");
    EXPECT_EQ(t.text(find::byKey("due-old-total")), "3");
    EXPECT_FALSE(t.exists(find::byKey("due-dated-none")));
    EXPECT_TRUE(t.exists(find::byKey("due-wa-1")));
    EXPECT_FALSE(t.exists(find::byKey("due-wa-2")));
    EXPECT_TRUE(t.exists(find::text(l.doNoNumber())));
    EXPECT_TRUE(t.exists(find::text("—")));
    EXPECT_TRUE(t.exists(find::byKey("due-pill-2")));
    EXPECT_TRUE(t.exists(find::byKey("due-off-2")));
    EXPECT_FALSE(t.exists(find::byKey("due-off-1")));
    EXPECT_EQ(v.fade(2), 0.7);
    EXPECT_EQ(v.fade(1), 1.0);
}

TEST(DueScreen, WritingOpensTheChatAndMarksTheJobInBothGroups) {
    Due v;
    auto& t = v.r.t;
    v.r.route("POST /shop/due/1/reminded", moneytest::js(R"({"remindedOn":"2026-12-17"})"));
    // A null date in the answer is what clears the mark of job 2.
    v.r.route("POST /shop/due/2/reminded", moneytest::js(R"({"remindedOn":null})"));
    v.r.fakes->links->succeed = false;  // the chat did not open: the row is still marked
    t.tap(find::byKey("due-wa-1"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.fakes->links->launched.size(), 1u);
    // The text in the link shows that the dated row was the one tapped, and that its address is
    // opened unchanged.
    EXPECT_EQ(v.r.fakes->links->launched[0], QUrl("https://wa.me/9647701234567?text=hi"));
    ASSERT_EQ(v.r.requests("POST /shop/due/1/reminded").size(), 1u);
    // Marking sends an empty body, while taking the mark off posts {"off":true} to the same kind
    // of path.
    EXPECT_TRUE(v.r.requests("POST /shop/due/1/reminded")[0].body.isEmpty());
    EXPECT_EQ(t.count(find::byKey("due-pill-1")), 2);  // the same job in both groups
    EXPECT_EQ(v.fade(1), 0.7);

    t.tap(find::byKey("due-off-2"));
    t.pumpAndSettle();
    EXPECT_EQ(moneytest::bodyOf(v.r.requests("POST /shop/due/2/reminded")[0]), moneytest::js(R"({"off":true})"));
    EXPECT_FALSE(t.exists(find::byKey("due-pill-2")));
    EXPECT_FALSE(t.exists(find::byKey("due-off-2")));
    EXPECT_EQ(v.fade(2), 1.0);
}

// The server refuses with a message of its own. That message is shown word for word, and the pill
// is still there afterwards.
TEST(DueScreen, AFailedMarkLeavesTheRowAndSaysWhy) {
    Due v;
    auto& t = v.r.t;
    v.r.route("POST /shop/due/2/reminded", [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(422, moneytest::js(R"({"error":{"code":"shop_says","message":"Not yours."}})"));
    });
    t.tap(find::byKey("due-off-2"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), "Not yours.");
    EXPECT_TRUE(t.exists(find::byKey("due-pill-2")));
}

TEST(DueScreen, MoreOfTheOldGroupAppendsOnlyOldRows) {
    Due v;
    auto& t = v.r.t;
    t.tap(find::byKey("due-old-more"));
    t.pumpAndSettle();
    const auto& asked = v.r.requests("GET /shop/due");
    ASSERT_EQ(asked.size(), 2u);
    // The next page of the old group goes out as old=2, with no page parameter beside it.
    EXPECT_EQ(moneytest::queryOf(asked[1], "old"), "2");
    EXPECT_FALSE(moneytest::hasQuery(asked[1], "page"));
    EXPECT_TRUE(t.exists(find::byKey("due-row-9")));
    EXPECT_FALSE(t.exists(find::byKey("due-row-40")));
    EXPECT_FALSE(t.exists(find::byKey("due-old-more")));
    EXPECT_TRUE(t.exists(find::byKey("due-dated-more")));
    // One row is in the dated group and one in the old group; replacing the old rows would leave
    // 1.
    EXPECT_EQ(t.count(find::byKey("due-row-1")), 2);  // the held old row stays
}

TEST(DueScreen, OnlyTheMoneyRightOpensACustomer) {
    for (const bool money : {false, true}) {
        Due v(money ? R"(["money"])" : R"(["cost"])");
        auto& t = v.r.t;
        // Without a place from the sign-in, a card that cannot be tapped would say nothing about
        // the rights.
        ASSERT_TRUE(v.r.h.app->place().has_value());
        EXPECT_EQ(t.widget<mer::SectionCard>(find::byKey("due-row-1")).args.onTap != nullptr, money);
        // Job 2 has no contactId, so its card has no tap even when the money right is held.
        EXPECT_FALSE(t.widget<mer::SectionCard>(find::byKey("due-row-2")).args.onTap);  // no contact
    }
}

}  // namespace due_screen_cases
