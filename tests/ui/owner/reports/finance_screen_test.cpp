// The spend report screen over the car's stored records and expenses: the
// cost per kilometre, the category list, the chart, the ranges (counted on
// the calendar across a daylight-saving change) and the custom range.
#include "lib/ui/owner/reports/finance_screen.h"
#include "tests/core/values/tz_scope.h"
#include "tests/ui/owner/forms/forms_fixture.h"

using namespace tk::testing;

namespace forms_test {
namespace {

class FinanceTest : public FormsTest {
public:
    void spend(const char* id, const char* day, const char* category, double amount, const char* currency, std::optional<qint64> km = {}) {
        mer::Expense e;
        e.id = QString::fromLatin1(id);
        e.vehicleId = QStringLiteral("v1");
        e.spentOn = QString::fromLatin1(day);
        e.category = QString::fromLatin1(category);
        e.amount = amount == double(qint64(amount)) ? mer::Num(qint64(amount)) : mer::Num(amount);
        e.currency = QString::fromLatin1(currency);
        e.odometerKm = km;
        h.run(owner().expenses().save(e));
    }
    void service(const char* id, const char* day, std::optional<double> amount, std::optional<qint64> km = {}) {
        mer::ServiceRecord r;
        r.id = QString::fromLatin1(id);
        r.vehicleId = QStringLiteral("v1");
        r.performedOn = QString::fromLatin1(day);
        r.title = QStringLiteral("Service");
        r.odometerKm = km;
        if (amount) {
            r.totalAmount = mer::Num(*amount);
            r.currency = QStringLiteral("IQD");
        }
        h.run(owner().records().save(r));
    }
    void show() {
        mount(mer::FinanceScreen());
        t.pump();
    }
};

TEST_F(FinanceTest, OneCurrencyWithADistanceShowsTheCostPerKilometre) {
    t.clock().setNow(rt::utcTime(2025, 3, 20, 12));
    startWithCar();
    h.service.offline = true;
    spend("e1", "2025-03-01", "fuel", 200000, "IQD", 10000);
    spend("e2", "2025-03-10", "wash", 50000, "IQD", 11234);
    show();
    EXPECT_EQ(t.text(find::byKey("fin-perkm-IQD")), mer::ltrIsolate(QStringLiteral("202.59 IQD")) + QStringLiteral(" per km"));
    EXPECT_EQ(t.text(find::byKey("fin-basis-IQD")), QStringLiteral("Over 1,234 km, from the odometers written in this period"));
    EXPECT_TRUE(t.exists(find::byKey("fin-bycat-IQD")));
    EXPECT_TRUE(t.exists(find::byKey("fin-chart-IQD"))) << "six months grouped by month: six buckets";

    // A second currency: no cost per kilometre in either card.
    spend("e3", "2025-03-11", "parking", 5, "USD");
    h.app->touch();
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("fin-perkm-IQD")));
    EXPECT_FALSE(t.exists(find::byKey("fin-perkm-USD")));
}

TEST_F(FinanceTest, WhereItWentIsLeftOutWhenAllOfItIsMaintenance) {
    t.clock().setNow(rt::utcTime(2025, 3, 20, 12));
    startWithCar();
    h.service.offline = true;
    service("r1", "2025-03-02", 90000);
    service("r2", "2025-03-03", std::nullopt);
    show();
    EXPECT_TRUE(t.exists(find::byKey("fin-IQD")));
    EXPECT_FALSE(t.exists(find::byKey("fin-bycat-IQD")));
    EXPECT_EQ(t.text(find::byKey("fin-unpriced")), QStringLiteral("Records without an amount in this period (not counted): 1"));

    spend("e1", "2025-03-04", "fuel", 10000, "USD");
    h.app->touch();
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("fin-bycat-USD"))) << "one category that is not maintenance";
    EXPECT_EQ(t.widget<tk::LinearProgressIndicator>(find::byKey("fin-bar-USD-fuel")).args.value, 1.0);
}

TEST_F(FinanceTest, RangesAndGroupingsDecideTheBucketsAndTheChart) {
    t.clock().setNow(rt::utcTime(2025, 3, 3, 12));
    startWithCar();
    h.service.offline = true;
    spend("e1", "2025-02-27", "fuel", 100, "IQD");
    spend("e2", "2025-03-02", "fuel", 50, "IQD");
    show();
    t.tap(find::byKey("fin-range-week"));
    t.pump();
    EXPECT_EQ(t.text(find::byKey("fin-period")), QStringLiteral("Feb 25, 2025 to Mar 3, 2025"));
    // By month across a month end: two buckets, a chart.
    EXPECT_TRUE(t.exists(find::byKey("fin-chart-IQD")));
    EXPECT_TRUE(t.exists(find::text(mer::ltrIsolate(QStringLiteral("2025/03")))));
    // By day over 30 days: thirty buckets and a chart; the year by day: none.
    t.tap(find::byKey("fin-range-month"));
    t.tap(find::byKey("fin-grouping-0"));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("fin-chart-IQD")));
    t.tap(find::byKey("fin-range-year"));
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("fin-chart-IQD"))) << "62 day buckets";
    EXPECT_EQ(t.text(find::byKey("fin-period")), QStringLiteral("Jan 1, 2025 to Mar 3, 2025"));

    // Choosing dates and cancelling keeps the range shown.
    t.tap(find::byKey("fin-range-custom"));
    t.pumpAndSettle();
    t.tap(find::byKey("picker-cancel"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.selected(find::byKey("fin-range-year")).value_or(false));
    EXPECT_FALSE(t.selected(find::byKey("fin-range-custom")).value_or(true));
}

TEST_F(FinanceTest, AWeekBackAcrossTheStartOfSummerTimeStartsOnTheRightDay) {
    // New York began summer time on 9 March 2025; the day had 23 hours, so
    // six times 24 hours back from midnight lands on the evening before.
    values_test::TzScope zone("America/New_York");
    t.clock().setNow(rt::utcTime(2025, 3, 12, 4, 30));  // 00:30 local on 12 March
    startWithCar();
    h.service.offline = true;
    show();
    t.tap(find::byKey("fin-range-week"));
    t.pump();
    EXPECT_EQ(t.text(find::byKey("fin-period")), QStringLiteral("Mar 6, 2025 to Mar 12, 2025"));
    t.tap(find::byKey("fin-range-month"));
    t.pump();
    EXPECT_EQ(t.text(find::byKey("fin-period")), QStringLiteral("Feb 11, 2025 to Mar 12, 2025"));
    EXPECT_TRUE(t.exists(find::byKey("fin-empty")));
}

}  // namespace
}  // namespace forms_test
