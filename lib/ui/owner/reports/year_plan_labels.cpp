/*
 * Turns year plan data into display text: each currency total becomes a money string, and a plan
 * item gets a name even when its paper or reminder is absent.
 */
#include "lib/ui/owner/reports/year_plan_labels.h"

#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"

namespace mer {

QStringList yearPlanMoney(const CurrencyTotals& totals) {
    QStringList out;
    for (const auto& [currency, amount] : totals) out << fmtMoney(amount, currency);
    return out;
}

QString planItemName(const AppLocalizations& l, const PlanItem& item) {
    if (item.kind == u"document") return item.document ? documentName(l, *item.document) : documentKindLabel(l, QString());
    if (item.kind == u"service") return item.reminder ? item.reminder->title : QString();
    return l.yearFuel();
}

}  // namespace mer
