// A contact's page and its two forms over the scripted service: what each
// side owes, taking money with the currency the balances suggest, the car
// form's checks, untying only when confirmed, the contact form's checks and
// body, and a refused action that leaves the page as it was.
#include "lib/ui/desk/office/people_screens.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/desk/office/office_rig.h"

#include <gtest/gtest.h>

namespace office_people_test_t {

using officetest::bodyOf;
using officetest::byKey;
using officetest::en;
using officetest::js;
using tk::testing::find::descendant;
using tk::testing::find::text;

// The contact the tests load unless they pass their own. USD stands at 50 and IQD at 0, so one
// balance is owed and the other settled, and both the pay form's starting currency and the colour
// checks rest on that. The remind link leads to a plain site, and the one payment is voided.
const char* kAli = R"({"id":4,"kind":"customer","name":"Ali Hassan","phone":"07701234567","price":"wholesale",
    "remind":"https://example.test/remind","balance":{"USD":50,"IQD":0},"accounts":["cash","card"],
    "cars":[{"id":31,"name":"Corolla","label":"Corolla 2015","color":"white","km":120000,"linked":true}],
    "payments":[{"id":8,"day":"2026-03-04","account":"cash","docNo":"S-4","amount":25000,"currency":"IQD","voided":true}],
    "app":{"linked":true,"faults":true}})";

// Serves contact 4 and its writes from the members below. The route handlers hold `this` and read
// those members when a request comes, so a test may change them after construction, up to the tap
// that sends the request.
struct Page : officetest::Rig {
    explicit Page(const char* contact = kAli, const char* may = R"(["sell","setup","money","jobs"])", bool open = true)
        : answer(js(contact)) {
        // `may` is the list of rights the member holds in the shop. It goes into storage ahead of
        // start(), and the form tests vary it: with "setup" the opening debt field is there, with
        // "sell" alone it is not.
        const rt::Json u = {{"id", "u1"}, {"isGuest", false},
                            {"shop", {{"id", 7}, {"name", "Hadi Garage"}, {"status", "verified"}, {"may", js(may)}}}};
        h.storeText("auth.user", u.dump().c_str());
        route("GET /shop/contacts/4", [this](const rt::HttpRequest&) { return mtest::FakeAnswer::json(loadStatus, answer); });
        // The five writes share one handler: with `refuse` set all of them answer 422, otherwise
        // all of them answer 200 with `after`.
        for (const char* line : {"POST /shop/contacts/4/pay", "POST /shop/contacts/4/cars", "POST /shop/contacts/4/unlink",
                                 "POST /shop/contacts/4/share", "PUT /shop/contacts/4"})
            route(line, [this](const rt::HttpRequest&) { return refuse ? officetest::refusal(422, "bad", "No.") : mtest::FakeAnswer::json(200, after); });
        // A write that a test has not prepared for answers with the contact unchanged.
        after = answer;
        start();
        // Opening the screen sends the GET, so a test that needs another loadStatus passes false
        // and opens it itself. `this->` is needed because the parameter hides the method of the
        // same name.
        if (open) this->open(std::make_shared<mer::DeskPersonScreen>(mer::DeskPersonArgs{.id = 4}));
    }
    void tap(const QString& key) {
        t.tap(byKey(key));
        settle(10);
    }
    // Reads the colour through the style's optional, so the keyed text must set one itself. The
    // reference points into the widget now shown: use it before the page is rebuilt.
    const tk::Color& colourOf(const QString& key) { return *t.widget<tk::Text>(byKey(key)).args.style.color; }

    // `answer` is what loading gives, `after` what a write gives back; a test edits `after` to
    // play the server's new state.
    rt::Json answer, after;
    int loadStatus = 200;
    bool refuse = false;
};

TEST(DeskPerson, CustomerMoneyCarsAppAndPayments) {
    Page r;
    EXPECT_TRUE(r.t.exists(text(mer::autoIsolate(QStringLiteral("Ali Hassan")))));
    EXPECT_TRUE(r.t.exists(text(en().djHeOwes())));
    // 50 USD is owed and takes the error colour; 0 IQD is settled and must not.
    EXPECT_EQ(r.colourOf(QStringLiteral("dj-owes-USD")), r.t.options().theme.colorScheme.error);
    EXPECT_NE(r.colourOf(QStringLiteral("dj-owes-IQD")), r.t.options().theme.colorScheme.error);
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-person-pay")), text(en().djTakeMoney()))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-person-remind"))));  // not a chat link
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-car-job-31"))));
    // The car goes by its label, not its shorter name, and stands between U+2068 and U+2069, the
    // marks that keep its direction apart from the text around it.
    EXPECT_TRUE(r.t.exists(text(QStringLiteral(u"\u2068Corolla 2015\u2069"))));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-unlink"))));
    EXPECT_TRUE(r.t.exists(text(en().djWholesale())));
    // A voided payment stays in the list with its amount struck out. Looking inside row 8 keeps
    // the match to that payment.
    const auto& voided = r.t.widget<tk::Text>(descendant(byKey(QStringLiteral("dj-payment-8")), text(mer::fmtMoney(25000, QStringLiteral("IQD")))));
    EXPECT_EQ(voided.args.style.strikeOut, true);
}

TEST(DeskPerson, SupplierWithoutCarsOrTakeIn) {
    // A supplier with an empty balance and neither cars nor app data, opened by a member who may
    // sell. The owing line turns round, and the car and app parts are left out.
    Page r(R"({"id":4,"kind":"supplier","name":"Parts Co","balance":{},"remind":"https://wa.me/9647701234567"})", R"(["sell"])");
    EXPECT_TRUE(r.t.exists(text(en().djWeOweHim())));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-nothing-owed"))));
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-person-pay")), text(en().djGiveMoney()))));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-person-remind"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-person-cars"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-person-app"))));
}

TEST(DeskPerson, TakingMoneyStartsOnWhatIsOwedAndSendsTheAmountAsText) {
    Page r;
    // Prepared before the tap, since the write answers with whatever `after` holds when the
    // request arrives.
    r.after["balance"] = js(R"({"USD":0})");
    r.tap(QStringLiteral("dj-person-pay"));
    // USD is chosen beforehand because 50 is owed in it and 0 in IQD.
    EXPECT_EQ(r.t.widget<tk::RadioListTile<QString>>(byKey(QStringLiteral("dj-cur-USD"))).args.groupValue, QStringLiteral("USD"));
    r.tap(QStringLiteral("dj-cur-USD"));
    EXPECT_EQ(r.t.controller(byKey(QStringLiteral("dj-pay-amount")))->text(), QStringLiteral("50"));
    // Arabic digits are typed here: ٤٠.٥ has to leave as the string "40.5", not as a JSON number.
    r.t.enterText(byKey(QStringLiteral("dj-pay-amount")), QStringLiteral("٤٠.٥"));
    r.tap(QStringLiteral("dj-pay-ok"));
    ASSERT_EQ(r.requests("POST /shop/contacts/4/pay").size(), 1u);
    const rt::Json body = bodyOf(r.requests("POST /shop/contacts/4/pay")[0]);
    EXPECT_EQ(body["amount"], "40.5");
    EXPECT_EQ(body["currency"], "USD");
    EXPECT_EQ(body["account"], "cash");
    // An empty note is left out of this body, while the car form sends its empty VIN as null.
    EXPECT_FALSE(body.contains("note"));
    EXPECT_EQ(r.t.snackText(), en().doSaved());
    EXPECT_NE(r.colourOf(QStringLiteral("dj-owes-USD")), r.t.options().theme.colorScheme.error);
}

TEST(DeskPerson, CarFormRefusesABadVinThenSendsTheCar) {
    Page r;
    r.tap(QStringLiteral("dj-car-add"));
    r.t.enterText(byKey(QStringLiteral("dj-car-name")), QStringLiteral("Sonata"));
    // Seventeen characters, the right length, but the eleventh is the letter O, which a VIN may
    // not hold.
    r.t.enterText(byKey(QStringLiteral("dj-car-vin")), QStringLiteral("1HGCM82633O004352"));
    r.tap(QStringLiteral("dj-car-ok"));
    EXPECT_EQ(r.t.snackText(), en().djVinBad());
    EXPECT_TRUE(r.requests("POST /shop/contacts/4/cars").empty());
    // An emptied VIN passes the check: the field may stay blank and goes as null.
    r.t.enterText(byKey(QStringLiteral("dj-car-vin")), QStringLiteral(""));
    // ٢٠١٥ goes as the number 2015, unlike the payment's amount, which is text.
    r.t.enterText(byKey(QStringLiteral("dj-car-year")), QStringLiteral("٢٠١٥"));
    r.after["cars"].push_back(js(R"({"id":32,"name":"Sonata"})"));
    r.tap(QStringLiteral("dj-car-ok"));
    ASSERT_EQ(r.requests("POST /shop/contacts/4/cars").size(), 1u);
    const rt::Json body = bodyOf(r.requests("POST /shop/contacts/4/cars")[0]);
    EXPECT_FALSE(body.contains("car_id"));
    EXPECT_EQ(body["year"], 2015);
    EXPECT_EQ(body["vin"], rt::Json());
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-car-32"))));
}

// A year "20a" or an odometer "-3" stays as typed, is said under its field
// and goes as null: never as the 20 or the 3 left once a character is taken out.
TEST(DeskPerson, CarFormSendsNoNumberMadeOfWhatItRefused) {
    Page r;
    r.tap(QStringLiteral("dj-car-add"));
    r.t.enterText(byKey(QStringLiteral("dj-car-name")), QStringLiteral("Sonata"));
    r.t.enterText(byKey(QStringLiteral("dj-car-year")), QStringLiteral("20a"));
    r.t.enterText(byKey(QStringLiteral("dj-car-km")), QStringLiteral("-3"));
    r.t.pump();
    EXPECT_EQ(r.t.controller(byKey(QStringLiteral("dj-car-year")))->text(), QStringLiteral("20a"));
    EXPECT_EQ(r.t.errorText(byKey(QStringLiteral("dj-car-year"))), std::optional<QString>(en().fieldDigitsOnly()));
    EXPECT_EQ(r.t.errorText(byKey(QStringLiteral("dj-car-km"))), std::optional<QString>(en().fieldDigitsOnly()));
    r.after["cars"].push_back(js(R"({"id":33,"name":"Sonata"})"));
    // Neither bad field holds the form back: the car is still sent, with null in their place.
    r.tap(QStringLiteral("dj-car-ok"));
    ASSERT_EQ(r.requests("POST /shop/contacts/4/cars").size(), 1u);
    const rt::Json body = bodyOf(r.requests("POST /shop/contacts/4/cars")[0]);
    EXPECT_EQ(body["year"], rt::Json());
    EXPECT_EQ(body["km"], rt::Json());
}

TEST(DeskPerson, UntieOnlyWhenConfirmedAndARefusalKeepsThePage) {
    Page r;
    r.tap(QStringLiteral("dj-unlink"));
    r.tap(QStringLiteral("confirm-no"));
    EXPECT_TRUE(r.requests("POST /shop/contacts/4/unlink").empty());
    r.refuse = true;
    r.tap(QStringLiteral("dj-unlink"));
    r.tap(QStringLiteral("confirm-yes"));
    // One request in all: declining sent none, and the refusal is not tried again.
    EXPECT_EQ(r.requests("POST /shop/contacts/4/unlink").size(), 1u);
    EXPECT_TRUE(r.t.snackShown());  // the standard error text
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-unlink"))));  // still shown as tied
}

TEST(DeskPerson, LoadFailureShowsNoTitleOrEdit) {
    // Built without opening the page, so that the status is 500 by the time the GET goes out.
    Page r(kAli, R"(["sell"])", false);
    r.loadStatus = 500;
    r.open(std::make_shared<mer::DeskPersonScreen>(mer::DeskPersonArgs{.id = 4}));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-person-edit"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-person-money"))));
}

TEST(PersonForm, ChecksThenSavesAndSaysWhenTheAppWasUntied) {
    Page r;
    r.tap(QStringLiteral("dj-person-edit"));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-p-iqd"))));  // this member may set up
    r.t.enterText(byKey(QStringLiteral("dj-p-name")), QStringLiteral("   "));
    r.tap(QStringLiteral("dj-p-save"));
    EXPECT_EQ(r.t.snackText(), en().gwNeedName());
    r.t.enterText(byKey(QStringLiteral("dj-p-name")), QStringLiteral("Ali H."));
    // With the name put right, the phone check is reached and turns 12345 down.
    r.t.enterText(byKey(QStringLiteral("dj-p-phone")), QStringLiteral("12345"));
    r.tap(QStringLiteral("dj-p-save"));
    EXPECT_EQ(r.t.snackText(), en().gwPhoneBad());
    EXPECT_TRUE(r.requests("PUT /shop/contacts/4").empty());

    r.t.enterText(byKey(QStringLiteral("dj-p-phone")), QStringLiteral("0770 999 4567"));
    r.t.enterText(byKey(QStringLiteral("dj-p-iqd")), QStringLiteral("250000"));
    r.tap(QStringLiteral("dj-p-retail"));
    r.after["name"] = "Ali H.";
    // This flag in the answer makes the form say that the app was untied in place of a plain saved
    // message.
    r.after["untied"] = true;
    r.tap(QStringLiteral("dj-p-save"));
    ASSERT_EQ(r.requests("PUT /shop/contacts/4").size(), 1u);
    const rt::Json body = bodyOf(r.requests("PUT /shop/contacts/4")[0]);
    // Comparing the dumped text checks the order of the keys too. The opening debt goes as a
    // string, and the note, left empty, as null.
    EXPECT_EQ(body.dump(), R"({"name":"Ali H.","phone":"0770 999 4567","price":"retail","note":null,"active":true,"opening_iqd":"250000"})");
    EXPECT_EQ(r.t.snackText(), en().djUntied());
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-p-save"))));  // back on the page
    EXPECT_TRUE(r.t.exists(text(mer::autoIsolate(QStringLiteral("Ali H.")))));
}

TEST(PersonForm, WithoutTheSetupRightNoOpeningDebtsGo) {
    Page r(kAli, R"(["sell"])");
    r.tap(QStringLiteral("dj-person-edit"));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-p-iqd"))));
    r.tap(QStringLiteral("dj-p-save"));
    ASSERT_EQ(r.requests("PUT /shop/contacts/4").size(), 1u);
    EXPECT_FALSE(bodyOf(r.requests("PUT /shop/contacts/4")[0]).contains("opening_iqd"));
}

}  // namespace office_people_test_t

namespace office_people_invite_test_t {

using officetest::byKey;
using officetest::en;
using officetest::js;
using tk::testing::find::descendant;
using tk::testing::find::text;

// A contact whose app side is not tied yet; the invite answers `invite`.
struct Untied : officetest::Rig {
    explicit Untied(const char* invite) : answer(js(invite)) {
        route("GET /shop/contacts/4", [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, js(R"({"id":4,"kind":"customer","name":"Ali Hassan","app":{"linked":false}})"));
        });
        route("POST /shop/people/4/invite", [this](const rt::HttpRequest&) {
            // Any status but 200 becomes a refusal; the page's own GET does not depend on it.
            return status == 200 ? mtest::FakeAnswer::json(200, answer) : officetest::refusal(status, "forbidden");
        });
        start();
        open(std::make_shared<mer::DeskPersonScreen>(mer::DeskPersonArgs{.id = 4}));
        settle(10);
    }
    void invite() {
        t.tap(byKey(QStringLiteral("dj-invite")));
        settle(10);
    }
    rt::Json answer;
    int status = 200;
};

TEST(DeskPersonInvite, HintAndButtonWhileUntied) {
    Untied r(R"({"text":"Tie your car","url":"https://example.test/i/1"})");
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-person-app")), text(en().gwInviteHint()))));
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-invite")), text(en().gwSendInvite()))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-unlink"))));
}

TEST(DeskPersonInvite, WhereTheInviteGoes) {
    struct Case {
        const char* answer;
        bool opened;  // the WhatsApp link; else the text is shared
    };
    // A wa.me link is opened; with no link, or one to another site, the text is shared.
    const Case cases[] = {
        {R"({"text":"Tie your car","url":"https://example.test/i/1"})", false},
        {R"({"text":"Tie your car","url":"https://example.test/i/1","whatsapp":"https://wa.me/9647701234567?text=Tie"})", true},
        // A link that is not a WhatsApp chat link is never opened.
        {R"({"text":"Tie your car","url":"https://example.test/i/1","whatsapp":"https://example.test/chat?to=1"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new rig for each case, so the launched links and shared texts are counted from none.
        Untied r(c.answer);
        r.invite();
        EXPECT_EQ(r.requests("POST /shop/people/4/invite").size(), 1u);
        if (c.opened) {
            ASSERT_EQ(r.fakes->links->launched.size(), 1u);
            EXPECT_EQ(r.fakes->links->launched[0].toString(), QStringLiteral("https://wa.me/9647701234567?text=Tie"));
            EXPECT_TRUE(r.fakes->share->texts.isEmpty());
        } else {
            EXPECT_TRUE(r.fakes->links->launched.empty());
            // The text is shared as it came; the url in the answer is not added.
            EXPECT_EQ(r.fakes->share->texts, QStringList{QStringLiteral("Tie your car")});
        }
        EXPECT_FALSE(r.t.snackShown());
        EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-invite"))));  // the contact is not changed
    }
}

TEST(DeskPersonInvite, ARefusalSaysSoAndSharesNothing) {
    Untied r(R"({"text":"x"})");
    r.status = 403;
    r.invite();
    EXPECT_TRUE(r.t.snackShown());
    EXPECT_TRUE(r.fakes->share->texts.isEmpty());
    EXPECT_TRUE(r.fakes->links->launched.empty());
    // Offline, the invite is not queued: it fails with the offline words.
    r.h.service.offline = true;
    // With the server ready to say yes, the count below staying at 1 shows that the request did
    // not leave while offline.
    r.status = 200;
    r.invite();
    EXPECT_EQ(r.requests("POST /shop/people/4/invite").size(), 1u);
    EXPECT_TRUE(r.t.snackShown());
    EXPECT_TRUE(r.fakes->share->texts.isEmpty());
}

}  // namespace office_people_invite_test_t
