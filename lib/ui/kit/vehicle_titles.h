#pragma once
// The only source of a car's name on screens: the title (nickname, else
// make and model), the model line and the variant line (trim, years,
// powertrain, market), from the catalog, else the copy kept with the car,
// else the raw variant id, else what the owner typed. Pure functions.
#include "lib/core/catalog/catalog.h"
#include "lib/core/records/garage.h"
#include "lib/l10n/app_localizations.h"

#include <QString>

namespace tk {
class BuildContext;
}

namespace mer {

// The nickname when it is not blank (as stored), else the model line.
QString vehicleTitleIn(const QString& lang, const AppLocalizations& l, const CatalogBundle& catalog,
                       const Vehicle& vehicle);
// Make and model joined by one space; may be the empty text.
QString vehicleModelLineIn(const QString& lang, const AppLocalizations& l, const CatalogBundle& catalog,
                           const Vehicle& vehicle);
// Trim, years, powertrain and market of the car's variant, joined by " · ".
QString vehicleVariantLineIn(const QString& lang, const AppLocalizations& l, const CatalogBundle& catalog,
                             const Vehicle& vehicle);
// The same line for a catalog variant; always ends with the market piece.
QString variantLineIn(const QString& lang, const AppLocalizations& l, const CatalogBundle& catalog,
                      const Variant& variant);

// The same texts in the language and text table of a screen context.
QString vehicleTitle(tk::BuildContext& context, const CatalogBundle& catalog, const Vehicle& vehicle);
QString vehicleModelLine(tk::BuildContext& context, const CatalogBundle& catalog, const Vehicle& vehicle);
QString vehicleVariantLine(tk::BuildContext& context, const CatalogBundle& catalog, const Vehicle& vehicle);
QString variantLine(tk::BuildContext& context, const CatalogBundle& catalog, const Variant& variant);

// A start year alone (end absent or equal), else start "–" end; empty when
// both are absent.
QString vehicleYearsText(const std::optional<qint64>& from, const std::optional<qint64>& to);

}  // namespace mer
