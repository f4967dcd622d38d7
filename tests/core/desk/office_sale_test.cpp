// The counter sale's arithmetic and body: price suggestions across the two
// currencies, reading typed amounts, the total and the request body.
#include "lib/core/desk/office_sale.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

using desktest::J;
using mer::PickItem;
using mer::SaleLine;

namespace office_sale_test_t {

// The id is fixed at 7, and the expected bodies further down rely on it as item_id. Without a
// wholesale argument the item has no wholesale price at all, which differs from one of 0.
PickItem item(const char* currency, std::optional<double> price, std::optional<double> wholesale = std::nullopt) {
    PickItem i;
    i.id = 7;
    i.currency = QString::fromLatin1(currency);
    i.price = price;
    i.wholesale = wholesale;
    return i;
}

// Quantity and price stay as typed texts, read as UTF-8 so that Arabic digits survive. The name is
// filled in so that a check stops at the quantity or price under test and not at the name.
SaleLine line(const char* qty, const char* price) {
    SaleLine l;
    l.name = QStringLiteral("x");
    l.qty = QString::fromUtf8(qty);
    l.price = QString::fromUtf8(price);
    return l;
}


TEST(OfficeSale, PriceSuggestions) {
    struct Case {
        const char* itemCurrency;
        std::optional<double> price, wholesale;
        const char* sale;
        bool wholesaleOn;
        double rate;
        std::optional<double> want;
    };
    // Dollars are multiplied by the rate and rounded to a step of 250 dinars: 10 x 1480 = 14800,
    // which is 59.2 steps, so 59 x 250 = 14750. Dinars are divided by the rate and rounded to two
    // decimals. The same currency is neither converted nor rounded, so a rate of 0 does no harm
    // there.
    const Case cases[] = {
        {"USD", 12.5, {}, "IQD", false, 1480, 18500},     // already a multiple of 250
        {"USD", 10, {}, "IQD", false, 1480, 14750},       // 59.2 steps of 250 -> 59
        {"USD", 0.125, {}, "IQD", false, 1000, 250},      // 0.5 of a step goes up
        {"USD", -0.125, {}, "IQD", false, 1000, -250},    // and away from zero below it
        {"IQD", 25000, {}, "USD", false, 1480, 16.89},    // 16.8918...
        {"IQD", 1875, {}, "USD", false, 1500, 1.25},
        {"IQD", 1.005, {}, "USD", false, 1, 1.01},        // a decimal half, not binary's 1.00499...
        {"IQD", 5000, {}, "IQD", false, 0, 5000},         // same currency: as it is
        {"IQD", 5000, 4000, "IQD", true, 0, 4000},        // the wholesale level
        {"IQD", 5000, 0, "IQD", true, 0, 5000},           // wholesale 0 falls back to retail
        {"IQD", 5000, 4000, "IQD", false, 0, 5000},
        {"USD", 10, {}, "IQD", false, 0, std::nullopt},   // no rate, other currency
        {"USD", 10, {}, "IQD", false, -3, std::nullopt},
        {"IQD", {}, {}, "IQD", false, 1480, std::nullopt}, // no price
    };
    for (const Case& c : cases) {
        const auto got = mer::salePriceOf(item(c.itemCurrency, c.price, c.wholesale), QString::fromLatin1(c.sale),
                                          c.wholesaleOn, c.rate);
        // This has to stop the test on a mismatch, because the next line reads the value inside
        // got. A case without a price is printed as -1.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.itemCurrency << " " << c.price.value_or(-1);
        if (c.want) EXPECT_DOUBLE_EQ(*got, *c.want) << c.itemCurrency << " " << c.price.value_or(-1);
    }
}

TEST(OfficeSale, TypedAmounts) {
    // A comma counts as a thousands mark when three digits follow it, so "1,000" is 1000 but
    // "12,5" reads as 0. The point is always the decimal mark, which makes "1.000" equal to 1.
    // Arabic and Persian digits read alike, and a sign or a word gives 0.
    struct Case {
        const char* typed;
        double want;
    } const cases[] = {
        {"1,000", 1000}, {"1.000", 1}, {" 12.5 ", 12.5}, {"١٢٣", 123}, {"۱,۲۵۰", 1250},
        {"", 0}, {"abc", 0}, {"1,2,3.5", 0}, {"12,5", 0}, {"-4", 0}, {"inf", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(mer::saleAmount(QString::fromUtf8(c.typed)), c.want) << c.typed;
}

TEST(OfficeSale, TotalNeverBelowZeroAndSkipsWhatDoesNotRead) {
    // The lines give 2 x 1500 = 3000, then nothing for the blank quantity, nothing for the price
    // "x", and 3 x 10 = 30, so 3030 before the discount.
    const std::vector<SaleLine> lines{line("2", "1,500"), line("", "900"), line("1", "x"), line("٣", "10")};
    EXPECT_DOUBLE_EQ(mer::saleTotal(lines, QString()), 3030);
    EXPECT_DOUBLE_EQ(mer::saleTotal(lines, QStringLiteral("30")), 3000);
    // A discount of 5000 against 3030 stops at 0 and does not turn into money owed to the
    // customer.
    EXPECT_DOUBLE_EQ(mer::saleTotal(lines, QStringLiteral("5,000")), 0);
    EXPECT_DOUBLE_EQ(mer::saleTotal({}, QString()), 0);
}

TEST(OfficeSale, GapsAreFoundInLineOrder) {
    using mer::SaleGap;
    EXPECT_EQ(mer::saleGap({}), SaleGap::noLines);
    SaleLine stock = line("1", "");
    // Setting the item is what makes this a stock line. The item itself has no price here, and the
    // line still passes.
    stock.item = item("IQD", {});
    EXPECT_EQ(mer::saleGap({stock}), SaleGap::none);  // a stock line may go without a price
    // The first line is complete, so the gap comes from the second, where a price of one space
    // counts as blank.
    EXPECT_EQ(mer::saleGap({line("1", "5"), line("1", " ")}), SaleGap::price);
    SaleLine unnamed = line("1", "");
    unnamed.name = QStringLiteral("  ");
    // The first line lacks both a name and a price and the name is reported, so within a line the
    // name is checked before the price.
    EXPECT_EQ(mer::saleGap({unnamed, line("1", "")}), SaleGap::name);
}

// An amount that does not read by the one rule ("1,5", a letter) holds the
// sale back, as the purchase's does: it is never sent, nor counted as 0 in the
// total the received amount is taken from. Blank discount and received mean none.
TEST(OfficeSale, AmountsThatDoNotReadHoldTheSale) {
    using mer::SaleGap;
    SaleLine stock = line("1", "");
    stock.item = item("IQD", 5000);
    struct Case {
        std::vector<SaleLine> lines;
        const char* discount;
        const char* received;
        SaleGap want;
    };
    // The lines' own gaps come back as qty or price, while a discount or received amount that does
    // not read gives amount. "1,5" fails in each of these places because one digit follows the
    // comma. Arabic digits pass, and so does the stock line with its blank price.
    const Case cases[] = {
        {{line("1", "1,500")}, "", "", SaleGap::none},
        {{line("2", "10")}, " ", "20", SaleGap::none},
        {{line("1", "10")}, "1,5", "", SaleGap::amount},
        {{line("1", "10")}, "abc", "5", SaleGap::amount},
        {{line("1", "10")}, "1", "12,5", SaleGap::amount},
        {{line("1", "10")}, "١", "٥", SaleGap::none},
        {{line("1,5", "10")}, "", "", SaleGap::qty},
        {{line("", "10")}, "", "", SaleGap::qty},
        {{line("1", "12,5")}, "", "", SaleGap::price},
        {{stock}, "", "", SaleGap::none},
        {{line("x", "10"), stock}, "", "", SaleGap::qty},
    };
    for (const Case& c : cases) {
        // saleFormGap looks at the whole form, so the two amounts are set beside the lines;
        // saleGap, used above, is given lines alone.
        mer::SaleForm f;
        f.lines = c.lines;
        f.discount = QString::fromUtf8(c.discount);
        f.received = QString::fromUtf8(c.received);
        EXPECT_EQ(mer::saleFormGap(f), c.want) << c.discount << " / " << c.received;
    }
    // The item has a price to fall back on, but that covers a blank price and not a typed one that
    // cannot be read.
    SaleLine priced = line("1", "1;5");
    priced.item = item("IQD", 5000);
    EXPECT_EQ(mer::saleGap({priced}), SaleGap::price);  // a stock line's typed price reads too
}

TEST(OfficeSale, BodyKeepsTypedTextsAndKeyOrder) {
    mer::SaleForm f;
    f.currency = QStringLiteral("USD");
    f.clientKey = QStringLiteral("k-1");
    SaleLine stock;
    stock.item = item("USD", 3);
    // Spaces are trimmed and the digits turned to Latin ones, yet the result stays a text: this is
    // sent as "2", and the labour price keeps its comma as "1,250".
    stock.qty = QStringLiteral(" ٢ ");
    stock.price = QString();
    SaleLine labour = line("1", "1,250");
    labour.kind = QStringLiteral("labor");
    labour.name = QStringLiteral(" Fitting ");
    f.lines = {stock, labour};
    f.name = QStringLiteral(" Ali ");
    f.phone = QStringLiteral(" ٠٧٧٠ ");
    f.discount = QStringLiteral(" ");
    f.account = QStringLiteral("card");
    f.note = QStringLiteral(" n ");
    // Comparing the dumped texts makes the order of the keys part of the check. The stock line is
    // sent without name or price because its price is blank, and a blank discount is left out, but
    // a blank received amount is still sent as an empty "paid".
    EXPECT_EQ(rt::dumpJson(mer::saleBody(f)),
              rt::dumpJson(J(R"({"currency":"USD","client_key":"k-1","lines":[{"item_id":7,"kind":"part","qty":"2"},
                  {"kind":"labor","name":"Fitting","qty":"1","price":"1,250"}],"name":"Ali","phone":"0770","paid":"",
                  "account":"card","note":"n"})")));

    // With a contact id the name and phone are no longer sent, though both are still set on the
    // form. The wholesale key appears once it is on, and the cleared note drops out.
    f.contactId = 42;
    f.wholesale = true;
    f.discount = QStringLiteral("١٠");
    f.received = QStringLiteral("5");
    f.note.clear();
    EXPECT_EQ(rt::dumpJson(mer::saleBody(f)),
              rt::dumpJson(J(R"({"currency":"USD","client_key":"k-1","lines":[{"item_id":7,"kind":"part","qty":"2"},
                  {"kind":"labor","name":"Fitting","qty":"1","price":"1,250"}],"contact_id":42,"discount":"10",
                  "paid":"5","account":"card","wholesale":true})")));
}

}  // namespace office_sale_test_t
