#include "lib/ui/owner/forms/expense_labels.h"

#include "lib/ui/kit/controls.h"

namespace mer {
namespace expense_labels_impl {

struct Row {
    const char16_t* category;
    QString (AppLocalizations::*label)() const;
    char32_t icon;
};

const std::vector<Row>& rows() {
    using L = AppLocalizations;
    static const std::vector<Row> v{
        {u"fuel", &L::expCatFuel, 0xE546},           {u"charging", &L::expCatCharging, 0xE56D},
        {u"insurance", &L::expCatInsurance, 0xE9E0}, {u"registration", &L::expCatRegistration, 0xE873},
        {u"wash", &L::expCatWash, 0xE542},           {u"tires", &L::expCatTires, 0xEBC8},
        {u"parking", &L::expCatParking, 0xE54F},     {u"fine", &L::expCatFine, 0xE90E},
        {u"accessories", &L::expCatAccessories, 0xF1CC}, {u"repair", &L::expCatRepair, 0xE869},
        {u"maintenance", &L::expCatMaintenance, 0xE869},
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
    return merIcon(row ? row->icon : 0xEF63);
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
