#include "lib/core/store/shop_records.h"

#include "lib/core/base/checked_math.h"
#include "lib/core/base/json_read.h"
#include "runtime/numbers.h"
#include "lib/core/store/shop_filter.h"

#include <algorithm>
#include <cmath>

namespace mer {

namespace shop_records_impl {

LocalizedText srLocalized(const rt::Json& obj, std::string_view key) { return LocalizedText::fromJson(jField(obj, key)); }

}  // namespace shop_records_impl

using namespace shop_records_impl;

std::optional<ShopCategory> ShopCategory::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = jTruncated(value, "id");
    if (!id) return std::nullopt;
    ShopCategory c;
    c.id = *id;
    c.names = srLocalized(value, "names");
    if (auto icon = jNonBlank(value, "icon")) c.icon = *icon;
    return c;
}

std::optional<ShopProduct> ShopProduct::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = jTruncated(value, "id");
    const auto price = jTruncated(value, "price");
    LocalizedText names = srLocalized(value, "names");
    if (!id || !price || names.isEmpty()) return std::nullopt;
    ShopProduct p;
    p.id = *id;
    p.price = *price;
    p.available = jTruncated(value, "available").value_or(0);
    p.categoryId = jTruncated(value, "categoryId");
    p.wasPrice = jTruncated(value, "wasPrice");
    p.left = jTruncated(value, "left");
    p.warrantyDays = jTruncated(value, "warrantyDays");
    p.yearFrom = jTruncated(value, "yearFrom");
    p.yearTo = jTruncated(value, "yearTo");
    p.names = std::move(names);
    p.descriptions = srLocalized(value, "descriptions");
    p.fitNotes = srLocalized(value, "fitNotes");
    p.sku = jNonBlank(value, "sku");
    p.brand = jNonBlank(value, "brand");
    p.origin = jNonBlank(value, "origin");
    p.makeIds = jStrList(jField(value, "makeIds"));
    p.photos = jStrList(jField(value, "photos"));
    p.featured = jFlag(jField(value, "featured"));
    p.searchText = shopSearchText(p);
    return p;
}

std::optional<qint64> ShopProduct::percentOff() const {
    if (!wasPrice || *wasPrice <= price) return std::nullopt;
    const double off = (double(*wasPrice) - double(price)) * 100.0 / double(*wasPrice);
    return realToWhole(off);  // halves away from zero; none when out of range
}

bool ShopProduct::forAnyCar() const { return makeIds.isEmpty() && !yearFrom && !yearTo; }

bool ShopProduct::fits(const std::optional<QString>& makeId, std::optional<qint64> year) const {
    if (forAnyCar()) return true;
    if (!makeIds.isEmpty() && (!makeId || !makeIds.contains(*makeId))) return false;
    if (!year) return true;
    if (yearFrom && *year < *yearFrom) return false;
    if (yearTo && *year > *yearTo) return false;
    return true;
}

std::uint32_t OrderStatus::colorOf(const rt::Json& value) {
    const std::optional<QString> t = jStr(value);
    if (!t) return kShopDefaultColor;
    QString digits = QStringLiteral("FF") + QString(*t).remove(u'#');
    if (digits.size() > 16) return kShopDefaultColor;  // beyond 64 bits: unreadable
    const std::optional<quint64> n = rt::parseHex(QStringView(digits));
    if (!n) return kShopDefaultColor;
    return std::uint32_t(*n & 0xFFFFFFFFu);
}

OrderStatus OrderStatus::of(const rt::Json& value) {
    OrderStatus s;
    if (!value.is_object()) return s;
    s.id = jTruncated(value, "id").value_or(0);
    s.names = srLocalized(value, "names");
    if (auto kind = jNonBlank(value, "kind")) s.kind = *kind;
    s.color = colorOf(jField(value, "color"));
    s.sort = jTruncated(value, "sort").value_or(0);
    return s;
}

OrderLine OrderLine::of(const rt::Json& value) {
    OrderLine l;
    l.names = srLocalized(value, "names");
    l.price = jTruncated(value, "price").value_or(0);
    l.qty = jTruncated(value, "qty").value_or(1);
    l.requestId = jTruncated(value, "requestId");
    l.productId = jTruncated(value, "productId");
    l.photo = jNonBlank(value, "photo");
    return l;
}

OrderEvent OrderEvent::of(const rt::Json& value) {
    OrderEvent e;
    e.names = srLocalized(value, "names");
    e.color = OrderStatus::colorOf(jField(value, "color"));
    e.note = jNonBlank(value, "note");
    e.at = jTime(jField(value, "at"));
    return e;
}

std::optional<ShopOrder> ShopOrder::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto number = jNonBlank(value, "number");
    if (!number) return std::nullopt;
    ShopOrder o;
    o.number = std::move(*number);
    o.status = OrderStatus::of(jField(value, "status"));
    o.mayCancel = jFlag(jField(value, "mayCancel"));
    o.itemsTotal = jTruncated(value, "itemsTotal").value_or(0);
    o.delivery = jTruncated(value, "delivery").value_or(0);
    o.discount = jTruncated(value, "discount").value_or(0);
    o.total = jTruncated(value, "total").value_or(0);
    o.vehicleName = jNonBlank(value, "vehicleName");
    o.name = jNonBlank(value, "name");
    o.phone = jNonBlank(value, "phone");
    o.city = jNonBlank(value, "city");
    o.area = jNonBlank(value, "area");
    o.address = jNonBlank(value, "address");
    o.placedAt = jTime(jField(value, "placedAt"));
    o.items = jList(jField(value, "items"), &OrderLine::of);
    o.events = jList(jField(value, "events"), &OrderEvent::of);
    return o;
}

std::optional<PartRequest> PartRequest::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = jTruncated(value, "id");
    auto what = jNonBlank(value, "what");
    if (!id || !what) return std::nullopt;
    PartRequest r;
    r.id = *id;
    r.what = std::move(*what);
    r.qty = jTruncated(value, "qty").value_or(1);
    if (auto status = jNonBlank(value, "status")) r.status = *status;
    r.vehicleName = jNonBlank(value, "vehicleName");
    r.origin = jNonBlank(value, "origin");
    r.answer = jNonBlank(value, "answer");
    r.orderNumber = jNonBlank(value, "orderNumber");
    r.price = jTruncated(value, "price");
    r.days = jTruncated(value, "days");
    r.askedAt = jTime(jField(value, "askedAt"));
    return r;
}

bool PartRequest::buyable() const { return status == u"priced" && price.has_value(); }

std::optional<CartLine> CartLine::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto q = jTruncated(value, "q");
    const auto p = jTruncated(value, "p");
    const auto r = jTruncated(value, "r");
    if (!q || (!p && !r)) return std::nullopt;
    CartLine line;
    line.productId = p;
    line.requestId = r;
    line.qty = *q;
    return line;
}

rt::Json CartLine::toJson() const {
    rt::Json o = rt::Json::object();
    if (productId) o["p"] = *productId;
    if (requestId) o["r"] = *requestId;
    o["q"] = qty;
    return o;
}

qint64 CartItem::unitPrice() const {
    if (product) return product->price;
    if (request) return request->price.value_or(0);
    return 0;
}

Shop Shop::of(const rt::Json& value) {
    Shop s;
    if (!value.is_object()) return s;
    s.open = jFlag(jField(value, "open"));
    s.requests = jFlag(jField(value, "requests"));
    s.defaultDelivery = jTruncated(value, "defaultDelivery").value_or(0);
    s.freeOver = jTruncated(value, "freeOver").value_or(0);
    s.minOrder = jTruncated(value, "minOrder").value_or(0);
    const rt::Json& delivery = jField(value, "delivery");
    if (delivery.is_object())
        for (auto it = delivery.begin(); it != delivery.end(); ++it)
            s.delivery[rt::toQString(it.key())] = jTruncated(it.value());
    s.phone = jNonBlank(value, "phone");
    s.whatsapp = jNonBlank(value, "whatsapp");
    s.notice = srLocalized(value, "notice");
    s.cities = jList(jField(value, "cities"), [](const rt::Json& c) -> std::optional<ShopCity> {
        auto key = jNonBlank(jField(c, "key"));
        if (!key) return std::nullopt;
        return ShopCity{std::move(*key), LocalizedText::fromJson(jField(c, "names"))};
    });
    s.categories = jList(jField(value, "categories"), &ShopCategory::of);
    s.statuses = jList(jField(value, "statuses"), &OrderStatus::of);
    s.products = jList(jField(value, "products"), &ShopProduct::of);
    return s;
}

std::optional<ShopProduct> Shop::product(qint64 id) const {
    for (const ShopProduct& p : products)
        if (p.id == id) return p;
    return std::nullopt;
}

QString Shop::categoryIcon(std::optional<qint64> categoryId) const {
    if (categoryId)
        for (const ShopCategory& c : categories)
            if (c.id == *categoryId) return c.icon;
    return QStringLiteral("box");
}

QString Shop::productIcon(std::optional<qint64> productId) const {
    const std::optional<ShopProduct> p = productId ? product(*productId) : std::nullopt;
    return categoryIcon(p ? p->categoryId : std::nullopt);
}

std::optional<qint64> Shop::deliveryTo(const std::optional<QString>& city, qint64 goods) const {
    if (!city) return std::nullopt;
    const auto it = delivery.find(*city);
    const std::optional<qint64> fee = it != delivery.end() ? it->second : std::optional<qint64>(defaultDelivery);
    if (!fee) return std::nullopt;
    if (freeOver >= 1 && goods >= freeOver) return qint64(0);
    return fee;
}

}  // namespace mer
