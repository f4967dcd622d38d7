/*
 * Works out the sums of a purchase as decimals from the typed text, and builds its request. Items
 * enter through buyPick and putBuyItem, switchBuyCurrency reprices them, and buyTotal feeds
 * buyPaidText and so buyBody. The lines belong to the caller and are changed in place. Call
 * buyProblem before buyBody, which does not check the amounts itself.
 */
#include "lib/core/desk/buy_form.h"

#include "lib/core/desk/stock_numbers.h"

#include <algorithm>

namespace mer {

Decimal buyAmount(const QString& text) { return readDecimal(stockLatinDigitsOf(text)).value_or(Decimal{}); }

Decimal BuyLine::sum() const { return buyAmount(qty).times(buyAmount(price)).value_or(Decimal{}); }

Decimal buyTotal(const std::vector<BuyLine>& lines, const QString& discount) {
    Decimal total;
    // A sum that cannot be added leaves the total as it was. Lines of 2 × 1500 and 1 × 500 less a
    // discount of 4000 give -500.
    for (const BuyLine& l : lines) total = total.plus(l.sum()).value_or(total);
    return total.minus(buyAmount(discount)).value_or(total);
}

QString buyPlain(const Decimal& amount, const QString& currency) {
    return amount.rounded(currency == u"USD" ? 2 : 0).text();
}

QString buyPrice(std::optional<double> cost, const QString& from, const QString& currency, double rate) {
    if (!cost) return QString();
    const auto turned = Decimal::of(turnMoney(*cost, from, currency, rate));
    return turned ? buyPlain(*turned, currency) : QString();
}

void putBuyItem(std::vector<BuyLine>& lines, const BuyItem& item, const QString& currency, double rate) {
    // Lines without an itemId never match, so parts named by hand are not merged. A match changes
    // the quantity alone, "2" to "3", and leaves a typed price as it is.
    for (BuyLine& l : lines)
        if (l.itemId == item.id) {
            l.qty = buyAmount(l.qty).plus(Decimal{1, 0}).value_or(Decimal{1, 0}).text();
            return;
        }
    BuyLine line;
    line.itemId = item.id;
    line.name = item.name;
    line.cost = item.cost;
    line.from = item.currency;
    line.stock = item.qty;
    line.price = buyPrice(item.cost, item.currency, currency, rate);
    lines.push_back(std::move(line));
}

void switchBuyCurrency(std::vector<BuyLine>& lines, const QString& currency, double rate) {
    // Turning from the stored cost, not from the shown price, keeps rounding from building up over
    // repeated switches.
    for (BuyLine& l : lines)
        if (l.cost && !l.typed) l.price = buyPrice(l.cost, l.from, currency, rate);
}

std::optional<BuyItem> buyPick(const BuyFind& found) {
    for (const BuyItem& i : found.data)
        if (i.exact) return i;
    // Two or more hits with none exact give nothing, so the choice stays with the caller.
    if (found.data.size() == 1) return found.data.front();
    return std::nullopt;
}

namespace {
bool blankOrReads(const QString& text) { return text.trimmed().isEmpty() || typedAmountReads(text); }
}  // namespace

BuyProblem buyProblem(const BuyRequest& r) {
    if (r.lines.empty()) return BuyProblem::noLines;
    for (const BuyLine& l : r.lines) {
        if (!l.itemId && l.typedName.trimmed().isEmpty()) return BuyProblem::needName;
        if (!readNumber(stockLatinDigitsOf(l.price))) return BuyProblem::badPrice;
        if (!typedAmountReads(l.qty)) return BuyProblem::badQty;
    }
    if (!blankOrReads(r.discount)) return BuyProblem::badDiscount;
    if (!blankOrReads(r.paid)) return BuyProblem::badPaid;
    return BuyProblem::none;
}

QString buyPaidText(const BuyRequest& r) {
    if (!r.paid.trimmed().isEmpty()) return typedAmountSent(r.paid);
    // Blank means paid in full, so a purchase on credit needs a typed 0. With a total of -500 the
    // clamp below sends 0.
    Decimal total = buyTotal(r.lines, r.discount);
    if (total.negative()) total = Decimal{};
    return buyPlain(total, r.currency);
}

rt::Json buyBody(const BuyRequest& r) {
    rt::Json body = rt::Json::object();
    body["client_key"] = rt::fromQString(r.clientKey);
    body["currency"] = rt::fromQString(r.currency);
    // A chosen supplier goes by id alone, and any typed name or phone is then left out.
    if (r.supplier) {
        body["contact_id"] = r.supplier->id;
    } else {
        if (!r.who.trimmed().isEmpty()) body["name"] = rt::fromQString(r.who.trimmed());
        if (!r.phone.trimmed().isEmpty()) body["phone"] = rt::fromQString(stockLatinDigitsOf(r.phone));
    }
    if (!r.supplierNo.trimmed().isEmpty()) body["supplier_no"] = rt::fromQString(r.supplierNo.trimmed());
    if (!r.discount.trimmed().isEmpty()) body["discount"] = rt::fromQString(typedAmountSent(r.discount));
    // Written even when blank, unlike the discount, since buyPaidText then puts in the total.
    body["paid"] = rt::fromQString(buyPaidText(r));
    body["account"] = rt::fromQString(r.account.isEmpty() ? QStringLiteral("cash") : r.account);
    if (!r.note.trimmed().isEmpty()) body["note"] = rt::fromQString(r.note.trimmed());
    rt::Json lines = rt::Json::array();
    for (const BuyLine& l : r.lines) {
        rt::Json line = rt::Json::object();
        if (l.itemId) {
            line["item_id"] = *l.itemId;
        } else {
            line["name"] = rt::fromQString(l.typedName.trimmed());
            line["kind"] = "part";
        }
        line["qty"] = rt::fromQString(typedAmountSent(l.qty));
        line["price"] = rt::fromQString(typedAmountSent(l.price));
        lines.push_back(std::move(line));
    }
    body["lines"] = std::move(lines);
    return body;
}

}  // namespace mer
