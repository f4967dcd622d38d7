// Lending the car: handing over, getting back, the report and its lines,
// the drivers card, the fuel gauge, and the pictures of a form left unsaved.
#include "lib/core/carlog/car_book.h"
#include "lib/core/storage/blob_store.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/papers/loan_screens.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/controls/choice.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_loan_screens_test {

using mtest::PapersRig;
using mtest::texts;

// Adds to PapersRig the two ways these tests reach storage around the screens: loan() writes a
// loan straight into the car book without any form, while loans() and blob() read back what a form
// left behind. The records belong to v1, the car PapersRig sets up by default.
struct LoanRig : PapersRig {
    using PapersRig::PapersRig;

    // Both times count back from the rig's current time, so backAgo has to be smaller than ago for
    // the return to fall after the hand-over. With ago 50 hours and backAgo 40, the car was out
    // for 10. Leaving out the last two arguments gives a loan still open.
    mer::Loan loan(const char* id, const char* who, rt::Micros ago, qint64 outKm, std::optional<qint64> backKm = std::nullopt,
                   std::optional<rt::Micros> backAgo = std::nullopt) {
        mer::Loan l;
        l.id = QString::fromLatin1(id);
        l.who = QString::fromUtf8(who);
        l.outAt = t.clock().now() - ago;
        l.outKm = outKm;
        if (backAgo) l.backAt = t.clock().now() - *backAgo;
        l.backKm = backKm;
        // The write is finished before loan() returns, so a screen shown afterwards finds the
        // record in the book.
        h.run(h.features->book().put(mer::CarEntry{l.id, QStringLiteral("v1"), QStringLiteral("loan"), l.toData()}));
        return l;
    }
    std::vector<mer::Loan> loans() { return h.features->book().loans(QStringLiteral("v1")); }
    std::optional<QByteArray> blob(const QString& key) { return h.run(h.blobs.read(key)); }
    // Calls the slider's handler directly instead of dragging, so the exact value reaches the
    // form. The pump afterwards rebuilds the caption that tests read next.
    void setSlider(const char* key, double v) {
        t.widget<tk::Slider>(find::byKey(QString::fromLatin1(key))).args.onChanged(v);
        t.pump();
    }
};

TEST(LoanScreens, HandOverThenGetBackThenReport) {
    LoanRig r;
    r.show(mer::LoanScreen());
    r.t.pump();
    r.t.tap(find::byKey("loan-out"));
    r.t.pumpAndSettle();
    // Nothing typed: both required fields say so and nothing is saved.
    r.t.enterText(find::byKey("loan-km"), QString());
    r.t.tap(find::byKey("loan-save"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.errorText(find::byKey("loan-who")), texts().validationRequired());
    EXPECT_EQ(r.t.errorText(find::byKey("loan-km")), texts().validationRequired());
    EXPECT_TRUE(r.loans().empty());

    r.t.enterText(find::byKey("loan-who"), QStringLiteral("  Ahmed  "));
    r.t.enterText(find::byKey("loan-km"), QStringLiteral("120400"));
    EXPECT_EQ(r.t.text(find::byKey("loan-fuel-caption")), texts().gaugeUnset());
    r.setSlider("loan-fuel", 37.5);  // half away from zero
    EXPECT_EQ(r.t.text(find::byKey("loan-fuel-caption")), texts().gaugeValue(38));
    r.t.tap(find::byKey("loan-save"));
    r.t.pumpAndSettle();
    auto loans = r.loans();
    ASSERT_EQ(loans.size(), 1u);
    // The spaces typed around the name are not stored.
    EXPECT_EQ(loans[0].who, QStringLiteral("Ahmed"));
    EXPECT_EQ(loans[0].outKm, 120400);
    EXPECT_EQ(loans[0].outFuel, 38);
    // The form makes the id itself, so it has to be read from the book before the keys of this
    // loan's widgets can be built.
    const QString id = loans[0].id;
    ASSERT_TRUE(r.t.exists(find::byKey(QStringLiteral("loan-open-") + id)));
    // While a loan is open, the button for another hand-over is gone. It is back at the end of
    // this test, once the car has been returned.
    EXPECT_FALSE(r.t.exists(find::byKey("loan-out")));

    // Back below the hand-over reading is refused; the same reading is fine.
    r.t.tap(find::byKey(QStringLiteral("loan-back-") + id));
    r.t.pumpAndSettle();
    r.t.enterText(find::byKey("loan-back-km"), QStringLiteral("120399"));
    r.t.tap(find::byKey("loan-back-save"));
    r.t.pumpAndSettle();
    // The message names the hand-over reading with its thousands separated: 120400 appears as
    // 120,400.
    EXPECT_EQ(r.t.errorText(find::byKey("loan-back-km")), texts().loanKmLess(QStringLiteral("120,400")));
    // A refused return must leave the stored loan open, not half closed.
    EXPECT_FALSE(r.loans()[0].backAt.has_value());
    r.t.clock().advance(rt::hours(3));
    r.t.enterText(find::byKey("loan-back-km"), QStringLiteral("120400"));
    r.t.tap(find::byKey("loan-back-save"));
    r.t.pumpAndSettle();
    loans = r.loans();
    ASSERT_TRUE(loans[0].backAt.has_value());
    EXPECT_EQ(loans[0].backKm, 120400);
    EXPECT_FALSE(loans[0].backFuel.has_value());  // the slider never moved
    // The report replaced the form: back leads to the hand-over page.
    ASSERT_TRUE(r.t.exists(find::byKey("loan-report")));
    EXPECT_EQ(r.t.text(find::byKey("loan-line-0")), texts().loanLineWho(QStringLiteral("Ahmed")));
    // The distance is the return reading less the hand-over one, here 120400 - 120400 = 0. The
    // literal English text relies on the rig's default language.
    EXPECT_TRUE(r.t.text(find::byKey("loan-line-3")).startsWith(QStringLiteral("Drove 0 km")));
    r.t.tap(find::byKey("loan-share"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.fakes->share->texts.size(), 1);
    EXPECT_TRUE(r.fakes->share->texts[0].contains(texts().loanEstimateNote()));
    r.t.back();
    r.t.pumpAndSettle();
    // Once closed, the loan is listed under "loan-" plus its id instead of "loan-open-" plus its
    // id.
    EXPECT_TRUE(r.t.exists(find::byKey(QStringLiteral("loan-") + id)));
    EXPECT_TRUE(r.t.exists(find::byKey("loan-out")));
}

// Two phones sharing the car each handed it over: both loans show as out.
TEST(LoanScreens, TwoOpenLoansAreBothShown) {
    LoanRig r;
    r.loan("older", "Sara", rt::hours(5), 1000);
    r.loan("newer", "Omar", rt::hours(1), 1010);
    r.loan("done", "Ali", rt::hours(50), 900, 950, rt::hours(40));
    r.show(mer::LoanScreen());
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("loan-open-older")));
    EXPECT_TRUE(r.t.exists(find::byKey("loan-open-newer")));
    EXPECT_TRUE(r.t.exists(find::byKey("loan-done")));
    // Keys match in full, so this does not hit "loan-open-older". It checks that an open loan is
    // not listed a second time among the finished ones.
    EXPECT_FALSE(r.t.exists(find::byKey("loan-older")));
    // 950 - 900 = 50 km driven.
    EXPECT_EQ(r.t.text(find::byKey("loan-km-done")), texts().unitKm(QStringLiteral("50")));
    EXPECT_TRUE(r.t.exists(find::byKey("loan-drivers")));
}

// The form's id is made when it opens; pictures of a form left without
// saving are removed, those of a saved loan stay.
TEST(LoanScreens, PicturesOfAnAbandonedHandOverAreRemoved) {
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "left");
        // A new rig for each pass keeps the book and the picture store of one pass out of the
        // other's checks.
        LoanRig r;
        r.fakes->pictures->nextBytes = mtest::paperPng(qRgb(9, 90, 200));
        r.show(mer::LoanScreen());
        r.t.pump();
        r.t.tap(find::byKey("loan-out"));
        r.t.pumpAndSettle();
        const auto strip = find::byType<mer::PhotoStrip>();
        // The id inside the key is new each time the form opens, so the key is read from the strip
        // on screen instead of being written out here.
        const QString prefix = r.t.widget<mer::PhotoStrip>(strip).args.storeKey;
        ASSERT_TRUE(prefix.startsWith(QStringLiteral("loan-")) && prefix.endsWith(QStringLiteral("-out")));
        r.t.tap(find::byKey(QStringLiteral("photo-add-") + prefix));
        r.t.pumpAndSettle();
        // The picture must be in the store before the form is left. Otherwise the unsaved pass
        // would succeed without anything having been removed.
        ASSERT_TRUE(r.blob(mer::photoSlot(prefix, 0)).value_or(QByteArray()).size() > 0);
        if (save) {
            r.t.enterText(find::byKey("loan-who"), QStringLiteral("Ahmed"));
            r.t.enterText(find::byKey("loan-km"), QStringLiteral("5"));
            r.t.tap(find::byKey("loan-save"));
        } else {
            r.t.back();
        }
        r.t.pumpAndSettle();
        // A missing blob and an empty one both count as no picture, through value_or.
        EXPECT_EQ(r.blob(mer::photoSlot(prefix, 0)).value_or(QByteArray()).size() > 0, save);
        EXPECT_EQ(r.loans().size(), save ? 1u : 0u);
    }
}

// An id holding slashes and dots must not stop the report from opening; only the picture strip is
// left out.
TEST(LoanScreens, ALoanWhoseIdNamesNoBlobHasNoPictures) {
    LoanRig r;
    const mer::Loan l = r.loan("x/../y", "Sara", rt::hours(5), 1000, 1100, rt::hours(1));
    r.show(mer::LoanReportScreen(l));
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("loan-report")));
    EXPECT_FALSE(r.t.exists(find::byType<mer::PhotoStrip>()));
}

TEST(LoanScreens, FuelGaugeStepsAreEighthsRoundedHalfAway) {
    // Declared before the rig so that it outlives the widgets whose handler writes to it by
    // reference.
    std::optional<qint64> got;
    LoanRig r;
    r.show(tk::Scaffold({.body = mer::FuelGauge({.value = std::nullopt, .onChanged = [&](qint64 v) { got = v; }, .sliderKey = QStringLiteral("g")})}));
    r.t.pump();
    // An unset gauge still rests its slider at 50, so the position alone does not tell whether a
    // level was chosen.
    EXPECT_EQ(r.t.widget<tk::Slider>(find::byKey("g")).args.value, 50.0);
    EXPECT_EQ(r.t.widget<tk::Slider>(find::byKey("g")).args.divisions, 8);
    // Eight divisions of 0 to 100 are 12.5 apart. The values 12.5 and 62.5 are the telling ones:
    // rounding halves to even would give 12 and 62, while 13 and 63 are expected.
    const std::vector<std::pair<double, qint64>> steps{{0, 0}, {12.5, 13}, {25, 25}, {37.5, 38}, {62.5, 63}, {87.5, 88}, {100, 100}};
    for (const auto& [at, level] : steps) {
        r.t.widget<tk::Slider>(find::byKey("g")).args.onChanged(at);
        EXPECT_EQ(got, level) << at;
    }
}

}  // namespace papers_loan_screens_test
