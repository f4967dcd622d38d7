// Account deletion: who must give a password, the final confirmation, what is
// sent, the error line, the copy of the data and where the user lands.
#include "lib/ui/account/account_fields.h"
#include "lib/ui/account/delete_account_screen.h"
#include "lib/ui/account/forgot_screen.h"
#include "tests/ui/account/account_rig.h"
#include "toolkit/controls.h"
#include "toolkit/qt/renderer.h"

#include <QCoreApplication>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::AccountRig;

// Pushes the deletion page straight over the first page, without a guard, so two routes are open
// while it shows and one once it has closed.
Pending<std::optional<tk::NoResult>> openDelete(AccountRig& r) {
    auto p = track(tk::Navigator::push(r.first(), tk::pageRoute(mer::DeleteAccountScreen())));
    r.t.pumpAndSettle();
    return p;
}

// The rig keeps each request to this line, so a test can count them and read the body afterwards.
void acceptDelete(AccountRig& r) {
    r.answer(QStringLiteral("DELETE /me"), [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"ok", true}}); });
}

// Presses the delete button and answers the last question.
void deleteAndConfirm(AccountRig& r, bool confirm) {
    // The button must already be enabled, so callers tick the box and, for a member, type the
    // password first. An ASSERT returns from this helper alone, which is why it returns void.
    r.tapAndSettle("delete-go");
    ASSERT_TRUE(r.t.exists(find::text(QStringLiteral("One last time: delete your account and all in it?"))));
    if (confirm) {
        // Searching inside the dialog keeps the tap away from an equal label on the page below it.
        r.t.tap(find::descendant(find::byType<tk::AlertDialog>(), find::text(QStringLiteral("Delete my account for good"))));
    } else {
        r.t.tap(find::text(QStringLiteral("Cancel")));
    }
    r.t.pumpAndSettle();
}

// False runs with no user at all, true with a guest session from a sync. Both get the same page:
// no password field, no line naming the account, and a button that waits only for the box to be
// ticked.
TEST(DeleteAccount, AGuestOrNoUserDeletesWithoutAPassword) {
    for (const bool guest : {false, true}) {
        SCOPED_TRACE(guest);
        AccountRig r;
        acceptDelete(r);
        r.start();
        if (guest) r.becomeGuest();
        auto page = openDelete(r);
        EXPECT_FALSE(r.t.exists(find::byKey("delete-password")));
        EXPECT_FALSE(r.t.exists(find::byKey("delete-who")));
        EXPECT_FALSE(r.t.enabled(find::byKey("delete-go")));
        r.tapAndSettle("delete-sure");
        ASSERT_TRUE(r.t.enabled(find::byKey("delete-go")));
        deleteAndConfirm(r, true);
        ASSERT_EQ(r.sent[QStringLiteral("DELETE /me")].size(), 1u);
        // The key itself is left out; an empty password in its place would fail here.
        EXPECT_FALSE(mtest::bodyOf(r.sent[QStringLiteral("DELETE /me")][0]).contains("password"));
        EXPECT_EQ(r.t.routes().size(), 1);
        EXPECT_EQ(r.t.snackText(), QStringLiteral("Your account and data are deleted."));
    }
}

// The button asks only that the password is not empty. It is not trimmed, so a single space
// enables the button and is sent as it is, leaving the service to judge it.
TEST(DeleteAccount, AMemberNeedsThePasswordAndASpaceIsEnough) {
    AccountRig r;
    acceptDelete(r);
    r.start(mtest::member());
    auto page = openDelete(r);
    // U+2066 and U+2069 are Unicode's left-to-right isolate and its closing mark; they keep the
    // address in its own order inside a right-to-left sentence.
    EXPECT_EQ(r.t.text(find::byKey("delete-who")), QStringLiteral("Signed in as ") + QChar(0x2066) + QStringLiteral("sara@example.com") + QChar(0x2069));
    r.tapAndSettle("delete-sure");
    EXPECT_FALSE(r.t.enabled(find::byKey("delete-go")));
    r.type("delete-password", QStringLiteral(" "));
    // One frame lets the page rebuild with the typed text before the button's state is read.
    r.t.pump();
    EXPECT_TRUE(r.t.enabled(find::byKey("delete-go")));
    deleteAndConfirm(r, true);
    ASSERT_EQ(r.sent[QStringLiteral("DELETE /me")].size(), 1u);
    EXPECT_EQ(mtest::bodyOf(r.sent[QStringLiteral("DELETE /me")][0])["password"], " ");
    // Passes with no user or with a guest, and fails only while a member is still signed in.
    EXPECT_FALSE(r.h.app->user().has_value() && !r.h.app->user()->isGuest);
    EXPECT_EQ(r.t.routes().size(), 1);
}

// Goes through the last question twice on one page: the first time it is cancelled, the second
// time the service refuses the password. Neither may lose the tick, the typed password or the
// session.
TEST(DeleteAccount, CancellingOrARefusalLeavesEverythingForAnotherTry) {
    AccountRig r;
    r.answer(QStringLiteral("DELETE /me"), [](const rt::HttpRequest&) { return mtest::refusal(403, "password_wrong"); });
    r.start(mtest::member(std::nullopt, QStringLiteral("07701234567")));
    auto page = openDelete(r);
    // An account without an e-mail is told by its phone number.
    EXPECT_EQ(r.t.text(find::byKey("delete-who")), QStringLiteral("Signed in as ") + QChar(0x2066) + QStringLiteral("07701234567") + QChar(0x2069));
    r.tapAndSettle("delete-sure");
    r.type("delete-password", QStringLiteral("wrong-one"));
    r.t.pump();
    deleteAndConfirm(r, false);
    EXPECT_TRUE(r.sent[QStringLiteral("DELETE /me")].empty());
    EXPECT_TRUE(r.t.enabled(find::byKey("delete-go")));
    EXPECT_FALSE(r.t.exists(find::byKey("delete-error")));

    deleteAndConfirm(r, true);
    // Still one request after two rounds, so the cancelled one sent nothing.
    EXPECT_EQ(r.sent[QStringLiteral("DELETE /me")].size(), 1u);
    EXPECT_EQ(r.t.text(find::byKey("delete-error")), QStringLiteral("That password is not right."));
    // A value of 1.0 is the ticked box.
    EXPECT_EQ(r.t.value(find::byKey("delete-sure")), std::optional<double>(1.0));
    EXPECT_EQ(r.t.controller(find::byKey("delete-password"))->text(), QStringLiteral("wrong-one"));
    EXPECT_TRUE(r.t.enabled(find::byKey("delete-go")));
    EXPECT_FALSE(r.h.app->user()->isGuest);
    // The first page and the deletion page: a refusal does not close it.
    EXPECT_EQ(r.t.routes().size(), 2);
}

// The export is held back for a second so that the page can be seen while it waits; copy, tick
// box, delete and reset link are all disabled until the file has been shared.
TEST(DeleteAccount, TheCopyIsSharedAsJsonAndDisablesTheRestWhileItRuns) {
    AccountRig r;
    r.start(mtest::member());
    r.answer(QStringLiteral("GET /me/export"), [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, {{"user", {{"id", "u1"}}}, {"vehicles", rt::Json::array()}});
    });
    r.h.service.delay = rt::milliseconds(1000);  // every answer, the sync's included
    auto page = openDelete(r);
    r.tapAndSettle("delete-sure");
    r.type("delete-password", QStringLiteral("secret"));
    r.t.tap(find::byKey("delete-copy"));
    r.t.pump(rt::milliseconds(100));
    for (const char* k : {"delete-copy", "delete-sure", "delete-go", "delete-forgot"}) EXPECT_FALSE(r.t.enabled(find::byKey(k))) << k;
    // Moves on in half seconds until a file reaches the fake share service, for 30 seconds at
    // most; without a file the size check below fails.
    for (int i = 0; i < 60 && r.platform->share->files.empty(); ++i) r.t.pump(rt::milliseconds(500));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.platform->share->files.size(), 1u);
    const auto& f = r.platform->share->files[0];
    EXPECT_EQ(f.name, QStringLiteral("Mervane.json"));
    EXPECT_EQ(f.mimeType, QStringLiteral("application/json"));
    // Comparing parsed values leaves spacing and key order out of it; the line after checks the
    // layout, a new line and two spaces before the first key.
    EXPECT_EQ(rt::Json::parse(f.bytes.toStdString()), rt::Json({{"user", {{"id", "u1"}}}, {"vehicles", rt::Json::array()}}));
    EXPECT_TRUE(f.bytes.contains("\n  \"user\""));
    EXPECT_TRUE(r.t.enabled(find::byKey("delete-go")));
}

TEST(DeleteAccount, TheLinksGoToTheResetPageAndThePrivacyPage) {
    AccountRig r;
    r.start(mtest::member());
    auto page = openDelete(r);
    r.tapAndSettle("delete-privacy");
    // The privacy page opens outside the app, so the deletion page is still in front for the tap
    // on the reset link below.
    ASSERT_EQ(r.platform->links->launched.size(), 1u);
    EXPECT_EQ(r.platform->links->launched[0], mer::privacyUri());
    EXPECT_EQ(mer::privacyUri().toString(), QStringLiteral("https://mervane.app/privacy"));
    EXPECT_EQ(mer::supportUri().toString(), QStringLiteral("https://mervane.app/support"));
    r.tapAndSettle("delete-forgot");
    // The reset page starts with the member's address already filled in.
    EXPECT_EQ(r.t.controller(find::byKey("forgot-email"))->text(), QStringLiteral("sara@example.com"));
}

}  // namespace

namespace {

// Draws both pages in both languages and saves four pictures beside the test program, such as
// delete-account-en.png. The rig supplies the signed-in member and the wrapping; the pages are
// drawn in an app of their own, not in the rig's tester.
TEST(AccountPages, RenderInEnglishAndArabic) {
    const QString dir = QCoreApplication::applicationDirPath();
    for (const char* lang : {"en", "ar"}) {
        AccountRig r;
        r.start(mtest::member());
        const tk::WidgetPtr pages[] = {mer::DeleteAccountScreen(), mer::ForgotScreen({.email = QStringLiteral("sara@example.com")})};
        const char* names[] = {"delete-account", "password-reset"};
        for (int i = 0; i < 2; ++i) {
            // All three parts are filled in by one arg call, so a percent sign in the folder's
            // name is not taken for a place marker.
            const QString path = QStringLiteral("%1/%2-%3.png").arg(dir, names[i], lang);
            const QImage img = tk::qt::renderToImage(
                r.h.wrap(tk::App({.home = pages[i],
                                  .locale = tk::Locale{QString::fromLatin1(lang)},
                                  .supportedLocales = mer::supportedLocales(),
                                  .localizationsDelegates = mer::appDelegates()})),
                {480, 1100});
            ASSERT_TRUE(img.save(path)) << path.toStdString();
            // The title reads from the start edge: something is drawn near it.
            QSet<QRgb> colours;
            // Every fourth pixel each way is enough: 120 by 275 samples for a picture of 480 by
            // 1100.
            for (int y = 0; y < img.height(); y += 4)
                for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
            // An empty page has only a few flat colours, while text with smoothed edges brings
            // many more, so this catches a page that drew nothing but not a wrong layout.
            EXPECT_GT(colours.size(), 12) << path.toStdString();
        }
    }
}

}  // namespace
