/*
 * Turns a car record into short display lines by trying its sources in a fixed order and stopping
 * at the first that fits. The functions ending in "In" take the language and the text table as
 * arguments and hold the logic, and the context versions look both up and forward. The title falls
 * back to the model line, and the catalog and snapshot routes of the variant line both end in
 * variantPieces, so they read alike. Nothing is kept between calls.
 */
#include "lib/ui/kit/vehicle_titles.h"

#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"

#include <QStringList>

namespace mer {
namespace vehicle_titles_impl {

const QString kVariantJoin = QStringLiteral(" \u00B7 ");

// A code that the catalog does not list is shown as it stands, so the market piece still has a
// text.
QString marketName(const QString& lang, const CatalogBundle& catalog, const QString& code) {
    if (const Market* m = catalog.marketOf(code)) return m->names.of(lang);
    return code;
}

// Dropping empty pieces before joining avoids stray joiners: {"", "Model"} gives "Model", not "
// Model". Only truly empty pieces go; one made of blanks stays.
QString joinNonEmpty(const QStringList& pieces, const QString& joiner) {
    QStringList kept;
    for (const QString& p : pieces)
        if (!p.isEmpty()) kept.append(p);
    return kept.join(joiner);
}

// Trim, years and market leave no gap when absent, but the powertrain label is appended
// unconditionally, so even an empty powertrain code goes through powertrainLabel.
QString variantPieces(const QString& lang, const AppLocalizations& l, const LocalizedText& trim,
                      const std::optional<qint64>& from, const std::optional<qint64>& to, const QString& powertrain,
                      const std::optional<QString>& market) {
    QStringList pieces;
    const QString t = trim.of(lang);
    if (!t.isEmpty()) pieces.append(t);
    const QString years = vehicleYearsText(from, to);
    // Isolated as left-to-right so that a range such as 2015–2019 keeps its order inside a
    // right-to-left line.
    if (!years.isEmpty()) pieces.append(ltrIsolate(years));
    pieces.append(powertrainLabel(l, powertrain));
    if (market) pieces.append(l.labelMarket() + l.labelColon() + *market);
    return pieces.join(kVariantJoin);
}

}  // namespace vehicle_titles_impl

QString vehicleYearsText(const std::optional<qint64>& from, const std::optional<qint64>& to) {
    using namespace vehicle_titles_impl;
    // An end that is set and equals the start means the start is set too. With only an end the
    // line below is reached: none and 2019 give "–2019".
    if (!to || to == from) return from ? QString::number(*from) : QString();
    return (from ? QString::number(*from) : QString()) + QChar(0x2013) + QString::number(*to);
}

QString vehicleTitleIn(const QString& lang, const AppLocalizations& l, const CatalogBundle& catalog,
                       const Vehicle& vehicle) {
    using namespace vehicle_titles_impl;
    if (vehicle.nickname && !vehicle.nickname->trimmed().isEmpty()) return *vehicle.nickname;
    return vehicleModelLineIn(lang, l, catalog, vehicle);
}

QString vehicleModelLineIn(const QString& lang, const AppLocalizations& l, const CatalogBundle& catalog,
                           const Vehicle& vehicle) {
    using namespace vehicle_titles_impl;
    // A variant found in the catalog settles the line here and the snapshot is not consulted. The
    // make is reached through the model, so a missing model leaves both pieces empty.
    if (const Variant* v = vehicle.variantId ? catalog.variant(*vehicle.variantId) : nullptr) {
        const CarModel* model = catalog.model(v->modelId);
        const Make* make = model ? catalog.make(model->makeId) : nullptr;
        return joinNonEmpty({make ? make->names.of(lang) : QString(), model ? model->names.of(lang) : QString()},
                            QStringLiteral(" "));
    }
    if (vehicle.variantId && vehicle.variantSnapshot) {
        const QString line = joinNonEmpty(
            {vehicle.variantSnapshot->make.of(lang), vehicle.variantSnapshot->model.of(lang)}, QStringLiteral(" "));
        // A snapshot without make and model texts in this language falls through to the raw id.
        if (!line.isEmpty()) return line;
    }
    if (vehicle.variantId) return ltrIsolate(*vehicle.variantId);
    if (!vehicle.unknownVariant) return l.vehicleUnknownVariantLabel();
    const UnknownVariant& u = *vehicle.unknownVariant;
    QStringList pieces;
    // Blank typed pieces are left out, but the kept ones are not trimmed.
    for (const QString& p : {u.makeText, u.modelText, u.year ? ltrIsolate(QString::number(*u.year)) : QString()})
        if (!p.trimmed().isEmpty()) pieces.append(p);
    return pieces.join(u' ');
}

QString variantLineIn(const QString& lang, const AppLocalizations& l, const CatalogBundle& catalog,
                      const Variant& variant) {
    using namespace vehicle_titles_impl;
    return variantPieces(lang, l, variant.trim, variant.yearFrom, variant.yearTo, variant.powertrain,
                         marketName(lang, catalog, variant.market));
}

QString vehicleVariantLineIn(const QString& lang, const AppLocalizations& l, const CatalogBundle& catalog,
                             const Vehicle& vehicle) {
    using namespace vehicle_titles_impl;
    if (const Variant* v = vehicle.variantId ? catalog.variant(*vehicle.variantId) : nullptr)
        return variantLineIn(lang, l, catalog, *v);
    if (vehicle.variantId && vehicle.variantSnapshot) {
        const VariantSnapshot& s = *vehicle.variantSnapshot;
        // An empty market code counts as absent; otherwise the line would end in a market label
        // with nothing after it.
        std::optional<QString> market;
        if (s.market && !s.market->isEmpty()) market = marketName(lang, catalog, *s.market);
        return variantPieces(lang, l, s.trim, s.yearFrom, s.yearTo, s.powertrain.value_or(QString()), market);
    }
    // Past this test the car does name a variant, but neither the catalog nor a snapshot can
    // describe it.
    if (!vehicle.variantId) return l.vehicleUnknownVariantLabel();
    return l.variantArchivedNote();
}

QString vehicleTitle(tk::BuildContext& context, const CatalogBundle& catalog, const Vehicle& vehicle) {
    return vehicleTitleIn(L10nX::lang(context), L10nX::l(context), catalog, vehicle);
}

QString vehicleModelLine(tk::BuildContext& context, const CatalogBundle& catalog, const Vehicle& vehicle) {
    return vehicleModelLineIn(L10nX::lang(context), L10nX::l(context), catalog, vehicle);
}

QString vehicleVariantLine(tk::BuildContext& context, const CatalogBundle& catalog, const Vehicle& vehicle) {
    return vehicleVariantLineIn(L10nX::lang(context), L10nX::l(context), catalog, vehicle);
}

QString variantLine(tk::BuildContext& context, const CatalogBundle& catalog, const Variant& variant) {
    return variantLineIn(L10nX::lang(context), L10nX::l(context), catalog, variant);
}

}  // namespace mer
