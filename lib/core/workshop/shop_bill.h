#pragma once
// A workshop's bill as the service returns it under its token, and finding
// that token in a link or in typed text.
#include "lib/core/base/json_view.h"
#include "lib/core/base/num.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct BillItem {
    QString name;
    Num qty = Num(1);
    Num amount;
    bool labor = false;

    bool operator==(const BillItem&) const = default;
};

struct ShopBill {
    QString number;
    QString shop;
    QString date;
    QString currency;
    Num total;
    QString category = QStringLiteral("other");
    std::optional<QString> car;
    std::optional<QString> plate;
    std::optional<QString> nextOn;
    std::optional<QString> vehicleId;
    bool verified = false;
    bool taken = false;
    std::optional<qint64> km;
    std::optional<qint64> nextKm;
    qint64 warrantyDays = 0;
    std::vector<BillItem> items;

    // Never fails on a missing key or a scalar of the wrong type; throws
    // rt::JsonError when "items" is neither a list nor null.
    static ShopBill fromJson(JsonView map);

    bool operator==(const ShopBill&) const = default;
};

// The 32-character token of a bill link ("mervane://bill/<token>" or any
// web link with "/bill/<token>"), or of a bare token with white space around
// it; none otherwise.
std::optional<QString> billTokenOf(const QString& text);

}  // namespace mer
