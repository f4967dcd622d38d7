// The fines page: stages under the published rules, totals, the fine sheet
// and the "I paid it" dialog.
#include "lib/core/carlog/car_book.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/papers/fines_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_fines_screen_test {

using mtest::FakeAnswer;
using mtest::PapersRig;
using mtest::texts;

// Drives the fines page with fines written to the car book, while the discount and doubling rules
// arrive through a faked guide answer. A fine's stage follows from its age on the test clock, so
// fines are placed in the past and a test may move the clock on. Rules are loaded before the page
// is shown; without them an unpaid fine counts in full. Results are read both from the page, by
// keys ending in the fine's id, and from the stored fines and expenses.
struct FinesRig : PapersRig {
    using PapersRig::PapersRig;

    // Published rules: `percent` off for `hours` hours, double after `days` days.
    void rules(int hours, int percent, int days) {
        const rt::Json doc{{"fines", {{"enabled", true}, {"discountHours", hours}, {"discountPercent", percent},
                                      {"doubleAfterDays", days}, {"checkedOn", "2025-01-10"}}}};
        // The lambda keeps its own copy of doc, since the route is still called after this method
        // has returned. The refresh then fetches the answer at once, so a screen shown afterwards
        // finds the rules in place.
        h.service.routes["GET /diagnostics/guide"] = [doc](const rt::HttpRequest&) { return FakeAnswer::json(200, doc); };
        h.run(h.features->guideRepo().refresh());
    }

    // Stores a fine for car v1 that began `ago` before the test clock's present time, and returns
    // it. Moving the clock later ages it further.
    mer::Fine fine(const char* id, double amount, rt::Micros ago, const char* currency = "IQD", const char* what = "speed") {
        mer::Fine f;
        f.id = QString::fromLatin1(id);
        f.what = QString::fromLatin1(what);
        // Whole amounts are kept as integers and others as doubles: 25000 equals its qint64 cast
        // and becomes an integer, while 12.5 would be cut to 12, differ, and stay a double.
        f.amount = amount == qint64(amount) ? mer::Num(qint64(amount)) : mer::Num(amount);
        f.currency = QString::fromLatin1(currency);
        f.from = t.clock().now() - ago;
        rt::Json data = f.toData();
        // The raw kind is written over the data from toData, so an unknown kind such as "drone"
        // reaches the book exactly as given.
        if (QByteArrayView(what) != "speed") data["what"] = what;
        h.run(h.features->book().put(mer::CarEntry{f.id, QStringLiteral("v1"), QStringLiteral("fine"), data}));
        return f;
    }

    std::vector<mer::Fine> fines() { return h.features->book().fines(QStringLiteral("v1")); }
    QString shown(const char* key) { return t.text(find::byKey(QString::fromLatin1(key))); }
};

TEST(FinesScreen, WithoutRulesEveryUnpaidFineIsFullAndTheTotalAddsThem) {
    FinesRig r;
    r.fine("f1", 25000, rt::hours(2));
    r.fine("f2", 50000, rt::hours(30));
    r.fine("f3", 40, rt::hours(5), "USD");
    r.show(mer::FinesScreen());
    r.t.pump();
    // The fines are 2, 30 and 5 hours old, yet all land in the same stage: without rules, age
    // makes no difference.
    EXPECT_EQ(r.t.count(find::byKey("fine-stage-full")), 3);
    EXPECT_EQ(r.t.text(find::byKey("fine-stage-full").first()), texts().fineFull());
    EXPECT_FALSE(r.t.exists(find::byKey("fine-rules")));
    // 25000 and 50000 add up to 75000 IQD. The 40 USD get a total of their own, because amounts in
    // different currencies are not added together.
    EXPECT_EQ(r.shown("fines-total-IQD"), mer::fmtMoney(75000.0, QStringLiteral("IQD")));
    EXPECT_EQ(r.shown("fines-total-USD"), mer::fmtMoney(40.0, QStringLiteral("USD")));
    EXPECT_EQ(r.shown("fine-due-f1"), mer::ltrIsolate(QStringLiteral("25,000 IQD")));
    EXPECT_TRUE(r.t.exists(find::byKey("fine-notgov")));
}

TEST(FinesScreen, StagesMoveWithTimeAtEachBuild) {
    FinesRig r;
    // 50 percent off for the first 72 hours, double after 30 days. The fine of 100000 is one hour
    // old, so it starts out at 50000, and the total adds what is due now rather than the full
    // amount.
    r.rules(72, 50, 30);
    r.fine("f1", 100000, rt::hours(1));
    r.show(mer::FinesScreen());
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("fine-stage-discount")));
    EXPECT_EQ(r.shown("fine-due-f1"), mer::fmtMoney(50000.0, QStringLiteral("IQD")));
    EXPECT_EQ(r.shown("fines-total-IQD"), mer::fmtMoney(50000.0, QStringLiteral("IQD")));
    EXPECT_TRUE(r.t.exists(find::byKey("fine-rules")));

    // No timer moves the page: the next build shows the new stage.
    r.t.clock().advance(rt::hours(72));
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("fine-stage-discount")));
    // The fine is now 73 hours old, past the 72 of the discount, but a plain pump leaves the page
    // as it was. Touching the app state makes it build again and work out the stage afresh.
    r.h.app->touch();
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("fine-stage-full")));
    EXPECT_EQ(r.shown("fine-due-f1"), mer::fmtMoney(100000.0, QStringLiteral("IQD")));
    // 30 days are 720 hours, which brings the age to 793 hours, past the doubling limit, so 100000
    // becomes 200000.
    r.t.clock().advance(rt::hours(24 * 30));
    r.h.app->touch();
    r.t.pump();
    EXPECT_EQ(r.shown("fine-stage-doubled"), texts().fineDoubled());
    EXPECT_EQ(r.shown("fine-due-f1"), mer::fmtMoney(200000.0, QStringLiteral("IQD")));
}

TEST(FinesScreen, SheetRefusesAMissingOrZeroAmountThenSaves) {
    FinesRig r;
    r.show(mer::FinesScreen());
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("fines-empty")));
    r.t.tap(find::byKey("fine-add"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.selected(find::byKey("fine-kind-speed")).value_or(false));
    // Nothing typed, zero and letters all get the same message. The sheet stays open after each
    // refusal, so the next round can use the same field.
    for (const char* typed : {"", "0", "abc"}) {
        SCOPED_TRACE(typed);
        r.t.enterText(find::byKey("fine-amount"), QString::fromLatin1(typed));
        r.t.tap(find::byKey("fine-save"));
        r.t.pump();
        EXPECT_EQ(r.t.errorText(find::byKey("fine-amount")), texts().validationRequired());
        EXPECT_TRUE(r.fines().empty());
    }
    r.t.tap(find::byKey("fine-kind-parking"));
    r.t.enterText(find::byKey("fine-amount"), QStringLiteral("25000"));
    r.t.tap(find::byKey("fine-currency-USD"));
    r.t.enterText(find::byKey("fine-place"), QStringLiteral("  Karrada  "));
    // A name of blanks only is stored as no name, while the place above is stored without its
    // outer blanks.
    r.t.enterText(find::byKey("fine-who"), QStringLiteral("   "));
    r.t.tap(find::byKey("fine-save"));
    r.t.pumpAndSettle();
    const auto list = r.fines();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].what, QStringLiteral("parking"));
    EXPECT_EQ(list[0].amount.toDouble(), 25000.0);
    EXPECT_EQ(list[0].currency, QStringLiteral("USD"));
    EXPECT_EQ(list[0].place, QStringLiteral("Karrada"));
    EXPECT_FALSE(list[0].who.has_value());
    EXPECT_TRUE(r.t.exists(find::byKey(QStringLiteral("fine-") + list[0].id)));
}

TEST(FinesScreen, AnUnknownKindAndCurrencyAreEditedAsOtherAndAThirdChip) {
    FinesRig r;
    r.fine("f1", 12, rt::hours(1), "EUR", "drone");
    r.show(mer::FinesScreen());
    r.t.pump();
    r.t.tap(find::byKey("fine-f1"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.selected(find::byKey("fine-kind-other")).value_or(false));
    EXPECT_TRUE(r.t.selected(find::byKey("fine-currency-EUR")).value_or(false));
    EXPECT_TRUE(r.t.exists(find::byKey("fine-currency-IQD")));
    // Deleting from the sheet asks nothing.
    r.t.tap(find::byKey("fine-delete"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.fines().empty());
    EXPECT_TRUE(r.t.exists(find::byKey("fines-empty")));
}

TEST(FinesScreen, PayingStoresTheDueAmountAndTheCostWhenTicked) {
    struct Case {
        const char* name;
        QString typed;
        bool untick;
        double paid;
        bool expense;
    };
    // The fine of 100000 is within its discount hours, so 50000 is due. An empty field falls back
    // to that, a typed 45000 replaces it, and unticking still records the payment but adds no
    // expense.
    const std::vector<Case> cases{
        {"empty amount pays the due", QString(), false, 50000, true},
        {"typed amount", QStringLiteral("45000"), false, 45000, true},
        {"unticked: no cost", QStringLiteral("45000"), true, 45000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh rig, since a payment or cost left from the case before would
        // upset the counts below.
        FinesRig r;
        r.rules(72, 50, 30);
        r.fine("f1", 100000, rt::hours(1));
        r.show(mer::FinesScreen());
        r.t.pump();
        r.t.tap(find::byKey("fine-pay-f1"));
        r.t.pumpAndSettle();
        // The due amount is filled in as bare digits, without the grouping and currency shown on
        // the page.
        EXPECT_EQ(r.t.controller(find::byKey("fine-paid-amount"))->text(), QStringLiteral("50000"));
        // In the first case this wipes the prefilled 50000, so the amount stored there comes from
        // the fallback and not from the field.
        r.t.enterText(find::byKey("fine-paid-amount"), c.typed);
        // The cost box starts out ticked, so one tap turns it off.
        if (c.untick) r.t.tap(find::byKey("fine-paid-cost"));
        r.t.tap(find::byKey("fine-paid-ok"));
        r.t.pumpAndSettle();
        const auto list = r.fines();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].paidOn, r.dayIn(0));
        ASSERT_TRUE(list[0].paidAmount);
        EXPECT_EQ(list[0].paidAmount->toDouble(), c.paid);
        const auto costs = r.owner().expenses().entries(QStringLiteral("v1"));
        ASSERT_EQ(costs.size(), c.expense ? 1u : 0u);
        if (c.expense) {
            EXPECT_EQ(costs[0].category, QStringLiteral("fine"));
            EXPECT_EQ(costs[0].amount.toDouble(), c.paid);
            EXPECT_EQ(costs[0].note, texts().fineSpeed());
        }
        EXPECT_EQ(r.shown("fine-stage-paid"), texts().finePaid());
        // The only fine is paid, so nothing is left to add up and the whole totals part goes away.
        EXPECT_FALSE(r.t.exists(find::byKey("fines-total")));
        EXPECT_FALSE(r.t.exists(find::byKey("fine-pay-f1")));
    }
}

TEST(FinesScreen, CancellingThePaidDialogChangesNothing) {
    FinesRig r;
    r.fine("f1", 100, rt::hours(1));
    r.show(mer::FinesScreen());
    r.t.pump();
    r.t.tap(find::byKey("fine-pay-f1"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("fine-paid-cancel"));
    r.t.pumpAndSettle();
    // Cancelling has to leave both records alone: the fine stays unpaid and no cost is written.
    EXPECT_FALSE(r.fines()[0].paidOn.has_value());
    EXPECT_TRUE(r.owner().expenses().entries(QStringLiteral("v1")).empty());
}

TEST(FinesScreen, TheAinIraqLinkIsASecureStoreSearch) {
    const QUrl url = mer::ainIraqUri();
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.path(), QStringLiteral("/store/search"));
    // QUrlQuery gives the values back decoded, so the Arabic search words can be compared as plain
    // text however the link encodes them.
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("q")), QStringLiteral("عين العراق"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("c")), QStringLiteral("apps"));
}

}  // namespace papers_fines_screen_test
