/*
 * Turns stored category and fuel type strings into localized names and icons. Both category
 * functions search one static table, so a row added there supplies the name and the glyph
 * together, and a category without a row gets the general label and the payments glyph. Fuel types
 * go through a chain of comparisons instead, and an unknown one comes back untranslated.
 */
#include "lib/ui/owner/forms/expense_labels.h"

#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/glyphs.h"

namespace mer {
namespace expense_labels_impl {

struct Row {
    const char16_t* category;
    // Holds the getter rather than its text: the table is built once, while expenseCategoryLabel
    // may be handed another language's table on each call.
    QString (AppLocalizations::*label)() const;
    char32_t icon;
};

const std::vector<Row>& rows() {
    using L = AppLocalizations;
    static const std::vector<Row> v{
        {u"fuel", &L::expCatFuel, glyph::local_gas_station},           {u"charging", &L::expCatCharging, glyph::ev_station},
        {u"insurance", &L::expCatInsurance, glyph::shield}, {u"registration", &L::expCatRegistration, glyph::description},
        {u"wash", &L::expCatWash, glyph::local_car_wash},           {u"tires", &L::expCatTires, glyph::tire_repair},
        {u"parking", &L::expCatParking, glyph::local_parking},     {u"fine", &L::expCatFine, glyph::gavel},
        {u"accessories", &L::expCatAccessories, glyph::shopping_bag}, {u"repair", &L::expCatRepair, glyph::build},
        {u"maintenance", &L::expCatMaintenance, glyph::build},
    };
    return v;
}

const Row* rowOf(const QString& category) {
    for (const Row& r : rows())
        if (category == QStringView(r.category)) return &r;
    return nullptr;
}

}  // namespace expense_labels_impl

QString expenseCategoryLabel(const AppLocalizations& l, const QString& category) {
    const auto* row = expense_labels_impl::rowOf(category);
    return row ? (l.*(row->label))() : l.expCatOther();
}

tk::IconData expenseCategoryIcon(const QString& category) {
    const auto* row = expense_labels_impl::rowOf(category);
    return merIcon(row ? row->icon : glyph::payments);
}

QString fuelTypeLabel(const AppLocalizations& l, const QString& type) {
    if (type == u"petrol") return l.fuelPetrol();
    if (type == u"improved") return l.fuelImproved();
    if (type == u"lpg") return l.fuelLpg();
    if (type == u"diesel") return l.fuelDiesel();
    if (type == u"cng") return l.fuelCng();
    return type;
}

}  // namespace mer
