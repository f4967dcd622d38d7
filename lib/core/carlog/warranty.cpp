/*
 * Works out warranty limits, tyre ages and warnings, and calendar-day deadlines from the values
 * passed in. tyreState rests on tyreAge, which rests on daysSinceMade; tyreWarnings uses tyreState
 * and also compares the making dates directly. Day counts follow the calendar, except for the tyre
 * age, which counts 24-hour periods.
 */
#include "lib/core/carlog/warranty.h"

#include <cstdlib>

namespace mer {

using namespace Qt::Literals::StringLiterals;

QString isoDay(rt::LocalDate d) {
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

std::optional<Warranty> warrantyOf(const CarPart& part, rt::Instant at, std::optional<qint64> odometerKm) {
    const qint64 months = part.warrantyMonths.value_or(0);
    const qint64 km = part.warrantyKm.value_or(0);
    if (months < 1 && km < 1) return std::nullopt;
    Warranty w;
    if (months >= 1) w.endsOn = rt::addMonths(rt::localDate(part.fitted()), int(months));
    std::optional<qint64> endKm;
    if (km >= 1 && part.fittedKm) endKm = *part.fittedKm + km;
    std::optional<qint64> daysLeft;
    if (w.endsOn) daysLeft = rt::daysBetween(rt::localDate(at), *w.endsOn);
    if (endKm && odometerKm) w.kmLeft = *endKm - *odometerKm;
    // A limit that cannot be worked out does not count against the part, and a remainder of 0 is
    // still covered. Fitted at 50,000 km with 20,000 km of warranty, a reading of 70,000 leaves 0
    // and passes; 70,001 leaves -1 and does not.
    w.valid = (!daysLeft || *daysLeft >= 0) && (!w.kmLeft || *w.kmLeft >= 0);
    return w;
}

namespace warranty_impl {

// Whole days (24-hour periods) from the start of the making day to `at`.
std::optional<qint64> daysSinceMade(const QString& dot, rt::Instant at) {
    const auto made = tyreMade(dot);
    if (!made) return std::nullopt;
    const rt::Instant start = rt::localStartOfDay(*made);
    // Without this check a making day later than `at` would give a negative age.
    if (start > at) return std::nullopt;
    return (at - start).count() / 86'400'000'000LL;
}

}  // namespace warranty_impl

std::optional<double> tyreAge(const QString& dot, rt::Instant at) {
    const auto days = warranty_impl::daysSinceMade(dot, at);
    if (!days) return std::nullopt;
    return double(*days) / 365.25;
}

QString tyreState(const QString& dot, rt::Instant at) {
    const auto age = tyreAge(dot, at);
    if (!age) return u"future"_s;
    // 3652 days are 9.9986 years and still "ageing"; 3653 days are 10.0014 years and "old".
    if (*age >= 10) return u"old"_s;
    if (*age >= 6) return u"ageing"_s;
    return u"fresh"_s;
}

QStringList tyreWarnings(const TyreSet& set, rt::Instant at) {
    QStringList out;
    auto axle = [&](const QString& a, const QString& b, const QString& warning) {
        const auto da = set.dot(a), db = set.dot(b);
        if (!da || !db) return;
        const auto ma = tyreMade(*da), mb = tyreMade(*db);
        // The difference is taken without its sign, so either tyre may be the older one. 730 days
        // apart passes, 731 warns.
        if (ma && mb && std::llabs(rt::daysBetween(*ma, *mb)) > 730) out.push_back(warning);
    };
    axle(u"fl"_s, u"fr"_s, u"axle_front"_s);
    axle(u"rl"_s, u"rr"_s, u"axle_rear"_s);
    if (set.fittedOn)
        if (const auto fitted = rt::parseDay(QStringView(*set.fittedOn).left(10))) {
            for (const QString& w : {u"fl"_s, u"fr"_s, u"rl"_s, u"rr"_s}) {
                const auto d = set.dot(w);
                const auto made = d ? tyreMade(*d) : std::nullopt;
                if (made && rt::daysBetween(*made, *fitted) > 1095) {
                    out.push_back(u"sold_old"_s);
                    // One such tyre is enough; stopping here keeps the warning from being repeated
                    // for the other wheels.
                    break;
                }
            }
        }
    for (const auto& [wheel, dot] : set.dots)
        if (tyreState(dot, at) == u"future") {
            out.push_back(u"future"_s);
            break;
        }
    return out;
}

}  // namespace mer

namespace mer {

// Moves the date and keeps the clock time. Ten days after 20 March 14:30 is 30 March 14:30 even if
// the clocks change in between, where adding 240 hours would be off by the size of the change.
rt::Instant fineDaysLater(rt::Instant from, qint64 days) {
    const rt::DateTimeParts p = rt::localParts(from);
    const rt::LocalDate day = rt::addDays(rt::LocalDate{p.year, p.month, p.day}, int(days));
    return rt::localTime(day.year, day.month, day.day, p.hour, p.minute, p.second, p.micro);
}

}  // namespace mer
