/*
 * Prices, totals, checks and serializes a counter sale. Typed texts are turned into numbers only
 * for the displayed total, while saleBody sends them as text with Latin digits. saleFormGap runs
 * saleGap on the lines before it looks at the discount and the received amount, and it should
 * return none before saleBody is used, because saleBody checks nothing itself.
 */
#include "lib/core/desk/office_sale.h"

#include "lib/core/desk/stock_numbers.h"
#include "lib/core/workshop/lenient.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace office_sale_rules {

QString typedText(const QString& typed) { return latinDigits(typed.trimmed()); }

}  // namespace office_sale_rules

double saleAmount(const QString& typed) { return readNumber(stockLatinDigitsOf(typed)).value_or(0); }

// The step must be above 0, and one below 1 should divide 1 evenly, since its inverse is rounded
// to a whole scale. For 1.005 and step 0.01 the quotient is about 100.49999999999999; the nudge
// lifts it just past 100.5, it rounds to 101, and the result is 1.01.
double roundToStep(double value, double step) {
    // A step below 1 scales up (0.01 -> 100) so that the result is the
    // nearest double of the decimal; a quotient a hair off a half (from a
    // decimal that binary cannot hold) still counts as the half.
    const bool fine = step < 1;
    const double scale = fine ? std::round(1 / step) : step;
    const double q = fine ? value * scale : value / scale;
    // The nudge takes the sign of q, so negative values also move away from zero, and it grows
    // with q to stay above the binary error.
    const double r = std::round(q + std::copysign(1e-9 * std::max(1.0, std::fabs(q)), q));
    return fine ? r / scale : r * scale;
}

std::optional<double> salePriceOf(const PickItem& item, const QString& saleCurrency, bool wholesale, double rate) {
    std::optional<double> base = item.price;
    // A wholesale price of 0 counts as not set and leaves the retail price in place.
    if (wholesale && item.wholesale && *item.wholesale > 0) base = item.wholesale;
    if (!base) return std::nullopt;
    if (item.currency == saleCurrency) return base;
    // Written as a negation so that a NaN rate is refused as well.
    if (!(rate > 0)) return std::nullopt;
    // 12.5 dollars at 1310 make 16375, which is 65.5 steps of 250, so 66 steps and 16500 dinars.
    if (saleCurrency == u"IQD") return roundToStep(*base * rate, 250);
    // Any sale currency other than "IQD" is treated as dollars here: 10000 dinars at 1310 give
    // 7.63.
    return roundToStep(*base / rate, 0.01);
}

double saleTotal(const std::vector<SaleLine>& lines, const QString& discount) {
    double sum = 0;
    for (const SaleLine& l : lines) sum += saleAmount(l.qty) * saleAmount(l.price);
    sum -= saleAmount(discount);
    // Two pieces at 5000 less a discount of 12000 give 0, not -2000.
    return sum > 0 ? sum : 0;
}

SaleGap saleGap(const std::vector<SaleLine>& lines) {
    if (lines.empty()) return SaleGap::noLines;
    for (const SaleLine& l : lines) {
        // A line with a stock item may leave both name and price blank; saleBody then sends its
        // item_id and omits the price.
        if (!l.item && l.name.trimmed().isEmpty()) return SaleGap::name;
        if (!l.item && l.price.trimmed().isEmpty()) return SaleGap::price;
        if (!typedAmountReads(l.qty)) return SaleGap::qty;
        if (!l.price.trimmed().isEmpty() && !typedAmountReads(l.price)) return SaleGap::price;
    }
    return SaleGap::none;
}

SaleGap saleFormGap(const SaleForm& form) {
    if (const SaleGap gap = saleGap(form.lines); gap != SaleGap::none) return gap;
    for (const QString& amount : {form.discount, form.received})
        if (!amount.trimmed().isEmpty() && !typedAmountReads(amount)) return SaleGap::amount;
    return SaleGap::none;
}

rt::Json saleBody(const SaleForm& f) {
    using office_sale_rules::typedText;
    rt::Json body = rt::Json::object();
    body["currency"] = rt::fromQString(f.currency);
    body["client_key"] = rt::fromQString(f.clientKey);
    rt::Json lines = rt::Json::array();
    for (const SaleLine& l : f.lines) {
        rt::Json line = rt::Json::object();
        if (l.item) line["item_id"] = l.item->id;
        line["kind"] = rt::fromQString(l.kind);
        if (!l.item) line["name"] = rt::fromQString(l.name.trimmed());
        line["qty"] = rt::fromQString(typedText(l.qty));
        if (!l.price.trimmed().isEmpty()) line["price"] = rt::fromQString(typedText(l.price));
        lines.push_back(std::move(line));
    }
    body["lines"] = std::move(lines);
    // A picked customer takes precedence: a name or phone still in the form is then not sent.
    if (f.contactId) {
        body["contact_id"] = *f.contactId;
    } else {
        if (!f.name.trimmed().isEmpty()) body["name"] = rt::fromQString(f.name.trimmed());
        if (!f.phone.trimmed().isEmpty()) body["phone"] = rt::fromQString(typedText(f.phone));
    }
    if (!f.discount.trimmed().isEmpty()) body["discount"] = rt::fromQString(typedText(f.discount));
    // Sent even when blank, unlike the discount, which is left out.
    body["paid"] = rt::fromQString(typedText(f.received));
    body["account"] = rt::fromQString(f.account);
    if (f.wholesale) body["wholesale"] = true;
    if (!f.note.trimmed().isEmpty()) body["note"] = rt::fromQString(f.note.trimmed());
    return body;
}

}  // namespace mer
