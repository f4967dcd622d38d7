/*
 * Works out what the home cards show: their order, shortened numbers, tyre distance and the share
 * of a service interval left. The functions keep no state between calls except constant tables,
 * and those returning an optional give none when the input allows no figure.
 */
#include "lib/core/carlog/home_cards.h"

#include "lib/core/base/checked_math.h"
#include "runtime/time.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace mer {

QStringList homeCardOrder(const QStringList& themeOrder) {
    static const QStringList known{QStringLiteral("reading"), QStringLiteral("alerts"), QStringLiteral("maintenance"),
                                   QStringLiteral("reminder")};
    QStringList out;
    for (const QString& id : themeOrder)
        if (known.contains(id) && !out.contains(id)) out.push_back(id);
    for (const QString& id : known)
        if (!out.contains(id)) out.push_back(id);
    return out;
}

bool compactNumberHasSuffix(double value) { return std::abs(value) >= 1000; }

std::optional<QString> compactNumberText(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double a = std::abs(value);
    if (a < 1000) return value == std::floor(value) ? QString::number(qint64(value)) : QString::number(value, 'f', 1);
    const bool million = a >= 1'000'000;
    // The quotient keeps the sign while the limits use the absolute value, so -12500 becomes
    // -12.5K.
    const double q = value / (million ? 1'000'000.0 : 1000.0);
    QString text;
    if (std::abs(q) >= 100) {
        const std::optional<qint64> whole = realToWhole(q);
        if (!whole) return std::nullopt;
        text = QString::number(*whole);
    } else {
        text = QString::number(q, 'f', std::abs(q) >= 10 ? 1 : 2);
        // Runs only on texts with decimals: 3.00 becomes 3 and 10.0 becomes 10, while a whole 250
        // would be cut to 25.
        static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
        text.remove(trailing);
    }
    return text + (million ? u'M' : u'K');
}

std::optional<qint64> kmOnTyres(std::optional<qint64> odometerKm, std::optional<qint64> fittedKm) {
    const std::optional<qint64> km = odometerKm && fittedKm ? checkedSub(*odometerKm, *fittedKm) : std::nullopt;
    if (!km || *km < 0) return std::nullopt;
    return km;
}

std::optional<double> serviceLeft(const Reminder& r) {
    // The strict comparison keeps the divisor above zero; otherwise the days are tried. With the
    // last service at 10000, due at 20000 and 2500 left, the result is 0.25, and an overdue
    // negative remainder clamps to 0.
    if (r.remainingKm && r.dueKm && r.basis.lastOdometerKm && *r.dueKm > *r.basis.lastOdometerKm)
        return std::clamp(double(*r.remainingKm) / double(*r.dueKm - *r.basis.lastOdometerKm), 0.0, 1.0);
    if (!r.remainingDays || !r.dueOn || !r.basis.lastPerformedOn) return std::nullopt;
    const std::optional<rt::LocalDate> due = rt::parseDay(*r.dueOn);
    const std::optional<rt::LocalDate> last = rt::parseDay(*r.basis.lastPerformedOn);
    if (!due || !last || !(*due > *last)) return std::nullopt;
    return std::clamp(double(*r.remainingDays) / double(rt::daysBetween(*last, *due)), 0.0, 1.0);
}

}  // namespace mer
