// The converter check on the simulated adapter and the fake clock: the
// reading loop, the verdict it shows, the verdict back hands to the opener
// and the link closed once.
#include "lib/ui/obd/catalyst_check_screen.h"

#include "lib/ui/diagnosis/nearest_for_service.h"
#include "tests/ui/buyer/buyer_fixture.h"

namespace buyer_test {
namespace {

using mer::CatalystCheckScreen;
using mer::CatalystVerdict;

// Each test decides what the car answers, either through the script vectors or through the
// adapter, before it presses the start button. The link counters show how often the page took and
// closed a link, and the pending result of open() shows what the page returned.
class CatalystTest : public BuyerScreens {
protected:
    // Runs start() and scriptEngine() before it pushes the page, so a test that already called it
    // pushes a second page directly instead. The returned Pending completes when the page closes
    // and holds no value when there is no verdict.
    tk::testing::Pending<std::optional<CatalystVerdict>> open(bool withCar = false, rt::Micros longest = rt::seconds(45)) {
        start(withCar);
        scriptEngine();
        return push<CatalystVerdict>(std::make_shared<CatalystCheckScreen>(CatalystCheckScreen::Args{.links = links(), .longest = longest}));
    }
    // A warm engine at 2000 rpm whose sensors swing as given, for `n` samples.
    void warm(int n, double frontLow, double frontHigh, double rearLow, double rearHigh) {
        // Even samples take the low value and odd ones the high value, so the swing is high minus
        // low from the second sample on.
        for (int i = 0; i < n; ++i) {
            script->coolant.push_back(90);
            script->rpm.push_back(2000);
            script->front.push_back(i % 2 ? frontHigh : frontLow);
            script->rear.push_back(i % 2 ? rearHigh : rearLow);
        }
    }
    void runOut() {
        // Goes on while the reading shows or the start button is missing, for at most 10000 steps
        // of 10 ms, which is 100 s of fake time. Reaching that cap is not reported here, so
        // callers assert on the result afterwards. The reading must already show when this is
        // called, or the loop ends without a pump.
        for (int i = 0; i < 10000 && (t.exists(find::byKey("cat-reading")) || !t.exists(find::byKey("cat-start"))); ++i)
            t.pump(rt::milliseconds(10));
    }
};

TEST_F(CatalystTest, ASwingingRearSensorIsSuspectAndBackHandsTheVerdictOver) {
    warm(2000, 0.1, 0.9, 0.1, 0.8);
    auto result = open();
    EXPECT_EQ(text("cat-start"), "Start reading");
    EXPECT_FALSE(shows("cat-reading"));
    tapKey("cat-start");
    t.pump(rt::seconds(1));
    ASSERT_TRUE(shows("cat-reading"));
    EXPECT_TRUE(text("cat-reading").startsWith(QStringLiteral("Reading… ")));
    runOut();
    ASSERT_TRUE(shows("cat-suspect"));
    EXPECT_TRUE(shows("cat-result-swinging"));
    // The spans follow from the script: 0.9 - 0.1 = 0.8 in front and 0.8 - 0.1 = 0.7 at the rear.
    EXPECT_EQ(text("cat-span"), "Swing: front 0.8 V · rear 0.7 V");
    // The simulated car's converter monitor has not completed.
    EXPECT_TRUE(shows("cat-not-tested"));
    EXPECT_FALSE(shows("cat-codes")) << "P0133 is no converter code";
    EXPECT_TRUE(t.exists(find::byType<mer::NearestForService>()));
    EXPECT_EQ(text("cat-start"), "Again");
    // The link is already closed when the verdict shows, before the page goes; the same count
    // after leave() proves that closing the page does not close it again.
    EXPECT_EQ(*closes, 1);

    // Back is intercepted: the page closes itself with the verdict.
    t.back();
    t.pump();
    ASSERT_TRUE(result.done());
    ASSERT_TRUE(result.value());
    EXPECT_EQ(result.value()->kind, "swinging");
    EXPECT_EQ(result.value()->say(), "suspect");
    leave();
    EXPECT_EQ(*closes, 1);
}

TEST_F(CatalystTest, ACarWithoutTheRearSensorStopsAfterFiveSamples) {
    engine().answers.erase(QStringLiteral("0115"));
    // The raw value 0x0420 is shown as P0420. Only this code makes the car suspect here, since
    // there is no rear reading to judge.
    engine().codes(0x07, {0x0420});
    auto result = open();
    // Taken before the tap so that the whole run is measured on the fake clock, against the 45 s
    // that open() allows.
    const rt::Instant began = t.clock().now();
    tapKey("cat-start");
    runOut();
    ASSERT_TRUE(shows("cat-suspect")) << "a stored converter code makes it suspect";
    EXPECT_TRUE(shows("cat-result-no_rear"));
    EXPECT_EQ(text("cat-codes"), "The car itself stored: " + mer::ltrIsolate(QStringLiteral("P0420")));
    EXPECT_FALSE(shows("cat-span"));
    EXPECT_LT(t.clock().now() - began, rt::seconds(10)) << "no 45-second wait";
    leave();
}

TEST_F(CatalystTest, BackBeforeAnyTestOrDuringOneHandsBackNothing) {
    {
        auto result = open();
        EXPECT_TRUE(t.back());
        t.pump();
        ASSERT_TRUE(result.done());
        EXPECT_FALSE(result.value());
        EXPECT_EQ(*linksMade, 0);
    }
    {
        warm(2000, 0.1, 0.9, 0.1, 0.8);
        // Pushed without open(), because the first block has already started the app and scripted
        // the engine.
        auto result = push<CatalystVerdict>(std::make_shared<CatalystCheckScreen>(CatalystCheckScreen::Args{.links = links()}));
        tapKey("cat-start");
        t.pump(rt::seconds(5));
        ASSERT_TRUE(shows("cat-reading"));
        EXPECT_TRUE(t.back());
        t.pump();
        ASSERT_TRUE(result.done());
        EXPECT_FALSE(result.value());
        // Gives a loop that outlived its page a minute to show itself by a second close.
        pumpFor(rt::seconds(60), rt::milliseconds(50));
        EXPECT_EQ(*closes, 1) << "closed once, by the page";
    }
    leave();
}

TEST_F(CatalystTest, AFailedTestShowsTheErrorAndANewTestClearsIt) {
    // The front stays flat at 0.45 and the rear moves by only 0.02, which the second run reports
    // as calm.
    warm(2000, 0.45, 0.45, 0.1, 0.12);
    auto result = open();
    // The link breaks on the rear sensor request, so the first run ends in an error instead of a
    // verdict.
    adapter.dropOn(QStringLiteral("0115"), 1);
    tapKey("cat-start");
    runOut();
    ASSERT_TRUE(shows("cat-error"));
    EXPECT_EQ(text("cat-start"), "Start reading");
    EXPECT_EQ(*closes, 1);
    tapKey("cat-start");
    EXPECT_FALSE(shows("cat-error")) << "a new test clears the error at once";
    runOut();
    // A calm rear sensor, but the car's own monitor has not run: cannot tell.
    ASSERT_TRUE(shows("cat-unknown"));
    EXPECT_TRUE(shows("cat-result-calm"));
    // Each press takes a link of its own and closes it, the failed run included: two made, two
    // closed.
    EXPECT_EQ(*linksMade, 2);
    EXPECT_EQ(*closes, 2);
    leave();
}

}  // namespace
}  // namespace buyer_test
