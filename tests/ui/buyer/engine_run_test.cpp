// The ten-minute engine run on the simulated adapter and the fake clock: the
// countdown, the samples it keeps, the record it hands back and the link it
// closes once.
#include "lib/ui/obd/engine_run_screen.h"

#include "tests/ui/buyer/buyer_fixture.h"

namespace buyer_test {
namespace {

using mer::EngineRun;
using mer::EngineRunScreen;

class EngineRunTest : public BuyerScreens {
protected:
    // Runs without a car in the app. Scripted values may be set before or after this call, as the
    // tests do both, and a short `longest` brings the limit within reach.
    tk::testing::Pending<std::optional<EngineRun>> open(rt::Micros longest = rt::seconds(600)) {
        start(false);
        scriptEngine();
        return push<EngineRun>(std::make_shared<EngineRunScreen>(EngineRunScreen::Args{.links = links(), .longest = longest}));
    }
    // Pumps until the key shows (or a minute of fake time went by).
    void until(const char* key) {
        // Steps of 10 ms stop just after the key appears, so later waits can be counted from the
        // first sample. A timeout is silent; the assertions that follow have to catch it.
        for (int i = 0; i < 6000 && !shows(QString::fromLatin1(key)); ++i) t.pump(rt::milliseconds(10));
    }
    QString clockText() { return text(QStringLiteral("run-clock")); }
};

TEST_F(EngineRunTest, CountsDownFromTheAdapterStartAndHandsBackWhatItMeasured) {
    // Longer than the 2 s pumped below, so the clock is read while the adapter is still searching.
    adapter.setSearchDelay(rt::seconds(3));
    script->coolant = {40, 108, 110, 105};
    script->rpm = {0, 800, 801, 1299};
    adapter.car().volts = 14.0;
    auto result = open();
    EXPECT_EQ(clockText(), "10:00");
    EXPECT_FALSE(shows("run-finish")) << "no finish before a sample";
    t.pump(rt::seconds(2));
    EXPECT_EQ(clockText(), "10:00") << "the countdown waits for the adapter";

    until("run-finish");
    ASSERT_TRUE(shows("run-finish"));
    EXPECT_EQ(text("run-coolant"), "40 °C");
    EXPECT_EQ(text("run-max"), "40 °C");
    EXPECT_FALSE(shows("run-hot"));

    // 108, then 110: too hot; then 105: the warning goes, the highest stays.
    t.pump(rt::milliseconds(400));
    // Each 400 ms step brings one more sample. No warning at 108 and one at 110 puts the limit
    // above 108 and no higher than 110.
    EXPECT_FALSE(shows("run-hot"));
    t.pump(rt::milliseconds(400));
    EXPECT_TRUE(shows("run-hot"));
    EXPECT_EQ(text("run-max"), "110 °C");
    t.pump(rt::milliseconds(400));
    EXPECT_FALSE(shows("run-hot"));
    EXPECT_EQ(text("run-coolant"), "105 °C");
    EXPECT_EQ(text("run-max"), "110 °C");

    // The clock redraws every second.
    t.pump(rt::seconds(60));
    // Three steps of 400 ms and 60 s make 61.2 s since the first sample, and 600 - 61 = 539 s is
    // 08:59. The second value leaves room for the time between the countdown's start and that
    // sample.
    EXPECT_TRUE(clockText() == u"08:58" || clockText() == u"08:59") << clockText().toStdString();

    // The answer can be changed and the last tap counts, so the record must hold false.
    tapKey("run-ac-no");
    tapKey("run-ac-yes");
    tapKey("run-ac-no");
    tapKey("run-finish");
    ASSERT_TRUE(result.done());
    ASSERT_TRUE(result.value());
    const EngineRun run = *result.value();
    EXPECT_GE(run.seconds, 61) << "the time at the press, whole seconds";
    EXPECT_LE(run.seconds, 62);
    EXPECT_EQ(run.startC, 40);
    EXPECT_EQ(run.maxC, 110);
    // 0 rpm is no idle sample; 800 (the car's own from the fifth sample on), 801 and 1299 are.
    ASSERT_TRUE(run.idleRpm);
    // The average has to end just above 800: 801 and 1299 add 1 and 499 to the sum, while the
    // car's own 800 adds nothing. Had the 0 rpm sample counted, its -800 would pull the average
    // below 800 however long the run lasted.
    EXPECT_GT(*run.idleRpm, 800);
    EXPECT_LT(*run.idleRpm, 900);
    ASSERT_TRUE(run.voltage);
    EXPECT_DOUBLE_EQ(*run.voltage, 14.0);
    ASSERT_TRUE(run.longTrim);
    EXPECT_DOUBLE_EQ(*run.longTrim, 3.125);
    EXPECT_EQ(run.acCold, false);
    EXPECT_FALSE(run.simulated);
    leave();
    EXPECT_EQ(*closes, 1) << "the page and the loop close the link once between them";
}

TEST_F(EngineRunTest, IdleAndVoltageSamplesFollowTheEngineSpeedLimits) {
    // Speeds of exactly 400 and 1300 are no idle; voltages at 0 or 400 rpm are not averaged.
    script->rpm = {400, 1300, 0, 401, 1299};
    // The pairs are 400 with 11.0, 1300 with 14.4, 0 with 11.0, 401 with 13.0 and 1299 with 13.6.
    // Both 11.0 readings must drop out, while 14.4 counts although 1300 is too fast for idle.
    volts->insert(volts->end(), {11.0, 14.4, 11.0, 13.0, 13.6});
    script->coolant = {70, 70, 70, 70, 70};
    auto result = open();
    until("run-finish");
    // The first sample is in already, and the next four come within 1600 ms. A sixth would follow
    // at about 2000 ms with values that are not scripted, so the wait must end before it.
    t.pump(rt::milliseconds(1700));  // five samples
    tapKey("run-finish");
    ASSERT_TRUE(result.value());
    // Only 401 and 1299 count as idle: (401 + 1299) / 2 = 850.
    EXPECT_EQ(result.value()->idleRpm, 850);
    ASSERT_TRUE(result.value()->voltage);
    EXPECT_NEAR(*result.value()->voltage, (14.4 + 13.0 + 13.6) / 3, 1e-9);
    // Without a tap the answer stays empty, which is kept apart from the false of a pressed "no".
    EXPECT_EQ(result.value()->acCold, std::nullopt);
    leave();
}

TEST_F(EngineRunTest, AtTheLimitItStopsAndWaitsForTheFinishButton) {
    auto result = open(rt::seconds(5));
    until("run-finish");
    t.pump(rt::seconds(8));
    EXPECT_EQ(clockText(), "00:00");
    EXPECT_FALSE(result.done()) << "the record waits for the buyer";
    EXPECT_EQ(*closes, 1) << "the link closes as sampling ends";
    // Sampling includes a voltage read, so a count that stands still shows that the loop has
    // ended.
    const int reads = *voltReads;
    t.pump(rt::seconds(5));
    EXPECT_EQ(*voltReads, reads) << "no read after the limit";
    tapKey("run-finish");
    ASSERT_TRUE(result.value());
    // About 13 s pass before the press, but the time is held at the limit of 5 s.
    EXPECT_EQ(result.value()->seconds, 5);
    leave();
    EXPECT_EQ(*closes, 1);
}

TEST_F(EngineRunTest, BackHandsBackNothingAndClosesTheLinkOnce) {
    auto result = open();
    until("run-finish");
    t.pump(rt::seconds(30));
    EXPECT_TRUE(t.back());
    t.pump();
    ASSERT_TRUE(result.done());
    EXPECT_FALSE(result.value());
    const int reads = *voltReads;
    // Small steps give a loop that is still alive many chances to read again.
    pumpFor(rt::seconds(5), rt::milliseconds(50));
    EXPECT_EQ(*voltReads, reads) << "the loop stopped";
    EXPECT_EQ(*closes, 1);
    leave();
}

TEST_F(EngineRunTest, NoVehicleShowsTheErrorAndNeverStartsTheCountdown) {
    // No vehicle: the error, the countdown never started, no finish.
    adapter.car().ignitionOn = false;
    auto result = open();
    pumpFor(rt::seconds(30), rt::milliseconds(50));
    ASSERT_TRUE(shows("run-error"));
    EXPECT_EQ(text("run-error"), mer::kit_test::enTexts().obdErrNoVehicle());
    EXPECT_EQ(clockText(), "10:00");
    EXPECT_FALSE(shows("run-finish"));
    // A connection that fails still closes its link, although no sample was taken.
    EXPECT_EQ(*closes, 1);
    leave();
}

TEST_F(EngineRunTest, ALostLinkStopsTheCountdownAndTheFinishButtonStillWorks) {
    auto result = open();
    until("run-finish");
    t.pump(rt::seconds(20));
    // ATRV is the adapter's own voltage request, sent again with the samples, so the link breaks
    // within one sample of the 20 s mark.
    adapter.dropOn(QStringLiteral("ATRV"));
    pumpFor(rt::seconds(10), rt::milliseconds(50));
    ASSERT_TRUE(shows("run-error"));
    EXPECT_EQ(text("run-error"), mer::kit_test::enTexts().obdErrLost());
    const QString stopped = clockText();
    t.pump(rt::seconds(10));
    EXPECT_EQ(clockText(), stopped);
    EXPECT_TRUE(shows("run-coolant")) << "the values measured stay";
    tapKey("run-finish");
    ASSERT_TRUE(result.value());
    // The time is that of the loss and not of the press, which comes nearly 20 s later.
    EXPECT_GE(result.value()->seconds, 20);
    EXPECT_LE(result.value()->seconds, 21);
    leave();
    EXPECT_EQ(*closes, 1);
}

}  // namespace
}  // namespace buyer_test
