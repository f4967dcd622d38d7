// Whole numbers worked out from figures that come from outside: the checked
// conversion and arithmetic, and every figure of the program built on them,
// fed the extremes a file, the service or a typed field can hold. Run under
// the sanitizers, a wrapped sum or a cast of a real past the range fails
// here; a figure out of range is absent.
#include "lib/core/base/checked_math.h"
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/figures/driver_totals.h"
#include "lib/core/carlog/figures/tank_log.h"
#include "lib/core/carlog/figures/travel_plan.h"
#include "lib/core/carlog/home_cards.h"
#include "lib/core/carlog/owner/notice_text.h"
#include "lib/core/shifts/shift.h"
#include "lib/core/store/shop_records.h"
#include "runtime/time.h"
#include "tests/core/owner/owner_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace checked_math_cases {

using namespace mer;

// The two ends are not mirror images: kMin is -2^63 but kMax is 2^63 - 1. That is why negating
// kMin, or subtracting it from 0, has no qint64 result in the cases below.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A table of a real, a rounding rule and the whole number expected. The edges matter most: a
// double cannot hold 2^63 - 1, and double(kMax) becomes 2^63, so an upper bound has to exclude
// that value, while -2^63 is exact and has to be accepted.
TEST(CheckedMath, RealsMadeWholeWithinTheRangeOnly) {
    struct Case {
        double value;
        Rounding how;
        std::optional<qint64> whole;
    };
    // Nearest takes halves away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even
    // would give 2 and -2.
    const Case cases[] = {
        {2.5, Rounding::nearest, 3},
        {-2.5, Rounding::nearest, -3},
        {2.1, Rounding::up, 3},
        {-2.1, Rounding::down, -3},
        {-2.9, Rounding::towardZero, -2},
        {3.2e301, Rounding::up, std::nullopt},
        {-1e300, Rounding::nearest, std::nullopt},
        {9223372036854775808.0, Rounding::nearest, std::nullopt},  // 2^63
        {-9223372036854775808.0, Rounding::nearest, kMin},
        {9223372036854774784.0, Rounding::nearest, 9223372036854774784},  // the last real below 2^63
        {kInf, Rounding::up, std::nullopt},
        {-kInf, Rounding::down, std::nullopt},
        {kNaN, Rounding::nearest, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(realToWhole(c.value, c.how), c.whole) << c.value;
}

TEST(CheckedMath, SumsDifferencesAndProductsThatDoNotFitAreAbsent) {
    // A sum that lands exactly on the bound still fits, so it has to be present; the next line is
    // one step further and absent.
    EXPECT_EQ(checkedAdd(kMax - 1, 1), kMax);
    EXPECT_EQ(checkedAdd(kMax, 1), std::nullopt);
    EXPECT_EQ(checkedAdd(kMin, -1), std::nullopt);
    EXPECT_EQ(checkedSub(kMax, kMin), std::nullopt);
    // Minus kMin is 2^63, one more than kMax, so this is absent although one operand is 0. The
    // product of kMin and -1 below is the same number.
    EXPECT_EQ(checkedSub(0, kMin), std::nullopt);
    EXPECT_EQ(checkedSub(-5, 7), -12);
    EXPECT_EQ(checkedMul(qint64(1) << 62, 2), std::nullopt);
    EXPECT_EQ(checkedMul(kMin, -1), std::nullopt);
    EXPECT_EQ(checkedMul(-3, 7), -21);
}

// A loan whose figures all fit a qint64 while their differences do not: the odometer runs from
// kMin + 5 to kMax, a span of 2^64 - 6, and the two fuel figures lie 2^64 - 1 apart.
Loan wideLoan() {
    Loan l;
    l.who = QStringLiteral("B");
    l.outAt = rt::utcTime(2025, 5, 1);
    l.backAt = rt::utcTime(2025, 5, 3);
    l.outKm = kMin + 5;
    l.backKm = kMax;
    l.outFuel = kMax;
    l.backFuel = kMin;
    return l;
}

// The day, currency and income are the same for each call, so that results differ by the odometer
// readings alone.
WorkDay wideDay(std::optional<qint64> start, std::optional<qint64> end) {
    WorkDay d;
    d.day = QStringLiteral("2025-05-01");
    d.currency = QStringLiteral("IQD");
    d.income = Num(qint64(1000));
    d.startKm = start;
    d.endKm = end;
    return d;
}

Tank tankOf(double liters) {
    Tank t;
    t.km = 100;
    t.liters = liters;
    return t;
}

// Each site of the program that works a whole number out of an outside
// figure, at the figure that used to wrap or to reach undefined behaviour.
TEST(CheckedMath, FiguresFromOutsideOutOfRangeAreAbsent) {
    // The check returns void because gtest's ASSERT macros need that. A failed ASSERT then leaves
    // its own lambda and the loop goes on to the next site.
    struct Site {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Site> sites{
        {"travel: a tank of 1e-300 litres", [] {
             // 150 km at 8 per 100 km is 12 litres, and 12 / 1e-300 is 1.2e301 tanks. Only the
             // count of tanks is lost; the litres it came from must still be there.
             TravelInput in;
             in.km = 150;
             in.per100 = 8;
             in.tankLiters = Num(1e-300);
             const TravelPlan p = planTravel(in);
             EXPECT_TRUE(p.liters);
             EXPECT_EQ(p.tanks, std::nullopt);
         }},
        {"travel: a fuel price of 1e300", [] {
             // The same 12 litres at 1e300 each cost 1.2e301, far past kMax.
             TravelInput in;
             in.km = 150;
             in.per100 = 8;
             in.pricePerLiter = 1e300;
             EXPECT_EQ(planTravel(in).fuelCost, std::nullopt);
         }},
        {"travel: an odometer at the top of the range", [] {
             // The trip would end at kMax - 10 + 150, which does not fit. The reminder falls due 5
             // km after the start, so it must be listed even though the end cannot be worked out.
             TravelInput in;
             in.km = 150;
             in.odometerKm = kMax - 10;
             Reminder r;
             r.id = QStringLiteral("oil");
             r.state = QStringLiteral("upcoming");
             r.dueKm = kMax - 5;
             in.reminders = {r};
             EXPECT_EQ(planTravel(in).reminders.size(), 1u);
         }},
        {"loan: kilometres and fuel from the range's two ends", [] {
             // The whole figures are absent one by one, not the summary as a whole: the litres by
             // the gauge must still be present, and finite.
             const std::optional<LoanSummary> s = loanSummary(wideLoan(), {}, Num(qint64(60)));
             ASSERT_TRUE(s);
             EXPECT_EQ(s->km, std::nullopt);
             EXPECT_EQ(s->liters, std::nullopt);
             ASSERT_TRUE(s->gaugeLiters);
             EXPECT_TRUE(std::isfinite(*s->gaugeLiters));
             EXPECT_EQ(wideLoan().km(), std::nullopt);
         }},
        {"drivers: a loan from the range's two ends", [] {
             // A total above 1e19 is past kMax, about 9.22e18, so this figure cannot be held as a
             // qint64. The loan's span of about 1.84e19 km is to be counted, not dropped.
             const std::vector<DriverTotal> t = driverTotals({wideLoan()}, {}, QStringLiteral("M"));
             ASSERT_EQ(t.size(), 1u);
             EXPECT_GT(t[0].km, 1e19);
         }},
        {"work days: kilometres that do not fit", [] {
             // The span here is 2^64 - 2, which would wrap to -2. From 0 to kMax, on the next
             // line, is the longest span that fits.
             EXPECT_EQ(wideDay(kMin + 1, kMax).km(), std::nullopt);
             EXPECT_EQ(wideDay(0, kMax).km(), kMax);
             // The first day brings the sum to kMax, the second would overflow it and the third
             // has no kilometres of its own. So one day counts towards the kilometres, while all
             // three count as days worked.
             const std::optional<WorkSummary> s = workSummary({wideDay(0, kMax), wideDay(0, kMax), wideDay(kMin + 1, kMax)}, QStringLiteral("IQD"), 60, 20);
             ASSERT_TRUE(s);
             EXPECT_EQ(s->km, kMax);
             EXPECT_EQ(s->daysWithKm, 1);
             EXPECT_EQ(s->days, 3);
         }},
        {"work reports: hours of 1e300 and 1e15, odometers at the ends", [] {
             // Hours too large for the report's duration are left out, so the 2 hours of the last
             // day remain. The kilometres of the first day still count, though its hours do not.
             WorkDayFigures huge{.day = "2025-05-01", .income = 40, .currency = "IQD", .startKm = kMin + 1, .endKm = kMax, .hours = 1e300};
             WorkDayFigures many{.day = "2025-05-02", .income = 40, .currency = "IQD", .hours = 1e15};
             WorkDayFigures two{.day = "2025-05-03", .income = 40, .currency = "IQD", .hours = 2};
             const std::vector<WorkReport> r = workReports({}, rt::utcTime(2025, 5, 4), {huge, many, two});
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(r[0].worked, std::chrono::hours(2));
             EXPECT_GT(r[0].km, 1e19);
         }},
        {"home: a month total of 1e300", [] {
             // The bound applies to the number of millions, not to the input: 9e24 is 9e18
             // millions and fits, while -9.3e24 is -9.3e18 millions and lies below kMin.
             EXPECT_EQ(compactNumberText(1e300), std::nullopt);
             EXPECT_EQ(compactNumberText(-9.3e24), std::nullopt);
             EXPECT_EQ(compactNumberText(kNaN), std::nullopt);
             EXPECT_EQ(compactNumberText(kInf), std::nullopt);
             EXPECT_EQ(compactNumberText(9e24), QStringLiteral("9000000000000000000M"));
         }},
        {"home: tyres fitted at the bottom of the range", [] {
             EXPECT_EQ(kmOnTyres(kMax, kMin), std::nullopt);
             EXPECT_EQ(kmOnTyres(kMin, 1), std::nullopt);  // would wrap round to the top
             EXPECT_EQ(kmOnTyres(61250, 40000), 21250);
             // An odometer below the reading at fitting gives absent, not a negative distance.
             EXPECT_EQ(kmOnTyres(40000, 61250), std::nullopt);
             EXPECT_EQ(kmOnTyres(std::nullopt, 0), std::nullopt);
         }},
        {"tanks: a usual consumption of 1e-300", [] { EXPECT_EQ(againstUsual(tankOf(9), 1e-300), std::nullopt); }},
        {"store: a price far below what it was", [] {
             // Against a former price of 1 the percentage is about 9.2e20 and does not fit.
             // Against kMax the difference of the prices, 2^64 - 1, does not fit either, but the
             // percentage does and must come out as 200.
             ShopProduct p;
             p.wasPrice = 1;
             p.price = kMin;
             EXPECT_EQ(p.percentOff(), std::nullopt);
             p.wasPrice = kMax;
             p.price = kMin;
             EXPECT_EQ(p.percentOff(), 200);
             p.wasPrice = 200;
             p.price = 150;
             EXPECT_EQ(p.percentOff(), 25);
         }},
        {"notices: a consumption of 1e300 percent", [] {
             // A text has no place for an absent figure, so here the value out of range raises
             // NoticeUnwritable in place of a notice.
             PlannedNotice n;
             n.kind = QStringLiteral("consumption");
             n.vehicleId = QStringLiteral("v1");
             n.day = QStringLiteral("2025-06-14");
             n.value = 1e300;
             EXPECT_THROW(writeNotice(otest::TableWords(l10n::Lang::en), {}, n), NoticeUnwritable);
         }},
    };
    for (const Site& s : sites) {
        SCOPED_TRACE(s.name);
        s.check();
    }
}

}  // namespace checked_math_cases
