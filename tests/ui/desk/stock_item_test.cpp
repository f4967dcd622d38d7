// One stock item: its page with the count correction and its moves, and the
// form that creates or changes an item.
#include "lib/ui/desk/stock/stock_item.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>

namespace stock_item_cases {

using namespace tk::testing;

// Runs one item's page and its form against routed answers, checking both what is shown and which
// bodies are sent. Page can hand the screen a short copy of the item while the route gives the
// fuller answer; Form signs in with chosen rights, routes both writes and opens empty or filled.
// Some tests route a path again after construction, or let a route read a status variable by
// reference, to turn refusal into success halfway. Several tests lean on kFull's details, such as
// its minQty of 3 against a suggested 5 and its lack of "active".
const char* kFull = R"({"id":7,"name":"Oil filter","brand":"Denso","barcode":"4006","sku":"OF-1","fits":"Corolla","place":"A2",
  "qty":-2,"minQty":3,"price":9000,"wholesale":8000,"cost":6000,
  "sold":{"q30":4,"q90":11,"min":5},
  "moves":[{"at":"2026-12-15","doc":"S-1024","reason":"sale","qty":-1,"after":-2,"note":"Walk-in"},
           {"at":"2026-12-10","reason":"mystery","qty":0,"after":-1},
           {"at":"2026-12-01","reason":"purchase","qty":5,"after":-1}]})";
// The message here is what the snack bar must show word for word when a save is refused.
const char* kRefused = R"({"error":{"code":"shop_says","message":"The shop refused it."}})";

// Reads the item with the app's own ShopItem::of, so a handed-over copy has gone through the same
// parsing as the type offers the app.
mer::ShopItem itemOf(const char* json) { return mer::ShopItem::of(moneytest::js(json)); }

struct Page {
    moneytest::Rig r;
    explicit Page(const char* answer, bool handItOver = true) {
        r.route("GET /shop/items/7", moneytest::js(answer));
        std::optional<mer::ShopItem> given;
        // This copy has no cost, moves or sold figures, so when those appear on the page they came
        // from the routed answer.
        if (handItOver) given = itemOf(R"({"id":7,"name":"Oil filter","qty":-2,"price":9000})");
        r.open(std::make_shared<mer::StockItemScreen>(mer::StockItemScreen::Args{.id = 7, .item = given}));
    }
};

TEST(StockItemPage, APartShowsItsFiguresCountCardAndMoves) {
    Page v(kFull);
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    // Having a copy in hand does not spare the request: the page still loads the full item once.
    ASSERT_EQ(v.r.requests("GET /shop/items/7").size(), 1u);
    const auto& theme = tk::Theme::of(t.first(find::byKey("ds-item-qty")));
    // A negative count is written with U+2212, the true minus sign, not the ASCII hyphen that the
    // JSON uses.
    EXPECT_EQ(t.text(find::byKey("ds-item-qty")), l.dsInStock(QStringLiteral(u"\u2066\u22122\u2069")));
    EXPECT_EQ(t.widget<tk::Text>(find::byKey("ds-item-qty")).args.style.color, theme.colorScheme.error);
    EXPECT_TRUE(t.exists(find::byKey("ds-item-cost")));
    EXPECT_TRUE(t.exists(find::byKey("ds-item-wholesale")));
    // The suggestion comes from sold.min, 5, which differs from the item's own minQty of 3.
    EXPECT_EQ(t.text(find::byKey("ds-suggest")), l.dsSuggestMin(5));
    EXPECT_FALSE(t.exists(find::byKey("ds-few-sales")));
    EXPECT_TRUE(t.exists(find::byKey("ds-item-labels")));
    EXPECT_TRUE(t.exists(find::byKey("ds-count-save")));

    // The document in isolation marks, an unknown reason as a count, a move of 0 without a sign.
    EXPECT_EQ(t.text(find::byKey("ds-move-what-0")), l.dsWhySale() + " · \u2066S-1024\u2069");
    // The note follows the date after a dot; the date's own format is left open by checking only
    // the end.
    EXPECT_TRUE(t.text(find::byKey("ds-move-when-0")).endsWith(" · Walk-in"));
    EXPECT_EQ(t.text(find::byKey("ds-move-qty-0")), QStringLiteral(u"\u2066\u22121\u2069"));
    EXPECT_EQ(t.widget<tk::Text>(find::byKey("ds-move-qty-0")).args.style.color, theme.colorScheme.error);
    EXPECT_EQ(t.text(find::byKey("ds-move-what-1")), l.dsWhyCount());
    // Move 1 has no note, so the separator must go as well and not trail after the date.
    EXPECT_FALSE(t.text(find::byKey("ds-move-when-1")).contains(" · "));
    EXPECT_EQ(t.text(find::byKey("ds-move-qty-1")), "\u20660\u2069");
    EXPECT_EQ(t.text(find::byKey("ds-move-qty-2")), "\u2066+5\u2069");
    // "after" is the stock left once the move is done, and is written with the same minus sign as
    // the quantity but without a colour check here.
    EXPECT_EQ(t.text(find::byKey("ds-move-after-2")), QStringLiteral(u"\u2066\u22121\u2069"));
}

// Each known reason has its own word and the rest fall back to "Count". The match is
// case-sensitive: "sale" gives "Sale", while "Sale" gives "Count", as does an empty reason.
TEST(StockItemPage, MoveReasonWords) {
    const auto& l = moneytest::en();
    const std::vector<std::pair<const char*, QString>> cases{{"sale", "Sale"},     {"job", "Repair"},        {"purchase", "Purchase"},
                                                             {"return", "Return"}, {"back", "To supplier"},  {"open", "Opening"},
                                                             {"undo", "Taken back"}, {"count", "Count"},      {"Sale", "Count"},
                                                             {"", "Count"}};
    for (const auto& [reason, words] : cases) EXPECT_EQ(mer::moveReason(l, QString::fromLatin1(reason)), words) << reason;
}

TEST(StockItemPage, ALabourItemShowsTheMainCardAlone) {
    // The answer does carry a move, so the missing move row below is due to the labour kind and
    // not to a lack of data.
    Page v(R"({"id":7,"kind":"labor","name":"Oil change","price":5000,"active":false,"moves":[{"reason":"sale","qty":1,"after":0}]})");
    auto& t = v.r.t;
    EXPECT_EQ(t.text(find::byKey("ds-item-kind")), moneytest::en().dsKindLabor());
    EXPECT_TRUE(t.exists(find::byKey("ds-item-away")));
    for (const char* gone : {"ds-item-qty", "ds-item-min", "ds-item-labels", "ds-count-save", "ds-move-0"})
        EXPECT_FALSE(t.exists(find::byKey(gone))) << gone;
}

// Three shapes of "sold": with a min the suggestion shows, with sales but no min the few-sales
// words show, and with no sales at all neither does. The sold line itself stays in all three.
TEST(StockItemPage, SalesLines) {
    struct Case {
        const char* sold;
        bool suggest, few;
    };
    for (const Case& c : {Case{R"({"q30":1,"q90":4,"min":2})", true, false}, Case{R"({"q30":1,"q90":4})", false, true},
                          Case{R"({"q30":0,"q90":0})", false, false}}) {
        const QString answer = QStringLiteral(R"({"id":7,"name":"Belt","qty":3,"price":1,"sold":%1})").arg(QString::fromLatin1(c.sold));
        // The temporary byte array lives until the end of this statement, so the pointer is valid
        // for the whole constructor call.
        Page v(answer.toUtf8().constData());
        EXPECT_TRUE(v.r.t.exists(find::byKey("ds-item-sold"))) << c.sold;
        EXPECT_EQ(v.r.t.exists(find::byKey("ds-suggest")), c.suggest) << c.sold;
        EXPECT_EQ(v.r.t.exists(find::byKey("ds-few-sales")), c.few) << c.sold;
    }
}

TEST(StockItemPage, OpenedWithTheIdAloneWaitsForTheItemAndAFailedLoadShowsTheErrorCard) {
    moneytest::Rig r;
    r.route("GET /shop/items/7", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(404, moneytest::js(kRefused)); });
    // With no item handed over there is nothing to fall back on, so the failed load takes the
    // whole page and the edit button goes too.
    r.open(std::make_shared<mer::StockItemScreen>(mer::StockItemScreen::Args{.id = 7}));
    EXPECT_TRUE(r.t.exists(find::byKey("gw-retry")));
    EXPECT_FALSE(r.t.exists(find::byKey("ds-item-main")));
    EXPECT_FALSE(r.t.exists(find::byKey("ds-item-edit")));

    // With the list's copy the page keeps showing it, without the count card.
    moneytest::Rig w;
    w.route("GET /shop/items/7", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(500, moneytest::js(kRefused)); });
    // The copy is made from kFull and so holds moves, yet neither they nor the count card appear
    // until a load succeeds.
    w.open(std::make_shared<mer::StockItemScreen>(mer::StockItemScreen::Args{.id = 7, .item = itemOf(kFull)}));
    EXPECT_TRUE(w.t.exists(find::byKey("ds-item-main")));
    EXPECT_FALSE(w.t.exists(find::byKey("gw-retry")));
    EXPECT_FALSE(w.t.exists(find::byKey("ds-count-save")));
    EXPECT_FALSE(w.t.exists(find::byKey("ds-move-0")));
}

TEST(StockItemPage, ACountCorrectionSendsLatinDigitsAndKeepsTheTextsOnFailure) {
    Page v(kFull);
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    // The route below holds this by reference, so setting it to 200 later changes the answer
    // without routing again.
    int status = 422;
    v.r.route("POST /shop/items/7/count", [&status](const rt::HttpRequest&) {
        return status == 200 ? mtest::FakeAnswer::json(200, moneytest::js(R"({"id":7,"name":"Oil filter","qty":12,"price":9000})"))
                             : mtest::FakeAnswer::json(status, moneytest::js(kRefused));
    });
    // Blanks alone count as nothing written: the user is told to write a quantity and no request
    // leaves.
    t.enterText(find::byKey("ds-count-now"), "  ");
    t.tap(find::byKey("ds-count-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsWriteQty());
    EXPECT_TRUE(v.r.requests("POST /shop/items/7/count").empty());
    // What is no number is said under the field and not sent.
    t.enterText(find::byKey("ds-count-now"), "1.2.3");
    t.tap(find::byKey("ds-count-save"));
    t.pumpAndSettle();
    // Unlike the blank case, a malformed number is reported on the field itself.
    EXPECT_TRUE(t.errorText(find::byKey("ds-count-now")).has_value());
    EXPECT_TRUE(v.r.requests("POST /shop/items/7/count").empty());
    // The service checks a number and its refusal is shown.
    t.enterText(find::byKey("ds-count-now"), "3");
    t.tap(find::byKey("ds-count-save"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.requests("POST /shop/items/7/count").size(), 1u);
    // The count travels as a string, and with no reason typed the body has no "note" key at all.
    EXPECT_EQ(moneytest::bodyOf(v.r.requests("POST /shop/items/7/count")[0]), moneytest::js(R"({"now":"3"})"));
    EXPECT_EQ(t.snackText(), "The shop refused it.");

    t.enterText(find::byKey("ds-count-now"), "١٢");
    t.enterText(find::byKey("ds-count-why"), "  shelf recount ");
    t.tap(find::byKey("ds-count-save"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.requests("POST /shop/items/7/count").size(), 2u);
    // Arabic-Indic digits become "12" and the note loses its outer blanks, but only in the body.
    EXPECT_EQ(moneytest::bodyOf(v.r.requests("POST /shop/items/7/count")[1]), moneytest::js(R"({"now":"12","note":"shelf recount"})"));
    EXPECT_EQ(t.snackText(), "The shop refused it.");
    EXPECT_EQ(t.controller(find::byKey("ds-count-now"))->text(), "12");
    // The field still holds the blanks as typed, so trimming for the request must not write back
    // into the controller.
    EXPECT_EQ(t.controller(find::byKey("ds-count-why"))->text(), "  shelf recount ");

    status = 200;
    t.enterText(find::byKey("ds-count-why"), "");
    t.tap(find::byKey("ds-count-save"));
    t.pumpAndSettle();
    // An emptied reason is left out of the body, not sent as an empty string.
    EXPECT_EQ(moneytest::bodyOf(v.r.requests("POST /shop/items/7/count").back()), moneytest::js(R"({"now":"12"})"));
    EXPECT_EQ(t.snackText(), l.dsCounted());
    EXPECT_TRUE(t.controller(find::byKey("ds-count-now"))->text().isEmpty());
    // The GET route still answers -2, so 12 can only come from the answer to the count.
    EXPECT_EQ(t.text(find::byKey("ds-item-qty")), l.dsInStock("\u206612\u2069"));
}

TEST(StockItemPage, AnEditAnswersTheSavedItem) {
    Page v(kFull);
    auto& t = v.r.t;
    // The new price differs from the 9000 that both the copy and the GET route give, so seeing
    // 9500 proves that the page took the PUT answer.
    v.r.route("PUT /shop/items/7", moneytest::js(R"({"id":7,"name":"Oil filter XL","qty":-2,"price":9500})"));
    t.tap(find::byKey("ds-item-edit"));
    t.pumpAndSettle();
    // The form opens filled from the item on the page.
    EXPECT_EQ(t.controller(find::byKey("ds-f-name"))->text(), "Oil filter");
    t.enterText(find::byKey("ds-f-name"), "Oil filter XL");
    t.tap(find::byKey("ds-f-save"));
    t.pumpAndSettle();
    // A successful save closes the form, and the check after it reads the page underneath.
    EXPECT_FALSE(t.exists(find::byKey("ds-f-save")));
    EXPECT_EQ(t.text(find::byKey("ds-item-price")), mer::fmtMoney(9500, QStringLiteral("IQD")));
}

// ---- the form

struct Form {
    moneytest::Rig r;
    explicit Form(std::optional<mer::ShopItem> item = std::nullopt, bool mayCost = false) {
        // Signing in comes before the form is opened, so the rights are in place when it decides
        // whether to show the cost field.
        r.signInWorkshop(mayCost ? R"(["cost","sell"])" : R"(["sell"])");
        r.route("POST /shop/items", [](const rt::HttpRequest& q) {
            // The name is echoed from the request, so the saved message in the tests can only hold
            // the name as it was sent.
            return mtest::FakeAnswer::json(200, rt::Json{{"id", 9}, {"name", moneytest::bodyOf(q)["name"]}});
        });
        r.route("PUT /shop/items/7", moneytest::js(R"({"id":7,"name":"Saved"})"));
        r.open(std::make_shared<mer::StockItemForm>(mer::StockItemForm::Args{.item = std::move(item)}));
    }
};

// For a new part the form leaves out the active switch and the suggestion, and the cost field too
// as this user lacks the right to it.
TEST(StockItemForm, ANewPartSendsTheTypedTextsAndNullsForEmptyCodes) {
    Form v;
    auto& t = v.r.t;
    const auto& l = moneytest::en();
    EXPECT_FALSE(t.exists(find::byKey("ds-f-active")));
    EXPECT_FALSE(t.exists(find::byKey("ds-f-cost")));
    EXPECT_FALSE(t.exists(find::byKey("ds-f-suggest")));

    t.enterText(find::byKey("ds-f-name"), "   ");
    t.tap(find::byKey("ds-f-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsNeedName());
    EXPECT_TRUE(v.r.requests("POST /shop/items").empty());

    t.enterText(find::byKey("ds-f-name"), " Spark plug ");
    t.enterText(find::byKey("ds-f-brand"), "NGK");
    t.enterText(find::byKey("ds-f-qty"), "٤");
    // The second currency choice is USD, as the body below shows.
    t.tap(find::byKey("ds-f-currency-1"));
    t.pumpAndSettle();
    t.tap(find::byKey("ds-f-another"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.requests("POST /shop/items").size(), 1u);
    rt::Json sent = moneytest::bodyOf(v.r.requests("POST /shop/items")[0]);
    sent.erase("client_key");  // the desk's own key for a write sent once
    // Empty texts are not treated alike: barcode, sku, fits, place and wholesale go as null, while
    // price and min_qty go as "0". The typed quantity is sent in Latin digits, "4", and the name
    // without its outer blanks.
    EXPECT_EQ(sent,
              moneytest::js(R"({"kind":"part","name":"Spark plug","currency":"USD","barcode":null,"brand":"NGK","sku":null,"fits":null,
                                "place":null,"price":"0","wholesale":null,"min_qty":"0","qty":"4"})"));
    // Save and add another: the form is empty again, the currency stays.
    EXPECT_EQ(t.snackText(), l.dsSaved("Spark plug"));
    EXPECT_TRUE(t.controller(find::byKey("ds-f-name"))->text().isEmpty());
    EXPECT_TRUE(t.controller(find::byKey("ds-f-qty"))->text().isEmpty());
    EXPECT_TRUE(t.selected(find::byKey("ds-f-currency-1")).value());
    // The save button must be usable again, or a second item could not be added from the same
    // form.
    EXPECT_TRUE(t.enabled(find::byKey("ds-f-save")));
}

TEST(StockItemForm, LabourHidesPartFieldsButKeepsAndSendsTheLowMark) {
    Form v;
    auto& t = v.r.t;
    t.enterText(find::byKey("ds-f-name"), "Oil change");
    t.enterText(find::byKey("ds-f-qty"), "5");
    t.enterText(find::byKey("ds-f-min_qty"), "2");
    // Switching the kind hides the part fields without clearing them, which the switch back to a
    // part then proves by finding the 5 again.
    t.tap(find::byKey("ds-f-kind-1"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("ds-f-qty")));
    EXPECT_FALSE(t.exists(find::byKey("ds-f-min_qty")));
    t.tap(find::byKey("ds-f-kind-0"));
    t.pumpAndSettle();
    EXPECT_EQ(t.controller(find::byKey("ds-f-qty"))->text(), "5");
    t.tap(find::byKey("ds-f-kind-1"));
    t.pumpAndSettle();
    t.tap(find::byKey("ds-f-save"));
    t.pumpAndSettle();
    ASSERT_EQ(v.r.requests("POST /shop/items").size(), 1u);
    const rt::Json sent = moneytest::bodyOf(v.r.requests("POST /shop/items")[0]);
    EXPECT_EQ(sent["kind"], "labor");
    // The low mark is sent though its field is hidden, while the hidden quantity is left out of
    // the body.
    EXPECT_EQ(sent["min_qty"], "2");
    EXPECT_FALSE(sent.contains("qty"));
    EXPECT_FALSE(t.exists(find::byKey("ds-f-save")));  // closed
}

TEST(StockItemForm, AnEditFillsTheFieldsSendsClearedCodesAsNullAndTheCostOnlyWithTheRight) {
    // The same edit runs without and with the cost right, so the right must be the one cause of
    // the cost field and its key in the body.
    for (const bool may : {false, true}) {
        Form v(itemOf(kFull), may);
        auto& t = v.r.t;
        EXPECT_EQ(t.controller(find::byKey("ds-f-price"))->text(), "9000");
        EXPECT_EQ(t.controller(find::byKey("ds-f-min_qty"))->text(), "3");
        // An existing item has no quantity field here; on the item page the count goes through its
        // own request.
        EXPECT_FALSE(t.exists(find::byKey("ds-f-qty")));
        EXPECT_FALSE(t.exists(find::byKey("ds-f-another")));
        EXPECT_EQ(t.exists(find::byKey("ds-f-cost")), may);
        t.tap(find::byKey("ds-f-suggest"));
        t.pumpAndSettle();
        // Tapping the suggestion copies sold.min into the low mark, replacing 3 with 5 before the
        // save.
        EXPECT_EQ(t.controller(find::byKey("ds-f-min_qty"))->text(), "5");
        t.enterText(find::byKey("ds-f-barcode"), "");
        // kFull has no "active" and is read as active, so a single tap turns it off, and false is
        // sent.
        t.tap(find::byKey("ds-f-active"));
        t.pumpAndSettle();
        t.tap(find::byKey("ds-f-save"));
        t.pumpAndSettle();
        ASSERT_EQ(v.r.requests("PUT /shop/items/7").size(), 1u) << may;
        const rt::Json sent = moneytest::bodyOf(v.r.requests("PUT /shop/items/7")[0]);
        EXPECT_TRUE(sent["barcode"].is_null());
        EXPECT_EQ(sent["sku"], "OF-1");
        // Untouched figures go back as strings: the number 8000 in the answer is sent as "8000".
        EXPECT_EQ(sent["wholesale"], "8000");
        EXPECT_EQ(sent["min_qty"], "5");
        EXPECT_EQ(sent["active"], false);
        EXPECT_FALSE(sent.contains("qty"));
        EXPECT_EQ(sent.contains("cost"), may);
        if (may) EXPECT_EQ(sent["cost"], "6000");
    }
}

TEST(StockItemForm, ARefusedSaveKeepsTheFormReadyToSaveAgain) {
    Form v;
    auto& t = v.r.t;
    // Routing the path again replaces the accepting answer that Form set up.
    v.r.route("POST /shop/items", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(422, moneytest::js(kRefused)); });
    t.enterText(find::byKey("ds-f-name"), "Brake pad");
    // A letter stays as typed and is refused before anything is sent.
    t.enterText(find::byKey("ds-f-price"), "12x");
    t.tap(find::byKey("ds-f-save"));
    t.pumpAndSettle();
    // A bad number stops the save on the form's side, so the message is the app's own and not the
    // service's.
    EXPECT_EQ(t.snackText(), moneytest::en().validationNumber());
    EXPECT_EQ(t.controller(find::byKey("ds-f-price"))->text(), "12x");
    EXPECT_TRUE(v.r.requests("POST /shop/items").empty());
    t.enterText(find::byKey("ds-f-price"), "12");
    t.tap(find::byKey("ds-f-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), "The shop refused it.");
    EXPECT_EQ(t.controller(find::byKey("ds-f-name"))->text(), "Brake pad");
    EXPECT_EQ(t.controller(find::byKey("ds-f-price"))->text(), "12");
    // Both buttons must come back after the refusal, or the kept texts could not be sent again.
    EXPECT_TRUE(t.enabled(find::byKey("ds-f-save")));
    EXPECT_TRUE(t.enabled(find::byKey("ds-f-another")));
}

}  // namespace stock_item_cases
