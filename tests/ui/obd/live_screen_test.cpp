// The live values page against the simulated adapter: which tiles a pass
// shows, the hot-engine warning, the fuel trims, the pause after each pass,
// failures and leaving the page while a pass is read.
#include "lib/ui/obd/live_screen.h"

#include "lib/ui/kit/controls.h"
#include "tests/ui/obd/obdtools_fixture.h"

using namespace tk::testing;
using mer::LiveScreen;

namespace obdtools_test {
namespace {

const QString kMinus = QString(QChar(0x2212));

class Live : public ToolsTest {
protected:
    void SetUp() override { start(); }
    void open() {
        t.pumpWidget(h.wrap(LiveScreen({.links = links()})));
        pumpFor(rt::milliseconds(100));
    }
    bool shows(const char* key) { return t.exists(find::byKey(QString::fromLatin1(key))); }
    QStringList tiles() {
        QStringList ids;
        for (const char* id : {"rpm", "speed", "coolant", "voltage", "load", "throttle", "intake", "st", "lt"})
            if (shows((QByteArray("live-") + id).constData())) ids << QString::fromLatin1(id);
        return ids;
    }
    QString tileValue(const char* id) {
        const auto tile = find::byKey(QStringLiteral("live-") + QString::fromLatin1(id));
        // The value is the tile's second text, below the label.
        return t.text(find::descendant(tile, find::byType<tk::Text>()).at(1));
    }
};

TEST(FuelTrimText, SignDecimalsAndPercent) {
    const std::vector<std::pair<double, QString>> cases = {
        {-3.1, kMinus + "3.1%"}, {0.0, "+0.0%"}, {-0.0, "+0.0%"}, {2.35, "+2.4%"}, {-3.125, kMinus + "3.1%"}, {12.0, "+12.0%"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(mer::fuelTrimText(value), text) << value;
}

TEST_F(Live, ConnectsThenShowsEveryValueTheCarGivesInOrder) {
    t.pumpWidget(h.wrap(LiveScreen({.links = links()})));
    EXPECT_TRUE(shows("live-connecting"));
    EXPECT_EQ(t.text(find::descendant(find::byKey("live-connecting"), find::byType<tk::Text>())), "Finding how the car talks");
    pumpFor(rt::milliseconds(100));
    EXPECT_FALSE(shows("live-connecting"));
    EXPECT_EQ(tiles(), (QStringList{"rpm", "speed", "coolant", "voltage", "load", "throttle", "intake", "st", "lt"}));
    EXPECT_EQ(tileValue("rpm"), "800");
    EXPECT_EQ(tileValue("speed"), "0 km/h");
    EXPECT_EQ(tileValue("coolant"), "50 °C");
    EXPECT_EQ(tileValue("voltage"), "12.6 V");
    EXPECT_EQ(tileValue("intake"), "25 °C");
    EXPECT_EQ(tileValue("st"), "+0.0%");
    EXPECT_EQ(tileValue("lt"), "+3.1%");
    EXPECT_FALSE(shows("live-hot"));
    EXPECT_FALSE(shows("live-silent"));
    EXPECT_FALSE(t.exists(find::byType<mer::SimBadge>()));
    leave();
    EXPECT_EQ(*closes, 2) << "closed by leaving, and again by the ending run";
}

TEST_F(Live, EachPassIsFollowedByAPauseOf300Ms) {
    adapter.setDelay(rt::milliseconds(5));  // nine requests: a pass of 45 ms
    t.pumpWidget(h.wrap(LiveScreen({.links = links()})));
    // Wait until the first pass has begun.
    for (int i = 0; i < 200 && adapter.count("010C") == 0; ++i) t.pump(rt::milliseconds(1));
    ASSERT_EQ(adapter.count("010C"), 1);
    const rt::Instant firstPass = t.clock().now();
    while (adapter.count("010C") < 2) t.pump(rt::milliseconds(1));
    // 9 exchanges of 5 ms, then the pause; the next pass's first request follows.
    EXPECT_GE(t.clock().now() - firstPass, rt::milliseconds(45 + 300));
    EXPECT_LE(t.clock().now() - firstPass, rt::milliseconds(45 + 300 + 10));
    leave();
}

TEST_F(Live, HotWarningFrom110Degrees) {
    struct Case {
        std::optional<int> coolant;  // none: the car does not give it
        bool hot;
    };
    for (const Case c : {Case{110, true}, Case{109, false}, Case{125, true}, Case{std::nullopt, false}}) {
        if (c.coolant) engine().pid(0x05, {std::uint8_t(*c.coolant + 40)});
        else engine().answers.erase(QStringLiteral("0105"));
        open();
        EXPECT_EQ(shows("live-hot"), c.hot) << c.coolant.value_or(-1);
        EXPECT_EQ(shows("live-coolant"), c.coolant.has_value());
        if (c.hot) EXPECT_EQ(t.text(find::descendant(find::byKey("live-hot"), find::byType<tk::Text>())),
                             "The engine is very hot. Stop somewhere safe and switch it off.");
        leave();
    }
}

TEST_F(Live, FuelTrimsCarTheirSign) {
    engine().pid(0x06, {124});  // (124 - 128) * 100 / 128 = -3.125 %
    engine().pid(0x07, {128});  // 0 %
    open();
    EXPECT_EQ(tileValue("st"), kMinus + "3.1%");
    EXPECT_EQ(tileValue("lt"), "+0.0%");
    leave();
}

TEST_F(Live, AnUnsupportedValueStaysAwayAndATimedOutOneComesBack) {
    engine().answers.erase(QStringLiteral("010F"));  // intake: NO DATA
    adapter.hangOn(QStringLiteral("0104"), 1);        // load: one time-out
    t.pumpWidget(h.wrap(LiveScreen({.links = links()})));
    pumpFor(rt::seconds(6), rt::milliseconds(20));
    // The first pass lost the load to its time-out; the second has it again.
    EXPECT_TRUE(shows("live-load"));
    EXPECT_FALSE(shows("live-intake"));
    pumpFor(rt::seconds(2));
    EXPECT_FALSE(shows("live-intake"));
    EXPECT_EQ(adapter.count("010F"), 1) << "a value without data is not asked again";
    leave();
}

TEST_F(Live, OnlyTheVoltageOrNothingAtAll) {
    for (const char* pid : {"010C", "010D", "0105", "0104", "0111", "010F", "0106", "0107"}) engine().answers.erase(QString::fromLatin1(pid));
    open();
    EXPECT_EQ(tiles(), QStringList{"voltage"});
    EXPECT_FALSE(shows("live-silent"));
    EXPECT_TRUE(t.text(find::byKey("live-left-out"))
                    .startsWith("Not shown, because the car did not give them: Engine speed (rpm), Road speed, Coolant temperature,"));
    leave();

    adapter.refuse(QStringLiteral("ATRV"));
    open();
    EXPECT_EQ(tiles(), QStringList{});
    ASSERT_TRUE(shows("live-silent"));
    // The live page's own words, not the stored-codes text of the scan.
    EXPECT_EQ(t.text(find::byKey("live-silent")), "The car gave none of these readings. Check that the ignition is on.");
    leave();
}

// The values the car does not give are named under the tiles: they are not
// asked again until the page is opened again. A value that only timed out
// comes back and is not named.
TEST_F(Live, TheValuesTheCarDoesNotGiveAreNamed) {
    engine().answers.erase(QStringLiteral("0111"));  // throttle: NO DATA
    engine().answers.erase(QStringLiteral("010F"));  // intake: NO DATA
    adapter.hangOn(QStringLiteral("0104"), 1);        // load: one time-out
    t.pumpWidget(h.wrap(LiveScreen({.links = links()})));
    pumpFor(rt::seconds(6), rt::milliseconds(20));
    EXPECT_EQ(tiles(), (QStringList{"rpm", "speed", "coolant", "voltage", "load", "st", "lt"}));
    ASSERT_TRUE(shows("live-left-out"));
    EXPECT_EQ(t.text(find::byKey("live-left-out")),
              "Not shown, because the car did not give them: Throttle opening, Intake air temperature. "
              "Open this page again to ask for them once more.");
    leave();

    open();
    EXPECT_EQ(tiles().size(), 7);
    EXPECT_TRUE(shows("live-left-out"));
    leave();
    engine().pid(0x11, {0x33}).pid(0x0F, {65});
    open();
    EXPECT_EQ(tiles().size(), 9);
    EXPECT_FALSE(shows("live-left-out"));
    leave();
}

TEST_F(Live, AFailureReplacesEverythingWithItsText) {
    // Before the first pass: the car does not answer.
    adapter.car().ignitionOn = false;
    t.pumpWidget(h.wrap(LiveScreen({.links = links()})));
    pumpFor(rt::seconds(20), rt::milliseconds(50));
    EXPECT_TRUE(shows("live-error"));
    EXPECT_FALSE(shows("live-connecting"));
    EXPECT_EQ(*closes, 1) << "the ended run closed its link";
    leave();

    // After some passes: the link drops.
    adapter.car().ignitionOn = true;
    open();
    ASSERT_TRUE(shows("live-rpm"));
    adapter.dropOn(QStringLiteral("010D"), 1);
    pumpFor(rt::milliseconds(400));
    EXPECT_TRUE(shows("live-error"));
    EXPECT_EQ(tiles(), QStringList{}) << "the last pass is no longer shown";
    EXPECT_EQ(t.text(find::descendant(find::byKey("live-error"), find::byType<tk::Text>())), "The connection to the adapter was lost.");
    leave();
}

TEST_F(Live, LeavingMidPassClosesTheLinkAndShowsNothing) {
    adapter.setDelay(rt::milliseconds(50));
    t.pumpWidget(h.wrap(LiveScreen({.links = links()})));
    for (int i = 0; i < 400 && !shows("live-rpm"); ++i) t.pump(rt::milliseconds(10));
    ASSERT_TRUE(shows("live-rpm"));
    pumpFor(rt::milliseconds(400));  // into the next pass
    const int before = adapter.exchanges();
    t.pumpWidget(tk::SizedBox::shrink());
    EXPECT_GE(*closes, 1) << "leaving closes the link at once";
    pumpFor(rt::seconds(5), rt::milliseconds(50));
    EXPECT_EQ(*closes, 2) << "and the ended run closes it again";
    EXPECT_LE(adapter.exchanges(), before + 1) << "no further pass after leaving";
    EXPECT_TRUE(t.takeBuildErrors().empty());
}

TEST_F(Live, TheSimulatorIsMarkedForTheWholeRun) {
    adapter.setBanner(QStringLiteral("ELM327 v1.5 Mervane simulator"));
    open();
    EXPECT_TRUE(t.exists(find::byType<mer::SimBadge>()));
    EXPECT_TRUE(t.exists(find::textContaining("test simulator")));
    pumpFor(rt::seconds(1));
    EXPECT_TRUE(t.exists(find::byType<mer::SimBadge>()));
    leave();
}

}  // namespace
}  // namespace obdtools_test
