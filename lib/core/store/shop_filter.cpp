/*
 * Narrows the catalogue by tests that must all pass, and picks the featured products when no
 * filter is set.
 */
#include "lib/core/store/shop_filter.h"

#include <QRegularExpression>

namespace mer {

QStringList shopSearchWords(const QString& latinText) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return latinText.toLower().split(space, Qt::SkipEmptyParts);
}

QString shopSearchText(const ShopProduct& product) {
    QStringList parts = product.names.all();
    parts += product.fitNotes.all();
    if (product.brand) parts << *product.brand;
    if (product.sku) parts << *product.sku;
    return parts.join(u' ').toLower();
}

bool shopMatches(const ShopProduct& product, const ShopFilter& filter) {
    // A product without a category fails once one is chosen.
    if (filter.category && product.categoryId != filter.category) return false;
    // With `mine` set but no current car, nothing is held back here.
    if (filter.mine && filter.car && !product.fits(filter.car->makeId, filter.car->year)) return false;
    if (filter.words.isEmpty()) return true;
    // ShopProduct::of fills searchText; a product made otherwise has it built here.
    const QString text = product.searchText.isEmpty() ? shopSearchText(product) : product.searchText;
    for (const QString& word : filter.words)
        if (!text.contains(word)) return false;
    return true;
}

std::vector<const ShopProduct*> shopMatching(const Shop& shop, const ShopFilter& filter) {
    std::vector<const ShopProduct*> out;
    // The pointers lead into shop.products and hold while that list is unchanged.
    for (const ShopProduct& p : shop.products)
        if (shopMatches(p, filter)) out.push_back(&p);
    return out;
}

std::vector<const ShopProduct*> shopPicked(const Shop& shop, const ShopFilter& filter) {
    std::vector<const ShopProduct*> out;
    if (filter.category || !filter.words.isEmpty() || filter.mine) return out;
    for (const ShopProduct& p : shop.products)
        if (p.featured && p.available > 0) out.push_back(&p);
    return out;
}

}  // namespace mer
