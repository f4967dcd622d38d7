// The list of parts to buy: wording and colours chosen from the desk's
// figures, and the desk's own text copied or sent unchanged.
#include "lib/ui/desk/stock/reorder_screen.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>

namespace reorder_screen_cases {

using namespace tk::testing;


// Checks the list of parts to buy by feeding the screen one fixed answer and comparing the
// widgets, found by key, with the English strings. Reorder sets the route before it opens the
// screen, and the tests read the loaded rows straight after. The rows sit on edges: item 1 has
// none left, item 2 is flagged low with 3 left over a minimum of 2, and item 3 lacks days, order
// and last. Keys end in the item's id, so ids and lookups must change together.
const char* kRows = R"({"text":"Oil filter x 6\nBrake pads x 2","data":[
  {"item":{"id":1,"name":"Oil filter","brand":"Denso","qty":0,"minQty":4},"q30":5,"q90":14,"days":6,"min":4,"order":6,
   "last":{"price":6000}},
  {"item":{"id":2,"name":"Brake pads","qty":3,"minQty":2,"low":true},"days":7,"min":3,
   "last":{"supplier":"Baghdad Parts","price":20.5,"currency":"USD"}},
  {"item":{"id":3,"name":"Belt","qty":5,"minQty":1}}]})";

struct Reorder {
    moneytest::Rig r;
    explicit Reorder(const char* answer) {
        r.route("GET /shop/items/reorder", moneytest::js(answer));
        r.open(std::make_shared<mer::ReorderScreen>());
    }
};


TEST(ReorderScreen, WordsAndColoursFollowTheDesksFigures) {
    Reorder v(kRows);
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    const auto& theme = tk::Theme::of(t.first(find::byKey("ds-reorder-1")));
    const auto colour = [&](const char* key) { return t.widget<tk::Text>(find::byKey(key)).args.style.color; };
    EXPECT_EQ(t.text(find::byKey("ds-reorder-order-1")), l.dsOrderN(6));
    // Item 3 carries no "order" in its row, and the wording then falls back to 1.
    EXPECT_EQ(t.text(find::byKey("ds-reorder-order-3")), l.dsOrderN(1));
    EXPECT_EQ(colour("ds-reorder-qty-1"), theme.colorScheme.error);  // none left
    EXPECT_EQ(colour("ds-reorder-qty-2"), theme.colorScheme.error);  // flagged low
    EXPECT_NE(colour("ds-reorder-qty-3"), theme.colorScheme.error);
    // These two rows sit on either side of the colour's limit, so moving it by one day either way
    // fails one of them.
    EXPECT_EQ(colour("ds-reorder-days-1"), theme.colorScheme.error);  // 6 days
    EXPECT_NE(colour("ds-reorder-days-2"), theme.colorScheme.error);  // 7 days
    EXPECT_EQ(t.text(find::byKey("ds-reorder-days-3")), l.dsFewSales());
    // Missing q30 and q90 read as 0. U+2066 and U+2069 open and close a left-to-right isolate,
    // which keeps figures in order inside right-to-left text.
    EXPECT_TRUE(t.exists(find::text(l.dsSold("\u20660\u2069", "\u20660\u2069"))));
    EXPECT_EQ(t.text(find::byKey("ds-reorder-min-1")), l.dsMin() + ": \u20664\u2069");  // same as the suggestion
    EXPECT_EQ(t.text(find::byKey("ds-reorder-min-2")), l.dsMin() + ": \u20662\u2069 · " + l.dsSuggestMin(3));
    // Item 1's last purchase names no supplier and no currency, which gives the dash and IQD.
    EXPECT_TRUE(t.exists(find::text(l.dsLastBought("—", "\u20666,000 IQD\u2069"))));
    // The supplier's name stands in U+2068, the isolate that takes its direction from its first
    // strong letter, since a name may be in either script.
    EXPECT_TRUE(t.exists(find::text(l.dsLastBought("\u2068Baghdad Parts\u2069", "\u206620.5 USD\u2069"))));
    EXPECT_TRUE(t.exists(find::text(l.dsReorderNote())));

    t.tap(find::byKey("ds-reorder-copy"));
    t.pumpAndSettle();
    // Belt is in "data" but not in "text", so a list rebuilt from the rows would fail here.
    EXPECT_EQ(v.r.fakes->clipboard->text(), "Oil filter x 6\nBrake pads x 2");
    EXPECT_EQ(t.snackText(), l.dsCopied());
    t.tap(find::byKey("ds-reorder-share"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.fakes->share->texts.size(), 1);
    EXPECT_EQ(v.r.fakes->share->texts[0], "Oil filter x 6\nBrake pads x 2");
}

TEST(ReorderScreen, NothingToBuyHasNoActionsAndNoNote) {
    Reorder v(R"({"text":"","data":[]})");
    auto& t = v.r.t;
    EXPECT_TRUE(t.exists(find::byKey("ds-reorder-none")));
    EXPECT_FALSE(t.exists(find::byKey("ds-reorder-copy")));
    EXPECT_FALSE(t.exists(find::byKey("ds-reorder-share")));
    EXPECT_FALSE(t.exists(find::text(moneytest::en().dsReorderNote())));
}

TEST(ReorderScreen, AMistypedAnswerIsAFailedLoad) {
    // The empty "data" would pass for nothing to buy, so the test tells a mistyped "text" apart
    // from an empty list.
    Reorder v(R"({"text":5,"data":[]})");
    auto& t = v.r.t;
    EXPECT_TRUE(t.exists(find::byKey("gw-retry")));
    EXPECT_FALSE(t.exists(find::byKey("ds-reorder-none")));
}

TEST(ReorderScreen, ACardOpensTheItemPageWithTheItemShownAtOnce) {
    Reorder v(kRows);
    auto& t = v.r.t;
    // The full item never answers: the page still shows the list's copy.
    v.r.route("GET /shop/items/1", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(503, moneytest::js("{}")); });
    t.tap(find::byKey("ds-reorder-1"));
    t.pumpAndSettle();
    // The one request shows that the page did ask for the full item and got the 503, so what it
    // shows comes from the tapped row.
    EXPECT_EQ(v.r.requests("GET /shop/items/1").size(), 1u);
    EXPECT_TRUE(t.exists(find::byKey("ds-item-main")));
    EXPECT_FALSE(t.exists(find::byKey("gw-retry")));
}

}  // namespace reorder_screen_cases
