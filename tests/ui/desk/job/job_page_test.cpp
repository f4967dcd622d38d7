// The job page and its first cards: whose car it is (shown only when it can
// be answered), the next step by status, money and rights (asking the
// customer instead of moving), the hand-over confirmation, and the form kit
// the cards share (number fields, the date field, the one-number sheet, the
// rights test and the code texts).
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/offline/offline.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/job_cards.h"
#include "lib/ui/desk/job/job_page.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "runtime/time.h"
#include "tests/ui/desk/job/job_rig.h"

#include <gtest/gtest.h>

namespace job_page_test {

using namespace tk::testing;
using djtest::js;

// The rig keys both its answers and its record of requests by this exact string, so it must match
// what the page sends for job 5. Routing it again in a test replaces the answer for later reads.
const char* kCard = "GET /shop/jobs/5/card";

// `extra` is spliced in just before the closing brace, so it must start with a comma: job("ready",
// ", \"money\": {}") ends in `"complaint": "Noise", "money": {}}`. It may repeat a key already
// written. The cases with `"open": false` follow an earlier `"open": true` and count on the later
// value winning.
rt::Json job(const char* status, const char* extra = "") {
    return js((std::string(R"({"id": 5, "no": "J-5", "status": ")") + status + R"(", "open": true,
        "car": {"id": 31, "label": "Camry 2018", "plate": "12345 B"}, "complaint": "Noise")" + extra + "}").c_str());
}

// The job page of one signed-in member, loaded and ready to tap. Each Page has its own rig, so
// routes, recorded requests and the desk's queue don't pass from one to another.
struct Page {
    djtest::Rig r;
    // The order matters: the member's rights and the card's answer have to be in place before the
    // page is shown, because showing it starts the read. Settling then lets the answer be drawn,
    // so a test can look for the button at once.
    explicit Page(rt::Json answer, std::vector<const char*> may = {"jobs", "money", "undo"}) {
        r.start(std::move(may));
        r.route(kCard, mtest::FakeAnswer::json(200, answer));
        r.show(mer::routePage(mer::PlaceJobPage{.id = 5}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // Gives an empty string when there is no button, so a table can hold "no button" and a label
    // in the same column and check both with one comparison.
    QString next() { return t().exists(find::byKey("dj-next")) ? t().text(find::descendant(find::byKey("dj-next"), find::byType<tk::Text>())) : QString(); }
};

// Walks the choice of button through a table. Rights don't hide the button here: they decide
// between asking the customer and moving the job, while status, the open flag and the presence of
// money decide whether there is a button.
TEST(JobNextStep, ButtonByStatusMoneyAndRights) {
    const auto& l = djtest::en();
    struct Case {
        const char* what;
        const char* status;
        const char* extra;
        std::vector<const char*> may;
        // The label expected on the button, or an empty string for no button.
        QString shown;
    };
    // Inspecting splits three ways: lines and the right `jobs` give the asking button, and losing
    // either one gives the plain approval step. Working shows its button even with no rights at
    // all. The delivered and cancelled cases keep `"open": true` from job(), so it is the status
    // alone that takes their button away.
    const std::vector<Case> cases{
        {"waiting", "waiting", "", {"jobs"}, l.djGoInspect()},
        {"inspecting with lines may ask", "inspecting", R"(, "lines": [{"id": 1, "name": "Pads"}])", {"jobs"}, l.djGoAsk()},
        {"inspecting without lines", "inspecting", "", {"jobs"}, l.djGoApproval()},
        {"inspecting, no right to ask", "inspecting", R"(, "lines": [{"id": 1}])", {"money"}, l.djGoApproval()},
        {"working", "working", "", {}, l.djGoReady()},
        {"ready without money", "ready", "", {"jobs"}, QString()},
        {"ready with money", "ready", R"(, "money": {"total": 10})", {"jobs"}, l.djGoDeliver()},
        {"not open", "working", R"(, "open": false)", {"jobs"}, QString()},
        {"delivered", "delivered", R"(, "money": {})", {"jobs"}, QString()},
        {"cancelled", "cancelled", "", {"jobs"}, QString()},
    };
    for (const Case& c : cases) {
        // A new page for each case, since the rights are fixed when the rig signs in and can't be
        // changed on a page already shown.
        Page p(job(c.status, c.extra), c.may);
        EXPECT_EQ(p.next(), c.shown) << c.what;
    }
}

// Follows the three ways a tap can go: straight to the status route, to the ask route instead, or
// through a confirmation first.
TEST(JobNextStep, MovesAsksAndHandsOverAfterConfirming) {
    const auto& l = djtest::en();
    {
        Page p(job("waiting"));
        p.r.route("POST /shop/jobs/5/status", mtest::FakeAnswer::json(200, js(R"({"id": 5, "status": "inspecting"})")));
        // Changed before the tap, so that a read of the card after the move agrees with it. The
        // first answer would still say waiting and bring the old button back.
        p.r.route(kCard, mtest::FakeAnswer::json(200, job("inspecting")));
        p.t().tap(find::byKey("dj-next"));
        p.t().pumpAndSettle();
        ASSERT_EQ(p.r.requests("POST /shop/jobs/5/status").size(), 1u);
        EXPECT_EQ(djtest::bodyOf(p.r.requests("POST /shop/jobs/5/status")[0]), js(R"({"to": "inspecting"})"));
        // The job is now inspecting and has no lines, so there is nothing to ask the customer
        // about and the plain approval step is offered.
        EXPECT_EQ(p.next(), l.djGoApproval());
    }
    // One round without a warning and one with it. The warning starts with a comma because it is
    // joined to the lines and spliced into the job as they are.
    for (const char* warn : {"", R"(, "warn": "Two parts are short")"}) {
        Page p(job("inspecting", R"(, "lines": [{"id": 1}])"));
        // The joined string is a temporary that lives to the end of this statement, and job() has
        // built its own text from the pointer by then.
        p.r.route("POST /shop/jobs/5/ask", mtest::FakeAnswer::json(200, job("inspecting", (std::string(R"(, "lines": [{"id": 1}])") + warn).c_str())));
        p.t().tap(find::byKey("dj-next"));
        p.t().pumpAndSettle();
        EXPECT_EQ(p.r.requests("POST /shop/jobs/5/ask").size(), 1u);
        // Asking replaces the move: the page must not also send a status of its own.
        EXPECT_TRUE(p.r.requests("POST /shop/jobs/5/status").empty());
        // `*warn` is the terminating zero for the empty string, so that round expects the usual
        // words; in the other, the service's warning takes their place.
        EXPECT_EQ(p.t().snackText(), *warn ? QStringLiteral("Two parts are short") : l.djAsked());
    }
    {
        // `sure` holds the questions to put before the hand-over. The dialog shows them as one
        // text, a line for each, so the two here are joined by a single line break.
        Page p(job("ready", R"(, "money": {"total": 10}, "sure": ["Paid in full?", "Keys returned?"])"));
        p.r.route("POST /shop/jobs/5/status", mtest::FakeAnswer::json(200, js(R"({"id": 5, "status": "delivered"})")));
        p.t().tap(find::byKey("dj-next"));
        p.t().pumpAndSettle();
        EXPECT_TRUE(p.t().exists(find::text(QStringLiteral("Paid in full?\nKeys returned?"))));
        p.t().tap(find::byKey("confirm-no"));
        p.t().pumpAndSettle();
        // Refusing sends nothing. Together with the count of one further down, this shows that
        // only the confirmed tap reached the service.
        EXPECT_TRUE(p.r.requests("POST /shop/jobs/5/status").empty());
        // Set after the refusal and not before it: had the card said delivered earlier, a read in
        // between would have removed the button that the second tap needs.
        p.r.route(kCard, mtest::FakeAnswer::json(200, job("delivered", R"(, "open": false, "money": {"total": 10})")));
        p.t().tap(find::byKey("dj-next"));
        p.t().pumpAndSettle();
        p.t().tap(find::byKey("confirm-yes"));
        p.t().pumpAndSettle();
        ASSERT_EQ(p.r.requests("POST /shop/jobs/5/status").size(), 1u);
        EXPECT_EQ(djtest::bodyOf(p.r.requests("POST /shop/jobs/5/status")[0]), js(R"({"to": "delivered"})"));
        EXPECT_FALSE(p.t().exists(find::byKey("dj-next")));
    }
}

// Offline, an action the desk keeps to send later says so, not that it was
// done, and the job page shows the desk's strip as the jobs list does; once
// the queue is sent the strip goes.
TEST(JobPage, OfflineAnActionSaysItIsQueuedUnderTheDesksStrip) {
    const auto& l = djtest::en();
    Page p(job("inspecting", R"(, "lines": [{"id": 1}])"));
    // The answer is needed although the service is about to be cut off: the queued ask is sent to
    // this route once the queue is flushed.
    p.r.route("POST /shop/jobs/5/ask", mtest::FakeAnswer::json(200, job("inspecting", R"(, "lines": [{"id": 1}])")));
    EXPECT_FALSE(p.t().exists(find::byKey("desk-sync-banner")));
    // Cut off only after the page has loaded, so that the job and its button are there to act on.
    p.r.h.service.offline = true;
    p.t().tap(find::byKey("dj-next"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().snackText(), l.deskQueuedDone());
    ASSERT_TRUE(p.t().exists(find::descendant(find::byKey("job-sync-banner"), find::byKey("desk-sync-text"))));
    EXPECT_TRUE(p.t().text(find::byKey("desk-sync-text")).contains(l.deskOffBanner()));
    // Nothing has reached the service yet. Without this check a request that got through would
    // look the same as a queued one until the flush.
    EXPECT_TRUE(p.r.requests("POST /shop/jobs/5/ask").empty());

    p.r.h.service.offline = false;
    // The desk is passed as a parameter and not captured: a coroutine copies its parameters into
    // its own frame, while captures stay in the lambda object, which is a temporary here.
    p.r.h.run([](mer::DeskSync* d) -> rt::Task<void> {
        auto f = d->flush();
        co_await f;
    }(&p.r.h.app->desk()));
    p.t().pumpAndSettle();
    // Exactly one: the flush sends the kept ask, and neither the tap nor the flush sends it twice.
    EXPECT_EQ(p.r.requests("POST /shop/jobs/5/ask").size(), 1u);
    EXPECT_FALSE(p.t().exists(find::byKey("desk-sync-banner")));
}

// What the page showed from the desk's copy while offline gives way to the
// service's own job once the queue has been sent: the page reads it again.
TEST(JobPage, OnceTheQueueIsSentThePageReadsTheJobAgain) {
    const auto& l = djtest::en();
    Page p(job("inspecting", R"(, "lines": [{"id": 1}])"));
    // The ask's answer says approval while the card will say working. The two differ on purpose,
    // so the button at the end tells which of them the page drew.
    p.r.route("POST /shop/jobs/5/ask", mtest::FakeAnswer::json(200, job("approval", R"(, "lines": [{"id": 1}])")));
    p.r.h.service.offline = true;
    p.t().tap(find::byKey("dj-next"));
    p.t().pumpAndSettle();
    ASSERT_EQ(p.t().snackText(), l.deskQueuedDone());
    // Counted after the offline tap, so that the reads made by loading and tapping are left out
    // and the flush has to account for exactly one more.
    const std::size_t reads = p.r.requests(kCard).size();

    // Meanwhile the customer agreed: the service's job is under way.
    p.r.route(kCard, mtest::FakeAnswer::json(200, job("working", R"(, "lines": [{"id": 1}])")));
    p.r.h.service.offline = false;
    p.r.h.run([](mer::DeskSync* d) -> rt::Task<void> {
        auto f = d->flush();
        co_await f;
    }(&p.r.h.app->desk()));
    p.t().pumpAndSettle();
    ASSERT_EQ(p.r.requests("POST /shop/jobs/5/ask").size(), 1u);
    EXPECT_EQ(p.r.requests(kCard).size(), reads + 1);
    // This is the label for a working job, which only the card's new answer gives.
    EXPECT_EQ(p.next(), l.djGoReady());
}

// Two failures with different ends: a server error leaves the page usable with its old step, while
// a job that is not found replaces the page's content.
TEST(JobPage, AFailedMoveIsSaidAndAGoneJobShown) {
    Page p(job("waiting"));
    p.r.route("POST /shop/jobs/5/status", mtest::FakeAnswer::json(500, js(R"({"error": {"code": "server", "message": "boom"}})")));
    p.t().tap(find::byKey("dj-next"));
    p.t().pumpAndSettle();
    // Only that something is said is checked, not the words, so the message can change without
    // breaking this test.
    EXPECT_FALSE(p.t().snackText().isEmpty());
    // The step is still the one for waiting: the page doesn't run ahead of a move that the service
    // refused.
    EXPECT_EQ(p.next(), djtest::en().djGoInspect());
    p.r.route("POST /shop/jobs/5/status", mtest::FakeAnswer::json(404, js(R"({"error": {"code": "not_found", "message": "gone"}})")));
    p.t().tap(find::byKey("dj-next"));
    p.t().pumpAndSettle();
    EXPECT_TRUE(p.t().exists(find::byKey("job-gone")));
}

// Here `lines` is an object where a list is expected. The whole load has to fail and offer a
// retry; reading it as "no lines" would show a job with its work missing.
TEST(JobPage, AListOfAnotherKindFailsTheLoadAndRetryReadsAgain) {
    Page p(job("waiting", R"(, "lines": {"id": 1})"));
    EXPECT_TRUE(p.t().exists(find::byKey("gw-problem")));
    EXPECT_FALSE(p.t().exists(find::byKey("dj-next")));
    // The good answer has to be in place before the retry is tapped, since the tap starts the
    // second read.
    p.r.route(kCard, mtest::FakeAnswer::json(200, job("waiting")));
    p.t().tap(find::byKey("gw-retry"));
    p.t().pumpAndSettle();
    EXPECT_FALSE(p.t().exists(find::byKey("gw-problem")));
    EXPECT_EQ(p.next(), djtest::en().djGoInspect());
}

TEST(JobWhoseCard, ShownOnlyWhenItCanBeAnswered) {
    struct Case {
        const char* what;
        const char* status;
        const char* extra;
        std::vector<const char*> may;
        bool shown;
    };
    // The first row is the one that shows the card, and each other row changes one thing from it:
    // a customer, the status, or the rights. The cancelled job still has `"open": true`, so the
    // status is enough to hide the card.
    const std::vector<Case> cases{
        {"no customer", "waiting", "", {"jobs"}, true},
        {"has a customer", "waiting", R"(, "customer": {"id": 3, "name": "Ali"})", {"jobs"}, false},
        {"cancelled", "cancelled", "", {"jobs"}, false},
        {"no right", "waiting", "", {"money"}, false},
    };
    for (const Case& c : cases) {
        Page p(job(c.status, c.extra), c.may);
        EXPECT_EQ(p.t().exists(find::byKey("dj-whose")), c.shown) << c.what;
    }
}

// Covers both ways to give the job a customer. They post to the same route and differ in the body:
// a typed name, or the id of a contact that was found.
TEST(JobWhoseCard, NamesANewCustomerOrPicksOne) {
    const auto& l = djtest::en();
    Page p(job("waiting"));
    const char* kName = "POST /shop/jobs/5/customer";
    p.r.route(kName, mtest::FakeAnswer::json(200, job("waiting", R"(, "customer": {"id": 3, "name": "Ali"})")));
    p.t().tap(find::byKey("dj-whose-new"));
    p.t().pumpAndSettle();
    // Spaces alone don't count as a name. The sheet says so and stays open, and nothing is sent:
    // the count of requests below is still one after the good name.
    p.t().enterText(find::byKey("dj-np-name"), "   ");
    p.t().tap(find::byKey("dj-np-ok"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().snackText(), l.gwNeedName());
    EXPECT_TRUE(p.t().exists(find::byKey("dj-np-name")));
    p.t().enterText(find::byKey("dj-np-name"), " Ali ");
    // A blank phone is left out of the body and not sent as empty text. The name is sent trimmed,
    // so " Ali " becomes "Ali".
    p.t().enterText(find::byKey("dj-np-phone"), "   ");
    p.t().tap(find::byKey("dj-np-ok"));
    p.t().pumpAndSettle();
    ASSERT_EQ(p.r.requests(kName).size(), 1u);
    EXPECT_EQ(djtest::bodyOf(p.r.requests(kName)[0]), js(R"({"name": "Ali"})"));
    EXPECT_FALSE(p.t().exists(find::byKey("dj-whose")));
    EXPECT_TRUE(p.t().text(find::byKey("job-customer")).contains(QStringLiteral("Ali")));

    Page q(job("waiting"));
    q.r.route(kName, mtest::FakeAnswer::json(200, job("waiting", R"(, "customer": {"id": 8, "name": "Sara"})")));
    // Counts the searches so that the second one alone fails; the first has to bring rows for the
    // failure to leave standing.
    int searches = 0;
    q.r.route("GET /shop/pick/contacts", [&searches](const rt::HttpRequest&) {
        if (++searches == 2) return mtest::FakeAnswer::json(500, js(R"({"error": {"code": "server", "message": "boom"}})"));
        return mtest::FakeAnswer::json(200, js(R"({"data": [{"id": 8, "name": "Sara", "phone": "07701112222",
            "cars": [{"id": 1, "label": "Rio"}, {"id": 2, "label": "Kia K5"}]}, {"id": 9, "name": "Sami"}]})"));
    });
    q.t().tap(find::byKey("dj-whose-pick"));
    q.t().pumpAndSettle();
    q.t().enterText(find::byKey("dj-contact-q"), "sa");
    q.t().tap(find::byKey("dj-contact-find"));
    q.t().pumpAndSettle();
    // Unicode's isolate marks: left-to-right, first-strong, and the one that closes either. They
    // keep a phone number or a car's name from disturbing the order of the text around it in a
    // right-to-left language.
    const QChar lri(0x2066), fsi(0x2068), pdi(0x2069);
    // The second text of the row: the phone, then the cars' labels, with a dot between. The phone
    // is forced left to right, while each label takes its direction from its own first strong
    // letter.
    EXPECT_EQ(q.t().text(find::descendant(find::byKey("dj-contact-8"), find::byType<tk::Text>()).at(1)),
              lri + QStringLiteral("07701112222") + pdi + QStringLiteral(" · ") + fsi + QStringLiteral("Rio") + pdi + QStringLiteral(" · ") + fsi +
                  QStringLiteral("Kia K5") + pdi);
    // A failed search is said and the earlier rows stay.
    q.t().tap(find::byKey("dj-contact-find"));
    q.t().pumpAndSettle();
    EXPECT_TRUE(q.t().exists(find::byKey("dj-contact-error")));
    EXPECT_TRUE(q.t().exists(find::byKey("dj-contact-9")));
    // A row left from the earlier search can still be picked after the failure, and picking sends
    // its id alone.
    q.t().tap(find::byKey("dj-contact-8"));
    q.t().pumpAndSettle();
    ASSERT_EQ(q.r.requests(kName).size(), 1u);
    EXPECT_EQ(djtest::bodyOf(q.r.requests(kName)[0]), js(R"({"contact_id": 8})"));
}

// ---- the form kit

struct Kit {
    djtest::Rig r;
    std::optional<rt::Instant> value;
    // What the field reported, in order; an entry without a value stands for a cleared date.
    std::vector<std::optional<rt::Instant>> changes;
    std::shared_ptr<tk::TextEditingController> number = std::make_shared<tk::TextEditingController>();

    // The plain text beside the number field is there as an anchor: the sheet's test needs the
    // context of something already on the screen.
    explicit Kit(std::vector<const char*> may = {"jobs"}) {
        r.start(std::move(may));
        r.show(tk::Scaffold({.body = tk::Column({.children = {mer::DjNumberField({.controller = number, .label = "n", .key = "num"}),
                                                              tk::Text("anchor", {.key = "anchor"})}})}));
    }
    // Changes are only recorded and the field is not shown again with them, so after a pick it
    // still holds `v`. The callback keeps `this`, so a Kit has to stay where it was made while the
    // field is on screen.
    void showWhen(std::optional<rt::Instant> v, bool withTime) {
        value = v;
        r.show(tk::Scaffold({.body = mer::DjWhenField({.label = "When",
                                                       .value = v,
                                                       .withTime = withTime,
                                                       .onChanged = [this](std::optional<rt::Instant> at) { changes.push_back(at); },
                                                       .key = "when"})}));
    }
    WidgetTester& t() { return r.t; }
};

// The desk's number field is the kit's: the market's digits made Latin,
// nothing else typed taken out (a letter stays, and is said under it), and
// an edit past 14 characters not taken.
TEST(DeskFormKit, NumberFieldKeepsWhatIsTyped) {
    // Both kinds of field must treat typing alike: even the one for whole numbers keeps the point
    // and reports the text as an error, and doesn't drop characters silently.
    for (bool decimal : {false, true}) {
        Kit k;
        k.r.show(tk::Scaffold({.body = mer::DjNumberField({.controller = k.number, .label = "n", .decimal = decimal, .key = "num"})}));
        // The Arabic digits become 12 and the Arabic decimal sign becomes a point, while the Latin
        // 5, the comma, the 0 and the letter stay as typed, giving "12.5,0a".
        k.t().enterText(find::byKey("num-field"), QString::fromUtf8("١٢٫5,0a"));
        k.t().pump();
        EXPECT_EQ(k.number->text(), QStringLiteral("12.5,0a")) << decimal;
        EXPECT_TRUE(k.t().errorText(find::byKey("num-field")).has_value()) << decimal;
        k.t().enterText(find::byKey("num-field"), QStringLiteral("12345678901234"));
        // Fifteen characters, one past the limit, so the field still holds the fourteen from the
        // line before.
        k.t().enterText(find::byKey("num-field"), QStringLiteral("123456789012345"));
        EXPECT_EQ(k.number->text(), QStringLiteral("12345678901234")) << decimal;
    }
}

TEST(DeskFormKit, WhenFieldPicksDayThenTime) {
    {
        // With the time: a dismissed time picker gives 17:00 on the picked day.
        Kit k;
        k.showWhen(std::nullopt, true);
        EXPECT_EQ(k.t().text(find::descendant(find::byKey("when"), find::byType<tk::Text>()).at(1)), djtest::en().djNotSet());
        k.t().tap(find::byKey("when-open"));
        k.t().pumpAndSettle();
        // Taken from the app's clock and not the machine's, so the day tapped is counted from the
        // same today as the app's own.
        const rt::LocalDate today = rt::localDate(k.r.h.app->clock().now());
        const rt::LocalDate day = rt::addDays(today, 1);
        k.t().tap(find::byKey(QStringLiteral("day-") + rt::dayText(day)));
        k.t().tap(find::byKey("picker-ok"));
        k.t().pumpAndSettle();
        // The first picker was accepted and this dismisses the second. The day still counts: one
        // change is reported, not none and not two.
        k.t().tap(find::byKey("picker-cancel"));
        k.t().pumpAndSettle();
        ASSERT_EQ(k.changes.size(), 1u);
        EXPECT_EQ(k.changes[0], rt::localAt(day, 17, 0));
    }
    {
        // A value years old opens the picker at its first day; clearing gives none.
        Kit k;
        k.showWhen(rt::utcTime(2001, 5, 5, 9), false);
        k.t().tap(find::byKey("when-open"));
        k.t().pumpAndSettle();
        // Accepted without tapping a day, so the result is the day the picker opened on. 2001 lies
        // before its range, which starts on 1 January of last year: with the clock in 2026 that is
        // 1 January 2025, at the start of the day.
        k.t().tap(find::byKey("picker-ok"));
        k.t().pumpAndSettle();
        ASSERT_EQ(k.changes.size(), 1u);
        const int year = rt::localDate(k.r.h.app->clock().now()).year;
        EXPECT_EQ(k.changes[0], rt::localStartOfDay({year - 1, 1, 1}));
        k.t().tap(find::byKey("when-clear"));
        ASSERT_EQ(k.changes.size(), 2u);
        EXPECT_FALSE(k.changes[1].has_value());
    }
}

TEST(DeskFormKit, AskTextGivesTheTrimmedTextOrNone) {
    Kit k;
    // The outer optional says whether the sheet has closed, the inner one what it gave. Without
    // two levels, "still open" and "dismissed" would look the same.
    std::optional<std::optional<QString>> got;
    auto ask = [&] {
        got.reset();
        // Spawned and not awaited, because the sheet waits for taps that the test itself has to
        // make. The context and the target are parameters, so they live in the coroutine's frame
        // after this lambda is gone.
        rt::spawn([](tk::ContextRef ref, std::optional<std::optional<QString>>* out) -> rt::Task<void> {
            auto t = mer::djAskText(*ref, QStringLiteral("Discount"), QStringLiteral("5"));
            *out = co_await std::move(t);
        }(k.t().first(find::byKey("anchor")).ref(), &got));
        k.t().pumpAndSettle();
    };
    ask();
    EXPECT_EQ(k.t().controller(find::byKey("dj-text-field"))->text(), QStringLiteral("5"));
    k.t().enterText(find::byKey("dj-text-field"), QString());
    k.t().tap(find::byKey("dj-text-ok"));
    k.t().pumpAndSettle();
    ASSERT_TRUE(got.has_value());
    // Emptying the field and accepting is an answer, an empty text, and must not be taken for a
    // dismissed sheet.
    EXPECT_EQ(*got, std::optional<QString>(QString()));
    ask();
    k.t().tapBarrier();
    k.t().pumpAndSettle();
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
}

TEST(DeskFormKit, RightsAndCodeTexts) {
    const auto& l = djtest::en();
    {
        djtest::Rig r;
        // Started through the harness, without storing a member first, so there is no workshop to
        // hold rights and every name asked about is refused.
        r.h.start();  // no workshop
        for (const char* name : {"jobs", "money", "cost", "undo", "setup"}) EXPECT_FALSE(mer::djMay(*r.h.app, QString::fromLatin1(name))) << name;
    }
    djtest::Rig r;
    r.start({"jobs", "undo"});
    EXPECT_TRUE(mer::djMay(*r.h.app, QStringLiteral("undo")));
    EXPECT_FALSE(mer::djMay(*r.h.app, QStringLiteral("money")));
    EXPECT_EQ(mer::djKind(l, QStringLiteral("back")), l.djKindBack());
    // A code without a text of its own is shown as it came, so a new kind from the service still
    // reads as something. The accounts below do the same.
    EXPECT_EQ(mer::djKind(l, QStringLiteral("gift")), QStringLiteral("gift"));
    EXPECT_EQ(mer::djAccount(l, QStringLiteral("wallet")), l.doAccWallet());
    EXPECT_EQ(mer::djAccount(l, QStringLiteral("crypto")), QStringLiteral("crypto"));
    // A missing stage reads as "before"; it doesn't come out blank.
    EXPECT_EQ(mer::djStage(l, std::nullopt), l.djBefore());
    EXPECT_EQ(mer::djStage(l, QStringLiteral("after")), l.djAfter());
}

}  // namespace job_page_test
