// Workshop settings and staff: the save with its checks, a save without a
// connection that says so and keeps the form (settings and staff writes are
// never queued), and the staff sheet's body and its one key per sheet.
#include "lib/ui/desk/office/shop_settings_screen.h"
#include "lib/ui/kit/glyphs.h"
#include "tests/ui/desk/office/office_rig.h"

#include <gtest/gtest.h>

namespace office_shop_settings_test_t {

using officetest::byKey;
using officetest::en;
using tk::testing::find::text;

const char* kSettings = R"({"name":"Hadi Garage","city":"Erbil","usdRate":1480,"warrantyDays":30,"listed":true,
    "logo":false,"owner":true,"staff":[{"id":1,"name":"Hadi","role":"manager","owner":true,"me":true,"active":true},
    {"id":2,"name":"Omar","role":"technician","login":"0770","active":false,"mayChange":true,"maySetPassword":false}]})";

struct SetupRig : officetest::Rig {
    SetupRig() {
        route("GET /shop/settings", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, rt::parseJson(kSettings)); });
        route("PUT /shop/settings", [](const rt::HttpRequest& r) {
            rt::Json s = rt::parseJson(kSettings);
            s["name"] = officetest::bodyOf(r)["name"];
            s["usdRate"] = officetest::bodyOf(r)["usd_rate"];
            return mtest::FakeAnswer::json(200, s);
        });
        route("POST /shop/staff", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, rt::parseJson(kSettings)); });
        route("PUT /shop/staff/2", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, rt::parseJson(kSettings)); });
        route("GET /shop/mail", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, rt::Json::object()); });
        start();
        open(std::make_shared<mer::ShopSettingsScreen>());
        settle(10);
    }
    void type(const char* key, const char* value) {
        t.enterText(byKey(QString::fromLatin1(key)), QString::fromUtf8(value));
        t.pump();
    }
    void press(const char* key) {
        t.tap(byKey(QString::fromLatin1(key)));
        settle(10);
    }
};

TEST(ShopSettings, SaveChecksAndOfflineKeepsTheForm) {
    SetupRig r;
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("set-rate"))), QStringLiteral("1480"));
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("set-warranty"))), QStringLiteral("30"));
    r.type("set-rate", "99.99");
    r.press("set-save");
    EXPECT_EQ(r.t.snackText(), en().doRateBad());
    EXPECT_TRUE(r.requests("PUT /shop/settings").empty());

    // Without a connection: the screen says so and keeps what was typed.
    r.type("set-rate", "١,٥٠٠");
    r.type("set-name", "Hadi Garage 2");
    r.h.service.offline = true;
    r.press("set-save");
    EXPECT_EQ(r.t.snackText(), en().deskOffNeedsNet());
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("set-name"))), QStringLiteral("Hadi Garage 2"));
    EXPECT_EQ(r.desk().waiting(), 0);  // nothing queued

    r.h.service.offline = false;
    r.press("set-save");
    ASSERT_EQ(r.requests("PUT /shop/settings").size(), 1u);
    const rt::Json body = officetest::bodyOf(r.requests("PUT /shop/settings")[0]);
    EXPECT_EQ(body["usd_rate"], 1500.0);
    EXPECT_EQ(body["name"], "Hadi Garage 2");
    EXPECT_TRUE(body["address"].is_null());
    EXPECT_EQ(r.t.snackText(), en().doSaved());
}

// The settings page asks before Escape drops a change typed into it, and
// keeps it when told to; a field typed back to what it held asks nothing.
TEST(ShopSettings, EscapeAsksBeforeDroppingWhatWasTyped) {
    SetupRig r;
    r.type("set-name", "Hadi Garage 2");
    r.t.sendKey(QKeyCombination(Qt::Key_Escape));
    r.settle(10);
    ASSERT_TRUE(r.t.exists(byKey(QStringLiteral("confirm-yes")))) << "it asks";
    r.press("confirm-no");
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("set-name"))), QStringLiteral("Hadi Garage 2")) << "kept";
    r.type("set-name", "Hadi Garage");
    r.t.sendKey(QKeyCombination(Qt::Key_Escape));
    r.settle(10);
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("confirm-yes"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("set-name")))) << "nothing changed: it closes";
}

// The number fields take numbers only and say so: a sign or a letter stays
// as typed and is refused under the field, and a fifth warranty digit is
// not taken.
TEST(ShopSettings, TheNumberFieldsRefuseWhatTheyDoNotTakeVisibly) {
    SetupRig r;
    EXPECT_EQ(r.t.widget<tk::TextField>(tk::testing::find::descendant(byKey(QStringLiteral("set-rate")), tk::testing::find::byType<tk::TextField>()))
                  .args.decoration.helperText,
              en().doRateBad());
    r.type("set-rate", "-5abc");
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("set-rate"))), QStringLiteral("-5abc"));
    EXPECT_EQ(r.t.errorText(byKey(QStringLiteral("set-rate"))), std::optional<QString>(en().fieldNumberOnly()));
    // A number clears the word.
    r.type("set-rate", "1480.5");
    EXPECT_EQ(r.t.errorText(byKey(QStringLiteral("set-rate"))), std::nullopt);

    r.type("set-warranty", "1234");
    r.type("set-warranty", "12345");
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("set-warranty"))), QStringLiteral("1234"));
    EXPECT_EQ(r.t.errorText(byKey(QStringLiteral("set-warranty"))), std::optional<QString>(en().fieldAtMost(QStringLiteral("4"))));
    r.type("set-warranty", "90");
    EXPECT_EQ(r.t.errorText(byKey(QStringLiteral("set-warranty"))), std::nullopt);
    r.type("set-warranty", "9.5");
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("set-warranty"))), QStringLiteral("9.5"));
    EXPECT_EQ(r.t.errorText(byKey(QStringLiteral("set-warranty"))), std::optional<QString>(en().fieldDigitsOnly()));
}

TEST(ShopSettings, StaffSheetAddsAndChangesWithoutQueueing) {
    SetupRig r;
    EXPECT_FALSE(r.t.exists(tk::testing::find::descendant(byKey(QStringLiteral("staff-1")), tk::testing::find::byIcon(mer::glyph::edit))));
    r.press("staff-add");
    r.type("staff-name", " Sara ");
    r.type("staff-login", " ٠٧٧٠ ١٢٣ ");
    r.type("staff-password", "short");
    r.press("staff-save");
    EXPECT_EQ(r.t.snackText(), en().doPasswordShort());

    r.type("staff-password", "long enough");
    r.h.service.offline = true;
    r.press("staff-save");
    EXPECT_EQ(r.t.snackText(), en().deskOffNeedsNet());
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("staff-name"))), QStringLiteral(" Sara "));  // the sheet stays
    EXPECT_EQ(r.desk().waiting(), 0);
    r.h.service.offline = false;
    r.press("staff-save");
    ASSERT_EQ(r.requests("POST /shop/staff").size(), 1u);
    EXPECT_EQ(officetest::bodyOf(r.requests("POST /shop/staff")[0]),
              officetest::js(R"({"name":"Sara","role":"technician","email":"0770123","password":"long enough"})"));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("staff-save"))));

    // A member whose password may not be set: no field, no "password".
    r.press("staff-2");
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("staff-password"))));
    r.press("staff-active");
    r.press("staff-save");
    ASSERT_EQ(r.requests("PUT /shop/staff/2").size(), 1u);
    EXPECT_EQ(officetest::bodyOf(r.requests("PUT /shop/staff/2")[0]), officetest::js(R"({"role":"technician","active":true})"));
}

}  // namespace office_shop_settings_test_t
