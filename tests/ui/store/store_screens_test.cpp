// The parts store screens: the shared pieces, the store front with its
// filters, the product page, the cart, the checkout, the orders list, the
// order page and the part request form, over a real controller and a
// scripted store service.
#include "lib/core/store/shop_filter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/store/ask_part_screen.h"
#include "lib/ui/store/cart_screen.h"
#include "lib/ui/store/checkout_screen.h"
#include "lib/ui/store/orders_screen.h"
#include "lib/ui/store/product_screen.h"
#include "lib/ui/store/shop_parts.h"
#include "lib/ui/store/shop_screen.h"
#include "tests/ui/store/store_rig.h"

#include <gtest/gtest.h>

namespace store_screens_test {

using namespace store_test;
using mtest::texts;

// Expected amounts go through the app's own formatter, so the tests compare values and do not fix
// how a sum is written.
QString money(qint64 v) { return mer::fmtMoney(double(v), QStringLiteral("IQD")); }

// The lookups by name are case-sensitive and fall back quietly: "Battery" gets the box icon and
// "Genuine" reads as aftermarket, just as an absent origin does.
TEST(PartsStoreBits, IconsOriginsGlyphsYearsAndPhones) {
    EXPECT_EQ(mer::shopIcon(QStringLiteral("battery")), 0xE1A4u);
    EXPECT_EQ(mer::shopIcon(QStringLiteral("Battery")), mer::shopIcon(QStringLiteral("box")));
    EXPECT_EQ(mer::shopIcon(QStringLiteral("")), mer::shopIcon(QStringLiteral("box")));
    EXPECT_NE(mer::shopIcon(QStringLiteral("tire")), mer::shopIcon(QStringLiteral("box")));

    const auto& l = texts();
    EXPECT_EQ(mer::shopOriginLabel(l, QStringLiteral("genuine")), l.stGenuine());
    EXPECT_EQ(mer::shopOriginLabel(l, QStringLiteral("used")), l.stUsed());
    EXPECT_EQ(mer::shopOriginLabel(l, QStringLiteral("Genuine")), l.stAftermarket());
    EXPECT_EQ(mer::shopOriginLabel(l, std::nullopt), l.stAftermarket());

    // The values fit two fifths of the side, held between 18 and 72: 100 gives 40, 30 would give
    // 12 and is raised to 18, and 200 would give 80 and is cut to 72.
    EXPECT_EQ(mer::shopPhotoGlyph(100, 100), 40);
    EXPECT_EQ(mer::shopPhotoGlyph(30, 30), 18);
    EXPECT_EQ(mer::shopPhotoGlyph(300, 200), 72);

    EXPECT_EQ(mer::productYears(2015, std::nullopt), QStringLiteral("2015+"));
    EXPECT_EQ(mer::productYears(std::nullopt, 2012), QStringLiteral("≤2012"));
    EXPECT_EQ(mer::productYears(2015, 2020), QStringLiteral("2015–2020"));

    // Each row gives the typed text, what cleaning leaves of it, and whether that passes. Cleaning
    // drops letters, spaces and dashes and turns Arabic digits into Latin ones, but keeps a plus
    // wherever it stands, so the check can refuse one in the middle. Six digits are too few and
    // sixteen too many.
    const struct {
        const char* typed;
        const char* sent;
        bool ok;
    } phones[] = {
        {"٠٧٧٠ ١٢٣-٤٥٦٧", "07701234567", true}, {"+964 770 123 4567", "+9647701234567", true},
        {"0770+1234567", "0770+1234567", false},  {"123456", "123456", false},
        {"1234567890123456", "1234567890123456", false}, {"0770abc1234567", "07701234567", true},
    };
    for (const auto& p : phones) {
        // Names the row in a failure message, since the expectations share their lines across the
        // whole table.
        SCOPED_TRACE(p.typed);
        const QString digits = mer::checkoutDigits(QString::fromUtf8(p.typed));
        EXPECT_EQ(digits, QString::fromLatin1(p.sent));
        EXPECT_EQ(mer::checkoutPhoneOk(digits), p.ok);
    }
}

// The three products differ in which field can match: a name and part number, a brand with a make,
// and a French fit note. A wrong id in a result therefore points at the field that went astray.
TEST(PartsStoreBits, FilterWordsCategoriesAndTheCar) {
    mer::Shop shop = mer::Shop::of(rt::Json{{"open", true},
                                            {"products",
                                             {{{"id", 1}, {"price", 1}, {"names", {{"en", "Oil Filter"}, {"ar", "فلتر دهن"}}}, {"categoryId", 1}, {"sku", "OF-2040"}},
                                              {{"id", 2}, {"price", 1}, {"names", {{"en", "Battery"}}}, {"brand", "Volta"}, {"makeIds", {"toyota"}}},
                                              {{"id", 3}, {"price", 1}, {"names", {{"en", "Wiper"}}}, {"fitNotes", {{"fr", "Essuie-glace avant"}}}}}}});
    // Returns ids in the order the filter gives them, so the comparisons below also pin that
    // filtering keeps the catalogue's order.
    const auto ids = [&](const mer::ShopFilter& f) {
        std::vector<qint64> out;
        for (const mer::ShopProduct* p : mer::shopMatching(shop, f)) out.push_back(p->id);
        return out;
    };
    // Words are lower-cased and split on runs of spaces, with no empty words left from the ends.
    EXPECT_EQ(mer::shopSearchWords(QStringLiteral("  OIL   Filter ")), (QStringList{QStringLiteral("oil"), QStringLiteral("filter")}));
    EXPECT_EQ(ids({.words = mer::shopSearchWords(QStringLiteral("OIL  FILTER"))}), std::vector<qint64>{1});
    // The Arabic digits are converted before the words are split, and then match the 2040 inside
    // the part number OF-2040.
    EXPECT_EQ(ids({.words = mer::shopSearchWords(mer::toLatinDigits(QStringLiteral("٢٠٤٠")))}), std::vector<qint64>{1});
    // All words must match the same product. "oil" is found in product 1 and "battery" in product
    // 2, so neither passes.
    EXPECT_EQ(ids({.words = mer::shopSearchWords(QStringLiteral("oil battery"))}), std::vector<qint64>{});
    EXPECT_EQ(ids({.words = mer::shopSearchWords(QStringLiteral("volta"))}), std::vector<qint64>{2});
    EXPECT_EQ(ids({.words = mer::shopSearchWords(QStringLiteral("essuie"))}), std::vector<qint64>{3});
    EXPECT_EQ(ids({.category = 1}), std::vector<qint64>{1});
    // Product 2 is dropped because it names toyota alone. Products 1 and 3 name no make and count
    // as fitting, so a missing list must not be read as "fits nothing".
    EXPECT_EQ(ids({.mine = true, .car = mer::ShopFitCar{QStringLiteral("kia"), std::nullopt}}), (std::vector<qint64>{1, 3}));
    // With the filter on and no car, every product passes.
    EXPECT_EQ(ids({.mine = true}), (std::vector<qint64>{1, 2, 3}));
    // A product read from the catalogue keeps its folded search text; one made
    // by hand without it is folded on the spot and matches all the same.
    EXPECT_EQ(shop.products[0].searchText, mer::shopSearchText(shop.products[0]));
    // Works on a copy, because clearing the text on the shop's own product would change what the
    // other checks read.
    mer::ShopProduct byHand = shop.products[0];
    byHand.searchText.clear();
    EXPECT_TRUE(mer::shopMatches(byHand, {.words = mer::shopSearchWords(QStringLiteral("of-2040 FILTER"))}));
    EXPECT_FALSE(mer::shopMatches(byHand, {.words = mer::shopSearchWords(QStringLiteral("volta"))}));
}

// ------------------------------------------------------------------ the front

TEST(PartsStoreFront, AClosedStoreShowsOnlyTheClosedTextAndItsButtons) {
    StoreRig r;
    // The document holds nothing but the flag, so the screen also has to cope with missing
    // products, categories and cities.
    r.setShop({{"open", false}});
    r.show(std::make_shared<mer::ShopScreen>());
    r.t.pump();
    EXPECT_EQ(r.shown("shop-closed"), texts().stClosed());
    EXPECT_TRUE(r.has("shop-orders"));
    EXPECT_TRUE(r.has("shop-cart"));
    EXPECT_FALSE(r.has("shop-search"));
}

// The picked row repeats products that are in the grid as well, so the keys differ: `product-f-`
// for the row and `product-g-` for the grid.
TEST(PartsStoreFront, PickedRowNeedsTwoInStockAndGoesWithAnyFilter) {
    StoreRig r;
    rt::Json doc = catalogue();
    doc["products"] = rt::Json::array();
    // Part 3 gets no stock. The row is then 1, 2 and 4 to 9, and part 10 is the ninth in stock,
    // which falls past the limit of eight.
    for (int i = 1; i <= 10; ++i) {
        rt::Json p = product(i, ("Part " + std::to_string(i)).c_str(), 1000, i == 3 ? 0 : 4);
        p["featured"] = true;
        doc["products"].push_back(p);
    }
    r.setShop(doc);
    r.show(std::make_shared<mer::ShopScreen>());
    r.t.pump();
    // Nine in stock, the first eight shown; the out-of-stock one stays in the grid.
    EXPECT_EQ(r.t.count(keyPrefix(QStringLiteral("product-f-"))), 8);
    EXPECT_FALSE(r.has("product-f-3"));
    EXPECT_TRUE(r.has("product-g-3"));
    EXPECT_TRUE(r.has("product-f-9"));
    EXPECT_FALSE(r.has("product-f-10"));

    // The word matches all ten names, so the row goes because a filter is on, not because its
    // products were filtered out.
    r.t.enterText(find::byKey("shop-search"), QStringLiteral("part"));
    r.t.pump();
    EXPECT_FALSE(r.has("shop-picked"));
    r.t.enterText(find::byKey("shop-search"), QString());
    r.t.pump();
    EXPECT_TRUE(r.has("shop-picked"));
    r.tapKey("cat-1");
    EXPECT_FALSE(r.has("shop-picked"));
    EXPECT_EQ(r.t.selected(find::byKey("cat-all")), false);
    r.tapKey("cat-1");  // choosing the chosen one again shows all
    EXPECT_EQ(r.t.selected(find::byKey("cat-all")), true);

    // One featured product in stock: no row.
    for (auto& p : doc["products"]) p["featured"] = p["id"] == 1;
    // The loop assigned the result of a comparison, leaving part 1 as the one featured product. It
    // is in stock, so the row is missing for want of a second one.
    r.setShop(doc);
    EXPECT_FALSE(r.has("shop-picked"));
}

TEST(PartsStoreFront, SearchCategoriesEmptyTextsAndTheOrdersBadge) {
    StoreRig r;
    // There is no order here, so the 1 expected on the badge below comes from this priced request
    // alone.
    r.asked = {{{"id", 4}, {"what", "Mirror"}, {"status", "priced"}, {"price", 20000}}};
    // The rig's constructor loads the shop, so a list changed afterwards needs its own refresh
    // before the screen can count it.
    r.h.run(r.h.app->refreshMyOrders());
    r.show(std::make_shared<mer::ShopScreen>());
    r.t.pump();
    EXPECT_TRUE(r.has("product-g-7"));
    EXPECT_TRUE(r.has("product-g-8"));
    // Without a photo a card shows its category's glyph.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("product-g-8"), find::byIcon(mer::shopIcon(QStringLiteral("battery"))))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("product-g-7"), find::byIcon(mer::shopIcon(QStringLiteral("filter"))))));
    // No catalogue make for this car: no my-car chip.
    EXPECT_FALSE(r.has("shop-mine"));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("shop-orders"), find::text(QStringLiteral("1")))));

    // Stray spaces and mixed case must not matter: the words become "battery" and "70ah", both
    // found in "Car battery 70Ah".
    r.t.enterText(find::byKey("shop-search"), QStringLiteral("  BATTERY  70ah "));
    r.t.pump();
    EXPECT_FALSE(r.has("product-g-7"));
    EXPECT_TRUE(r.has("product-g-8"));
    // The battery now stands where the filter stood: that card shows the
    // battery's glyph, and a tap on it opens the battery.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("product-g-8"), find::byIcon(mer::shopIcon(QStringLiteral("battery"))))));
    EXPECT_FALSE(r.t.exists(find::descendant(find::byKey("product-g-8"), find::byIcon(mer::shopIcon(QStringLiteral("filter"))))));
    // Opening the page shows that the tap handler moved along with the card. A handler left from
    // the earlier grid would open the oil filter.
    r.tapKey("product-g-8");
    r.settle();
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("ProductScreen"));
    EXPECT_EQ(r.t.text(find::byKey("product-name")), QStringLiteral("Car battery 70Ah"));
    r.t.back();
    r.settle();
    r.t.enterText(find::byKey("shop-search"), QStringLiteral("nothing like it"));
    r.t.pump();
    EXPECT_EQ(r.shown("shop-none"), texts().stNothing());

    rt::Json empty = catalogue();
    empty["products"] = rt::Json::array();
    r.setShop(empty);
    // The words have to go first. With a search on, an empty result reads "nothing found"; with no
    // filter and no products, the screen says that goods are coming soon.
    r.t.enterText(find::byKey("shop-search"), QString());
    r.t.pump();
    EXPECT_EQ(r.shown("shop-none"), texts().stSoon());
}

// Typing keeps the bar and the header as they were; the cart, the chips and
// what the search finds still show at once.
TEST(PartsStoreFront, WhileTypingTheBarAndTheChipsStillFollowTheStore) {
    StoreRig r;
    r.show(std::make_shared<mer::ShopScreen>());
    r.t.pump();
    r.t.enterText(find::byKey("shop-search"), QStringLiteral("oil"));
    r.t.pump();
    // Changes the cart behind the screen's back while the search holds text. The badge must follow
    // although the search itself did not change.
    r.h.run(r.h.app->setCartQty(7, 3));
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("shop-cart"), find::text(QStringLiteral("3")))));
    r.t.enterText(find::byKey("shop-search"), QStringLiteral("oil f"));
    r.t.pump();
    EXPECT_TRUE(r.has("product-g-7"));
    // The words "oil f" still apply, and the batteries category holds product 8 alone, so both
    // filters together leave nothing.
    r.tapKey("cat-2");
    EXPECT_EQ(r.t.selected(find::byKey("cat-2")), true);
    EXPECT_EQ(r.t.selected(find::byKey("cat-all")), false);
    EXPECT_EQ(r.shown("shop-none"), texts().stNothing());
    // Clearing the words leaves the chosen category in force, so the battery returns and its chip
    // stays selected.
    r.t.enterText(find::byKey("shop-search"), QString());
    r.t.pump();
    EXPECT_FALSE(r.has("shop-none"));
    EXPECT_TRUE(r.has("product-g-8"));
    EXPECT_EQ(r.t.selected(find::byKey("cat-2")), true);
}

// The search text travels to the request form as its first value, so an owner who found nothing
// need not type the part again.
TEST(PartsStoreFront, TheAskCardOpensTheRequestWithTheSearchTrimmed) {
    StoreRig r;
    r.show(std::make_shared<mer::ShopScreen>());
    r.t.pump();
    r.t.enterText(find::byKey("shop-search"), QStringLiteral("  side mirror  "));
    r.t.pump();
    r.tapKey("shop-ask");
    r.settle();
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("AskPartScreen"));
    EXPECT_EQ(r.t.controller(find::byKey("ask-what"))->text(), QStringLiteral("side mirror"));

    rt::Json noAsk = catalogue();
    // The store stays open here; this flag alone takes the ask card away.
    noAsk["requests"] = false;
    StoreRig s;
    s.setShop(noAsk);
    s.show(std::make_shared<mer::ShopScreen>());
    s.t.pump();
    EXPECT_FALSE(s.has("shop-ask"));
}

// ---------------------------------------------------------------- the product

TEST(PartsStoreProduct, TheCartActionFollowsTheStock) {
    StoreRig r;
    // Product 8 has two in stock, so adding one and then one more reaches the limit within the
    // test.
    r.show(std::make_shared<mer::ProductScreen>(8));
    r.t.pump();
    EXPECT_EQ(r.t.text(find::byKey("product-name")), QStringLiteral("Car battery 70Ah"));
    r.tapKey("product-add");
    r.settle();
    EXPECT_EQ(r.t.snackText(), texts().stAdded());
    EXPECT_EQ(r.repo().qtyOf(8), 1);
    EXPECT_EQ(r.shown("product-qty"), QStringLiteral("1"));
    EXPECT_TRUE(r.t.enabled(find::byKey("product-more")));
    r.tapKey("product-more");
    r.settle();
    EXPECT_EQ(r.repo().qtyOf(8), 2);
    // Two of two are in the cart, so the button switches off rather than letting a tap go past the
    // stock.
    EXPECT_FALSE(r.t.enabled(find::byKey("product-more")));
    r.tapKey("product-less");
    r.settle();
    // Going below one removes the line, which is why the add button comes back instead of a
    // quantity of 0.
    r.tapKey("product-less");
    r.settle();
    EXPECT_EQ(r.repo().qtyOf(8), 0);
    EXPECT_TRUE(r.has("product-add"));

    rt::Json doc = catalogue();
    // Index 1 is product 8, whose page is open. The refresh must swap its cart action for a
    // disabled out-of-stock button without the page being opened again.
    doc["products"][1]["available"] = 0;
    r.setShop(doc);
    EXPECT_FALSE(r.has("product-add"));
    EXPECT_FALSE(r.t.enabled(find::byKey("product-out")));
}

TEST(PartsStoreProduct, FactsYearsAndTheMissingProduct) {
    StoreRig r;
    rt::Json doc = catalogue();
    doc["products"][0]["yearFrom"] = 2015;
    // No category has this id. The page then falls back to the store's title, which is checked
    // further down.
    doc["products"][0]["categoryId"] = 44;
    doc["products"][0]["warrantyDays"] = 90;
    // This is the count the page prints, separate from `available`, which stays 5 for the same
    // product.
    doc["products"][0]["left"] = 3;
    doc["products"][0]["photos"] = {"/p/1.png", "/p/2.png", "/p/3.png"};
    doc["products"][1]["makeIds"] = {"bmw"};
    r.setShop(doc);
    r.show(std::make_shared<mer::ProductScreen>(7));
    r.t.pump();
    // The isolate keeps the plus sign on its side of the year when the sentence around it runs
    // right to left. The expected text needs the same wrapping to compare equal.
    EXPECT_EQ(r.shown("product-years"), texts().stYears(mer::ltrIsolate(QStringLiteral("2015+"))));
    // Counts keep their digits apart from right-to-left words.
    EXPECT_TRUE(r.t.exists(find::text(texts().stWarranty(mer::ltrIsolate(QStringLiteral("90"))))));
    EXPECT_TRUE(r.t.exists(find::text(texts().stLeft(mer::ltrIsolate(QStringLiteral("3"))))));
    // The dots of the other photos are the look's faint tint, opaque.
    const mer::MerLook look = mer::MerLook::of(r.t.first(find::byKey("product-dot-0")));
    // Reads the colour from the container's own decoration, so the dot keys must stay on the
    // decorated container and not move to a wrapper around it.
    const auto dot = [&](const char* key) { return r.t.widget<tk::Container>(find::byKey(QString::fromLatin1(key))).args.decoration->color; };
    EXPECT_EQ(dot("product-dot-0"), look.accent());
    EXPECT_EQ(dot("product-dot-1"), look.hair());
    EXPECT_EQ(dot("product-dot-1")->alpha(), 0xFF);
    EXPECT_FALSE(r.has("product-any"));
    // The car has no catalogue make, so no fit line.
    EXPECT_FALSE(r.has("product-fits"));
    EXPECT_TRUE(r.t.exists(find::text(texts().stTitle())));

    // A separate rig with an id that is not in the catalogue, as happens when a product is
    // withdrawn while a link to it remains.
    StoreRig gone;
    gone.show(std::make_shared<mer::ProductScreen>(99));
    gone.t.pump();
    EXPECT_EQ(gone.shown("product-none"), texts().stNothing());
}

// ------------------------------------------------------------------- the cart

TEST(PartsStoreCart, SmallestOrderFreeDeliveryAndBlockedLines) {
    StoreRig r;
    rt::Json doc = catalogue();
    // The two limits are set so that small carts cross them: two mats at 20000 fall short of the
    // minimum, and one lamp more meets it exactly.
    doc["minOrder"] = 25000;
    doc["freeOver"] = 50000;
    doc["products"] = {product(1, "Mat", 10000, 5), product(2, "Lamp", 5000, 3)};
    r.setShop(doc);
    r.show(std::make_shared<mer::CartScreen>());
    r.t.pump();
    EXPECT_EQ(r.shown("cart-empty"), texts().stCartEmpty());
    EXPECT_FALSE(r.has("cart-bottom"));

    r.cart(1, 2);
    r.t.pump();
    EXPECT_EQ(r.shown("cart-goods"), money(20000));
    EXPECT_TRUE(r.has("cart-min"));
    EXPECT_FALSE(r.t.enabled(find::byKey("cart-checkout")));
    // 50000 less 20000 leaves 30000 to go, and the bar stands at 20000 / 50000 = 0.4.
    EXPECT_EQ(r.shown("cart-free-left"), texts().stFreeLeft(money(30000)));
    // The fallback of -1 makes a bar without a value, one that just keeps moving, fail the check.
    EXPECT_DOUBLE_EQ(r.t.widget<tk::LinearProgressIndicator>(find::byKey("cart-free-bar")).args.value.value_or(-1), 0.4);

    // The goods now come to 25000, equal to the minimum, so the limit itself is enough to order.
    r.cart(2, 1);
    r.t.pump();
    EXPECT_FALSE(r.has("cart-min"));
    EXPECT_TRUE(r.t.enabled(find::byKey("cart-checkout")));

    // The stock falls under the cart's quantity: the line is blocked and left out.
    r.cart(2, 3);
    // Three lamps are in the cart and one is left in stock. The whole line stops counting, not
    // just the two that are missing.
    doc["products"][1]["available"] = 1;
    r.setShop(doc);
    EXPECT_EQ(r.shown("line-2-warn"), texts().stOnly(mer::ltrIsolate(QStringLiteral("1"))));
    EXPECT_EQ(r.shown("cart-goods"), money(20000));
    // Without the lamps' 15000 the goods are back at 20000, under the minimum, and the button is
    // off again.
    EXPECT_FALSE(r.t.enabled(find::byKey("cart-checkout")));
    // One tap goes from 3 straight to 1, the quantity the stock allows, not to 2, which would
    // still be blocked. The goods then reach 25000 and the order can go ahead.
    r.tapKey("line-2-less");
    r.settle();
    EXPECT_EQ(r.repo().qtyOf(2), 1);
    EXPECT_FALSE(r.has("line-2-warn"));
    EXPECT_TRUE(r.t.enabled(find::byKey("cart-checkout")));
}

// --------------------------------------------------------------- the checkout

struct CheckoutRig : StoreRig {
    using StoreRig::StoreRig;
    // Reaches the checkout through the cart page, so that page lies beneath it in the route stack.
    // The cart must already hold an order that can be placed, or the button does not respond.
    void open() {
        show(std::make_shared<mer::CartScreen>());
        t.pump();
        tapKey("cart-checkout");
        settle();
    }
    // The values are untidy on purpose: spaces around the text and Arabic digits, so the tests can
    // tell what was typed from what is sent. The city is left for each test to choose.
    void fill() {
        t.enterText(find::byKey("co-name"), QStringLiteral("  Ali Hassan "));
        t.enterText(find::byKey("co-phone"), QStringLiteral("٠٧٧٠ ١٢٣ ٤٥٦٧"));
        t.enterText(find::byKey("co-address"), QStringLiteral(" Karrada, near the bridge "));
        t.pump();
    }
};

// Walks through the reasons an order is held back: empty fields, a city without delivery, then a
// bad optional number. `posts` is checked for staying empty at both attempts.
TEST(PartsStoreCheckout, TheFormTellsWhatIsMissingAndSendsNothing) {
    CheckoutRig r;
    r.cart(7, 2);
    r.open();
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("CheckoutScreen"));
    // The name comes from the signed-in user. It is cleared next, as a filled field would not show
    // the required error.
    EXPECT_EQ(r.t.controller(find::byKey("co-name"))->text(), QStringLiteral("Ali"));
    r.t.enterText(find::byKey("co-name"), QString());
    r.tapKey("co-place");
    EXPECT_EQ(r.t.errorText(find::byKey("co-name")), texts().validationRequired());
    EXPECT_EQ(r.t.errorText(find::byKey("co-phone")), texts().stPhoneBad());
    EXPECT_EQ(r.t.errorText(find::byKey("co-city")), texts().validationRequired());
    EXPECT_EQ(r.t.errorText(find::byKey("co-address")), texts().validationRequired());
    // The second number is optional, so an empty one raises no error while the empty first one
    // does.
    EXPECT_FALSE(r.t.errorText(find::byKey("co-phone2")).has_value());
    EXPECT_TRUE(r.posts.empty());

    // No delivery to Duhok: the warning, a dash and the button off.
    chooseDropdown(r.t, find::byKey("co-city"), QStringLiteral("Duhok  ·  ") + mer::noValueText());
    // The menu entry joins the city with its fee, so picking it by its full text also checks that
    // Duhok shows a dash there.
    r.t.pump();
    EXPECT_TRUE(r.has("co-no-delivery"));
    EXPECT_EQ(r.shown("co-delivery"), mer::noValueText());
    // With no fee known the total is the goods alone, 2 × 12000. The disabled button keeps that
    // figure from being ordered.
    EXPECT_EQ(r.shown("co-total"), money(24000));
    EXPECT_FALSE(r.t.enabled(find::byKey("co-place")));
    // Free delivery to Basra.
    chooseDropdown(r.t, find::byKey("co-city"), QStringLiteral("Basra  ·  ") + texts().stFree());
    r.t.pump();
    EXPECT_EQ(r.shown("co-delivery"), texts().stFree());
    EXPECT_TRUE(r.t.exists(find::text(texts().stConfirm() + QStringLiteral(" · ") + money(24000))));

    // A bad second number blocks the order.
    r.fill();
    // Five digits are too few. The other fields are valid by now, so this number is what stops the
    // order.
    r.t.enterText(find::byKey("co-phone2"), QStringLiteral("12345"));
    r.tapKey("co-place");
    r.settle();
    EXPECT_EQ(r.t.errorText(find::byKey("co-phone2")), texts().stPhoneBad());
    EXPECT_TRUE(r.posts.empty());
}

// Follows one order from bill to server and on to its page. The core rule is that the sum the
// owner saw equals the sum the service can work out from the request.
TEST(PartsStoreCheckout, AnOrderSendsWhatTheBillShowsAndOpensItsPage) {
    CheckoutRig r;
    r.cart(7, 2);
    r.cart(8, 1);
    r.open();
    r.fill();
    chooseDropdown(r.t, find::byKey("co-city"), QStringLiteral("Baghdad  ·  ") + money(3000));
    r.t.pump();
    // Read before the tap, because the checkout page is gone once the order is taken.
    const QString total = r.shown("co-total");
    EXPECT_EQ(total, money(2 * 12000 + 95000 + 3000));
    r.tapKey("co-place");
    r.settle();
    // Stops the test here on a wrong count, since the next line reads the first post.
    ASSERT_EQ(r.posts.size(), 1u);
    const rt::Json& body = r.posts[0];
    // Adds up the sent fee, prices and quantities and compares the result with the text on screen,
    // so a price that differs between bill and request is caught.
    qint64 sent = body["delivery"].get<qint64>();
    for (const auto& line : body["items"]) sent += line["price"].get<qint64>() * line["qty"].get<qint64>();
    EXPECT_EQ(money(sent), total);
    EXPECT_EQ(body["phone"], "07701234567");
    EXPECT_EQ(body["name"], "Ali Hassan");
    EXPECT_EQ(body["address"], "Karrada, near the bridge");
    // The rig's car goes along with the order although the form was not asked about it.
    EXPECT_EQ(body["vehicleId"], "v1");
    EXPECT_EQ(body["key"].get<std::string>().size(), 36u);
    // The number comes from the service's answer, not from the app: the rig gives MV100001 to the
    // first key it sees.
    EXPECT_EQ(r.t.snackText(), texts().stPlaced(mer::ltrIsolate(QStringLiteral("MV100001"))));
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("OrderScreen"));
    // The checkout left; the cart is this test's first page, which stays.
    EXPECT_FALSE(r.t.routes().contains(QStringLiteral("CheckoutScreen")));
    // The cart is emptied once the service has answered with the order. The next test covers the
    // other side, where a failure must leave it full.
    EXPECT_EQ(r.repo().cartCount(), 0);
    // The next checkout starts from what was sent, without the note.
    EXPECT_EQ(r.repo().contact().at(QStringLiteral("phone")), QStringLiteral("07701234567"));
    // The message is the order page's: leaving that page takes it along.
    ASSERT_TRUE(r.t.snackShown());
    r.t.back();
    r.settle();
    EXPECT_NE(r.t.routes().last(), QStringLiteral("OrderScreen"));
    EXPECT_FALSE(r.t.snackShown());
}

TEST(PartsStoreCheckout, AFailureKeepsTheCartAndTheRepeatReusesTheKey) {
    // Declared before the rig because the answer function holds a reference to it, so it must
    // outlive the rig.
    int calls = 0;
    CheckoutRig r;
    r.cart(7, 1);
    // The service takes the order but the connection drops before the answer.
    r.orderAnswer = [&](const rt::Json& body) {
        // The order is stored first, and then the first call alone reports a failure. This is the
        // awkward case: the service has the order and the app cannot know.
        FakeAnswer a = r.placed(body);
        return ++calls == 1 ? FakeAnswer::fail(QStringLiteral("connection reset")) : a;
    };
    r.open();
    r.fill();
    chooseDropdown(r.t, find::byKey("co-city"), QStringLiteral("Baghdad  ·  ") + money(3000));
    r.t.pump();
    r.tapKey("co-place");
    r.settle();
    // The session wrapper does not repeat a lost connection: the owner sees it and the cart stays.
    ASSERT_GE(r.posts.size(), 1u);
    // The page is still open if the lost call was not repeated by itself, and then the owner's
    // second tap repeats it. Either way exactly two posts must have arrived.
    if (r.t.routes().last() == u"CheckoutScreen") {
        EXPECT_EQ(r.t.snackText(), texts().errOffline());
        EXPECT_EQ(r.repo().cartCount(), 1);
        EXPECT_TRUE(r.t.enabled(find::byKey("co-place")));
        r.tapKey("co-place");
        r.settle();
    }
    ASSERT_EQ(r.posts.size(), 2u);
    // The same key on both posts is what lets the service see a repeat. A new key for the second
    // tap would leave two orders for one purchase.
    EXPECT_EQ(r.posts[0]["key"], r.posts[1]["key"]);
    EXPECT_EQ(r.taken.size(), 1u);
    EXPECT_EQ(r.orders.size(), 1u);
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("OrderScreen"));

    // A refusal keeps the cart and the form.
    CheckoutRig s;
    s.cart(7, 1);
    // Here the service does answer, but with a refusal that has its own code, so the owner reads
    // that reason and not the offline message.
    s.orderAnswer = [](const rt::Json&) { return FakeAnswer::json(422, {{"error", {{"code", "too_many_orders"}}}}); };
    s.open();
    s.fill();
    chooseDropdown(s.t, find::byKey("co-city"), QStringLiteral("Baghdad  ·  ") + money(3000));
    s.t.pump();
    s.tapKey("co-place");
    s.settle();
    EXPECT_EQ(s.t.snackText(), texts().stTooMany());
    EXPECT_EQ(s.repo().cartCount(), 1);
    // The field still shows the spaces that were typed: trimming applies to what is sent and does
    // not rewrite the form.
    EXPECT_EQ(s.t.controller(find::byKey("co-name"))->text(), QStringLiteral("  Ali Hassan "));
    EXPECT_EQ(s.t.routes().last(), QStringLiteral("CheckoutScreen"));
}

TEST(PartsStoreCheckout, ALineOverItsStockIsNeitherTotalledNorSent) {
    CheckoutRig r;
    r.cart(7, 2);
    r.cart(8, 2);
    // Opened while both lines fit their stock, as two batteries are available. The stock then
    // drops under the open checkout, a change the cart page had no chance to block.
    r.open();
    rt::Json doc = catalogue();
    doc["products"][1]["available"] = 1;
    r.setShop(doc);
    r.fill();
    chooseDropdown(r.t, find::byKey("co-city"), QStringLiteral("Baghdad  ·  ") + money(3000));
    r.t.pump();
    // The blocked line still shows its own 190000, so the owner can see it, but the goods are the
    // two filters at 24000 and the total adds the 3000 fee to that.
    EXPECT_EQ(r.shown("co-item-8"), money(2 * 95000));
    EXPECT_EQ(r.shown("co-goods"), money(24000));
    EXPECT_EQ(r.shown("co-total"), money(27000));
    r.tapKey("co-place");
    r.settle();
    ASSERT_EQ(r.posts.size(), 1u);
    // The request must match the bill: a line left out of the total may not be sent either.
    ASSERT_EQ(r.posts[0]["items"].size(), 1u);
    EXPECT_EQ(r.posts[0]["items"][0]["productId"], 7);
}

// ------------------------------------------------------------- orders, order

TEST(PartsStoreOrders, OrdersRequestsAndTheirActions) {
    // Starts with empty lists to see the empty text first, then fills them while the page is open.
    StoreRig r;
    r.show(std::make_shared<mer::OrdersScreen>());
    r.settle();
    EXPECT_EQ(r.shown("orders-none"), texts().stNoOrders());

    r.orders = rt::Json::array({orderJson("MV100007", 15000)});
    r.asked = {{{"id", 4}, {"what", "Mirror"}, {"qty", 3}, {"status", "priced"}, {"price", 20000}, {"origin", "used"}, {"days", 3}},
               {{"id", 5}, {"what", "Bulb"}, {"status", "weird"}},
               {{"id", 6}, {"what", "Seat"}, {"status", "none"}}};
    // The page does not see the changed fields until it asks again, and the pull gesture makes it
    // do so. A gesture that does not take hold ends the test.
    ASSERT_TRUE(pull(r.t, find::byType<tk::RefreshIndicator>()));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.has("orders-none"));
    EXPECT_TRUE(r.has("order-MV100007"));
    EXPECT_TRUE(r.t.exists(find::text(QStringLiteral("Mirror ×3"))));
    // A status the app does not know reads as a new request, so a word added by the service later
    // does not leave the line blank.
    EXPECT_EQ(r.shown("asked-status-5"), texts().stReqNew());
    // An unexpected status has no actions.
    EXPECT_FALSE(r.has("asked-add-5"));
    EXPECT_FALSE(r.has("asked-drop-5"));
    // A request the store could not fill has nothing to withdraw either.
    EXPECT_FALSE(r.has("asked-drop-6"));
    // The parts are joined in a fixed order: price per piece, origin, then days. The price is for
    // one piece although three were asked for.
    EXPECT_EQ(r.shown("asked-price-4"),
              texts().stReqEach(money(20000)) + QStringLiteral(" · ") + texts().stUsed() + QStringLiteral(" · ") + texts().stReqDays(mer::ltrIsolate(QStringLiteral("3"))));

    // A failed withdrawal says why.
    r.h.service.offline = true;
    // The request must survive the failed withdrawal, since the same line is used again below to
    // fill the cart.
    r.tapKey("asked-drop-4");
    r.settle();
    EXPECT_EQ(r.t.snackText(), texts().errOffline());
    r.h.service.offline = false;

    // A priced request goes into the cart, and the cart opens.
    r.tapKey("asked-add-4");
    r.settle();
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("CartScreen"));
    // The `r` in the key keeps requests apart from products, whose lines are keyed by the bare id,
    // so request 4 and product 4 can share a cart.
    EXPECT_TRUE(r.has("line-r4"));
}

// Uses one open page throughout and changes the order beneath it, so each check also covers the
// move from the state before.
TEST(PartsStoreOrders, TheOrderPageFollowsTheOrderAndCancels) {
    StoreRig r;
    r.orders = rt::Json::array({orderJson("MV100009", 15000, 2)});
    r.show(std::make_shared<mer::OrderScreen>(QStringLiteral("MV100009")));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.shown("order-status"), QStringLiteral("On the way"));
    // The ring carries the status's icon in the status's colour; the steps
    // still ahead are in the look's faint tint.
    const auto& ring = r.t.widget<mer::RingIcon>(find::byKey("order-ring"));
    EXPECT_EQ(ring.args.size, 72);
    // The order's own colour, #5B7FFF, made opaque. The catalogue gives "On the way" a different
    // colour, so this shows that the order's value is the one used.
    EXPECT_EQ(ring.args.color, tk::Color(0xFF5B7FFF));
    const mer::MerLook look = mer::MerLook::of(r.t.first(find::byKey("order-track")));
    const auto step = [&](const char* key) { return r.t.widget<tk::Container>(find::byKey(QString::fromLatin1(key))).args.decoration->color; };
    // With the second status reached, step 1 is coloured and step 2 is still faint, so the step
    // keys count from 0.
    EXPECT_EQ(step("order-step-1"), tk::Color(0xFF5B7FFF));
    EXPECT_EQ(step("order-step-2"), look.hair());

    // "Contact the store" opens the chat with the number's digits and the message form-encoded.
    r.tapKey("order-help");
    r.settle();
    ASSERT_EQ(r.fakes->links->launched.size(), 1u);
    // Compares the encoded bytes: two URLs that look alike when printed can still differ in how a
    // space or comma is written.
    EXPECT_EQ(r.fakes->links->launched[0].toEncoded(),
              (mer::whatsappChatBase() + QStringLiteral("07701234567?text=Hello%2C+about+my+order+MV100009")).toUtf8());
    EXPECT_EQ(r.fakes->links->launched[0], mer::whatsappTextUri(QStringLiteral("07701234567"), texts().stHelpText(QStringLiteral("MV100009"))));
    rt::Json noChat = catalogue();
    // The phone number stays in the document, so the chat button goes while the call button
    // remains.
    noChat.erase("whatsapp");
    r.setShop(noChat);
    EXPECT_FALSE(r.has("order-help"));
    EXPECT_TRUE(r.has("order-call"));
    r.setShop(catalogue());
    EXPECT_EQ(r.shown("order-next"), QStringLiteral("On the way → Delivered"));
    // A fee of 0 is shown as the word for free, not as an amount.
    EXPECT_EQ(r.shown("order-delivery"), texts().stFree());
    EXPECT_FALSE(r.has("order-discount"));
    // Names are joined as the language joins a list: a comma in English.
    EXPECT_EQ(r.shown("order-address"), QStringLiteral("Baghdad, Street 1"));

    // The page refreshes every 45 seconds.
    r.orders = rt::Json::array({orderJson("MV100009", 15000, 3, false)});
    // One second past the interval lets the timer fire, and the settling after it gives the answer
    // time to reach the page.
    r.t.pump(rt::seconds(46));
    r.settle();
    EXPECT_EQ(r.shown("order-status"), QStringLiteral("Delivered"));
    // Delivered is the last step, so there is no next one to announce. The cancel button goes
    // because this order no longer allows it.
    EXPECT_FALSE(r.has("order-next"));
    EXPECT_FALSE(r.has("order-cancel"));

    // Cancelling asks first; the service's refusal shows its words.
    r.orders = rt::Json::array({orderJson("MV100009", 15000, 1, true)});
    // The rig has no route for cancelling, so the test adds one, and it has to be in place before
    // the dialog is confirmed.
    r.h.service.routes["POST /me/orders/MV100009/cancel"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(409, {{"error", {{"code", "store_cannot_cancel"}}}});
    };
    ASSERT_TRUE(pull(r.t, find::byType<tk::RefreshIndicator>()));
    r.settle();
    r.tapKey("order-cancel");
    r.settle();
    // The page under the dialog can carry the same words, so the last match is taken, which is the
    // one on top.
    r.t.tap(find::text(texts().stCancel()).last());
    r.settle();
    EXPECT_EQ(r.t.snackText(), texts().stNoCancel());
}

// The card changes its target with the data: the store when nothing is open, an order when one is,
// and no card at all once the store closes.
TEST(PartsStoreHomeCard, LeadsToTheFirstOpenOrderElseToTheStoreAndHidesWhileClosed) {
    StoreRig r;
    r.show(mer::ShopCard(), true);
    r.settle();
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("home-shop"), find::text(texts().stTitle()))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("home-shop"), find::text(texts().stHome()))));
    r.tapKey("home-shop");
    r.settle();
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("ShopScreen"));
    r.t.back();
    r.settle();

    // A delivered order is not open; the first open one is shown and opened.
    r.orders = rt::Json::array({orderJson("MV100012", 9000, 3), orderJson("MV100011", 15000, 2), orderJson("MV100010", 15000, 1)});
    // Refreshes through the controller, not through a gesture on the card, so the card has to
    // follow the shared state by itself.
    r.h.run(r.h.app->refreshMyOrders());
    r.settle();
    // The list is taken in the order it was served: MV100012 is delivered and skipped, and
    // MV100011 comes before MV100010, which is open as well.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("home-shop"), find::text(texts().stOrder(mer::ltrIsolate(QStringLiteral("MV100011")))))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("home-shop"), find::text(QStringLiteral("On the way")))));
    r.tapKey("home-shop");
    r.settle();
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("OrderScreen"));
    EXPECT_EQ(r.shown("order-status"), QStringLiteral("On the way"));
    r.t.back();
    r.settle();

    // The open orders are still there, yet the closed store hides the card all the same.
    r.setShop({{"open", false}});
    r.settle();
    EXPECT_FALSE(r.has("home-shop"));
}

// The arrow is a plain character in the text and does not turn with the layout, so it has to be
// chosen for the direction.
TEST(PartsStoreOrders, TheStepArrowFollowsTheReadingDirection) {
    EXPECT_EQ(mer::orderStepArrow(tk::TextDirection::ltr), QStringLiteral("→"));
    EXPECT_EQ(mer::orderStepArrow(tk::TextDirection::rtl), QStringLiteral("←"));
}

// ------------------------------------------------------------------- the ask

TEST(PartsStoreAsk, ABlankNameSendsNothingAndASendReplacesTheForm) {
    // The rig's car is signed on as v1, which the request must carry along below without a field
    // for it being filled.
    StoreRig r;
    r.show(std::make_shared<mer::AskPartScreen>(QStringLiteral("   ")));
    r.t.pump();
    r.tapKey("ask-send");
    // A name made of spaces counts as missing, even when it was handed over by the page that
    // opened the form.
    EXPECT_EQ(r.t.errorText(find::byKey("ask-what")), texts().validationRequired());
    EXPECT_TRUE(r.askBodies.empty());
    // The quantity is already 1, the lowest it can go, so the tap changes nothing and the next one
    // leads to 2.
    r.tapKey("ask-less");
    EXPECT_EQ(r.shown("ask-qty"), QStringLiteral("1"));
    r.tapKey("ask-more");
    EXPECT_EQ(r.shown("ask-qty"), QStringLiteral("2"));
    r.t.enterText(find::byKey("ask-what"), QStringLiteral("  Side mirror "));
    // A note of spaces counts as no note. The check below accepts a missing key as well as null,
    // so either way of sending nothing passes.
    r.t.enterText(find::byKey("ask-note"), QStringLiteral("   "));
    r.tapKey("ask-send");
    r.settle();
    ASSERT_EQ(r.askBodies.size(), 1u);
    const rt::Json body = rt::Json::parse(r.askBodies[0].toStdString());
    EXPECT_EQ(body["what"], "Side mirror");
    EXPECT_EQ(body["qty"], 2);
    EXPECT_TRUE(!body.contains("note") || body["note"].is_null());
    EXPECT_EQ(body["vehicleId"], "v1");
    EXPECT_EQ(r.t.snackText(), texts().stAskSent());
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("OrdersScreen"));
    // The form is replaced and not covered by the orders page, so going back does not return to a
    // request that was already sent.
    EXPECT_FALSE(r.t.routes().contains(QStringLiteral("AskPartScreen")));
}

}  // namespace store_screens_test
