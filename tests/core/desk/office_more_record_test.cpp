// Reading reports, settings, staff, search hits and the till setup.
#include "lib/core/base/format_error.h"
#include "lib/core/desk/office_more.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

using desktest::J;
using mer::FindHit;
using mer::FormatError;
using mer::Report;
using mer::ReportCurrency;
using mer::ShopSettings;
using mer::StaffMember;
using mer::TillSetup;

TEST(DeskReportRecord, Report) {
    // The answer has no "before" part, so its two dates are empty strings and the earlier sums of
    // the currency are unset.
    const Report none = Report::of(J(R"({"from": "2026-01-01", "currencies": [{"sales": 5}]})"));
    EXPECT_TRUE(none.beforeFrom.isEmpty() && none.beforeTo.isEmpty());
    ASSERT_EQ(none.currencies.size(), 1u);
    EXPECT_FALSE(none.currencies[0].beforeSales || none.currencies[0].beforeNet);
    EXPECT_FALSE(none.currencies[0].jobsList);

    // Numbers sent as text are read for some fields and not for others: amount "2500", count "12"
    // and total "8" become numbers, while daysAvg "3" stays unset.
    const Report r = Report::of(J(R"({"before": {"from": "2025-12-01", "to": "2025-12-31"},
        "owed": [{"amount": "2500"}], "jobsList": {"data": [{"id": 9}]},
        "currencies": [{"currency": "USD", "jobsList": {"data": [{"id": 4, "blind": true}], "more": true}, "count": "12", "daysAvg": "3", "daysMax": 9.5, "in": 7, "out": 2,
            "before": {"sales": 10}, "expenses": [{"amount": 5}], "byTech": [{"days": "x", "cars": 2}],
            "top": [{"qty": 1.5}], "days": [{"day": "2026-01-02", "total": "8"}]}]})"));
    EXPECT_EQ(r.beforeFrom, QStringLiteral("2025-12-01"));
    ASSERT_EQ(r.owed.size(), 1u);
    // An owed row without a currency counts as IQD.
    EXPECT_EQ(r.owed[0].currency, QStringLiteral("IQD"));
    EXPECT_EQ(r.owed[0].amount, 2500);
    // Using at() makes an empty list throw and fail the test, where an index in brackets would
    // read past the end.
    const ReportCurrency& c = r.currencies.at(0);
    // Each currency keeps its own first page of repairs.
    ASSERT_TRUE(c.jobsList);
    EXPECT_TRUE(c.jobsList->more);
    // The single row is the currency's own, id 4 with blind set, and not id 9 from the list at the
    // top of the report.
    ASSERT_EQ(c.jobsList->data.size(), 1u);
    EXPECT_TRUE(c.jobsList->data.at(0).blind);
    EXPECT_EQ(c.count, 12);
    EXPECT_FALSE(c.daysAvg);
    EXPECT_EQ(c.daysMax, 9.5);
    EXPECT_EQ(c.moneyIn, 7);
    EXPECT_EQ(c.beforeSales, 10);
    // The "before" part is there but has no net, which gives 0. The value is unset just when the
    // whole part is missing, as in the first report.
    EXPECT_EQ(c.beforeNet, 0);
    EXPECT_EQ(c.expenses.at(0).category, QStringLiteral("other"));
    // Neither the text "x" nor a missing name gets a default; both stay unset.
    EXPECT_FALSE(c.byTech.at(0).days);
    EXPECT_FALSE(c.byTech.at(0).name);
    EXPECT_EQ(c.top.at(0).qty, 1.5);
    EXPECT_EQ(c.days.at(0).total, 8);
    // An object where the list of top rows belongs fails the whole report.
    EXPECT_THROW(Report::of(J(R"({"currencies": [{"top": {}}]})")), FormatError);
}

TEST(DeskReportRecord, SettingsSearchAndTillSetup) {
    // The rate is taken from text, the warranty days are cut from 30.5 to 30, and listed stays
    // false because "true" is a string.
    const ShopSettings s = ShopSettings::of(J(R"({"name": "Garage", "usdRate": "1320", "warrantyDays": 30.5,
        "listed": "true", "owner": true, "staff": [{"id": 1, "name": "Sami"}, {"role": "manager", "active": true}]})"));
    EXPECT_EQ(s.usdRate, 1320);
    EXPECT_EQ(s.warrantyDays, 30);
    EXPECT_FALSE(s.listed);
    EXPECT_TRUE(s.owner);
    ASSERT_EQ(s.staff.size(), 2u);
    EXPECT_EQ(s.staff[0].role, QStringLiteral("technician"));
    EXPECT_EQ(s.staff[1].role, QStringLiteral("manager"));
    EXPECT_THROW(ShopSettings::of(J(R"({"staff": "x"})")), FormatError);

    // Both ids arrive as text and are read as numbers; a hit without a kind is taken for a job.
    const FindHit h = FindHit::of(J(R"({"id": "9", "name": "Kia", "contactId": "4"})"));
    EXPECT_EQ(h.kind, QStringLiteral("job"));
    EXPECT_EQ(h.id, 9);
    EXPECT_EQ(h.contactId, 4);

    // No account in the list is a string, so it falls back to cash, and the missing currencies
    // fall back to both. The rate is strict here: the text "1320" gives 0, unlike usdRate above.
    const TillSetup none = TillSetup::of(J(R"({"accounts": [1, 2], "rate": "1320"})"));
    EXPECT_EQ(none.accounts, QStringList{QStringLiteral("cash")});
    EXPECT_EQ(none.currencies, (QStringList{QStringLiteral("IQD"), QStringLiteral("USD")}));
    EXPECT_EQ(none.rate, 0);
    // The 3 is skipped, the remaining accounts keep their order, and the rate keeps its fraction.
    const TillSetup t = TillSetup::of(J(R"({"accounts": ["bank", 3, "cash"], "currencies": ["USD"], "rate": 1480.5})"));
    EXPECT_EQ(t.accounts, (QStringList{QStringLiteral("bank"), QStringLiteral("cash")}));
    EXPECT_EQ(t.currencies, QStringList{QStringLiteral("USD")});
    EXPECT_EQ(t.rate, 1480.5);
    EXPECT_EQ(StaffMember::of(rt::Json::object()).role, QStringLiteral("technician"));
}
