// Part asks between workshops: the board as the service answers it, a new
// ask, a price sent on another workshop's ask, taking and closing.
#include "lib/ui/desk/stock/asks_screen.h"
#include "lib/ui/kit/controls.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>

namespace asks_screen_cases {

using namespace tk::testing;

// U+2066 opens a left-to-right isolate and U+2069 ends it. The screen puts them around amounts so
// that digits and currency keep their order inside Arabic text. They are part of the string, so an
// expected text without them would not compare equal.
const QString kLri = QStringLiteral("\u2066"), kPdi = QStringLiteral("\u2069");
// Builds the isolated form an amount has on screen: "0 IQD" becomes U+2066, "0 IQD", U+2069. The
// input is read as UTF-8.
QString ltr(const char* s) { return kLri + QString::fromUtf8(s) + kPdi; }

// One board with a different edge in nearly every entry. Ask 1 is open, with an offer that has no
// currency field and one whose currency is empty; ask 2 is open without offers; 3 is taken; 4 is
// closed. Among the others, 7 has this workshop's offer with a currency, 8 has one without, and 9
// has none. Tests address widgets by these ids, so changing an id or a status here changes what
// the keys below find.
const char* kBoard = R"({"sees":true,
  "mine":[
    {"id":1,"what":"Alternator","status":"open","car":"Corolla 2015","at":"2026-03-05","offers":[
      {"id":11,"shop":"Baghdad Parts","city":"Baghdad","price":0,"phone":"07701234567","note":"genuine"},
      {"id":12,"shop":"Erbil Auto","currency":"","price":150000}]},
    {"id":2,"what":"Mirror","status":"open","offers":[]},
    {"id":3,"what":"Belt","status":"taken","offers":[{"id":31,"shop":"Basra Shop","price":20,"currency":"USD","taken":true,"phone":"07801112222"}]},
    {"id":4,"what":"Horn","status":"closed","offers":[]}],
  "others":[
    {"id":7,"what":"Radiator","city":"Mosul","mine":{"price":12.50,"currency":"USD","note":"tomorrow"}},
    {"id":8,"what":"Pump","mine":{"price":25000}},
    {"id":9,"what":"Fan"}],
  "taken":[{"id":41,"what":"Starter","shop":"Kirkuk Garage","phone":"07709998888"}]})";

// Opens the asks page on a given board. The GET route is set before the page opens, because the
// tests read the board straight after construction. Reads and writes have separate routes, so a
// test has to set an answer for each write it expects to succeed.
struct Asks {
    moneytest::Rig r;
    explicit Asks(const char* board = kBoard) {
        r.route("GET /shop/parts-asks", moneytest::js(board));
        r.open(std::make_shared<mer::PartsAsksScreen>());
    }
    WidgetTester& t() { return r.t; }
    // Answers a write with a whole board, as the page expects. With the default board the page
    // looks the same after the write, so ask 2 is still open after it was closed; tests that use
    // this check the request and the message, not a changed status.
    void answerWrites(const char* line, const char* board = kBoard) { r.route(line, moneytest::js(board)); }
};

TEST(PartsAsksScreen, TheBoardAsAnswered) {
    Asks a;
    auto& t = a.t();
    const auto& l = moneytest::en();
    EXPECT_EQ(t.text(find::byKey("ds-ask-status-1")), l.dsAskOpen());
    // The strong pill marks an ask that is still open; the closed one further down must be drawn
    // without it.
    EXPECT_TRUE(t.widget<mer::Pill>(find::byKey("ds-ask-status-1")).args.strong);
    EXPECT_EQ(t.text(find::byKey("ds-ask-status-3")), l.dsAskTaken());
    EXPECT_EQ(t.text(find::byKey("ds-ask-status-4")), l.dsAskClosed());
    EXPECT_FALSE(t.widget<mer::Pill>(find::byKey("ds-ask-status-4")).args.strong);
    // A price of 0 still shows; an empty currency reads as the dinar.
    EXPECT_EQ(t.text(find::byKey("ds-offer-price-of-11")), ltr("0 IQD"));
    // Offer 12 has an empty currency string where offer 11 has no such field at all; both end up
    // as dinars. The amount is also grouped by thousands, 150000 to 150,000.
    EXPECT_EQ(t.text(find::byKey("ds-offer-price-of-12")), ltr("150,000 IQD"));
    // An offer that is not taken never shows its phone; a taken one does.
    EXPECT_FALSE(t.exists(find::byKey("ds-offer-call-11")));
    // Offer 11 has a phone number in the board as well, so its missing call button comes from the
    // offer not being taken and not from a lack of data.
    EXPECT_TRUE(t.exists(find::byKey("ds-offer-call-31")));
    // Open asks: take and close; an open ask without offers says so.
    EXPECT_TRUE(t.exists(find::byKey("ds-take-11")));
    EXPECT_TRUE(t.exists(find::byKey("ds-close-1")));
    EXPECT_TRUE(t.exists(find::byKey("ds-no-offers-2")));
    EXPECT_TRUE(t.exists(find::byKey("ds-close-2")));
    // Ask 1 has two offers, so the note about no offers must be absent here while ask 2 shows it.
    EXPECT_FALSE(t.exists(find::byKey("ds-no-offers-1")));
    // Asks no longer open: no buttons, no "No prices yet."
    for (const char* key : {"ds-take-31", "ds-close-3", "ds-close-4", "ds-no-offers-4"}) EXPECT_FALSE(t.exists(find::byKey(key))) << key;
    // This board has "sees" true and a filled "others" list, so neither the locked note nor the
    // empty note has a reason to appear.
    EXPECT_FALSE(t.exists(find::byKey("ds-asks-locked")));
    EXPECT_FALSE(t.exists(find::byKey("ds-no-others")));
    EXPECT_TRUE(t.exists(find::byKey("ds-taken-41")));
    // Fields of another ask start from this workshop's own offer.
    EXPECT_EQ(t.controller(find::byKey("ds-offer-price-7"))->text(), "12.5");
    // An own offer without a currency still fills its price. The field holds the plain number,
    // 25000 and not 25,000, unlike the offer prices shown as text.
    EXPECT_EQ(t.controller(find::byKey("ds-offer-price-8"))->text(), "25000");
    EXPECT_EQ(t.controller(find::byKey("ds-offer-price-9"))->text(), "");
    EXPECT_EQ(t.controller(find::byKey("ds-offer-note-7"))->text(), "tomorrow");
    // The button's words depend on whether this workshop already has an offer on that ask: 7 has
    // one, 9 does not.
    EXPECT_EQ(t.text(find::byKey("ds-offer-send-7")), l.dsChangeOffer());
    EXPECT_EQ(t.text(find::byKey("ds-offer-send-9")), l.dsMakeOffer());
}

TEST(PartsAsksScreen, LockedOrEmptyOthers) {
    {
        // The list is empty in this board too, yet only the locked note shows: a workshop that may
        // not see the others is not told that there are none.
        Asks a(R"({"sees":false,"others":[]})");
        EXPECT_TRUE(a.t().exists(find::byKey("ds-asks-locked")));
        EXPECT_FALSE(a.t().exists(find::byKey("ds-no-others")));
    }
    {
        // The bare number 5 is not an ask, and ask 6 has neither status nor offers. The page must
        // get past the first and still draw the second.
        Asks a(R"({"sees":true,"mine":[5,{"id":6,"what":"Cap"}],"others":[]})");
        EXPECT_TRUE(a.t().exists(find::byKey("ds-no-others")));
        EXPECT_TRUE(a.t().exists(find::byKey("ds-ask-6")));
    }
}

TEST(PartsAsksScreen, ANewAskIsTrimmedAndEmptiesTheFormOnlyWhenSent) {
    Asks a;
    auto& t = a.t();
    const auto& l = moneytest::en();
    // Spaces alone count as empty once trimmed, so the form is refused on the page and no request
    // goes out.
    t.enterText(find::byKey("ds-ask-what"), "   ");
    t.tap(find::byKey("ds-ask-send"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsAskWhatNeeded());
    EXPECT_TRUE(a.r.requests("POST /shop/parts-asks").empty());

    // A 503 makes the first send fail after the form has passed its own check, which is the case
    // where the typed text must survive.
    a.r.route("POST /shop/parts-asks", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(503, moneytest::js("{}")); });
    t.enterText(find::byKey("ds-ask-what"), " Headlight ");
    t.enterText(find::byKey("ds-ask-car"), "  ");
    t.enterText(find::byKey("ds-ask-note"), " left side ");
    t.tap(find::byKey("ds-ask-send"));
    t.pumpAndSettle();
    ASSERT_EQ(a.r.requests("POST /shop/parts-asks").size(), 1u);
    EXPECT_TRUE(t.snackShown());
    EXPECT_EQ(t.controller(find::byKey("ds-ask-what"))->text(), " Headlight ");  // kept after a failure

    // Only the service's answer changes here. Nothing is typed again, so the second request can
    // carry the values only if the form kept them.
    a.answerWrites("POST /shop/parts-asks");
    t.tap(find::byKey("ds-ask-send"));
    t.pumpAndSettle();
    const auto& sent = a.r.requests("POST /shop/parts-asks");
    // An assertion that stops the test, because the next line reads sent[1].
    ASSERT_EQ(sent.size(), 2u);
    const rt::Json body = moneytest::bodyOf(sent[1]);
    EXPECT_EQ(body["what"].get<std::string>(), "Headlight");
    EXPECT_EQ(body["note"].get<std::string>(), "left side");
    // The car field held two spaces. A blank optional field is left out of the body altogether
    // instead of going as an empty string.
    EXPECT_FALSE(body.contains("car"));
    EXPECT_EQ(t.snackText(), l.dsAsked());
    for (const char* key : {"ds-ask-what", "ds-ask-car", "ds-ask-note"}) EXPECT_EQ(t.controller(find::byKey(key))->text(), "") << key;
}

TEST(PartsAsksScreen, APriceGoesAsTypedInLatinDigitsAndKeepsItsCurrencyAcrossRefreshes) {
    Asks a;
    auto& t = a.t();
    const auto& l = moneytest::en();
    // Both an empty field and one with only spaces ask for a price, and the check after the loop
    // shows that neither reached the service.
    for (const char* blank : {"", "  "}) {
        t.enterText(find::byKey("ds-offer-price-9"), QString::fromUtf8(blank));
        t.tap(find::byKey("ds-offer-send-9"));
        t.pumpAndSettle();
        EXPECT_EQ(t.snackText(), l.dsWritePrice()) << blank;
    }
    EXPECT_TRUE(a.r.requests("POST /shop/parts-asks/9/offer").empty());
    // The service checks the price; its refusal is what the user reads.
    a.r.route("POST /shop/parts-asks/9/offer", [](const rt::HttpRequest&) {
        // The code "shop_says" marks a message meant for the user, so the page shows this sentence
        // word for word instead of a general error text.
        return mtest::FakeAnswer::json(422, moneytest::js(R"({"error":{"code":"shop_says","message":"Write the price as a number."}})"));
    });
    // A letter stays as typed and is refused, nothing sent; the price goes as
    // the amount rule reads it.
    t.enterText(find::byKey("ds-offer-price-9"), "12x");
    t.tap(find::byKey("ds-offer-send-9"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.dsWritePrice());
    EXPECT_EQ(t.controller(find::byKey("ds-offer-price-9"))->text(), "12x");
    EXPECT_TRUE(a.r.requests("POST /shop/parts-asks/9/offer").empty());
    t.enterText(find::byKey("ds-offer-price-9"), "12");
    t.tap(find::byKey("ds-offer-send-9"));
    t.pumpAndSettle();
    ASSERT_EQ(a.r.requests("POST /shop/parts-asks/9/offer").size(), 1u);
    // The price travels as a JSON string, not as a number; reading it as a string here holds the
    // page to that.
    EXPECT_EQ(moneytest::bodyOf(a.r.requests("POST /shop/parts-asks/9/offer")[0])["price"].get<std::string>(), "12");
    EXPECT_EQ(t.snackText(), "Write the price as a number.");
    EXPECT_EQ(t.controller(find::byKey("ds-offer-price-9"))->text(), "12");
    a.answerWrites("POST /shop/parts-asks/9/offer");

    // Picks the second entry of the currency list, since the items are counted from 0. The choice
    // is made after a refused send and before the successful one, so it has to last through the
    // board that comes back.
    t.tap(find::byKey("ds-offer-cur-9"));
    t.pumpAndSettle();
    t.tap(find::byKey("dropdown-item-1"));  // USD
    t.pumpAndSettle();
    // Arabic digits with the Arabic decimal sign and a space at each end. The request must hold
    // "12.5", while the field keeps its spaces and changes only the digits and the sign.
    t.enterText(find::byKey("ds-offer-price-9"), QString::fromUtf8(" ١٢٫٥ "));
    t.enterText(find::byKey("ds-offer-note-9"), "  ");
    t.tap(find::byKey("ds-offer-send-9"));
    t.pumpAndSettle();
    const auto& sent = a.r.requests("POST /shop/parts-asks/9/offer");
    ASSERT_EQ(sent.size(), 2u);
    const rt::Json body = moneytest::bodyOf(sent[1]);
    EXPECT_EQ(QString::fromStdString(body["price"].get<std::string>()), QStringLiteral("12.5"));  // as the amount rule reads it
    EXPECT_EQ(body["currency"].get<std::string>(), "USD");
    EXPECT_FALSE(body.contains("note"));
    EXPECT_EQ(t.snackText(), l.dsOfferSent());
    // The answered board replaced the old one; the card kept what was chosen.
    EXPECT_EQ(t.text(find::byKey("ds-offer-cur-9")), l.dsUsd());
    // The board that came back has no own offer on ask 9, so neither the dollars nor this price
    // can come from the answer; they are what the card itself held on to.
    EXPECT_EQ(t.controller(find::byKey("ds-offer-price-9"))->text(), QStringLiteral(" 12.5 "));  // Latin digits, the rest as typed
}

TEST(PartsAsksScreen, TakingAndClosingAskFirst) {
    Asks a;
    auto& t = a.t();
    const auto& l = moneytest::en();
    a.answerWrites("POST /shop/parts-asks/1/take/12");
    a.answerWrites("POST /shop/parts-asks/2/close");
    t.tap(find::byKey("ds-take-12"));
    t.pumpAndSettle();
    // The shop's name stands in U+2068, an isolate that takes its direction from the first strong
    // letter, since a name can be Arabic or Latin. The price stands in the left-to-right one. The
    // question names both, so the user sees which of the two offers is being taken.
    EXPECT_TRUE(t.exists(find::text(l.dsTakeSure("\u2068Erbil Auto\u2069", ltr("150,000 IQD")))));
    t.tap(find::byKey("confirm-no"));
    t.pumpAndSettle();
    // Answering no must leave the offer alone; the second tap then opens the question afresh.
    EXPECT_TRUE(a.r.requests("POST /shop/parts-asks/1/take/12").empty());
    t.tap(find::byKey("ds-take-12"));
    t.pumpAndSettle();
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    // Exactly one request, although the button was tapped twice: only the confirmed tap counts.
    EXPECT_EQ(a.r.requests("POST /shop/parts-asks/1/take/12").size(), 1u);
    EXPECT_EQ(t.snackText(), l.dsOfferTaken());

    t.tap(find::byKey("ds-close-2"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(l.dsCloseSure())));
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    EXPECT_EQ(a.r.requests("POST /shop/parts-asks/2/close").size(), 1u);
}

}  // namespace asks_screen_cases
