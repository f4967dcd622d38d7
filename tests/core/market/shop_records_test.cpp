// The store's readers and derived values.
#include "lib/core/store/shop_records.h"
#include "tests/core/market/market_test_support.h"

#include <gtest/gtest.h>

using namespace market_test;
using mer::CartLine;
using mer::OrderStatus;
using mer::PartRequest;
using mer::Shop;
using mer::ShopOrder;
using mer::ShopProduct;

namespace {

ShopProduct product(const char* json) {
    auto p = ShopProduct::of(j(json));
    EXPECT_TRUE(p.has_value()) << json;
    return p.value_or(ShopProduct());
}

}  // namespace

TEST(ShopRecords, AnythingButAnObjectIsTheEmptyClosedStore) {
    for (const char* text : {"[]", "\"open\"", "null", "7", R"({"open": "true", "requests": 1})"}) {
        SCOPED_TRACE(text);
        const Shop s = Shop::of(j(text));
        EXPECT_FALSE(s.open);
        EXPECT_FALSE(s.requests);
        EXPECT_EQ(s.defaultDelivery, 0);
        EXPECT_TRUE(s.delivery.empty());
        EXPECT_TRUE(s.products.empty());
        EXPECT_FALSE(s.phone.has_value());
    }
}

TEST(ShopRecords, DeliveryFeePerCity) {
    const Shop s = Shop::of(j(R"({"open": true, "defaultDelivery": 3000, "freeOver": 50000,
        "delivery": {"10": 5000, "20": null, "40": "7000"}})"));
    const Shop never = Shop::of(j(R"({"defaultDelivery": 3000, "freeOver": 0, "delivery": {"10": 5000}})"));
    struct Row {
        const Shop* shop;
        std::optional<QString> city;
        qint64 goods;
        std::optional<qint64> fee;
    } rows[] = {
        {&s, q("10"), 1000, 5000},
        {&s, q("20"), 1000, std::nullopt},  // named with no fee: no delivery
        {&s, q("40"), 1000, std::nullopt},  // a text is no fee
        {&s, q("30"), 1000, 3000},          // not named: the default
        {&s, std::nullopt, 1000, std::nullopt},
        {&s, q("10"), 50000, 0},
        {&s, q("30"), 60000, 0},
        {&s, q("20"), 60000, std::nullopt},  // free delivery does not deliver where the store does not go
        {&s, q("10"), 49999, 5000},
        {&never, q("10"), 10000000, 5000},   // freeOver 0 is never free
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.city.value_or(q("<none>")).toStdString() + " " + std::to_string(r.goods));
        EXPECT_EQ(r.shop->deliveryTo(r.city, r.goods), r.fee);
    }
}

TEST(ShopRecords, ProductReader) {
    EXPECT_FALSE(ShopProduct::of(j(R"({"id": 1, "price": "5000", "names": {"en": "Oil"}})")));
    EXPECT_FALSE(ShopProduct::of(j(R"({"id": 1, "price": 5000, "names": {"en": "   ", "ar": ""}})")));
    EXPECT_FALSE(ShopProduct::of(j(R"({"price": 5000, "names": {"en": "Oil"}})")));
    EXPECT_FALSE(ShopProduct::of(j(R"([1])")));

    const ShopProduct p = product(R"({"id": 7.8, "price": 4999.9, "names": {"en": "Oil", "ar": " "},
        "makeIds": ["toyota", 3, null], "photos": "x", "featured": "true", "sku": "  ", "brand": " B "})");
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.price, 4999);
    EXPECT_EQ(p.available, 0);  // out of stock when not given
    EXPECT_EQ(p.makeIds, QStringList{q("toyota")});
    EXPECT_TRUE(p.photos.isEmpty());
    EXPECT_FALSE(p.featured);
    EXPECT_FALSE(p.sku.has_value());
    EXPECT_EQ(p.brand, q(" B "));  // kept untrimmed
    EXPECT_EQ(p.names.entries().size(), 1u);

    const Shop s = Shop::of(j(R"({"categories": [{"id": 1}, {"id": 2, "icon": ""}, {"id": 3, "icon": "oil"}, {"icon": "x"}],
        "products": [{"id": 1, "price": 10, "names": {"en": "A"}}, {"id": 2}, "x", {"id": 1, "price": 20, "names": {"en": "B"}}],
        "cities": [{"key": "bgd", "names": {"en": "Baghdad"}}, {"key": " "}, {"names": {}}]})"));
    ASSERT_EQ(s.categories.size(), 3u);
    EXPECT_EQ(s.categories[0].icon, q("box"));
    EXPECT_EQ(s.categories[1].icon, q("box"));
    EXPECT_EQ(s.categories[2].icon, q("oil"));
    ASSERT_EQ(s.products.size(), 2u);
    EXPECT_EQ(s.product(1)->price, 10);  // the first of an id
    EXPECT_FALSE(s.product(9));
    ASSERT_EQ(s.cities.size(), 1u);
    EXPECT_EQ(s.cities[0].key, q("bgd"));
}

// Every list shows a product with its category's icon: the grid, the cart
// and the lines of an order (which name their product by its id).
TEST(ShopRecords, AProductsIconIsItsCategorys) {
    const Shop s = Shop::of(j(R"({"categories": [{"id": 1, "icon": "filter"}, {"id": 2}],
        "products": [{"id": 10, "price": 1, "categoryId": 1, "names": {"en": "Oil filter"}}, {"id": 11, "price": 1, "categoryId": 2, "names": {"en": "Wipers"}},
                     {"id": 12, "price": 1, "categoryId": 9, "names": {"en": "Bulb"}}, {"id": 13, "price": 1, "names": {"en": "Mat"}}]})"));
    ASSERT_EQ(s.products.size(), 4u);
    const struct {
        std::optional<qint64> product;
        const char* icon;
    } cases[] = {{10, "filter"}, {11, "box"}, {12, "box"}, {13, "box"}, {99, "box"}, {std::nullopt, "box"}};
    for (const auto& c : cases) EXPECT_EQ(s.productIcon(c.product), q(c.icon)) << c.product.value_or(-1);
    EXPECT_EQ(s.categoryIcon(1), q("filter"));
    EXPECT_EQ(s.categoryIcon(std::nullopt), q("box"));
    const auto o = ShopOrder::of(j(R"({"number": "A-12", "items": [{"names": {"en": "Oil filter"}, "productId": 10, "qty": 1},
        {"names": {"en": "Mirror"}, "requestId": 4}]})"));
    ASSERT_TRUE(o);
    ASSERT_EQ(o->items.size(), 2u);
    EXPECT_EQ(o->items[0].productId, 10);
    EXPECT_EQ(s.productIcon(o->items[0].productId), q("filter"));
    EXPECT_EQ(o->items[1].productId, std::nullopt);
}

TEST(ShopRecords, PercentOff) {
    struct Row {
        const char* json;
        std::optional<qint64> off;
    } rows[] = {
        {R"({"id":1,"price":7500,"wasPrice":10000,"names":{"en":"x"}})", 25},
        {R"({"id":1,"price":2,"wasPrice":3,"names":{"en":"x"}})", 33},
        {R"({"id":1,"price":1,"wasPrice":8,"names":{"en":"x"}})", 88},   // 87.5 rounds away from zero
        {R"({"id":1,"price":5,"wasPrice":5,"names":{"en":"x"}})", std::nullopt},
        {R"({"id":1,"price":6,"wasPrice":5,"names":{"en":"x"}})", std::nullopt},
        {R"({"id":1,"price":6,"names":{"en":"x"}})", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        EXPECT_EQ(product(r.json).percentOff(), r.off);
    }
}

TEST(ShopRecords, FitsACar) {
    const ShopProduct a = product(R"({"id":1,"price":1,"names":{"en":"x"},"makeIds":["A"],"yearFrom":2010,"yearTo":2015})");
    const ShopProduct from = product(R"({"id":1,"price":1,"names":{"en":"x"},"yearFrom":2018})");
    const ShopProduct any = product(R"({"id":1,"price":1,"names":{"en":"x"}})");
    EXPECT_FALSE(a.forAnyCar());
    EXPECT_FALSE(from.forAnyCar());
    EXPECT_TRUE(any.forAnyCar());
    struct Row {
        const ShopProduct* p;
        std::optional<QString> make;
        std::optional<qint64> year;
        bool fits;
    } rows[] = {
        {&a, q("A"), 2012, true},   {&a, q("A"), std::nullopt, true}, {&a, q("B"), 2012, false},
        {&a, std::nullopt, 2012, false}, {&a, q("A"), 2016, false}, {&a, q("A"), 2010, true},
        {&a, q("A"), 2015, true},   {&a, q("A"), 2009, false},
        {&from, q("Z"), 2018, true}, {&from, q("Z"), 2017, false}, {&from, std::nullopt, std::nullopt, true},
        {&any, std::nullopt, 1990, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.make.value_or(q("-")).toStdString() + " " + std::to_string(r.year.value_or(-1)));
        EXPECT_EQ(r.p->fits(r.make, r.year), r.fits);
    }
}

TEST(ShopRecords, StatusColours) {
    struct Row {
        const char* json;
        std::uint32_t color;
    } rows[] = {
        {R"("#2FA46F")", 0xFF2FA46Fu}, {R"("2fa46f")", 0xFF2FA46Fu}, {R"("#C2410C")", 0xFFC2410Cu},
        {"null", 0xFF5B7FFFu},         {R"("red")", 0xFF5B7FFFu},    {"true", 0xFF5B7FFFu},
        {R"(" #2FA46F")", 0xFF5B7FFFu},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        EXPECT_EQ(OrderStatus::colorOf(j(r.json)), r.color);
    }
    const OrderStatus none = OrderStatus::of(j("[]"));
    EXPECT_EQ(none.kind, q("open"));
    EXPECT_EQ(none.color, 0xFF5B7FFFu);
}

TEST(ShopRecords, OrdersAndRequests) {
    EXPECT_FALSE(ShopOrder::of(j(R"({"total": 5})")));
    EXPECT_FALSE(ShopOrder::of(j(R"({"number": 1234})")));
    EXPECT_FALSE(ShopOrder::of(j(R"({"number": "  "})")));
    const auto o = ShopOrder::of(j(R"({"number": "A-12", "items": {"x": 1}, "events": [{"names": {"en": "Sent"},
        "color": "#2FA46F", "at": "2025-03-01T10:00:00Z"}, 5], "placedAt": "garbage",
        "phone2": "07700000000", "total": 12000.7})"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->status.kind, q("open"));
    EXPECT_TRUE(o->items.empty());
    ASSERT_EQ(o->events.size(), 1u);
    EXPECT_EQ(o->events[0].color, 0xFF2FA46Fu);
    EXPECT_EQ(o->events[0].at, rt::utcTime(2025, 3, 1, 10));
    EXPECT_FALSE(o->placedAt);
    EXPECT_EQ(o->total, 12000);

    const auto priced = PartRequest::of(j(R"({"id": 3, "what": "mirror", "status": "priced"})"));
    ASSERT_TRUE(priced);
    EXPECT_FALSE(priced->buyable());  // priced but no price
    EXPECT_EQ(priced->qty, 1);
    EXPECT_TRUE(PartRequest::of(j(R"({"id": 3, "what": "mirror", "status": "priced", "price": 9000})"))->buyable());
    EXPECT_EQ(PartRequest::of(j(R"({"id": 3, "what": "x"})"))->status, q("new"));
    EXPECT_FALSE(PartRequest::of(j(R"({"id": "3", "what": "mirror"})")));
    EXPECT_FALSE(PartRequest::of(j(R"({"id": 3, "what": " "})")));
}

TEST(ShopRecords, CartLines) {
    struct Row {
        const char* json;
        std::optional<CartLine> line;
    } rows[] = {
        {R"({"p": 7, "q": 2})", CartLine{7, std::nullopt, 2}},
        {R"({"r": 3, "q": 1})", CartLine{std::nullopt, 3, 1}},
        {R"({"q": 2})", std::nullopt},
        {R"({"p": 7})", std::nullopt},
        {R"({"p": "7", "q": 2})", std::nullopt},
        {R"([7, 2])", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        EXPECT_EQ(CartLine::of(j(r.json)), r.line);
    }
    EXPECT_EQ(dump(CartLine{7, std::nullopt, 2}.toJson()), R"({"p":7,"q":2})");
    EXPECT_EQ(dump(CartLine{std::nullopt, 3, 1}.toJson()), R"({"r":3,"q":1})");
}
