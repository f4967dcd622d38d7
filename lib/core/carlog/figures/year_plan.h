#pragma once
// The costs a vehicle can be expected to cause in the current month and the
// eleven after it: services falling due, papers to renew and a monthly fuel
// or charging budget, each priced from the owner's history or the market.
#include "lib/core/base/num.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/notices/mer_point.h"
#include "lib/core/records/passport.h"
#include "runtime/instant.h"
#include "runtime/time.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

enum class PlanCost { own, market, unknown };
QString planCostText(PlanCost c);

struct PlanItem {
    QString kind;  // "service", "document" or "fuel"
    std::optional<CarDocument> document;
    std::optional<Reminder> reminder;
    rt::LocalDate day;
    std::optional<Num> amount;
    std::optional<QString> currency;
    PlanCost cost = PlanCost::unknown;
    bool estimated = false;
    bool late = false;
};

using CurrencyTotals = std::vector<std::pair<QString, double>>;

struct PlanMonth {
    rt::LocalDate month;
    std::vector<PlanItem> items;
    CurrencyTotals totals() const;
};

struct YearPlan {
    std::vector<PlanMonth> months;  // twelve, the current month first
    std::vector<PlanItem> items() const;
    CurrencyTotals totals() const;
    std::optional<PlanMonth> peak() const;
    qint64 unknown() const;
};

YearPlan buildYearPlan(const std::vector<CarDocument>& documents, const std::vector<Expense>& expenses,
                       rt::Instant now, const std::vector<MerPoint>& points, const MarketPrices& prices,
                       const std::vector<ServiceRecord>& records, const std::vector<Reminder>& reminders);

}  // namespace mer
