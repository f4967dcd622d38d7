/*
 * Collects weighted reasons for and against a claimed reading and lets the heaviest one decide the
 * verdict; weights are not added up. The breaks found by odometerProblems have the form
 * judgeOdometer takes as its paper argument, next to the engine computer's distances and the
 * modules' copies. Module copies are mostly compared by whichever of their values lies nearest the
 * claim, within a slack that grows with it. Without a claim only the paper breaks count.
 */
#include "lib/core/diagnosis/odometer_verdict.h"

#include "runtime/numbers.h"
#include "runtime/time.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mer {

namespace {

void addModuleName(QStringList& names, const QString& name) {
    if (!names.contains(name)) names.append(name);
}

MerReason merReason(const char* key, int weight, QStringList modules = {}, std::optional<qint64> km = std::nullopt) {
    return MerReason{QString::fromLatin1(key), weight, std::move(modules), km};
}

}  // namespace

qint64 merSlack(qint64 km) {
    const double product = double(km) * 0.015;
    // The floor of 300 holds up to 20000 km, where 1.5 % just reaches it; 200000 km gives 3000.
    if (product > 300) return rt::roundToInt(product).value_or(300);
    return 300;
}

QString engineCheck(qint64 claimedKm, const obd::CarDistances& car) {
    // This test comes first, so a distance above the claim outranks the other outcomes: a claim of
    // 80000 with an odometer of 79000 and a cleared distance of 90000 is "higher", not "differs".
    if ((car.cleared && *car.cleared > claimedKm + 100) || (car.odometer && *car.odometer > claimedKm + 100))
        return QStringLiteral("higher");
    if (car.odometer && *car.odometer < claimedKm - 100) return QStringLiteral("differs");
    // Reached only when the odometer is missing or within 100 km of the claim, so a small cleared
    // distance takes the place of "fits" as well as of "unknown".
    if (car.cleared && *car.cleared < 100 && claimedKm > 5000) return QStringLiteral("cleared");
    return car.odometer ? QStringLiteral("fits") : QStringLiteral("unknown");
}

MerVerdict judgeOdometer(std::optional<qint64> claimedKm, const std::optional<obd::MerModules>& modules,
                         const std::optional<obd::CarDistances>& car, const std::vector<MerProblem>& paper) {
    std::vector<MerReason> reasons;
    const auto hasKind = [&](const char* kind) {
        return std::any_of(paper.begin(), paper.end(), [&](const MerProblem& p) { return p.kind == QLatin1String(kind); });
    };
    // Each kind of paper break counts once, however many problems carry it.
    if (hasKind("went_back")) reasons.push_back(merReason("paper_back", 1));
    if (hasKind("too_fast")) reasons.push_back(merReason("paper_jump", 0));

    qint64 support = 0;
    if (claimedKm) {
        const qint64 claimed = *claimedKm;
        const qint64 slack = merSlack(claimed);
        if (car) {
            const QString check = engineCheck(claimed, *car);
            if (check == QLatin1String("higher")) {
                std::optional<qint64> km;
                if (car->odometer) km = *car->odometer;
                // The larger distance is reported; value_or lets the cleared distance stand alone
                // when there is no odometer.
                if (car->cleared) km = std::max<qint64>(km.value_or(*car->cleared), *car->cleared);
                reasons.push_back(merReason("engine_higher", 2, {}, km));
            } else if (check == QLatin1String("cleared")) {
                reasons.push_back(merReason("cleared", 0));
            } else if (check == QLatin1String("fits")) {
                reasons.push_back(merReason("computer_fits", -1));
                support = 1;
            } else if (check == QLatin1String("differs")) {
                // The dereference relies on engineCheck answering "differs" only when the odometer
                // is present.
                reasons.push_back(merReason("module_lower", 1, {QStringLiteral("engine")}, *car->odometer));
            }
        }
        if (modules) {
            struct Read {
                QString module;
                qint64 km;
                qint64 near;
            };
            std::vector<Read> plain;
            std::vector<Read> events;
            for (const obd::MerReading& r : modules->readings) {
                // Unsure readings end here and weigh nothing below. Events are kept apart because
                // they take part only in the test for values above the claim; the miles, lower,
                // agreeing and pair tests look at plain copies alone.
                if (!r.sure) continue;
                (r.event ? events : plain).push_back(Read{r.module, r.km, r.near(claimed)});
            }
            std::vector<Read> higher;
            QStringList higherNames;
            for (const Read& r : plain)
                if (r.near > claimed + slack) {
                    higher.push_back(r);
                    addModuleName(higherNames, r.module);
                }
            std::vector<Read> eventHigher;
            QStringList eventNames;
            for (const Read& r : events)
                if (r.near > claimed + slack) {
                    eventHigher.push_back(r);
                    addModuleName(eventNames, r.module);
                }
            std::vector<Read> others;
            // The cluster cannot be half of an agreeing pair. A high cluster with one other high
            // module goes to the single-module branch instead, where the cluster also brings
            // weight 2.
            for (const Read& r : higher)
                if (r.module != QLatin1String("cluster")) others.push_back(r);
            bool agreeingPair = false;
            // The two copies must come from different modules, as two values of one module confirm
            // nothing. The tolerance follows the first of them: 200000 has a slack of 3000, so a
            // second copy up to 6000 km away agrees.
            for (std::size_t i = 0; i < others.size() && !agreeingPair; ++i)
                for (std::size_t j = i + 1; j < others.size(); ++j)
                    if (others[i].module != others[j].module &&
                        std::llabs(others[i].near - others[j].near) <= 2 * merSlack(others[i].near)) {
                        agreeingPair = true;
                        break;
                    }

            // Every plain copy about 1.609 times the claim: the claim was read in miles. A claim
            // of 0 km cannot be compared this way.
            if (!plain.empty() && claimed > 0 &&
                std::all_of(plain.begin(), plain.end(), [&](const Read& r) {
                    // A claim of 100000 with copies near 160934 fits; one plain copy outside the
                    // band is enough to fail the test. When it holds, the return below drops the
                    // reasons gathered so far, the paper and engine ones included, and "miles"
                    // stands alone.
                    return std::fabs(double(r.km) / double(claimed) - 1.609344) < 0.02;
                }))
                return MerVerdict{QStringLiteral("unknown"), {merReason("miles", 0)}};

            // Reads front() before the loop, so the list must not be empty. The callers see to
            // that: an agreeing pair means at least two entries in higher, and the other calls
            // follow an empty() check.
            const auto largest = [](const std::vector<Read>& list) {
                qint64 m = list.front().near;
                for (const Read& r : list) m = std::max(m, r.near);
                return m;
            };
            if (agreeingPair) {
                reasons.push_back(merReason("modules_higher", 2, higherNames, largest(higher)));
            } else if (!higher.empty()) {
                // High plain copies without an agreeing pair weigh 2 when an event of a module not
                // among them is high too, or when the cluster is one of them. A high copy and a
                // high event both from module A stay at 1.
                const bool eventElsewhere =
                    std::any_of(eventNames.begin(), eventNames.end(), [&](const QString& n) { return !higherNames.contains(n); });
                const int weight = eventElsewhere || higherNames.contains(QStringLiteral("cluster")) ? 2 : 1;
                reasons.push_back(merReason("module_higher", weight, higherNames, largest(higher)));
            }
            if (!eventHigher.empty()) {
                // The same cross-check from the event's side. If plain copies of A and B are high
                // but the only high event is A's, B confirms it from elsewhere and the event
                // weighs 2.
                const bool plainElsewhere =
                    std::any_of(higherNames.begin(), higherNames.end(), [&](const QString& n) { return !eventNames.contains(n); });
                const int weight = !higher.empty() && plainElsewhere ? 2 : 1;
                reasons.push_back(merReason("event_higher", weight, eventNames, largest(eventHigher)));
            }
            std::vector<Read> lower;
            QStringList lowerNames;
            // Both limits must be passed. For a claim of 100000 the slack alone would allow 98500,
            // but only copies below 90000 count; for a claim of 2000 the 90 % mark is 1800, but
            // the slack asks for less than 1700.
            for (const Read& r : plain)
                if (r.near < claimed - slack && double(r.near) < 0.9 * double(claimed)) {
                    lower.push_back(r);
                    addModuleName(lowerNames, r.module);
                }
            if (!lower.empty()) reasons.push_back(merReason("module_lower", 1, lowerNames, lower.front().near));
            if (!modules->foreign.empty()) {
                QStringList names;
                for (const QString& n : modules->foreign) addModuleName(names, n);
                reasons.push_back(merReason("foreign", 1, names));
            }
            QStringList agreeNames;
            for (const Read& r : plain)
                if (std::llabs(r.near - claimed) <= slack) addModuleName(agreeNames, r.module);
            if (!agreeNames.isEmpty()) reasons.push_back(merReason("modules_agree", -1, agreeNames));
            if (modules->hours && *modules->hours >= 50) {
                // The km field of these two reasons holds the rounded speed in km/h, not a
                // distance: 90000 km over 10000 hours gives 9 and "slow_hours".
                const double pace = double(claimed) / double(*modules->hours);
                if (pace < 10)
                    reasons.push_back(merReason("slow_hours", 1, {}, rt::roundToInt(pace)));
                else if (pace > 95)
                    reasons.push_back(merReason("fast_hours", 0, {}, rt::roundToInt(pace)));
            }
            // One supporting module is enough for "clean", but support is looked at only when no
            // reason weighs 1 or more.
            support += agreeNames.size();
        }
    }

    // The sort must come before front() is read as the heaviest reason; being stable, it leaves
    // reasons of equal weight in the order they were found.
    std::stable_sort(reasons.begin(), reasons.end(), [](const MerReason& a, const MerReason& b) { return a.weight > b.weight; });
    const int top = reasons.empty() ? -1 : reasons.front().weight;
    QString verdict;
    if (top >= 2) verdict = QStringLiteral("tampered");
    else if (top == 1) verdict = QStringLiteral("suspect");
    else verdict = support >= 1 ? QStringLiteral("clean") : QStringLiteral("unknown");
    return MerVerdict{verdict, std::move(reasons)};
}

std::vector<MerProblem> odometerProblems(const std::vector<MerPoint>& points) {
    std::vector<MerPoint> sorted = points;
    // Points with the same day value are put in order of km, so neither looks like a step back
    // from the other.
    std::stable_sort(sorted.begin(), sorted.end(), [](const MerPoint& a, const MerPoint& b) {
        return a.day != b.day ? a.day < b.day : a.km < b.km;
    });
    std::vector<MerProblem> out;
    if (sorted.empty()) return out;
    MerPoint reference = sorted.front();
    // A reported point never becomes the reference, so one stray value does not spoil the readings
    // after it. With 50000, 80000 and 50500 on three successive days only 80000 is reported, as
    // 50500 is measured against 50000 again.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const MerPoint& p = sorted[i];
        if (p.km < reference.km - 100) {
            out.push_back(MerProblem{QStringLiteral("went_back"), p, reference});
            continue;
        }
        // Calendar days between the two local dates: a day across a clock
        // change is 23 or 25 hours long and still one day.
        const qint64 days = rt::daysBetween(rt::localDate(reference.day), rt::localDate(p.day));
        // Readings of the same date are allowed 1500 km, like those one day apart; ten days allow
        // 15000.
        const qint64 limit = 1500 * (days < 1 ? 1 : days);
        if (p.km > reference.km + limit) {
            out.push_back(MerProblem{QStringLiteral("too_fast"), p, reference});
            continue;
        }
        // The reference moves only upwards, so tolerated dips cannot add up: after 1000, a 950
        // passes, but an 890 is still measured against 1000 and is reported.
        if (p.km > reference.km) reference = p;
    }
    return out;
}

}  // namespace mer
