#pragma once
// The names and glyphs of expense categories and fuel types as the owner's
// forms and reports show them.
#include "lib/l10n/app_localizations.h"
#include "toolkit/foundation.h"

#include <QString>

namespace mer {

// fuel, charging, insurance, registration, wash, tires, parking, fine,
// accessories, repair, maintenance; anything else reads as "other".
QString expenseCategoryLabel(const AppLocalizations& l, const QString& category);
tk::IconData expenseCategoryIcon(const QString& category);
// "petrol", "improved", "lpg", "diesel", "cng"; another type as it is.
QString fuelTypeLabel(const AppLocalizations& l, const QString& type);

}  // namespace mer
