#pragma once
// A driver's work shift and the money lines logged during it, as read from
// the vehicle's car book. Amounts are in the shift's currency and always
// positive; the kind says whether money came in ("fare", "tip", "bonus") or
// went out (every other kind).
#include "lib/core/base/num.h"
#include "runtime/instant.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct WorkItem {
    QString id;
    QString kind;
    rt::Instant at;
    Num amount;
    QString pay = QStringLiteral("cash");  // "cash", "app" or "debt"
    std::optional<Num> commission;
    std::optional<QString> expenseId;
    std::optional<QString> note;
    std::optional<QString> app;
    std::optional<QString> paidOn;  // YYYY-MM-DD, local

    // "fare", "tip" and "bonus" bring money in.
    bool income() const { return isIncomeKind(kind); }
    // Income still owed by the customer.
    bool owed() const { return income() && pay == u"debt" && !paidOn; }

    static bool isIncomeKind(const QString& kind) { return kind == u"fare" || kind == u"tip" || kind == u"bonus"; }

    bool operator==(const WorkItem&) const = default;
};

struct Shift {
    QString id;
    QString mode;      // "taxi", "delivery" or "other"
    QString currency;  // "IQD" for new shifts
    rt::Instant startAt;
    std::optional<rt::Instant> endAt;     // none while running
    std::optional<rt::Instant> pausedAt;  // set while a break is open
    std::optional<QString> app;
    std::optional<QString> note;
    std::optional<qint64> startKm;
    std::optional<qint64> endKm;
    std::optional<double> measuredKm;
    qint64 pausedMin = 0;
    std::optional<Num> rent;
    std::optional<Num> target;
    std::vector<WorkItem> items;  // newest first once merged

    // The local start day, YYYY-MM-DD.
    QString day() const;

    bool operator==(const Shift&) const = default;
};

}  // namespace mer
