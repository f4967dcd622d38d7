// The workshop settings body and its checks, staff logins as sent, and the
// checks of the staff sheet.
#include "lib/core/desk/office_setup.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

using desktest::J;

TEST(OfficeSetup, BodyOrderNullsAndNumbers) {
    mer::SetupForm f;
    f.name = QStringLiteral(" Hadi Garage ");
    // Optional texts that are blank after trimming are sent as null and not as empty texts; the
    // address, never set here, goes the same way.
    f.city = QStringLiteral("  ");
    f.phone = QStringLiteral("0770");
    // The rate goes out as a floating number, so the dumped text must show 1480.0, while the
    // missing warranty becomes the whole number 0.
    f.rate = QStringLiteral("١,٤٨٠");
    f.warranty = QString();
    f.shareHistory = true;
    EXPECT_EQ(rt::dumpJson(mer::setupBody(f)),
              rt::dumpJson(J(R"({"name":"Hadi Garage","city":null,"address":null,"phone":"0770","usd_rate":1480.0,
                  "warranty_days":0,"footer":null,"listed":false,"share_history":true,"show_name":false})")));
    // The logo key is sent once this flag is set; the first body, built with it off, has no such
    // key, unlike the other flags, which are sent as false.
    f.logoOff = true;
    // The Arabic decimal mark is read as a point, next to the Arabic thousands digits tried above.
    f.rate = QStringLiteral("1480٫5");
    f.warranty = QStringLiteral(" ٩٠ ");
    const rt::Json b = mer::setupBody(f);
    EXPECT_EQ(b["usd_rate"], 1480.5);
    EXPECT_EQ(b["warranty_days"], 90);
    EXPECT_EQ(b["logo_off"], true);
    // A sign makes no warranty: 0, never -30.
    f.warranty = QStringLiteral("-30");
    EXPECT_EQ(mer::setupBody(f)["warranty_days"], 0);
}

TEST(OfficeSetup, RateAndNameChecks) {
    struct Case {
        const char* name;
        const char* rate;
        // Both ends of the range count as valid: 100 and 10000 pass, 99.99 and 10000.01 do not.
        // "10,000" is read as 10000 and so sits just on the upper end.
        mer::SetupGap want;
    } const cases[] = {
        {"A", "100", mer::SetupGap::none},       {"A", "10000", mer::SetupGap::none},
        {"A", "99.99", mer::SetupGap::rate},     {"A", "10000.01", mer::SetupGap::rate},
        {"A", "", mer::SetupGap::rate},          {"A", "abc", mer::SetupGap::rate},
        {" ", "1480", mer::SetupGap::name},      {"A", "10,000", mer::SetupGap::none},
        // Read as the number field reads it: no exponent, no sign.
        {"A", "1e3", mer::SetupGap::rate},       {"A", "+1480", mer::SetupGap::rate},
    };
    for (const Case& c : cases) {
        mer::SetupForm f;
        f.name = QString::fromUtf8(c.name);
        f.rate = QString::fromUtf8(c.rate);
        // The check runs on the finished body and not on the form, so it judges the trimmed name
        // and the parsed rate, the same values that would be sent.
        EXPECT_EQ(mer::setupGap(mer::setupBody(f)), c.want) << c.name << "/" << c.rate;
    }
}

TEST(OfficeSetup, LoginsAsSent) {
    // A phone number loses its inner spaces and comma as well as the outer spaces, and its digits
    // become Latin ones.
    EXPECT_EQ(mer::latinDigitsLogin(QStringLiteral(" ٠٧٧٠ ١٢٣,٤٥٦٧ ")), QStringLiteral("07701234567"));
    // A login with letters is trimmed at the ends, and its case and its dots are kept.
    EXPECT_EQ(mer::latinDigitsLogin(QStringLiteral(" Ali.Tech@Mail.example ")), QStringLiteral("Ali.Tech@Mail.example"));
    // A login of nothing but spaces gives no value, which differs from an empty text.
    EXPECT_EQ(mer::latinDigitsLogin(QStringLiteral("   ")), std::nullopt);
}

TEST(OfficeSetup, StaffChecks) {
    using mer::StaffGap;
    // A password needs eight characters: seven fail and eight pass. For a new person the name is
    // checked first, and a login makes the password required. For an existing one a blank name and
    // a blank password both pass, but a typed password must still be long enough.
    struct Case {
        bool isNew;
        const char* name;
        const char* login;
        const char* password;
        StaffGap want;
    } const cases[] = {
        {true, " ", "", "", StaffGap::name},
        {true, "Omar", "", "", StaffGap::none},            // a name on the cards only
        {true, "Omar", "0770", "", StaffGap::password},    // a login needs a password
        {true, "Omar", "0770", "1234567", StaffGap::password},
        {true, "Omar", "0770", "12345678", StaffGap::none},
        {false, "", "", "", StaffGap::none},
        {false, "", "", "short", StaffGap::password},
        {false, "", "", "        ", StaffGap::none},       // spaces count as typed
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::staffGap(c.isNew, QString::fromUtf8(c.name), QString::fromUtf8(c.login), QString::fromUtf8(c.password)),
                  c.want)
            << c.name << "/" << c.login << "/" << c.password;
}
