// The tyre size comparison: the figures of a worked change, the limits that
// hide lines, what is kept per car, and the fuel measured around the fitting.
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/figures/tyre_size.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/papers/tyre_fit_screen.h"
#include "runtime/numbers.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_tyre_fit_screen_test {

using mer::ltrIsolate;
using mtest::PapersRig;
using mtest::texts;

// Drives the tyre size screen through its text fields and compares the lines it shows with worked
// figures. Each test builds its own rig, mounts the screen, types sizes with the helper below and
// reads lines back by key. Expected texts come from the same localized strings the screen uses, so
// the checks pin the numbers rather than the wording. What is typed lands in the rig's key-value
// store under the car's id, which the reopening test reads directly. The last test stores
// full-tank fills before mounting, because the measured use comes from them and the day picked as
// the fitting day.
QString lit(const char* s) { return QString::fromUtf8(s); }
QString shown(PapersRig& r, const char* key) { return r.t.text(find::byKey(lit(key))); }

// Fills both fields before the pump, so the checks that follow see the screen rebuilt for the
// finished pair. Calling it again replaces the earlier sizes.
void typeSizes(PapersRig& r, const char* oldSize, const char* newSize) {
    r.t.enterText(find::byKey("tf-old"), lit(oldSize));
    r.t.enterText(find::byKey("tf-new"), lit(newSize));
    r.t.pump();
}

// The diameters behind the figures: 265/70R17 is 17 × 25.4 + 2 × 0.70 × 265 = 802.8 mm, and
// 285/75R17 is 431.8 + 2 × 0.75 × 285 = 859.3 mm. The ratio 859.3 / 802.8 = 1.0704 drives the
// percent, speed, distance, engine speed and axle lines.
TEST(TyreFitScreen, ABiggerSizeWithItsAxleFigures) {
    PapersRig r;
    r.show(mer::TyreFitScreen());
    r.t.pump();
    EXPECT_FALSE(r.t.exists(find::byKey("tf-percent")));
    typeSizes(r, "265/70r17", "285/75R17");
    EXPECT_EQ(r.t.controller(find::byKey("tf-old"))->text(), lit("265/70R17"));  // capitals as typed
    ASSERT_TRUE(r.t.exists(find::byKey("tf-much")));
    EXPECT_EQ(shown(r, "tf-percent"), texts().tfBigger(lit("7.0")));
    // True values for a shown 100 and a shown 1,000: both are multiplied by 1.0704.
    EXPECT_EQ(shown(r, "tf-speed"), texts().tfSpeed(ltrIsolate(lit("107.0"))));
    EXPECT_EQ(shown(r, "tf-mer"), texts().tfMer(ltrIsolate(lit("1,070"))));
    // Fewer turns for the same road: 1 / 1.0704 − 1 = −6.6%. The expected text uses the real minus
    // sign U+2212, so an ASCII hyphen would fail here.
    EXPECT_EQ(shown(r, "tf-rpm"), texts().tfRpm(ltrIsolate(lit("\u22126.6%"))));
    // The axle rises by half the growth in diameter: (859.3 − 802.8) / 2 = 28.25, shown as +28.
    // The width line is simply 285 − 265.
    EXPECT_EQ(shown(r, "tf-lift"), texts().tfLift(ltrIsolate(lit("+28"))));
    EXPECT_EQ(shown(r, "tf-wide"), texts().tfWide(ltrIsolate(lit("+20"))));

    r.t.enterText(find::byKey("tf-axle"), lit("4.10"));
    r.t.pump();
    // The ratio that brings back the old gearing is 4.10 × 1.0704 = 4.39. The near line then names
    // one ratio on each side of it, 4.30 and 4.56.
    EXPECT_EQ(shown(r, "tf-want"), texts().tfAxleWant(ltrIsolate(lit("4.39"))));
    EXPECT_EQ(shown(r, "tf-near"), texts().tfAxleNear(ltrIsolate(lit("4.30 · 4.56"))));
    // The opposite direction: with the axle left alone, the bigger tyre makes 4.10 feel like 4.10
    // / 1.0704 = 3.83.
    EXPECT_TRUE(r.t.exists(find::text(texts().tfAxleFeels(ltrIsolate(lit("3.83"))))));
    // Engine speeds at 100 km/h in direct drive. The old tyre turns 1,666.7 m/min / (π × 0.8028 m)
    // = 660.8 times a minute, and × 4.10 gives 2,709. The new tyre gives 2,709 / 1.0704 = 2,531,
    // and with a 4.30 axle 617.4 × 4.30 = 2,655.
    const QString rpms = texts().tfRpmAt(ltrIsolate(lit("2,709")), ltrIsolate(lit("2,531")), ltrIsolate(lit("2,655")), ltrIsolate(lit("4.30")));
    EXPECT_EQ(shown(r, "tf-rpms"), rpms);
    // A gear of zero or none counts as direct drive.
    for (const char* gear : {"0", ""}) {
        r.t.enterText(find::byKey("tf-gear"), lit(gear));
        r.t.pump();
        EXPECT_EQ(shown(r, "tf-rpms"), rpms) << gear;
    }
}

// Equal sizes give a ratio of exactly 1, so the figures must be neutral: no sign before the zeros,
// and no width line at all instead of a zero one.
TEST(TyreFitScreen, SameSizeAndTheLimitsThatHideLines) {
    PapersRig r;
    r.show(mer::TyreFitScreen());
    r.t.pump();
    typeSizes(r, "265/70R17", "265/70R17");
    ASSERT_TRUE(r.t.exists(find::byKey("tf-ok")));
    EXPECT_EQ(shown(r, "tf-percent"), texts().tfSame());
    EXPECT_EQ(shown(r, "tf-speed"), texts().tfSpeed(ltrIsolate(lit("100.0"))));
    EXPECT_EQ(shown(r, "tf-mer"), texts().tfMer(ltrIsolate(lit("1,000"))));
    EXPECT_EQ(shown(r, "tf-rpm"), texts().tfRpm(ltrIsolate(lit("0.0%"))));
    EXPECT_EQ(shown(r, "tf-lift"), texts().tfLift(ltrIsolate(lit("0"))));
    EXPECT_FALSE(r.t.exists(find::byKey("tf-wide")));

    struct Case {
        const char* axle;
        bool shown;
    };
    // The axle ratio counts from 2 to 8 with both ends included. The values just outside, 1.99 and
    // 8.01, and text that is no number hide the line.
    for (const Case& c : {Case{"1.99", false}, Case{"2", true}, Case{"8", true}, Case{"8.01", false}, Case{"x", false}}) {
        r.t.enterText(find::byKey("tf-axle"), lit(c.axle));
        r.t.pump();
        EXPECT_EQ(r.t.exists(find::byKey("tf-want")), c.shown) << c.axle;
    }
    r.t.enterText(find::byKey("tf-l"), lit("12"));
    r.t.pump();
    // With a ratio of 1 the real use equals the typed use, so this pins the one-decimal format: 12
    // becomes 12.0.
    EXPECT_EQ(shown(r, "tf-real"), texts().tfFuelReal(ltrIsolate(lit("12.0"))));
    // Zero use is treated as nothing entered, and the line goes away instead of showing 0.0.
    r.t.enterText(find::byKey("tf-l"), lit("0"));
    r.t.pump();
    EXPECT_FALSE(r.t.exists(find::byKey("tf-real")));
}

// An unreadable size is flagged only once it is longer than five characters,
// and no result shows until both sizes read.
TEST(TyreFitScreen, AnUnreadableSizeIsFlaggedAndHidesTheResults) {
    PapersRig r;
    r.show(mer::TyreFitScreen());
    r.t.pump();
    // Five characters count as still being typed: no warning yet, but no results either. The sixth
    // character below brings the warning.
    typeSizes(r, "265/70R17", "ABCDE");
    EXPECT_FALSE(r.t.exists(find::text(texts().tfBad())));
    EXPECT_FALSE(r.t.exists(find::byKey("tf-percent")));
    typeSizes(r, "265/70R17", "ABCDEF");
    // Exactly one warning: the old size is readable, so just the new field may be flagged.
    EXPECT_EQ(r.t.count(find::text(texts().tfBad())), 1);
    EXPECT_FALSE(r.t.exists(find::byKey("tf-percent")));
    // Arabic-Indic digits are read as Latin ones.
    typeSizes(r, "265/70R17", "٢٨٥/٧٥R17");
    // The field's own text is rewritten with Latin digits; the conversion is not limited to the
    // value used for the sums.
    EXPECT_EQ(r.t.controller(find::byKey("tf-new"))->text(), lit("285/75R17"));
    EXPECT_FALSE(r.t.exists(find::text(texts().tfBad())));
    EXPECT_TRUE(r.t.exists(find::byKey("tf-much")));
}

// Everything typed is kept under the car; a bad stored value falls back.
TEST(TyreFitScreen, ReopeningRestoresWhatWasTyped) {
    PapersRig r;
    // The clock is fixed in June so that the day picked below, 10 March 2025, lies in the past
    // whenever the test runs.
    r.t.clock().setNow(rt::localTime(2025, 6, 1, 12));
    r.show(mer::TyreFitScreen());
    r.t.pump();
    typeSizes(r, "265/70R17", "285/75R17");
    EXPECT_EQ(r.t.controller(find::byKey("tf-gear"))->text(), lit("1.00"));
    r.t.enterText(find::byKey("tf-l"), lit("14.5"));
    r.t.enterText(find::byKey("tf-axle"), lit("4.10"));
    // The trailing space is deliberate: the stored gear below is "0.85" without it.
    r.t.enterText(find::byKey("tf-gear"), lit("0.85 "));
    r.t.pump();
    // The question about the odometer appears once a fitting day has been picked; before that
    // there is nothing for it to refer to.
    EXPECT_FALSE(r.t.exists(find::byKey("tf-set")));
    r.t.tap(find::byKey("tf-fitted"));
    r.t.pumpAndSettle();
    pickDate(r.t, QDate(2025, 3, 10));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("tf-set"));
    r.t.pumpAndSettle();
    const auto kept = r.h.kv.getJson(lit("tyrefit.v1"));
    ASSERT_TRUE(kept);
    // Compares the whole dump, so names, key order and types are all pinned. The numbers stay
    // strings as typed, the day is an ISO date, and just the odometer answer is a boolean. A
    // change here also affects what cars already have stored.
    EXPECT_EQ(kept->dump(), R"({"old":"265/70R17","new":"285/75R17","l":"14.5","axle":"4.10","gear":"0.85","on":"2025-03-10","set":true})");

    // Mounting an empty box in between takes the old screen down, so the next one must start from
    // the store and not from state left in the tree.
    r.show(tk::SizedBox({}));
    r.show(mer::TyreFitScreen());
    r.t.pump();
    EXPECT_EQ(r.t.controller(find::byKey("tf-new"))->text(), lit("285/75R17"));
    EXPECT_EQ(r.t.controller(find::byKey("tf-l"))->text(), lit("14.5"));
    EXPECT_EQ(r.t.controller(find::byKey("tf-gear"))->text(), lit("0.85"));
    EXPECT_TRUE(r.t.exists(find::text(mer::fmtCalendarDay(lit("en"), {2025, 3, 10}))));
    EXPECT_TRUE(r.t.exists(find::byKey("tf-set")));
    // No fills are saved in this test, so a fitting day alone leads to the too-few line instead of
    // a measured one.
    EXPECT_TRUE(r.t.exists(find::byKey("tf-few")));

    // A stored value of another kind gives the defaults.
    r.h.run(r.h.kv.setJson(lit("tyrefit.v1"), rt::Json::array({1, 2})));
    r.show(tk::SizedBox({}));
    r.show(mer::TyreFitScreen());
    r.t.pump();
    // An array where an object is expected must not break the screen: it opens with empty sizes.
    // The gear is back at 1.00 and the fitting button shows its label in place of a day.
    EXPECT_EQ(r.t.controller(find::byKey("tf-old"))->text(), QString());
    typeSizes(r, "265/70R17", "285/75R17");
    EXPECT_EQ(r.t.controller(find::byKey("tf-gear"))->text(), lit("1.00"));
    EXPECT_EQ(r.t.text(find::byKey("tf-fitted")), texts().tfFitted());
}

TEST(TyreFitScreen, WithoutACarTheStateIsKeptUnderNoneAndNothingIsMeasured) {
    // The second argument leaves the rig without a car. The sizes are still compared and kept, but
    // under "tyrefit.none", and the fitting day and its fuel lines are absent because there is no
    // car whose fills could be read.
    PapersRig r("en", false);
    r.show(mer::TyreFitScreen());
    r.t.pump();
    typeSizes(r, "265/70R17", "285/75R17");
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("tf-fitted")));
    EXPECT_FALSE(r.t.exists(find::byKey("tf-few")));
    const auto kept = r.h.kv.getJson(lit("tyrefit.none"));
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["new"], "285/75R17");
}

// A full-tank fuel expense for car v1. The id is made from the odometer reading, so fills in one
// list need different readings. The amount is the same for all of them, as these tests look at
// litres and distance.
mer::Expense fullTank(const char* day, qint64 km, double liters) {
    mer::Expense e;
    e.id = QString::number(km);
    e.vehicleId = lit("v1");
    e.spentOn = lit(day);
    e.category = lit("fuel");
    e.currency = lit("IQD");
    e.amount = mer::Num(qint64(1000));
    e.odometerKm = km;
    e.liters = mer::Num(liters);
    e.fullTank = true;
    return e;
}

TEST(TyreFitScreen, FillsAroundTheFittingDayGiveTheMeasuredUse) {
    PapersRig r;
    r.t.clock().setNow(rt::localTime(2025, 6, 1, 12));
    // Three fills on each side of 10 March, 500 km apart. Before the change each 500 km takes 30
    // litres, 6.0 per 100 km; after it 35 litres, 7.0 per 100 km by the odometer. The bigger tyre
    // covers about 7% more road than the odometer counts, so the corrected use after the change is
    // lower than 7.0.
    std::vector<mer::Expense> fills{fullTank("2025-02-01", 10000, 40), fullTank("2025-02-10", 10500, 30), fullTank("2025-02-20", 11000, 30),
                                    fullTank("2025-03-20", 11500, 35), fullTank("2025-03-30", 12000, 35),
                                    fullTank("2025-04-10", 12500, 35)};
    r.h.run(r.owner().expenses().saveAll(lit("v1"), fills));
    r.show(mer::TyreFitScreen());
    r.t.pump();
    typeSizes(r, "265/70R17", "285/75R17");
    r.t.tap(find::byKey("tf-fitted"));
    r.t.pumpAndSettle();
    pickDate(r.t, QDate(2025, 3, 10));
    r.t.pumpAndSettle();
    const mer::TyreChange change{*mer::TyreSize::parse(lit("265/70R17")), *mer::TyreSize::parse(lit("285/75R17"))};
    // The expected values come from the same calculation the screen relies on. The test therefore
    // checks that stored fills, sizes and day reach it and are formatted properly, not the
    // arithmetic itself. The last argument says whether the odometer was set for the new size.
    const auto fuel = mer::measuredFuel(fills, change, {2025, 3, 10}, false);
    ASSERT_TRUE(fuel);
    // The change is after / before − 1 in percent with one decimal. A plus is put in front just
    // for a rise.
    const QString change1 = ltrIsolate((fuel->after > fuel->before ? lit("+") : QString()) +
                                       rt::formatFixed((fuel->after / fuel->before - 1) * 100, 1) + lit("%"));
    EXPECT_EQ(shown(r, "tf-measured"),
              texts().tfMeasured(ltrIsolate(rt::formatFixed(fuel->before, 1)), ltrIsolate(rt::formatFixed(fuel->after, 1)), change1));
    EXPECT_TRUE(r.t.exists(find::text(texts().tfMeasuredFrom(QString::number(fuel->beforeTanks), QString::number(fuel->afterTanks)))));
    // Saying the odometer was set counts the distance after as real.
    r.t.tap(find::byKey("tf-set"));
    r.t.pumpAndSettle();
    const auto set = mer::measuredFuel(fills, change, {2025, 3, 10}, true);
    // The two answers must differ, otherwise the odometer switch would have no effect on the
    // distance used.
    EXPECT_NE(set->after, fuel->after);
    EXPECT_TRUE(r.t.exists(find::textContaining(rt::formatFixed(set->after, 1))));
}

}  // namespace papers_tyre_fit_screen_test
