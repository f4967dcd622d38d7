#pragma once
// The sums and the request of a purchase from a supplier: its lines, the
// price of an item found by a search in the purchase's currency, the total
// (worked out as decimals), the paid default and the body sent to the desk.
#include "lib/core/base/exact_money.h"
#include "lib/core/desk/stock.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct BuyLine {
    std::optional<qint64> itemId;  // none: a part not in stock
    QString name;
    std::optional<double> cost;    // the item's cost as the search gave it
    QString from = QStringLiteral("IQD");
    std::optional<double> stock;
    QString qty = QStringLiteral("1");
    QString price;
    QString typedName;  // the name of a part not in stock
    bool typed = false;  // the price is no longer turned by a currency switch

    // Quantity × price as typed; an unreadable value counts as 0.
    Decimal sum() const;
};

// A typed amount read as the purchase reads it (an unreadable one is 0).
Decimal buyAmount(const QString& text);

// The lines' sums less the discount; may be below zero.
Decimal buyTotal(const std::vector<BuyLine>& lines, const QString& discount);

// An amount as plain text of the purchase's currency: whole dinars, or
// dollars with at most two decimals.
QString buyPlain(const Decimal& amount, const QString& currency);

// The price of a cost in the purchase's currency (empty without a cost).
QString buyPrice(std::optional<double> cost, const QString& from, const QString& currency, double rate);

// Adds a found item: one more of a line already holding it (an unreadable
// quantity counts as 0), else a new line of one at its cost turned into the
// purchase's currency.
void putBuyItem(std::vector<BuyLine>& lines, const BuyItem& item, const QString& currency, double rate);

// The purchase's currency changed: every line with a cost that was not typed
// gets its price turned again from that cost.
void switchBuyCurrency(std::vector<BuyLine>& lines, const QString& currency, double rate);

// What a search answer adds by itself: the first exact hit, else the only hit.
std::optional<BuyItem> buyPick(const BuyFind& found);

struct BuyRequest {
    QString clientKey;
    QString currency = QStringLiteral("IQD");
    std::optional<Supplier> supplier;  // chosen from the suggestions
    QString who, phone, supplierNo, discount, paid, note;
    QString account = QStringLiteral("cash");
    std::vector<BuyLine> lines;
};


// Why a purchase cannot be sent yet, the first found: no lines; then, line
// by line, a part not in stock without a name, a price or a quantity that
// does not read; then a discount or a paid amount that holds something that
// does not read (blank, they mean none and all of it). An amount that does
// not read is never sent nor counted as 0 in what is paid.
enum class BuyProblem { none, noLines, needName, badPrice, badQty, badDiscount, badPaid };
BuyProblem buyProblem(const BuyRequest& r);

// The paid text: the typed paid amount (as the amount rule reads it) when
// not blank, else the whole of max(total, 0).
QString buyPaidText(const BuyRequest& r);

// The body of the purchase; amounts travel as the typed text.
rt::Json buyBody(const BuyRequest& r);

}  // namespace mer
