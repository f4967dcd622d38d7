// Reading stock items, pages, reorders, purchase lookups and part asks.
#include "lib/core/base/format_error.h"
#include "lib/core/desk/stock.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

using desktest::J;
using mer::ShopItem;
using mer::ItemsPage;
using mer::Reorder;
using mer::BuyFind;
using mer::Supplier;
using mer::PartsBoard;
using mer::FormatError;


// Pins how JSON answers become stock records: a missing member takes its default, many scalars of
// the wrong type do too, and a list member holding something else throws FormatError. A page can
// be read in two ways, from a parsed document with ItemsPage::of or directly from its text with
// ItemsPage::read. The last two tests run both on the same texts, and the compare helpers check
// that they agree member by member, or that both fail.
TEST(DeskStockRecord, EmptyItem) {
    const ShopItem i = ShopItem::of(rt::Json::object());
    EXPECT_EQ(i.id, 0);
    EXPECT_EQ(i.kind, QStringLiteral("part"));
    EXPECT_TRUE(i.name.isEmpty());
    EXPECT_EQ(i.currency, QStringLiteral("IQD"));
    EXPECT_EQ(i.price, 0);
    EXPECT_EQ(i.qty, 0);
    EXPECT_EQ(i.minQty, 0);
    EXPECT_TRUE(i.active);
    EXPECT_FALSE(i.low || i.sold || i.wanting());
    EXPECT_TRUE(i.moves.empty());
    EXPECT_TRUE(i.sub().isEmpty());
}

TEST(DeskStockRecord, ItemRules) {
    struct Case {
        const char* json;
        bool wanting;
        bool active;
    };
    // An item is wanting when it is low or its quantity is below zero, but the labor row at -1 is
    // not. Only a real true or false counts: "true" does not make an item low, and null or "false"
    // leaves it active.
    const Case cases[] = {
        {R"({"qty": -1, "low": false})", true, true},
        {R"({"qty": -1, "kind": "labor"})", false, true},
        {R"({"qty": 3, "low": true, "active": null})", true, true},
        {R"({"qty": 0.5, "low": "true", "active": "false"})", false, true},
        {R"({"active": false})", false, false},
    };
    for (const auto& c : cases) {
        const ShopItem i = ShopItem::of(J(c.json));
        EXPECT_EQ(i.wanting(), c.wanting) << c.json;
        EXPECT_EQ(i.active, c.active) << c.json;
    }
    // Numbers given as text are not converted, so id "12" and price "7500" both read as 0, while
    // the true numbers beside them are kept.
    const ShopItem i = ShopItem::of(J(R"({"id": "12", "price": "7500", "qty": 0.5, "cost": 5000, "sku": "S1",
        "brand": "B", "barcode": "", "sold": {"q30": 2, "min": 3.7}, "moves": [{"qty": -1, "after": 4}, 2]})"));
    EXPECT_EQ(i.id, 0);
    EXPECT_EQ(i.price, 0);
    EXPECT_EQ(i.qty, 0.5);
    EXPECT_EQ(i.cost, 5000);
    // A missing wholesale price stays empty instead of turning into a price of 0.
    EXPECT_FALSE(i.wholesale);
    EXPECT_EQ(i.sub(), QString::fromUtf8("B \u00B7 S1"));
    ASSERT_TRUE(i.sold);
    // Whole-number members drop the fraction, so 3.7 gives 3.
    EXPECT_EQ(i.sold->min, 3);
    // The bare 2 in moves is skipped, not an error; only a moves member that is no list at all
    // makes the item throw.
    ASSERT_EQ(i.moves.size(), 1u);
    EXPECT_EQ(i.moves[0].reason, QStringLiteral("count"));
    EXPECT_EQ(i.moves[0].after, 4);
    EXPECT_THROW(ShopItem::of(J(R"({"moves": {}})")), FormatError);
}

TEST(DeskStockRecord, PagesAndReorders) {
    const ItemsPage p = ItemsPage::of(J(R"({"data": [{"id": 1}], "worth": [{"cost": 1.5}], "more": true})"));
    EXPECT_EQ(p.page, 1);
    EXPECT_EQ(p.low, 0);
    EXPECT_TRUE(p.more);
    ASSERT_EQ(p.worth.size(), 1u);
    EXPECT_EQ(p.worth[0].currency, QStringLiteral("IQD"));
    // A page number given as text falls back to 1, the same as a missing one.
    EXPECT_EQ(ItemsPage::of(J(R"({"page": "3"})")).page, 1);
    EXPECT_THROW(ItemsPage::of(J(R"({"data": "x"})")), FormatError);

    const Reorder r = Reorder::of(J(R"({"text": "Filter x 4", "data": [{"q30": 4, "days": 9.5},
        {"item": {"id": 5, "name": "Oil"}, "order": 6, "last": {"supplier": "Ahmad", "price": 7}}]})"));
    EXPECT_EQ(r.text, QStringLiteral("Filter x 4"));
    ASSERT_EQ(r.data.size(), 2u);
    // A row without an order asks for 1, and one without an item still reads, with an empty item
    // of id 0. Days are cut from 9.5 to 9.
    EXPECT_EQ(r.data[0].order, 1);
    EXPECT_EQ(r.data[0].days, 9);
    EXPECT_EQ(r.data[0].item.id, 0);
    EXPECT_FALSE(r.data[0].last);
    EXPECT_EQ(r.data[1].item.name, QStringLiteral("Oil"));
    ASSERT_TRUE(r.data[1].last);
    EXPECT_EQ(r.data[1].last->currency, QStringLiteral("IQD"));
    EXPECT_TRUE(Reorder::of(rt::Json::object()).text.isEmpty());
    // This reader is stricter than the item's: a text that is a number or an item that is no
    // object throws instead of taking a default.
    for (const char* bad : {R"({"text": 3})", R"({"data": [{"item": "x"}]})", R"({"data": {}})"})
        EXPECT_THROW(Reorder::of(J(bad)), FormatError) << bad;
}

TEST(DeskStockRecord, PurchaseLookups) {
    // The rate falls back to 1320 when it is missing or given as text; a real number is kept with
    // its fraction, as 1480.5 below.
    EXPECT_EQ(BuyFind::of(J(R"({"rate": "1500"})")).rate, 1320);
    EXPECT_EQ(BuyFind::of(rt::Json::object()).rate, 1320);
    const BuyFind f = BuyFind::of(J(R"({"rate": 1480.5, "data": [{"id": 3, "qty": 2, "exact": true}]})"));
    EXPECT_EQ(f.rate, 1480.5);
    ASSERT_EQ(f.data.size(), 1u);
    EXPECT_TRUE(f.data[0].exact);
    // A cost that was not sent stays empty, so it can be told from a cost of 0.
    EXPECT_FALSE(f.data[0].cost);
    const Supplier s = Supplier::of(J(R"({"id": 4.2, "name": "Ahmad"})"));
    EXPECT_EQ(s.id, 4);
    EXPECT_FALSE(s.phone);
}

TEST(DeskStockRecord, PartsBoard) {
    // The key mine has two meanings: at the top it lists asks, while inside a row of others it is
    // a single offer. An ask without a status counts as open.
    const PartsBoard b = PartsBoard::of(J(R"({"sees": true,
        "mine": [{"id": 1, "what": "Mirror", "offers": [{"shop": "S", "price": 25000, "taken": true}]},
                 {"id": 2, "status": "taken"}],
        "others": [{"id": 3, "mine": {"price": 1.5}}, {"id": 4, "mine": 7}],
        "taken": [{"id": 5, "shop": "T", "phone": "07"}]})"));
    EXPECT_TRUE(b.sees);
    ASSERT_EQ(b.mine.size(), 2u);
    EXPECT_TRUE(b.mine[0].open());
    EXPECT_FALSE(b.mine[1].open());
    ASSERT_EQ(b.mine[0].offers.size(), 1u);
    EXPECT_EQ(b.mine[0].offers[0].currency, QStringLiteral("IQD"));
    EXPECT_TRUE(b.mine[0].offers[0].taken);
    ASSERT_EQ(b.others.size(), 2u);
    ASSERT_TRUE(b.others[0].mine);
    EXPECT_EQ(b.others[0].mine->price, 1.5);
    // A mine that is no object leaves the offer empty but keeps the row, so others still holds
    // two.
    EXPECT_FALSE(b.others[1].mine);
    ASSERT_EQ(b.taken.size(), 1u);
    EXPECT_EQ(b.taken[0].phone, QStringLiteral("07"));
    EXPECT_THROW(PartsBoard::of(J(R"({"mine": [{"offers": 1}]})")), FormatError);
}

// Every field of two items, for readers that must agree.
void expectSameItem(const ShopItem& a, const ShopItem& b, const std::string& where) {
    EXPECT_EQ(a.id, b.id) << where;
    EXPECT_EQ(a.kind, b.kind) << where;
    EXPECT_EQ(a.name, b.name) << where;
    EXPECT_EQ(a.currency, b.currency) << where;
    EXPECT_EQ(a.sku, b.sku) << where;
    EXPECT_EQ(a.barcode, b.barcode) << where;
    EXPECT_EQ(a.brand, b.brand) << where;
    EXPECT_EQ(a.fits, b.fits) << where;
    EXPECT_EQ(a.place, b.place) << where;
    EXPECT_EQ(a.price, b.price) << where;
    EXPECT_EQ(a.qty, b.qty) << where;
    EXPECT_EQ(a.minQty, b.minQty) << where;
    EXPECT_EQ(a.wholesale, b.wholesale) << where;
    EXPECT_EQ(a.cost, b.cost) << where;
    EXPECT_EQ(a.active, b.active) << where;
    EXPECT_EQ(a.low, b.low) << where;
    // Must stop here on a mismatch: with a value in a only, the lines below would read through an
    // empty b.sold.
    ASSERT_EQ(a.sold.has_value(), b.sold.has_value()) << where;
    if (a.sold) {
        EXPECT_EQ(a.sold->q30, b.sold->q30) << where;
        EXPECT_EQ(a.sold->q90, b.sold->q90) << where;
        EXPECT_EQ(a.sold->min, b.sold->min) << where;
    }
    // Equal sizes are needed before the loop, which indexes both lists by the length of a.
    ASSERT_EQ(a.moves.size(), b.moves.size()) << where;
    for (std::size_t m = 0; m < a.moves.size(); ++m) {
        EXPECT_EQ(a.moves[m].at, b.moves[m].at) << where;
        EXPECT_EQ(a.moves[m].doc, b.moves[m].doc) << where;
        EXPECT_EQ(a.moves[m].note, b.moves[m].note) << where;
        EXPECT_EQ(a.moves[m].reason, b.moves[m].reason) << where;
        EXPECT_EQ(a.moves[m].qty, b.moves[m].qty) << where;
        EXPECT_EQ(a.moves[m].after, b.moves[m].after) << where;
    }
}

// A failed ASSERT_EQ leaves only the helper it stands in, so after one bad item the other rows are
// still compared, and after one bad page the caller goes on with the next text.
void expectSamePage(const ItemsPage& a, const ItemsPage& b, const std::string& where) {
    EXPECT_EQ(a.page, b.page) << where;
    EXPECT_EQ(a.low, b.low) << where;
    EXPECT_EQ(a.more, b.more) << where;
    ASSERT_EQ(a.worth.size(), b.worth.size()) << where;
    for (std::size_t w = 0; w < a.worth.size(); ++w) {
        EXPECT_EQ(a.worth[w].currency, b.worth[w].currency) << where;
        EXPECT_EQ(a.worth[w].cost, b.worth[w].cost) << where;
    }
    ASSERT_EQ(a.data.size(), b.data.size()) << where;
    // The row number is added to the label, so a failure names both the text and the row.
    for (std::size_t i = 0; i < a.data.size(); ++i) expectSameItem(a.data[i], b.data[i], where + " row " + std::to_string(i));
}

// The page of a text as the service client reads it whole: the document,
// {} when it is not an object.
ItemsPage pageOfDocument(const char* text) {
    // Text that is no JSON throws here, before any page rule is applied. A document that parses
    // but is no object becomes {}, which gives the empty page.
    const rt::Json doc = rt::parseJson(std::string_view(text));
    return ItemsPage::of(doc.is_object() ? doc : rt::Json::object());
}

TEST(DeskStockRecord, APageReadFromItsTextIsThePageOfItsDocument) {
    // No expected values are listed, since the document's reader sets them. The texts therefore
    // aim at places where two readers could part: wrong types, repeated keys, nested members to
    // pass over, escapes, a leading byte order mark, and whole numbers at the edges, such as
    // 18446744073709551615, the largest unsigned 64-bit value.
    const char* const pages[] = {
        R"({"page": 2, "low": 3, "more": true, "worth": [{"currency": "USD", "cost": 12.5}, {"cost": "9"}, 4],
            "data": [{"id": 1, "name": "Oil filter", "brand": "Denso", "barcode": "4006", "qty": -2, "cost": 1000,
                      "price": 1500, "low": true},
                     {"id": 12.9, "kind": "labor", "name": "", "currency": "", "sku": "S1", "fits": "Rio", "place": "A3",
                      "minQty": 4, "wholesale": 1200, "active": false, "sold": {"q30": 2, "q90": 5, "min": 3.7},
                      "moves": [{"at": "2026-01-02", "doc": "B-7", "note": "n", "reason": "sale", "qty": -1, "after": 4}, 2]},
                     {"id": "12", "price": "7500", "qty": 0.5, "low": "true", "active": null, "sold": 7, "moves": null},
                     {"name": "Bremsbel\u00e4ge \u0641\u0644\u062a\u0631 \ud83d\ude97", "brand": 7, "barcode": ""}]})",
        // Rows that are not objects are left out; members of no meaning are passed over, deep ones too.
        R"({"data": [1, "x", null, [{"id": 5}], {"id": 6, "extra": {"a": [1, {"b": [2, 3]}], "c": null}}, true],
            "extra": {"data": [{"id": 99}]}, "page": "3", "more": 1})",
        // A key given twice: the last value counts.
        R"({"data": [{"id": 1}], "page": 4, "data": [{"id": 2, "name": "A", "name": "B", "sold": {"q30": 1}, "sold": null}]})",
        R"({"data": [{"id": 1, "moves": 5, "moves": [{"qty": 3}]}]})",
        R"({"data": [{"id": 1}], "data": null})",
        R"({"data": [], "page": 18446744073709551615, "low": -9223372036854775808, "worth": null})",
        R"({})",
        // Not an object: the empty page.
        R"([{"id": 1}])",
        R"("data")",
        R"(12)",
        R"(null)",
        "\xEF\xBB\xBF{\"data\": [{\"id\": 3}]}",
    };
    for (const char* text : pages) expectSamePage(ItemsPage::read(text), pageOfDocument(text), text);
    // Agreement alone would also hold if both readers gave empty pages, so the first text must
    // really yield its four rows.
    EXPECT_EQ(ItemsPage::read(pages[0]).data.size(), 4u);
}

TEST(DeskStockRecord, APageReadFromItsTextFailsAsItsDocumentDoes) {
    // Faults of the page: raised once the text is read, as the document's reader raises them.
    for (const char* bad : {R"({"data": 5})", R"({"data": {"id": 1}})", R"({"data": [{"id": 1}, {"moves": {}}]})",
                            R"({"worth": "x", "data": []})", R"({"data": [{"moves": [], "moves": 1}]})"}) {
        // The document's reader goes first to show that the text parses and that the fault lies in
        // the page. In the last text the second moves counts, so the good list before it does not
        // help.
        EXPECT_THROW(pageOfDocument(bad), FormatError) << bad;
        EXPECT_THROW(ItemsPage::read(bad), FormatError) << bad;
    }
    // Texts that are no JSON, or past the reader's bounds, whatever the page would say.
    std::string deep = R"({"data": [{"id": 1, "extra": )";
    // The brackets balance, so depth is the only fault. They sit under a member the page has no
    // use for, which shows that passed-over values count toward the bound too.
    for (int i = 0; i < 600; ++i) deep += '[';
    for (int i = 0; i < 600; ++i) deep += ']';
    deep += "}]}";
    // The second text holds a page fault as well, data being 5, yet the stray x after it decides:
    // the whole text must be sound before page faults are raised. In the fourth, byte C3 opens a
    // two-byte UTF-8 character that 28 cannot complete. Empty text is malformed here, although an
    // empty reply read through stock.items gives an empty page.
    const struct {
        std::string text;
        const char* code;
    } faults[] = {{R"({"data": [{"id": 1}])", "malformed"},
                  {R"({"data": 5} x)", "malformed"},
                  {R"({"data": [], /* c */ "page": 1})", "malformed"},
                  {"{\"data\": [{\"name\": \"\xC3\x28\"}]}", "malformed"},
                  {"", "malformed"},
                  {deep, "too_deep"}};
    for (const auto& f : faults) {
        try {
            // The result is dropped on purpose, as only the throw matters; ADD_FAILURE marks a
            // text that was read after all and lets the loop go on.
            ItemsPage::read(f.text);
            ADD_FAILURE() << f.text << " was read";
        } catch (const rt::JsonError& e) {
            EXPECT_EQ(e.code(), f.code) << f.text;
        }
    }
}
