// The language page, the start screen's pages and back handling, the desktop
// welcome's ways and the welcome tour, on a real controller over the scripted
// service.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/start/desktop_welcome.h"
#include "lib/ui/start/start_screen.h"
#include "lib/ui/start/welcome_tour.h"
#include "tests/support/app_harness.h"
#include "tests/ui/start/first_root.h"
#include "toolkit/animation/controller.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

// Builds the user object the scripted service returns. With `openShop` false the `shop` key is
// left out altogether, not set to null, so the same member stands for an account without a
// workshop. With true it carries a verified shop with the owner role, which is what the workshop
// sign-in test needs.
rt::Json memberJson(bool openShop) {
    rt::Json u = {{"id", "u1"}, {"isGuest", false}, {"email", "sara@example.com"}};
    if (openShop) u["shop"] = {{"id", 7}, {"name", "Karim Motors"}, {"status", "verified"}, {"role", "owner"}};
    return u;
}

// Signing in answers with this user; the service's /me as well.
void acceptSignIn(mtest::AppHarness& h, bool openShop) {
    // Built once and captured by value in both lambdas, because they run long after this function
    // has returned. Signing in and a later `/me` therefore agree on the user.
    const rt::Json user = memberJson(openShop);
    h.service.routes["POST /auth/login"] = [user](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, {{"token", "tok-member"}, {"user", user}});
    };
    // Registering gets the login handler, so submitting the account page in either mode ends with
    // the same token and user.
    h.service.routes["POST /auth/register"] = h.service.routes["POST /auth/login"];
    h.service.routes["GET /me"] = [user](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"user", user}}); };
}

// Couples the widget tester with a harness that runs on the tester's clock. Construction only sets
// the device languages. A test can still script routes or store preferences before it calls
// `start()`.
struct Fixture {
    explicit Fixture(QStringList device = {QStringLiteral("en-US")}) {
        h.deviceLocales = std::move(device);
    }
    // Starts the harness first and only then pumps the root wrapped by it, since `FirstRoot` looks
    // up the controller while it builds. It settles afterwards, so a test that has to see the
    // first frame must do these steps itself.
    void start() {
        h.start();
        t.pumpBare(h.wrap(mtest::FirstRoot()));
        t.pumpAndSettle();
    }
    void tapAndSettle(const QString& key) {
        t.tap(find::byKey(key));
        t.pumpAndSettle();
    }
    // Works only from the language page, as it taps that page's Continue button first. After going
    // back from the tour it can be called again, because back lands on the language page.
    void toTour() {
        tapAndSettle(QStringLiteral("start-continue"));
        tapAndSettle(QStringLiteral("desktop-owner"));
    }
    // Must stay declared before `h`: members are initialised in declaration order and `h` takes
    // its clock from `t`.
    WidgetTester t;
    mtest::AppHarness h{t.clock()};
};

// The car and its glow grow in from nothing: the first frame holds neither
// (they would not show), the frames after it do, and with reduced motion the
// first frame has them whole.
TEST(LanguagePage, TheCarGrowsInAfterTheFirstFrame) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // Created before the fixture so that the setting already holds when the first frame is
        // built.
        const tk::testing::ReducedMotion motion(reduced);
        Fixture f;
        f.h.start();
        // Pumps without settling, unlike `Fixture::start()`, which would run the growth to its end
        // before the first frame could be checked.
        f.t.pumpBare(f.h.wrap(mtest::FirstRoot()));
        EXPECT_TRUE(f.t.exists(find::byKey("start-car")));
        // The expected value is the loop variable itself: false with normal motion, where the glow
        // is not in the tree yet, and true with reduced motion.
        EXPECT_EQ(f.t.exists(find::byType<mer::GlowDisc>()), reduced);
        f.t.pumpAndSettle();
        EXPECT_TRUE(f.t.exists(find::byType<mer::GlowDisc>()));
        const auto& shown = f.t.widget<tk::Opacity>(find::ancestor(find::byType<mer::GlowDisc>(), find::byType<tk::Opacity>()).first());
        EXPECT_EQ(shown.opacity, 1.0);
    }
}

TEST(LanguagePage, SelectsTheTileOfTheAppLanguage) {
    struct Case {
        QStringList device;
        const char* stored;
        const char* tile;
    };
    // Read each case as device languages, stored choice, expected tile. `ku` selects the `ckb`
    // tile. German has no tile, so `de-DE, ar-IQ` moves on to Arabic, while `de-DE` alone ends at
    // English. A stored `system` still follows the device, and a stored `fr` wins over an Arabic
    // device.
    for (const Case& c : {Case{{"ku"}, nullptr, "lang-ckb"}, Case{{"de-DE", "ar-IQ"}, nullptr, "lang-ar"},
                          Case{{"de-DE"}, nullptr, "lang-en"}, Case{{"ku"}, "system", "lang-ckb"},
                          Case{{"ar-IQ"}, "fr", "lang-fr"}}) {
        Fixture f(c.device);
        // The stored choice has to be in place before `start()`, so that the first page shown
        // already reflects it.
        if (c.stored) f.h.storeText("prefs.locale", c.stored);
        f.start();
        SCOPED_TRACE(c.tile);
        for (const auto& [code, name] : mer::startLanguages()) {
            const QString key = QStringLiteral("lang-") + code;
            // Checks the other tiles too: each must report false, so a second selected tile fails.
            // A tile that reports no selected state at all fails as well, since an empty optional
            // equals neither true nor false.
            EXPECT_EQ(f.t.selected(find::byKey(key)), std::optional<bool>(key == QLatin1String(c.tile))) << key.toStdString();
        }
    }
}

TEST(LanguagePage, ArabicTurnsThePageRightToLeftAtOnceAndIsStored) {
    Fixture f;
    f.start();
    EXPECT_EQ(f.t.directionAt(find::byKey("start-title")), tk::TextDirection::ltr);
    EXPECT_EQ(f.t.text(find::byKey("start-title")), QStringLiteral("Choose your language"));
    f.t.tap(find::byKey("lang-ar"));
    // Two single frames instead of settling, so the test fails if the turn to Arabic has to wait
    // for a longer animation.
    f.t.pump();
    f.t.pump();
    EXPECT_EQ(f.t.directionAt(find::byKey("start-title")), tk::TextDirection::rtl);
    EXPECT_EQ(f.t.text(find::byKey("start-title")), QStringLiteral("اختار لغتك"));
    EXPECT_EQ(f.t.selected(find::byKey("lang-ar")), std::optional<bool>(true));
    EXPECT_EQ(f.t.selected(find::byKey("lang-en")), std::optional<bool>(false));
    // Each tile keeps its own language's direction whatever the app's.
    EXPECT_EQ(f.t.directionAt(find::text(QStringLiteral("English"))), tk::TextDirection::ltr);
    // The Kurdish tile is right to left like the page now is, so it is the English tile above that
    // shows a tile does not follow the app's direction.
    EXPECT_EQ(f.t.directionAt(find::text(QStringLiteral("کوردی"))), tk::TextDirection::rtl);
    EXPECT_EQ(f.h.kv.getString(QStringLiteral("prefs.locale")), std::optional<QString>(QStringLiteral("ar")));
    // Choosing a language is stored at once but does not count as finishing onboarding.
    EXPECT_FALSE(f.h.app->onboarded());
}

TEST(LanguagePage, ChoosingTheSameLanguageTwiceStoresNothing) {
    Fixture f;
    f.start();
    QStringList writes;
    // Hooked up after the start, so only writes caused by the taps are recorded. Other keys are
    // ignored.
    f.h.kv.onWrite = [&](const QString& op, const QString& key) {
        if (key == u"prefs.locale") writes << op;
    };
    f.tapAndSettle(QStringLiteral("lang-fr"));
    // Asserts that the first tap did write once. Without this, the unchanged count below would
    // also hold if the tap stored nothing at all.
    ASSERT_EQ(writes.size(), 1);
    f.tapAndSettle(QStringLiteral("lang-fr"));
    EXPECT_EQ(writes.size(), 1);
    EXPECT_EQ(f.t.text(find::byKey("start-continue")), QStringLiteral("Continuer"));
}

TEST(StartScreen, ContinueWithoutATileKeepsTheDeviceLanguageAndStoresNothing) {
    Fixture f({QStringLiteral("ar-IQ")});
    f.start();
    f.tapAndSettle(QStringLiteral("start-continue"));
    EXPECT_TRUE(f.t.exists(find::byKey("desktop-title")));
    EXPECT_FALSE(f.t.exists(find::byKey("start-title")));
    EXPECT_EQ(f.t.directionAt(find::byKey("desktop-title")), tk::TextDirection::rtl);
    // The page is Arabic only because of the device language. With no stored value, the app is not
    // tied to that language by a mere Continue.
    EXPECT_FALSE(f.h.kv.getString(QStringLiteral("prefs.locale")).has_value());
}

TEST(StartScreen, BackFromTheLaterPagesReturnsToTheLanguagePage) {
    Fixture f;
    f.start();
    EXPECT_FALSE(f.t.back());  // the language page does not intercept
    EXPECT_TRUE(f.t.exists(find::byKey("start-title")));

    f.tapAndSettle(QStringLiteral("start-continue"));
    f.t.back();
    f.t.pumpAndSettle();
    EXPECT_TRUE(f.t.exists(find::byKey("start-title")));

    // Goes through the desktop welcome to the tour, yet a single back returns to the language page
    // and not to the welcome in between.
    f.toTour();
    EXPECT_TRUE(f.t.exists(find::byKey("tour-next")));
    f.t.back();
    f.t.pumpAndSettle();
    EXPECT_TRUE(f.t.exists(find::byKey("start-title")));
    // Both flags were cleared: Continue leads to the desktop welcome again.
    f.tapAndSettle(QStringLiteral("start-continue"));
    EXPECT_TRUE(f.t.exists(find::byKey("desktop-title")));
    EXPECT_FALSE(f.h.app->onboarded());
}

TEST(StartScreen, ReducedMotionSwitchesPagesAndTourPagesAtOnce) {
    // Declared before the fixture, so it is in force from the first frame and outlives the
    // fixture, as locals are destroyed in reverse order.
    const tk::testing::ReducedMotion still;  // every animation at its end
    Fixture f;
    f.start();
    f.t.tap(find::byKey("start-continue"));
    // One frame has to be enough here: the new page is present and the old one already gone, with
    // no transition holding both.
    f.t.pump();
    EXPECT_TRUE(f.t.exists(find::byKey("desktop-title")));
    EXPECT_FALSE(f.t.exists(find::byKey("start-title")));
    f.t.tap(find::byKey("desktop-owner"));
    f.t.pump();
    f.t.tap(find::byKey("tour-next"));
    f.t.pump();
    EXPECT_TRUE(f.t.exists(find::byKey("tour-title-1")));
    EXPECT_FALSE(f.t.exists(find::byKey("tour-title-0")));
}

TEST(WelcomeTour, NextWalksThePagesAndSkipJumpsToTheLast) {
    Fixture f;
    f.start();
    f.toTour();
    EXPECT_TRUE(f.t.exists(find::byKey("tour-title-0")));
    EXPECT_EQ(f.t.text(find::byKey("tour-title-0")), QStringLiteral("Your car talks, we translate"));
    EXPECT_TRUE(f.t.enabled(find::byKey("tour-skip")));

    f.t.tap(find::byKey("tour-skip"));
    f.t.pump();  // the page index changes at once, straight to the last page
    EXPECT_TRUE(f.t.exists(find::byKey("tour-title-3")));
    // Titles 1 and 2 are absent in the first frame after the tap, so skipping does not pass
    // through the middle pages.
    EXPECT_FALSE(f.t.exists(find::byKey("tour-title-1")));
    EXPECT_FALSE(f.t.exists(find::byKey("tour-title-2")));
    f.t.pumpAndSettle();
    // On the last page the skip button is hidden but keeps its place.
    ASSERT_TRUE(f.t.exists(find::byKey("tour-skip")));
    EXPECT_FALSE(f.t.enabled(find::byKey("tour-skip")));
    // The button is still in the tree, so its existence says nothing about being visible. Being
    // disabled and having an opacity of 0 around it is what shows it hidden.
    EXPECT_EQ(f.t.widget<tk::Opacity>(find::ancestor(find::byKey("tour-skip"), find::byType<tk::Opacity>()).last()).opacity, 0.0);
    EXPECT_FALSE(f.t.exists(find::byKey("tour-next")));
    for (const char* k : {"tour-register", "tour-login", "tour-guest"}) EXPECT_TRUE(f.t.exists(find::byKey(k))) << k;

    // Back to the first page and on with Next, one page at a time.
    f.t.back();
    f.t.pumpAndSettle();
    f.toTour();
    // Three taps lead from title 0 to titles 1, 2 and 3. That the first tap shows title 1 also
    // proves the tour began again at its first page, although it was left on the last.
    for (int i = 1; i < 4; ++i) {
        f.tapAndSettle(QStringLiteral("tour-next"));
        EXPECT_TRUE(f.t.exists(find::byKey(QStringLiteral("tour-title-%1").arg(i)))) << i;
    }
    EXPECT_FALSE(f.t.exists(find::byKey("tour-next")));
}

TEST(WelcomeTour, BrowsingAsAGuestCompletesOnboardingAndOpensTheHomeShell) {
    Fixture f;
    f.start();
    f.toTour();
    f.tapAndSettle(QStringLiteral("tour-skip"));
    f.tapAndSettle(QStringLiteral("tour-guest"));
    EXPECT_TRUE(f.h.app->onboarded());
    EXPECT_EQ(f.h.kv.getString(QStringLiteral("prefs.onboarded")), std::optional<QString>(QStringLiteral("1")));
    // Browsing as a guest leaves the shop mode unset instead of storing a negative value.
    EXPECT_FALSE(f.h.kv.getString(QStringLiteral("prefs.shopMode")).has_value());
    EXPECT_TRUE(f.t.exists(find::byKey("home-shell")));
}

TEST(WelcomeTour, BackingOutOfTheAccountPageKeepsOnboardingIncomplete) {
    // Each way gets a fresh fixture, so nothing carries over from the first pass.
    for (const char* way : {"tour-register", "tour-login"}) {
        Fixture f;
        f.start();
        f.toTour();
        f.tapAndSettle(QStringLiteral("tour-skip"));
        f.tapAndSettle(QString::fromLatin1(way));
        ASSERT_TRUE(f.t.exists(find::byKey("account-submit"))) << way;
        // The page opens in the mode of the button.
        EXPECT_EQ(f.t.exists(find::byKey("account-name")), QLatin1String(way) == u"tour-register") << way;
        f.t.back();
        f.t.pumpAndSettle();
        EXPECT_FALSE(f.h.app->onboarded()) << way;
        // Back from the account page returns to the tour's last page, whereas back on the tour
        // itself leads to the language page.
        EXPECT_TRUE(f.t.exists(find::byKey("tour-title-3"))) << way;
        EXPECT_TRUE(f.t.exists(find::byKey("tour-register"))) << way;
    }
}

TEST(WelcomeTour, SigningInCompletesOnboarding) {
    Fixture f;
    // The answers are scripted before the start, so they are ready for the first request.
    acceptSignIn(f.h, false);
    f.start();
    f.toTour();
    f.tapAndSettle(QStringLiteral("tour-skip"));
    f.tapAndSettle(QStringLiteral("tour-login"));
    f.t.enterText(find::byKey("account-email"), QStringLiteral("sara@example.com"));
    f.t.enterText(find::byKey("account-password"), QStringLiteral("secret-123"));
    f.tapAndSettle(QStringLiteral("account-submit"));
    EXPECT_TRUE(f.h.app->onboarded());
    // The home shell opens; with an empty garage it starts by adding a car.
    EXPECT_TRUE(f.t.exists(find::byKey("home-shell").includingOffstage()));
    // The picker lies on top of the home shell, which is why the shell is looked up with offstage
    // widgets included.
    EXPECT_EQ(f.t.routes().last(), QStringLiteral("VehiclePickerScreen")) << f.t.routes().join(u',').toStdString();
}

TEST(DesktopWelcome, AWorkshopOwnerSignsInToTheWorkshopShell) {
    Fixture f;
    acceptSignIn(f.h, true);
    f.start();
    f.tapAndSettle(QStringLiteral("start-continue"));
    f.tapAndSettle(QStringLiteral("desktop-signin"));
    // The account page opens on signing in, and says what the account is
    // for at the workshop, not on a car owner's side.
    ASSERT_FALSE(f.t.exists(find::byKey("account-name")));
    // The fixture's default device language is `en-US`, so the page's text is compared with the
    // English strings.
    const auto en = mer::lookupAppLocalizations(QStringView(u"en"));
    EXPECT_EQ(f.t.text(find::byKey("account-why")), en->acctWhyShop());
    EXPECT_FALSE(f.t.exists(find::text(en->acctWhyCar())));
    f.t.enterText(find::byKey("account-email"), QStringLiteral("sara@example.com"));
    f.t.enterText(find::byKey("account-password"), QStringLiteral("secret-123"));
    f.tapAndSettle(QStringLiteral("account-submit"));
    // No message appears here, unlike for an account without a workshop, which is told so in the
    // next test.
    EXPECT_FALSE(f.t.snackShown());
    EXPECT_TRUE(f.h.app->shopMode());
    EXPECT_EQ(f.h.kv.getString(QStringLiteral("prefs.shopMode")), std::optional<QString>(QStringLiteral("1")));
    EXPECT_TRUE(f.h.app->onboarded());
    EXPECT_TRUE(f.t.exists(find::byKey("place-shell")));
}

TEST(DesktopWelcome, AnAccountWithoutAWorkshopIsToldAndStillCompletesOnboarding) {
    Fixture f;
    acceptSignIn(f.h, false);
    f.start();
    f.tapAndSettle(QStringLiteral("start-continue"));
    f.tapAndSettle(QStringLiteral("desktop-signin"));
    // While the sign-in way runs, the other ways do nothing.
    EXPECT_FALSE(f.t.enabled(find::byKey("desktop-owner").includingOffstage()));
    f.t.enterText(find::byKey("account-email"), QStringLiteral("sara@example.com"));
    f.t.enterText(find::byKey("account-password"), QStringLiteral("secret-123"));
    f.tapAndSettle(QStringLiteral("account-submit"));
    EXPECT_EQ(f.t.snackText(), QStringLiteral("This account has no open workshop yet. Register one, or wait for Mervane’s approval."));
    ASSERT_EQ(f.t.routes().last(), QStringLiteral("RegisterPlaceScreen"));
    // Signing in alone does not complete onboarding for this account. It stays open while the
    // registration page is showing and completes once that page is closed, even though nothing was
    // registered.
    EXPECT_FALSE(f.h.app->onboarded());
    f.t.back();
    f.t.pumpAndSettle();
    EXPECT_TRUE(f.h.app->onboarded());
    EXPECT_FALSE(f.h.app->shopMode());
    EXPECT_TRUE(f.t.exists(find::byKey("home-shell").includingOffstage()));
}

TEST(DesktopWelcome, BackingOutOfTheSignInEnablesTheWaysAgain) {
    Fixture f;
    f.start();
    f.tapAndSettle(QStringLiteral("start-continue"));
    f.tapAndSettle(QStringLiteral("desktop-signin"));
    f.t.back();
    f.t.pumpAndSettle();
    // The counterpart of the disabled check in the test above: once the account page is left
    // without signing in, all three ways must respond again.
    for (const char* k : {"desktop-signin", "desktop-register", "desktop-owner"}) EXPECT_TRUE(f.t.enabled(find::byKey(k))) << k;
    EXPECT_FALSE(f.h.app->onboarded());
}

TEST(DesktopWelcome, ClosingTheRegistrationAsAGuestChangesNothing) {
    Fixture f;
    f.start();
    f.tapAndSettle(QStringLiteral("start-continue"));
    f.tapAndSettle(QStringLiteral("desktop-register"));
    ASSERT_EQ(f.t.routes().last(), QStringLiteral("RegisterPlaceScreen"));
    f.t.back();
    f.t.pumpAndSettle();
    EXPECT_TRUE(f.t.exists(find::byKey("desktop-title")));
    // Closing the same registration page completes onboarding for a signed-in account but not for
    // a guest, who stays on the desktop welcome and can still choose another way.
    EXPECT_FALSE(f.h.app->onboarded());
    EXPECT_FALSE(f.h.app->shopMode());
}

}  // namespace
