/*
 * Reads a workshop's bill from JSON, giving absent values a default, and extracts a bill's token
 * from text. Scalars are read leniently one by one, but "items" must be a list, null or missing,
 * so that a malformed bill is not shown as one without lines.
 */
#include "lib/core/workshop/shop_bill.h"


#include <QRegularExpression>

namespace mer {
ShopBill ShopBill::fromJson(JsonView map) {
    ShopBill b;
    b.number = map["number"].textForm();
    b.shop = map["shop"].textForm();
    b.date = map["date"].textForm();
    b.currency = map["currency"].textForm();
    b.total = map["total"].keptNumOnly().value_or(Num());
    if (auto c = map["category"].text()) b.category = *c;
    b.car = map["car"].text();
    b.plate = map["plate"].text();
    b.nextOn = map["nextOn"].text();
    b.vehicleId = map["vehicleId"].text();
    b.verified = map["verified"].flag();
    b.taken = map["taken"].flag();
    b.km = map["km"].exactInt();
    b.nextKm = map["nextKm"].exactInt();
    b.warrantyDays = map["warrantyDays"].exactInt().value_or(0);
    const JsonView items = map["items"];
    if (!items.isNull() && !items.isList()) throw rt::JsonError("type", 0, "bill items are not a list");
    b.items = items.list([](JsonView e) {
        BillItem it;
        it.name = e["name"].textForm();
        // A line without a usable quantity counts as one piece, while its amount falls back to
        // Num().
        it.qty = e["qty"].keptNumOnly().value_or(Num(1));
        it.amount = e["amount"].keptNumOnly().value_or(Num());
        it.labor = e["kind"].text() == QStringLiteral("labor");
        return it;
    });
    return b;
}

std::optional<QString> billTokenOf(const QString& text) {
    static const QRegularExpression link(
        QStringLiteral("(?:mervane://bill/|/bill/)([A-Za-z0-9]{32})(?![A-Za-z0-9])"));
    static const QRegularExpression bare(QStringLiteral("^\\s*([A-Za-z0-9]{32})\\s*$"));
    // A link may stand anywhere in the text, but a bare token must fill it apart from white space.
    // A run of 33 letters and digits matches neither pattern.
    if (const auto m = link.match(text); m.hasMatch()) return m.captured(1);
    if (const auto m = bare.match(text); m.hasMatch()) return m.captured(1);
    return std::nullopt;
}

}  // namespace mer
