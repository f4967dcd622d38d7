// The VIN field: what the input lets through, the local checks that keep a
// request from being sent, the service's answers and the own-car shortcut.
#include "lib/ui/vehicle/vin_field.h"
#include "tests/ui/vehicle/vehicle_test_support.h"

#include <gtest/gtest.h>

namespace vehicle_test {
namespace {

using namespace tk::testing;

// Each test gets a fresh tester, harness and list of reads. The harness is built on the tester's
// clock, so `t` must stay declared before `h`, and `t.pump(duration)` also moves the time that a
// delayed service answer waits for.
class VinFieldTest : public ::testing::Test {
protected:
    WidgetTester t;
    mtest::AppHarness h{t.clock()};
    std::vector<mer::VinRead> reads;

    // Starts the app and leaves the field unfolded, checking on the way that it begins closed. A
    // failed ASSERT here ends only this helper, not the test that called it.
    void open() {
        h.start();
        mount(t, h, tk::Scaffold({.body = tk::SingleChildScrollView(
                                      {.child = mer::VinField({.onRead = [this](const mer::VinRead& r) { reads.push_back(r); }})})}));
        ASSERT_TRUE(t.exists(find::byKey("vin-open")));
        EXPECT_FALSE(t.exists(find::byKey("vin-input")));
        t.tap(find::byKey("vin-open"));
        t.pump();
        ASSERT_TRUE(t.exists(find::byKey("vin-input")));
    }

    // The text after the input's own filtering, not the keys that were sent.
    QString typed() const { return t.controller(find::byKey("vin-input"))->text(); }

    // Counts exact matches of method and path in the harness trace, so requests the app makes for
    // other reasons don't disturb the number.
    int readRequests() const {
        return int(std::count(h.trace.begin(), h.trace.end(), QStringLiteral("POST /vin/read")));
    }

    // The body is copied into the handler, which runs long after this call returns. A second call
    // replaces the earlier answer.
    void answer(Json body) {
        h.service.routes["POST /vin/read"] = [body](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, body); };
    }
};

TEST_F(VinFieldTest, InputTakesOnlyLatinLettersAndDigitsInCapitalsUpTo17) {
    open();
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"jtd-kb 20.u", "JTDKB20U"},
        {QStringLiteral("١٢٣abc"), "123ABC"},
        {"JTDKB20U0934567890", "JTDKB20U093456789"},
        {QStringLiteral("wé+ß"), "W"},
    };
    // Arabic digits are turned into Latin ones, while é and ß are dropped rather than becoming E
    // or SS. The third case has 18 characters and loses its last.
    for (const auto& c : cases) {
        t.enterText(find::byKey("vin-input"), c.in);
        EXPECT_EQ(typed(), c.out) << c.in.toStdString();
    }
}

TEST_F(VinFieldTest, LocalProblemsAreShownAndNothingIsSent) {
    open();
    const struct {
        const char* vin;
        QString error;
    } cases[] = {
        {"JTDKB20U09345678", QStringLiteral("A chassis number has 17 places; this one has \u206616\u2069.")},
        {"JTDKB20U0934567O8", QStringLiteral("A chassis number never has the letters I, O or Q: they are most likely 1 and 0.")},
    };
    // The first number is 16 long. The second has the full 17, so only its letter O can be the
    // complaint; the input lets that letter through. The marks U+2066 and U+2069 isolate the count
    // from the text direction around it.
    for (const auto& c : cases) {
        t.enterText(find::byKey("vin-input"), c.vin);
        t.tap(find::byKey("vin-go"));
        t.pump();
        EXPECT_EQ(t.errorText(find::byKey("vin-input")), c.error) << c.vin;
    }
    t.enterText(find::byKey("vin-input"), "JTDKB20U0934567");
    t.submit(find::byKey("vin-input"));  // the keyboard's "go" reads too
    t.pump();
    EXPECT_TRUE(t.errorText(find::byKey("vin-input"))->contains(QStringLiteral("\u206615\u2069")));
    EXPECT_EQ(readRequests(), 0);
    EXPECT_TRUE(reads.empty());
}

TEST_F(VinFieldTest, ASureReadIsHandedOnAnUnsureOneOnlyShown) {
    open();
    answer({{"vin", {{"ok", true}}}, {"match", {{"sure", "model"}, {"modelId", "corolla"}}}, {"said", {"Toyota, 2018", "Made in Japan"}}});
    // Without a delay there would be no busy state to look at: the plain `pump()` below leaves the
    // request waiting, and the two-second one carries it past its answer.
    h.service.delay = rt::seconds(1);
    t.enterText(find::byKey("vin-input"), "jtdkb20u093456789");
    t.tap(find::byKey("vin-go"));
    t.pump();
    EXPECT_FALSE(t.enabled(find::byKey("vin-go")));  // busy
    EXPECT_TRUE(t.exists(find::byType<tk::LinearProgressIndicator>()));
    t.tap(find::byKey("vin-go"));  // a second tap while busy does nothing
    t.pump(rt::seconds(2));
    EXPECT_EQ(readRequests(), 1);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].modelId, "corolla");
    EXPECT_TRUE(t.enabled(find::byKey("vin-go")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("vin-said"), find::text("Made in Japan"))));
    EXPECT_FALSE(t.errorText(find::byKey("vin-input")));

    // The text is still in the input, so the same number is read again. `reads` stays at 1 while
    // the new words replace the old ones.
    answer({{"vin", {{"ok", false}}}, {"said", {"The check digit does not match"}}});
    t.tap(find::byKey("vin-go"));
    t.pump(rt::seconds(2));
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("vin-said"), find::text("The check digit does not match"))));
    EXPECT_FALSE(t.exists(find::text("Made in Japan")));
}

TEST_F(VinFieldTest, OfflineAndServiceErrorsAreShownUnderTheInput) {
    open();
    t.enterText(find::byKey("vin-input"), "JTDKB20U093456789");
    h.service.offline = true;
    t.tap(find::byKey("vin-go"));
    t.pump(rt::seconds(1));
    EXPECT_EQ(t.errorText(find::byKey("vin-input")),
              "Reading a chassis number needs the internet. Choose the car from the list.");
    EXPECT_TRUE(t.enabled(find::byKey("vin-go")));

    // The input is not retyped: a failed read keeps the number and enables the button again. The
    // 500 answer must give some message, but not the offline one.
    h.service.offline = false;
    h.service.routes["POST /vin/read"] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(500, {{"error", "boom"}}); };
    t.tap(find::byKey("vin-go"));
    t.pump(rt::seconds(1));
    const auto error = t.errorText(find::byKey("vin-input"));
    ASSERT_TRUE(error);
    EXPECT_NE(*error, "Reading a chassis number needs the internet. Choose the car from the list.");
    EXPECT_TRUE(reads.empty());
}

TEST_F(VinFieldTest, MyCarsNumberOnlyWithAStoredVin) {
    open();
    EXPECT_FALSE(t.exists(find::byKey("vin-mine")));

    // The stored number carries a direction mark, small letters, a dash and a space; the shortcut
    // must put it in the input as the same 17 characters typing would give.
    mer::Vehicle car = h.app->newVehicle({.vin = QStringLiteral("\u200Ejtd-kb20 u093456789")});
    h.service.offline = true;
    h.run(h.app->saveVehicle(car));
    // Mounting the blank page first removes the opened field, so the next one starts closed and
    // `vin-open` is there to tap.
    mount(t, h, Blank{});
    mount(t, h, tk::Scaffold({.body = tk::SingleChildScrollView({.child = mer::VinField({})})}));
    t.tap(find::byKey("vin-open"));
    t.pump();
    ASSERT_TRUE(t.exists(find::byKey("vin-mine")));
    t.tap(find::byKey("vin-mine"));
    t.pump();
    EXPECT_EQ(typed(), "JTDKB20U093456789");
}

TEST_F(VinFieldTest, ClosingDuringAReadDropsTheLateAnswer) {
    open();
    answer({{"vin", {{"ok", true}}}, {"said", {"late"}}});
    // The answer is due after five seconds. The field is gone before that, and the ten-second pump
    // goes past the moment, so a late callback or text would show up here.
    h.service.delay = rt::seconds(5);
    t.enterText(find::byKey("vin-input"), "JTDKB20U093456789");
    t.tap(find::byKey("vin-go"));
    t.pump();
    mount(t, h, Blank{});
    t.pump(rt::seconds(10));
    EXPECT_TRUE(reads.empty());
    EXPECT_FALSE(t.exists(find::text("late")));
}

}  // namespace
}  // namespace vehicle_test
