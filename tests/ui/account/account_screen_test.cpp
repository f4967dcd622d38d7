// The account guard and the sign-in and registration page: the identifier
// and password checks, what is sent, the error line, the mode switch, the
// keep-car line and workshop mode after signing in.
#include "lib/ui/account/account_screen.h"
#include "lib/ui/account/need_account.h"
#include "tests/ui/account/account_rig.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::AccountRig;

// Opens the account page through the guard; the guard's answer is kept.
Pending<bool> openGuard(AccountRig& r, bool registerMode) {
    // Calls the guard with the first page's context and tracks its future, so that a test can ask
    // whether it is done before reading its value. Settling lets a pushed account page finish
    // opening; for a member the answer is ready by then.
    auto p = track(mer::needAccount(r.first().ref(), {.registerMode = registerMode}));
    r.t.pumpAndSettle();
    return p;
}

// Covers the guard's two ways to end without any form being sent. Passing registerMode true in
// both halves shows that a member skips the page whichever mode was asked for.
TEST(NeedAccount, AMemberPassesAtOnceAndAGuestWhoBacksOutGetsFalse) {
    {
        AccountRig r;
        r.start(mtest::member());
        auto answer = openGuard(r, true);
        ASSERT_TRUE(answer.done());
        EXPECT_TRUE(answer.value());
        // One route is the first page alone, so nothing was pushed over it.
        EXPECT_EQ(r.t.routes().size(), 1);
    }
    {
        AccountRig r;
        r.start();
        // The sync gives the device a guest session, so the guard meets a user who exists but is
        // no member, which the next line makes sure of.
        r.becomeGuest();
        ASSERT_TRUE(r.h.app->user().has_value() && r.h.app->user()->isGuest);
        auto answer = openGuard(r, true);
        ASSERT_TRUE(r.t.exists(find::byKey("account-name")));  // opened on registration
        EXPECT_FALSE(answer.done());
        // Leaving the page must finish the guard's future with false; a caller waiting on it would
        // otherwise hang.
        r.t.back();
        r.t.pumpAndSettle();
        ASSERT_TRUE(answer.done());
        EXPECT_FALSE(answer.value());
    }
}

// Each case runs in a rig of its own. Arabic and Persian digits go out as Latin ones, a phone
// number keeps its plus sign, spaces, dashes and brackets, and an address loses the spaces around
// it. Refused are a number of nine digits, an address without a dot in its domain, one with a
// space inside, and an empty field.
TEST(AccountScreen, ChecksTheIdentifierAndSendsItForSigningIn) {
    struct Case {
        QString typed;
        std::optional<QString> sent;  // none: refused by the check
    };
    const QString arabic11 = QStringLiteral("٠٧٧٠١٢٣٤٥٦٧");
    const QString persian11 = QStringLiteral("۰۷۷۰۱۲۳۴۵۶۷");
    for (const Case& c : {Case{arabic11, QStringLiteral("07701234567")}, Case{persian11, QStringLiteral("07701234567")},
                          Case{QStringLiteral("+964 (770) 123-4567"), QStringLiteral("+964 (770) 123-4567")},
                          Case{QStringLiteral("00964 770 123 4567"), QStringLiteral("00964 770 123 4567")},
                          Case{QStringLiteral(" sara@example.com "), QStringLiteral("sara@example.com")},
                          Case{QStringLiteral("077012345"), std::nullopt}, Case{QStringLiteral("sara@example"), std::nullopt},
                          Case{QStringLiteral("sara @example.com"), std::nullopt}, Case{QString(), std::nullopt}}) {
        SCOPED_TRACE(c.typed.toStdString());
        AccountRig r;
        // The refusal keeps the page open after a valid identifier was sent, so the field, the
        // error line and the button can still be looked at below.
        r.answer(QStringLiteral("POST /auth/login"), [](const rt::HttpRequest&) { return mtest::refusal(401, "invalid_credentials"); });
        r.start();
        auto answer = openGuard(r, false);
        r.type("account-email", c.typed);
        r.type("account-password", QStringLiteral("secret-123"));
        r.tapAndSettle("account-submit");
        // Indexing the map adds an empty list when nothing was sent, so the same reference serves
        // both the refused and the sent cases.
        const auto& logins = r.sent[QStringLiteral("POST /auth/login")];
        if (!c.sent) {
            EXPECT_EQ(r.t.errorText(find::byKey("account-email")), std::optional<QString>(QStringLiteral("Write a proper e-mail or phone number.")));
            EXPECT_TRUE(logins.empty());
            continue;
        }
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(QString::fromStdString(mtest::bodyOf(logins[0])["email"].get<std::string>()), *c.sent);
        EXPECT_EQ(QString::fromStdString(mtest::bodyOf(logins[0])["password"].get<std::string>()), QStringLiteral("secret-123"));
        // Refused: the page stays with everything typed and the error line.
        EXPECT_EQ(r.t.text(find::byKey("account-error")), QStringLiteral("Wrong email or password."));
        EXPECT_EQ(r.t.controller(find::byKey("account-email"))->text(), c.typed);
        EXPECT_TRUE(r.t.enabled(find::byKey("account-submit")));
        // A refused sign-in is no answer to the guard; its future stays open so that the user can
        // try again.
        EXPECT_FALSE(answer.done());
    }
}

// The limit is eight characters in both modes, and the password is never trimmed: seven digits
// fail, while eight spaces pass and arrive as eight spaces. The name is trimmed, so "  Sara  " is
// sent as "Sara".
TEST(AccountScreen, PasswordsOfSevenAreRefusedInBothModesAndEightSpacesPass) {
    for (const bool registerMode : {true, false}) {
        SCOPED_TRACE(registerMode);
        AccountRig r;
        r.acceptSignIn(mtest::member());
        r.start();
        auto answer = openGuard(r, registerMode);
        if (registerMode) r.type("account-name", QStringLiteral("  Sara  "));
        r.type("account-email", QStringLiteral("sara@example.com"));
        r.type("account-password", QStringLiteral("1234567"));
        r.tapAndSettle("account-submit");
        EXPECT_EQ(r.t.errorText(find::byKey("account-password")),
                  std::optional<QString>(QStringLiteral("The password must be at least 8 characters")));
        // This looks at the whole map, so it has to come before the first r.sent[line] below,
        // which would add an entry even for a request that was not made.
        EXPECT_TRUE(r.sent.empty());

        r.type("account-password", QStringLiteral("        "));
        r.tapAndSettle("account-submit");
        // The mode picks the request line; the other line would have an empty list and fail the
        // size check.
        const QString line = registerMode ? QStringLiteral("POST /auth/register") : QStringLiteral("POST /auth/login");
        ASSERT_EQ(r.sent[line].size(), 1u);
        const rt::Json body = mtest::bodyOf(r.sent[line][0]);
        EXPECT_EQ(body["password"], "        ");
        if (registerMode) {
            EXPECT_EQ(body["name"], "Sara");
            EXPECT_EQ(body["email"], "sara@example.com");
            // The one identifier field fills either email or phone in the body, never both here:
            // an address leaves the phone key out altogether.
            EXPECT_FALSE(body.contains("phone"));
        }
        ASSERT_TRUE(answer.done());
        EXPECT_TRUE(answer.value());
        EXPECT_EQ(r.t.routes().size(), 1);
    }
}

// Typed Arabic digits reach the service as Latin ones with the spacing and dashes unchanged, and a
// name of spaces alone counts as missing.
TEST(AccountScreen, RegistersAPhoneNumberWithLatinDigitsAndRequiresAName) {
    AccountRig r;
    r.acceptSignIn(mtest::member(std::nullopt, QStringLiteral("+964 770-123-4567")));
    r.start();
    auto answer = openGuard(r, true);
    r.type("account-email", QStringLiteral("+٩٦٤ ٧٧٠-١٢٣-٤٥٦٧"));
    r.type("account-password", QStringLiteral("secret-123"));
    r.type("account-name", QStringLiteral("   "));
    r.tapAndSettle("account-submit");
    EXPECT_EQ(r.t.errorText(find::byKey("account-name")), std::optional<QString>(QStringLiteral("This field is required")));
    r.type("account-name", QStringLiteral("Karim"));
    r.tapAndSettle("account-submit");
    // The button was tapped twice, so a single request shows that the blank name stopped the first
    // tap before anything was sent.
    ASSERT_EQ(r.sent[QStringLiteral("POST /auth/register")].size(), 1u);
    const rt::Json body = mtest::bodyOf(r.sent[QStringLiteral("POST /auth/register")][0]);
    EXPECT_EQ(body["phone"], "+964 770-123-4567");
    EXPECT_FALSE(body.contains("email"));
    EXPECT_TRUE(answer.value());
    // The stubbed answers carry a member with isGuest false, and the controller must have taken
    // that user over by the time the guard answers.
    EXPECT_FALSE(r.h.app->user()->isGuest);
}

// The name field, the privacy line and the family benefit belong to registration, the forgotten
// password link to signing in. Identifier and password belong to both and must survive the switch,
// even after a check has failed on them.
TEST(AccountScreen, SwitchingModesKeepsWhatWasTyped) {
    AccountRig r;
    r.start();
    auto answer = openGuard(r, true);
    for (const char* k : {"account-name", "account-privacy"}) EXPECT_TRUE(r.t.exists(find::byKey(k))) << k;
    EXPECT_TRUE(r.t.exists(find::text(QStringLiteral("Share it with your family"))));
    EXPECT_FALSE(r.t.exists(find::byKey("account-forgot")));
    EXPECT_EQ(r.t.text(find::byKey("account-submit")), QStringLiteral("Create account"));
    r.type("account-email", QStringLiteral("sara@example.com"));
    // Four characters are too few, so the submit ends at the check and the test needs no route for
    // registering.
    r.type("account-password", QStringLiteral("1234"));
    r.tapAndSettle("account-submit");  // a failed check
    ASSERT_TRUE(r.t.errorText(find::byKey("account-password")).has_value());

    r.tapAndSettle("account-toggle-1");
    for (const char* k : {"account-name", "account-privacy"}) EXPECT_FALSE(r.t.exists(find::byKey(k))) << k;
    EXPECT_FALSE(r.t.exists(find::text(QStringLiteral("Share it with your family"))));
    EXPECT_TRUE(r.t.exists(find::byKey("account-forgot")));
    EXPECT_EQ(r.t.text(find::byKey("account-submit")), QStringLiteral("Sign in"));
    EXPECT_EQ(r.t.controller(find::byKey("account-email"))->text(), QStringLiteral("sara@example.com"));
    EXPECT_EQ(r.t.controller(find::byKey("account-password"))->text(), QStringLiteral("1234"));
}

// The line depends on the garage and not on the mode: it is looked for on registration and again
// after the switch to signing in.
TEST(AccountScreen, TheKeepCarLineShowsOnlyWithACarInTheGarage) {
    for (const bool withCar : {false, true}) {
        AccountRig r;
        r.start();
        if (withCar) {
            // The vehicles must be in place before becomeGuest, whose sync brings them into the
            // controller; the assertion below makes sure the car arrived before the page opens.
            r.h.service.vehicles = rt::Json{{"data", rt::Json::array({mtest::vehicleJson("v1", "Corolla")})}};
            r.becomeGuest();
            ASSERT_EQ(r.h.app->vehicles().size(), 1u);
        }
        auto answer = openGuard(r, true);
        EXPECT_EQ(r.t.exists(find::byKey("account-keep")), withCar);
        r.tapAndSettle("account-toggle-1");
        EXPECT_EQ(r.t.exists(find::byKey("account-keep")), withCar);
    }
}

// The text follows the code in the answer's body. All refusals here use status 409, even
// rate_limited, yet each known code gets its own text. An unknown code falls back to the general
// server error, and a failed connection has a text of its own.
TEST(AccountScreen, ShowsTheTextOfEachFailure) {
    struct Case {
        const char* code;  // null: the service cannot be reached
        QString text;
    };
    for (const Case& c : {Case{"invalid_credentials", QStringLiteral("Wrong email or password.")},
                          Case{"email_taken", QStringLiteral("This email is already registered. Try signing in.")},
                          Case{"phone_taken", QStringLiteral("That number belongs to another account. Contact Mervane.")},
                          Case{"rate_limited", QStringLiteral("Too many requests. Wait a moment and try again.")},
                          Case{"something_new", QStringLiteral("Server error. Try again later.")},
                          Case{nullptr, QStringLiteral("Couldn't reach the server. Check your connection.")}}) {
        SCOPED_TRACE(c.code ? c.code : "offline");
        AccountRig r;
        r.start();
        // A std::string must not be built from a null pointer, so null becomes an empty string,
        // which the route reads as a failed connection. The lambda keeps its own copy of the text.
        const std::string code = c.code ? c.code : "";
        r.h.service.routes["POST /auth/register"] = [code](const rt::HttpRequest&) {
            if (code.empty()) return mtest::FakeAnswer::fail(QStringLiteral("connection refused"));
            return mtest::refusal(409, code.c_str());
        };
        auto answer = openGuard(r, true);
        r.type("account-name", QStringLiteral("Sara"));
        r.type("account-email", QStringLiteral("sara@example.com"));
        r.type("account-password", QStringLiteral("secret-123"));
        r.tapAndSettle("account-submit");
        EXPECT_EQ(r.t.text(find::byKey("account-error")), c.text);
        EXPECT_TRUE(r.t.enabled(find::byKey("account-submit")));
        // A change of mode clears the line.
        r.tapAndSettle("account-toggle-1");
        EXPECT_FALSE(r.t.exists(find::byKey("account-error")));
    }
}

// Signing in as the owner of a workshop turns workshop mode on only when the garage is empty. With
// the Hilux in it the same owner stays in the normal mode, so shopMode is expected to be the
// opposite of withCar.
TEST(AccountScreen, AWorkshopOwnerWithAnEmptyGarageEndsInWorkshopMode) {
    for (const bool withCar : {false, true}) {
        SCOPED_TRACE(withCar);
        AccountRig r;
        r.acceptSignIn(mtest::member(QStringLiteral("karim@example.com"), std::nullopt, true));
        // The car is in the service before the sign-in, so it is already there when the controller
        // loads the member's garage.
        if (withCar) r.h.service.vehicles = rt::Json{{"data", rt::Json::array({mtest::vehicleJson("v1", "Hilux")})}};
        r.start();
        auto answer = openGuard(r, false);
        r.type("account-email", QStringLiteral("karim@example.com"));
        r.type("account-password", QStringLiteral("secret-123"));
        r.tapAndSettle("account-submit");
        ASSERT_TRUE(answer.done());
        EXPECT_TRUE(answer.value());
        EXPECT_EQ(r.h.app->vehicles().empty(), !withCar);
        EXPECT_EQ(r.h.app->shopMode(), !withCar);
    }
}

// The state in between is only visible while an answer is outstanding, so the service is slowed to
// five seconds and the clock is moved by hand.
TEST(AccountScreen, BusyDisablesTheActions) {
    AccountRig r;
    r.h.service.delay = rt::seconds(5);
    r.start();
    r.h.service.routes["POST /auth/login"] = [](const rt::HttpRequest&) { return mtest::refusal(401, "invalid_credentials"); };
    auto answer = openGuard(r, false);
    r.type("account-email", QStringLiteral("sara@example.com"));
    r.type("account-password", QStringLiteral("secret-123"));
    // A plain tap and a pump of 100 milliseconds stop well inside the five seconds; tapAndSettle
    // is left out because the page must be seen before it comes to rest.
    r.t.tap(find::byKey("account-submit"));
    r.t.pump(rt::milliseconds(100));
    EXPECT_FALSE(r.t.enabled(find::byKey("account-submit")));
    EXPECT_FALSE(r.t.enabled(find::byKey("account-forgot")));
    EXPECT_FALSE(r.t.enabled(find::byKey("account-toggle-0")));
    EXPECT_TRUE(r.t.exists(descendantOf(find::byKey("account-submit"), find::byType<tk::CircularProgressIndicator>())));
    // Steps a second at a time until the button is enabled again. The bound of 60 steps, a minute
    // against a delay of five seconds, ends the loop if that never happens, and the next line then
    // fails.
    for (int i = 0; i < 60 && !r.t.enabled(find::byKey("account-submit")); ++i) r.t.pump(rt::milliseconds(1000));
    EXPECT_TRUE(r.t.enabled(find::byKey("account-submit")));
    EXPECT_EQ(r.t.text(find::byKey("account-error")), QStringLiteral("Wrong email or password."));
}

}  // namespace
