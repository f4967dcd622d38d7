// The home shell: its start sequence, the tour offer, the nudge after an
// absence, the tabs, the app bar and the steering from other screens.
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/placeholder_page.h"
#include "lib/ui/shell/home_shell.h"
#include "runtime/time.h"
#include "tests/ui/shell/shell_fixture.h"

using namespace tk::testing;

namespace shell_test {
namespace {

// The shell on a platform that shows phone notices (this desktop build shows
// none, and invites to none: ThisBuildInvitesToNoNoticesItNeverShows).
class HomeShellTest : public ShellTest {
public:
    HomeShellTest() { services.phoneNotices = true; }
};

bool pickerShown(const WidgetTester& t) { return t.routes().contains(QStringLiteral("VehiclePickerScreen")); }

TEST(HomeShellStart, OpensThePickerOnlyForASignedInUserWithAnEmptyGarage) {
    struct Case {
        const char* name;
        bool signedIn;
        bool hasCar;
        bool runsWorkshop;
        bool syncing;
        bool picker;
    };
    const Case cases[] = {
        {"guest", false, false, false, false, false},
        {"signed in, empty garage", true, false, false, false, true},
        {"signed in with a car", true, true, false, false, false},
        {"signed in, runs a workshop", true, false, true, false, false},
        {"signed in, sync running", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        WidgetTester t;
        mtest::AppHarness h(t.clock());
        if (c.signedIn) {
            h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
            rt::Json u = {{"id", "u1"}, {"isGuest", false}};
            if (c.runsWorkshop) u["shop"] = {{"id", 7}, {"name", "Hadi Garage"}, {"status", "verified"}};
            h.storeText("auth.user", u.dump().c_str());
        }
        if (c.hasCar) h.storeText("garage.vehicles", rt::Json::array({car("v1", "Toyota", "Camry")}).dump().c_str());
        h.storeText("training.offered", "1");
        h.storeText("prefs.phoneReminders", "1");
        h.start();
        if (c.syncing) {
            h.service.delay = rt::seconds(5);
            rt::spawn(h.app->syncAll());
        }
        ASSERT_EQ(h.app->syncing(), c.syncing) << c.name;
        auto scheduler = std::make_shared<TestScheduler>();
        scheduler->allow = true;  // no nudge
        auto services = std::make_shared<mer::ShellServices>();
        services->scheduler = scheduler;
        t.pumpBare(h.wrap(mer::ShellScope({.data = services,
                                           .child = tk::App({.home = mer::HomeShell(),
                                                             .localizationsDelegates = {mer::appLocalizationsDelegate()}})})));
        t.pump();
        EXPECT_EQ(pickerShown(t), c.picker) << c.name << ": " << t.routes().join(u',').toStdString();
        h.service.delay = rt::Micros(0);
        t.pump(rt::seconds(10));
    }
}

TEST_F(HomeShellTest, TheTourOfferIsMadeOnceAndCountsAsMadeWhenPutOff) {
    start();
    mount(mer::HomeShell());
    t.pump();
    ASSERT_TRUE(t.exists(find::byKey("training-offer")));
    // Marked before it was shown.
    EXPECT_EQ(stored("training.offered"), QStringLiteral("1"));
    t.tap(find::byKey("offer-later"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("training-offer")));
    // No nudge at the start that made the offer, though it is due.
    EXPECT_FALSE(t.exists(find::byKey("push-nudge")));

    // The next start makes no offer and shows the nudge instead.
    mount(tk::SizedBox::shrink());
    t.pump();
    mount(mer::HomeShell());
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("training-offer")));
    EXPECT_TRUE(t.exists(find::byKey("push-nudge")));
}

TEST_F(HomeShellTest, DismissingTheOfferAlsoCountsAndTheFilmsOpenFromIt) {
    start();
    mount(mer::HomeShell());
    t.pump();
    t.tapBarrier();
    t.pumpAndSettle();
    EXPECT_EQ(stored("training.offered"), QStringLiteral("1"));
    EXPECT_EQ(t.routes().size(), 1);

    // Another installation: the films.
    h.run(h.kv.remove(QStringLiteral("training.offered")));
    mount(tk::SizedBox::shrink());
    mount(mer::HomeShell());
    t.pump();
    t.tap(find::byKey("offer-films"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 2);
    EXPECT_TRUE(t.exists(find::text(mer::lookupAppLocalizations(QStringView(u"en"))->trnTitle())));
}

TEST_F(HomeShellTest, NoNudgeWhileAnotherPageCoversTheShell) {
    offerMade();
    remindersOn();
    scheduler->allow = true;
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    auto& ctx = t.first(find::byType<mer::HomeShell>());
    track(tk::Navigator::push(ctx, tk::pageRoute(mer::PlaceholderPage({.title = QStringLiteral("Over")}))));
    t.pumpAndSettle();
    // Due now, and the user comes back after a long absence: the page stays on top alone.
    scheduler->allow = false;
    t.binding().setVisible(false);
    t.pump(rt::minutes(30));
    t.binding().setVisible(true);
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("push-nudge").includingOffstage()));
    EXPECT_EQ(t.routes().size(), 2);
}

TEST_F(HomeShellTest, AResumeAfterTwentyMinutesAsksForTheNudgeAgain) {
    offerMade();
    start();
    scheduler->allow = true;
    remindersOn();  // not due at start
    mount(mer::HomeShell());
    t.pumpAndSettle();
    ASSERT_FALSE(t.exists(find::byKey("push-nudge")));
    // Reminders are turned off meanwhile: due from now on.
    h.run(h.kv.remove(QStringLiteral("prefs.phoneReminders")));

    t.binding().setVisible(false);
    t.pump(rt::minutes(19));
    t.binding().setVisible(true);
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("push-nudge"))) << "19 minutes";

    t.binding().setVisible(false);
    t.pump(rt::minutes(20));
    t.binding().setVisible(true);
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("push-nudge"))) << "20 minutes";
    // A second resume while it is shown does not stack another one.
    t.binding().setVisible(false);
    t.pump(rt::minutes(25));
    t.binding().setVisible(true);
    t.pump();
    EXPECT_EQ(t.count(find::byKey("push-nudge")), 1);
}

TEST_F(HomeShellTest, TabsSwitchAndKeepTheirContentAndTheEmergencyButtonIsOnlyOnHome) {
    offerMade();
    scheduler->allow = true;
    remindersOn();
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    const auto en = mer::lookupAppLocalizations(QStringView(u"en"));
    EXPECT_TRUE(t.exists(find::byKey("home-emergency")));
    EXPECT_TRUE(t.exists(find::byKey("home-brand")));  // no car: the brand and product name
    EXPECT_TRUE(t.exists(find::byKey("guest-home")));

    t.tap(find::byKey("nav-centers"));
    t.pump();
    EXPECT_EQ(mer::HomeShell::liveTab(), 2);
    EXPECT_FALSE(t.exists(find::byKey("home-emergency")));
    EXPECT_TRUE(t.exists(find::text(en->centersTitle())));
    EXPECT_EQ(t.selected(find::byKey("nav-centers")), true);
    EXPECT_EQ(t.selected(find::byKey("nav-home")), false);
    // Every tab stays built; only the current one is shown.
    EXPECT_TRUE(t.exists(find::byKey("guest-home").includingOffstage()));
    EXPECT_FALSE(t.exists(find::byKey("guest-home")));

    t.tap(find::byKey("nav-centers"));  // the selected item again: nothing changes
    t.pump();
    EXPECT_EQ(mer::HomeShell::liveTab(), 2);

    t.tap(find::byKey("nav-home"));
    t.pump();
    control.off.insert(QStringLiteral("emergency"));
    mount(tk::SizedBox::shrink());
    mount(mer::HomeShell());
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("home-emergency")));
}

// The shell's first frame makes only the shown tab and the hidden ones come
// in the frames after it; a tab chosen before its turn shows at once, and a
// tab made later keeps its state like the others.
TEST_F(HomeShellTest, HiddenTabsAreMadeAfterTheFirstFrameAndAChosenOneAtOnce) {
    offerMade();
    scheduler->allow = true;
    remindersOn();
    start();
    mount(mer::HomeShell());
    EXPECT_TRUE(t.exists(find::byKey("guest-home")));
    EXPECT_FALSE(t.exists(find::byKey("settings-card-language").includingOffstage()));
    t.tap(find::byKey("nav-settings"));
    t.pump();
    EXPECT_EQ(mer::HomeShell::liveTab(), 4);
    EXPECT_TRUE(t.exists(find::byKey("settings-card-language")));

    mount(tk::SizedBox::shrink());
    mount(mer::HomeShell());
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("guest-home")));
    EXPECT_TRUE(t.exists(find::byKey("settings-card-language").includingOffstage()));
    EXPECT_TRUE(t.exists(find::byKey("centers-list").includingOffstage()));
    t.tap(find::byKey("nav-settings"));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("settings-card-language")));
    EXPECT_TRUE(t.exists(find::byKey("guest-home").includingOffstage()));
}

// A tab counts one opening when the shell opens on it or it is chosen; the
// shell's rebuilds (the controller notifies, the same tab is tapped) count
// nothing.
TEST_F(HomeShellTest, EachOpeningOfATabCountsOnceHoweverOftenTheShellIsRebuilt) {
    offerMade();
    scheduler->allow = true;
    remindersOn();
    start();
    ASSERT_TRUE(h.app->usage().on());
    const auto counted = [this](const char* section) {
        qint64 n = 0;
        for (const auto& [day, sections] : h.app->usage().days())
            if (const auto it = sections.find(QString::fromLatin1(section)); it != sections.end()) n += it->second;
        return n;
    };
    mount(mer::HomeShell());
    t.pumpAndSettle();
    for (int i = 0; i < 3; ++i) {
        h.app->touch();
        t.pump();
    }
    EXPECT_EQ(counted("owner.home"), 1);

    t.tap(find::byKey("nav-centers"));
    t.pump();
    t.tap(find::byKey("nav-centers"));
    t.pump();
    h.app->touch();
    t.pumpAndSettle();
    EXPECT_EQ(counted("owner.centers"), 1);

    t.tap(find::byKey("nav-home"));
    t.pumpAndSettle();
    EXPECT_EQ(counted("owner.home"), 2);
    EXPECT_EQ(counted("owner.centers"), 1);
}

TEST_F(HomeShellTest, TheSwitcherShowsTheModelLineOnlyForACarWithANameOfItsOwn) {
    offerMade();
    scheduler->allow = true;
    remindersOn();
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry", "Blue Bird"), car("v2", "Kia", "Rio")}));
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("switcher-title")), QStringLiteral("Blue Bird"));
    EXPECT_EQ(t.text(find::byKey("switcher-model")), QStringLiteral("Toyota Camry"));
    EXPECT_FALSE(t.exists(find::byKey("home-brand")));

    h.run(h.app->selectVehicle(QStringLiteral("v2")));
    t.pump();
    EXPECT_EQ(t.text(find::byKey("switcher-title")), QStringLiteral("Kia Rio"));
    EXPECT_FALSE(t.exists(find::byKey("switcher-model")));

    t.tap(find::byKey("vehicle-switcher"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("garage-title")));
}

TEST_F(HomeShellTest, SyncButtonGivesWayToARingWhileSyncingAndOfflineShowsTheStrip) {
    offerMade();
    scheduler->allow = true;
    remindersOn();
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("offline-strip")));
    h.service.offline = true;
    h.service.delay = rt::seconds(1);
    t.tap(find::byKey("sync-now"));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("sync-running")));
    EXPECT_FALSE(t.exists(find::byKey("sync-now")));
    t.pump(rt::seconds(5));
    t.pumpAndSettle(rt::seconds(1));
    EXPECT_TRUE(t.exists(find::byKey("sync-now")));
    EXPECT_FALSE(h.app->online());
    EXPECT_TRUE(t.exists(find::byKey("offline-strip")));
}

// Offline, a change kept here is counted on the strip; once the service
// answers again it is sent with no press of the sync button, and the strip
// goes once nothing waits.
TEST_F(HomeShellTest, TheStripCountsWhatWaitsAndGoesOnceTheServiceTakesIt) {
    offerMade();
    scheduler->allow = true;
    remindersOn();
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry", "Blue Bird")}));
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    h.service.offline = true;
    t.tap(find::byKey("sync-now"));
    t.pumpAndSettle(rt::seconds(1));
    ASSERT_FALSE(h.app->online());
    const auto note = h.run(h.app->addLogEntry(QStringLiteral("oil looks dark"), rt::utcTime(2026, 2, 3), "Oil"));
    ASSERT_TRUE(note);
    t.pumpAndSettle(rt::seconds(1));
    const auto words = mer::lookupAppLocalizations(QStringView(u"en"));
    const auto& l = *words;
    EXPECT_EQ(t.text(find::byKey("offline-strip-text")), l.offlineBanner() + QStringLiteral(" · ") + l.logPending(1));

    h.app->startPolling();
    h.service.offline = false;
    t.pump(rt::seconds(16));
    t.pumpAndSettle(rt::seconds(1));
    EXPECT_TRUE(h.app->online());
    EXPECT_EQ(h.app->waitingToSend(), 0);
    EXPECT_FALSE(t.exists(find::byKey("offline-strip")));
}

TEST_F(HomeShellTest, GoToClosesThePagesAboveAndSwitchesTheLiveShell) {
    offerMade();
    scheduler->allow = true;
    remindersOn();
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    for (int i = 0; i < 3; ++i) {
        auto& top = t.first(find::byType<mer::HomeShell>().includingOffstage());
        track(tk::Navigator::push(top, tk::pageRoute(mer::PlaceholderPage({.title = QString::number(i)}))));
        t.pumpAndSettle();
    }
    ASSERT_EQ(t.routes().size(), 4);
    mer::HomeShell::goTo(t.first(find::byType<mer::HomeShell>().includingOffstage()), 2);
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 1);
    EXPECT_EQ(mer::HomeShell::liveTab(), 2);

    // Without a live shell only the pages close.
    mount(mer::PlaceholderPage({.title = QStringLiteral("Workshop")}));
    t.pump();
    EXPECT_FALSE(mer::HomeShell::live());
    auto& root = t.first(find::byType<mer::PlaceholderPage>());
    track(tk::Navigator::push(root, tk::pageRoute(mer::PlaceholderPage({.title = QStringLiteral("deep")}))));
    t.pumpAndSettle();
    mer::HomeShell::goTo(t.first(find::byType<mer::PlaceholderPage>().includingOffstage()), 2);
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 1);
}

}  // namespace
}  // namespace shell_test
