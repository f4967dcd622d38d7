#pragma once
// The words of the odometer check, shared by the check itself, the buyer
// check and the pro scan: the names of the modules that keep a distance, the
// headline of a verdict and the sentence of each reason.
#include "lib/l10n/app_localizations.h"

#include <QString>

namespace tk {
class BuildContext;
}

namespace mer {

struct MerReason;

// The names of the modules the odometer check reads (cluster, engine,
// gearbox, hybrid, motor, body, brakes, steering, radar, tpms); any other key
// is returned unchanged.
QString merModuleName(const AppLocalizations& l, const QString& key);
// The headline of a verdict word ("tampered", "suspect", "clean"; any other
// word: nothing to compare with).
QString merSay(const AppLocalizations& l, const QString& word);
// The sentence of one reason in the context's language: its km isolated
// left to right, its modules named and joined by the Arabic comma.
QString merWhy(tk::BuildContext& context, const MerReason& reason);
QString merWhyIn(const AppLocalizations& l, const QString& lang, const MerReason& reason);

}  // namespace mer
