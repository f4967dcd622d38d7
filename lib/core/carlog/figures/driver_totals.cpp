/*
 * Adds up who drove how far, what a returned loan used and what work days brought in. loanSummary
 * prices its distance with usualPer100 and litrePrice, over the expenses it is given. workSummary
 * only fills in sums, and net, perKm and perHour are worked out from them on each call.
 */
#include "lib/core/carlog/figures/driver_totals.h"

#include "lib/core/base/checked_math.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/figures/tank_log.h"

#include <algorithm>

namespace mer {

std::vector<DriverTotal> driverTotals(const std::vector<Loan>& loans, const std::vector<Trip>& trips,
                                      const QString& meName) {
    std::vector<DriverTotal> out;
    const auto add = [&](const QString& name, double km) {
        auto it = std::find_if(out.begin(), out.end(), [&](const DriverTotal& d) { return d.name == name; });
        if (it == out.end()) {
            out.push_back({0, name, 0});
            it = out.end() - 1;
        }
        it->km += km;
        ++it->times;
    };
    // A loan still out adds no km here, yet it hides trips below. Converting before subtracting
    // avoids integer overflow.
    for (const Loan& l : loans)
        if (l.backKm) add(l.who, double(*l.backKm) - double(l.outKm));
    for (const Trip& t : trips) {
        const bool inside = std::any_of(loans.begin(), loans.end(), [&](const Loan& l) {
            // The loan covers its start but not its end: a trip starting at the moment of return
            // counts for its driver. Without a return the loan covers everything from its start.
            return !(t.startAt < l.outAt) && (!l.backAt || t.startAt < *l.backAt);
        });
        if (!inside) add(t.driver.value_or(meName), t.km);
    }
    std::stable_sort(out.begin(), out.end(), [](const DriverTotal& a, const DriverTotal& b) { return a.km > b.km; });
    return out;
}

std::optional<LoanSummary> loanSummary(const Loan& loan, const std::vector<Expense>& expenses,
                                       std::optional<Num> tankLiters) {
    if (!loan.backKm || !loan.backAt) return std::nullopt;
    LoanSummary out;
    out.km = loan.km();
    out.duration = *loan.backAt - loan.outAt;
    const auto usual = usualPer100(tanks(expenses));
    const auto price = litrePrice(expenses);
    // 200 km at a usual 8 l per 100 km is 16 l, and at 1.5 a litre the cost is 24.
    if (usual && out.km) out.liters = double(*out.km) * *usual / 100.0;
    if (out.liters && price) out.fuelCost = realToWhole(*out.liters * price->value);
    if (price) out.currency = price->currency;
    // The gauge figures are percents: from 80 to 30 with a 50 l tank is 25 l used. A car returned
    // fuller than it left gives a negative number.
    if (loan.outFuel && loan.backFuel && tankLiters)
        out.gaugeLiters = (double(*loan.outFuel) - double(*loan.backFuel)) / 100.0 * tankLiters->toDouble();
    return out;
}

// A cost that is not known counts as 0, so net is then income less what was spent.
double WorkSummary::net() const {
    return income.toDouble() - spent.toDouble() - fuelCost.value_or(0) - wearCost.value_or(0);
}

std::optional<double> WorkSummary::perKm() const {
    if (km == 0) return std::nullopt;
    return net() / double(km);
}

std::optional<double> WorkSummary::perHour() const {
    if (hours.toDouble() == 0) return std::nullopt;
    return net() / hours.toDouble();
}

std::optional<WorkSummary> workSummary(const std::vector<WorkDay>& days, const QString& currency,
                                       std::optional<double> fuelPerKm, std::optional<double> wearPerKm) {
    WorkSummary out;
    for (const WorkDay& d : days) {
        if (d.currency != currency) continue;
        ++out.days;
        // A day whose kilometres do not fit beside the others counts none.
        const std::optional<qint64> km = d.km();
        // A day without usable km still adds its money and hours below, so daysWithKm can be less
        // than days.
        if (const std::optional<qint64> sum = km ? checkedAdd(out.km, *km) : std::nullopt) {
            out.km = *sum;
            ++out.daysWithKm;
        }
        out.income += d.income;
        out.spent += d.spent.value_or(Num());
        out.hours += d.hours.value_or(Num());
    }
    if (out.days == 0) return std::nullopt;
    if (fuelPerKm) out.fuelCost = double(out.km) * *fuelPerKm;
    if (wearPerKm) out.wearCost = double(out.km) * *wearPerKm;
    return out;
}

}  // namespace mer
