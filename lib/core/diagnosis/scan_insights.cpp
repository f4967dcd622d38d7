/*
 * Turns a car's kept scans, repair marks, battery test, drives and fuel fills into a flat list of
 * findings, each a kind with an optional code and numbers. carInsights runs the separate checks
 * and joins their results in a fixed order. scanInsights picks the newest scan and its baseline,
 * lets codeInsights append the code findings, then looks at the voltages itself. The functions
 * trust the order of their input: scans oldest first, drives newest first. A different order
 * raises no error, it only changes which records count as newest.
 */
#include "lib/core/diagnosis/scan_insights.h"

#include "runtime/time.h"

#include <algorithm>
#include <utility>

namespace mer {

namespace {

ScanInsight codeInsight(const char* kind, const QString& code, bool simulated) {
    return ScanInsight{QString::fromLatin1(kind), code, {}, simulated};
}

// The code findings of the newest scan against the earlier ones.
void codeInsights(const SavedScan& newest, const std::vector<const SavedScan*>& earlier, const SavedScan* previous,
                  const std::vector<RepairMark>& repairs, std::vector<ScanInsight>& out) {
    const bool sim = newest.simulated;
    const QStringList newestConfirmed = newest.confirmed();
    const QStringList newestAll = newest.all();
    const QStringList previousAll = previous ? previous->all() : QStringList();

    // Strictly earlier: a mark made at the newest scan's own instant, or after it, does not make
    // the code a returned one.
    const auto repairedBefore = [&](const QString& code) {
        return std::any_of(repairs.begin(), repairs.end(),
                           [&](const RepairMark& m) { return m.code == code && m.at < newest.at; });
    };

    for (const QString& code : newestConfirmed) {
        if (repairedBefore(code)) {
            out.push_back(codeInsight("returned", code, sim));
            // A returned code gets this one finding, so it is not also reported as new or as moved
            // up from pending.
            continue;
        }
        // Both flags cover all the earlier answered scans, not just the previous one. A code
        // pending in two earlier scans and stored now gives "pending_confirmed"; had it been
        // confirmed in even one of them, it would not.
        bool seenPendingOnly = false;
        bool seenConfirmed = false;
        for (const SavedScan* s : earlier) {
            const bool confirmed = s->confirmed().contains(code);
            if (confirmed) seenConfirmed = true;
            if (!confirmed && s->pending.contains(code)) seenPendingOnly = true;
        }
        if (seenPendingOnly && !seenConfirmed) {
            out.push_back(codeInsight("pending_confirmed", code, sim));
        } else if (previous && !previousAll.contains(code)) {
            // Needs a previous scan, or else every code of a car's first scan would be reported as
            // new.
            out.push_back(codeInsight("new_code", code, sim));
        }
    }

    for (const QString& code : newest.pending) {
        // The loop above has already dealt with a code that is both pending and confirmed.
        if (newestConfirmed.contains(code)) continue;
        if (repairedBefore(code)) {
            out.push_back(codeInsight("returned", code, sim));
        } else if (previous && !previousAll.contains(code)) {
            out.push_back(codeInsight("new_code", code, sim));
        }
    }

    if (previous) {
        // Only confirmed codes can go away with a finding; a code that was merely pending before
        // and is now absent is passed over silently.
        for (const QString& code : previous->confirmed()) {
            if (newestAll.contains(code)) continue;
            // The mark must fall between the two scans. Scan on day 1, mark on day 3, clean scan
            // on day 5 gives "repair_held"; a mark from before day 1 gives "gone", as the code was
            // still there after that repair.
            const bool held = std::any_of(repairs.begin(), repairs.end(), [&](const RepairMark& m) {
                return m.code == code && m.at >= previous->at && m.at < newest.at;
            });
            out.push_back(codeInsight(held ? "repair_held" : "gone", code, sim));
        }
    }
}

}  // namespace

QString ScanInsight::toString() const { return code ? kind + QLatin1Char(':') + *code : kind; }

std::vector<ScanInsight> scanInsights(const std::vector<SavedScan>& scans, const std::vector<RepairMark>& repairs) {
    std::vector<ScanInsight> out;
    if (scans.empty()) return out;
    const SavedScan& newest = scans.back();
    const bool sim = newest.simulated;
    std::vector<const SavedScan*> sameKind;
    for (const SavedScan& s : scans)
        if (s.simulated == sim) sameKind.push_back(&s);
    // The newest scan is the last of its own kind. A scan whose car did not
    // answer the stored-codes request lists no codes: it is no baseline for
    // a later scan, and says nothing itself of codes new or gone.
    std::vector<const SavedScan*> earlier;
    // sameKind holds at least the newest scan, so begin() + 1 is valid here and the loop stops
    // just before that scan.
    for (auto it = sameKind.begin(); it + 1 != sameKind.end(); ++it)
        if ((*it)->answered) earlier.push_back(*it);
    const SavedScan* previous = earlier.empty() ? nullptr : earlier.back();
    if (newest.answered) codeInsights(newest, earlier, previous, repairs, out);

    // Per local day, the last reading below 13.0 V (engine off).
    std::vector<const SavedScan*> daily;
    // Unanswered scans take part here too, since their voltage is still a reading. Scans run
    // oldest first, so replacing the last entry of the same day keeps that day's latest low
    // reading.
    for (const SavedScan* s : sameKind) {
        if (!s->voltage || *s->voltage >= 13.0) continue;
        if (!daily.empty() && rt::localDate(daily.back()->at) == rt::localDate(s->at)) daily.pop_back();
        daily.push_back(s);
    }
    if (daily.size() >= 3) {
        const double first = *daily[daily.size() - 3]->voltage;
        const double middle = *daily[daily.size() - 2]->voltage;
        const double last = *daily[daily.size() - 1]->voltage;
        // 12.6, 12.4, 12.2 is reported: it falls at each step, by 0.4 in all, and ends below 12.4.
        // 12.7, 12.6, 12.5 is not, falling by only 0.2. The three days need not be consecutive.
        if (first > middle && middle > last && first - last >= 0.3 && last < 12.4)
            out.push_back(ScanInsight{QStringLiteral("voltage_falling"), std::nullopt, {first, middle, last}, sim});
    }
    return out;
}

std::vector<ScanInsight> batteryInsights(const std::optional<BatteryReading>& reading, rt::Instant now) {
    std::vector<ScanInsight> out;
    if (!reading) return out;
    if ((now - reading->at).count() > 2'592'000'000'000LL) return out;
    // A test dated up to 24 hours ahead of now still counts.
    if (now < reading->at - rt::hours(24)) return out;
    if (reading->charging < 13.5)
        out.push_back(ScanInsight{QStringLiteral("charge_low"), std::nullopt, {reading->charging}, false});
    else if (reading->charging > 14.8)
        out.push_back(ScanInsight{QStringLiteral("charge_high"), std::nullopt, {reading->charging}, false});
    // Checked apart from charging, so one test can give two findings, the charging one first.
    if (reading->lowest && *reading->lowest < 9.6)
        out.push_back(ScanInsight{QStringLiteral("crank_weak"), std::nullopt, {*reading->lowest}, false});
    return out;
}

std::optional<ScanInsight> heatInsight(const std::vector<DriveRecord>& drives) {
    int taken = 0;
    int hot = 0;
    int peak = 0;
    for (const DriveRecord& d : drives) {
        // Simulated drives are passed over without using up one of the five places.
        if (taken == 5) break;
        if (d.simulated) continue;
        ++taken;
        const bool coolant = std::any_of(d.alerts.begin(), d.alerts.end(),
                                         [](const MonitorAlert& a) { return a.kind == AlertKind::coolant; });
        if (!coolant) continue;
        const int temp = d.maxCoolantC.value_or(0);
        // The first hot drive sets the peak outright. A drive without a recorded maximum counts as
        // 0, so the peak is 0 when none of the hot drives has one.
        peak = hot == 0 ? temp : std::max(peak, temp);
        ++hot;
    }
    if (hot < 2) return std::nullopt;
    return ScanInsight{QStringLiteral("ran_hot"), std::nullopt, {double(hot), double(peak)}, false};
}

std::vector<FuelStretch> fuelStretches(const std::vector<FuelFill>& fills) {
    std::vector<const FuelFill*> kept;
    for (const FuelFill& f : fills)
        if (!f.simulated && f.category == QLatin1String("fuel") && f.liters && *f.liters > 0 && f.odometerKm)
            kept.push_back(&f);
    // Stable, so fills at the same odometer reading keep their input order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const FuelFill* a, const FuelFill* b) { return *a->odometerKm < *b->odometerKm; });
    std::vector<FuelStretch> out;
    const FuelFill* anchor = nullptr;
    double liters = 0;
    bool gas = false;
    for (const FuelFill* f : kept) {
        if (f->fuelType && (*f->fuelType == QLatin1String("lpg") || *f->fuelType == QLatin1String("cng"))) {
            // A gas fill spoils the whole stretch around it, whose litres would no longer account
            // for the distance.
            gas = true;
            continue;
        }
        // The first full tank only sets the starting point. Full at 10000 km, 20 l at 10300 and a
        // full 25 l at 10600 give 600 km and 45 l, so 7.5 per 100 km.
        if (anchor) liters += *f->liters;
        if (!f->fullTank) continue;
        if (anchor && !gas && *f->odometerKm > *anchor->odometerKm) {
            const qint64 km = *f->odometerKm - *anchor->odometerKm;
            out.push_back(FuelStretch{km, liters / double(km) * 100.0});
        }
        // Moves on even when no stretch was added, so the next one starts clean.
        anchor = f;
        liters = 0;
        gas = false;
    }
    return out;
}

std::optional<ScanInsight> consumptionInsight(const std::vector<FuelFill>& fills) {
    const auto stretches = fuelStretches(fills);
    if (stretches.size() < 4) return std::nullopt;
    // Weighted by distance: 600 km at 7 and 200 km at 9 give 60 l on 800 km, so 7.5 and not 8.
    const auto rate = [](auto begin, auto end) {
        double used = 0;
        double km = 0;
        for (auto it = begin; it != end; ++it) {
            used += it->per100 * double(it->km);
            km += double(it->km);
        }
        return km > 0 ? used / km : 0.0;
    };
    const double earlier = rate(stretches.begin(), stretches.end() - 2);
    const double recent = rate(stretches.end() - 2, stretches.end());
    // From 7.0 to 8.4 the ratio is 1.2, giving the numbers 20, 8.4 and 7.0. The test for a
    // positive earlier rate also guards the division.
    if (earlier > 0 && recent >= 1.15 * earlier)
        return ScanInsight{QStringLiteral("consumption_up"), std::nullopt,
                           {(recent / earlier - 1.0) * 100.0, recent, earlier}, false};
    return std::nullopt;
}

std::vector<ScanInsight> carInsights(const std::vector<SavedScan>& scans, const std::vector<RepairMark>& repairs,
                                     const std::vector<FuelFill>& fills, const std::optional<BatteryReading>& battery,
                                     rt::Instant now, const std::optional<QString>& powertrain,
                                     const std::vector<DriveRecord>& drives, bool realOnly) {
    std::vector<ScanInsight> out;
    if (realOnly) {
        // Filtered before the call because scanInsights follows the kind of the newest scan: a
        // simulated one at the end would otherwise hide the real findings.
        std::vector<SavedScan> real;
        for (const SavedScan& s : scans)
            if (!s.simulated) real.push_back(s);
        out = scanInsights(real, repairs);
    } else {
        out = scanInsights(scans, repairs);
    }
    if (auto fuel = consumptionInsight(fills)) out.push_back(std::move(*fuel));
    // A car with no known powertrain counts as not electric and keeps its battery findings.
    const bool electric = powertrain && (*powertrain == QLatin1String("hev") || *powertrain == QLatin1String("phev") ||
                                         *powertrain == QLatin1String("bev"));
    if (!electric)
        for (ScanInsight& i : batteryInsights(battery, now)) out.push_back(std::move(i));
    if (auto heat = heatInsight(drives)) out.push_back(std::move(*heat));
    return out;
}

bool isMixtureCode(const QString& code) {
    // Upper-cased first, so "p0133" matches the P013 prefix as "P0133" does.
    const QString c = code.toUpper();
    static const QStringList exact = {QStringLiteral("P0171"), QStringLiteral("P0172"), QStringLiteral("P0174"),
                                      QStringLiteral("P0175"), QStringLiteral("P0420"), QStringLiteral("P0430"),
                                      QStringLiteral("P0128"), QStringLiteral("P0101")};
    return exact.contains(c) || c.startsWith(QLatin1String("P013")) || c.startsWith(QLatin1String("P015"));
}

}  // namespace mer
