/*
 * Turns typed tyre sizes into millimetres and derives speed and fuel figures from the overall
 * diameter. Both metric and flotation sizes end up as the same width, rim and diameter, so the
 * comparisons need not know how a size was written. The measured fuel use takes its stretches from
 * the tank log and splits them at the day of the tyre change.
 */
#include "lib/core/carlog/figures/tyre_size.h"

#include "lib/core/carlog/figures/tank_log.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace mer {

namespace {

constexpr std::array<double, 18> kAxles = {2.73, 2.93, 3.07, 3.15, 3.21, 3.31, 3.42, 3.55, 3.73,
                                           3.92, 4.1,  4.3,  4.56, 4.88, 5.13, 5.29, 5.38, 5.86};

bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

std::optional<TyreSize> TyreSize::of(double width, double aspect, double rim) {
    if (!within(width, 105, 455) || !within(aspect, 20, 100) || !within(rim, 10, 26)) return std::nullopt;
    // The sidewall counts twice, above and below the rim: 205/55 R16 gives 406.4 + 225.5 = 631.9
    // mm.
    return TyreSize{width, rim, 25.4 * rim + 2.0 * width * aspect / 100.0};
}

std::optional<TyreSize> TyreSize::parse(const QString& text) {
    QString t = text.toUpper();
    // A decimal comma and the different multiplication signs are unified first, so the patterns
    // need only the point and X.
    t.replace(u',', u'.').replace(QChar(0x00D7), u'X').replace(u'*', u'X');
    static const QRegularExpression flotation(
        QStringLiteral(R"((\d{2}(?:\.\d+)?)\s*X\s*(\d{1,2}(?:\.\d+)?)\s*(?:R|-|/|\s)\s*(\d{2}(?:\.5)?))"));
    static const QRegularExpression metric(
        QStringLiteral(R"((\d{3})\s*[/\- ]\s*(\d{2,3})\s*(?:Z?R|-|/|\s)\s*F?\s*(\d{2}(?:\.5)?))"));
    // The groups are digits with an optional point and digits: always numbers.
    const auto at = [](const QRegularExpressionMatch& m, int i) { return rt::parseReal(m.capturedView(i)).value_or(0); };
    // Once this pattern matches, the result is final: a size out of range gives nothing and the
    // metric pattern is not tried. 31x10.5 R15 becomes 787.4 mm across and 266.7 mm wide.
    if (const auto m = flotation.match(t); m.hasMatch()) {
        const double diameter = at(m, 1) * 25.4;
        const double width = at(m, 2) * 25.4;
        const double rim = at(m, 3);
        if (!within(diameter, 500, 1200) || !within(width, 105, 455) || !within(rim, 10, 26) ||
            !(diameter > rim * 25.4))
            return std::nullopt;
        return TyreSize{width, rim, diameter};
    }
    if (const auto m = metric.match(t); m.hasMatch())
        return of(at(m, 1), at(m, 2), at(m, 3));
    return std::nullopt;
}

QString TyreChange::verdict() const {
    // Compared at a billionth of a percent, so that a change of exactly 3 or
    // 6 percent is not pushed over by the binary fraction of the ratio.
    const double p = std::round(std::abs(percent()) * 1e9) / 1e9;
    if (p <= 3.0) return QStringLiteral("ok");
    if (p <= 6.0) return QStringLiteral("watch");
    return QStringLiteral("much");
}

qint64 engineRpm(const TyreSize& tyre, double axle, double gear) {
    const double metresPerMinute = 100000.0 / 60.0;
    // Wheel turns per minute are the metres covered divided by the circumference: a 631.9 mm tyre
    // turns about 840 times.
    const double wheel = metresPerMinute / (tyre.diameterMm * std::numbers::pi / 1000.0);
    return rt::roundToInt(wheel * axle * gear).value_or(0);
}

std::array<double, 2> nearestAxles(double x) {
    std::array<double, 18> sorted = kAxles;
    // Equally distant ratios keep their table order, the smaller first. For 3.7 the result is 3.73
    // and 3.55.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [x](double a, double b) { return std::abs(a - x) < std::abs(b - x); });
    return {sorted[0], sorted[1]};
}

std::optional<TyreFuel> measuredFuel(const std::vector<Expense>& expenses, const TyreChange& change,
                                     rt::LocalDate day, std::optional<bool> odometerSet) {
    const QString dayText = rt::dayText(day);
    std::vector<const Tank*> beforeList, afterList;
    // The two lists point into this vector, so it must stay unchanged until the sums are taken.
    const std::vector<Tank> all = tanks(expenses);
    for (const Tank& t : all) {
        if (!t.plausible()) continue;
        // A stretch that opens before the day and closes after it was driven on both sizes and
        // enters neither list.
        if (!(t.to.spentOn > dayText)) beforeList.push_back(&t);
        if (!(t.from.spentOn < dayText)) afterList.push_back(&t);
    }
    if (beforeList.size() < 2 || afterList.size() < 2) return std::nullopt;
    // Only the last six stretches before the change count, while all those after it do.
    if (beforeList.size() > 6) beforeList.erase(beforeList.begin(), beforeList.end() - 6);
    const auto sums = [](const std::vector<const Tank*>& list) {
        double liters = 0, km = 0;
        for (const Tank* t : list) {
            liters += t->liters;
            km += double(t->km);
        }
        return std::pair{liters, km};
    };
    const auto [bl, bk] = sums(beforeList);
    const auto [al, ak] = sums(afterList);
    // Unless the odometer is known to be adjusted, its kilometres are scaled by the diameter
    // ratio; an unknown setting counts as not adjusted. With a ratio of 1.05, 500 counted km are
    // 525 real ones, so 40 litres give 7.6 per 100 km instead of 8.0.
    const double k = odometerSet == true ? 1.0 : change.ratio();
    TyreFuel out;
    // Litres and kilometres are summed before dividing, so a long stretch weighs more than a short
    // one.
    out.before = bl / bk * 100.0;
    out.after = al / (ak * k) * 100.0;
    out.beforeTanks = qint64(beforeList.size());
    out.afterTanks = qint64(afterList.size());
    return out;
}

}  // namespace mer
