// The battery test: its verdict rules, and the page's stages driven by a
// script of adapter voltages on the fake clock.
#include "lib/ui/obd/battery_test_screen.h"

#include "lib/controller/app_controller.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/obd/battery_verdict.h"
#include "tests/ui/obd/obdtools_fixture.h"

#include <initializer_list>

using namespace tk::testing;
using mer::BatteryTestScreen;
using mer::BatteryVerdict;

namespace obdtools_test {
namespace {

// The cases sit on both sides of each limit: 9.6 V while starting, 13.5 to 14.8 V charging, and
// 12.4 V (good) or 12.2 V (fair) at rest.
TEST(BatteryVerdictRules, LimitsAreInclusiveWhereTheRuleSaysAtLeast) {
    struct Case {
        std::optional<double> lowest;
        double charging, resting;
        BatteryVerdict verdict;
        bool attention;
    };
    // Takes the words in the order resting, starting, charging, while the figures in Case run
    // lowest, charging, resting. Mind the difference when adding a row.
    const auto v = [](const char* r, std::optional<QString> c, const char* ch) {
        return BatteryVerdict{QString::fromLatin1(r), std::move(c), QString::fromLatin1(ch)};
    };
    const QString good = QStringLiteral("good"), weak = QStringLiteral("weak");
    // A fair resting voltage alone asks for no attention (second row), but a weak start, a weak
    // rest or charging that is too high or too low does. Without a lowest figure there is no word
    // on the start.
    const std::vector<Case> cases = {
        {9.6, 13.5, 12.4, v("good", good, "good"), false},
        {std::nullopt, 14.0, 12.3, v("fair", std::nullopt, "good"), false},
        {9.59, 14.8, 12.2, v("fair", weak, "good"), true},
        {10.0, 14.81, 12.6, v("good", good, "high"), true},
        {10.0, 13.49, 12.6, v("good", good, "low"), true},
        {10.0, 14.0, 12.19, v("weak", good, "good"), true},
        // A mean of readings may sit a rounding error below its limit.
        {(9.5 + 9.7) / 2, (13.4 + 13.6) / 2, (12.3 + 12.5) / 2, v("good", good, "good"), false},
    };
    for (const Case& c : cases) {
        const BatteryVerdict got = mer::batteryVerdict(c.lowest, c.charging, c.resting);
        EXPECT_EQ(got, c.verdict) << c.resting << " " << c.charging;
        EXPECT_EQ(got.needsAttention(), c.attention) << c.resting << " " << c.charging;
    }
}

// Runs the page against a queue of adapter voltages. A test calls start(), fills the queue, opens
// the page, presses the button and runs the clock; leave() takes the page down at the end.
class Battery : public ToolsTest {
protected:
    // The window is how long the page waits for the engine to start before it gives up.
    void open(rt::Micros window = rt::seconds(45)) {
        t.pumpWidget(h.wrap(BatteryTestScreen({.links = links(), .startWindow = window})));
    }
    // Adds to the end of the queue, one entry for each reading. An empty entry is a reading the
    // adapter misses, and once the queue is used up the readings come from adapter.car().volts.
    void script(std::initializer_list<std::optional<double>> values) { volts->insert(volts->end(), values); }
    void script(int times, std::optional<double> value) { volts->insert(volts->end(), times, value); }
    // Pumps once without moving the clock on, so the first stage can still be seen.
    void press() {
        t.tap(find::byKey("batt-start"));
        t.pump();
    }
    // Runs the test until the start button is back (or the time is up).
    void runOut(rt::Micros limit = rt::seconds(90)) {
        // The button has to be gone already, or the loop ends at once. Reaching the limit does not
        // fail by itself; the checks after the call have to notice it.
        for (rt::Micros done{0}; done < limit && !t.exists(find::byKey("batt-start")); done += rt::milliseconds(10))
            t.pump(rt::milliseconds(10));
    }
    bool shows(const char* key) { return t.exists(find::byKey(QString::fromLatin1(key))); }
    QString text(const char* key) { return t.text(find::byKey(QString::fromLatin1(key))); }
    tk::Color iconColour(const char* row) {
        return *t.widget<tk::Icon>(find::byKey(QStringLiteral("batt-%1-icon").arg(QString::fromLatin1(row)))).args.color;
    }
    std::optional<mer::BatteryReading> keptTest() { return h.app->scans().battery(QStringLiteral("v1")); }

    // A finished test of a weak battery with high charging that must not be kept.
    void notKept(bool car, bool shop, bool simulator) {
        // The figures make a complete verdict, so the setting alone decides about keeping: 12.1 V
        // at rest is below 12.2 (weak), 13.5 V is above 12.1 + 0.8 and counts as the start, and
        // 15.0 V is above 14.8 (high).
        start(car, shop);
        if (simulator) adapter.setBanner(QStringLiteral("ELM327 v1.5 Mervane simulator"));
        script(3, 12.1);
        script({10.0, 13.5});
        script(4, 15.0);
        open();
        press();
        runOut();
        EXPECT_EQ(text("batt-charging-remark"), "Charging is high: have the alternator's regulator checked.");
        EXPECT_EQ(text("batt-resting-remark"), "The battery is weak.");
        EXPECT_EQ(text("batt-start"), "Test again");
        EXPECT_FALSE(shows("batt-kept"));
        EXPECT_EQ(t.exists(find::byType<mer::SimBadge>()), simulator);
        EXPECT_FALSE(keptTest());
        leave();
    }
};

constexpr tk::Color kBad{0xFFC2410C};
constexpr tk::Color kGood{0xFF2E9E5B};

TEST_F(Battery, AGoodBatteryGoesThroughEveryStageAndIsKept) {
    start();
    adapter.car().volts = 13.5;  // after the script: the engine runs
    script(3, 12.4);
    script({11.0, std::nullopt, 9.6, 12.0, 13.2});  // 13.2 V is the start
    script(4, 13.5);
    open();
    EXPECT_EQ(text("batt-start"), "Start the test");
    EXPECT_EQ(text("batt-resting"), "—");
    EXPECT_FALSE(shows("batt-resting-remark"));
    press();
    EXPECT_FALSE(shows("batt-start")) << "no second test while one runs";
    EXPECT_TRUE(shows("batt-stage-resting"));

    // Three readings 250 ms apart, then the wait for the start.
    t.pump(rt::milliseconds(740));
    EXPECT_TRUE(shows("batt-stage-resting"));
    // 740 ms is just short of 3 x 250 = 750 and 760 ms just past it, so the two pumps enclose the
    // change of stage.
    t.pump(rt::milliseconds(20));
    EXPECT_TRUE(shows("batt-stage-waitStart"));
    EXPECT_EQ(text("batt-stage-waitStart"), "Now start the engine");
    EXPECT_EQ(text("batt-resting"), "12.4 V");

    // 11.0, a missed reading (200 ms), 9.6, 12.0 (60 ms each), then 13.2: charging.
    for (int i = 0; i < 100 && !shows("batt-stage-charging"); ++i) t.pump(rt::milliseconds(5));
    // The scripted readings take about 4 x 60 + 200 = 440 ms, inside the loop's 100 x 5 = 500 ms.
    // The small steps catch the charging stage before it is over.
    ASSERT_TRUE(shows("batt-stage-charging"));
    // The lowest of 11.0, 9.6 and 12.0; the missed reading between them neither counts as zero nor
    // ends the wait.
    EXPECT_EQ(text("batt-crank"), "9.6 V");
    // 13.2 V is exactly 12.4 + 0.8, so the rise that counts as a start includes its limit.
    EXPECT_EQ(text("batt-current"), "13.2 V");

    runOut();
    EXPECT_EQ(text("batt-charging"), "13.5 V");
    EXPECT_EQ(text("batt-resting-remark"), "The battery is well charged.");
    EXPECT_EQ(text("batt-crank-remark"), "It holds up while starting.");
    EXPECT_EQ(text("batt-charging-remark"), "The alternator charges normally.");
    for (const char* row : {"resting", "crank", "charging"}) EXPECT_EQ(iconColour(row), kGood) << row;
    EXPECT_FALSE(shows("batt-centre"));
    EXPECT_EQ(text("batt-start"), "Test again");
    EXPECT_TRUE(shows("batt-kept"));
    ASSERT_TRUE(keptTest());
    EXPECT_EQ(keptTest()->resting, 12.4);
    EXPECT_EQ(keptTest()->lowest, 9.6);
    EXPECT_EQ(keptTest()->charging, 13.5);
    EXPECT_EQ(*closes, 1);
    leave();
}

TEST_F(Battery, ChargingSettlesWhileItStillRises) {
    start();
    script(3, 12.6);
    // 13.4 V is 12.6 + 0.8 and ends the wait for the start. The readings after it are averaged in
    // groups of four: 13.0, then 13.3, then 13.325 V.
    script({10.0, 13.4});
    script(4, 13.0);
    script(4, 13.3);
    script({13.3, 13.3, 13.4, 13.3});  // 13.325 V: a rise of 0.025 V
    adapter.car().volts = 13.8;  // would be read only if settling went on
    open();
    press();
    runOut();
    EXPECT_EQ(text("batt-charging"), "13.3 V");
    // Three at rest, two around the start and three groups of four make 17. The rise of 0.3 V
    // asked for another group and the one of 0.025 V did not.
    EXPECT_EQ(*voltReads, 3 + 2 + 12) << "settling stopped after a rise of 0.02 V";
    // The mean of 13.325 V is below 13.5, so charging is low although it had settled.
    EXPECT_EQ(text("batt-charging-remark"), "Charging is low: have the alternator and its belt checked.");
    EXPECT_EQ(iconColour("charging"), kBad);
    EXPECT_EQ(iconColour("resting"), kGood);
    leave();
}

TEST_F(Battery, AStartThatHardlyPullsTheVoltageDownIsNotCaught) {
    start();
    script(3, 12.5);
    script({12.3, 13.3});  // 12.3 V is not below 12.5 - 0.3; 13.3 V is 12.5 + 0.8
    script(4, 14.0);
    open();
    press();
    runOut();
    EXPECT_EQ(text("batt-crank"), "—");
    EXPECT_EQ(text("batt-crank-remark"), "The dip while starting was too quick for this adapter to catch.");
    // A dip nobody caught is not held against the battery, so the icon keeps the good colour.
    EXPECT_EQ(iconColour("crank"), kGood);
    ASSERT_TRUE(keptTest());
    // The test is kept all the same, with the lowest figure left empty.
    EXPECT_FALSE(keptTest()->lowest);
    leave();
}

TEST_F(Battery, NoStartWithinTheWindow) {
    start();
    adapter.car().volts = 12.6;  // the engine is never started
    open(rt::seconds(5));
    press();
    t.pump(rt::milliseconds(760));
    ASSERT_TRUE(shows("batt-stage-waitStart"));
    // The wait began at 750 ms and ends 5 s later, at 5750. The clock now reaches 4760 ms, still
    // inside; the 2 s allowed below lead past the end.
    t.pump(rt::seconds(4));
    EXPECT_TRUE(shows("batt-stage-waitStart"));
    runOut(rt::seconds(2));
    EXPECT_TRUE(shows("batt-no-start"));
    EXPECT_EQ(text("batt-start"), "Test again");
    EXPECT_EQ(text("batt-resting"), "12.6 V") << "the figures stay";
    EXPECT_FALSE(keptTest());

    // A new test clears the figures and the notice.
    script(3, std::nullopt);
    // The three missed readings come before the car's steady 12.6 V, so the resting figure stays
    // blank and this second test ends early.
    press();
    EXPECT_FALSE(shows("batt-no-start"));
    EXPECT_EQ(text("batt-resting"), "—");
    runOut();
    leave();
}

TEST_F(Battery, NoRestingVoltageEndsTheTestWithTheAdapterText) {
    start();
    script(3, std::nullopt);
    open();
    press();
    runOut();
    ASSERT_TRUE(shows("batt-error"));
    // ATRV is the adapter's command for reading the voltage, so the error names the request that
    // went unanswered.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("batt-error"), find::textContaining(QStringLiteral("ATRV")))));
    // With no figure at all the button keeps its first label; "Test again" belongs to runs that
    // got further.
    EXPECT_EQ(text("batt-start"), "Start the test");
    EXPECT_EQ(*closes, 1);
    leave();
}

TEST_F(Battery, ALostLinkEndsTheTestAndKeepsTheFiguresSoFar) {
    start();
    script(3, 12.5);
    adapter.dropOn(QStringLiteral("ATRV"));  // the first reading after the script
    open();
    press();
    runOut();
    EXPECT_TRUE(shows("batt-error"));
    EXPECT_EQ(text("batt-resting"), "12.5 V");
    // A figure and its verdict are separate: the resting voltage stays on the page, but a run cut
    // short judges nothing.
    EXPECT_FALSE(shows("batt-resting-remark")) << "no verdict";
    EXPECT_FALSE(keptTest());
    leave();
}

TEST_F(Battery, NoChargingFigureFinishesWithoutAVerdict) {
    start();
    script(3, 12.5);
    script({10.0, 13.5});
    script(4, std::nullopt);
    open();
    press();
    runOut();
    EXPECT_EQ(text("batt-charging"), "—");
    // The resting and starting figures are known here, yet one missing charging figure holds back
    // the whole verdict, and with it the record.
    EXPECT_FALSE(shows("batt-resting-remark"));
    EXPECT_EQ(text("batt-start"), "Test again");
    EXPECT_FALSE(shows("batt-kept"));
    EXPECT_FALSE(keptTest());
    leave();
}

// The arguments are car, workshop and simulator. Each of the three tests breaks a single condition
// for keeping a result.
TEST_F(Battery, NotKeptForTheSimulator) { notKept(true, false, true); }
TEST_F(Battery, NotKeptAtAWorkshop) { notKept(true, true, false); }
TEST_F(Battery, NotKeptWithoutACar) { notKept(false, false, false); }

TEST_F(Battery, LeavingMidTestKeepsNothingAndClosesTheLink) {
    start();
    script(3, 12.5);
    // A steady 12.5 V never rises by 0.8, so the page is still waiting for the start when it is
    // taken away.
    adapter.car().volts = 12.5;
    open();
    press();
    t.pump(rt::seconds(2));
    ASSERT_TRUE(shows("batt-stage-waitStart"));
    // Replacing the root widget removes the page in the middle of a run, so there is no leave() at
    // the end.
    t.pumpWidget(tk::SizedBox::shrink());
    EXPECT_EQ(*closes, 1) << "closed at once";
    const int reads = *voltReads;
    // A minute is longer than the default window of 45 s, so a run that had outlived its page
    // would show up in the counts.
    pumpFor(rt::seconds(60), rt::milliseconds(50));
    EXPECT_EQ(*closes, 2);
    // One more reading is allowed, for a request already under way when the page went.
    EXPECT_LE(*voltReads, reads + 1);
    EXPECT_FALSE(keptTest());
}

}  // namespace
}  // namespace obdtools_test
