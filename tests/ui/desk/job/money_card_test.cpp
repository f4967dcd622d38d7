// The job's money card: its rows and colours, the buttons by state and
// rights, taking money (the suggested amount, the first account, the bill
// call and a fresh read of the job), the discount, and the bill sheet.
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/look.h"
#include "tests/ui/desk/job/job_rig.h"

#include <gtest/gtest.h>

namespace money_card_test {

using namespace tk::testing;
using djtest::js;

const char* kCard = "GET /shop/jobs/5/card";
// U+2066 and U+2069 are the Unicode left-to-right isolate and its closing mark. The card wraps its
// amounts in them so that digits and currency keep their order inside right-to-left text, and an
// expected string without both marks will not match.
const QChar kLri(0x2066), kPdi(0x2069);

// Pastes raw JSON together: `money` must be a whole object, and `extra` goes straight after it, so
// it has to begin with a comma. The delivered and cancelled cases repeat "open" and "status"
// through `extra` and so rely on the parser letting the later key win.
std::string job(const char* money, const char* extra = "") {
    return std::string(R"({"id": 5, "no": "J-5", "status": "working", "open": true, "currency": "IQD",
        "lines": [{"id": 1, "name": "Pads", "qty": 1, "price": 1500, "total": 1500}], "money": )") + money + extra + "}";
}

// Opens the job page on one card answer. The rights and the card route have to be in place before
// the page is shown, because showing it reads the card at once.
struct Money {
    djtest::Rig r;
    explicit Money(const std::string& answer, std::vector<const char*> may = {"jobs", "money"}) {
        r.start(std::move(may));
        r.route(kCard, mtest::FakeAnswer::json(200, js(answer.c_str())));
        r.show(mer::routePage(mer::PlaceJobPage{.id = 5}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // Text 0 inside a row is its label and text 1 its amount, so a row that gains another text
    // before the amount breaks this lookup.
    QString rowValue(const char* key) { return t().text(find::descendant(find::byKey(QString::fromLatin1(key)), find::byType<tk::Text>()).at(1)); }
};

TEST(JobMoneyCard, RowsAndColours) {
    const auto& l = djtest::en();
    {
        // Part paid: 20,000 − 19,750 leaves 250. The payment names no account, and nothing has
        // been agreed yet.
        Money s(job(R"({"discount": 5000, "total": 20000, "paid": 19750, "left": 250, "profit": 4000,
            "balance": {"IQD": 250, "USD": -5}, "payments": [{"day": "2026-03-05", "amount": 19750}]})"));
        // The minus is U+2212, not a hyphen, and stands before the isolate rather than inside it.
        EXPECT_TRUE(s.t().exists(find::text(QStringLiteral("\u2212 ") + kLri + QStringLiteral("5,000 IQD") + kPdi)));
        EXPECT_EQ(s.rowValue("dj-total"), kLri + QStringLiteral("20,000 IQD") + kPdi);
        // Anything still owed, here 250, is painted in the theme's error colour; the next block
        // has 0 left and gets the accent colour instead.
        const auto& left = s.t().widget<tk::Text>(find::descendant(find::byKey("dj-left"), find::byType<tk::Text>()).at(1));
        EXPECT_EQ(left.args.style.color, tk::Theme::of(s.t().first(find::byKey("dj-left"))).colorScheme.error);
        // A payment without an account is listed as cash.
        EXPECT_TRUE(s.t().exists(find::textContaining(l.doAccCash() + QStringLiteral(" · ") + kLri + QStringLiteral("19,750 IQD"))));
        // With no "agreedAt" in the answer the agreement line holds the hint to ask the customer.
        EXPECT_EQ(s.t().text(find::byKey("dj-agreement")), l.djAskHint());
    }
    {
        // Paid in full and agreed at 18,000: the total of 20,000 is 2,000 above it, which the card
        // says in a line of its own.
        Money s(job(R"({"total": 20000, "paid": 20000, "left": 0, "agreedAt": "2026-03-05T10:00:00Z", "agreedBy": "Ali",
            "agreedTotal": 18000, "aboveAgreed": 2000})"));
        EXPECT_FALSE(s.t().exists(find::text(l.djDiscount()).at(1)));  // the button only, no row
        const auto& left = s.t().widget<tk::Text>(find::descendant(find::byKey("dj-left"), find::byType<tk::Text>()).at(1));
        EXPECT_EQ(left.args.style.color, mer::MerLook::of(s.t().first(find::byKey("dj-left"))).accent());
        EXPECT_EQ(s.t().text(find::byKey("dj-agreement")), l.djAgreed(QStringLiteral("Ali"), kLri + QStringLiteral("18,000 IQD") + kPdi));
        EXPECT_TRUE(s.t().exists(find::text(l.djAboveAgreed(kLri + QStringLiteral("2,000 IQD") + kPdi))));
    }
    {
        // An answer without "money" hides the pay button, although the job is open and the user
        // holds both rights.
        Money s(R"({"id": 5, "status": "working", "open": true})");
        EXPECT_FALSE(s.t().exists(find::byKey("dj-pay")));
    }
}

TEST(JobMoneyCard, ButtonsByStateAndRights) {
    struct Case {
        const char* what;
        std::string answer;
        std::vector<const char*> may;
        std::vector<const char*> shown;
    };
    // Asking for agreement needs the "jobs" right, while "money" alone is enough for the other
    // three buttons. Delivery takes away the discount and the asking but still lets money be taken
    // and the bill be sent; a cancelled job keeps none of the four.
    const std::vector<Case> cases{
        {"open", job(R"({"left": 1})"), {"jobs"}, {"dj-pay", "dj-discount", "dj-ask", "dj-bill"}},
        {"no right to ask", job(R"({"left": 1})"), {"money"}, {"dj-pay", "dj-discount", "dj-bill"}},
        {"delivered", job(R"({"left": 1})", R"(, "open": false, "status": "delivered")"), {"jobs"}, {"dj-pay", "dj-bill"}},
        {"cancelled", job(R"({"left": 1})", R"(, "open": false, "status": "cancelled")"), {"jobs"}, {}},
    };
    for (const Case& c : cases) {
        // A new page for each case, since rights are fixed when the rig starts.
        Money s(c.answer, c.may);
        for (const char* key : {"dj-pay", "dj-discount", "dj-ask", "dj-bill"}) {
            // Compared as std::string, because == on two const char* would compare addresses and
            // not the text.
            const bool expected = std::find_if(c.shown.begin(), c.shown.end(), [&](const char* k) { return std::string(k) == key; }) != c.shown.end();
            EXPECT_EQ(s.t().exists(find::byKey(key)), expected) << c.what << " " << key;
        }
    }
}

TEST(JobMoneyCard, TakingMoneyAndTheDiscountReadTheJobAgain) {
    const auto& l = djtest::en();
    Money s(job(R"({"discount": 0, "total": 1500, "left": 1500, "accounts": ["card", "cash"]})"));
    // The pay answer carries no money block, so the new balance can come from nothing but a second
    // read of the card.
    s.r.route("POST /shop/docs/5/pay", mtest::FakeAnswer::json(200, js(R"({"id": 5, "kind": "job"})")));
    s.t().tap(find::byKey("dj-pay"));
    s.t().pumpAndSettle();
    // The suggestion is what is left, as bare digits: "1500", not "1,500 IQD".
    EXPECT_EQ(s.t().controller(find::byKey("dj-pay-amount-field"))->text(), QStringLiteral("1500"));
    // "card" comes first in the job's "accounts", so it is the one selected beforehand.
    EXPECT_EQ(s.t().selected(find::byKey("dj-acc-card")), true);
    // An empty amount is refused with a message and the sheet stays open. Nothing is sent, which
    // the count of one pay request further down confirms.
    s.t().enterText(find::byKey("dj-pay-amount-field"), "");
    s.t().tap(find::byKey("dj-pay-ok"));
    s.t().pumpAndSettle();
    EXPECT_EQ(s.t().snackText(), l.djAmountNeeded());
    // Arabic-Indic digits for 1000; they must go out as the plain string "1000".
    s.t().enterText(find::byKey("dj-pay-amount-field"), QString::fromUtf8("١٠٠٠"));
    s.t().tap(find::byKey("dj-acc-cash"));
    s.t().pump();
    // Swapped before the press, so that the read after the payment already finds 1,500 − 1,000 =
    // 500 left.
    s.r.route(kCard, mtest::FakeAnswer::json(200, js(job(R"({"total": 1500, "paid": 1000, "left": 500})").c_str())));
    s.t().tap(find::byKey("dj-pay-ok"));
    s.t().pumpAndSettle();
    ASSERT_EQ(s.r.requests("POST /shop/docs/5/pay").size(), 1u);
    EXPECT_EQ(djtest::sentBody(s.r.requests("POST /shop/docs/5/pay")[0]), js(R"({"amount": "1000", "account": "cash"})"));
    // One read when the page opened and one after the payment.
    EXPECT_EQ(s.r.requests(kCard).size(), 2u);
    EXPECT_EQ(s.rowValue("dj-left"), kLri + QStringLiteral("500 IQD") + kPdi);
    EXPECT_EQ(s.t().snackText(), l.doSaved());

    s.r.route("POST /shop/docs/5/discount", mtest::FakeAnswer::json(200, js(R"({"id": 5})")));
    s.t().tap(find::byKey("dj-discount"));
    s.t().pumpAndSettle();
    // Unlike the payment, an empty discount is accepted and sent as "0", which is how a discount
    // is taken off again.
    s.t().enterText(find::byKey("dj-text-field"), "");
    s.t().tap(find::byKey("dj-text-ok"));
    s.t().pumpAndSettle();
    ASSERT_EQ(s.r.requests("POST /shop/docs/5/discount").size(), 1u);
    EXPECT_EQ(djtest::sentBody(s.r.requests("POST /shop/docs/5/discount")[0]), js(R"({"discount": "0"})"));
}

TEST(JobMoneyCard, BillSheetOffersWhatTheJobAllows) {
    const auto& l = djtest::en();
    {
        // The bill address brings the share and copy buttons. The WhatsApp button is missing
        // because the link's host is not wa.me; the second block has a wa.me link and gets the
        // button.
        Money s(job(R"({"left": 1})", R"(, "billUrl": "https://mervane.example/b/xyz", "message": {"text": "Your bill", "whatsapp": "https://evil.example/x"})"));
        s.t().tap(find::byKey("dj-bill"));
        s.t().pumpAndSettle();
        EXPECT_FALSE(s.t().exists(find::byKey("dj-bill-wa")));
        EXPECT_TRUE(s.t().exists(find::byKey("dj-bill-print")));
        s.t().tap(find::byKey("dj-bill-share"));
        s.t().pumpAndSettle();
        ASSERT_FALSE(s.r.fakes->share->texts.empty());
        // Sharing hands over the message text, whereas copying below puts the bare bill address on
        // the clipboard.
        EXPECT_EQ(s.r.fakes->share->texts.back(), QStringLiteral("Your bill"));
        // The sheet is opened afresh for the copy button.
        s.t().tap(find::byKey("dj-bill"));
        s.t().pumpAndSettle();
        s.t().tap(find::byKey("dj-bill-copy"));
        s.t().pumpAndSettle();
        EXPECT_EQ(s.r.fakes->clipboard->text(), QStringLiteral("https://mervane.example/b/xyz"));
        EXPECT_EQ(s.t().snackText(), l.djCopied());
    }
    {
        // No "billUrl" here, so sharing is not offered, yet printing still is: it goes through the
        // web desk and not through the bill's address.
        Money s(job(R"({"left": 1})", R"(, "message": {"text": "Hi", "whatsapp": "https://wa.me/9647701234567?text=Hi"})"));
        s.r.route("POST /me/web-handoff", mtest::FakeAnswer::json(200, js(R"({"url": "https://desk.mervane.example/h/1"})")));
        s.t().tap(find::byKey("dj-bill"));
        s.t().pumpAndSettle();
        EXPECT_TRUE(s.t().exists(find::byKey("dj-bill-wa")));
        EXPECT_FALSE(s.t().exists(find::byKey("dj-bill-share")));
        s.t().tap(find::byKey("dj-bill-print"));
        s.t().pumpAndSettle();
        ASSERT_EQ(s.r.requests("POST /me/web-handoff").size(), 1u);
        // The job's id serves as the document's id in the path that the web desk is asked to open.
        EXPECT_EQ(djtest::bodyOf(s.r.requests("POST /me/web-handoff")[0])["to"], "desk/docs/5/print");
    }
}

}  // namespace money_card_test
