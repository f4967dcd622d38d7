// The password reset: its two stages, what each sends, the code field, the
// error lines, and closing together with the account page.
#include "lib/ui/account/forgot_screen.h"
#include "lib/ui/account/need_account.h"
#include "tests/ui/account/account_rig.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::AccountRig;

// The page is pushed over the first route and its result comes back as a Pending, so a test can
// ask done() while the page is still open and read value() once it has closed. Settling before the
// return means the fields can be looked up right away.
Pending<std::optional<bool>> openForgot(AccountRig& r, QString email) {
    auto p = track(tk::Navigator::push<bool>(r.first(), tk::pageRoute<bool>(mer::ForgotScreen({.email = std::move(email)}))));
    r.t.pumpAndSettle();
    return p;
}

// With no minutes the answer is still a 200, but its object has no "minutes" key. A later call
// replaces the answer set before for the same request, which the refusal test uses to let its
// second try through.
void answerForgot(AccountRig& r, std::optional<int> minutes) {
    r.answer(QStringLiteral("POST /auth/forgot"), [minutes](const rt::HttpRequest&) {
        rt::Json body = rt::Json::object();
        if (minutes) body["minutes"] = *minutes;
        return mtest::FakeAnswer::json(200, body);
    });
}

// U+2066 and U+2069, the left-to-right isolate and its end. The sent message wraps the address and
// the number in them so that neither is reordered inside right-to-left text. They are invisible,
// so a mismatch here shows up as two strings that look alike.
const QString kLri(QChar(0x2066));
const QString kPdi(QChar(0x2069));

TEST(ForgotScreen, AnEmptyStartIsRefusedAndAnEmailGetsTheSentMessage) {
    // The second round has an answer without minutes; the message must then say 15, the value_or
    // below.
    for (const std::optional<int> minutes : {std::optional<int>(30), std::optional<int>()}) {
        AccountRig r;
        answerForgot(r, minutes);
        r.start();
        auto page = openForgot(r, QString());
        EXPECT_EQ(r.t.controller(find::byKey("forgot-email"))->text(), QString());
        EXPECT_EQ(r.t.text(find::byKey("forgot-submit")), QStringLiteral("Send the code"));
        r.tapAndSettle("forgot-submit");
        EXPECT_EQ(r.t.errorText(find::byKey("forgot-email")), std::optional<QString>(QStringLiteral("Write a proper e-mail or phone number.")));
        // The whole record is checked, not one path, so a request of any kind after the refused
        // tap would fail here.
        EXPECT_TRUE(r.sent.empty());

        // Two spaces before and one after: the body must hold the bare address, so the field's
        // text is trimmed before it is sent.
        r.type("forgot-email", QStringLiteral("  sara@example.com "));
        r.tapAndSettle("forgot-submit");
        // Fatal on purpose, since the next line indexes the first request.
        ASSERT_EQ(r.sent[QStringLiteral("POST /auth/forgot")].size(), 1u);
        EXPECT_EQ(mtest::bodyOf(r.sent[QStringLiteral("POST /auth/forgot")][0])["email"], "sara@example.com");
        const QString m = QString::number(minutes.value_or(15));
        EXPECT_EQ(r.t.text(find::byKey("forgot-body")),
                  QStringLiteral("If ") + kLri + QStringLiteral("sara@example.com") + kPdi +
                      QStringLiteral(" has an account, a code was sent to it and works for ") + kLri + m + kPdi +
                      QStringLiteral(" minutes. Look in spam too."));
        // The second stage takes the place of the first on the same page: its four controls are
        // there and the e-mail field is gone. The button keeps its key through both stages, so a
        // tap on "forgot-submit" sends whichever stage is showing, and its label tells which one
        // that is.
        for (const char* k : {"forgot-code", "forgot-password", "forgot-others", "forgot-again"}) EXPECT_TRUE(r.t.exists(find::byKey(k))) << k;
        EXPECT_FALSE(r.t.exists(find::byKey("forgot-email")));
        EXPECT_EQ(r.t.text(find::byKey("forgot-submit")), QStringLiteral("Save it and sign in"));
    }
}

// The digits are Arabic-Indic with spaces between them, and must reach the server exactly so,
// neither converted nor stripped. The answer says 15 minutes, yet the message does not mention
// them: what was typed picks the text, and the code stage opens all the same.
TEST(ForgotScreen, APhoneNumberIsSentAsTypedAndToldToAskMervane) {
    AccountRig r;
    answerForgot(r, 15);
    r.start();
    auto page = openForgot(r, QStringLiteral("٠٧٧٠ ١٢٣ ٤٥٦٧"));
    r.tapAndSettle("forgot-submit");
    ASSERT_EQ(r.sent[QStringLiteral("POST /auth/forgot")].size(), 1u);
    // JSON strings are UTF-8, so the value is decoded to a QString before it is compared with the
    // typed number.
    EXPECT_EQ(QString::fromStdString(mtest::bodyOf(r.sent[QStringLiteral("POST /auth/forgot")][0])["email"].get<std::string>()),
              QStringLiteral("٠٧٧٠ ١٢٣ ٤٥٦٧"));
    EXPECT_EQ(r.t.text(find::byKey("forgot-body")),
              QStringLiteral("An account with a phone number gets no code by itself. Contact Mervane; once they make sure it is you they give a code to type here."));
    EXPECT_TRUE(r.t.exists(find::byKey("forgot-code")));
}

TEST(ForgotScreen, TheCodeFieldTakesSixDigitsOfThreeScripts) {
    struct Case {
        QString typed, kept;
    };
    // One page serves every case, because typing replaces what the field held.
    AccountRig r;
    answerForgot(r, 15);
    r.start();
    auto page = openForgot(r, QStringLiteral("sara@example.com"));
    r.tapAndSettle("forgot-submit");
    // Letters, spaces and dashes are dropped and the rest is cut at six: "12ab34" leaves "1234",
    // "1234567" leaves "123456". The third case mixes Arabic-Indic and Persian digits and must
    // stay as typed, not turned into Latin ones.
    for (const Case& c : {Case{QStringLiteral("12ab34"), QStringLiteral("1234")}, Case{QStringLiteral("1234567"), QStringLiteral("123456")},
                          Case{QStringLiteral("١٢٣۴۵۶"), QStringLiteral("١٢٣۴۵۶")}, Case{QStringLiteral("12 3-4"), QStringLiteral("1234")}}) {
        r.type("forgot-code", c.typed);
        EXPECT_EQ(r.t.controller(find::byKey("forgot-code"))->text(), c.kept) << c.typed.toStdString();
    }
    // Five digits and seven characters are each one short of their limit. Both fields must report
    // from the same tap, and no reset may be sent.
    r.type("forgot-code", QStringLiteral("12345"));
    r.type("forgot-password", QStringLiteral("1234567"));
    r.tapAndSettle("forgot-submit");
    EXPECT_EQ(r.t.errorText(find::byKey("forgot-code")), std::optional<QString>(QStringLiteral("The code has six digits")));
    EXPECT_EQ(r.t.errorText(find::byKey("forgot-password")),
              std::optional<QString>(QStringLiteral("The password must be at least 8 characters")));
    EXPECT_TRUE(r.sent[QStringLiteral("POST /auth/reset")].empty());
}

TEST(ForgotScreen, AskingAgainEmptiesTheCodeAndKeepsThePasswordAndTheSwitch) {
    AccountRig r;
    answerForgot(r, 15);
    // The reset at the end has no other answer set up in this test, so signing in there depends on
    // this line.
    r.acceptSignIn(mtest::member());
    r.start();
    auto page = openForgot(r, QStringLiteral("sara@example.com"));
    r.tapAndSettle("forgot-submit");
    r.type("forgot-code", QStringLiteral("123456"));
    r.type("forgot-password", QStringLiteral("new-secret"));
    r.tapAndSettle("forgot-others");
    // A switch reads as a number, 0.0 being off. One tap brought it there, so it starts on.
    EXPECT_EQ(r.t.value(find::byKey("forgot-others")), std::optional<double>(0.0));
    // This goes back to the first stage without sending anything; the new request leaves with the
    // next submit. The old code is gone after that round trip, while the address, the password and
    // the switch survive it.
    r.tapAndSettle("forgot-again");
    EXPECT_EQ(r.t.controller(find::byKey("forgot-email"))->text(), QStringLiteral("sara@example.com"));
    EXPECT_EQ(r.t.text(find::byKey("forgot-body")), QStringLiteral("Type your account's e-mail and we send a six-digit code."));
    r.tapAndSettle("forgot-submit");
    EXPECT_EQ(r.t.controller(find::byKey("forgot-code"))->text(), QString());
    EXPECT_EQ(r.t.controller(find::byKey("forgot-password"))->text(), QStringLiteral("new-secret"));
    EXPECT_EQ(r.t.value(find::byKey("forgot-others")), std::optional<double>(0.0));

    // The switch turned off is sent as false; the code as typed.
    r.type("forgot-code", QStringLiteral("٤٤٤٥٥٥"));
    r.tapAndSettle("forgot-submit");
    ASSERT_EQ(r.sent[QStringLiteral("POST /auth/reset")].size(), 1u);
    const rt::Json body = mtest::bodyOf(r.sent[QStringLiteral("POST /auth/reset")][0]);
    EXPECT_EQ(body["signOutOthers"], false);
    EXPECT_EQ(QString::fromStdString(body["code"].get<std::string>()), QStringLiteral("٤٤٤٥٥٥"));
    EXPECT_EQ(body["password"], "new-secret");
    EXPECT_EQ(body["email"], "sara@example.com");
    // value() is read only after the page is known to have closed. The result is true, which is
    // how the opener learns that the reset also signed the user in.
    ASSERT_TRUE(page.done());
    EXPECT_EQ(page.value(), std::optional<bool>(true));
    EXPECT_EQ(r.t.snackText(), QStringLiteral("Password changed, and you are signed in."));
    EXPECT_FALSE(r.h.app->user()->isGuest);
}

TEST(ForgotScreen, RefusalsShowTheirTextAndKeepTheStage) {
    AccountRig r;
    // The server's short code is turned into a sentence for the user, and the page stays at the
    // stage that failed.
    r.answer(QStringLiteral("POST /auth/forgot"), [](const rt::HttpRequest&) { return mtest::refusal(503, "mail_off"); });
    r.start();
    auto page = openForgot(r, QStringLiteral("sara@example.com"));
    r.tapAndSettle("forgot-submit");
    EXPECT_EQ(r.t.text(find::byKey("forgot-error")), QStringLiteral("E-mail is not switched on right now. Contact Mervane."));
    EXPECT_TRUE(r.t.exists(find::byKey("forgot-email")));

    answerForgot(r, 15);
    r.answer(QStringLiteral("POST /auth/reset"), [](const rt::HttpRequest&) { return mtest::refusal(400, "reset_code_invalid"); });
    r.tapAndSettle("forgot-submit");
    // The line left by the first refusal must vanish once a try succeeds, or it would stand over
    // the code stage.
    EXPECT_FALSE(r.t.exists(find::byKey("forgot-error")));
    r.type("forgot-code", QStringLiteral("123456"));
    r.type("forgot-password", QStringLiteral("new-secret"));
    r.tapAndSettle("forgot-submit");
    EXPECT_EQ(r.t.text(find::byKey("forgot-error")), QStringLiteral("The code is wrong or has expired."));
    EXPECT_TRUE(r.t.exists(find::byKey("forgot-code")));
    // A refused code stays in the field to be corrected, unlike after asking again, which empties
    // it.
    EXPECT_EQ(r.t.controller(find::byKey("forgot-code"))->text(), QStringLiteral("123456"));
    EXPECT_FALSE(page.done());

    // The fields still hold valid input, so this tap really tries to send. The connection message
    // replaces the refusal, and the button must be usable again for another try.
    r.h.service.offline = true;
    r.tapAndSettle("forgot-submit");
    EXPECT_EQ(r.t.text(find::byKey("forgot-error")), QStringLiteral("Couldn't reach the server. Check your connection."));
    EXPECT_TRUE(r.t.enabled(find::byKey("forgot-submit")));
}

TEST(ForgotScreen, AResetFromTheAccountPageClosesBothPages) {
    AccountRig r;
    answerForgot(r, 15);
    r.acceptSignIn(mtest::member());
    r.start();
    // The guard stands for the caller that needs an account; it is tracked while the account page,
    // and later the reset page above it, are open.
    auto guard = track(mer::needAccount(r.first().ref(), {.registerMode = false}));
    r.t.pumpAndSettle();
    // The address typed on the account page is carried over to the reset page without its leading
    // space.
    r.type("account-email", QStringLiteral(" sara@example.com"));
    r.tapAndSettle("account-forgot");
    EXPECT_EQ(r.t.controller(find::byKey("forgot-email"))->text(), QStringLiteral("sara@example.com"));
    r.tapAndSettle("forgot-submit");
    r.type("forgot-code", QStringLiteral("123456"));
    r.type("forgot-password", QStringLiteral("new-secret"));
    r.tapAndSettle("forgot-submit");
    // One reset must end both pages and answer the guard with true, with nothing more done on the
    // account page. A single remaining route proves that neither page was left behind.
    ASSERT_TRUE(guard.done());
    EXPECT_TRUE(guard.value());
    EXPECT_EQ(r.t.routes().size(), 1);
    EXPECT_EQ(r.t.snackText(), QStringLiteral("Password changed, and you are signed in."));
}

}  // namespace
