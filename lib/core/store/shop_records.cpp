/*
 * Reads the shop's JSON into records and answers what the screens ask of them, such as discounts,
 * car fit, icons and delivery fees. Tables pair a JSON key with a member and a reading rule; an
 * of() checks what its record cannot do without, then lets its table fill in the rest. Categories,
 * products, orders, part requests and cart lines come back as none when that check fails, while
 * statuses, order lines, events and the shop itself fall back on defaults. Shop::of reads
 * categories, statuses and products through their own of(), and orders do the same with their
 * status, lines and events.
 */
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

// What a product holds beyond its id, price and names, each under its key.
constexpr auto kProductFields = jsonFields(
    jsonField("available", &ShopProduct::available, jrule::truncated),
    jsonField("categoryId", &ShopProduct::categoryId, jrule::truncated),
    jsonField("wasPrice", &ShopProduct::wasPrice, jrule::truncated), jsonField("left", &ShopProduct::left, jrule::truncated),
    jsonField("warrantyDays", &ShopProduct::warrantyDays, jrule::truncated),
    jsonField("yearFrom", &ShopProduct::yearFrom, jrule::truncated), jsonField("yearTo", &ShopProduct::yearTo, jrule::truncated),
    jsonField("descriptions", &ShopProduct::descriptions, jrule::localized),
    jsonField("fitNotes", &ShopProduct::fitNotes, jrule::localized),
    jsonField("sku", &ShopProduct::sku, jrule::nonBlank),
    jsonField("brand", &ShopProduct::brand, jrule::nonBlank),
    jsonField("origin", &ShopProduct::origin, jrule::nonBlank),
    jsonField("makeIds", &ShopProduct::makeIds, [](JsonView v) { return v.strList(); }),
    jsonField("photos", &ShopProduct::photos, [](JsonView v) { return v.strList(); }),
    jsonField("featured", &ShopProduct::featured, [](JsonView v) { return v.flag(); }));

// orderTrack relies on three of these: it leaves out the kind "cancelled", orders by `sort` and
// finds an order's place by `id`. None of them is required here, so a status lacking one keeps the
// record's default.
constexpr auto kStatusFields = jsonFields(
    jsonField("id", &OrderStatus::id, jrule::truncated), jsonField("names", &OrderStatus::names, jrule::localized),
    jsonField("kind", &OrderStatus::kind, jrule::nonBlank),
    jsonField("color", &OrderStatus::color, &OrderStatus::colorOf), jsonField("sort", &OrderStatus::sort, jrule::truncated));

constexpr auto kLineFields = jsonFields(
    jsonField("names", &OrderLine::names, jrule::localized), jsonField("price", &OrderLine::price, jrule::truncated),
    jsonField("qty", &OrderLine::qty, jrule::truncated), jsonField("requestId", &OrderLine::requestId, jrule::truncated),
    jsonField("productId", &OrderLine::productId, jrule::truncated), jsonField("photo", &OrderLine::photo, jrule::nonBlank));

// The colour goes through the reader that statuses use, so the same text gives the same number in
// both.
constexpr auto kEventFields = jsonFields(jsonField("names", &OrderEvent::names, jrule::localized),
                                         jsonField("color", &OrderEvent::color, &OrderStatus::colorOf),
                                         jsonField("note", &OrderEvent::note, jrule::nonBlank),
                                         jsonField("at", &OrderEvent::at, [](JsonView v) { return v.time(); }));

// What an order holds beyond its number.
constexpr auto kOrderFields = jsonFields(
    jsonField("status", &ShopOrder::status, &OrderStatus::of), jsonField("mayCancel", &ShopOrder::mayCancel, [](JsonView v) { return v.flag(); }),
    jsonField("itemsTotal", &ShopOrder::itemsTotal, jrule::truncated),
    jsonField("delivery", &ShopOrder::delivery, jrule::truncated),
    jsonField("discount", &ShopOrder::discount, jrule::truncated), jsonField("total", &ShopOrder::total, jrule::truncated),
    jsonField("vehicleName", &ShopOrder::vehicleName, jrule::nonBlank),
    jsonField("name", &ShopOrder::name, jrule::nonBlank), jsonField("phone", &ShopOrder::phone, jrule::nonBlank),
    jsonField("city", &ShopOrder::city, jrule::nonBlank), jsonField("area", &ShopOrder::area, jrule::nonBlank),
    jsonField("address", &ShopOrder::address, jrule::nonBlank),
    jsonField("placedAt", &ShopOrder::placedAt, [](JsonView v) { return v.time(); }),
    jsonField("items", &ShopOrder::items, [](JsonView v) { return v.list(&OrderLine::of); }),
    jsonField("events", &ShopOrder::events, [](JsonView v) { return v.list(&OrderEvent::of); }));

// What a part request holds beyond its id and what was asked for.
constexpr auto kRequestFields = jsonFields(
    jsonField("qty", &PartRequest::qty, jrule::truncated),
    jsonField("status", &PartRequest::status, jrule::nonBlank),
    jsonField("vehicleName", &PartRequest::vehicleName, jrule::nonBlank),
    jsonField("origin", &PartRequest::origin, jrule::nonBlank),
    jsonField("answer", &PartRequest::answer, jrule::nonBlank),
    jsonField("orderNumber", &PartRequest::orderNumber, jrule::nonBlank),
    jsonField("price", &PartRequest::price, jrule::truncated), jsonField("days", &PartRequest::days, jrule::truncated),
    jsonField("askedAt", &PartRequest::askedAt, [](JsonView v) { return v.time(); }));

constexpr auto kShopFields = jsonFields(
    jsonField("open", &Shop::open, [](JsonView v) { return v.flag(); }), jsonField("requests", &Shop::requests, [](JsonView v) { return v.flag(); }),
    jsonField("defaultDelivery", &Shop::defaultDelivery, jrule::truncated),
    jsonField("freeOver", &Shop::freeOver, jrule::truncated), jsonField("minOrder", &Shop::minOrder, jrule::truncated),
    jsonField("delivery", &Shop::delivery,
              [](JsonView v) {
                  // A city whose fee cannot be read stays in the map with none. deliveryTo tells
                  // it apart from a city that is not listed, which gets the default fee.
                  std::map<QString, std::optional<qint64>> fees;
                  v.eachMember([&](const QString& city, JsonView fee) { fees[city] = fee.truncated(); });
                  return fees;
              }),
    jsonField("phone", &Shop::phone, jrule::nonBlank), jsonField("whatsapp", &Shop::whatsapp, jrule::nonBlank),
    jsonField("notice", &Shop::notice, jrule::localized),
    jsonField("cities", &Shop::cities,
              [](JsonView v) {
                  return v.list([](JsonView c) -> std::optional<ShopCity> {
                      auto key = c["key"].nonBlank();
                      // A city is told by its key, so one without a key is read as none; missing
                      // names do not rule it out.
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
    // Without a readable icon the record's default stays.
    if (auto icon = value["icon"].nonBlank()) c.icon = *icon;
    return c;
}

std::optional<ShopProduct> ShopProduct::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].truncated();
    const auto price = value["price"].truncated();
    LocalizedText names = value["names"].localized();
    // The test is whether a price was read, not what it is, so a price of 0 passes.
    if (!id || !price || names.isEmpty()) return std::nullopt;
    ShopProduct p;
    p.id = *id;
    p.price = *price;
    p.names = std::move(names);
    kProductFields.read(value, p);
    // Must follow the table: the search text takes in the fit notes, brand and SKU, which are
    // empty until the table has been read.
    p.searchText = shopSearchText(p);
    return p;
}

// None unless the old price is above the present one. From 200 to 150 gives 25, and from 8 to 7
// gives 12.5, so 13. A small cut can round to 0, as from 1000 to 999, which is a value and not
// none.
std::optional<qint64> ShopProduct::percentOff() const {
    if (!wasPrice || *wasPrice <= price) return std::nullopt;
    // Each price becomes a double before the subtraction, so the difference cannot overflow
    // qint64.
    const double off = (double(*wasPrice) - double(price)) * 100.0 / double(*wasPrice);
    return realToWhole(off);  // halves away from zero; none when out of range
}

bool ShopProduct::forAnyCar() const { return makeIds.isEmpty() && !yearFrom && !yearTo; }

// What is unknown about the car counts differently for make and year: a missing make fails a
// product that lists makes, while a missing year passes. For make A and the years 2010 to 2015, a
// car of make A fits with 2010, 2015 or no year, but not with 2016.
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
    // "#1A2B3C" becomes FF1A2B3C. With eight digits, "#801A2B3C" becomes FF801A2B3C, and the mask
    // below cuts the added FF off again, leaving 801A2B3C.
    QString digits = QStringLiteral("FF") + QString(*t).remove(u'#');
    // The added FF counts too, so the text itself may have up to 14 digits.
    if (digits.size() > 16) return kShopDefaultColor;  // beyond 64 bits: unreadable
    const std::optional<quint64> n = rt::parseHex(QStringView(digits));
    if (!n) return kShopDefaultColor;
    return std::uint32_t(*n & 0xFFFFFFFFu);
}

OrderStatus OrderStatus::of(JsonView value) {
    OrderStatus s;
    // Returns a default record rather than none, so an order whose status is not an object can
    // still be read.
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
    // The number is what an order is known by, so an order without one is dropped whatever else it
    // holds. The table has no entry for it and cannot overwrite it.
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
    // Both are required: the id tells requests apart, and `what` is the text of what was asked
    // for.
    if (!id || !what) return std::nullopt;
    PartRequest r;
    r.id = *id;
    r.what = std::move(*what);
    kRequestFields.read(value, r);
    return r;
}

// The status alone is not enough: without a price, CartItem::unitPrice would count the request as
// 0.
bool PartRequest::buyable() const { return status == u"priced" && price.has_value(); }

std::optional<CartLine> CartLine::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto q = value["q"].truncated();
    const auto p = value["p"].truncated();
    const auto r = value["r"].truncated();
    // A line needs a quantity and at least one of the two ids. {"p":12,"q":2} gives product 12
    // twice, whereas {"q":2} names nothing and gives none.
    if (!q || (!p && !r)) return std::nullopt;
    CartLine line;
    line.productId = p;
    line.requestId = r;
    line.qty = *q;
    return line;
}

// Writes the keys that CartLine::of reads. An absent id is left out rather than written as null,
// so a line with either id reads back the same.
rt::Json CartLine::toJson() const {
    rt::Json o = rt::Json::object();
    if (productId) o["p"] = *productId;
    if (requestId) o["r"] = *requestId;
    o["q"] = qty;
    return o;
}

qint64 CartItem::unitPrice() const {
    // The product's price wins when both are present. An item with neither, or with a request that
    // has no price yet, counts as 0.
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
    // A scan of the whole list, in which the first product with the id wins. The result is a copy,
    // so it stays good when the shop is replaced.
    for (const ShopProduct& p : products)
        if (p.id == id) return p;
    return std::nullopt;
}

QString Shop::categoryIcon(std::optional<qint64> categoryId) const {
    if (categoryId)
        for (const ShopCategory& c : categories)
            if (c.id == *categoryId) return c.icon;
    // Reached without a category id and also with one that the shop does not list.
    return QStringLiteral("box");
}

QString Shop::productIcon(std::optional<qint64> productId) const {
    const std::optional<ShopProduct> p = productId ? product(*productId) : std::nullopt;
    // An unknown product and a product without a category both end at the "box" icon.
    return categoryIcon(p ? p->categoryId : std::nullopt);
}

// With a default fee of 5, free delivery over 100, and a map of A at 3 and B at none: goods of 40
// cost 3 to A and 5 to the unlisted C. Goods of 100 go to A for 0, since the limit itself counts,
// while B has no answer for any amount.
std::optional<qint64> Shop::deliveryTo(const std::optional<QString>& city, qint64 goods) const {
    if (!city) return std::nullopt;
    const auto it = delivery.find(*city);
    const std::optional<qint64> fee = it != delivery.end() ? it->second : std::optional<qint64>(defaultDelivery);
    // Comes before the free-delivery test, so that a city without a known fee is not turned into a
    // free one.
    if (!fee) return std::nullopt;
    // A limit below 1 means that there is no free delivery; otherwise a limit of 0 would make each
    // order free.
    if (freeOver >= 1 && goods >= freeOver) return qint64(0);
    return fee;
}

}  // namespace mer
