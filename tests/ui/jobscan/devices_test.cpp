// Linked devices and car-screen pairing: the list and its setup entry,
// unlinking, and the pairing check, confirmation and claim.
#include "lib/core/storage/kv_store.h"
#include "lib/ui/devices/devices_screen.h"
#include "lib/ui/devices/pair_car_screen.h"
#include "lib/ui/devices/platform_label.h"
#include "tests/ui/jobscan/jobscan_rig.h"

#include <gtest/gtest.h>

using namespace tk::testing;
using jstest::js;

namespace {

// Checks the list of linked devices and the pairing of a car screen against faked routes, counting
// requests to show what was sent and what was held back. Signed starts a rig with a signed-in
// user, and Pairing adds the open pairing page on top. The list loads as its page opens, so its
// route is set before show; pairing sends nothing until link is tapped, so its routes can follow.
// Pairing itself takes two calls: the check, which tells what is about to be linked, and the
// claim, sent after the user confirms.
const char* kDevices = "GET /me/devices";
const char* kCheck = "POST /pairing/check";
const char* kClaim = "POST /pairing/claim";

// Gives a rig signed in as u1, who is not a guest. The user is set before ensureAuth so that
// signing in finds it, and start comes first because the session belongs to the started app. The
// id returns in the stored key setup.screen.u1.
struct Signed {
    jstest::Rig r;
    Signed() {
        r.h.service.user = {{"id", "u1"}, {"isGuest", false}};
        r.start();
        r.h.run(r.h.app->session().ensureAuth());
    }
    WidgetTester& t() { return r.t; }
};

TEST(PlatformLabel, EveryTagAndAnyOther) {
    const auto& l = jstest::en();
    // The last two pairs are the fallback: a tag without a label of its own is shown as it came,
    // and an empty tag stays empty.
    const std::pair<const char*, QString> cases[] = {
        {"phone_android", l.devPhoneAndroid()}, {"phone_ios", l.devPhoneIos()},       {"car_aaos", l.devCarScreen()},
        {"car_android", l.devCarAndroid()},     {"car_web", l.devCarWeb()},           {"web", l.devWeb()},
        {"desktop_macos", l.desktopDeviceMac()}, {"desktop_windows", l.desktopDeviceWindows()},
        {"fridge", "fridge"},                    {"", ""},
    };
    for (const auto& [tag, text] : cases) EXPECT_EQ(mer::platformLabel(l, QString::fromLatin1(tag)), text) << tag;
    EXPECT_EQ(l.devCarScreen(), "Car screen");
}

TEST(DevicesScreen, ListsTheDevicesAndMarksTheCarScreenStep) {
    Signed s;
    const auto& l = jstest::en();
    // The rows get poorer on purpose: d3 has an unknown platform, d4 has none, and the last entry
    // is a bare number. None of them may keep the other rows from showing.
    s.r.route(kDevices, mtest::FakeAnswer::json(200, js(R"({"data": [
        {"id": "d1", "platform": "desktop_macos", "current": true, "appVersion": "3.1"},
        {"id": "d2", "platform": "car_aaos", "lastSeenAt": "2026-12-15T08:30:00Z"},
        {"id": "d3", "platform": "toaster"}, {"id": "d4"}, 7]})")));
    s.r.show(mer::DevicesScreen());
    s.t().pumpAndSettle();
    // The current device has a marker after its name and no unlink button, so it cannot be
    // unlinked from this list.
    EXPECT_EQ(s.t().text(find::byKey("dev-title-d1")), l.desktopDeviceMac() + " · " + l.devThisPhone());
    EXPECT_FALSE(s.t().exists(find::byKey("dev-unlink-d1")));
    EXPECT_EQ(s.t().text(find::byKey("dev-title-d2")), l.devCarScreen());
    // Of the four devices only d2 has a lastSeenAt, so this text comes from its row.
    EXPECT_TRUE(s.t().exists(find::textContaining("Last seen")));
    EXPECT_EQ(s.t().text(find::byKey("dev-title-d3")), "toaster");
    EXPECT_EQ(s.t().text(find::byKey("dev-title-d4")), "");
    for (const char* key : {"dev-unlink-d2", "dev-unlink-d3", "dev-unlink-d4", "dev-pair", "dev-ways"}) EXPECT_TRUE(s.t().exists(find::byKey(key))) << key;
    // Loading a list that contains a car screen records the setup step as done for this user. The
    // next test lists just a phone and finds the key unset.
    EXPECT_EQ(s.r.h.kv.getString(QStringLiteral("setup.screen.u1")), std::optional<QString>(QStringLiteral("1")));
}

TEST(DevicesScreen, UnlinkAsksFirstThenReloads) {
    Signed s;
    s.r.route(kDevices, mtest::FakeAnswer::json(200, js(R"({"data": [{"id": "d2", "platform": "phone_ios"}]})")));
    s.r.route("DELETE /me/devices/d2", mtest::FakeAnswer::status(204));
    s.r.show(mer::DevicesScreen());
    s.t().pumpAndSettle();
    EXPECT_EQ(s.r.h.kv.getString(QStringLiteral("setup.screen.u1")), std::nullopt);
    s.t().tap(find::byKey("dev-unlink-d2"));
    s.t().pumpAndSettle();
    EXPECT_TRUE(s.t().exists(find::text(jstest::en().devUnlinkConfirm())));
    s.t().tap(find::byKey("confirm-no"));
    s.t().pumpAndSettle();
    EXPECT_TRUE(s.r.requests("DELETE /me/devices/d2").empty());
    // Saying no sends no delete and does not reload either; the single request is the one from
    // opening the page.
    EXPECT_EQ(s.r.requests(kDevices).size(), 1u);

    s.t().tap(find::byKey("dev-unlink-d2"));
    s.t().pumpAndSettle();
    s.t().tap(find::byKey("confirm-yes"));
    s.t().pumpAndSettle();
    EXPECT_EQ(s.r.requests("DELETE /me/devices/d2").size(), 1u);
    EXPECT_EQ(s.t().snackText(), jstest::en().devUnlinked());
    // The first load plus the reload after the unlink make two.
    EXPECT_EQ(s.r.requests(kDevices).size(), 2u);
}

TEST(DevicesScreen, AFailedLoadKeepsTheListAndSaysWhy) {
    Signed s;
    s.r.route(kDevices, mtest::FakeAnswer::json(200, js(R"({"data": [{"id": "d2", "platform": "phone_ios"}]})")));
    s.r.route("DELETE /me/devices/d2", mtest::FakeAnswer::json(500, js(R"({"error": {"code": "server_error"}})")));
    s.r.show(mer::DevicesScreen());
    s.t().pumpAndSettle();
    s.t().tap(find::byKey("dev-unlink-d2"));
    s.t().pumpAndSettle();
    // The connection drops while the question is open, so the list has already loaded. Saying yes
    // then shows two failures: the unlink in the snack and the list's own trouble above the rows,
    // which stay as they were.
    s.r.h.service.offline = true;
    s.t().tap(find::byKey("confirm-yes"));
    s.t().pumpAndSettle();
    EXPECT_EQ(s.t().snackText(), jstest::en().errOffline());
    EXPECT_EQ(s.t().text(find::descendant(find::byKey("dev-problem"), find::byType<tk::Text>())), jstest::en().shareCarNeedsOnline());
    EXPECT_TRUE(s.t().exists(find::byKey("dev-d2")));
}

TEST(DevicesScreen, LinkingACarScreenReloadsWhenThePageCloses) {
    Signed s;
    s.r.route(kDevices, mtest::FakeAnswer::json(200, js(R"({"data": []})")));
    s.r.show(mer::DevicesScreen());
    s.t().pumpAndSettle();
    s.t().tap(find::byKey("dev-pair"));
    s.t().pumpAndSettle();
    EXPECT_TRUE(s.t().exists(find::byKey("pair-code")));
    s.t().back();
    s.t().pumpAndSettle();
    // The pairing page was closed with back and no code was linked, yet the list loads a second
    // time: closing the page is enough.
    EXPECT_EQ(s.r.requests(kDevices).size(), 2u);
}

// The signed-in rig is a member and so is built before the constructor body shows the page. A code
// passed in fills the field in advance; without one the field starts empty.
struct Pairing {
    Signed s;
    explicit Pairing(std::optional<QString> code = std::nullopt) { s.r.show(mer::PairCarScreen({.code = std::move(code)})); }
    WidgetTester& t() { return s.t(); }
    jstest::Rig& r() { return s.r; }
};

TEST(PairCarScreen, TheCodeIsFormattedAndEnablesLink) {
    Pairing p;
    EXPECT_FALSE(p.t().enabled(find::byKey("pair-link")));
    // The dot and the space are dropped, the letters become capitals and a dash follows the fourth
    // character. That leaves K7QM29X, seven characters, one short of what enables the link button.
    p.t().enterText(find::byKey("pair-code"), "k7.qm 29x");
    p.t().pump();
    EXPECT_EQ(p.t().controller(find::byKey("pair-code"))->text(), "K7QM-29X");
    EXPECT_FALSE(p.t().enabled(find::byKey("pair-link")));
    p.t().enterText(find::byKey("pair-code"), "k7.qm 29xd");
    p.t().pump();
    EXPECT_EQ(p.t().controller(find::byKey("pair-code"))->text(), "K7QM-29XD");
    EXPECT_TRUE(p.t().enabled(find::byKey("pair-link")));

    // A code handed to the page goes through the same formatting as a typed one, and being
    // complete it enables the button at once.
    Pairing linked(QStringLiteral("K7QM29XD"));
    EXPECT_EQ(linked.t().controller(find::byKey("pair-code"))->text(), "K7QM-29XD");
    EXPECT_TRUE(linked.t().enabled(find::byKey("pair-link")));
}

TEST(PairCarScreen, AlreadyLinkedAndRefusedCodesStayOnTheForm) {
    const auto& l = jstest::en();
    // The offline flag overrides the prepared check answer, so the empty object in the last row is
    // just a filler.
    struct Case {
        mtest::FakeAnswer check;
        bool offline;
        QString problem;
    };
    const Case cases[] = {
        {mtest::FakeAnswer::json(200, js(R"({"alreadyLinked": true, "platform": "car_aaos"})")), false, l.pairAlready()},
        {mtest::FakeAnswer::json(404, js(R"({"error": {"code": "pairing_invalid"}})")), false, l.pairInvalid()},
        {mtest::FakeAnswer::json(200, js("{}")), true, l.shareCarNeedsOnline()},
    };
    for (const Case& c : cases) {
        Pairing p(QStringLiteral("K7QM29XD"));
        p.r().route(kCheck, c.check);
        // The claim would succeed if it were sent, so the empty list below shows that the page
        // stopped after the check.
        p.r().route(kClaim, mtest::FakeAnswer::json(200, js("{}")));
        p.r().h.service.offline = c.offline;
        p.t().tap(find::byKey("pair-link"));
        p.t().pumpAndSettle();
        EXPECT_EQ(p.t().text(find::byKey("pair-problem")), c.problem);
        EXPECT_FALSE(p.t().exists(find::byKey("pair-yes")));
        EXPECT_TRUE(p.r().requests(kClaim).empty());
        EXPECT_EQ(p.t().controller(find::byKey("pair-code"))->text(), "K7QM-29XD");
        EXPECT_TRUE(p.t().enabled(find::byKey("pair-link")));
        // The field shows the code with its dash, but the request carries the eight characters
        // without it. The offline case is left out, as there may be no recorded request to index.
        if (!c.offline) EXPECT_EQ(jstest::bodyOf(p.r().requests(kCheck)[0]), js(R"({"code": "K7QM29XD"})"));
    }
}

TEST(PairCarScreen, ConfirmationThenClaim) {
    Pairing p(QStringLiteral("K7QM29XD"));
    p.r().route(kCheck, mtest::FakeAnswer::json(200, js(R"({"platform": "car_android", "setUpAt": "2026-12-16T09:00:00Z"})")));
    p.r().route(kClaim, mtest::FakeAnswer::json(200, js("{}")));  // no device object: done all the same
    p.t().tap(find::byKey("pair-link"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().text(find::byKey("pair-who")), jstest::en().devCarAndroid());
    EXPECT_TRUE(p.t().exists(find::byKey("pair-set-up")));
    EXPECT_TRUE(p.t().exists(find::byKey("pair-warning")));
    // Declining is not a failure: the form returns without a problem text, nothing is claimed, and
    // link stays enabled for another go.
    p.t().tap(find::byKey("pair-no"));
    p.t().pumpAndSettle();
    EXPECT_FALSE(p.t().exists(find::byKey("pair-problem")));
    EXPECT_TRUE(p.r().requests(kClaim).empty());
    EXPECT_TRUE(p.t().enabled(find::byKey("pair-link")));

    p.t().tap(find::byKey("pair-link"));
    p.t().pumpAndSettle();
    p.t().tap(find::byKey("pair-yes"));
    p.t().pumpAndSettle();
    ASSERT_EQ(p.r().requests(kClaim).size(), 1u);
    // The claim repeats the code of the check, again without the dash.
    EXPECT_EQ(jstest::bodyOf(p.r().requests(kClaim)[0]), js(R"({"code": "K7QM29XD"})"));
    EXPECT_TRUE(p.t().exists(find::byKey("pair-done")));
    // The closing message takes the place of the form, so the same code cannot be sent again from
    // here.
    EXPECT_FALSE(p.t().exists(find::byKey("pair-code")));
}

}  // namespace
