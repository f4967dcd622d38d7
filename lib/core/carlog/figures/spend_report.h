#pragma once
// Money figures of one vehicle's service records and expenses: the spend
// report of a period by day, week or month, the spend of the last months in
// the main currency, the odometer shown on the home card, and the monthly
// summary card. Pure calculations; totals are always per currency.
#include "lib/core/base/num.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/records/passport.h"
#include "runtime/instant.h"
#include "runtime/time.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

enum class SpendGrouping { day, week, month };
QString spendGroupingText(SpendGrouping g);

struct SpendBucket {
    rt::LocalDate start;  // not before the report's `from`
    rt::LocalDate end;    // not after the report's `to`
    Num total;
    qint64 count = 0;
    bool operator==(const SpendBucket&) const = default;
};

struct CurrencyReport {
    QString currency;
    Num total;
    qint64 count = 0;
    std::vector<SpendBucket> buckets;
    std::vector<std::pair<QString, Num>> categories;  // largest total first
};

struct SpendReport {
    rt::LocalDate from;
    rt::LocalDate to;
    std::vector<CurrencyReport> currencies;  // most entries first
    qint64 unpriced = 0;
    std::optional<qint64> distanceKm;

    // The money per km over the distance, to the hundredth; none with more
    // or less than one currency, or without a distance.
    std::optional<double> costPerKm() const;
};

struct MonthSpend {
    qint64 month = 1;
    Num amount;
    bool operator==(const MonthSpend&) const = default;
};

struct SpendSummary {
    QString currency;
    std::vector<MonthSpend> months;  // oldest first
    QStringList others;
    Num total() const;
};

struct ShownOdometer {
    qint64 km = 0;
    bool simulated = false;
    bool operator==(const ShownOdometer&) const = default;
};

// Weeks begin on Saturday.
rt::LocalDate weekStart(rt::LocalDate day);
rt::LocalDate bucketStart(rt::LocalDate day, SpendGrouping grouping);
rt::LocalDate bucketEnd(rt::LocalDate start, SpendGrouping grouping);
// The first ten characters (or the whole shorter text) as a day.
std::optional<rt::LocalDate> dayOfText(const QString& text);

SpendReport spendReport(const std::vector<ServiceRecord>& records, rt::Instant from, rt::Instant to,
                        SpendGrouping grouping, const std::vector<Expense>& expenses);
SpendReport spendReport(const std::vector<ServiceRecord>& records, rt::LocalDate from, rt::LocalDate to,
                        SpendGrouping grouping, const std::vector<Expense>& expenses);
std::optional<SpendSummary> monthlySpend(const std::vector<ServiceRecord>& records, rt::Instant now,
                                         const std::vector<Expense>& expenses, int count = 6);
std::optional<ShownOdometer> shownOdometer(std::optional<qint64> vehicleKm, std::optional<double> readKm,
                                           bool readSimulated);

struct MonthlySummary {
    SpendReport report;
    std::vector<std::pair<QString, Num>> previousTotals;
    qint64 visits = 0;
    double fuelLiters = 0;
    qint64 fuelFills = 0;
    std::optional<FuelStats> fuelStats;
    qint64 simulated = 0;
    std::vector<CarDocument> documents;
    std::vector<Reminder> reminders;

    // This month's total minus last month's; none without spend last month.
    std::optional<double> changeFor(const QString& currency) const;
    bool hasActivity() const;
};

MonthlySummary monthlySummary(qint64 year, qint64 month, const std::vector<ServiceRecord>& records,
                              const std::vector<Expense>& expenses, rt::Instant now,
                              const std::vector<CarDocument>& documents = {},
                              const std::vector<Reminder>& reminders = {});
// Whether the month's summary would have activity (MonthlySummary::
// hasActivity), without making it: a visit, or a spend that is not
// simulated and has a currency or is fuel. Stops at the first one.
bool monthHasActivity(qint64 year, qint64 month, const std::vector<ServiceRecord>& records,
                      const std::vector<Expense>& expenses);
// The reminders a month's summary lists: the overdue and the due soon, while
// the month is the current one or just before it; none otherwise.
std::vector<Reminder> monthReminders(qint64 year, qint64 month, rt::Instant now, const std::vector<Reminder>& reminders);

}  // namespace mer
