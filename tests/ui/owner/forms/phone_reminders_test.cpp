// Phone reminders: the settings tile's views (normal, blocked, off), its
// permission check after the first frame and on every resume (planning again
// only when the answer turns from no to yes), the refused switch with its
// snack, the prompt on the papers page, and the desktop scheduler's answer
// surviving a controller restart.
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/lifecycle.h"
#include "lib/ui/owner/forms/phone_reminders.h"
#include "lib/ui/shell/notifications_nudge.h"
#include "tests/ui/owner/forms/forms_fixture.h"

using namespace tk::testing;

namespace forms_test {
namespace {

// Counts how often the notices are planned.
class CountingScheduler : public shell_test::TestScheduler {
public:
    // Tests compare this with a value read just before the step under test, because starting the
    // controller may plan as well.
    int plans = 0;
    // Reports every notice as planned without keeping any; a call with an empty list still counts
    // as one plan.
    rt::Task<int> replaceAll(std::vector<mer::ScheduledNotice> n) override {
        ++plans;
        co_return int(n.size());
    }
};

class PhoneRemindersTest : public FormsTest {
public:
    // One scheduler object goes to the fixture, the shell's services and the controller's devices,
    // so a test that changes its answer changes it for all of them. The devices hold a bare
    // pointer, which relies on the shared owners to keep the object alive. This has to be set
    // before startWithCar() and mount(), which take these values up.
    PhoneRemindersTest() {
        counting = std::make_shared<CountingScheduler>();
        scheduler = counting;
        services.scheduler = counting;
        services.phoneNotices = true;  // a platform that shows them
        h.devices.notices = counting.get();
    }
    // The lifecycle is reached through a free function and does not belong to the fixture, so it
    // is put back to resumed for the next test in the same process.
    ~PhoneRemindersTest() override { mer::appLifecycle().setState(mer::AppLifeState::resumed); }
    void showTile() {
        mount(tk::Scaffold({.body = tk::ListView({.children = {std::make_shared<mer::PhoneRemindersTile>()}})}));
    }
    // The features are built with the writer of notice texts, as start-up's are.
    void writeNotices() {
        // Call this before startWithCar(), since the features take the wording when they are
        // built. The texts are fixed because the tests count plans and do not read the notices.
        h.devices.wording = mer::NoticeWording(
            [](const mer::PlannedNotice&) { return mer::NoticeText{.title = QStringLiteral("t"), .body = QStringLiteral("b")}; },
            [] { return QStringLiteral("Reminders"); }, [](bool, QString) -> rt::Task<void> { co_return; });
    }
    // The app normally counts as resumed already, so it passes through paused first to make the
    // return a real change. The pump then shows the result of the check.
    void resume() {
        mer::appLifecycle().setState(mer::AppLifeState::paused);
        mer::appLifecycle().setState(mer::AppLifeState::resumed);
        t.pump();
    }
    // All three controls must be there, so a false result alone does not mean the blocked view.
    bool normalView() {
        return t.exists(find::byKey("push-offers")) && t.exists(find::byKey("phone-reminders-planned")) && t.exists(find::byKey("phone-reminders-test"));
    }
    // This is not the opposite of normalView(): with the reminders off, only the switch is shown
    // and both are false.
    bool blockedView() { return t.exists(find::byKey("phone-reminders-blocked")) && t.exists(find::byKey("phone-reminders-settings")); }
    std::shared_ptr<CountingScheduler> counting;
};

// The refusal is in place before the tile is first shown, so its first check already gets a no.
TEST_F(PhoneRemindersTest, TheBlockedNoteFollowsThePermissionOnEveryResumeAndPlansAgainOnce) {
    remindersOn();
    counting->allow = false;
    writeNotices();
    startWithCar();
    showTile();
    EXPECT_TRUE(normalView()) << "not checked yet: no blocked note";
    EXPECT_FALSE(blockedView());
    t.pump();  // the check after the first frame
    EXPECT_TRUE(blockedView());
    EXPECT_FALSE(t.exists(find::byKey("push-offers")));
    EXPECT_FALSE(t.exists(find::byKey("phone-reminders-test")));
    t.tap(find::byKey("phone-reminders-settings"));
    t.pump();
    EXPECT_EQ(counting->settingsOpened, 1);

    // Allowed in the system's settings, then back in the app: planned once.
    const int before = counting->plans;
    // The turn from no to yes is what plans. With 1 plan before, the first resume gives 2, and the
    // second resume, yes after yes, leaves it at 2.
    counting->allow = true;
    resume();
    EXPECT_TRUE(normalView());
    EXPECT_EQ(counting->plans, before + 1);
    resume();
    EXPECT_EQ(counting->plans, before + 1) << "yes after yes plans nothing";

    // Withdrawn again.
    counting->allow = false;
    resume();
    EXPECT_TRUE(blockedView());
    EXPECT_FALSE(normalView());
}

TEST_F(PhoneRemindersTest, TheFirstCheckNeverPlansAndNothingPlannedIsSaid) {
    remindersOn();
    counting->allow = true;
    writeNotices();
    startWithCar();
    // Read after the start and before the tile is shown, so plans made while starting are not
    // blamed on the tile. A first yes has no earlier no to turn from.
    const int before = counting->plans;
    showTile();
    t.pump();
    t.pump();
    EXPECT_EQ(counting->plans, before);
    EXPECT_EQ(t.text(find::byKey("phone-reminders-planned")), QStringLiteral("Nothing is planned yet. Add a paper with an expiry date."));
    t.tap(find::byKey("phone-reminders-test"));
    t.pumpAndSettle();
    t.tap(find::byKey("push-offers"));
    t.pumpAndSettle();
    // The choice is checked twice: as the controller reports it now, and as the text kept in the
    // store.
    EXPECT_TRUE(h.app->pushOffers());
    EXPECT_EQ(h.app->kv().getString(QStringLiteral("prefs.pushOffers")), QStringLiteral("1"));
}

TEST_F(PhoneRemindersTest, ARefusedSwitchKeepsTheRemindersOffAndSaysSoForEightSeconds) {
    // This is the answer to the request the switch makes; the tile's own checks in the other tests
    // follow allow instead.
    counting->grant = false;
    startWithCar();
    showTile();
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("push-offers"))) << "off: the switch alone";
    t.tap(find::byKey("phone-reminders"));
    t.pump();
    EXPECT_EQ(t.snackText(), QStringLiteral("The phone did not allow notifications. Allow them for Mervane in the phone\u2019s settings, then switch this on again."));
    EXPECT_EQ(t.selected(find::byKey("phone-reminders")), false);
    EXPECT_FALSE(h.app->phoneReminders());
    t.tap(find::text(QStringLiteral("Open phone settings")));
    t.pump();
    EXPECT_EQ(counting->settingsOpened, 1);

    // A second refusal brings the snack up afresh. It must still be there after 7 seconds; 2 more
    // make at least 9, past the eight it lasts, and settling lets it leave.
    t.tap(find::byKey("phone-reminders"));
    t.pump(rt::seconds(7));
    EXPECT_TRUE(t.snackShown());
    t.pumpAndSettle();
    t.pump(rt::seconds(2));
    t.pumpAndSettle();
    EXPECT_FALSE(t.snackShown());

    // Granted: on, and the normal view.
    counting->grant = true;
    t.tap(find::byKey("phone-reminders"));
    t.pumpAndSettle();
    EXPECT_TRUE(h.app->phoneReminders());
    EXPECT_TRUE(normalView());
    // Off again: only the switch.
    t.tap(find::byKey("phone-reminders"));
    t.pumpAndSettle();
    EXPECT_FALSE(h.app->phoneReminders());
    EXPECT_FALSE(t.exists(find::byKey("push-offers")));
}

TEST_F(PhoneRemindersTest, ThePromptShowsOnlyForPapersWithAnExpiryAndGoesOnceOn) {
    t.clock().setNow(rt::utcTime(2025, 5, 1, 9));
    startWithCar();
    // The service stops answering only after the start, so the prompt is judged by the paper kept
    // on the device.
    h.service.offline = true;
    mer::CarDocument paper;
    paper.id = QStringLiteral("d1");
    paper.vehicleId = QStringLiteral("v1");
    paper.kind = QStringLiteral("insurance");
    h.run(owner().documents().save(paper));
    mount(tk::Scaffold({.body = tk::ListView({.children = {mer::PhoneRemindersPrompt()}})}));
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("doc-remind-prompt"))) << "no expiry day";

    // The clock stands at 1 May 2025, so this expiry lies 123 days ahead.
    paper.expiresOn = QStringLiteral("2025-09-01");
    h.run(owner().documents().save(paper));
    // The paper was saved through the documents directly; touch() has the controller announce a
    // change, so that the next pump rebuilds the prompt.
    h.app->touch();
    t.pump();
    counting->grant = false;
    t.tap(find::byKey("doc-remind-on"));
    t.pump();
    EXPECT_TRUE(t.snackShown());
    EXPECT_TRUE(t.exists(find::byKey("doc-remind-prompt"))) << "refused: the prompt stays";

    counting->grant = true;
    t.tap(find::byKey("doc-remind-on"));
    t.pumpAndSettle();
    EXPECT_TRUE(h.app->phoneReminders());
    EXPECT_FALSE(t.exists(find::byKey("doc-remind-prompt")));
}

TEST_F(PhoneRemindersTest, OnTheDesktopTurnedOnRemindersAreNeverBlockedAfterARestart) {
    // The desktop scheduler over the controller's store, new in each run.
    auto first = std::make_unique<mer::SilentNoticeScheduler>(h.kv);
    h.devices.notices = first.get();
    // Clears the counting scheduler the constructor put here, so its answer cannot stand in for
    // the desktop scheduler's.
    services.scheduler = nullptr;
    startWithCar();
    showTile();
    t.pump();
    t.tap(find::byKey("phone-reminders"));
    t.pumpAndSettle();
    ASSERT_TRUE(h.app->phoneReminders());
    EXPECT_TRUE(normalView());

    struct Case {
        const char* name;
        bool keepAnswer;  // the scheduler's own kept answer is there
    };
    for (const Case& c : {Case{"kept answer", true}, Case{"reminders switched on only", false}}) {
        // Takes the tile down before the controller is started anew, so no widget from the earlier
        // run is left listening.
        t.pumpBare(tk::SizedBox({}));
        // Without the scheduler's own answer, only the stored reminders switch is left to show
        // that notices are allowed.
        if (!c.keepAnswer) h.run(h.kv.remove(QString::fromLatin1(mer::SilentNoticeScheduler::kAllowedKey)));
        auto next = std::make_unique<mer::SilentNoticeScheduler>(h.kv);
        h.devices.notices = next.get();
        h.start();
        showTile();
        t.pump();
        t.pump();
        EXPECT_TRUE(h.app->phoneReminders()) << c.name;
        EXPECT_FALSE(blockedView()) << c.name;
        EXPECT_TRUE(normalView()) << c.name;
        EXPECT_FALSE(h.run(mer::NotificationsNudge::due(t.first(find::byKey("phone-reminders")).ref()))) << c.name << ": no nudge";
        // The normal view has to come from what is stored, not from asking the user again.
        EXPECT_EQ(next->permissionRequests(), 0) << c.name;
        // The previous scheduler is freed only here, after h.start() has moved on to the new one,
        // because the devices hold a bare pointer. The new one then lives on into the next round.
        first = std::move(next);
    }
}

}  // namespace
}  // namespace forms_test
