#include "lib/core/workshop/shop_bill.h"

#include "lib/core/base/json_read.h"

#include <QRegularExpression>

namespace mer {
namespace {

std::optional<Num> billNumber(const rt::Json& v) { return Num::readNumberOnly(v); }

}  // namespace

ShopBill ShopBill::fromJson(const rt::Json& map) {
    ShopBill b;
    b.number = jTextForm(map, "number");
    b.shop = jTextForm(map, "shop");
    b.date = jTextForm(map, "date");
    b.currency = jTextForm(map, "currency");
    b.total = billNumber(jField(map, "total")).value_or(Num());
    if (auto c = jText(map, "category")) b.category = *c;
    b.car = jText(map, "car");
    b.plate = jText(map, "plate");
    b.nextOn = jText(map, "nextOn");
    b.vehicleId = jText(map, "vehicleId");
    b.verified = jFlag(jField(map, "verified"));
    b.taken = jFlag(jField(map, "taken"));
    b.km = jExactInt(jField(map, "km"));
    b.nextKm = jExactInt(jField(map, "nextKm"));
    b.warrantyDays = jExactInt(jField(map, "warrantyDays")).value_or(0);
    const rt::Json& items = jField(map, "items");
    if (!items.is_null()) {
        if (!items.is_array()) throw rt::JsonError("type", 0, "bill items are not a list");
        for (const rt::Json& e : items) {
            if (!e.is_object()) continue;
            BillItem it;
            it.name = jTextForm(e, "name");
            it.qty = billNumber(jField(e, "qty")).value_or(Num(1));
            it.amount = billNumber(jField(e, "amount")).value_or(Num());
            it.labor = jText(e, "kind") == QStringLiteral("labor");
            b.items.push_back(std::move(it));
        }
    }
    return b;
}

std::optional<QString> billTokenOf(const QString& text) {
    static const QRegularExpression link(
        QStringLiteral("(?:mervane://bill/|/bill/)([A-Za-z0-9]{32})(?![A-Za-z0-9])"));
    static const QRegularExpression bare(QStringLiteral("^\\s*([A-Za-z0-9]{32})\\s*$"));
    if (const auto m = link.match(text); m.hasMatch()) return m.captured(1);
    if (const auto m = bare.match(text); m.hasMatch()) return m.captured(1);
    return std::nullopt;
}

}  // namespace mer
