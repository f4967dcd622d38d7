#include "lib/core/store/shop_records.h"

#include "lib/core/base/checked_math.h"
#include "lib/core/base/json_view.h"
#include "runtime/numbers.h"
#include "lib/core/store/shop_filter.h"

#include <algorithm>
#include <cmath>

namespace mer {

namespace shop_records_impl {

// A field read as nothing keeps the record's default (JsonField).
constexpr auto kTruncated = &JsonView::truncated<qint64>;

// What a product holds beyond its id, price and names, each under its key.
constexpr auto kProductFields = jsonFields(
    jsonField("available", &ShopProduct::available, kTruncated),
    jsonField("categoryId", &ShopProduct::categoryId, kTruncated),
    jsonField("wasPrice", &ShopProduct::wasPrice, kTruncated), jsonField("left", &ShopProduct::left, kTruncated),
    jsonField("warrantyDays", &ShopProduct::warrantyDays, kTruncated),
    jsonField("yearFrom", &ShopProduct::yearFrom, kTruncated), jsonField("yearTo", &ShopProduct::yearTo, kTruncated),
    jsonField("descriptions", &ShopProduct::descriptions, &JsonView::localized),
    jsonField("fitNotes", &ShopProduct::fitNotes, &JsonView::localized),
    jsonField("sku", &ShopProduct::sku, &JsonView::nonBlank),
    jsonField("brand", &ShopProduct::brand, &JsonView::nonBlank),
    jsonField("origin", &ShopProduct::origin, &JsonView::nonBlank),
    jsonField("makeIds", &ShopProduct::makeIds, &JsonView::strList),
    jsonField("photos", &ShopProduct::photos, &JsonView::strList),
    jsonField("featured", &ShopProduct::featured, &JsonView::flag));

constexpr auto kStatusFields = jsonFields(
    jsonField("id", &OrderStatus::id, kTruncated), jsonField("names", &OrderStatus::names, &JsonView::localized),
    jsonField("kind", &OrderStatus::kind, &JsonView::nonBlank),
    jsonField("color", &OrderStatus::color, &OrderStatus::colorOf), jsonField("sort", &OrderStatus::sort, kTruncated));

constexpr auto kLineFields = jsonFields(
    jsonField("names", &OrderLine::names, &JsonView::localized), jsonField("price", &OrderLine::price, kTruncated),
    jsonField("qty", &OrderLine::qty, kTruncated), jsonField("requestId", &OrderLine::requestId, kTruncated),
    jsonField("productId", &OrderLine::productId, kTruncated), jsonField("photo", &OrderLine::photo, &JsonView::nonBlank));

constexpr auto kEventFields = jsonFields(jsonField("names", &OrderEvent::names, &JsonView::localized),
                                         jsonField("color", &OrderEvent::color, &OrderStatus::colorOf),
                                         jsonField("note", &OrderEvent::note, &JsonView::nonBlank),
                                         jsonField("at", &OrderEvent::at, &JsonView::time));

// What an order holds beyond its number.
constexpr auto kOrderFields = jsonFields(
    jsonField("status", &ShopOrder::status, &OrderStatus::of), jsonField("mayCancel", &ShopOrder::mayCancel, &JsonView::flag),
    jsonField("itemsTotal", &ShopOrder::itemsTotal, kTruncated),
    jsonField("delivery", &ShopOrder::delivery, kTruncated),
    jsonField("discount", &ShopOrder::discount, kTruncated), jsonField("total", &ShopOrder::total, kTruncated),
    jsonField("vehicleName", &ShopOrder::vehicleName, &JsonView::nonBlank),
    jsonField("name", &ShopOrder::name, &JsonView::nonBlank), jsonField("phone", &ShopOrder::phone, &JsonView::nonBlank),
    jsonField("city", &ShopOrder::city, &JsonView::nonBlank), jsonField("area", &ShopOrder::area, &JsonView::nonBlank),
    jsonField("address", &ShopOrder::address, &JsonView::nonBlank),
    jsonField("placedAt", &ShopOrder::placedAt, &JsonView::time),
    jsonField("items", &ShopOrder::items, [](JsonView v) { return v.list(&OrderLine::of); }),
    jsonField("events", &ShopOrder::events, [](JsonView v) { return v.list(&OrderEvent::of); }));

// What a part request holds beyond its id and what was asked for.
constexpr auto kRequestFields = jsonFields(
    jsonField("qty", &PartRequest::qty, kTruncated),
    jsonField("status", &PartRequest::status, &JsonView::nonBlank),
    jsonField("vehicleName", &PartRequest::vehicleName, &JsonView::nonBlank),
    jsonField("origin", &PartRequest::origin, &JsonView::nonBlank),
    jsonField("answer", &PartRequest::answer, &JsonView::nonBlank),
    jsonField("orderNumber", &PartRequest::orderNumber, &JsonView::nonBlank),
    jsonField("price", &PartRequest::price, kTruncated), jsonField("days", &PartRequest::days, kTruncated),
    jsonField("askedAt", &PartRequest::askedAt, &JsonView::time));

constexpr auto kShopFields = jsonFields(
    jsonField("open", &Shop::open, &JsonView::flag), jsonField("requests", &Shop::requests, &JsonView::flag),
    jsonField("defaultDelivery", &Shop::defaultDelivery, kTruncated),
    jsonField("freeOver", &Shop::freeOver, kTruncated), jsonField("minOrder", &Shop::minOrder, kTruncated),
    jsonField("delivery", &Shop::delivery,
              [](JsonView v) {
                  std::map<QString, std::optional<qint64>> fees;
                  v.eachMember([&](const QString& city, JsonView fee) { fees[city] = fee.truncated(); });
                  return fees;
              }),
    jsonField("phone", &Shop::phone, &JsonView::nonBlank), jsonField("whatsapp", &Shop::whatsapp, &JsonView::nonBlank),
    jsonField("notice", &Shop::notice, &JsonView::localized),
    jsonField("cities", &Shop::cities,
              [](JsonView v) {
                  return v.list([](JsonView c) -> std::optional<ShopCity> {
                      auto key = c["key"].nonBlank();
                      if (!key) return std::nullopt;
                      return ShopCity{std::move(*key), c["names"].localized()};
                  });
              }),
    jsonField("categories", &Shop::categories, [](JsonView v) { return v.list(&ShopCategory::of); }),
    jsonField("statuses", &Shop::statuses, [](JsonView v) { return v.list(&OrderStatus::of); }),
    jsonField("products", &Shop::products, [](JsonView v) { return v.list(&ShopProduct::of); }));

}  // namespace shop_records_impl

using namespace shop_records_impl;

std::optional<ShopCategory> ShopCategory::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].truncated();
    if (!id) return std::nullopt;
    ShopCategory c;
    c.id = *id;
    c.names = value["names"].localized();
    if (auto icon = value["icon"].nonBlank()) c.icon = *icon;
    return c;
}

std::optional<ShopProduct> ShopProduct::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].truncated();
    const auto price = value["price"].truncated();
    LocalizedText names = value["names"].localized();
    if (!id || !price || names.isEmpty()) return std::nullopt;
    ShopProduct p;
    p.id = *id;
    p.price = *price;
    p.names = std::move(names);
    kProductFields.read(value, p);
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

std::uint32_t OrderStatus::colorOf(JsonView value) {
    const std::optional<QString> t = value.str();
    if (!t) return kShopDefaultColor;
    QString digits = QStringLiteral("FF") + QString(*t).remove(u'#');
    if (digits.size() > 16) return kShopDefaultColor;  // beyond 64 bits: unreadable
    const std::optional<quint64> n = rt::parseHex(QStringView(digits));
    if (!n) return kShopDefaultColor;
    return std::uint32_t(*n & 0xFFFFFFFFu);
}

OrderStatus OrderStatus::of(JsonView value) {
    OrderStatus s;
    if (!value.isObject()) return s;
    kStatusFields.read(value, s);
    return s;
}

OrderLine OrderLine::of(JsonView value) {
    OrderLine l;
    kLineFields.read(value, l);
    return l;
}

OrderEvent OrderEvent::of(JsonView value) {
    OrderEvent e;
    kEventFields.read(value, e);
    return e;
}

std::optional<ShopOrder> ShopOrder::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    auto number = value["number"].nonBlank();
    if (!number) return std::nullopt;
    ShopOrder o;
    o.number = std::move(*number);
    kOrderFields.read(value, o);
    return o;
}

std::optional<PartRequest> PartRequest::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].truncated();
    auto what = value["what"].nonBlank();
    if (!id || !what) return std::nullopt;
    PartRequest r;
    r.id = *id;
    r.what = std::move(*what);
    kRequestFields.read(value, r);
    return r;
}

bool PartRequest::buyable() const { return status == u"priced" && price.has_value(); }

std::optional<CartLine> CartLine::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto q = value["q"].truncated();
    const auto p = value["p"].truncated();
    const auto r = value["r"].truncated();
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

Shop Shop::of(JsonView value) {
    Shop s;
    if (!value.isObject()) return s;
    kShopFields.read(value, s);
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
