// The bill page: its rows and actions from the bill's flags, taking or paying
// out money, cancelling, and giving goods back through the return sheet.
#include "lib/ui/desk/money/doc_page.h"
#include "lib/ui/desk/money/give_back.h"
#include "tests/ui/desk/desk_money_rig.h"

#include <gtest/gtest.h>

namespace doc_page_cases {

using namespace tk::testing;

// The left-to-right isolate and the mark that ends it. The page wraps numbers and amounts in this
// pair so they read correctly inside right-to-left text, so expected strings need the same
// invisible marks or the comparison fails.
const QString kLri = QStringLiteral("\u2066"), kPdi = QStringLiteral("\u2069");
QString ltr(const QString& s) { return kLri + s + kPdi; }

std::string bill(const char* extra) {
    return std::string(R"({"id":21,"no":"S-21","kind":"sale","status":"open","currency":"USD","total":40.5,"paid":30,"left":10.5,
      "accounts":["card","cash"],"lines":[{"id":1,"name":"Pads","qty":2.0,"total":30},{"id":2,"name":"Oil","qty":1.5,"total":10.5},
      {"id":3,"name":"Rag","qty":3}])") + extra + "}";
}

// The bill page opened over the rig's home page. The route captures `this`, so a Page has to stay
// where it was built. `answer` and `status` are read at each request, not when the route is made.
struct Page {
    moneytest::Rig r;
    std::string answer;
    int status = 200;
    explicit Page(std::string a, std::optional<mer::DeskDoc> handed = std::nullopt, int code = 200) : answer(std::move(a)), status(code) {
        // Set before open(), because the page asks for its bill as soon as it is shown.
        r.route("GET /shop/docs/21", [this](const rt::HttpRequest&) { return mtest::FakeAnswer::json(status, moneytest::js(answer.c_str())); });
        r.open(std::make_shared<mer::DeskDocScreen>(mer::DeskDocScreen::Args{.id = 21, .doc = std::move(handed)}));
    }
    WidgetTester& t() { return r.t; }
    // A row holds its label as the first text and its amount as the second, hence index 1.
    QString amountOf(const char* key) { return t().text(find::descendant(find::byKey(QString::fromLatin1(key)), find::byType<tk::Text>()).at(1)); }
    // Reads the colour set on the amount's own text style; empty when the style sets none.
    std::optional<tk::Color> colourOf(const char* key) {
        return t().widget<tk::Text>(find::descendant(find::byKey(QString::fromLatin1(key)), find::byType<tk::Text>()).at(1)).args.style.color;
    }
};

TEST(DeskDocScreen, MoneyRowsInTheBillsCurrency) {
    // A discount of 0 and a profit the bill does not carry both leave their rows out. The payment
    // names no account, and the return made from this bill is itself cancelled.
    Page p(bill(R"(,"discount":0,"payments":[{"day":"2026-03-05","amount":30}],
        "after":[{"id":30,"no":"R-30","kind":"return","status":"cancelled","total":5}])"));
    auto& t = p.t();
    const auto& l = moneytest::en();
    EXPECT_EQ(t.text(find::byKey("dj-doc-title")), l.djKindSale() + " " + ltr("S-21"));
    // The quantity arrives as 2.0 and shows as 2, while 1.5 keeps its fraction. Names sit in a
    // first-strong isolate (U+2068), as their direction is not known beforehand.
    EXPECT_EQ(t.text(find::descendant(find::byKey("dj-doc-line-1"), find::byType<tk::Text>()).first()), "\u2068Pads\u2069 × " + ltr("2"));
    EXPECT_EQ(t.text(find::descendant(find::byKey("dj-doc-line-2"), find::byType<tk::Text>()).first()), "\u2068Oil\u2069 × " + ltr("1.5"));
    EXPECT_EQ(p.amountOf("dj-doc-line-1"), ltr("30 USD"));
    // A line without a total shows a dash, not an amount of 0.
    EXPECT_EQ(p.amountOf("dj-doc-line-3"), QStringLiteral("—"));
    EXPECT_FALSE(t.exists(find::byKey("dj-doc-discount")));
    EXPECT_FALSE(t.exists(find::byKey("dj-doc-profit")));
    EXPECT_EQ(p.amountOf("dj-doc-total"), ltr("40.5 USD"));
    EXPECT_EQ(p.amountOf("dj-doc-left"), ltr("10.5 USD"));
    // Money still owed is drawn in the theme's error colour.
    EXPECT_EQ(p.colourOf("dj-doc-left"), tk::Theme::of(t.first(find::byKey("dj-doc-left"))).colorScheme.error);
    // Only the end of the row is compared, which leaves the wording of the day out of the test.
    EXPECT_TRUE(t.text(find::byKey("dj-doc-payment-0")).endsWith(" · " + l.doAccCash() + " · " + ltr("30 USD")));  // no account: cash
    EXPECT_TRUE(t.exists(find::text(l.djKindReturn() + " " + ltr("R-30") + " · " + l.djCancelled())));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("dj-doc-after-30"), find::text(ltr("5 USD")))));
    EXPECT_TRUE(t.exists(find::byKey("dj-doc-walk-in")));
    EXPECT_EQ(t.text(find::byKey("dj-doc-pay")), l.djTakeMoney());
}

TEST(DeskDocScreen, TheHeadLinksToTheContactAndTheBillItCameFrom) {
    Page p(bill(R"(,"discount":2.5,"contact":{"id":5,"name":"Ali","phone":"07701234567"},"ref":{"id":9,"kind":"job","no":"J-9"},
        "supplierNo":"INV-1","note":"Boxed")"));
    auto& t = p.t();
    const auto& l = moneytest::en();
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("dj-doc-contact"), find::text("\u2068Ali\u2069 · " + ltr("07701234567")))));
    EXPECT_EQ(t.text(find::byKey("dj-doc-ref")), l.djFromDoc(ltr("J-9")));
    EXPECT_EQ(t.text(find::byKey("dj-doc-supplier-no")), l.djSupplierNo() + ": " + ltr("INV-1"));
    // The amount is isolated by itself and again together with its sign, a true minus (U+2212) and
    // not a hyphen.
    EXPECT_EQ(p.amountOf("dj-doc-discount"), ltr(QStringLiteral("\u2212 ") + ltr("2.5 USD")));
    EXPECT_FALSE(t.exists(find::byKey("dj-doc-walk-in")));
    // The contact's page loads when it opens, so its route must be there before the tap.
    p.r.route("GET /shop/contacts/5", moneytest::js(R"({"id":5,"name":"Ali"})"));
    t.tap(find::byKey("dj-doc-contact"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().back(), "DeskPersonScreen");
    t.back();
    t.pumpAndSettle();
    // The bill came from a job: its page is the job page.
    p.r.route("GET /shop/jobs/9/card", moneytest::js(R"({"id":9,"no":"J-9","status":"delivered"})"));
    t.tap(find::byKey("dj-doc-ref"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().back(), "PlaceJobScreen");
}

// Each row adds keys to the owing sale and lists the buttons that must show; the loop checks that
// the other ones are absent too.
TEST(DeskDocScreen, ActionsFollowTheBillsFlags) {
    struct Case {
        const char* what;
        const char* extra;
        std::vector<const char*> shown;
    };
    // A job's bill offers neither paying nor returning, even with 10.5 left and mayReturn set. A
    // cancelled bill loses its pay and bill buttons but still follows mayReturn and mayCancel.
    const std::vector<Case> cases{
        {"owing sale", R"(,"mayReturn":true,"mayCancel":true)", {"dj-doc-pay", "dj-doc-bill", "dj-doc-back", "dj-doc-cancel"}},
        {"left absent", R"(,"left":null,"mayReturn":true)", {"dj-doc-bill", "dj-doc-back"}},
        {"left 0", R"(,"left":0)", {"dj-doc-bill"}},
        {"cancelled", R"(,"status":"cancelled","mayReturn":true,"mayCancel":true)", {"dj-doc-back", "dj-doc-cancel"}},
        {"job's bill", R"(,"job":true,"mayReturn":true,"mayCancel":true)", {"dj-doc-cancel", "dj-doc-job"}},
        {"job's bill, no cancel", R"(,"job":true)", {"dj-doc-job"}},
    };
    for (const Case& c : cases) {
        // A later key wins in the answer, so the extras override the bill's own.
        std::string answer = bill("");
        // Takes off the closing brace so the extras can follow. With `,"left":0` the object then
        // holds "left" twice, 10.5 and 0, and reads as 0.
        answer.pop_back();
        answer += std::string(c.extra) + "}";
        Page p(answer);
        for (const char* key : {"dj-doc-pay", "dj-doc-bill", "dj-doc-back", "dj-doc-cancel", "dj-doc-job", "dj-doc-cancelled"}) {
            // Compares as strings, since comparing two char pointers would compare addresses.
            bool expected = std::find_if(c.shown.begin(), c.shown.end(), [&](const char* k) { return std::string(k) == key; }) != c.shown.end();
            // The cancelled mark is not in the `shown` lists; it is expected for the row whose
            // `what` is exactly "cancelled", so renaming that row changes the check.
            if (std::string(key) == "dj-doc-cancelled") expected = std::string(c.what) == "cancelled";
            EXPECT_EQ(p.t().exists(find::byKey(key)), expected) << c.what << " " << key;
        }
    }
    // A bill with nothing left keeps the row but not the error colour.
    Page zero(bill(R"(,"left":0)"));
    EXPECT_NE(zero.colourOf("dj-doc-left"), tk::Theme::of(zero.t().first(find::byKey("dj-doc-left"))).colorScheme.error);
}

TEST(DeskDocScreen, PayingOutSuggestsWhatIsLeftAndShowsTheAnsweredBill) {
    Page p(bill(R"(,"moneyOut":true)"));
    auto& t = p.t();
    const auto& l = moneytest::en();
    // Only the answer to the payment says 40.5 paid and 0 left; the GET route still answers 30 and
    // 10.5. The last checks therefore hold only if the page shows the bill the payment returned.
    p.r.route("POST /shop/docs/21/pay", moneytest::js(bill(R"(,"paid":40.5,"left":0,"payments":[{"day":"2026-03-05","account":"card","amount":10.5}])").c_str()));
    EXPECT_EQ(t.text(find::byKey("dj-doc-pay")), l.djGiveMoney());
    t.tap(find::byKey("dj-doc-pay"));
    t.pumpAndSettle();
    EXPECT_EQ(t.controller(find::byKey("dj-pay-amount-field"))->text(), "10.5");
    EXPECT_TRUE(t.selected(find::byKey("dj-acc-card")).value());  // the first account
    // The spaces around the note are there to show that it is trimmed before it is sent.
    t.enterText(find::byKey("dj-pay-note"), " by hand ");
    t.tap(find::byKey("dj-pay-ok"));
    t.pumpAndSettle();
    const auto& sent = p.r.requests("POST /shop/docs/21/pay");
    ASSERT_EQ(sent.size(), 1u);
    const rt::Json body = moneytest::bodyOf(sent[0]);
    // The amount travels as text, just as it stands in the field.
    EXPECT_EQ(body["amount"].get<std::string>(), "10.5");
    EXPECT_EQ(body["account"].get<std::string>(), "card");
    EXPECT_EQ(body["note"].get<std::string>(), "by hand");
    EXPECT_FALSE(t.exists(find::byKey("dj-doc-pay")));  // nothing is left
    EXPECT_EQ(p.amountOf("dj-doc-paid"), ltr("40.5 USD"));
}

TEST(DeskDocScreen, ThePaySheetSuggestsEveryCentLeft) {
    // Two decimals, so a suggestion cut to one decimal would not match.
    Page p(bill(R"(,"left":12.25)"));
    p.t().tap(find::byKey("dj-doc-pay"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().controller(find::byKey("dj-pay-amount-field"))->text(), "12.25");  // was rounded to 12.3
}

TEST(DeskDocScreen, CancellingAsksFirstAndAFailureKeepsTheBill) {
    Page p(bill(R"(,"mayCancel":true)"));
    auto& t = p.t();
    // The first answer refuses the cancelling, so the bill must stay as it was and the user must
    // be told.
    p.r.route("POST /shop/docs/21/cancel",
              [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(422, moneytest::js(R"({"error":{"code":"locked","message":"The day is closed."}})")); });
    t.tap(find::byKey("dj-doc-cancel"));
    t.pumpAndSettle();
    t.tap(find::byKey("confirm-no"));
    t.pumpAndSettle();
    // Answering no in the question must not reach the service.
    EXPECT_TRUE(p.r.requests("POST /shop/docs/21/cancel").empty());
    t.tap(find::byKey("dj-doc-cancel"));
    t.pumpAndSettle();
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    EXPECT_EQ(p.r.requests("POST /shop/docs/21/cancel").size(), 1u);
    EXPECT_TRUE(t.snackShown());
    EXPECT_TRUE(t.exists(find::byKey("dj-doc-pay")));
    EXPECT_FALSE(t.exists(find::byKey("dj-doc-cancelled")));

    // Replaces the refusal for the same request line; the rig's list of requests taken so far is
    // kept.
    p.r.route("POST /shop/docs/21/cancel", moneytest::js(bill(R"(,"status":"cancelled","mayCancel":false)").c_str()));
    t.tap(find::byKey("dj-doc-cancel"));
    t.pumpAndSettle();
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("dj-doc-cancelled")));
    // The bill still has 10.5 left, so it is the cancelled status alone that removes the pay
    // button.
    EXPECT_FALSE(t.exists(find::byKey("dj-doc-pay")));
    EXPECT_FALSE(t.exists(find::byKey("dj-doc-bill")));
}

TEST(DeskDocScreen, AHandedInBillShowsAtOnceAndAFailedReloadKeepsIt) {
    mer::DeskDoc doc = mer::DeskDoc::of(moneytest::js(bill("").c_str()));
    // The service fails with 503, so whatever shows can only come from the bill handed in.
    Page p("{}", doc, 503);
    // A handed-in bill does not spare the load: the page still asks the service once.
    EXPECT_EQ(p.r.requests("GET /shop/docs/21").size(), 1u);
    EXPECT_EQ(p.amountOf("dj-doc-total"), ltr("40.5 USD"));
    EXPECT_FALSE(p.t().exists(find::byKey("gw-retry")));
    // The failed reload stays silent, as there is already a bill to read.
    EXPECT_FALSE(p.t().snackShown());
    // Opened with the id only, a failed first load is the error card.
    Page bare("{}", std::nullopt, 503);
    EXPECT_TRUE(bare.t().exists(find::byKey("gw-retry")));
    // With no bill to name, the title falls back to the general word for one.
    EXPECT_EQ(bare.t().text(find::byKey("dj-doc-title")), moneytest::en().djDoc());
}

// ---- giving goods back ------------------------------------------------------------

struct Back : Page {
    // The bill now has "kind" twice and the later one counts, so the same goods can be a sale or a
    // purchase.
    explicit Back(const char* kind) : Page(bill((std::string(R"(,"mayReturn":true,"kind":")") + kind + "\"").c_str())) {
        r.route("POST /shop/docs/21/return",
                moneytest::js(R"({"id":31,"no":"R-31","kind":"return","status":"open","currency":"USD","total":15,"lines":[{"id":9,"name":"Pads","qty":1}]})"));
    }
    void openSheet() {
        t().tap(find::byKey("dj-doc-back"));
        t().pumpAndSettle();
    }
    // Fields are keyed by the id of the bill line, not by its place in the list.
    void type(int line, const QString& text) { t().enterText(find::byKey(QStringLiteral("dj-back-%1-field").arg(line)), text); }
};

TEST(GiveBack, SendsOnlyTheLinesThatComeBackAsTyped) {
    Back b("sale");
    auto& t = b.t();
    const auto& l = moneytest::en();
    b.openSheet();
    // Each line starts at 0, so a line the user leaves alone counts as not coming back.
    EXPECT_EQ(t.controller(find::byKey("dj-back-1-field"))->text(), "0");
    EXPECT_TRUE(t.exists(find::text(l.djMoneyOut())));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Pads (") + l.djOf(ltr("2")) + ")")));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Oil (") + l.djOf(ltr("1.5")) + ")")));
    b.type(1, "2");
    b.type(3, "");
    // Switching money back off hides the accounts; the chosen one still goes.
    t.tap(find::byKey("dj-back-acc-cash"));
    t.tap(find::byKey("dj-back-money"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("dj-back-acc-cash")));
    t.tap(find::byKey("dj-back-ok"));
    t.pumpAndSettle();
    const auto& sent = b.r.requests("POST /shop/docs/21/return");
    ASSERT_EQ(sent.size(), 1u);
    const rt::Json body = moneytest::bodyOf(sent[0]);
    EXPECT_EQ(body["qty"].dump(), R"({"1":"2"})");
    EXPECT_FALSE(body["money"].get<bool>());
    EXPECT_EQ(body["account"].get<std::string>(), "cash");
    // The page read itself again, then the return bill opened over it.
    EXPECT_EQ(b.r.requests("GET /shop/docs/21").size(), 2u);
    EXPECT_EQ(t.routes().back(), "DeskDocScreen");
    // Both bills use the same screen type, so the title is what tells the return from the sale
    // beneath it.
    EXPECT_EQ(t.text(find::byKey("dj-doc-title")), l.djKindReturn() + " " + ltr("R-31"));
    t.back();
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("dj-doc-title")), l.djKindSale() + " " + ltr("S-21"));
}

TEST(GiveBack, NothingTypedOrDismissedSendsNothing) {
    Back b("purchase");
    auto& t = b.t();
    const auto& l = moneytest::en();
    b.openSheet();
    EXPECT_TRUE(t.exists(find::text(l.djMoneyIn())));  // a purchase: the supplier pays back
    // Every field still holds 0, so the user is asked for a quantity and no request goes out.
    t.tap(find::byKey("dj-back-ok"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), l.djQtyNeeded());
    b.openSheet();
    b.type(2, "1");
    t.back();
    t.pumpAndSettle();
    // What was typed is not dropped without asking.
    ASSERT_TRUE(t.exists(find::byKey("confirm-yes")));
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    EXPECT_TRUE(b.r.requests("POST /shop/docs/21/return").empty());
    // The home page and the bill: no return bill was opened.
    EXPECT_EQ(t.routes().size(), 2u);
}

// The quantities go as typed, one the service cannot read too: the service
// checks them, and its refusal is what the user reads.
TEST(GiveBack, ARefusalIsSaidAndNoPageOpens) {
    Back b("sale");
    auto& t = b.t();
    // Takes the place of the successful answer that Back set up.
    b.r.route("POST /shop/docs/21/return", [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(422, moneytest::js(R"({"error":{"code":"shop_says","message":"More than was sold."}})"));
    });
    b.openSheet();
    // More than the 2 sold, and the next one is no number at all; neither is stopped on the
    // device.
    b.type(1, "5");
    b.type(2, "1.2.3");
    t.tap(find::byKey("dj-back-ok"));
    t.pumpAndSettle();
    const auto& sent = b.r.requests("POST /shop/docs/21/return");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(moneytest::bodyOf(sent[0])["qty"].dump(), R"({"1":"5","2":"1.2.3"})");
    // The service's own message is shown word for word.
    EXPECT_EQ(t.snackText(), "More than was sold.");
    EXPECT_EQ(t.routes().size(), 2u);
}

// Text is trimmed, then dropped if it is empty or exactly "0". So " 0 " and "  " go, while "0.0"
// and "00" stay because they are compared as text, not as numbers; " 2 " becomes "2". The order of
// the lines is kept.
TEST(GiveBack, OnlyTheExactZeroCountsAsNothing) {
    const std::vector<std::pair<qint64, QString>> typed{{1, "0"}, {2, " 0 "}, {3, "0.0"}, {4, "00"}, {5, "1,5"}, {6, ""}, {7, "  "}, {8, " 2 "}};
    const std::vector<std::pair<qint64, QString>> want{{3, "0.0"}, {4, "00"}, {5, "1,5"}, {8, "2"}};
    EXPECT_EQ(mer::returnedQuantities(typed), want);
}

}  // namespace doc_page_cases
