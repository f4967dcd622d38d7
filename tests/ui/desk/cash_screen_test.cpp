// The till of a day, its entry sheet and the earlier days: what each shows,
// what each sends, and how failures leave the page.
#include "lib/ui/desk/money/cash_screen.h"
#include "lib/ui/desk/money/money_labels.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>

namespace cash_screen_cases {

using namespace tk::testing;


// A full day with both forms of number the page must read: the dollar balance is the string
// "40.5", the others are plain numbers. One closing is short and one is even; row 5 is already
// struck out. The staff ids also come as a string and as a number. Amounts in the rows are
// positive, and "way" gives the direction: -1 out, 1 in.
const char* kToday = R"({"day":"2026-12-17","isToday":true,"mayVoid":true,
  "accounts":[{"account":"cash","currency":"IQD","now":250000,"before":100000},
              {"account":"cash","currency":"USD","now":"40.5","before":0}],
  "closings":[{"currency":"USD","expected":40.5,"counted":40,"difference":-0.5,"note":"short"},
              {"currency":"IQD","expected":1000,"counted":1000,"difference":0}],
  "rows":[{"id":3,"kind":"expense","category":"rent","account":"cash","currency":"IQD","time":"09:10","amount":50000,"way":-1},
          {"id":4,"kind":"doc","doc":{"no":"S-12"},"contact":"Ali","account":"card","currency":"USD","time":"10:00","amount":20,"way":1},
          {"id":5,"kind":"draw","account":"cash","currency":"IQD","time":"11:00","amount":5000,"way":-1,"voided":true}],
  "kinds":["expense","salary","draw","put"],"categories":["rent","power"],"accountsList":["cash","card"],
  "staff":[{"id":"7","name":"Karim"},{"id":8,"name":"Sara"}]})";

// An earlier day with the least a page can get: no kinds, categories, accounts list or staff, and
// no right to strike out.
const char* kEarlier = R"({"day":"2026-12-10","isToday":false,"mayVoid":false,"accounts":[],"closings":[],
  "rows":[{"id":9,"kind":"put","account":"cash","currency":"IQD","amount":1000,"way":1}]})";

// Opens the till on the given day. The page's first request names no day, so the answer alone
// decides whether it is drawn as today or as an earlier day.
struct Till {
    moneytest::Rig r;
    explicit Till(const char* day = kToday) {
        r.route("GET /shop/cash", moneytest::js(day));
        r.open(std::make_shared<mer::CashScreen>());
    }
};


TEST(CashScreen, TodayShowsAccountsClosingsAndRows) {
    Till v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    EXPECT_TRUE(t.exists(find::text(l.doCash())));
    // Today is asked for by leaving the day out, so the service decides which date it is.
    EXPECT_FALSE(moneytest::hasQuery(v.r.requests("GET /shop/cash").at(0), "day"));
    EXPECT_TRUE(t.exists(find::text(l.doAccCash() + " · \u2066USD\u2069")));
    // The balance came as a string and must still be shown as an amount, with the dollar sign
    // inside the isolate.
    EXPECT_TRUE(t.exists(find::text("\u2066$40.5\u2069")));
    EXPECT_TRUE(t.exists(find::text(l.doBeforeDay("\u2066100,000 IQD\u2069"))));
    // The closing differences: below zero in the error colour, zero in the accent.
    const auto& theme = tk::Theme::of(t.first(find::byKey("cash-diff-USD")));
    // The amount is the line's text with the currency in it.
    EXPECT_EQ(t.widget<tk::Text>(find::descendant(find::byKey("cash-diff-USD"), find::textContaining("$"))).args.style.color,
              theme.colorScheme.error);
    // An even closing takes its colour from the app's own look, not from the theme's colour scheme
    // as the short one does.
    EXPECT_EQ(t.widget<tk::Text>(find::descendant(find::byKey("cash-diff-IQD"), find::textContaining("IQD"))).args.style.color,
              mer::MerLook::of(t.first(find::byKey("cash-diff-IQD"))).accent());
    EXPECT_TRUE(t.exists(find::byKey("cash-close")));
    EXPECT_FALSE(t.exists(find::byKey("cash-today")));
    // Rows: kind words joined, signed amounts, the struck-out row faded without a button.
    EXPECT_TRUE(t.exists(find::text(mer::autoIsolate(l.doPayExpense()) + " · " + mer::autoIsolate(l.doExpRent()))));
    // Each part is isolated on its own: the document number left to right, the contact's name by
    // its first strong letter. A mixed line of Arabic and Latin would otherwise change its order.
    EXPECT_TRUE(t.exists(find::text(mer::autoIsolate(l.doPayDoc()) + " · \u2066S-12\u2069 · \u2068Ali\u2069")));
    // The sign comes from "way" and is U+2212, the real minus sign, not a hyphen. Both sign and
    // amount stand inside the isolate so they cannot be parted in Arabic text.
    EXPECT_EQ(t.text(find::byKey("cash-amount-3")), "\u2066\u221250,000 IQD\u2069");
    EXPECT_EQ(t.text(find::byKey("cash-amount-4")), "\u2066+$20\u2069");
    EXPECT_TRUE(t.exists(find::byKey("cash-void-3")));
    EXPECT_TRUE(t.exists(find::byKey("cash-void-4")));
    // The day allows striking out, but row 5 is already struck out, so there is nothing left to do
    // on it.
    EXPECT_FALSE(t.exists(find::byKey("cash-void-5")));
    EXPECT_TRUE(t.exists(find::text("\u206611:00\u2069 · " + l.doAccCash() + " · " + l.doVoided())));
    EXPECT_TRUE(t.exists(find::byKey("cash-write")));
}

TEST(CashScreen, AnEarlierDayHasNoCloseCardAndGoesBackToToday) {
    Till v(kEarlier);
    auto& t = v.r.t;
    // The button to today follows "isToday" in the answer. The page had asked for no particular
    // day, yet the answer says this is an earlier one.
    EXPECT_TRUE(t.exists(find::byKey("cash-today")));
    EXPECT_FALSE(t.exists(find::byKey("cash-close")));
    // "mayVoid" is false for this day, so even a row that is not struck out has no button.
    EXPECT_FALSE(t.exists(find::byKey("cash-void-9")));
    // The new answer has to be in place before the tap, because the tap loads the till again.
    v.r.route("GET /shop/cash", moneytest::js(kToday));
    t.tap(find::byKey("cash-today"));
    t.pumpAndSettle();
    EXPECT_FALSE(moneytest::hasQuery(v.r.requests("GET /shop/cash").back(), "day"));
    EXPECT_FALSE(t.exists(find::byKey("cash-today")));
    EXPECT_TRUE(t.exists(find::byKey("cash-close")));
}

TEST(CashScreen, ClosingSendsCleanDigitsAndKeepsTheFieldOnFailure) {
    Till v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    // Read by the route at each request: the first close is refused with 422, and the second
    // succeeds once this is 200.
    int status = 422;
    v.r.route("POST /shop/cash/close", [&status](const rt::HttpRequest&) {
        return status == 200 ? mtest::FakeAnswer::json(200, moneytest::js(kToday))
                             : mtest::FakeAnswer::json(status, moneytest::js(R"({"error":{"code":"shop_says","message":"The till is locked."}})"));
    });
    // Only spaces: refused before anything is sent.
    t.enterText(find::byKey("cash-counted"), "   ");
    t.tap(find::byKey("cash-close"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.doNeedAmount());
    EXPECT_TRUE(v.r.requests("POST /shop/cash/close").empty());

    // Arabic digits with the Arabic thousands sign. The field turns them into "12,500", and the
    // request carries "12500" without the separator.
    t.enterText(find::byKey("cash-counted"), "١٢٬٥٠٠");
    t.tap(find::byKey("cash-close-cur"));
    t.pumpAndSettle();
    t.tap(find::byKey("dropdown-item-1"));  // USD
    t.pumpAndSettle();
    t.tap(find::byKey("cash-close"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.requests("POST /shop/cash/close").size(), 1u);
    // The whole body is compared, so an extra field would fail the test as well.
    EXPECT_EQ(moneytest::bodyOf(v.r.requests("POST /shop/cash/close")[0]), moneytest::js(R"({"currency":"USD","counted":"12500"})"));
    EXPECT_EQ(t.snackText(), "The till is locked.");
    EXPECT_EQ(t.controller(find::byKey("cash-counted"))->text(), "12,500") << "kept as typed";

    status = 200;
    t.tap(find::byKey("cash-close"));
    t.pumpAndSettle();
    EXPECT_EQ(v.r.requests("POST /shop/cash/close").size(), 2u);
    // The field is emptied only when the close went through; after the refusal above it kept its
    // amount, so the second tap needed no typing.
    EXPECT_EQ(t.controller(find::byKey("cash-counted"))->text(), "");
}

TEST(CashScreen, StrikingOutAsksFirst) {
    Till v;
    auto& t = v.r.t;
    // The answer to striking out is a whole day again. It holds row 3 alone, so the page can be
    // seen to take over the answered day and not just mark one row.
    v.r.route("POST /shop/cash/3/void", moneytest::js(R"({"day":"2026-12-17","isToday":true,"mayVoid":true,
        "rows":[{"id":3,"kind":"expense","amount":50000,"way":-1,"voided":true}]})"));
    t.tap(find::byKey("cash-void-3"));
    t.pumpAndSettle();
    t.tap(find::byKey("confirm-no"));
    t.pumpAndSettle();
    EXPECT_TRUE(v.r.requests("POST /shop/cash/3/void").empty());
    t.tap(find::byKey("cash-void-3"));
    t.pumpAndSettle();
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    EXPECT_EQ(v.r.requests("POST /shop/cash/3/void").size(), 1u);
    EXPECT_FALSE(t.exists(find::byKey("cash-void-3")));
    // Row 4 is not in the answered day, so it must be gone from the page.
    EXPECT_FALSE(t.exists(find::byKey("cash-row-4")));
}

TEST(TillEntrySheet, RefusesWhatIsNotAProperAmount) {
    Till v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    // The route would accept an entry, so a bad amount that slipped through would be counted below
    // and not hidden by an error.
    v.r.route("POST /shop/cash", moneytest::js(kToday));
    t.tap(find::byKey("cash-write"));
    t.pumpAndSettle();
    // A decimal comma is no amount: "12,5" is refused, never sent as 125.
    for (const char* bad : {"", "0", "0.00", ".", "٠٫٠", "12,5", "1,25"}) {
        // The list covers an empty field, zero in several spellings including Arabic digits, a
        // lone point, and commas that do not stand before three digits. "12,5" and "1,25" fail for
        // that reason, while a grouped amount such as 12,500 is readable.
        t.enterText(find::byKey("entry-amount"), QString::fromUtf8(bad));
        t.tap(find::byKey("entry-save"));
        t.pumpAndSettle();
        EXPECT_EQ(t.snackText(), l.doNeedAmount()) << bad;
    }
    EXPECT_TRUE(v.r.requests("POST /shop/cash").empty());
    EXPECT_TRUE(t.exists(find::byKey("entry-sheet")));
}

// What was typed into the till's sheet is not dropped without asking:
// Escape and a tap outside ask first; "Cancel" keeps the sheet and its text,
// "Discard" closes it. With nothing typed it closes at once.
TEST(TillEntrySheet, EscapeOrTheScrimAsksBeforeDroppingWhatWasTyped) {
    Till v;
    auto& t = v.r.t;
    t.tap(find::byKey("cash-write"));
    t.pumpAndSettle();
    // Nothing has been typed into the sheet yet, so Escape may close it without a question.
    t.sendKey(QKeyCombination(Qt::Key_Escape));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("entry-sheet"))) << "nothing typed: it closes";
    t.tap(find::byKey("cash-write"));
    t.pumpAndSettle();
    t.enterText(find::byKey("entry-amount"), "25000");
    t.enterText(find::byKey("entry-note"), "Bread");
    t.sendKey(QKeyCombination(Qt::Key_Escape));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("confirm-yes"))) << "it asks";
    // The no button belongs to the question alone: it closes the question and leaves the sheet
    // under it open.
    t.tap(find::byKey("confirm-no"));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("entry-sheet")));
    EXPECT_EQ(t.controller(find::byKey("entry-amount"))->text(), "25000") << "kept";
    // A tap outside is a second way to dismiss the sheet and must pass through the same question
    // as Escape.
    t.tapBarrier();
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("confirm-yes"))) << "the scrim asks too";
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("entry-sheet"))) << "dropped when told to";
    EXPECT_TRUE(v.r.requests("POST /shop/cash").empty());
}

TEST(TillEntrySheet, AWageSendsItsMemberAndTheDayComesBackAsToday) {
    Till v(kEarlier);
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    // The earlier day's answer has no lists: the sheet starts on an expense.
    t.tap(find::byKey("cash-write"));
    t.pumpAndSettle();
    // Without a list of kinds from the service the sheet still opens, on an expense with its
    // category and without a staff member.
    EXPECT_TRUE(t.exists(find::byKey("entry-category")));
    EXPECT_FALSE(t.exists(find::byKey("entry-member")));
    t.back();
    t.pumpAndSettle();

    v.r.route("GET /shop/cash", moneytest::js(kToday));
    t.tap(find::byKey("cash-today"));
    t.pumpAndSettle();
    // Counts down with each request: the first sees 1 and fails as a broken connection, the second
    // sees 0 and is answered.
    int failures = 1;
    v.r.route("POST /shop/cash", [&failures](const rt::HttpRequest&) {
        if (failures-- > 0) return mtest::FakeAnswer::fail(QStringLiteral("connection refused"));
        return mtest::FakeAnswer::json(200, moneytest::js(kToday));
    });
    t.tap(find::byKey("cash-write"));
    t.pumpAndSettle();
    t.tap(find::byKey("entry-kind"));
    t.pumpAndSettle();
    t.tap(find::byKey("dropdown-item-1"));  // salary
    t.pumpAndSettle();
    // A wage has no category; the staff member takes its place.
    EXPECT_FALSE(t.exists(find::byKey("entry-category")));
    t.tap(find::byKey("entry-member"));
    t.pumpAndSettle();
    // Sara is the second of the two staff members, yet has index 2, because the list has one more
    // entry ahead of them at index 0.
    t.tap(find::byKey("dropdown-item-2"));  // Sara
    t.pumpAndSettle();
    // These are the Persian forms of the digits, with other code points than the Arabic ones used
    // elsewhere. They too must come out as 12.5.
    t.enterText(find::byKey("entry-amount"), "۱۲٫۵");
    t.enterText(find::byKey("entry-note"), "  December  ");
    t.tap(find::byKey("entry-save"));
    t.pumpAndSettle();
    // A failed write keeps the sheet with what was typed.
    EXPECT_TRUE(t.exists(find::byKey("entry-sheet")));
    EXPECT_FALSE(t.snackText().isEmpty());
    EXPECT_EQ(t.controller(find::byKey("entry-amount"))->text(), "12.5");
    t.tap(find::byKey("entry-save"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.requests("POST /shop/cash").size(), 2u);
    // The second request is the retry and carries the kept input: the note trimmed, the member's
    // id as a number, no category left over from the expense the sheet began with, and no day.
    EXPECT_EQ(moneytest::bodyOf(v.r.requests("POST /shop/cash")[1]),
              moneytest::js(R"({"kind":"salary","currency":"IQD","account":"cash","amount":"12.5","member_id":8,"note":"December"})"));
    EXPECT_FALSE(t.exists(find::byKey("entry-sheet")));
    EXPECT_EQ(t.snackText(), l.doSaved());
}

TEST(PastDaysScreen, ADayTappedOpensThatDayOnTheTill) {
    Till v;
    auto& t = v.r.t;
    // One day with two currencies. The dinar count is the string "3" and the dollar count the
    // number 1; both must be shown alike. Each currency gets its own line of money in, money out
    // and entries.
    v.r.route("GET /shop/cash/days", moneytest::js(R"({"data":[{"day":"2026-12-10",
        "currencies":[{"count":"3","currency":"IQD","in":1500,"out":250},{"count":1,"currency":"USD","in":20.5,"out":0}],
        "closings":[{"currency":"IQD","difference":-250},{"currency":"USD","difference":0}]}]})"));
    t.tap(find::byKey("cash-days"));
    t.pumpAndSettle();
    const auto& l = moneytest::en();
    EXPECT_TRUE(t.exists(find::text(l.doInOut("\u20661,500 IQD\u2069", "\u2066250 IQD\u2069") + " · " + l.doEntries("3"))));
    EXPECT_TRUE(t.exists(find::text(l.doInOut("\u2066$20.5\u2069", "\u2066$0\u2069") + " · " + l.doEntries("1"))));
    // Set after the list of days is open and before a day is tapped, so the till's next load gets
    // the earlier day.
    v.r.route("GET /shop/cash", moneytest::js(kEarlier));
    t.tap(find::byKey("day-2026-12-10"));
    t.pumpAndSettle();
    // Here the day is named in the request, unlike the till's first load, and it is the date of
    // the tapped entry.
    EXPECT_EQ(moneytest::queryOf(v.r.requests("GET /shop/cash").back(), "day"), "2026-12-10");
    EXPECT_TRUE(t.exists(find::byKey("cash-today")));
}

TEST(PastDaysScreen, NoDaysShowsTheEmptyNote) {
    Till v;
    auto& t = v.r.t;
    v.r.route("GET /shop/cash/days", moneytest::js(R"({"data":[]})"));
    t.tap(find::byKey("cash-days"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("days-none")), moneytest::en().doNoPastDays());
    t.back();
    t.pumpAndSettle();
    // Leaving the list without picking a day returns to the till as it was: the one request is the
    // load from when the page opened.
    EXPECT_EQ(v.r.requests("GET /shop/cash").size(), 1u);
}

}  // namespace cash_screen_cases
