/*
 * Turns parsed JSON answers of the stock endpoints into plain records. Each `of` picks its members
 * by key and fills in a default where a value is missing; lists of records are read with the `of`
 * of their element, so a whole page or board comes from one call. An item is the exception: it
 * walks the members it was given and hands each to `take`. Nothing is shared between readings, and
 * a FormatError leaves the caller with no half-read record.
 */
#include "lib/core/desk/stock.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"

#include <QStringList>
#include <string>
#include <string_view>
#include <utility>

namespace mer {

// The moment, document and note stay none when missing, so a screen can tell "not given" from a
// value, while the two quantities fall to 0 and the reason to "count".
ItemMove ItemMove::of(const rt::Json& j) {
    ItemMove m;
    m.at = jNonEmpty(j, "at");
    m.doc = jNonEmpty(j, "doc");
    m.note = jNonEmpty(j, "note");
    m.reason = jNonEmptyOr(j, "reason", QStringLiteral("count"));
    m.qty = jReal(j, "qty").value_or(0);
    m.after = jReal(j, "after").value_or(0);
    return m;
}

// The values are filled in by position, so they must follow the field order q30, q90, min of the
// struct. A missing min stays none, because 0 would read as a real suggested mark.
ItemSold ItemSold::of(const rt::Json& j) { return ItemSold{jReal(j, "q30").value_or(0), jReal(j, "q90").value_or(0), jTruncated(j, "min")}; }

ShopItem ShopItem::of(const rt::Json& j) {
    ShopItem i;
    // Anything but an object leaves the item at its initial values, with id 0.
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) i.take(it.key(), it.value());
    return i;
}

// Each known key assigns its field outright, so a key taken twice keeps the later value. A key
// that never arrives leaves the field's initial value, so the fallbacks here must match those in
// the struct: kind is "part" and currency "IQD" either way.
void ShopItem::take(std::string_view k, const rt::Json& v) {
    // The keys of every row first, in the order the desk sends them.
    if (k == "id") id = jTruncated(v).value_or(0);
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
        // Checked before the assignment, so a wrong value fails the reading while null passes on
        // to the list reader.
        if (!v.is_null() && !v.is_array()) throw FormatError("\"moves\" is not a list");
        moves = jList(v, ItemMove::of);
    }
}

QString ShopItem::sub() const {
    QStringList parts;
    // Pointers spare a copy of each optional text. With brand "A", no fits, sku "K-12" and no
    // barcode the result is "A · K-12"; with none of the four it is empty.
    for (const auto* t : {&brand, &fits, &sku, &barcode})
        if (*t) parts.append(**t);
    return parts.join(QStringLiteral(" \u00B7 "));
}

ItemsPage ItemsPage::of(const rt::Json& j) {
    ItemsPage p;
    p.data = jRecords(j, "data", ShopItem::of);
    p.page = jTruncated(j, "page").value_or(1);
    // On the page this is a whole number, unlike the yes-or-no "low" of a single item.
    p.low = jTruncated(j, "low").value_or(0);
    p.more = jFlag(j, "more");
    // Each worth keeps its own currency beside its cost; amounts are not added up across
    // currencies here.
    p.worth = jRecords(j, "worth", [](const rt::Json& w) { return Worth{jNonEmptyOr(w, "currency", QStringLiteral("IQD")), jReal(w, "cost").value_or(0)}; });
    return p;
}

ReorderRow ReorderRow::of(const rt::Json& j) {
    ReorderRow r;
    const rt::Json& item = jField(j, "item");
    // A null item is let through and becomes a default item, but a text, number or list in its
    // place fails the whole row.
    if (!item.is_null() && !item.is_object()) throw FormatError("\"item\" is not an object");
    r.item = ShopItem::of(item.is_object() ? item : rt::Json::object());
    r.q30 = jReal(j, "q30").value_or(0);
    r.q90 = jReal(j, "q90").value_or(0);
    r.days = jTruncated(j, "days");
    r.min = jTruncated(j, "min");
    r.order = jTruncated(j, "order").value_or(1);
    // Read more leniently than "item": anything but an object simply means no last purchase.
    if (const rt::Json& l = jField(j, "last"); l.is_object())
        r.last = LastBought{jNonEmpty(l, "supplier"), jReal(l, "price").value_or(0), jNonEmptyOr(l, "currency", QStringLiteral("IQD"))};
    return r;
}

Reorder Reorder::of(const rt::Json& j) {
    Reorder r;
    const rt::Json& t = jField(j, "text");
    // Only a text or null is accepted, as this is shown and sent as it stands; null leaves the
    // list text empty.
    if (!t.is_null() && !t.is_string()) throw FormatError("\"text\" is not a text");
    if (auto read = jText(t)) r.text = *read;
    r.data = jRecords(j, "data", ReorderRow::of);
    return r;
}

Supplier Supplier::of(const rt::Json& j) {
    return Supplier{jTruncated(j, "id").value_or(0), jNonEmptyOr(j, "name"), jNonEmpty(j, "phone")};
}

BuyItem BuyItem::of(const rt::Json& j) {
    BuyItem b;
    b.id = jTruncated(j, "id").value_or(0);
    b.name = jNonEmptyOr(j, "name");
    b.currency = jNonEmptyOr(j, "currency", QStringLiteral("IQD"));
    b.brand = jNonEmpty(j, "brand");
    b.qty = jReal(j, "qty").value_or(0);
    b.cost = jReal(j, "cost");
    b.exact = jFlag(j, "exact");
    return b;
}

BuyFind BuyFind::of(const rt::Json& j) {
    BuyFind b;
    // The fallback equals the field's own initial value in the struct; change both together.
    b.rate = jReal(j, "rate").value_or(1320);
    b.data = jRecords(j, "data", BuyItem::of);
    return b;
}

AskOffer AskOffer::of(const rt::Json& j) {
    AskOffer a;
    a.id = jTruncated(j, "id").value_or(0);
    a.shop = jNonEmptyOr(j, "shop");
    a.currency = jNonEmptyOr(j, "currency", QStringLiteral("IQD"));
    a.city = jNonEmpty(j, "city");
    a.phone = jNonEmpty(j, "phone");
    a.note = jNonEmpty(j, "note");
    a.price = jReal(j, "price").value_or(0);
    a.taken = jFlag(j, "taken");
    return a;
}

MyAsk MyAsk::of(const rt::Json& j) {
    MyAsk a;
    a.id = jTruncated(j, "id").value_or(0);
    a.what = jNonEmptyOr(j, "what");
    a.status = jNonEmptyOr(j, "status", QStringLiteral("open"));
    a.car = jNonEmpty(j, "car");
    a.note = jNonEmpty(j, "note");
    a.at = jNonEmpty(j, "at");
    a.offers = jRecords(j, "offers", AskOffer::of);
    return a;
}

OtherAsk OtherAsk::of(const rt::Json& j) {
    OtherAsk a;
    a.id = jTruncated(j, "id").value_or(0);
    a.what = jNonEmptyOr(j, "what");
    a.car = jNonEmpty(j, "car");
    a.note = jNonEmpty(j, "note");
    a.city = jNonEmpty(j, "city");
    a.at = jNonEmpty(j, "at");
    // Without an object here the offer stays none, which is how a caller knows this workshop has
    // made no offer on the ask.
    if (const rt::Json& m = jField(j, "mine"); m.is_object())
        a.mine = MyOffer{jReal(m, "price").value_or(0), jNonEmptyOr(m, "currency", QStringLiteral("IQD")), jNonEmpty(m, "note")};
    return a;
}

TakenOffer TakenOffer::of(const rt::Json& j) {
    return TakenOffer{jTruncated(j, "id").value_or(0), jNonEmptyOr(j, "what"), jNonEmptyOr(j, "shop"), jNonEmpty(j, "phone")};
}

PartsBoard PartsBoard::of(const rt::Json& j) {
    PartsBoard b;
    b.sees = jFlag(j, "sees");
    b.mine = jRecords(j, "mine", MyAsk::of);
    b.others = jRecords(j, "others", OtherAsk::of);
    b.taken = jRecords(j, "taken", TakenOffer::of);
    return b;
}

}  // namespace mer
