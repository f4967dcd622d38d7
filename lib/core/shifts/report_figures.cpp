/*
 * Derives the figures shown from one currency's WorkReport. Money results use exact decimal
 * subtraction, while rates and averages are plain double divisions. reportPocket() is the base
 * that the per-km and per-hour rates divide; reportReal() starts again from gross and puts per-km
 * estimates in place of some recorded costs. A rate or average with too little data comes back as
 * none, not as 0.
 */
#include "lib/core/shifts/report_figures.h"

#include "lib/core/base/exact_money.h"

namespace mer {

double reportEarned(const WorkReport& r) { return exactSub(r.gross, r.commission); }

double reportSpentAll(const WorkReport& r) {
    ExactSum sum;
    for (const auto& [kind, amount] : r.spent) sum.add(amount);
    return sum.value();
}

double reportPocket(const WorkReport& r) { return exactSub(exactSub(exactSub(reportEarned(r), r.unpaid), reportSpentAll(r)), r.rent); }

std::optional<PocketTarget> pocketTarget(const std::optional<Num>& target, double pocket) {
    if (!target || !(target->toDouble() > 0)) return std::nullopt;
    const double left = exactSub(target->toDouble(), pocket);
    // With a target of 50000, a pocket of 20000 gives share 0.4 and left 30000; a pocket of 60000
    // gives share 1, reached, and left -10000.
    return PocketTarget{.share = progressOf(pocket, target->toDouble()), .reached = left <= 0, .left = left};
}

std::optional<double> reportAverage(const WorkReport& r) {
    if (r.fares == 0) return std::nullopt;
    return r.gross / r.fares;
}

std::optional<double> reportPerKm(const WorkReport& r) {
    // r.shifts counts work days too, and kmShifts those with a distance. If one lacks it, km is
    // too short for the money and the rate would come out too high.
    if (r.km < 1 || r.kmShifts < r.shifts) return std::nullopt;
    return reportPocket(r) / r.km;
}

std::optional<double> reportPerHour(const WorkReport& r) {
    const qint64 minutes = r.worked.count() / 60'000'000;
    if (minutes < 30) return std::nullopt;
    return reportPocket(r) / double(minutes) * 60;
}

std::optional<double> reportReal(const WorkReport& r) {
    if (!r.fuelPerKm || !(r.km > 0) || r.kmShifts < r.shifts) return std::nullopt;
    double costs = 0;
    for (const auto& [kind, amount] : r.spent) {
        // Fuel is charged below as fuelPerKm times km, so counting the recorded purchases too
        // would charge it twice. Repairs and tires give way in the same way, but only when a wear
        // rate is known.
        if (kind == u"fuel" || kind == u"charging") continue;
        if (r.wearPerKm && (kind == u"repair" || kind == u"tires")) continue;
        costs += amount;
    }
    return r.gross - r.commission - r.rent - costs - *r.fuelPerKm * r.km - r.wearPerKm.value_or(0) * r.km;
}

std::optional<int> reportBestHour(const WorkReport& r) {
    if (r.byHour.size() < 3 || r.fares < 10) return std::nullopt;
    std::optional<int> best;
    // top matters only once best is set, so a first hour with a sum of 0 or less can still be
    // chosen.
    double top = 0;
    // byHour is ordered by hour, so the earlier hour wins a tie.
    for (const auto& [hour, amount] : r.byHour)
        if (!best || amount > top) {
            best = hour;
            top = amount;
        }
    return best;
}

std::vector<WorkDayFigures> workDayFigures(const std::vector<WorkDay>& days) {
    std::vector<WorkDayFigures> out;
    out.reserve(days.size());
    for (const WorkDay& d : days) {
        WorkDayFigures f;
        f.day = d.day;
        f.income = d.income.toDouble();
        f.currency = d.currency;
        f.startKm = d.startKm;
        f.endKm = d.endKm;
        if (d.hours) f.hours = d.hours->toDouble();
        if (d.spent) f.spent = d.spent->toDouble();
        f.app = d.app;
        f.note = d.note;
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace mer
