#pragma once
// Who drove the car and what driving for money earned: kilometres per
// driver, what a returned loan cost, and work days per currency.
#include "lib/core/base/num.h"
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/expenses.h"
#include "runtime/instant.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct DriverTotal {
    double km = 0;
    QString name;
    qint64 times = 0;
    bool operator==(const DriverTotal&) const = default;
};

struct LoanSummary {
    std::optional<qint64> km;  // none when backKm − outKm does not fit
    rt::Micros duration{0};
    std::optional<double> liters;
    std::optional<qint64> fuelCost;
    std::optional<QString> currency;
    std::optional<double> gaugeLiters;
};

struct WorkSummary {
    qint64 days = 0;
    qint64 km = 0;
    qint64 daysWithKm = 0;
    Num income;
    Num spent;
    Num hours;
    std::optional<double> fuelCost;
    std::optional<double> wearCost;

    double net() const;
    std::optional<double> perKm() const;
    std::optional<double> perHour() const;
};

// Most kilometres first; trips inside a loan are left out.
std::vector<DriverTotal> driverTotals(const std::vector<Loan>& loans, const std::vector<Trip>& trips,
                                      const QString& meName);
std::optional<LoanSummary> loanSummary(const Loan& loan, const std::vector<Expense>& expenses,
                                       std::optional<Num> tankLiters);
std::optional<WorkSummary> workSummary(const std::vector<WorkDay>& days, const QString& currency,
                                       std::optional<double> fuelPerKm, std::optional<double> wearPerKm);

}  // namespace mer
