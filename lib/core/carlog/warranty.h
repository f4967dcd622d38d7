#pragma once
// Pure calculations over car-book entries: the warranty of a fitted part and
// the claims a scan supports, what a traffic fine costs at a time, and how
// old a tyre is. Nothing here stores, calls the service or reads the clock.
//
// The scan and fine-rule types belong to the diagnosis records; the two
// functions that read them are templates over any type with the members
// named below, so that this file does not depend on them.
#include "lib/core/carlog/book_kinds.h"
#include "runtime/instant.h"
#include "runtime/time.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

// "YYYY-MM-DD", the year with at least four digits.
QString isoDay(rt::LocalDate date);
// addMonths(date, months): the same month day `months` later, clamped to the
// last day of a shorter month (the runtime's calendar step, one function).
using rt::addMonths;

struct Warranty {
    bool valid = false;
    std::optional<rt::LocalDate> endsOn;  // the last day of the time limit
    std::optional<qint64> kmLeft;         // negative when passed
    bool operator==(const Warranty&) const = default;
};

// None when the part has neither warranty months nor warranty km. `at` is
// taken on the local calendar.
std::optional<Warranty> warrantyOf(const CarPart& part, rt::Instant at,
                                   std::optional<qint64> odometerKm = std::nullopt);

template <typename Scan>
struct WarrantyClaimOf {
    CarPart part;
    QString code;  // as the part lists it
    Scan scan;     // the scan that shows it
};

// The codes of parts under warranty (at the last real scan, with the car's
// current reading) that the last real scan shows. `Scan` has `at` (an
// rt::Instant), `simulated` and the code lists `stored`, `pending` and
// `permanent`; `scans` are oldest first.
template <typename Scan>
std::vector<WarrantyClaimOf<Scan>> warrantyClaims(const std::vector<CarPart>& parts, const std::vector<Scan>& scans,
                                                  std::optional<qint64> odometerKm) {
    std::vector<WarrantyClaimOf<Scan>> out;
    const Scan* last = nullptr;
    for (const Scan& s : scans)
        if (!s.simulated) last = &s;
    if (!last) return out;
    const rt::Instant at = last->at;
    for (const CarPart& part : parts) {
        if (part.removedOn || part.removedKm) continue;
        const auto day = rt::parseDay(QStringView(part.fittedOn).left(10));
        const auto fitted = rt::parseIso(QStringView(part.fittedOn));
        if (!day || !fitted) continue;
        if (!(rt::localStartOfDay(rt::localDate(*fitted)) + rt::hours(24) < at)) continue;
        const auto w = warrantyOf(part, at, odometerKm);
        if (!w || !w->valid) continue;
        for (const QString& code : part.codes) {
            bool seen = false;
            for (const auto& c : last->stored) seen = seen || c == code;
            for (const auto& c : last->pending) seen = seen || c == code;
            for (const auto& c : last->permanent) seen = seen || c == code;
            if (seen) out.push_back(WarrantyClaimOf<Scan>{part, code, *last});
        }
    }
    return out;
}

struct FineState {
    QString state;  // "paid", "discount", "full", "doubled"
    double due = 0;
    std::optional<rt::Instant> until;
    std::optional<rt::Instant> discountEnds;
    std::optional<rt::Instant> doublesAt;
    bool operator==(const FineState&) const = default;
};

// `days` calendar days after `from` at the same local time of day (a day
// that holds a clock change is still one day).
rt::Instant fineDaysLater(rt::Instant from, qint64 days);

// The cost of a fine at `now` under the fine rules (`Rules` has `enabled`,
// `discountHours`, `discountPercent` and `doubleAfterDays`). The discount
// hours are elapsed time; the doubling days are local calendar days.
template <typename Rules>
FineState fineState(const Fine& fine, const Rules& rules, rt::Instant now) {
    FineState f;
    if (fine.paidOn) {
        f.state = QStringLiteral("paid");
        f.due = (fine.paidAmount ? *fine.paidAmount : fine.amount).toDouble();
        return f;
    }
    const double hours = double(rules.discountHours);
    const double percent = double(rules.discountPercent);
    const double days = double(rules.doubleAfterDays);
    if (rules.enabled && hours > 0 && percent > 0)
        f.discountEnds = fine.from + rt::Micros(qint64(hours * 3600.0 * 1e6));
    if (rules.enabled && days > 0) f.doublesAt = fineDaysLater(fine.from, rules.doubleAfterDays);
    const double amount = fine.amount.toDouble();
    if (f.discountEnds && now < *f.discountEnds) {
        f.state = QStringLiteral("discount");
        f.due = amount * (100.0 - percent) / 100.0;
        f.until = f.discountEnds;
    } else if (f.doublesAt && !(now < *f.doublesAt)) {
        f.state = QStringLiteral("doubled");
        f.due = amount * 2;
    } else {
        f.state = QStringLiteral("full");
        f.due = amount;
        f.until = f.doublesAt;
    }
    return f;
}

// Years since the making date of a DOT code (whole days / 365.25); none when
// the code does not read or the tyre was made after `at`.
std::optional<double> tyreAge(const QString& dot, rt::Instant at);
// "future", "old" (10 years or more), "ageing" (6 or more), "fresh".
QString tyreState(const QString& dot, rt::Instant at);
// "axle_front", "axle_rear", "sold_old", "future", in this order, each once.
QStringList tyreWarnings(const TyreSet& set, rt::Instant at);

}  // namespace mer
