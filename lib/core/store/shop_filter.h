#pragma once
// Which catalogue products the store front shows for a search, a category and
// the owner's car, and which of them it picks out on top. The filter runs over
// the whole list on every call; nothing is indexed or cached.
#include "lib/core/store/shop_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

// The car the store filters for: the catalogue make (may be none) and the
// model year the owner typed for a car outside the catalogue (may be none).
struct ShopFitCar {
    std::optional<QString> makeId;
    std::optional<qint64> year;
};

struct ShopFilter {
    std::optional<qint64> category;
    bool mine = false;
    std::optional<ShopFitCar> car;  // none: no current car
    QStringList words;              // lower-case search words
};

// The search words of a typed text whose digits are already Latin: lower
// case, split at runs of white space, empty pieces dropped.
QStringList shopSearchWords(const QString& latinText);
// The text a product is searched in: every name and fit note, the brand and
// the SKU, joined by single spaces, in lower case.
QString shopSearchText(const ShopProduct& product);
bool shopMatches(const ShopProduct& product, const ShopFilter& filter);
// The matching products in catalogue order.
std::vector<const ShopProduct*> shopMatching(const Shop& shop, const ShopFilter& filter);
// The featured products in stock, in catalogue order; none while a category,
// a search word or the my-car filter is in effect.
std::vector<const ShopProduct*> shopPicked(const Shop& shop, const ShopFilter& filter);

}  // namespace mer
