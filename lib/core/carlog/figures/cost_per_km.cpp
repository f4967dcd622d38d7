/*
 * Divides money by distance, one currency at a time, because amounts are never converted. In
 * costPerKm each share has its own distance and its own minimum, below which it stays empty.
 * fuelPerKm joins the usual consumption of the tank log with litrePrice, and energyPerKm tries
 * gasSavings, then chargingSummary, then fuelPerKm. Simulated entries are kept out of every
 * figure.
 */
#include "lib/core/carlog/figures/cost_per_km.h"

#include "lib/core/carlog/figures/tank_log.h"

#include <algorithm>
#include <cmath>

namespace mer {

namespace {

// Counts in order of first appearance; the most counted wins, ties going to
// the first counted.
struct Tally {
    std::vector<std::pair<QString, qint64>> counts;
    void add(const QString& key) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == key; });
        if (it == counts.end())
            counts.emplace_back(key, 1);
        else
            ++it->second;
    }
    std::optional<QString> top() const {
        const std::pair<QString, qint64>* best = nullptr;
        // The strict comparison is what gives a tie to the earlier entry: EUR 2 and USD 2 yields
        // whichever was added first.
        for (const auto& c : counts)
            if (!best || c.second > best->second) best = &c;
        if (!best) return std::nullopt;
        return best->first;
    }
};

bool isPetrolFill(const Expense& e) {
    return !e.simulated && e.category == u"fuel" && !e.isGas();
}

}  // namespace

std::optional<CostPerKm> costPerKm(const std::vector<Expense>& expenses, std::optional<qint64> odometerKm,
                                   const CarProfile& profile, const std::vector<ServiceRecord>& records,
                                   std::optional<QString> currency) {
    std::vector<const Expense*> own;
    for (const Expense& e : expenses)
        if (!e.simulated) own.push_back(&e);
    std::vector<const ServiceRecord*> kept;
    for (const ServiceRecord& r : records)
        if (!r.simulated && !r.deletedAt) kept.push_back(&r);

    Tally tally;
    for (const Expense* e : own) tally.add(e->currency);
    for (const ServiceRecord* r : kept)
        if (r->totalAmount && r->currency) tally.add(*r->currency);
    // Without any own money there is nothing to divide, even if the caller named a currency. Past
    // this point top() has a value to dereference.
    if (tally.counts.empty()) return std::nullopt;

    CostPerKm out;
    out.currency = currency ? *currency : *tally.top();
    const QString& cur = out.currency;

    qint64 fuelKm = 0;
    double fuelCost = 0;
    // Tanks leave simulated fills out themselves.
    for (const Tank& t : tanks(expenses)) {
        // A tank is taken or dropped whole, so its cost and its km always enter the sums together.
        if (!t.cost || t.currency != cur || !t.plausible()) continue;
        fuelKm += t.km;
        fuelCost += t.cost->toDouble();
    }
    // Tanks of 400 km for 40 and 500 km for 50 give 90 / 900 = 0.1 per km. Below 300 km in total
    // the share stays empty.
    if (fuelKm >= 300) out.fuel = fuelCost / double(fuelKm);

    std::vector<std::optional<qint64>> serviceReadings;
    double serviceSum = 0;
    for (const ServiceRecord* r : kept) {
        // An empty currency compares unequal to `cur`, so a record without one is dropped here
        // too.
        if (r->currency != cur || !r->odometerKm) continue;
        const double amount = r->totalAmount ? r->totalAmount->toDouble() : 0.0;
        // A record that cost nothing must not stretch the distance the paid ones are spread over.
        if (!(amount > 0)) continue;
        serviceReadings.push_back(r->odometerKm);
        serviceSum += amount;
    }
    qint64 serviceKm = 0;
    if (!serviceReadings.empty()) {
        // The present odometer joins as one more reading so that the km driven since the last
        // service can count. It is added only when a paid service exists; otherwise there is no
        // sum to spread.
        serviceReadings.push_back(odometerKm);
        serviceKm = distanceCovered(serviceReadings).value_or(0);
    }
    if (serviceKm >= 3000) out.service = serviceSum / double(serviceKm);

    double otherSum = 0;
    bool anyRest = false;
    for (const Expense* e : own) {
        // Fuel is already covered by the tanks above; charging enters none of the shares here.
        if (e->currency != cur || e->category == u"fuel" || e->category == u"charging") continue;
        anyRest = true;
        otherSum += e->amount.toDouble();
    }
    qint64 otherKm = 0;
    if (anyRest) {
        std::vector<std::optional<qint64>> readings;
        // Readings come from every own expense, whatever its category or currency: the distance
        // belongs to the car, not to the money being summed.
        for (const Expense* e : own) readings.push_back(e->odometerKm);
        readings.push_back(odometerKm);
        otherKm = distanceCovered(readings).value_or(0);
    }
    if (otherKm >= 1000) out.other = otherSum / double(otherKm);

    if (odometerKm && profile.boughtKm && profile.currency == cur && profile.boughtPrice && profile.valueNow) {
        // Bought for 15000, worth 12000 now and driven 30000 km since gives 0.1 per km. A car that
        // gained value gives a negative share. The minimum also keeps out an odometer below the
        // one at purchase.
        const qint64 ownedKm = *odometerKm - *profile.boughtKm;
        if (ownedKm >= 500)
            out.valueLoss = (profile.boughtPrice->toDouble() - profile.valueNow->toDouble()) / double(ownedKm);
    }

    // Other spend alone is not enough for a result; it only adds to one of these three.
    if (!out.fuel && !out.service && !out.valueLoss) return std::nullopt;
    // The shares may rest on different distances, so kmBase takes the longest one behind the fuel,
    // service and other shares that are present.
    if (out.fuel) out.kmBase = std::max(out.kmBase, fuelKm);
    if (out.service) out.kmBase = std::max(out.kmBase, serviceKm);
    if (out.other) out.kmBase = std::max(out.kmBase, otherKm);
    return out;
}

std::optional<PerUnit> litrePrice(const std::vector<Expense>& expenses, std::optional<QString> currency) {
    const Expense* best = nullptr;
    for (const Expense& e : expenses) {
        if (!isPetrolFill(e)) continue;
        // Both must be above zero; this is also why the litres can be dereferenced and divided by
        // at the end.
        if (!(e.liters.value_or(Num()).toDouble() > 0) || !(e.amount.toDouble() > 0)) continue;
        if (currency && e.currency != *currency) continue;
        // Days are compared as they are written, and of two fills on the same day the first in the
        // list stays.
        if (!best || e.spentOn > best->spentOn) best = &e;
    }
    if (!best) return std::nullopt;
    return PerUnit{best->currency, best->amount.toDouble() / best->liters->toDouble()};
}

std::optional<PerUnit> fuelPerKm(const std::vector<Expense>& expenses, std::optional<QString> currency) {
    // Consumption is taken over the tanks of all currencies, since litres per 100 km do not depend
    // on money; only the price is tied to one. A usual 8 l at 1.5 gives 8 / 100 * 1.5 = 0.12 per
    // km.
    const auto usual = usualPer100(tanks(expenses));
    const auto price = litrePrice(expenses, std::move(currency));
    if (!usual || !price) return std::nullopt;
    return PerUnit{price->currency, *usual / 100.0 * price->value};
}

// Splits the fills at the odometer where the kit was fitted and compares the cost of a km on both
// sides, in the currency of the last gas fill. With too little data on both sides the reason is
// "no_after", as that side is tested first.
GasResult gasSavings(const std::vector<Expense>& expenses, const CarProfile& profile) {
    if (!profile.gasKm) return {QStringLiteral("no_kit"), std::nullopt};
    const qint64 gasKm = *profile.gasKm;
    std::vector<Expense> fills;
    for (const Expense& e : expenses)
        if (!e.simulated && e.category == u"fuel" && e.odometerKm) fills.push_back(e);
    // The first and last elements are used as the ends of a distance below, so the order must be
    // by odometer and not by day.
    std::stable_sort(fills.begin(), fills.end(),
                     [](const Expense& a, const Expense& b) { return *a.odometerKm < *b.odometerKm; });

    std::vector<Tank> before;
    // A tank that ends beyond the kit's odometer mixes both periods and is left out. The end
    // reading can be dereferenced because `fills` holds only entries with an odometer.
    for (Tank& t : tanks(fills))
        if (t.cost && t.plausible() && *t.to.odometerKm <= gasKm) before.push_back(std::move(t));
    std::vector<const Expense*> after, gas;
    for (const Expense& f : fills) {
        if (*f.odometerKm < gasKm) continue;
        // Petrol bought after the kit was fitted stays in `after`: it is part of what a km costs
        // since then.
        after.push_back(&f);
        if (f.isGas()) gas.push_back(&f);
    }
    if (gas.size() < 4) return {QStringLiteral("no_after"), std::nullopt};
    const QString cur = gas.back()->currency;

    qint64 beforeKm = 0;
    double beforeCost = 0;
    for (const Tank& t : before) {
        if (t.currency != cur) continue;
        beforeKm += t.km;
        beforeCost += t.cost->toDouble();
    }
    std::vector<const Expense*> since;
    for (const Expense* f : after)
        if (f->currency == cur) since.push_back(f);
    // `since` holds at least the last gas fill, whose currency is `cur`, so front and back exist.
    const qint64 km = *since.back()->odometerKm - *since.front()->odometerKm;
    if (km < 800) return {QStringLiteral("no_after"), std::nullopt};
    if (beforeKm < 300) return {QStringLiteral("no_before"), std::nullopt};

    GasSavings s;
    s.currency = cur;
    s.km = km;
    double spent = 0;
    // The last fill pays for km not driven yet, so its money is left out. Fills of 20, 20 and 25
    // at 1000, 1500 and 2000 km give 40 / 1000 = 0.04 per km.
    for (std::size_t i = 0; i + 1 < since.size(); ++i) spent += since[i]->amount.toDouble();
    s.afterPerKm = spent / double(km);
    s.beforePerKm = beforeCost / double(beforeKm);
    s.saved = double(km) * (s.beforePerKm - s.afterPerKm);
    // The kit's price can only be set against savings in the same currency; a profile without a
    // currency is taken to match.
    const bool costCounts = !profile.currency || *profile.currency == cur;
    if (costCounts && s.afterPerKm < s.beforePerKm) {
        const double gasCost = profile.gasCost ? profile.gasCost->toDouble() : 0.0;
        // A kit of 600 with 200 saved and 0.05 saved per km needs 400 / 0.05 = 8000 km more. Once
        // the savings exceed the price the result is negative and becomes 0. The condition above
        // keeps the divisor positive.
        const double left = std::ceil((gasCost - s.saved) / (s.beforePerKm - s.afterPerKm));
        s.payBackKm = left < 0 ? 0 : qint64(left);
    }
    return {std::nullopt, s};
}

std::optional<ChargingSummary> chargingSummary(const std::vector<Expense>& expenses) {
    std::vector<const Expense*> charges;
    for (const Expense& e : expenses)
        if (!e.simulated && e.category == u"charging" && e.kwh.value_or(Num()).toDouble() > 0) charges.push_back(&e);
    if (charges.empty()) return std::nullopt;
    // Sorting by day first makes a currency tie go to the one charged in earliest.
    std::stable_sort(charges.begin(), charges.end(),
                     [](const Expense* a, const Expense* b) { return a->spentOn < b->spentOn; });
    Tally tally;
    for (const Expense* c : charges) tally.add(c->currency);
    ChargingSummary out;
    out.currency = *tally.top();
    std::vector<const Expense*> mine;
    for (const Expense* c : charges)
        if (c->currency == out.currency) mine.push_back(c);
    const auto kwhOf = [](const Expense* e) { return e->kwh ? e->kwh->toDouble() : 0.0; };

    std::vector<const Expense*> read;
    for (const Expense* c : mine)
        if (c->odometerKm) read.push_back(c);
    std::stable_sort(read.begin(), read.end(),
                     [](const Expense* a, const Expense* b) { return *a->odometerKm < *b->odometerKm; });
    // Fewer than three readings give a span of 0, which leaves the per-100 figures empty while the
    // sources are still listed.
    const qint64 span = read.size() >= 3 ? *read.back()->odometerKm - *read.front()->odometerKm : 0;
    if (span >= 200) {
        const Expense* first = read.front();
        const Expense* last = read.back();
        double kwh = 0, spent = 0;
        for (const Expense* c : mine) {
            // The first reading only opens the span; its own charge belongs to the km before it.
            // Charges of 30, 35 and 37 kWh at 10000, 10200 and 10400 km count 72 kWh over 400 km,
            // or 18 per 100. A charge without an odometer is placed by its day instead.
            const bool counted = c->odometerKm ? *c->odometerKm > *first->odometerKm
                                               : c->spentOn > first->spentOn && c->spentOn <= last->spentOn;
            if (!counted) continue;
            kwh += kwhOf(c);
            spent += c->amount.toDouble();
        }
        out.kwhPer100 = kwh / double(span) * 100.0;
        out.costPer100 = spent / double(span) * 100.0;
        out.km = span;
    }
    struct Source {
        QString name;
        double kwh = 0, spent = 0;
    };
    std::vector<Source> sources;
    for (const Expense* c : mine) {
        const QString name = c->chargeSource.value_or(QStringLiteral("other"));
        auto it = std::find_if(sources.begin(), sources.end(), [&](const Source& s) { return s.name == name; });
        if (it == sources.end()) {
            sources.push_back({name, 0, 0});
            // push_back may move the elements, so the old iterator cannot be used.
            it = sources.end() - 1;
        }
        it->kwh += kwhOf(c);
        it->spent += c->amount.toDouble();
    }
    // Each source has at least one charge above 0 kWh, so the divisor is never zero.
    for (const Source& s : sources) out.sources.push_back({s.name, s.kwh, s.spent / s.kwh});
    std::stable_sort(out.sources.begin(), out.sources.end(),
                     [](const ChargeStat& a, const ChargeStat& b) { return a.kwh > b.kwh; });
    return out;
}

std::optional<PerUnit> energyPerKm(const std::vector<Expense>& expenses, const CarProfile& profile,
                                   std::optional<QString> currency) {
    const GasResult gas = gasSavings(expenses, profile);
    // A result in another currency than the one asked for is passed over and the next source is
    // tried.
    if (gas.savings && (!currency || gas.savings->currency == *currency))
        return PerUnit{gas.savings->currency, gas.savings->afterPerKm};
    const auto charging = chargingSummary(expenses);
    if (charging && charging->costPer100 && (!currency || charging->currency == *currency))
        return PerUnit{charging->currency, *charging->costPer100 / 100.0};
    return fuelPerKm(expenses, std::move(currency));
}

}  // namespace mer
