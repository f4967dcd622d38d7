// The traction battery page: the view's cards, the add button, and the
// reading form's rules and its request.
#include "lib/ui/carcheck/battery_screen.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::HistoryRig;
using mtest::texts;

// Gives the battery route an answer with charge, health, trend, consumption and one reading, but
// no "charges" key and no consumption basis. Both tests build on it: the first to see what stands
// in for what is absent, the second because the add button needs "applicable" to be true.
rt::Json applicableView() {
    return {{"applicable", true},
            {"soc", {{"percent", 76}, {"rangeKm", 310}, {"measuredAt", "2025-03-01T10:00:00Z"}, {"origin", "manual"}}},
            {"soh", {{"percent", 92.5}, {"method", "dealer test"}, {"measuredAt", "2025-03-01T10:00:00Z"}}},
            {"sohTrend", rt::Json::array({{{"measuredAt", "2024-03-01T10:00:00Z"}, {"percent", 95}, {"method", "dealer test"}}})},
            {"consumption", {{"value", 16.4}, {"unit", "kWh/100 km"}, {"from", "2025-01-01T10:00:00Z"}, {"to", "2025-03-01T10:00:00Z"}}},
            {"readings", rt::Json::array({{{"measuredAt", "2025-03-01T10:00:00Z"}, {"socPercent", 76}, {"odometerKm", 42000}, {"origin", "manual"}}})}};
}

// Runs three answers through the page and checks by key which cards are there and which are not,
// then looks at the wording of two values from the full answer.
TEST(BatteryScreen, ViewCardsAndTheAddButton) {
    struct Case {
        rt::Json view;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    // With nothing but the flag, each card has to fall back to its own empty note while the add
    // button stays.
    rt::Json bare = {{"applicable", true}};
    const Case cases[] = {
        {{{"applicable", false}}, {"battery-na"}, {"battery-add", "battery-soc"}},
        {applicableView(),
         {"battery-add", "battery-soc-value", "battery-soh-value", "battery-consumption-value"},
         {"battery-na", "battery-charges-none", "battery-consumption-basis", "battery-soh-none"}},
        {bare, {"battery-add", "battery-soc-none", "battery-soh-none", "battery-consumption-reason", "battery-charges-none"}, {}},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so no card or stored view of the case before can satisfy a
        // lookup.
        HistoryRig r;
        rt::Json view = c.view;
        // The handler holds its own copy. The local view is declared after the rig and so ends
        // before it, while the route lives as long as the rig does.
        r.h.service.routes["GET /vehicles/v1/battery"] = [view](const rt::HttpRequest&) { return FakeAnswer::json(200, view); };
        r.show(mer::BatteryScreen());
        r.t.pumpAndSettle();
        // The message carries the key and the whole answer, which tells the cases of the loop
        // apart when one fails.
        for (const char* key : c.shown) EXPECT_TRUE(r.t.exists(find::byKey(QString::fromLatin1(key)))) << key << " " << view.dump();
        for (const char* key : c.hidden) EXPECT_FALSE(r.t.exists(find::byKey(QString::fromLatin1(key)))) << key << " " << view.dump();
    }
    // The readings stand in for missing charges; the SoH as "#,##0.##".
    HistoryRig r;
    r.h.service.routes["GET /vehicles/v1/battery"] = [](const rt::HttpRequest&) { return FakeAnswer::json(200, applicableView()); };
    r.show(mer::BatteryScreen());
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::byKey("battery-soh-value")), texts().unitPercent(QStringLiteral("92.5")));
    // The search stays inside the charges card, since the same 76 percent is also the state of
    // charge and could be found elsewhere on the page.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("battery-charges"), find::text(QStringLiteral("SoC ") + texts().unitPercent(QStringLiteral("76"))))));
}

// Walks one open form through three refused saves and an accepted one. The fields keep their text
// between the steps, so the 92 typed early on is part of the request at the end.
TEST(BatteryReadingForm, RulesAndTheReadingSent) {
    HistoryRig r;
    rt::Json view = applicableView();
    r.h.service.routes["GET /vehicles/v1/battery"] = [&view](const rt::HttpRequest&) { return FakeAnswer::json(200, view); };
    int puts = 0;
    r.show(mer::BatteryScreen());
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("battery-add"));
    r.t.pumpAndSettle();
    // An assert, because each later step types into this form and would fail for the wrong reason
    // if it had not opened.
    ASSERT_TRUE(r.t.exists(find::byKey("bat-save")));
    // Settles after the tap, so that error texts, or the closing of the form, are in place before
    // the next check.
    const auto save = [&] {
        r.t.tap(find::byKey("bat-save"));
        r.t.pumpAndSettle();
    };
    // Only the odometer: nothing to send.
    r.t.enterText(find::byKey("bat-mer"), QStringLiteral("42100"));
    save();
    // An odometer value does not count as a battery reading by itself; the form asks for at least
    // one of the others and stays open.
    EXPECT_EQ(r.t.text(find::byKey("bat-error")), texts().batNeedOne());
    // Out of range, and a health without its method.
    r.t.enterText(find::byKey("bat-soc"), QStringLiteral("100.5"));
    r.t.enterText(find::byKey("bat-soh"), QStringLiteral("92"));
    save();
    // 100.5 does parse as a number and lies half a percent above the limit, so the range message
    // is due here, unlike the "numbers only" message that "-100" gets below.
    EXPECT_EQ(r.t.errorText(find::byKey("bat-soc")), std::optional<QString>(texts().validationPercent()));
    EXPECT_EQ(r.t.errorText(find::byKey("bat-soh-method")), std::optional<QString>(texts().batSohMethodRequired()));
    // A minus sign stays as typed and is refused, never dropped to make 100;
    // 100 is a valid percent.
    r.t.enterText(find::byKey("bat-soc"), QStringLiteral("-100"));
    // Gives the field a frame in which to alter the typed text before the controller is read.
    r.t.pump();
    EXPECT_EQ(r.t.controller(find::byKey("bat-soc"))->text(), QStringLiteral("-100"));
    save();
    EXPECT_EQ(r.t.errorText(find::byKey("bat-soc")), std::optional<QString>(texts().fieldNumberOnly()));
    // The upper bound itself is accepted: 100 passes where 100.5 did not.
    r.t.enterText(find::byKey("bat-soc"), QStringLiteral("100"));
    // The spaces around the words are there to be trimmed; the request below must carry "dealer
    // test" without them.
    r.t.enterText(find::byKey("bat-soh-method"), QStringLiteral(" dealer test "));
    r.t.enterText(find::byKey("bat-mer"), QStringLiteral("12.5"));  // not whole: not sent
    // Starts the record afresh, so the loop below looks at what this last save sent.
    r.h.http.clearRequests();
    save();
    EXPECT_FALSE(r.t.exists(find::byKey("bat-save")));  // closed
    for (const rt::HttpRequest& q : r.h.http.requests()) {
        // Requests of other kinds may stand beside the reading and are passed over.
        if (q.method != "PUT") continue;
        ++puts;
        // Just the start of the path is compared; what follows the last slash is left open.
        EXPECT_TRUE(q.url.path().startsWith(QStringLiteral("/api/v1/vehicles/v1/battery/"))) << q.url.path().toStdString();
        const rt::Json body = rt::parseJson(q.body.toStdString());
        // The typed text has to arrive as a JSON number: a string "100" would not equal 100.
        EXPECT_EQ(body["socPercent"], 100);
        EXPECT_EQ(body["sohPercent"], 92);
        EXPECT_EQ(body["sohMethod"], "dealer test");
        EXPECT_EQ(body["origin"], "manual");
        // The odometer text "12.5" neither blocks the save nor gets rounded; its key is left out
        // altogether. No range was typed, so that key is absent too.
        EXPECT_FALSE(body.contains("odometerKm"));
        EXPECT_FALSE(body.contains("rangeKm"));
    }
    // The expectations in the loop hold trivially if no PUT was sent, so the count proves there
    // was one, and one alone.
    EXPECT_EQ(puts, 1);
}

}  // namespace
