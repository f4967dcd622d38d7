// Spend reports, the monthly spend, the shown odometer and the monthly summary.
#include "lib/core/carlog/figures/spend_report.h"

#include <gtest/gtest.h>

namespace {

using mer::Num;
using mer::SpendGrouping;
using rt::LocalDate;

// The defaults make a plain priced entry in IQD without an odometer value, so a test names only
// what matters to it.
mer::Expense spend(const char* day, qint64 amount, const char* currency = "IQD", const char* category = "other",
                   std::optional<qint64> km = std::nullopt) {
    mer::Expense e;
    e.spentOn = QString::fromLatin1(day);
    e.amount = Num(amount);
    e.currency = QString::fromLatin1(currency);
    e.category = QString::fromLatin1(category);
    e.odometerKm = km;
    return e;
}

// The currency has no default here, because a visit without an amount or without a currency is a
// case of its own: it counts as unpriced.
mer::ServiceRecord visit(const char* day, std::optional<qint64> amount, std::optional<QString> currency,
                         std::optional<qint64> km = std::nullopt) {
    mer::ServiceRecord r;
    r.performedOn = QString::fromLatin1(day);
    if (amount) r.totalAmount = Num(*amount);
    r.currency = std::move(currency);
    r.odometerKm = km;
    return r;
}

TEST(SpendReport, WeeksStartSaturday) {
    // 2025-03-15 is a Saturday.
    const struct {
        // Each pair is a day and the Saturday that starts its week. Friday 2025-03-21 still
        // belongs to the 15th, six days back, and Thursday 2025-01-02 goes back over the turn of
        // the year to 2024-12-28.
        LocalDate day, start;
    } cases[] = {{{2025, 3, 15}, {2025, 3, 15}}, {{2025, 3, 16}, {2025, 3, 15}}, {{2025, 3, 21}, {2025, 3, 15}},
                 {{2025, 3, 1}, {2025, 3, 1}},   {{2025, 1, 2}, {2024, 12, 28}}};
    for (const auto& c : cases) EXPECT_EQ(mer::weekStart(c.day), c.start) << rt::dayText(c.day).toStdString();
}

TEST(SpendReport, BucketsClippedToThePeriod) {
    // The two ends are given in reverse order, and the report puts them right: it runs from the
    // 12th to the 18th. The week border on Saturday the 15th cuts this into a part of three days
    // and one of four.
    const auto week = mer::spendReport({}, LocalDate{2025, 3, 18}, LocalDate{2025, 3, 12}, SpendGrouping::week,
                                       {spend("2025-03-13", 10), spend("2025-03-18", 5)});
    EXPECT_EQ(week.from, (LocalDate{2025, 3, 12}));
    ASSERT_EQ(week.currencies.size(), 1u);
    const std::vector<mer::SpendBucket> weeks{{{2025, 3, 12}, {2025, 3, 14}, Num(qint64(10)), 1},
                                              {{2025, 3, 15}, {2025, 3, 18}, Num(qint64(5)), 1}};
    EXPECT_EQ(week.currencies[0].buckets, weeks);

    // The ends may carry a time of day; the buckets come out in whole days. Months in which
    // nothing was spent keep their bucket with a zero sum and a count of 0, so the row has no
    // holes.
    const auto month = mer::spendReport({}, rt::localAt({2025, 3, 15}, 10), rt::localAt({2025, 5, 10}, 22),
                                        SpendGrouping::month, {spend("2025-04-30", 7)});
    const std::vector<mer::SpendBucket> months{{{2025, 3, 15}, {2025, 3, 31}, Num(), 0},
                                               {{2025, 4, 1}, {2025, 4, 30}, Num(qint64(7)), 1},
                                               {{2025, 5, 1}, {2025, 5, 10}, Num(), 0}};
    EXPECT_EQ(month.currencies[0].buckets, months);
}

// The money per km of a report in one currency, to the hundredth.
TEST(SpendReport, CostPerKmInOneCurrencyOverTheDistance) {
    // The distance is the highest odometer value less the lowest, 10300 - 10000 = 300. The cost is
    // all the money over it, 2000 / 300 = 6.666..., rounded to 6.67.
    const std::vector<mer::Expense> expenses{spend("2025-03-02", 1000, "IQD", "fuel", 10000),
                                             spend("2025-03-20", 1000, "IQD", "wash", 10300)};
    const auto r = mer::spendReport({}, LocalDate{2025, 3, 1}, LocalDate{2025, 3, 31}, SpendGrouping::day, expenses);
    ASSERT_EQ(r.distanceKm, 300);
    ASSERT_TRUE(r.costPerKm());
    EXPECT_DOUBLE_EQ(*r.costPerKm(), 6.67);  // 2000 over 300 km
    // A distance of zero gives no cost at all, which avoids a division by zero.
    mer::SpendReport still = r;
    still.distanceKm = 0;
    EXPECT_FALSE(still.costPerKm());
}

TEST(SpendReport, WhatCountsAndOrder) {
    // Deleted, but with an odometer value of 9000. If it were still counted, the distance below
    // would be 1400 instead of 400.
    mer::ServiceRecord gone = visit("2025-03-05", 999, QStringLiteral("IQD"), 9000);
    gone.deletedAt = rt::Instant::fromMicros(1);
    // The first visit has an amount but an empty currency, which makes it the one unpriced visit.
    // The last lies a day before the period, so neither its money nor its odometer value of 1 may
    // show up.
    const std::vector<mer::ServiceRecord> records{
        visit("2025-03-02", 500, QStringLiteral(""), 10000),  // unpriced, odometer still counts
        visit("2025-03-03", 100, QStringLiteral("USD")), visit("2025-03-04", 50, QStringLiteral("USD"), 10400), gone,
        visit("2025-02-28", 100, QStringLiteral("IQD"), 1)};
    // The entry at 99999 km would stretch the distance enormously, and as it has no currency it is
    // left out of that as well as of the sums. A day that can't be read drops the last entry.
    const std::vector<mer::Expense> expenses{
        spend("2025-03-06", 30, "IQD", "fuel"),  spend("2025-03-07", 40, "IQD", "parking"),
        spend("2025-03-08", 60, "IQD", "parking"), spend("2025-03-09", 5, "USD", "wash"),
        spend("2025-03-10", 1, "", "fuel", 99999),  // no currency: counts for nothing
        spend("bad", 1)};
    const auto r = mer::spendReport(records, LocalDate{2025, 3, 1}, LocalDate{2025, 3, 31}, SpendGrouping::day,
                                    expenses);
    EXPECT_EQ(r.unpriced, 1);
    EXPECT_EQ(r.distanceKm, 400);
    ASSERT_EQ(r.currencies.size(), 2u);  // three each: "IQD" before "USD"
    EXPECT_EQ(r.currencies[0].currency, QStringLiteral("IQD"));
    // 30 + 40 + 60. The entry without a currency isn't added to any other one.
    EXPECT_EQ(r.currencies[0].total, Num(qint64(130)));
    // One bucket for each day of March, also for those without an entry.
    EXPECT_EQ(r.currencies[0].buckets.size(), 31u);
    // Ordered by money, largest first: the two parking entries add up to 100 and pass the 30 of
    // fuel, although fuel comes first in the input.
    const std::vector<std::pair<QString, Num>> cats{{QStringLiteral("parking"), Num(qint64(100))},
                                                    {QStringLiteral("fuel"), Num(qint64(30))}};
    EXPECT_EQ(r.currencies[0].categories, cats);
    // 100 + 50 from the visits and 5 for the wash. Visits have no category of their own and are
    // booked under "maintenance", which leads here with 150.
    EXPECT_EQ(r.currencies[1].total, Num(qint64(155)));
    EXPECT_EQ(r.currencies[1].categories.front().first, QStringLiteral("maintenance"));

    // The distance is known, but amounts in different currencies can't be added up, so there is no
    // cost per km.
    EXPECT_FALSE(r.costPerKm()) << "two currencies";

    const auto empty = mer::spendReport({}, LocalDate{2025, 3, 1}, LocalDate{2025, 3, 1}, SpendGrouping::day, {});
    EXPECT_TRUE(empty.currencies.empty());
    EXPECT_FALSE(empty.distanceKm);
    EXPECT_FALSE(empty.costPerKm());
    EXPECT_FALSE(mer::monthlySpend({}, rt::localAt({2025, 1, 5}, 9), {}));
}

TEST(SpendReport, MonthlySpendAndShownOdometer) {
    // The window is six months ending with that of the given day, here August 2024 to January
    // 2025. The visit on 2024-07-31 is one day too early for it.
    const std::vector<mer::Expense> ex{spend("2024-08-03", 10), spend("2025-01-02", 7), spend("2025-01-20", 3),
                                       spend("2024-09-01", 1, "USD"), spend("2024-12-01", 1, "USD"), spend("2025-01-25", 1, "USD"),
                                       spend("2025-01-26", 1, "USD")};
    const auto s = mer::monthlySpend({visit("2024-07-31", 100, QStringLiteral("IQD"))}, rt::localAt({2025, 1, 28}, 9),
                                     ex);
    ASSERT_TRUE(s);
    // Four entries each; IQD's newest is 2025-01-20, USD's 2025-01-26.
    EXPECT_EQ(s->currency, QStringLiteral("USD"));
    EXPECT_EQ(s->others, QStringList{QStringLiteral("IQD")});
    std::vector<qint64> numbers;
    for (const auto& m : s->months) numbers.push_back(m.month);
    // Months without a USD entry, such as October and November, are listed too, and the row runs
    // on from 12 to 1 over the new year.
    EXPECT_EQ(numbers, (std::vector<qint64>{8, 9, 10, 11, 12, 1}));
    // January has two USD entries of 1; with those of September and December the total is 4.
    EXPECT_EQ(s->months.back().amount, Num(qint64(2)));
    EXPECT_EQ(s->total(), Num(qint64(4)));

    // With the third argument false the larger reading is shown, in whole km: 10200.4 becomes
    // 10200. With it true the second value is used only where the first is missing, and the result
    // then carries the mark: 5.5 becomes 6, marked.
    EXPECT_EQ(mer::shownOdometer(10000, 9999.6, false), (mer::ShownOdometer{10000, false}));
    EXPECT_EQ(mer::shownOdometer(10000, 10200.4, false), (mer::ShownOdometer{10200, false}));
    EXPECT_EQ(mer::shownOdometer(10000, 10200, true), (mer::ShownOdometer{10000, false}));
    EXPECT_EQ(mer::shownOdometer(std::nullopt, 5.5, true), (mer::ShownOdometer{6, true}));
    EXPECT_FALSE(mer::shownOdometer(std::nullopt, std::nullopt, false));
}

TEST(MonthlySummary, JanuaryAgainstDecemberAndActivity) {
    // A simulated expense is counted on its own and stays out of the money. Added in, its 50 would
    // lift January's IQD to 70 and the change below to 0.
    mer::Expense sim = spend("2025-01-10", 50);
    sim.simulated = true;
    mer::Expense fuel = spend("2025-01-11", 20, "IQD", "fuel");  // no litres
    const std::vector<mer::Expense> ex{spend("2024-12-05", 70), spend("2024-12-06", 9, "USD"), fuel, sim};
    const auto m = mer::monthlySummary(2025, 1, {visit("2025-01-03", std::nullopt, std::nullopt)}, ex,
                                       rt::localAt({2025, 1, 20}, 9));
    EXPECT_EQ(m.simulated, 1);
    // A fill without litres still counts as a fill; it just adds nothing to the litres.
    EXPECT_EQ(m.fuelFills, 1);
    EXPECT_DOUBLE_EQ(m.fuelLiters, 0);
    EXPECT_EQ(m.visits, 1);
    EXPECT_EQ(m.report.unpriced, 1);
    // January has 20 against December's 70. USD appears in December alone, so January counts as 0
    // and the change is -9, while EUR, found in neither month, has no change at all.
    EXPECT_EQ(m.changeFor(QStringLiteral("IQD")), -50.0);
    EXPECT_EQ(m.changeFor(QStringLiteral("USD")), -9.0);
    EXPECT_FALSE(m.changeFor(QStringLiteral("EUR")));
    EXPECT_TRUE(m.hasActivity());

    const auto onlySim = mer::monthlySummary(2025, 1, {}, {sim}, rt::localAt({2025, 1, 20}, 9));
    EXPECT_TRUE(onlySim.report.currencies.empty());
    // The simulated entry is still reported, but it doesn't make the month active.
    EXPECT_EQ(onlySim.simulated, 1);
    EXPECT_FALSE(onlySim.hasActivity());
}

TEST(MonthlySummary, PapersAndRemindersOnlyWhenCurrent) {
    mer::CarDocument old, soon, none;
    old.expiresOn = QStringLiteral("2024-06-01");
    soon.expiresOn = QStringLiteral("2025-02-20");
    mer::Reminder overdue, upcoming;
    overdue.state = QStringLiteral("overdue");
    upcoming.state = QStringLiteral("upcoming");
    // Handed in out of order, with one paper that has no expiry day. That one is dropped and the
    // others come out with the earliest expiry first.
    const std::vector<mer::CarDocument> docs{soon, none, old};
    // January ends on the 31st: 31 days later is still current, 32 is not.
    const auto still = mer::monthlySummary(2025, 1, {}, {}, rt::localAt({2025, 3, 3}, 9), docs, {overdue, upcoming});
    ASSERT_EQ(still.documents.size(), 2u);
    EXPECT_EQ(still.documents[0].expiresOn, old.expiresOn);
    // Of the two reminders one is kept, so being current isn't enough; the state of a reminder
    // counts too.
    EXPECT_EQ(still.reminders.size(), 1u);
    // One day later the month is past: the same papers and the overdue reminder are left out, and
    // without them nothing is left to count as activity.
    const auto later = mer::monthlySummary(2025, 1, {}, {}, rt::localAt({2025, 3, 4}, 9), docs, {overdue});
    EXPECT_TRUE(later.documents.empty());
    EXPECT_TRUE(later.reminders.empty());
    EXPECT_FALSE(later.hasActivity());
}

// The notices ask only whether a month has activity; the quick answer agrees
// with the summary's for each kind of entry, in and out of the month.
TEST(MonthlySummary, ActivityWithoutTheSummary) {
    mer::Expense sim = spend("2025-01-10", 50);
    sim.simulated = true;
    // Fuel without a currency makes a month active, as a case below shows, so this entry proves
    // that being simulated rules it out all the same.
    mer::Expense simFuel = spend("2025-01-10", 50, "", "fuel");
    simFuel.simulated = true;
    mer::ServiceRecord gone = visit("2025-01-04", 10, QStringLiteral("IQD"));
    // The time is the epoch itself: what marks a record as deleted is that a time is set, not how
    // large it is.
    gone.deletedAt = rt::Instant::fromMillis(0);
    struct Case {
        const char* what;
        std::vector<mer::ServiceRecord> records;
        std::vector<mer::Expense> expenses;
        bool active;
    };
    // The visits on January 31, December 31 and February 1 check both borders of the month. A
    // spend without a currency has no sum to go into and doesn't count, but a fuel fill does,
    // because the fill itself is the activity.
    const std::vector<Case> cases{
        {"nothing", {}, {}, false},
        {"a visit without a price", {visit("2025-01-03", std::nullopt, std::nullopt)}, {}, true},
        {"a priced visit", {visit("2025-01-31", 5, QStringLiteral("IQD"))}, {}, true},
        {"a deleted visit", {gone}, {}, false},
        {"a visit in December", {visit("2024-12-31", 5, QStringLiteral("IQD"))}, {}, false},
        {"a visit in February", {visit("2025-02-01", 5, QStringLiteral("IQD"))}, {}, false},
        {"a spend", {}, {spend("2025-01-01", 7)}, true},
        {"a spend without a currency", {}, {spend("2025-01-01", 7, "")}, false},
        {"fuel without a currency", {}, {spend("2025-01-09", 7, "", "fuel")}, true},
        {"a simulated spend", {}, {sim, simFuel}, false},
        {"a spend without a day", {}, {spend("", 7)}, false},
        {"a spend last month", {}, {spend("2024-12-20", 7)}, false},
    };
    for (const Case& c : cases) {
        // Both ways are held against the expected value and not just against each other, so a
        // mistake they shared would still be noticed.
        const bool summary = mer::monthlySummary(2025, 1, c.records, c.expenses, rt::localAt({2025, 1, 20}, 9)).hasActivity();
        EXPECT_EQ(summary, c.active) << c.what;
        EXPECT_EQ(mer::monthHasActivity(2025, 1, c.records, c.expenses), c.active) << c.what;
    }
}

}  // namespace
