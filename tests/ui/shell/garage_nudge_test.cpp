// The garage sheet and its account guard, the notifications nudge, the
// service category glyphs.
#include "lib/ui/kit/controls.h"
#include "lib/ui/shell/garage.h"
#include "lib/ui/shell/home_shell.h"
#include "lib/ui/shell/mer_icons.h"
#include "lib/ui/shell/notifications_nudge.h"
#include "tests/ui/shell/shell_fixture.h"

#include <QSet>

using namespace tk::testing;

namespace shell_test {
namespace {

class GarageTest : public ShellTest {
public:
    // Reminders on and a system that allows them make the nudge not due, as the table in the nudge
    // tests shows, so it does not come up over the garage these tests tap through.
    void SetUp() override {
        offerMade();
        remindersOn();
        scheduler->allow = true;
    }
    // Gives the context for calling the garage functions directly. It is looked up afresh on each
    // call, so the shell must be mounted, and offstage counts because another page may cover it.
    tk::ContextRef shell() { return t.first(find::byType<mer::HomeShell>().includingOffstage()).ref(); }
};

TEST_F(GarageTest, RowsShowTheirButtonsAndDeletingKeepsTheSheetOpen) {
    signIn();
    // Both cars are stored before start(), so the app comes up with them and v1, the first, is
    // current. The last argument makes v2 a car shared by someone else, which is why it has no
    // history button and is left instead of deleted.
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry", "Blue Bird"), car("v2", "Kia", "Rio", nullptr, true)}));
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    t.tap(find::byKey("vehicle-switcher"));
    t.pumpAndSettle();

    // An own car: share, history and delete; a shared car: share and leave.
    for (const char* key : {"garage-share-v1", "garage-history-v1", "garage-remove-v1", "garage-share-v2", "garage-remove-v2"})
        EXPECT_TRUE(t.exists(find::byKey(key))) << key;
    EXPECT_FALSE(t.exists(find::byKey("garage-history-v2")));
    const auto en = mer::lookupAppLocalizations(QStringView(u"en"));
    EXPECT_TRUE(t.exists(find::text(en->shareCarSharedBadge())));
    EXPECT_EQ(t.selected(find::byKey("garage-car-v1")), true);
    EXPECT_EQ(t.selected(find::byKey("garage-car-v2")), false);

    // Cancelling changes nothing.
    t.tap(find::byKey("garage-remove-v1"));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::text(en->deleteVehicleConfirm())));
    // Tapping beside the dialog is the cancel: the dialog closes without an answer and both cars
    // stay.
    t.tapBarrier();
    t.pumpAndSettle();
    EXPECT_EQ(h.app->vehicles().size(), 2u);

    // Deleting the current car: the sheet stays, the first remaining car is selected.
    t.tap(find::byKey("garage-remove-v1"));
    t.pumpAndSettle();
    t.tap(find::text(en->delete_()));
    t.pumpAndSettle();
    EXPECT_EQ(h.app->vehicles().size(), 1u);
    // The title stands for the sheet itself. It is checked after each removal, even the last,
    // because the sheet has to show the shorter list and not close.
    EXPECT_TRUE(t.exists(find::byKey("garage-title")));
    EXPECT_FALSE(t.exists(find::byKey("garage-car-v1")));
    EXPECT_EQ(t.selected(find::byKey("garage-car-v2")), true);

    // Leaving the only car: an empty list with the join and add rows.
    t.tap(find::byKey("garage-remove-v2"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(en->shareCarLeaveConfirm())));
    // Searched for inside the dialog only, since the sheet behind it may carry the same words on
    // its leave button.
    t.tap(find::descendant(find::byType<tk::AlertDialog>(), find::text(en->shareCarLeave())));
    t.pumpAndSettle();
    EXPECT_TRUE(h.app->vehicles().empty());
    EXPECT_TRUE(t.exists(find::byKey("garage-title")));
    EXPECT_TRUE(t.exists(find::byKey("garage-join")));
    EXPECT_TRUE(t.exists(find::byKey("garage-add")));
}

TEST_F(GarageTest, ChoosingARowSelectsTheCarAndAddLeadsStraightToThePicker) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry"), car("v2", "Kia", "Rio")}));
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    t.tap(find::byKey("vehicle-switcher"));
    t.pumpAndSettle();
    t.tap(find::byKey("garage-car-v2"));
    t.pumpAndSettle();
    EXPECT_EQ(h.app->currentVehicle()->id, QStringLiteral("v2"));
    // Choosing a car closes the sheet, unlike deleting one: only the shell's own route is left.
    EXPECT_EQ(t.routes().size(), 1);

    t.tap(find::byKey("vehicle-switcher"));
    t.pumpAndSettle();
    t.tap(find::byKey("garage-add"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("VehiclePickerScreen"));
}

TEST_F(GarageTest, APickerIsOpenedOnlyWhenTheAccountStepAllowsIt) {
    // A guest without an account gets no picker and no join dialog.
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    // The function is started from the test and tracked, so it can wait on the account page while
    // the test pumps, and the test can ask later whether it has finished.
    auto add = track(mer::openVehiclePicker(shell()));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("AccountScreen"));
    t.back();
    t.pumpAndSettle();
    // Backing out must let the waiting call finish. One that never ended would leave its caller
    // hanging, even with the right page on screen.
    EXPECT_TRUE(add.done());
    EXPECT_EQ(t.routes().size(), 1);
    auto join = track(mer::joinCar(shell()));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("AccountScreen"));
    t.back();
    t.pumpAndSettle();
    EXPECT_TRUE(join.done());
    EXPECT_EQ(t.routes().size(), 1);
}

// Signing up (or in) from the guest home replaces it with the owner's home;
// the picker still opens once the account exists.
class GuestSignUpTest : public GarageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GuestSignUpTest, GoesOnToThePicker) {
    const rt::Json user = {{"id", "u1"}, {"isGuest", false}, {"email", "sara@example.com"}};
    h.service.routes["POST /auth/login"] = [user](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, {{"token", "tok-member"}, {"user", user}});
    };
    // Login and registration share one answer because the entries may open either form; the test
    // is about what follows the account, not how it was made.
    h.service.routes["POST /auth/register"] = h.service.routes["POST /auth/login"];
    // Returns the same member as the login, so reading the profile again cannot turn the user back
    // into a guest.
    h.service.routes["GET /me"] = [user](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"user", user}}); };
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    t.tap(find::byKey(GetParam()));
    t.pumpAndSettle();
    ASSERT_EQ(t.routes().last(), QStringLiteral("AccountScreen"));
    // The name field is filled only if the form has one, which lets one test body serve both
    // signing up and signing in.
    if (t.exists(find::byKey("account-name"))) t.enterText(find::byKey("account-name"), QStringLiteral("Sara"));
    t.enterText(find::byKey("account-email"), QStringLiteral("sara@example.com"));
    t.enterText(find::byKey("account-password"), QStringLiteral("secret-123"));
    t.tap(find::byKey("account-submit"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("VehiclePickerScreen")) << t.routes().join(u',').toStdString();
}

// Each entry runs as a test of its own, because each has to start as a guest and the first one
// ends signed in.
INSTANTIATE_TEST_SUITE_P(FromTheGuestHome, GuestSignUpTest, ::testing::Values("guest-cta", "guest-login", "guest-stats"));

// ---- the nudge ----

class NudgeTest : public ShellTest {
public:
    // Sets up the state in which the nudge is due: the platform shows notices and reminders have
    // not been turned on. The flag is set before start(), and the empty page is there only to lend
    // a context.
    void SetUp() override {
        services.phoneNotices = true;  // a platform that shows them
        offerMade();
        start();
        mount(tk::Builder([](tk::BuildContext&) { return tk::SizedBox::shrink(); }));
        t.pump();
    }
    tk::ContextRef ctx() { return t.first(find::byType<tk::Builder>()).ref(); }
    // One pump is enough for the answer to arrive; value() is read straight after it, so due() may
    // not wait for anything slower.
    bool due() {
        auto d = track(mer::NotificationsNudge::due(ctx()));
        t.pump();
        return d.value();
    }
};

TEST_F(NudgeTest, DueFollowsTheRemindersTheSystemAndTheRemoteControl) {
    struct Case {
        bool reminders;
        bool systemAllows;
        bool notifyOff;
        bool phoneNotices;
        bool due;
    };
    // The columns follow the fields of Case. The nudge is due when the platform shows notices,
    // "notify" is not switched off, and either the reminders or the system's permission is
    // missing. Reminders on with the system refusing is due; the same with "notify" off is not.
    const Case cases[] = {
        {false, false, false, true, true},  {false, true, false, true, true},   {true, true, false, true, false},
        {true, false, false, true, true},   {false, false, true, true, false},  {true, false, true, true, false},
        {false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // All cases share one app, so each sets every input again. Removing the key takes back the
        // reminders that an earlier case turned on, and the switched-off set is cleared for the
        // same reason.
        if (c.reminders) remindersOn();
        else h.run(h.kv.remove(QStringLiteral("prefs.phoneReminders")));
        scheduler->allow = c.systemAllows;
        control.off.clear();
        if (c.notifyOff) control.off.insert(QStringLiteral("notify"));
        services.phoneNotices = c.phoneNotices;
        mount(tk::Builder([](tk::BuildContext&) { return tk::SizedBox::shrink(); }));
        t.pump();
        EXPECT_EQ(due(), c.due) << c.reminders << c.systemAllows << c.notifyOff << c.phoneNotices;
    }
}

TEST_F(NudgeTest, TurningOnStoresTheAnswerAndTurnsRemindersOn) {
    // The call stays open as long as the sheet does, so its answer can be read only after the
    // button has been tapped and the sheet has closed.
    auto shown = track(mer::NotificationsNudge::show(ctx()));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("push-nudge")));
    const auto en = mer::lookupAppLocalizations(QStringView(u"en"));
    for (const QString& point : {en->pushNudgeDocs(), en->pushNudgeService(), en->pushNudgeShops(), en->pushNudgeNews()})
        EXPECT_TRUE(t.exists(find::text(point))) << point.toStdString();
    t.tap(find::byKey("push-nudge-on"));
    t.pumpAndSettle();
    EXPECT_TRUE(shown.value());
    EXPECT_EQ(scheduler->permissionRequests, 1);
    EXPECT_EQ(stored("push.prompt.answered"), QStringLiteral("1"));
    EXPECT_EQ(stored("prefs.phoneReminders"), QStringLiteral("1"));
    // Reminders are now on and the permission is granted, so the nudge has nothing left to ask.
    EXPECT_FALSE(due());
}

TEST_F(NudgeTest, ARefusedPermissionStillStoresTheAnswerAndStaysDue) {
    // The system's question will be answered with no, although the user said yes in the sheet.
    scheduler->grant = false;
    auto shown = track(mer::NotificationsNudge::show(ctx()));
    t.pumpAndSettle();
    t.tap(find::byKey("push-nudge-on"));
    t.pumpAndSettle();
    EXPECT_FALSE(shown.value());
    EXPECT_EQ(stored("push.prompt.answered"), QStringLiteral("1"));
    EXPECT_FALSE(stored("prefs.phoneReminders").has_value());
    // The stored answer does not stop due(): the reminders are still off, and that alone keeps it
    // true.
    EXPECT_TRUE(due());
}

TEST_F(NudgeTest, NotNowOrDismissingStoresNothing) {
    // The second round can open the sheet again in the same app because the first left nothing
    // behind. The request count is never reset, so 0 covers both rounds.
    for (const bool viaButton : {true, false}) {
        auto shown = track(mer::NotificationsNudge::show(ctx()));
        t.pumpAndSettle();
        if (viaButton) t.tap(find::byKey("push-nudge-later"));
        else t.tapBarrier();
        t.pumpAndSettle();
        EXPECT_FALSE(shown.value());
        EXPECT_FALSE(stored("push.prompt.answered").has_value());
        EXPECT_EQ(scheduler->permissionRequests, 0);
    }
}

TEST_F(NudgeTest, TheBlockedFormOpensTheSystemSettings) {
    remindersOn();
    // Reminders on but refused by the system picks the blocked form. Asking again is no use there,
    // so the button opens the settings, no permission is requested, and the result is false with
    // no answer stored.
    scheduler->allow = false;
    auto shown = track(mer::NotificationsNudge::show(ctx()));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("push-nudge-blocked")));
    const auto en = mer::lookupAppLocalizations(QStringView(u"en"));
    EXPECT_FALSE(t.exists(find::text(en->pushNudgeDocs())));
    EXPECT_EQ(t.text(find::descendant(find::byKey("push-nudge-on"), find::byType<tk::Text>())), en->phoneRemindersOpenSettings());
    t.tap(find::byKey("push-nudge-on"));
    t.pumpAndSettle();
    EXPECT_FALSE(shown.value());
    EXPECT_EQ(scheduler->settingsOpened, 1);
    EXPECT_EQ(scheduler->permissionRequests, 0);
    EXPECT_FALSE(stored("push.prompt.answered").has_value());
}

TEST_F(NudgeTest, AYesAfterTheScreenHasGoneDoesNothingMore) {
    auto shown = track(mer::NotificationsNudge::show(ctx()));
    t.pumpAndSettle();
    // The sheet answers yes while the page behind it leaves.
    auto& sheet = t.first(find::byKey("push-nudge-on"));
    // Closes the sheet with the same yes as its button. The page is replaced before the next pump,
    // so show() takes up the answer when its own context has already left the tree.
    tk::Navigator::of(sheet).pop<bool>(true);
    mount(tk::SizedBox::shrink());
    t.pumpAndSettle();
    // It must still finish, and with false: a yes that can no longer be acted on may neither ask
    // for permission nor be stored as an answer.
    EXPECT_TRUE(shown.done());
    EXPECT_FALSE(shown.value());
    EXPECT_EQ(scheduler->permissionRequests, 0);
    EXPECT_FALSE(stored("push.prompt.answered").has_value());
}

// ---- glyphs ----

TEST(MerIconsTest, EachCategoryHasItsOwnGlyphAndOthersTheGeneralOne) {
    const QStringList keys{"diagnostics", "engine", "transmission", "electrical", "ac", "brakes", "suspension", "tires", "battery",
                           "oil", "body", "glass", "hybrid_ev", "towing", "wash", "parts", "inspection"};
    // A set drops duplicates, so its size equals the number of keys only if no two categories
    // share a glyph.
    QSet<char32_t> glyphs;
    const char32_t general = mer::MerIcons::generalService().codePoint;
    for (const QString& k : keys) {
        const char32_t g = mer::MerIcons::service(k).codePoint;
        EXPECT_NE(g, general) << k.toStdString();
        glyphs.insert(g);
    }
    EXPECT_EQ(glyphs.size(), keys.size());
    // The lookup is exact: a capital letter, an empty name, a leading space or an unknown category
    // each fall back to the general glyph.
    for (const char* other : {"Engine", "", " oil", "laser_alignment"})
        EXPECT_EQ(mer::MerIcons::service(QString::fromLatin1(other)).codePoint, general) << other;
    // The distinctness check would still pass if two categories swapped glyphs, so one of them is
    // tied to a named glyph.
    EXPECT_EQ(mer::MerIcons::service(QStringLiteral("engine")).codePoint, mer::merIcon(mer::glyph::settings_suggest).codePoint);
}

}  // namespace
}  // namespace shell_test
