// A purchase's lines, prices in the purchase's currency, exact totals, the
// paid default and the body sent.
#include "lib/core/desk/buy_form.h"
#include "lib/core/desk/stock_numbers.h"

#include <gtest/gtest.h>

using namespace mer;

namespace {

// Lines enter a purchase either from a stock item, through putBuyItem, or as free text, and the
// tests follow them through pricing, totals, the problem check and the body to be sent. A line
// remembers whether its price was typed, and that decides if a currency switch may replace it.
// Quantities and amounts stay as the typed text until they are worked with, so Arabic and Persian
// digits have to read the same as Latin ones. A paid field left blank is worked out from the lines
// and the discount.
BuyItem item(qint64 id, std::optional<double> cost, const char* currency = "IQD", bool exact = false) {
    BuyItem i;
    i.id = id;
    i.name = QStringLiteral("Item %1").arg(id);
    i.cost = cost;
    i.currency = QString::fromLatin1(currency);
    i.qty = 4;
    i.exact = exact;
    return i;
}

// A line with no stock item behind it: it is known by its typed name, and its price is marked as
// typed.
BuyLine freePart(const char* name, const char* qty, const char* price) {
    BuyLine l;
    l.typedName = QString::fromUtf8(name);
    l.qty = QString::fromUtf8(qty);
    l.price = QString::fromUtf8(price);
    l.typed = true;
    return l;
}

}  // namespace

TEST(BuyForm, PricesFollowTheCurrencyFromTheStoredCost) {
    std::vector<BuyLine> lines;
    putBuyItem(lines, item(1, 13000), "USD", 1320);
    putBuyItem(lines, item(2, 10, "USD"), "USD", 1320);
    putBuyItem(lines, item(3, std::nullopt), "USD", 1320);
    ASSERT_EQ(lines.size(), 3u);
    // 13000 IQD at 1320 to the dollar is 9.848, shown as 9.85. The item without a stored cost gets
    // an empty price, not 0.
    EXPECT_EQ(lines[0].price, "9.85");
    EXPECT_EQ(lines[1].price, "10");
    EXPECT_EQ(lines[2].price, "");
    lines[1].price = QStringLiteral("11");
    lines[1].typed = true;
    switchBuyCurrency(lines, "IQD", 1320);
    EXPECT_EQ(lines[0].price, "13000");  // from the stored cost, not from 9.85
    EXPECT_EQ(lines[1].price, "11");     // typed by hand: kept
    lines[1].typed = false;
    switchBuyCurrency(lines, "IQD", 1320);
    // With the typed mark gone the price comes from the stored cost again: 10 USD at 1320 is
    // 13200, which is shown as 13250, a multiple of 250.
    EXPECT_EQ(lines[1].price, "13250");
}

TEST(BuyForm, TheSameItemAgainAddsOne) {
    std::vector<BuyLine> lines;
    putBuyItem(lines, item(5, 100), "IQD", 1320);
    putBuyItem(lines, item(5, 100), "IQD", 1320);
    ASSERT_EQ(lines.size(), 1u);
    // The quantity counts how often the item was put in; the 4 that the item itself carries plays
    // no part.
    EXPECT_EQ(lines[0].qty, "2");
    lines[0].qty = QStringLiteral("two");
    putBuyItem(lines, item(5, 100), "IQD", 1320);
    // A quantity that does not read starts over at 1, while Arabic digits do read, so 2.5 and one
    // more give 3.5.
    EXPECT_EQ(lines[0].qty, "1");
    lines[0].qty = QStringLiteral("٢٫٥");
    putBuyItem(lines, item(5, 100), "IQD", 1320);
    EXPECT_EQ(lines[0].qty, "3.5");
}

TEST(BuyForm, APickIsTheExactHitElseTheOnlyOne) {
    BuyFind several;
    several.data = {item(1, 1), item(2, 1)};
    // Two hits and neither exact: nothing is picked, since either could be meant. A single hit is
    // taken below even though it is not exact.
    EXPECT_FALSE(buyPick(several));
    several.data[1].exact = true;
    EXPECT_EQ(buyPick(several)->id, 2);
    BuyFind one;
    one.data = {item(9, 1)};
    EXPECT_EQ(buyPick(one)->id, 9);
    EXPECT_FALSE(buyPick(BuyFind{}));
}

TEST(BuyForm, TotalsAreExactAndNeverBelowZeroWhenPaid) {
    struct Case {
        std::vector<BuyLine> lines;
        const char* discount;
        const char* currency;
        const char* total;
        const char* paid;
    };
    // In the second case 12 times 1500 less 500 is 17500; the line with quantity "x" adds nothing.
    // The total may fall below zero, as 1000 less 2000 does, but paid stops at 0. Paid is also
    // rounded to the currency, 1.005 to 1.01 in USD and 1250.5 to 1251 in IQD, while the total
    // keeps its digits. Binary floating point would hold 1.005 slightly low and could round it to
    // 1.00.
    const Case cases[] = {
        {{freePart("a", "3", "0.1"), freePart("b", "1", "0.2")}, "", "USD", "0.5", "0.5"},
        {{freePart("a", "١٢", "1,500"), freePart("b", "x", "100")}, "٥٠٠", "IQD", "17500", "17500"},
        {{freePart("a", "1", "1000")}, "2000", "IQD", "-1000", "0"},
        {{freePart("a", "3", "0.335")}, "", "USD", "1.005", "1.01"},
        {{freePart("a", "1", "1250.5")}, "", "IQD", "1250.5", "1251"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buyTotal(c.lines, QString::fromUtf8(c.discount)).text(), QString::fromLatin1(c.total)) << c.total;
        BuyRequest r;
        r.currency = QString::fromLatin1(c.currency);
        r.lines = c.lines;
        r.discount = QString::fromUtf8(c.discount);
        EXPECT_EQ(buyPaidText(r), QString::fromLatin1(c.paid)) << c.total;
    }
}

BuyRequest buying(std::vector<BuyLine> lines, const char* discount = "", const char* paid = "") {
    BuyRequest r;
    r.lines = std::move(lines);
    r.discount = QString::fromUtf8(discount);
    r.paid = QString::fromUtf8(paid);
    return r;
}

TEST(BuyForm, ProblemsBlockTheSave) {
    EXPECT_EQ(buyProblem(buying({})), BuyProblem::noLines);
    EXPECT_EQ(buyProblem(buying({freePart("  ", "1", "5")})), BuyProblem::needName);
    // A price may not be empty, negative, in exponent form, with five decimals or 13 digits long.
    // Zero is allowed, and so are separators between thousands.
    for (const char* bad : {"", "abc", "-5", "1e3", "1.23456", "1234567890123"})
        EXPECT_EQ(buyProblem(buying({freePart("oil", "1", bad)})), BuyProblem::badPrice) << bad;
    for (const char* good : {"5", "١٬٥٠٠", "۱۲٫۵", "1,500", "0"})
        EXPECT_EQ(buyProblem(buying({freePart("oil", "1", good)})), BuyProblem::none) << good;
}

// An amount the screen cannot read is never sent nor counted as 0 in what is
// paid: a discount "1,5" on a 10,000 line used to send "paid":"10000".
TEST(BuyForm, AnAmountThatDoesNotReadBlocksTheSave) {
    struct Case {
        const char* qty;
        const char* discount;
        const char* paid;
        BuyProblem problem;
    };
    // A comma only separates thousands, so "1,5" is refused and not guessed to be 1.5 or 15. A
    // blank discount or paid is fine, but a blank quantity is a problem.
    const Case cases[] = {
        {"1", "1,5", "", BuyProblem::badDiscount},
        {"1", "-15", "", BuyProblem::badDiscount},
        {"1", "", "1,5", BuyProblem::badPaid},
        {"1", "", "all", BuyProblem::badPaid},
        {"nonsense", "", "", BuyProblem::badQty},
        {"2,5", "", "", BuyProblem::badQty},
        {"", "", "", BuyProblem::badQty},
        {"1", "15", "", BuyProblem::none},
        {"1", "  ", " ", BuyProblem::none},
        {"١", "١٥", "٠", BuyProblem::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buyProblem(buying({freePart("oil", c.qty, "10000")}, c.discount, c.paid)), c.problem)
            << c.qty << " | " << c.discount << " | " << c.paid;
}

// Paid is worked out from the discount as it reads.
TEST(BuyForm, PaidIsWorkedFromTheDiscountAsRead) {
    BuyRequest r = buying({freePart("oil", "1", "1519.7")}, "15");
    r.currency = QStringLiteral("USD");
    EXPECT_EQ(buyPaidText(r), "1504.7");
    // The body carries the discount in Latin digits with a plain dot, so Arabic 15.5 goes out as
    // "15.5" and paid drops to 1519.7 - 15.5 = 1504.2.
    EXPECT_EQ(buyBody(r)["discount"], "15");
    r.discount = QString::fromUtf8("١٥٫٥");
    EXPECT_EQ(buyPaidText(r), "1504.2");
    EXPECT_EQ(buyBody(r)["discount"], "15.5");
}

TEST(BuyForm, TheBodyCarriesTheTypedTexts) {
    BuyRequest r;
    r.clientKey = QStringLiteral("k-1");
    r.currency = QStringLiteral("IQD");
    r.who = QStringLiteral("  Baghdad Parts ");
    r.phone = QStringLiteral("٠٧٨٠ 123");
    r.supplierNo = QStringLiteral(" INV-9 ");
    r.note = QStringLiteral("   ");
    std::vector<BuyLine> lines;
    putBuyItem(lines, item(7, 2000), "IQD", 1320);
    lines.push_back(freePart(" gasket ", "٢", "1,500"));
    r.lines = lines;
    // Paid was left blank, so it is the sum: 1 x 2000 + 2 x 1500 = 5000. Names are trimmed, and
    // the note of spaces and the empty discount are left out altogether. A stock line goes by
    // item_id, a free one by name and kind.
    EXPECT_EQ(buyBody(r), rt::parseJson(QStringLiteral(R"({"client_key":"k-1","currency":"IQD","name":"Baghdad Parts",
        "phone":"0780 123","supplier_no":"INV-9","paid":"5000","account":"cash",
        "lines":[{"item_id":7,"qty":"1","price":"2000"},{"name":"gasket","kind":"part","qty":"2","price":"1500"}]})")));
    Supplier s;
    s.id = 31;
    s.name = QStringLiteral("Baghdad Parts");
    r.supplier = s;
    r.paid = QStringLiteral("٠");
    r.account = QStringLiteral("bank");
    const rt::Json body = buyBody(r);
    // Once a supplier is chosen its id stands in for the name and phone, though both texts are
    // still set in the request.
    EXPECT_EQ(body["contact_id"], 31);
    EXPECT_FALSE(body.contains("name"));
    EXPECT_FALSE(body.contains("phone"));
    // A typed zero is an amount, so it is sent as "0" and not replaced by the worked-out 5000.
    EXPECT_EQ(body["paid"], "0");
    EXPECT_EQ(body["account"], "bank");
}
