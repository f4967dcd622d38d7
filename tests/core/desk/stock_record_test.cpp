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
    const ShopItem i = ShopItem::of(J(R"({"id": "12", "price": "7500", "qty": 0.5, "cost": 5000, "sku": "S1",
        "brand": "B", "barcode": "", "sold": {"q30": 2, "min": 3.7}, "moves": [{"qty": -1, "after": 4}, 2]})"));
    EXPECT_EQ(i.id, 0);
    EXPECT_EQ(i.price, 0);
    EXPECT_EQ(i.qty, 0.5);
    EXPECT_EQ(i.cost, 5000);
    EXPECT_FALSE(i.wholesale);
    EXPECT_EQ(i.sub(), QString::fromUtf8("B \u00B7 S1"));
    ASSERT_TRUE(i.sold);
    EXPECT_EQ(i.sold->min, 3);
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
    EXPECT_EQ(ItemsPage::of(J(R"({"page": "3"})")).page, 1);
    EXPECT_THROW(ItemsPage::of(J(R"({"data": "x"})")), FormatError);

    const Reorder r = Reorder::of(J(R"({"text": "Filter x 4", "data": [{"q30": 4, "days": 9.5},
        {"item": {"id": 5, "name": "Oil"}, "order": 6, "last": {"supplier": "Ahmad", "price": 7}}]})"));
    EXPECT_EQ(r.text, QStringLiteral("Filter x 4"));
    ASSERT_EQ(r.data.size(), 2u);
    EXPECT_EQ(r.data[0].order, 1);
    EXPECT_EQ(r.data[0].days, 9);
    EXPECT_EQ(r.data[0].item.id, 0);
    EXPECT_FALSE(r.data[0].last);
    EXPECT_EQ(r.data[1].item.name, QStringLiteral("Oil"));
    ASSERT_TRUE(r.data[1].last);
    EXPECT_EQ(r.data[1].last->currency, QStringLiteral("IQD"));
    EXPECT_TRUE(Reorder::of(rt::Json::object()).text.isEmpty());
    for (const char* bad : {R"({"text": 3})", R"({"data": [{"item": "x"}]})", R"({"data": {}})"})
        EXPECT_THROW(Reorder::of(J(bad)), FormatError) << bad;
}

TEST(DeskStockRecord, PurchaseLookups) {
    EXPECT_EQ(BuyFind::of(J(R"({"rate": "1500"})")).rate, 1320);
    EXPECT_EQ(BuyFind::of(rt::Json::object()).rate, 1320);
    const BuyFind f = BuyFind::of(J(R"({"rate": 1480.5, "data": [{"id": 3, "qty": 2, "exact": true}]})"));
    EXPECT_EQ(f.rate, 1480.5);
    ASSERT_EQ(f.data.size(), 1u);
    EXPECT_TRUE(f.data[0].exact);
    EXPECT_FALSE(f.data[0].cost);
    const Supplier s = Supplier::of(J(R"({"id": 4.2, "name": "Ahmad"})"));
    EXPECT_EQ(s.id, 4);
    EXPECT_FALSE(s.phone);
}

TEST(DeskStockRecord, PartsBoard) {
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
    EXPECT_FALSE(b.others[1].mine);
    ASSERT_EQ(b.taken.size(), 1u);
    EXPECT_EQ(b.taken[0].phone, QStringLiteral("07"));
    EXPECT_THROW(PartsBoard::of(J(R"({"mine": [{"offers": 1}]})")), FormatError);
}
