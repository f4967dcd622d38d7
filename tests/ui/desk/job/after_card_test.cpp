// The after-delivery card at the foot of the job page: when it shows and
// which actions it offers by job and rights, the earlier cards and the later
// bills with the pages they open, cancelling (asked first, sent once, the job
// read again, a refusal said), and giving goods back (the return sheet, the
// job read again and the return bill opened; a dismissed sheet sends nothing).
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/after_card.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "tests/ui/desk/job/job_rig.h"

#include <gtest/gtest.h>

namespace after_card_test {

using namespace tk::testing;
using djtest::js;

// Method and path together name both the fake answer and the requests recorded for it. Cancelling
// and giving back go to the bill paths under the job's own id, 5.
const char* kCard = "GET /shop/jobs/5/card";
const char* kCancel = "POST /shop/docs/5/cancel";
const char* kReturn = "POST /shop/docs/5/return";
const QChar kLri(0x2066), kPdi(0x2069);

// A job of status `status`; `extra` adds members.
std::string job(const char* status, const char* extra = "") {
    // `extra` is pasted in after the lines array, so it has to begin with a comma; left empty, the
    // JSON is still whole. "open" is false for every status, so the cancel button shown for a
    // "working" job does not depend on it.
    return std::string(R"({"id": 5, "no": "J-5", "status": ")") + status + R"(", "open": false,
        "lines": [{"id": 1, "name": "Pads", "qty": 2, "price": 1500, "total": 3000}])" + extra + "}";
}
// The accounts listed here are the ones the return sheet offers further down.
const char* kMoney = R"(, "money": {"total": 3000, "paid": 3000, "left": 0, "accounts": ["card", "cash"]})";
// Giving goods back depends on this member: a job without closedAt does not get the button.
const char* kClosed = R"(, "closedAt": "2026-03-05T10:00:00Z")";
const char* kCustomer = R"(, "customer": {"id": 12, "name": "Ali Hassan", "phone": "07701234567"})";

// Signs in with the rights, sets the answer for the job, then shows the page through the route
// table as the app would. That order matters because showing the page reads the job. The settle at
// the end means that a test starts with the first read done, which is why later counts of card
// requests start from 1.
struct Page {
    djtest::Rig r;
    explicit Page(const std::string& answer, std::vector<const char*> may = {"jobs", "money", "undo"}) {
        r.start(std::move(may));
        r.route(kCard, mtest::FakeAnswer::json(200, js(answer.c_str())));
        r.show(mer::routePage(mer::PlaceJobPage{.id = 5}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    bool shows(const char* key) { return t().exists(find::byKey(QString::fromLatin1(key))); }
};

// Each case lists the buttons expected; the others must be absent. The customer button needs the
// money right, cancelling needs the undo right, and a cancelled job keeps just its customer even
// though it has money and a closing time.
TEST(JobAfterCard, ShowsWhatTheJobAndTheRightsAllow) {
    struct Case {
        const char* what;
        std::string answer;
        std::vector<const char*> may;
        std::vector<const char*> shown;
    };
    const std::string both = std::string(kMoney) + kClosed;
    const std::vector<Case> cases{
        {"new job, nothing to show", job("waiting"), {"jobs", "money"}, {}},
        {"cancelled job", job("cancelled", (both + kCustomer).c_str()), {"jobs", "money", "undo"}, {"dj-person"}},
        {"open job with money", job("working", kMoney), {"jobs", "money", "undo"}, {"dj-cancel"}},
        {"delivered job", job("delivered", (both + kCustomer).c_str()), {"jobs", "money", "undo"}, {"dj-person", "dj-give-back", "dj-cancel"}},
        {"delivered, no undo right", job("delivered", both.c_str()), {"jobs", "money"}, {"dj-give-back"}},
        {"customer without the money right", job("working", kCustomer), {"jobs"}, {}},
    };
    for (const Case& c : cases) {
        Page p(c.answer, c.may);
        // Proves that the job was read and drawn. On a page that failed to load, every check for a
        // missing button would pass for the wrong reason.
        ASSERT_TRUE(p.shows("job-summary")) << c.what;
        for (const char* key : {"dj-person", "dj-give-back", "dj-cancel"}) {
            // The keys are compared as strings, because comparing two char pointers would compare
            // addresses and not letters.
            const bool expected = std::find_if(c.shown.begin(), c.shown.end(), [&](const char* k) { return std::string(k) == key; }) != c.shown.end();
            EXPECT_EQ(p.shows(key), expected) << c.what << " " << key;
        }
        // The row that holds the buttons goes away with the last of them, so no empty strip is
        // left.
        EXPECT_EQ(p.shows("dj-after-actions"), !c.shown.empty()) << c.what;
        EXPECT_FALSE(p.shows("dj-before")) << c.what;
        EXPECT_FALSE(p.shows("dj-came-back")) << c.what;
    }
    // The rule by itself.
    mer::DeskJob j = mer::DeskJob::of(js(job("delivered", both.c_str()).c_str()));
    // The second argument is the undo right. Without it the delivered job can still be given back
    // but not cancelled.
    EXPECT_TRUE(mer::jobAfterOffers(j, false).giveBack);
    EXPECT_FALSE(mer::jobAfterOffers(j, false).cancel);
    // With the closing time gone the answer turns round: no giving back, while cancelling is still
    // offered to someone with the undo right.
    j.closedAt.reset();
    EXPECT_FALSE(mer::jobAfterOffers(j, true).giveBack);
    EXPECT_TRUE(mer::jobAfterOffers(j, true).cancel);
}

// Signed in with the jobs right alone, so neither list needs the money right to show or to open
// its pages.
TEST(JobAfterCard, EarlierCardsAndLaterBillsOpenTheirPages) {
    Page p(job("delivered", R"(, "currency": "IQD",
        "before": [{"id": 3, "no": "J-3", "status": "delivered", "complaint": "Brakes squeal at low speed", "at": "2025-06-02"},
                   {"id": 2, "no": "J-2", "status": "cancelled"}],
        "money": {"total": 3000, "after": [{"id": 40, "no": "R-40", "kind": "return", "status": "done", "total": 1234.5}]})"),
           {"jobs"});
    const auto& l = djtest::en();
    ASSERT_TRUE(p.shows("dj-before"));
    // The plain date 2025-06-02 is written out as Jun 2, 2025; the next row has no date and shows
    // a dash instead.
    EXPECT_TRUE(p.t().exists(find::text(kLri + QStringLiteral("J-3") + kPdi + QStringLiteral(" · Jun 2, 2025"))));
    EXPECT_TRUE(p.t().exists(find::text(kLri + QStringLiteral("J-2") + kPdi + QStringLiteral(" · —"))));
    EXPECT_TRUE(p.t().exists(find::descendant(find::byKey("dj-before-3"), find::text(QStringLiteral("Brakes squeal at low speed")))));
    // J-2 is cancelled, but its row does not say so.
    EXPECT_FALSE(p.t().exists(find::descendant(find::byKey("dj-before-2"), find::textContaining(l.djCancelled()))));
    ASSERT_TRUE(p.shows("dj-came-back"));
    EXPECT_TRUE(p.t().exists(find::descendant(find::byKey("dj-after-40"), find::text(mer::djKind(l, QStringLiteral("return")) + u' ' + kLri + "R-40" + kPdi))));
    // 1234.5 is grouped and keeps its half: 1,234.5, with the job's currency inside the same
    // isolate.
    EXPECT_TRUE(p.t().exists(find::descendant(find::byKey("dj-after-40"), find::text(kLri + QStringLiteral("1,234.5 IQD") + kPdi))));

    // The answer reuses job(), so the id inside stays 5. What counts here is the path that was
    // asked and the page that opened.
    p.r.route("GET /shop/jobs/3/card", mtest::FakeAnswer::json(200, js(job("delivered").c_str())));
    p.t().tap(find::byKey("dj-before-3"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().routes().last(), QStringLiteral("PlaceJobScreen"));
    EXPECT_EQ(p.r.requests("GET /shop/jobs/3/card").size(), 1u);
    p.t().back();
    p.t().pumpAndSettle();
    p.t().tap(find::byKey("dj-after-40"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().routes().last(), QStringLiteral("DeskDocScreen"));
}

TEST(JobAfterCard, ABillTotalWithoutACurrencyIsTheNumberAlone) {
    // The reader gives "IQD" to a job without a currency; the card itself
    // shows only the number when the job's currency is empty.
    djtest::Rig r;
    r.start({"jobs"});
    mer::DeskJob j = mer::DeskJob::of(js(job("delivered", R"(, "money": {"after": [{"id": 41, "no": "S-41", "kind": "sale", "total": 1234.5}]})").c_str()));
    // Has to happen after reading, since the reader fills in a currency where the answer has none.
    j.currency.clear();
    const mer::JobPress press = [](mer::JobAction, std::optional<QString>) {};
    // The card is placed in a bare scaffold instead of the job page, so that the changed job
    // reaches it directly. The press callback does nothing because no button is used.
    r.show(tk::Scaffold({.body = tk::ListView({.children = {mer::JobAfterCard({.job = j, .press = press})}})}));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dj-after-41"), find::text(kLri + QStringLiteral("1,234.5") + kPdi))));
}

TEST(JobAfterCard, CancellingAsksFirstAndReadsTheJobAgain) {
    const auto& l = djtest::en();
    Page p(job("delivered", (std::string(kMoney) + kClosed).c_str()));
    p.r.route(kCancel, mtest::FakeAnswer::json(200, js(R"({"id": 5, "kind": "job", "status": "cancelled"})")));
    p.t().tap(find::byKey("dj-cancel"));
    p.t().pumpAndSettle();
    EXPECT_TRUE(p.t().exists(find::text(l.djCancelSure())));
    // Saying no closes the question with the button still in place, so the same test can go on to
    // ask a second time.
    p.t().tap(find::byKey("confirm-no"));
    p.t().pumpAndSettle();
    EXPECT_TRUE(p.r.requests(kCancel).empty()) << "dismissed: nothing is sent";

    // The new answer must be in place before the yes, because the page reads the job again once
    // the cancel has gone through. With the old answer it would go on showing a delivered job.
    p.r.route(kCard, mtest::FakeAnswer::json(200, js(job("cancelled", kMoney).c_str())));
    p.t().tap(find::byKey("dj-cancel"));
    p.t().pumpAndSettle();
    p.t().tap(find::byKey("confirm-yes"));
    p.t().pumpAndSettle();
    // One cancel over both rounds, and two reads of the card: one on opening and one after the
    // cancel.
    EXPECT_EQ(p.r.requests(kCancel).size(), 1u);
    EXPECT_EQ(p.r.requests(kCard).size(), 2u);
    EXPECT_FALSE(p.shows("dj-cancel")) << "the page shows the cancelled job";
    EXPECT_FALSE(p.shows("dj-give-back"));
}

TEST(JobAfterCard, ARefusedCancelIsSaidAndTheJobStays) {
    Page p(job("working", kMoney));
    // The refusal carries a message from the server, and the snack repeats it as it stands.
    p.r.route(kCancel, mtest::FakeAnswer::json(422, js(R"({"error": {"code": "shop_says", "message": "A return was made from this card"}})")));
    p.t().tap(find::byKey("dj-cancel"));
    p.t().pumpAndSettle();
    p.t().tap(find::byKey("confirm-yes"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.r.requests(kCancel).size(), 1u);
    EXPECT_EQ(p.t().snackText(), QStringLiteral("A return was made from this card"));
    // The job is still "working" with its money, so the button stays and the user can try again.
    EXPECT_TRUE(p.shows("dj-cancel"));
}

TEST(JobAfterCard, GivingBackReadsTheJobAgainAndOpensTheReturn) {
    Page p(job("delivered", (std::string(kMoney) + kClosed).c_str()));
    p.r.route(kReturn, mtest::FakeAnswer::json(200, js(R"({"id": 77, "no": "R-77", "kind": "return", "total": 1500})")));
    // A dismissed sheet sends nothing and opens nothing.
    p.t().tap(find::byKey("dj-give-back"));
    p.t().pumpAndSettle();
    ASSERT_TRUE(p.shows("dj-back-sheet"));
    // Back closes the sheet and not the job page, which the last route below confirms.
    p.t().back();
    p.t().pumpAndSettle();
    EXPECT_TRUE(p.r.requests(kReturn).empty());
    EXPECT_EQ(p.t().routes().last(), QStringLiteral("PlaceJobScreen"));

    p.t().tap(find::byKey("dj-give-back"));
    p.t().pumpAndSettle();
    EXPECT_TRUE(p.shows("dj-back-acc-card")) << "the money's accounts";
    // The 1 in the key is the id of the job's line, the one with 2 pads at 1500. Giving back one
    // of them matches the 1500 total of the bill in the answer.
    p.t().enterText(find::byKey("dj-back-1-field"), QStringLiteral("1"));
    p.t().tap(find::byKey("dj-back-ok"));
    p.t().pumpAndSettle();
    ASSERT_EQ(p.r.requests(kReturn).size(), 1u);
    // The first read came from opening the page. The dismissed sheet caused none, so the second
    // belongs to the return.
    EXPECT_EQ(p.r.requests(kCard).size(), 2u) << "the job is read again";
    // The return bill from the answer ends up on top, over the job page that was read again.
    EXPECT_EQ(p.t().routes().last(), QStringLiteral("DeskDocScreen"));
}

TEST(JobAfterCard, TheCustomersAccountOpensTheContact) {
    // The undo right is left out here: the customer's account asks for the money right and not for
    // that one.
    Page p(job("delivered", kCustomer), {"jobs", "money"});
    // The path is built from the customer's id, 12, and not from the job's, 5.
    p.r.route("GET /shop/people/12", mtest::FakeAnswer::json(200, js(R"({"id": 12, "name": "Ali Hassan", "kind": "customer"})")));
    p.t().tap(find::byKey("dj-person"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().routes().last(), QStringLiteral("DeskPersonScreen"));
}

}  // namespace after_card_test
