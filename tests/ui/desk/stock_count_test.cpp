// Stock-taking: only written counts are sent, in Latin digits and otherwise
// as written (the service checks them); counts outlive paging and searching;
// a failed save keeps them.
#include "lib/ui/desk/stock/stock_count_screen.h"
#include "lib/ui/kit/glyphs.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>

namespace stock_count_cases {

using namespace tk::testing;


struct Count {
    moneytest::Rig r;
    Count() {
        r.route("GET /shop/items/count", [](const rt::HttpRequest& q) {
            if (moneytest::queryOf(q, "page") == u"2") return mtest::FakeAnswer::json(200, moneytest::js(R"({"page":2,"more":false,"data":[{"id":3,"name":"Belt","qty":1}]})"));
            if (moneytest::queryOf(q, "q") == u"oil") return mtest::FakeAnswer::json(200, moneytest::js(R"({"page":1,"data":[{"id":1,"name":"Oil filter","qty":4}]})"));
            return mtest::FakeAnswer::json(200, moneytest::js(R"({"page":1,"more":true,"data":[{"id":1,"name":"Oil filter","brand":"Denso","place":"A2","qty":4},
                                                                                   {"id":2,"name":"Brake pads","qty":-1}]})"));
        });
        r.open(std::make_shared<mer::StockCountScreen>());
    }
};


TEST(StockCountScreen, NothingWrittenSendsNothing) {
    Count v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    v.r.route("POST /shop/items/count", moneytest::js(R"({"counted":1})"));
    t.tap(find::byKey("ds-take-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsWriteQty());
    t.enterText(find::byKey("ds-take-now-1"), "   ");
    t.tap(find::byKey("ds-take-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsWriteQty());
    EXPECT_TRUE(v.r.requests("POST /shop/items/count").empty());
}

// A count is the kit's number field: what it cannot take is refused while
// typing and said under it; the counts go together and the service's refusal
// is what the user reads; every count stays.
TEST(StockCountScreen, EveryWrittenCountIsSentAndTheServicesRefusalShown) {
    Count v;
    auto& t = v.r.t;
    v.r.route("POST /shop/items/count", [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(422, moneytest::js(R"({"error":{"code":"shop_says","message":"Brake pads: not a count."}})"));
    });
    t.enterText(find::byKey("ds-take-now-1"), "5");
    // "3 pieces" stays as typed and is refused: never sent as the 3 left
    // once the letters are taken out.
    t.enterText(find::byKey("ds-take-now-2"), QString::fromUtf8("٣ قطع"));
    t.tap(find::byKey("ds-take-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.controller(find::byKey("ds-take-now-2"))->text(), QString::fromUtf8("3 قطع"));
    EXPECT_TRUE(t.errorText(find::byKey("ds-take-now-2")).has_value());
    EXPECT_TRUE(v.r.requests("POST /shop/items/count").empty());
    t.enterText(find::byKey("ds-take-now-2"), QString::fromUtf8("٣"));
    t.tap(find::byKey("ds-take-save"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.requests("POST /shop/items/count").size(), 1u);
    EXPECT_EQ(moneytest::bodyOf(v.r.requests("POST /shop/items/count")[0]), moneytest::js(R"({"now":{"1":"5","2":"3"}})"));
    EXPECT_EQ(t.snackText(), "Brake pads: not a count.");
    EXPECT_EQ(t.controller(find::byKey("ds-take-now-1"))->text(), "5");
    EXPECT_EQ(t.controller(find::byKey("ds-take-now-2"))->text(), QStringLiteral("3"));
}

TEST(StockCountScreen, CountsSurvivePagingAndAreSentTogether) {
    Count v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    int status = 500;
    v.r.route("POST /shop/items/count", [&status](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(status, moneytest::js(status == 200 ? R"({"counted":7})" : R"({"error":"x"})"));
    });
    t.enterText(find::byKey("ds-take-now-1"), "١٢");
    // A written count keeps the search from reloading.
    t.enterText(find::byKey("ds-take-q"), "oil");
    t.submit(find::byKey("ds-take-q"));
    t.pumpAndSettle();
    EXPECT_EQ(v.r.requests("GET /shop/items/count").size(), 1u);
    t.tap(find::byKey("ds-take-more"));
    t.pumpAndSettle();
    EXPECT_EQ(moneytest::queryOf(v.r.requests("GET /shop/items/count").back(), "page"), "2");
    t.enterText(find::byKey("ds-take-now-3"), "0");
    t.tap(find::byKey("ds-take-save"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.requests("POST /shop/items/count").size(), 1u);
    EXPECT_EQ(moneytest::bodyOf(v.r.requests("POST /shop/items/count")[0]), moneytest::js(R"({"now":{"1":"12","3":"0"}})"));
    EXPECT_EQ(t.controller(find::byKey("ds-take-now-1"))->text(), "12");  // kept for a second try
    status = 200;
    t.tap(find::byKey("ds-take-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsCountedN(7));
    EXPECT_EQ(t.controller(find::byKey("ds-take-now-1"))->text(), "");
    // With nothing written, a search reloads the first page.
    t.enterText(find::byKey("ds-take-q"), "oil");
    t.submit(find::byKey("ds-take-q"));
    t.pumpAndSettle();
    EXPECT_EQ(moneytest::queryOf(v.r.requests("GET /shop/items/count").back(), "q"), "oil");
    EXPECT_FALSE(moneytest::hasQuery(v.r.requests("GET /shop/items/count").back(), "page"));
    EXPECT_FALSE(t.exists(find::byKey("ds-take-2")));
}

// Nothing to count shows a box, not the bin of the delete button.
TEST(StockCountScreen, NothingToCountDrawsABoxNotABin) {
    moneytest::Rig r;
    r.route("GET /shop/items/count", moneytest::js(R"({"page":1,"more":false,"data":[]})"));
    r.open(std::make_shared<mer::StockCountScreen>());
    ASSERT_TRUE(r.t.exists(find::byKey("ds-take-none")));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("ds-take-none"), find::byIcon(mer::glyph::inventory_2))));
    EXPECT_FALSE(r.t.exists(find::descendant(find::byKey("ds-take-none"), find::byIcon(mer::glyph::delete_))));
}

}  // namespace stock_count_cases
