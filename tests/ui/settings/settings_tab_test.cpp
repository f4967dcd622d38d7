// The settings tab over a real controller: the account card for each kind of
// user, the language list, the sync button, the workshop tile and sign-out.
#include "lib/ui/settings/settings_tab.h"
#include "lib/core/assistant/assistant_repo.h"
#include "tests/ui/settings/settings_fixture.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::ScreenRig;
using mtest::texts;
using mtest::FakeAnswer;

// Drives the settings tab through its keys and compares three places: what the card shows, what
// the controller holds and what is written to the key-value store. The scripted user has to be in
// place before signIn(), and the tab is shown after that, so its first frame already has that
// user. The helper wraps a text in U+2066 and U+2069, which keep a number, address or version in
// left-to-right order inside right-to-left text; expected texts need the same marks to match.
QString isolated(const QString& s) { return QChar(0x2066) + s + QChar(0x2069); }

TEST(SettingsTab, AccountCardForEachKindOfUser) {
    struct Case {
        const char* name;
        bool offline;  // no device sign-in at all: no user record
        rt::Json user;
        // Decides three checks at once: the guest text and the open button are there, and sign-out
        // is not.
        bool guestText;
        bool numberRow;
        QString signedInAs;
    };
    const rt::Json phoneOnly = {{"id", "u-7"}, {"isGuest", false}, {"phone", "+9647701234567"}};
    const rt::Json nothing = {{"id", "u-8"}, {"isGuest", false}};
    const rt::Json both = {{"id", "u-9"}, {"isGuest", false}, {"email", "a@b.iq"}, {"phone", "+9647700000000"}};
    // With no user record there is no id, so the guest card comes without a number row. A user
    // with both contacts is named by e-mail, and one with neither gets the text with an empty
    // string, without isolation marks.
    const std::vector<Case> cases{
        {"no user", true, rt::Json(), true, false, {}},
        {"guest", false, {{"id", "guest"}, {"isGuest", true}}, true, true, {}},
        {"phone only", false, phoneOnly, false, true, texts().accountSignedInAs(isolated("+9647701234567"))},
        {"no contact", false, nothing, false, true, texts().accountSignedInAs(QString())},
        {"e-mail first", false, both, false, true, texts().accountSignedInAs(isolated("a@b.iq"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRig r;
        r.h.service.offline = c.offline;
        if (!c.user.is_null()) r.h.service.user = c.user;
        r.h.start();
        // Offline there is no service to sign in with, so the controller stays without a user.
        if (!c.offline) r.signIn();
        r.show(mer::SettingsTab(), true);
        EXPECT_EQ(r.t.exists(find::byKey("account-guest")), c.guestText);
        EXPECT_EQ(r.t.exists(find::byKey("account-open")), c.guestText);
        EXPECT_EQ(r.t.exists(find::byKey("account-logout")), !c.guestText);
        EXPECT_EQ(r.t.exists(find::byKey("account-number")), c.numberRow);
        EXPECT_TRUE(r.t.exists(find::byKey("open-web-handoff")));
        if (!c.guestText) EXPECT_EQ(r.t.text(find::byKey("account-signed-in")), c.signedInAs);
        if (c.numberRow) {
            // Read only for rows with a number, since the first case has no user to dereference.
            const QString id = r.h.app->user()->id;
            EXPECT_EQ(r.t.text(find::byKey("account-number")), texts().accountNumber(isolated(id)));
            r.t.tap(find::byTooltip(texts().offerCopied()));
            r.t.pump();
            // The clipboard gets the bare id, without the marks used on screen.
            EXPECT_EQ(r.fakes->clipboard->text(), id);
            EXPECT_EQ(r.t.snackText(), texts().accountNumberCopied());
        }
    }
}

TEST(SettingsTab, CardsInTheirOrder) {
    ScreenRig r;
    r.h.start();
    r.show(mer::SettingsTab(), true);
    const char* keys[] = {"settings-card-training", "settings-card-language", "settings-card-look",
                          "settings-card-reminders", "settings-card-account", "settings-card-workshop",
                          "settings-card-sync", "settings-card-about", "settings-card-delete"};
    // The fixture's window is 4000 high, so the cards at the end are built too and need no
    // scrolling.
    for (const char* k : keys) EXPECT_TRUE(r.t.exists(find::byKey(k))) << k;
    // The language card lists "system" first, then the five languages by their own names.
    for (const QString& v : mer::languageChoices()) EXPECT_TRUE(r.t.exists(find::byKey("lang-" + v))) << v.toStdString();
    // A language is listed by its own name, here Arabic under an English interface.
    EXPECT_EQ(r.t.text(find::descendant(find::byKey("lang-ar"), find::byType<tk::Text>())), QStringLiteral("العربية"));
    EXPECT_EQ(r.t.text(find::byKey("settings-version")), texts().settingsVersion(isolated("1.0.4")));
}

TEST(SettingsTab, ChoosingALanguageStoresItOnceAndTheSameChoiceStoresNothing) {
    ScreenRig r;
    r.h.start();
    r.show(mer::SettingsTab(), true);
    // With nothing stored, the choice is system.
    EXPECT_EQ(r.t.selected(find::byKey("lang-system")), true);

    r.t.tap(find::byKey("lang-ar"));
    r.t.pump();
    EXPECT_EQ(r.h.kv.getString(QStringLiteral("prefs.locale")), QStringLiteral("ar"));
    EXPECT_EQ(r.h.app->localeCode(), QStringLiteral("ar"));
    EXPECT_EQ(r.t.selected(find::byKey("lang-ar")), true);

    // Removing the stored key shows whether a second choice writes again.
    r.h.run(r.h.kv.remove(QStringLiteral("prefs.locale")));
    // The listener is added after the first choice, so it counts only what the second one causes.
    int notified = 0;
    r.h.app->addListener([&notified] { ++notified; });
    r.t.tap(find::byKey("lang-ar"));
    r.t.pump();
    EXPECT_FALSE(r.h.kv.getString(QStringLiteral("prefs.locale")).has_value());
    EXPECT_EQ(notified, 0);
}

TEST(SettingsTab, SyncButtonIsDisabledWhileAnySyncRuns) {
    ScreenRig r;
    r.h.start();
    // Each call now takes two seconds of fake time, which keeps the sync open long enough to look
    // at the button.
    r.h.service.delay = std::chrono::seconds(2);
    r.show(mer::SettingsTab(), true);
    EXPECT_EQ(r.t.text(find::descendant(find::byKey("sync-now"), find::byType<tk::Text>())), texts().syncNow());
    EXPECT_TRUE(r.t.enabled(find::byKey("sync-now")));

    // A sync started elsewhere.
    auto running = track(r.h.app->syncAll());
    r.t.pump();
    // Stops the test if no sync is running, as the checks on the button would then prove nothing.
    ASSERT_TRUE(r.h.app->syncing());
    EXPECT_EQ(r.t.text(find::descendant(find::byKey("sync-now"), find::byType<tk::Text>())), texts().syncInProgress());
    EXPECT_FALSE(r.t.enabled(find::byKey("sync-now")));
    r.t.pump(std::chrono::seconds(60));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.h.app->syncing());
    EXPECT_TRUE(r.t.enabled(find::byKey("sync-now")));
}

TEST(SettingsTab, WorkshopTileFollowsTheWorkshopAndItsMode) {
    struct Case {
        const char* name;
        rt::Json shop;  // null: none
        bool shopMode;
        QString title;
        QString subtitle;
    };
    const rt::Json waiting = {{"id", 5}, {"name", "Ali Garage"}, {"status", "pending"}};
    const rt::Json open = {{"id", 5}, {"name", "Ali Garage"}, {"status", "verified"}};
    // A waiting workshop shows its name but not yet the switch; only a verified one offers the way
    // to the other mode, and its subtitle names the mode a tap leads to.
    const std::vector<Case> cases{
        {"none", rt::Json(), false, texts().gwIRun(), texts().gwIRunSub()},
        {"waiting", waiting, false, "Ali Garage", texts().gwPlaceWaits()},
        {"open", open, false, "Ali Garage", texts().gwToShop()},
        {"open, in workshop mode", open, true, "Ali Garage", texts().gwToMyCar()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRig r;
        rt::Json user = {{"id", "u-1"}, {"isGuest", false}, {"email", "a@b.iq"}};
        if (!c.shop.is_null()) user["shop"] = c.shop;
        r.h.service.user = user;
        // Stored before start(), so the controller comes up in workshop mode.
        if (c.shopMode) r.h.storeText("prefs.shopMode", "1");
        r.h.start();
        r.signIn();
        r.show(mer::SettingsTab(), true);
        const auto tile = find::byKey("settings-irun");
        EXPECT_TRUE(r.t.exists(find::descendant(tile, find::text(c.title))));
        EXPECT_TRUE(r.t.exists(find::descendant(tile, find::text(c.subtitle))));
        r.t.tap(tile);
        r.t.pumpAndSettle();
        // The null test must come first: a row without a workshop has no status to read.
        if (c.shop.is_null() || c.shop["status"] != "verified") {
            EXPECT_EQ(r.t.routes().size(), 2);  // the registration page
        } else {
            EXPECT_EQ(r.h.app->shopMode(), !c.shopMode);
            // Leaving the mode writes 0 and does not remove the key.
            EXPECT_EQ(r.h.kv.getString(QStringLiteral("prefs.shopMode")), c.shopMode ? QStringLiteral("0") : QStringLiteral("1"));
        }
    }
}

TEST(SettingsTab, SignOutOnlyWhenConfirmed) {
    ScreenRig r;
    r.h.service.user = {{"id", "u-1"}, {"isGuest", false}, {"email", "a@b.iq"}};
    r.h.service.routes["POST /auth/logout"] = [](const rt::HttpRequest&) { return FakeAnswer::json(200, rt::Json::object()); };
    r.h.start();
    r.signIn();
    r.show(mer::SettingsTab(), true);

    r.t.tap(find::byKey("account-logout"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::text(texts().accountLogoutConfirm())));
    r.t.tap(find::byKey("confirm-no"));
    r.t.pumpAndSettle();
    // Answering no must leave the signed-in user in place.
    EXPECT_FALSE(r.h.app->user()->isGuest);

    r.t.tap(find::byKey("account-logout"));
    r.t.pumpAndSettle();
    // Must be set before the yes: signing out is followed by a new sign-in, which takes whatever
    // user the service holds at that moment.
    r.h.service.user = {{"id", "guest"}, {"isGuest", true}};  // the device's fresh guest sign-in
    r.t.tap(find::byKey("confirm-yes"));
    r.t.pumpAndSettle();
    ASSERT_TRUE(r.h.app->user().has_value());
    EXPECT_TRUE(r.h.app->user()->isGuest);
    EXPECT_TRUE(r.t.exists(find::byKey("account-open")));
}

TEST(SettingsTab, AssistantLineOnlyWhileAvailableEvenWithALimitOfZero) {
    for (const bool available : {false, true}) {
        ScreenRig r;
        r.h.service.routes["GET /me/ai"] = [available](const rt::HttpRequest&) {
            return FakeAnswer::json(200, {{"available", available}, {"limit", 0}});
        };
        r.h.start();
        // The tab's line depends on this answer, so it is fetched before the tab is shown.
        r.h.run(r.h.app->assistant().refreshAccess());
        r.show(mer::SettingsTab(), true);
        EXPECT_EQ(r.t.exists(find::byKey("smart-status")), available);
        // A limit of 0 is told as a number and does not hide the line.
        if (available) EXPECT_TRUE(r.t.exists(find::text(texts().smartStatusOn(0))));
    }
}

TEST(SettingsTab, UsageSwitchTurnsCountingOff) {
    ScreenRig r;
    r.h.start();
    r.show(mer::SettingsTab(), true);
    ASSERT_TRUE(r.t.exists(find::byKey("settings-usage")));
    EXPECT_EQ(r.t.selected(find::byKey("settings-usage")), true);
    r.t.tap(find::byKey("settings-usage"));
    r.t.pumpAndSettle();
    // The stored key has the opposite sense to the switch: switch off means usage.off is 1, and
    // with no key the switch is on.
    EXPECT_EQ(r.h.kv.getString(QStringLiteral("usage.off")), QStringLiteral("1"));
    EXPECT_EQ(r.t.selected(find::byKey("settings-usage")), false);
}

}  // namespace
