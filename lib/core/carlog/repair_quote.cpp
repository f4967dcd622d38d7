/*
 * Works on a quote held in memory, without storage or network. repairOkDraft() takes its price
 * from total(), so a quote without an amount gives a draft without a price.
 */
#include "lib/core/carlog/repair_quote.h"

#include "lib/core/carlog/warranty.h"

#include <cmath>

namespace mer {

std::optional<double> RepairQuote::total() const {
    // Labour alone makes no total.
    if (!quote) return std::nullopt;
    return *quote + labour.value_or(0);
}

bool nearConverter(const QString& category) {
    static const QStringList near{QStringLiteral("catalyst"), QStringLiteral("transmission"), QStringLiteral("engine"),
                                  QStringLiteral("sensor"),   QStringLiteral("starter"),      QStringLiteral("body")};
    return near.contains(category);
}

std::vector<PartLife> partsLifeFor(const std::vector<PartLife>& rows, const QString& category) {
    std::vector<PartLife> out;
    for (const PartLife& row : rows) {
        // Stops at four matches; rows of other categories do not count towards them.
        if (out.size() == 4) break;
        if (row.category == category) out.push_back(row);
    }
    return out;
}

CarPart repairOkDraft(const RepairQuote& quote, rt::LocalDate today, QStringList codes) {
    CarPart p;
    p.category = quote.category;
    p.fittedOn = isoDay(today);
    p.work = true;
    p.origin = quote.quality;
    const QString shop = quote.shop.trimmed();
    if (!shop.isEmpty()) p.shop = shop;
    p.currency = quote.currency;
    // A whole total is stored as an integer, 75000.0 as 75000, while 75000.5 stays a double. The
    // 9e15 bound keeps the cast within qint64 and below 2^53, where doubles still hold every
    // integer.
    if (const auto total = quote.total())
        p.price = *total == std::floor(*total) && std::fabs(*total) < 9e15 ? Num(qint64(*total)) : Num(*total);
    p.warrantyMonths = quote.months;
    p.codes = std::move(codes);
    return p;
}

}  // namespace mer
