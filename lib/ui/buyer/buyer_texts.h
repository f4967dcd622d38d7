#pragma once
// The buyer check in words: the checklist items, the risk reasons and levels
// in the user's language, and the report the service turns into a PDF.
#include "lib/core/buyer/buyer_check.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace mer {

class AppLocalizations;
struct MerReason;

// The checklist keys of each step: papers, body and engine, wear.
const QStringList& buyerPapersItems();
const QStringList& buyerBodyItems();
const QStringList& buyerWearItems();

// The sentence of a checklist item, phrased as the good state.
QString buyerItem(const AppLocalizations& l, const QString& key);
// The sentence of a risk reason; a reason without a detail shows none.
QString buyerReason(const AppLocalizations& l, const RiskReason& reason);
// The sentence of a risk level word; an unknown word reads "too little checked".
QString buyerLevel(const AppLocalizations& l, const QString& level);

// The odometer verdict of the car's computers and its reasons, in words.
QString merSayText(const AppLocalizations& l, const QString& verdict);
QString merWhyText(const AppLocalizations& l, const MerReason& reason);

// The report map of a check and its verdict. `money` writes an amount in the
// check's currency. Pure.
rt::Json buyerReport(const BuyerCheck& check, const BuyerRisk& risk, const AppLocalizations& l, const QString& lang,
                     const std::function<QString(double)>& money);

// The coverage in whole percent (rounded half away from zero).
int coveragePercent(double coverage);

}  // namespace mer
