// The year plan: due-day rule, pricing and the fuel budget.
#include "lib/core/carlog/figures/year_plan.h"

#include <gtest/gtest.h>

namespace {

using mer::Num;
using mer::PlanCost;
using rt::LocalDate;

// The plan covers twelve months starting with the month of this day, so it runs from March 2025 to
// February 2026. Moving the date shifts the expected months, the late line and the six months that
// the fuel budget looks back on.
const rt::Instant kNow = rt::localAt({2025, 3, 10}, 12);

// The expiry date doubles as the id, so two papers built with the same date would share one.
mer::CarDocument paper(const char* kind, const char* expires) {
    mer::CarDocument d;
    d.id = QString::fromLatin1(expires);
    d.kind = QString::fromLatin1(kind);
    d.expiresOn = QString::fromLatin1(expires);
    return d;
}

mer::Expense spend(const char* day, const char* category, qint64 amount, const char* currency = "IQD") {
    mer::Expense e;
    e.spentOn = QString::fromLatin1(day);
    e.category = QString::fromLatin1(category);
    e.amount = Num(amount);
    e.currency = QString::fromLatin1(currency);
    return e;
}

// A paper that ran out before today is neither dropped nor left in the past. The insurance of
// 2024-03-01 moves to today, 10 March 2025, and is marked late, so it falls in the first month.
// The paper due on 2026-02-28 lands in the last one.
TEST(YearPlan, PapersAndTheDueDayRule) {
    const auto plan = mer::buildYearPlan(
        {paper("insurance", "2024-03-01"), paper("registration", "2026-03-01"), paper("other", "2026-02-28")},
        {spend("2024-03-01", "insurance", 90000), spend("2024-04-01", "insurance", 95000)}, kNow, {}, {}, {}, {});
    ASSERT_EQ(plan.months.size(), 12u);
    EXPECT_EQ(plan.months[0].month, (LocalDate{2025, 3, 1}));
    ASSERT_EQ(plan.months[0].items.size(), 1u);
    const mer::PlanItem& late = plan.months[0].items[0];
    EXPECT_EQ(late.day, (LocalDate{2025, 3, 10}));
    EXPECT_TRUE(late.late);
    EXPECT_EQ(late.cost, PlanCost::own);
    EXPECT_EQ(late.amount, Num(qint64(95000)));  // the newest insurance payment
    ASSERT_EQ(plan.months[11].items.size(), 1u);  // 2026-03-01 is the first day not planned
    EXPECT_EQ(plan.months[11].items[0].cost, PlanCost::unknown);
    // unknown() counts the lines without a price. The insurance takes its figure from past
    // spending in the same category, while the paper of kind "other" has no spending to draw on.
    EXPECT_EQ(plan.unknown(), 1);
}

// The key also serves as the id. Passing no dueOn leaves the field unset, which lets a case depend
// on distance alone.
mer::Reminder reminder(const char* key, std::optional<qint64> dueKm, std::optional<qint64> remaining,
                       std::optional<const char*> dueOn, const char* state = "upcoming") {
    mer::Reminder r;
    r.id = QString::fromLatin1(key);
    r.key = QString::fromLatin1(key);
    r.state = QString::fromLatin1(state);
    r.dueKm = dueKm;
    r.remainingKm = remaining;
    if (dueOn) r.dueOn = QString::fromLatin1(*dueOn);
    return r;
}

TEST(YearPlan, ServicesByDateOrPace) {
    // 20 km a day, newest point 2025-03-10 at 10,600 km.
    const std::vector<mer::MerPoint> pts{{rt::localStartOfDay({2025, 2, 8}), 10000},
                                         {rt::localStartOfDay({2025, 3, 10}), 10600}};
    mer::MarketPrices prices;
    prices.items.push_back({QStringLiteral("brakes"), QStringLiteral("USD"), 10, 20, 30, 5, false});
    prices.items.push_back({QStringLiteral("oil"), QStringLiteral("IQD"), 1, 40000, 3, 5, false});
    mer::ServiceRecord paid;
    paid.performedOn = QStringLiteral("2024-10-01");
    paid.category = QStringLiteral("tyres");
    paid.totalAmount = Num(qint64(300000));
    paid.currency = QStringLiteral("IQD");
    // Distance is turned into a day by counting from the newest point. Oil has 11200 - 10600 = 600
    // km left, which at 20 km a day is 30 days after 10 March. The filter has 50000 - 10600 =
    // 39400 km left, or 1970 days, far past the twelve months; its remaining figure of 100 km
    // would have given five days.
    const auto plan = mer::buildYearPlan(
        {}, {}, kNow, pts, prices, {paid},
        {reminder("tyres", 10000, -5, std::nullopt),            // reached: today, not estimated
         reminder("oil", 11200, 600, "2025-06-30"),             // pace gives 2025-04-09
         reminder("brakes", 11200, 600, "2025-03-20"),          // the date is sooner
         reminder("filter", 50000, 100, std::nullopt, "overdue"),  // no day at all within reach
         reminder("belt", 1, 1, "2025-01-01", "no_baseline")});
    const auto items = plan.items();
    // The filter has no day inside the window, and the belt is left out because of its no_baseline
    // state, even though it carries a due date. The other three come out ordered by day, not in
    // the order they were passed.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].reminder->key, QStringLiteral("tyres"));
    EXPECT_EQ(items[0].day, (LocalDate{2025, 3, 10}));
    EXPECT_FALSE(items[0].late);
    EXPECT_FALSE(items[0].estimated);
    // The price comes from the paid tyre service of 2024-10-01, matched by category; the market
    // list has no entry for tyres.
    EXPECT_EQ(items[0].cost, PlanCost::own);
    EXPECT_EQ(items[1].reminder->key, QStringLiteral("brakes"));
    EXPECT_FALSE(items[1].estimated);
    EXPECT_EQ(items[1].cost, PlanCost::unknown);  // a figure exists, but not in the main currency
    EXPECT_EQ(items[2].reminder->key, QStringLiteral("oil"));
    EXPECT_EQ(items[2].day, (LocalDate{2025, 4, 9}));
    EXPECT_TRUE(items[2].estimated);
    EXPECT_EQ(items[2].cost, PlanCost::market);

    // Without a pace the date stands; without a date there is no line.
    const auto noPace = mer::buildYearPlan({}, {}, kNow, {}, prices, {},
                                           {reminder("oil", 11200, 600, "2025-06-30"),
                                            reminder("filter", 11200, 600, std::nullopt)});
    ASSERT_EQ(noPace.items().size(), 1u);
    EXPECT_EQ(noPace.items()[0].day, (LocalDate{2025, 6, 30}));
    // The oil line has a market price in the main currency, so its month can be the peak.
    EXPECT_EQ(noPace.peak()->month, (LocalDate{2025, 6, 1}));
}

// The window is September 2024 to February 2025. The budget is the mean over the months that have
// spending, not over all six, and it needs at least two such months.
TEST(YearPlan, FuelBudgetFromTheLastSixMonths) {
    // Collects the fuel amounts across the whole plan, so an empty result means that no month got
    // a fuel line.
    const auto budget = [](std::vector<mer::Expense> ex) {
        const auto plan = mer::buildYearPlan({}, ex, kNow, {}, {}, {}, {});
        std::vector<qint64> amounts;
        for (const auto& m : plan.months)
            for (const auto& i : m.items)
                if (i.kind == u"fuel") amounts.push_back(i.amount->toWhole());
        return amounts;
    };
    EXPECT_TRUE(budget({spend("2025-02-01", "fuel", 100)}).empty());
    // Charging counts as fuel: February is 60 + 40 = 100 and November is 150, so the mean is 250 /
    // 2 = 125 in each of the twelve months.
    EXPECT_EQ(budget({spend("2025-02-01", "fuel", 60), spend("2025-02-11", "charging", 40),
                      spend("2024-11-01", "fuel", 150)}),
              std::vector<qint64>(12, 125));
    // September is the sixth month back and still counts. The mean of 100 and 151 is 125.5, which
    // rounds up to 126.
    EXPECT_EQ(budget({spend("2025-02-01", "fuel", 100), spend("2024-09-01", "fuel", 151)}),
              std::vector<qint64>(12, 126));
    // The current month and the seventh month back stay out.
    EXPECT_TRUE(budget({spend("2025-03-01", "fuel", 100), spend("2024-08-31", "fuel", 151)}).empty());

    const auto plan = mer::buildYearPlan({}, {spend("2025-02-01", "fuel", 100), spend("2025-01-01", "fuel", 100)},
                                         kNow, {}, {}, {}, {});
    EXPECT_EQ(plan.totals(), (mer::CurrencyTotals{{QStringLiteral("IQD"), 1200}}));
    EXPECT_EQ(plan.peak()->month, (LocalDate{2025, 3, 1}));  // equal months: the earliest
    // A line without a price cannot make a month the peak, so a plan holding only such a line has
    // none.
    EXPECT_FALSE(mer::buildYearPlan({paper("other", "2025-05-01")}, {}, kNow, {}, {}, {}, {}).peak());
}

}  // namespace
