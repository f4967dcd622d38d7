// A purchase from a supplier: search hits added at once or shown, the same
// item scanned again, supplier suggestions, the money card, and saving.
#include "lib/ui/desk/stock/buy_screen.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>

namespace buy_screen_cases {

using namespace tk::testing;


// The answer to a scanned code: one hit marked exact, with a rate of 1320 dinars for a dollar.
const char* kOil = R"({"rate":1320,"data":[{"id":11,"name":"Oil filter","brand":"Denso","qty":4,"cost":13000,"exact":true}]})";
// Two hits, neither marked exact, at a different rate of 1300. Item 12 is costed in dollars, so
// its dinar price shows which rate was used.
const char* kTwo = R"({"rate":1300,"data":[{"id":11,"name":"Oil filter","qty":4,"cost":13000},{"id":12,"name":"Air filter","qty":0,"cost":10,"currency":"USD"}]})";

// Opens the purchase page on a search that answers by its text: "filter" gives two hits, "4006"
// one exact hit, and other texts an empty list without a rate. The texts are compared whole, so a
// scan typed with spaces around it finds its item only if the page trims it before asking.
struct Buy {
    moneytest::Rig r;
    Buy() {
        r.route("GET /shop/purchases/items", [](const rt::HttpRequest& q) {
            const QString text = moneytest::queryOf(q, "q");
            if (text == u"filter") return mtest::FakeAnswer::json(200, moneytest::js(kTwo));
            if (text == u"4006") return mtest::FakeAnswer::json(200, moneytest::js(kOil));
            return mtest::FakeAnswer::json(200, moneytest::js(R"({"data":[]})"));
        });
        r.open(std::make_shared<mer::BuyScreen>());
    }
    // Types a text into the search field and submits it, as a scanner does, then waits for the
    // answer. Inside, find::byKey still means the toolkit's finder despite the method's own name,
    // because C++ looks up a name before :: only among namespaces and types.
    void find(const char* text) {
        r.t.enterText(find::byKey("ds-buy-find"), QString::fromUtf8(text));
        r.t.submit(find::byKey("ds-buy-find"));
        r.t.pumpAndSettle();
    }
};


TEST(BuyScreen, ScanningAddsAtOnceAndTheSameItemAgainCountsUp) {
    Buy v;
    auto& t = v.r.t;
    v.find("4006");
    // An exact hit skips the tiles: the line is there without a tap, and the search field is
    // emptied for the next scan.
    EXPECT_TRUE(t.exists(find::byKey("ds-buy-line-0")));
    EXPECT_EQ(t.controller(find::byKey("ds-buy-find"))->text(), "");
    EXPECT_EQ(t.controller(find::byKey("ds-buy-qty-0"))->text(), "1");
    EXPECT_EQ(t.controller(find::byKey("ds-buy-price-0"))->text(), "13000");
    v.find(" 4006 ");
    EXPECT_FALSE(t.exists(find::byKey("ds-buy-line-1")));
    EXPECT_EQ(t.controller(find::byKey("ds-buy-qty-0"))->text(), "2");
    // Two pieces at 13,000 each.
    EXPECT_EQ(t.text(find::byKey("ds-buy-total")), "\u206626,000 IQD\u2069");

    // Several hits, none exact: tiles; tapping one adds it and keeps the text.
    v.find("filter");
    EXPECT_TRUE(t.exists(find::byKey("ds-buy-found-11")));
    EXPECT_TRUE(t.exists(find::byKey("ds-buy-found-12")));
    t.tap(find::byKey("ds-buy-found-12"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("ds-buy-found-11")));
    EXPECT_EQ(t.controller(find::byKey("ds-buy-find"))->text(), "filter");
    // 10 dollars × 1300 is 13,000, already a multiple of 250. At the earlier rate of 1320 it would
    // have been 13,200 before rounding, so this value shows that the newer answer's rate is in
    // use.
    EXPECT_EQ(t.controller(find::byKey("ds-buy-price-1"))->text(), "13000");  // $10 at the answer's rate, to 250

    // Nothing found: the note, no line.
    v.find("zzz");
    EXPECT_TRUE(t.exists(find::byKey("ds-buy-none")));

    // Dollars: prices turned from the stored costs, a typed price kept.
    t.enterText(find::byKey("ds-buy-price-1"), "9.5");
    t.pumpAndSettle();
    t.tap(find::byKey("ds-buy-currency-1"));
    t.pumpAndSettle();
    // The empty answer carried no rate: back to 1320 dinars for a dollar.
    EXPECT_EQ(t.controller(find::byKey("ds-buy-price-0"))->text(), "9.85");
    EXPECT_EQ(t.controller(find::byKey("ds-buy-price-1"))->text(), "9.5");
    t.tap(find::byKey("ds-buy-currency-0"));
    t.pumpAndSettle();
    // Going to dollars and back must not shift the price: 9.85 × 1320 is 13,002 before any
    // rounding, yet the field reads 13000 again.
    EXPECT_EQ(t.controller(find::byKey("ds-buy-price-0"))->text(), "13000");
}

// A search that fails says the search failed, never that the part is not
// there; the workshop's own words are shown as they stand. Nothing changes.
TEST(BuyScreen, AFailedSearchSaysTheSearchFailed) {
    Buy v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    // Each row holds an HTTP status, the error body and the message the user must read. The first
    // two have codes without a text for the user and share the page's own wording; the last one
    // brings the workshop's sentence.
    const struct {
        int status;
        const char* body;
        QString said;
    } cases[] = {
        {404, R"({"error":{"code":"not_found"}})", l.dsFindFailed()},
        {500, R"({"error":{"code":"server_error"}})", l.dsFindFailed()},
        {409, R"({"error":{"code":"shop_says","message":"The stock is being counted."}})", QStringLiteral("The stock is being counted.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Replaces the search route for this round, so the same text meets another failure each
        // time.
        v.r.route("GET /shop/purchases/items", [&c](const rt::HttpRequest&) { return mtest::FakeAnswer::json(c.status, moneytest::js(c.body)); });
        v.find("OF-1");
        EXPECT_EQ(t.snackText(), c.said);
        // A 404 could easily fall into the general "not found" wording, which on this page would
        // read as if the part did not exist.
        EXPECT_NE(t.snackText(), l.errNotFound());
        EXPECT_FALSE(t.exists(find::byKey("ds-buy-line-0")));
        // The note for no hits belongs to a search that was answered with an empty list, not to
        // one that failed.
        EXPECT_FALSE(t.exists(find::byKey("ds-buy-none")));
        EXPECT_EQ(t.controller(find::byKey("ds-buy-find"))->text(), "OF-1") << "the text stays to search again";
    }
}

TEST(BuyScreen, SupplierSuggestionsFollowTheLastTextOnly) {
    Buy v;
    auto& t = v.r.t;
    v.r.route("GET /shop/purchases/suppliers", [](const rt::HttpRequest& q) {
        const QString text = moneytest::queryOf(q, "q");
        // The supplier's name is built from the text that was asked for, so "Ba" gives "Ba Parts".
        // The id is the same in each answer, which leaves the name as the way to tell whose answer
        // is on screen.
        mtest::FakeAnswer a = mtest::FakeAnswer::json(
            200, moneytest::js(QStringLiteral(R"({"data":[{"id":31,"name":"%1 Parts","phone":"0780"}]})").arg(text).toUtf8().constData()));
        // The first text's answer comes late, after the second text's.
        return text == u"Ba" ? a.after(rt::milliseconds(2000)) : a;
    });
    t.enterText(find::byKey("ds-buy-who"), "B");
    t.pump(rt::milliseconds(400));
    // One letter is too short to ask for, even after the typing pause has passed.
    EXPECT_TRUE(v.r.requests("GET /shop/purchases/suppliers").empty());
    t.enterText(find::byKey("ds-buy-who"), "Ba");
    t.pump(rt::milliseconds(400));
    t.enterText(find::byKey("ds-buy-who"), "Bag");
    t.pump(rt::milliseconds(400));
    t.pumpAndSettle();
    // Goes past the 2000 ms of the late answer, so that "Ba" does arrive after "Bag" and has its
    // chance to replace the newer list.
    t.pump(rt::milliseconds(2500));
    t.pumpAndSettle();
    // One request for "Ba" and one for "Bag".
    EXPECT_EQ(v.r.requests("GET /shop/purchases/suppliers").size(), 2u);
    EXPECT_TRUE(t.exists(find::text("\u2068Bag Parts\u2069")));
    EXPECT_FALSE(t.exists(find::text("\u2068Ba Parts\u2069")));
    // Picking a suggestion ties the purchase to a known supplier: the name and phone are filled
    // in, and the phone can no longer be edited because it belongs to that supplier.
    t.tap(find::byKey("ds-buy-supplier-31"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("ds-buy-known")));
    EXPECT_EQ(t.controller(find::byKey("ds-buy-who"))->text(), "Bag Parts");
    EXPECT_EQ(t.controller(find::byKey("ds-buy-phone"))->text(), "0780");
    EXPECT_FALSE(t.enabled(find::byKey("ds-buy-phone")));
    // Changing the name afterwards breaks the tie, since the text no longer names the picked
    // supplier, and the phone opens for typing again.
    t.enterText(find::byKey("ds-buy-who"), "Bag Parts2");
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("ds-buy-known")));
    EXPECT_TRUE(t.enabled(find::byKey("ds-buy-phone")));
}

TEST(BuyScreen, SavingChecksThenKeepsTheKeyUntilItSucceeds) {
    Buy v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    // The route reads this variable at each request, so setting it to 200 later turns the same
    // route from failing to succeeding.
    int status = 500;
    v.r.route("POST /shop/purchases", [&status](const rt::HttpRequest&) {
        return status == 200 ? mtest::FakeAnswer::json(200, moneytest::js(R"({"id":70,"no":"P-70"})"))
                             : mtest::FakeAnswer::json(500, moneytest::js(R"({"error":"boom"})"));
    });
    // The checks come one after another: first that there is a line, then its name, then its
    // price. Each save below gets one step further.
    t.tap(find::byKey("ds-buy-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsBuyEmpty());
    t.tap(find::byKey("ds-buy-free"));
    t.pumpAndSettle();
    t.tap(find::byKey("ds-buy-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsNeedName());
    t.enterText(find::byKey("ds-buy-name-0"), "Gasket");
    // Prices that must not pass: nothing, letters, a whole number of 13 digits, and one with five
    // decimals. The Arabic digits show that the length rule also holds for digits that are not
    // Latin.
    for (const char* bad : {"", "abc", "١٢٣٤٥٦٧٨٩٠١٢٣", "1.23456"}) {
        t.enterText(find::byKey("ds-buy-price-0"), QString::fromUtf8(bad));
        t.tap(find::byKey("ds-buy-save"));
        t.pumpAndSettle();
        EXPECT_EQ(t.snackText(), l.dsCostEach()) << bad;
    }
    EXPECT_TRUE(v.r.requests("POST /shop/purchases").empty());

    // Arabic digits with the Arabic thousands sign, read as 1500. With a quantity of 3 and a
    // discount of 500 the total is 3 × 1500 - 500 = 4000.
    t.enterText(find::byKey("ds-buy-price-0"), "١٬٥٠٠");
    t.enterText(find::byKey("ds-buy-qty-0"), "٣");
    t.enterText(find::byKey("ds-buy-discount"), "500");
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("ds-buy-total")), "\u20664,000 IQD\u2069");
    // On credit nothing is paid now, so the whole 4,000 is left on account. Paying all, below,
    // removes that line and sends 4000 as paid.
    t.tap(find::byKey("ds-buy-credit"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("ds-buy-left")), l.dsOnAccount("\u20664,000 IQD\u2069"));
    t.tap(find::byKey("ds-buy-all"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("ds-buy-left")));
    t.enterText(find::byKey("ds-buy-who"), "New Supplier");
    t.tap(find::byKey("ds-buy-save"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.snackText().isEmpty());
    status = 200;
    t.tap(find::byKey("ds-buy-save"));
    t.pumpAndSettle();
    const auto& sent = v.r.requests("POST /shop/purchases");
    ASSERT_EQ(sent.size(), 2u);
    const rt::Json first = moneytest::bodyOf(sent[0]);
    // The retry after the 500 carries the same key, which marks both requests as one purchase. A
    // new key would make the retry look like a second one.
    EXPECT_EQ(first["client_key"], moneytest::bodyOf(sent[1])["client_key"]);
    // Quantity and price go as strings in Latin digits without separators, whatever was typed. The
    // line has no item id, because it was added by hand and not from the stock.
    EXPECT_EQ(first["lines"], moneytest::js(R"([{"name":"Gasket","kind":"part","qty":"3","price":"1500"}])"));
    EXPECT_EQ(first["paid"], "4000");
    EXPECT_EQ(first["discount"], "500");
    EXPECT_EQ(first["name"], "New Supplier");
    EXPECT_EQ(t.text(find::byKey("ds-bought")), l.dsBought("\u2066P-70\u2069"));

    t.tap(find::byKey("ds-buy-next"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("ds-buy-line-0")));
    t.tap(find::byKey("ds-buy-free"));
    t.pumpAndSettle();
    t.enterText(find::byKey("ds-buy-name-0"), "Bolt");
    t.enterText(find::byKey("ds-buy-price-0"), "250");
    t.tap(find::byKey("ds-buy-save"));
    t.pumpAndSettle();
    // This name is a reference to the rig's own list of requests, so it has grown by one without
    // being fetched again.
    ASSERT_EQ(sent.size(), 3u);
    // A saved purchase uses up its key. Keeping it would tie this new purchase to the one already
    // stored.
    EXPECT_NE(moneytest::bodyOf(sent[2])["client_key"], first["client_key"]);
}

// A discount, a paid amount or a quantity that does not read is said under
// its field and blocks the save: nothing goes with "1,5" as the discount and
// a paid amount worked out as if there were none.
TEST(BuyScreen, AnAmountThatDoesNotReadIsNeverSent) {
    Buy v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    v.r.route("POST /shop/purchases", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, moneytest::js(R"({"id":71,"no":"P-71"})")); });
    t.tap(find::byKey("ds-buy-free"));
    t.pumpAndSettle();
    t.enterText(find::byKey("ds-buy-name-0"), "Gasket");
    t.enterText(find::byKey("ds-buy-price-0"), "10000");
    // One bad entry: the field, what is typed, the message under the field, and the field's label,
    // which the refused save shows as its message.
    struct Case {
        const char* field;
        const char* typed;
        QString said;
        QString snack;
    };
    // "1,5" gets its own message about the comma, since a comma here separates thousands and
    // cannot stand for a decimal point. The other two are simply not numbers.
    const Case cases[] = {
        {"ds-buy-discount", "1,5", l.fieldCommaThousands(), l.dsDiscount()},
        {"ds-buy-paid", "5000a", l.fieldNumberOnly(), l.dsPaidOut()},
        {"ds-buy-qty-0", "2.5.1", l.fieldNumberOnly(), l.dsQty()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        t.enterText(find::byKey(c.field), QString::fromLatin1(c.typed));
        t.pumpAndSettle();
        // The bad text stays in the field as typed, so the user can see and correct it.
        EXPECT_EQ(t.controller(find::byKey(c.field))->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(t.errorText(find::byKey(c.field)), c.said);
        t.tap(find::byKey("ds-buy-save"));
        t.pumpAndSettle();
        EXPECT_EQ(t.snackText(), c.snack);
        EXPECT_TRUE(v.r.requests("POST /shop/purchases").empty());
        // Empties the field before the next round, so that each save is blocked by one unreadable
        // amount and the message can be matched to its field.
        t.enterText(find::byKey(c.field), QString());
        t.pumpAndSettle();
    }
    // The last round left the quantity empty, so it has to be filled again before the save can go
    // through.
    t.enterText(find::byKey("ds-buy-qty-0"), "1");
    t.enterText(find::byKey("ds-buy-discount"), "15");
    t.pumpAndSettle();
    t.tap(find::byKey("ds-buy-save"));
    t.pumpAndSettle();
    const auto& sent = v.r.requests("POST /shop/purchases");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(moneytest::bodyOf(sent[0])["discount"], "15");
    // The paid field was emptied above, and an empty one counts as paid in full: 10000 - 15 =
    // 9985.
    EXPECT_EQ(moneytest::bodyOf(sent[0])["paid"], "9985");
}

// Leaving with a purchase typed asks first; once it is saved nothing typed is
// left to lose, so going back closes the page without a question.
TEST(BuyScreen, ASavedPurchaseClosesWithoutAskingToDropIt) {
    Buy v;
    auto& t = v.r.t;
    v.r.route("POST /shop/purchases", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, moneytest::js(R"({"id":70,"no":"P-70"})")); });
    t.tap(find::byKey("ds-buy-free"));
    t.pumpAndSettle();
    t.enterText(find::byKey("ds-buy-name-0"), "Gasket");
    t.enterText(find::byKey("ds-buy-price-0"), "1500");
    t.enterText(find::byKey("ds-buy-note"), "paid in cash");
    t.pumpAndSettle();
    // The first attempt to leave, with a line and a note typed. Answering no returns to the page
    // with everything in place, which the save below relies on, as nothing is typed again.
    t.back();
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("confirm-no"))) << "typed and not saved: it asks";
    t.tap(find::byKey("confirm-no"));
    t.pumpAndSettle();
    t.tap(find::byKey("ds-buy-save"));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("ds-bought")));
    t.back();
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("confirm-yes")));
    EXPECT_FALSE(t.exists(find::byKey("ds-bought"))) << "saved: it closes";
    // The page's own route has finished, so it was really closed and not just covered or redrawn.
    EXPECT_TRUE(v.r.pushed->done());
}

}  // namespace buy_screen_cases
