#pragma once
// The arithmetic and the request body of the counter sale. The till sums its
// lines only to show a total: the server works out the bill's own sum, so
// amounts travel as the typed texts.
#include "lib/core/desk/bills.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

// A typed amount as a number, read as every desk form reads one
// (typedAmountReads, lib/core/desk/stock_numbers.h); anything that does not
// read ("12,5") is 0.
double saleAmount(const QString& typed);

// Half away from zero to a whole multiple of `step`.
double roundToStep(double value, double step);

// The price offered for a stock item put on a sale: the wholesale price when
// `wholesale` is on and the item has one above 0, else the retail price;
// converted when the item's currency differs from the sale's (into dinars
// rounded to a multiple of 250, into dollars to 2 decimals). None without a
// price, or when the currencies differ and `rate` (dinars per dollar) is not
// above 0.
std::optional<double> salePriceOf(const PickItem& item, const QString& saleCurrency, bool wholesale, double rate);

// One line as typed.
struct SaleLine {
    std::optional<PickItem> item;  // none for a free-named part or labour
    QString kind = QStringLiteral("part");  // "part" or "labor"
    QString name, qty = QStringLiteral("1"), price;
};

// Quantity times price over the lines, less the discount; never below 0.
double saleTotal(const std::vector<SaleLine>& lines, const QString& discount);

// Why the lines cannot be sent yet, the first found, line by line: a line
// without an item that lacks a name, then one that lacks a price; then a
// quantity, or a price that is not blank, that does not read.
enum class SaleGap { none, noLines, name, price, qty, amount };
SaleGap saleGap(const std::vector<SaleLine>& lines);

struct SaleForm {
    QString currency = QStringLiteral("IQD");
    QString clientKey;
    std::vector<SaleLine> lines;
    std::optional<qint64> contactId;  // a picked customer
    QString name, phone, discount, received, note;
    QString account = QStringLiteral("cash");
    bool wholesale = false;
};

// Why the sale cannot be sent yet: the gap of its lines, then a discount or
// a received amount that holds something that does not read (`amount`; blank,
// they mean none). An amount that does not read is never sent, nor counted
// as 0 in the total the received amount is taken from.
SaleGap saleFormGap(const SaleForm& form);

// The body of POST /shop/sell, keys in the order the server documents.
rt::Json saleBody(const SaleForm& form);

}  // namespace mer
