#include "lib/core/desk/stock.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"

#include <QStringList>
#include <string>
#include <string_view>
#include <utility>

namespace mer {

// The stock reading rules.
namespace stockread {
namespace {

std::optional<QString> text(const rt::Json& o, std::string_view k) { return jNonEmpty(jField(o, k)); }
QString text(const rt::Json& o, std::string_view k, const QString& dflt) { return text(o, k).value_or(dflt); }
// A JSON number, truncated when real; texts are absent.
std::optional<qint64> wholeOrAbsent(const rt::Json& o, std::string_view k) { return jWholeNoText(jField(o, k)); }
std::optional<double> numberOrAbsent(const rt::Json& o, std::string_view k) { return jReal(jField(o, k)); }
double number(const rt::Json& o, std::string_view k) { return numberOrAbsent(o, k).value_or(0); }
bool flag(const rt::Json& o, std::string_view k) { return jFlag(jField(o, k)); }
template <typename Reader>
auto maps(const rt::Json& o, std::string_view k, Reader&& reader) {
    const rt::Json& v = jField(o, k);
    if (!v.is_null() && !v.is_array()) throw FormatError("\"" + std::string(k) + "\" is not a list");
    return jList(v, std::forward<Reader>(reader));
}

}  // namespace
}  // namespace stockread


ItemMove ItemMove::of(const rt::Json& j) {
    ItemMove m;
    m.at = stockread::text(j, "at");
    m.doc = stockread::text(j, "doc");
    m.note = stockread::text(j, "note");
    m.reason = stockread::text(j, "reason", QStringLiteral("count"));
    m.qty = stockread::number(j, "qty");
    m.after = stockread::number(j, "after");
    return m;
}

ItemSold ItemSold::of(const rt::Json& j) { return ItemSold{stockread::number(j, "q30"), stockread::number(j, "q90"), stockread::wholeOrAbsent(j, "min")}; }

ShopItem ShopItem::of(const rt::Json& j) {
    ShopItem i;
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) i.take(it.key(), it.value());
    return i;
}

void ShopItem::take(std::string_view k, const rt::Json& v) {
    // The keys of every row first, in the order the desk sends them.
    if (k == "id") id = jWholeNoText(v).value_or(0);
    else if (k == "name") name = jNonEmpty(v).value_or(QString());
    else if (k == "brand") brand = jNonEmpty(v);
    else if (k == "barcode") barcode = jNonEmpty(v);
    else if (k == "qty") qty = jReal(v).value_or(0);
    else if (k == "cost") cost = jReal(v);
    else if (k == "price") price = jReal(v).value_or(0);
    else if (k == "low") low = jFlag(v);
    else if (k == "kind") kind = jNonEmpty(v).value_or(QStringLiteral("part"));
    else if (k == "currency") currency = jNonEmpty(v).value_or(QStringLiteral("IQD"));
    else if (k == "sku") sku = jNonEmpty(v);
    else if (k == "fits") fits = jNonEmpty(v);
    else if (k == "place") place = jNonEmpty(v);
    else if (k == "minQty") minQty = jReal(v).value_or(0);
    else if (k == "wholesale") wholesale = jReal(v);
    else if (k == "active") active = jFlagDefaultTrue(v);
    else if (k == "sold") sold = v.is_object() ? std::optional<ItemSold>(ItemSold::of(v)) : std::nullopt;
    else if (k == "moves") {
        if (!v.is_null() && !v.is_array()) throw FormatError("\"moves\" is not a list");
        moves = jList(v, ItemMove::of);
    }
}

QString ShopItem::sub() const {
    QStringList parts;
    for (const auto* t : {&brand, &fits, &sku, &barcode})
        if (*t) parts.append(**t);
    return parts.join(QStringLiteral(" \u00B7 "));
}

ItemsPage ItemsPage::of(const rt::Json& j) {
    ItemsPage p;
    p.data = stockread::maps(j, "data", ShopItem::of);
    p.page = stockread::wholeOrAbsent(j, "page").value_or(1);
    p.low = stockread::wholeOrAbsent(j, "low").value_or(0);
    p.more = stockread::flag(j, "more");
    p.worth = stockread::maps(j, "worth", [](const rt::Json& w) { return Worth{stockread::text(w, "currency", QStringLiteral("IQD")), stockread::number(w, "cost")}; });
    return p;
}

ReorderRow ReorderRow::of(const rt::Json& j) {
    ReorderRow r;
    const rt::Json& item = jField(j, "item");
    if (!item.is_null() && !item.is_object()) throw FormatError("\"item\" is not an object");
    r.item = ShopItem::of(item.is_object() ? item : rt::Json::object());
    r.q30 = stockread::number(j, "q30");
    r.q90 = stockread::number(j, "q90");
    r.days = stockread::wholeOrAbsent(j, "days");
    r.min = stockread::wholeOrAbsent(j, "min");
    r.order = stockread::wholeOrAbsent(j, "order").value_or(1);
    if (const rt::Json& l = jField(j, "last"); l.is_object())
        r.last = LastBought{stockread::text(l, "supplier"), stockread::number(l, "price"), stockread::text(l, "currency", QStringLiteral("IQD"))};
    return r;
}

Reorder Reorder::of(const rt::Json& j) {
    Reorder r;
    const rt::Json& t = jField(j, "text");
    if (!t.is_null() && !t.is_string()) throw FormatError("\"text\" is not a text");
    if (auto read = jText(t)) r.text = *read;
    r.data = stockread::maps(j, "data", ReorderRow::of);
    return r;
}

Supplier Supplier::of(const rt::Json& j) {
    return Supplier{stockread::wholeOrAbsent(j, "id").value_or(0), stockread::text(j, "name", {}), stockread::text(j, "phone")};
}

BuyItem BuyItem::of(const rt::Json& j) {
    BuyItem b;
    b.id = stockread::wholeOrAbsent(j, "id").value_or(0);
    b.name = stockread::text(j, "name", {});
    b.currency = stockread::text(j, "currency", QStringLiteral("IQD"));
    b.brand = stockread::text(j, "brand");
    b.qty = stockread::number(j, "qty");
    b.cost = stockread::numberOrAbsent(j, "cost");
    b.exact = stockread::flag(j, "exact");
    return b;
}

BuyFind BuyFind::of(const rt::Json& j) {
    BuyFind b;
    b.rate = stockread::numberOrAbsent(j, "rate").value_or(1320);
    b.data = stockread::maps(j, "data", BuyItem::of);
    return b;
}

AskOffer AskOffer::of(const rt::Json& j) {
    AskOffer a;
    a.id = stockread::wholeOrAbsent(j, "id").value_or(0);
    a.shop = stockread::text(j, "shop", {});
    a.currency = stockread::text(j, "currency", QStringLiteral("IQD"));
    a.city = stockread::text(j, "city");
    a.phone = stockread::text(j, "phone");
    a.note = stockread::text(j, "note");
    a.price = stockread::number(j, "price");
    a.taken = stockread::flag(j, "taken");
    return a;
}

MyAsk MyAsk::of(const rt::Json& j) {
    MyAsk a;
    a.id = stockread::wholeOrAbsent(j, "id").value_or(0);
    a.what = stockread::text(j, "what", {});
    a.status = stockread::text(j, "status", QStringLiteral("open"));
    a.car = stockread::text(j, "car");
    a.note = stockread::text(j, "note");
    a.at = stockread::text(j, "at");
    a.offers = stockread::maps(j, "offers", AskOffer::of);
    return a;
}

OtherAsk OtherAsk::of(const rt::Json& j) {
    OtherAsk a;
    a.id = stockread::wholeOrAbsent(j, "id").value_or(0);
    a.what = stockread::text(j, "what", {});
    a.car = stockread::text(j, "car");
    a.note = stockread::text(j, "note");
    a.city = stockread::text(j, "city");
    a.at = stockread::text(j, "at");
    if (const rt::Json& m = jField(j, "mine"); m.is_object())
        a.mine = MyOffer{stockread::number(m, "price"), stockread::text(m, "currency", QStringLiteral("IQD")), stockread::text(m, "note")};
    return a;
}

TakenOffer TakenOffer::of(const rt::Json& j) {
    return TakenOffer{stockread::wholeOrAbsent(j, "id").value_or(0), stockread::text(j, "what", {}), stockread::text(j, "shop", {}), stockread::text(j, "phone")};
}

PartsBoard PartsBoard::of(const rt::Json& j) {
    PartsBoard b;
    b.sees = stockread::flag(j, "sees");
    b.mine = stockread::maps(j, "mine", MyAsk::of);
    b.others = stockread::maps(j, "others", OtherAsk::of);
    b.taken = stockread::maps(j, "taken", TakenOffer::of);
    return b;
}

}  // namespace mer
