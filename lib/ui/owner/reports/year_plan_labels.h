#pragma once
// Two small rules of the year plan screen: how its totals per currency are
// written and what a plan item is called.
#include "lib/core/carlog/figures/year_plan.h"
#include "lib/l10n/app_localizations.h"

#include <QString>
#include <QStringList>

namespace mer {

// Each currency and amount as money ("1,250 IQD"), left to right, in order.
QStringList yearPlanMoney(const CurrencyTotals& totals);
// A paper item: the paper's name (its title, else its kind); a service item:
// its reminder's title; anything else: "Fuel and charging".
QString planItemName(const AppLocalizations& l, const PlanItem& item);

}  // namespace mer
