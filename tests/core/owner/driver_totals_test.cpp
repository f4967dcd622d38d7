// Kilometres per driver, loan summaries and work days.
#include "lib/core/carlog/figures/driver_totals.h"

#include <gtest/gtest.h>

namespace {

using mer::Num;

// Every moment in this file is local time in May 2025, noon unless an hour is given.
rt::Instant at(int day, int hour = 12) { return rt::localAt({2025, 5, day}, hour); }

// Start and end are the same instant, so the start alone decides whether a trip falls within a
// loan. Without a driver the field stays unset, and the totals then count the trip under the name
// passed as me.
mer::Trip trip(rt::Instant start, double km, std::optional<const char*> driver = std::nullopt) {
    mer::Trip t;
    t.startAt = start;
    t.endAt = start;
    t.km = km;
    if (driver) t.driver = QString::fromLatin1(*driver);
    return t;
}

// The return reading also decides the return time: with it the loan ends on 3 May, without it the
// car is still out. 50320 means 320 km driven.
mer::Loan lent(std::optional<qint64> backKm) {
    mer::Loan l;
    l.who = QStringLiteral("B");
    l.outAt = at(1);
    l.outKm = 50000;
    l.backKm = backKm;
    if (backKm) l.backAt = at(3);
    return l;
}

TEST(DriverTotals, LoansTripsAndOverlap) {
    const QString me = QStringLiteral("M");
    using T = std::vector<mer::DriverTotal>;
    // X's 99 km on 2 May fall inside B's loan of 1 to 3 May and are left out, since the loan's 320
    // km already cover them. The longer distance comes first.
    EXPECT_EQ(mer::driverTotals({lent(50320)}, {trip(at(5), 12.5), trip(at(2), 99, "X")}, me),
              (T{{320, QStringLiteral("B"), 1}, {12.5, me, 1}}));
    // Starting exactly at the return counts.
    EXPECT_EQ(mer::driverTotals({lent(50320)}, {trip(at(3), 5, "D")}, me).back(),
              (mer::DriverTotal{5, QStringLiteral("D"), 1}));
    // A loan not yet back: no kilometres, and every later trip left out.
    EXPECT_EQ(mer::driverTotals({lent(std::nullopt)}, {trip(at(9), 5), trip(at(1, 6), 4)}, me),
              (T{{4, me, 1}}));
    // Trips of one driver merge into one row: 10 + 15 = 25 km, count 2.
    EXPECT_EQ(mer::driverTotals({}, {trip(at(9), 10, "D"), trip(at(10), 15, "D")}, me),
              (T{{25, QStringLiteral("D"), 2}}));
}

mer::Expense fill(const char* day, qint64 km, double liters, qint64 amount) {
    mer::Expense e;
    e.spentOn = QString::fromLatin1(day);
    e.category = QStringLiteral("fuel");
    e.currency = QStringLiteral("IQD");
    e.amount = Num(amount);
    e.odometerKm = km;
    e.liters = Num(liters);
    e.fullTank = true;
    return e;
}

TEST(DriverTotals, LoanSummary) {
    mer::Loan l = lent(50320);
    l.outFuel = 75;
    l.backFuel = 50;
    // Between two full tanks, 40 litres over 500 km make 8 litres per 100 km, at 50000 / 40 = 1250
    // IQD a litre.
    const std::vector<mer::Expense> ex{fill("2025-01-01", 1000, 40, 50000), fill("2025-01-09", 1500, 40, 50000)};
    const auto s = mer::loanSummary(l, ex, Num(qint64(60)));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->km, 320);
    EXPECT_EQ(s->duration, at(3) - at(1));
    // 320 km at 8 litres per 100 km is 25.6 litres, and 25.6 * 1250 gives the 32000 below.
    EXPECT_DOUBLE_EQ(*s->liters, 25.6);
    EXPECT_EQ(s->fuelCost, 32000);
    EXPECT_EQ(s->currency, QStringLiteral("IQD"));
    // The gauge fell from 75 to 50, a quarter of the 60 litre tank.
    EXPECT_DOUBLE_EQ(*s->gaugeLiters, 15);

    // One fill gives no distance to measure consumption over, yet its currency is still reported.
    const auto noTank = mer::loanSummary(l, {ex[0]}, std::nullopt);
    EXPECT_FALSE(noTank->liters);
    EXPECT_FALSE(noTank->fuelCost);
    EXPECT_EQ(noTank->currency, QStringLiteral("IQD"));
    EXPECT_FALSE(noTank->gaugeLiters);
    EXPECT_FALSE(mer::loanSummary(lent(std::nullopt), ex, std::nullopt));
}

mer::WorkDay workDay(const char* currency, qint64 income, std::optional<qint64> spent, std::optional<qint64> hours,
                     std::optional<qint64> from, std::optional<qint64> to) {
    mer::WorkDay d;
    d.currency = QString::fromLatin1(currency);
    d.income = Num(income);
    if (spent) d.spent = Num(*spent);
    if (hours) d.hours = Num(*hours);
    d.startKm = from;
    d.endKm = to;
    return d;
}

TEST(DriverTotals, WorkSummary) {
    const std::vector<mer::WorkDay> days{workDay("IQD", 40000, 5000, 8, 1000, 1150),
                                         workDay("IQD", 50000, std::nullopt, 8, 2000, 2100),
                                         workDay("IQD", 30000, std::nullopt, 8, std::nullopt, std::nullopt),
                                         workDay("USD", 1, std::nullopt, 1, 5, 1)};
    const auto s = mer::workSummary(days, QStringLiteral("IQD"), 60, 20);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->days, 3);
    // 150 + 100 km. The third day has no readings, so it counts as a day but adds no distance.
    EXPECT_EQ(s->km, 250);
    EXPECT_EQ(s->daysWithKm, 2);
    EXPECT_DOUBLE_EQ(*s->fuelCost, 15000);
    EXPECT_DOUBLE_EQ(*s->wearCost, 5000);
    // 120000 income less 5000 spent, 15000 fuel and 5000 wear. Divided by 250 km that is 380, and
    // by 24 hours about 3958.3.
    EXPECT_DOUBLE_EQ(s->net(), 95000);
    EXPECT_DOUBLE_EQ(*s->perKm(), 380);
    EXPECT_NEAR(*s->perHour(), 3958.3, 0.05);

    EXPECT_FALSE(mer::workSummary({days[3]}, QStringLiteral("IQD"), 60, 20));
    const auto usd = mer::workSummary({days[3], workDay("USD", 2, std::nullopt, std::nullopt, 1, 1)},
                                      QStringLiteral("USD"), std::nullopt, std::nullopt);
    ASSERT_TRUE(usd);
    EXPECT_FALSE(usd->perKm());  // the odometer ran backwards: no kilometres
    // Income of 1 + 2 over the single hour recorded.
    EXPECT_DOUBLE_EQ(*usd->perHour(), 3);
    EXPECT_FALSE(usd->fuelCost);
}

}  // namespace
