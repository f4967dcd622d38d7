// The drive monitor's words and desktop host, the monitor page, the panel and
// strip against the simulated adapter, the drive mode page, and the car-ways
// guide with the rule file the program ships.
#include "lib/core/drive/car_ways.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/ui/drive/car_ways_screen.h"
#include "lib/ui/drive/drive_mode_screen.h"
#include "lib/ui/drive/monitor_parts.h"
#include "lib/ui/drive/monitor_screen.h"
#include "lib/ui/drive/monitor_words.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/owner/home_tab.h"
#include "lib/ui/shell/guest_home.h"
#include "lib/ui/kit/format.h"
#include "runtime/time.h"
#include "tests/support/elm_sim_link.h"
#include "tests/ui/settings/settings_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tk::testing;
using mtest::texts;

namespace drive_screens_test {
namespace {

// The fixed local time keeps words and stored records independent of the day the tests run. With
// no value given, the alert's own value stays unset, which the speed row in the first test relies
// on. The trouble code is not a parameter; a caller that needs one sets it afterwards.
mer::MonitorAlert alertOf(mer::AlertKind kind, std::optional<double> value, bool urgent = false) {
    mer::MonitorAlert a;
    a.kind = kind;
    a.urgent = urgent;
    if (value) a.value = mer::Num(*value);
    a.at = rt::localTime(2025, 3, 1, 9, 5, 0);
    return a;
}

// The three texts of an alert are compared with the same localized calls the app offers, so the
// test pins rounding and the choice of sentence, not the wording itself. 117.6 must read 118, and
// the urgent flag must pick a different coolant sentence; 12.04 volts must read 12.0. A speed
// alert without a value reads 0, and low fuel has empty advice.
TEST(MonitorWords, AlertsAndPhases) {
    const auto& l = texts();
    using K = mer::AlertKind;
    // The title wraps number and unit in a left-to-right isolate so they stay in order inside
    // right-to-left text. The spoken form carries no isolate, and its degrees come as words from
    // monDegrees.
    const struct {
        mer::MonitorAlert alert;
        QString title, advice, spoken;
    } cases[] = {
        {alertOf(K::coolant, 117.6, true), l.monACoolantUrgent(mer::ltrIsolate("118 °C")), l.monACoolantUrgentDo(), l.monACoolantUrgent(l.monDegrees("118"))},
        {alertOf(K::coolant, 109.0), l.monACoolant(mer::ltrIsolate("109 °C")), l.monACoolantDo(), l.monACoolant(l.monDegrees("109"))},
        {alertOf(K::voltLow, 12.04), l.monAVoltLow(mer::ltrIsolate("12.0 V")), l.monAVoltLowDo(), l.monAVoltLow("12.0")},
        {alertOf(K::fuelLow, 6.0), l.monAFuel(mer::ltrIsolate("6%")), QString(), l.monAFuel("6%")},
        {alertOf(K::speed, std::nullopt), l.monASpeed(mer::ltrIsolate("0 " + l.monKmh())), l.monASpeedDo(), l.monASpeed("0")},
    };
    for (const auto& c : cases) {
        const mer::AlertWords w = mer::alertWords(l, c.alert);
        EXPECT_EQ(w.title, c.title);
        EXPECT_EQ(w.advice, c.advice);
        EXPECT_EQ(w.spoken, c.spoken);
    }
    // A trouble code alert carries text in its code field and no number. The title shows the code,
    // while the spoken sentence is a fixed one that leaves it out.
    mer::MonitorAlert code = alertOf(K::code, std::nullopt);
    code.code = QStringLiteral("P0133");
    EXPECT_EQ(mer::alertWords(l, code).title, l.monACode(mer::ltrIsolate("P0133")));
    EXPECT_EQ(mer::alertWords(l, code).spoken, l.monSayCode());
    EXPECT_EQ(mer::monitorPhaseText(l, mer::MonitorPhase::waiting), l.monEngineOff());
    EXPECT_EQ(mer::monitorPhaseText(l, mer::MonitorPhase::held), l.monHeld());
}

// Records what the monitor host hands over.
class RecordingNotices final : public mer::NoticeScheduler {
public:
    // Both permission questions answer yes, so a missing notice in a test cannot be blamed on a
    // refused permission.
    rt::Task<bool> allowed() override { co_return true; }
    rt::Task<bool> askPermission() override { co_return true; }
    rt::Task<void> showNow(mer::ScheduledNotice n) override {
        shown.push_back(n);
        co_return;
    }
    // Reports the full count as scheduled but records nothing, so the list below holds just what
    // came through showNow.
    rt::Task<int> replaceAll(std::vector<mer::ScheduledNotice> n) override { co_return int(n.size()); }
    rt::Task<void> openSystemSettings() override { co_return; }
    rt::Task<std::optional<QString>> launchPayload() override { co_return std::nullopt; }
    std::vector<mer::ScheduledNotice> shown;
};

// A car on the service, the features wired, and the drive monitor on a
// simulated adapter whose engine runs.
struct DriveRig : mtest::ScreenRig {
    // The feature switch and the simulated links are set before start, since starting is what
    // wires the features. The links member is declared further down, yet it is already built when
    // this body runs. Clearing the stored trouble codes and idling at 900 rpm and 90 °C gives a
    // healthy engine, so an alert in a test comes from what that test changes.
    explicit DriveRig(const char* lang = "en", bool car = true) : ScreenRig(lang) {
        h.withFeatures = true;
        h.devices.monitorLinks = &links;
        h.start();
        if (car) carOnService();
        adapter.car().unit(QStringLiteral("engine")).troubleCodes.clear();
        engine(900, 90);
    }
    // Writes the raw bytes a car would answer with. Engine speed (PID 0C) is sent in quarter
    // turns, high byte first: 900 rpm becomes 3600, or 0x0E 0x10. Coolant (PID 05) is sent with 40
    // added, so 90 °C becomes 130. The casts drop overflow silently, so keep coolant within -40 to
    // 215 and rpm at 16383 or below.
    void engine(int rpm, int coolant) {
        auto& e = adapter.car().unit(QStringLiteral("engine"));
        e.pid(0x0C, {std::uint8_t((rpm * 4) >> 8), std::uint8_t((rpm * 4) & 0xFF)});
        e.pid(0x05, {std::uint8_t(coolant + 40)});
    }
    // Starts from the current settings and changes just the adapter fields, so the rest of the
    // configuration survives. It stores a choice and starts nothing; the monitor stays off until a
    // test starts it.
    void adapterSet() {
        mer::MonitorConfig c = monitor().config();
        c.via = QStringLiteral("wifi");
        c.host = QStringLiteral("127.0.0.1");
        h.run(monitor().configure(c));
    }
    // Reaches through the features, so it may be used only after the harness has started with them
    // switched on, as the constructor does.
    mer::DriveMonitor& monitor() { return h.features->monitor(); }
    // Moves time in 200 ms steps so that timers, adapter replies and rebuilds can follow one
    // another, which a single long jump would not allow. Six seconds are 30 pumps; a span that is
    // not a multiple of 200 ms is rounded up, so 500 ms runs for 600.
    void runFor(rt::Micros d) {
        for (rt::Micros done{0}; done < d; done += rt::milliseconds(200)) t.pump(rt::milliseconds(200));
    }
    // Must stay declared before the links, which are built from it: members are constructed in
    // order of declaration.
    mer::sim::ElmSimAdapter adapter{mer::sim::SimCar::can11()};
    mtest::SimMonitorLinks links{adapter};
};

TEST(MonitorHostDesktop, KeepsNothingAliveAndNoticesOnlyWhenHidden) {
    DriveRig r;
    RecordingNotices notices;
    bool hidden = false;
    // The callback captures the flag by reference, so flipping the flag later changes what this
    // same host sees on its next alert.
    mer::DeviceMonitorHost host(*r.h.app, notices, [&] { return hidden; });
    // An empty callback is refused at construction rather than failing at the first alert.
    EXPECT_THROW(mer::DeviceMonitorHost(*r.h.app, notices, {}), std::invalid_argument) << "a host that cannot tell";
    EXPECT_FALSE(r.h.run(host.keepAlive("t", "x")));
    // The same alert is sent twice, with just the hidden flag changed in between, so the single
    // notice recorded can come from nothing but the second call.
    r.h.run(host.alert(alertOf(mer::AlertKind::oil, 130.0), true, true));
    EXPECT_TRUE(notices.shown.empty());
    hidden = true;
    r.h.run(host.alert(alertOf(mer::AlertKind::oil, 130.0), true, true));
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].title, texts().monAOil(mer::ltrIsolate("130 °C")));
    // The notice id is computed from the alert kind alone, without the value or the time.
    EXPECT_EQ(notices.shown[0].id, mer::DeviceMonitorHost::noticeId(mer::AlertKind::oil));
    // Off: the standing words are the phase alone.
    const auto [text, title] = host.words();
    // The pair comes back as text first and title second; swapping the names in the binding would
    // still compile, as both are strings.
    EXPECT_EQ(title, texts().monRunning());
    EXPECT_EQ(text, texts().monOff());
}

TEST(MonitorScreen, IdleSettingsAndEarlierDrives) {
    DriveRig r;
    mer::DriveRecord d;
    d.id = QStringLiteral("d1");
    d.vehicleId = QStringLiteral("v1");
    d.start = rt::localTime(2025, 2, 1, 8, 0, 0);
    d.end = d.start + rt::minutes(95);
    d.km = 12.34;
    d.minutes = 95;
    d.idleMinutes = 3;
    d.liters = 1.2;
    d.alerts = {alertOf(mer::AlertKind::voltLow, 12.0)};
    // The record goes into storage as a one-element JSON array before the page is shown, so the
    // page finds it when it first reads the earlier drives.
    r.h.run(r.h.kv.setJson(QStringLiteral("monitor.drives"), rt::Json::array({d.toJson()})));
    r.show(std::make_shared<mer::MonitorScreen>());
    r.t.pumpAndSettle();
    const auto& l = texts();
    EXPECT_TRUE(r.t.exists(find::byKey("mon-start")));
    EXPECT_EQ(r.t.text(find::byKey("mon-adapter")), l.monAdapterNone());
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("mon-pick"), find::text(l.monChoose()))));
    EXPECT_TRUE(r.t.exists(find::byKey("mon-drive-d1")));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("mon-drive-d1"), find::textContaining(l.monIdle(mer::fmtSpanIn(l, rt::minutes(3)))))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("mon-drive-d1"), find::textContaining(l.monPer100Value(mer::ltrIsolate("9.8"))))));
    // The speed limit: on stores 120 and shows its slider; off removes it.
    r.t.tap(find::byKey("mon-settings-tile"));
    r.t.pumpAndSettle();
    // The slider must be absent before the switch is touched; otherwise finding it later would
    // prove nothing about the switch.
    EXPECT_FALSE(r.t.exists(find::byKey("mon-limit-value")));
    r.t.tap(find::byKey("mon-limit"));
    r.t.pumpAndSettle();
    // Comparing with an optional keeps "no limit" apart from a limit of zero. Switching off must
    // leave the setting empty, not store a number.
    EXPECT_EQ(r.monitor().config().speedLimit, std::optional<int>(120));
    EXPECT_TRUE(r.t.exists(find::byKey("mon-limit-value")));
    r.t.tap(find::byKey("mon-limit"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.monitor().config().speedLimit);
    EXPECT_FALSE(r.t.exists(find::byKey("mon-limit-value")));
}

// Choosing the watch's adapter: the OBD page in its watch mode stores the
// adapter on "Connect" and closes with its answer, back on the watch.
TEST(MonitorScreen, ConnectOnTheAdapterPageStoresItAndClosesThePage) {
    // The rig starts without an adapter here, so what the config holds at the end was stored by
    // this page.
    DriveRig r;
    r.show(std::make_shared<mer::MonitorScreen>());
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("mon-pick"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.t.routes().last(), QStringLiteral("ObdScreen"));
    r.t.enterText(find::byKey("obd-host"), QStringLiteral("127.0.0.1"));
    r.t.pump();
    r.t.tap(find::byKey("obd-go"));
    // Connecting takes a while, so the page is given up to 20 steps of 100 ms, two seconds in all,
    // and the loop ends early once a single route is left. The bound turns a page that never
    // closes into a failed expectation below, with the route names printed, instead of an endless
    // test.
    for (int i = 0; i < 20 && r.t.routes().size() > 1; ++i) r.t.pump(rt::milliseconds(100));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.routes().size(), 1) << r.t.routes().join(u' ').toStdString();
    ASSERT_TRUE(r.monitor().config().hasAdapter());
    EXPECT_EQ(r.monitor().config().host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.t.text(find::byKey("mon-adapter")), mer::ltrIsolate(r.monitor().config().adapter()));
    // Choosing an adapter must not begin a watch by itself.
    EXPECT_EQ(r.monitor().phase(), mer::MonitorPhase::off);
}

// The adapter is configured on purpose, so the missing car is the one thing that can hold the
// start back. With no drives stored, the list of earlier drives is absent too.
TEST(MonitorScreen, WithoutACarTheStartDoesNothing) {
    DriveRig r("en", false);
    r.adapterSet();
    r.show(std::make_shared<mer::MonitorScreen>());
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("mon-start"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.monitor().phase(), mer::MonitorPhase::off);
    EXPECT_FALSE(r.t.exists(find::byKey("mon-drives")));
}

// One watch from start to stop on the simulated car. First the healthy engine goes live and the
// panel shows its all-fine line, then the overheated one replaces that line with a standing alert,
// and stopping brings the start button back with a message.
TEST(MonitorScreen, WatchesPanelAlertAndStop) {
    DriveRig r;
    r.adapterSet();
    r.show(std::make_shared<mer::MonitorScreen>());
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("mon-start"));
    r.runFor(rt::seconds(6));
    ASSERT_EQ(r.monitor().phase(), mer::MonitorPhase::live);
    EXPECT_TRUE(r.t.exists(find::byKey("mon-panel")));
    EXPECT_TRUE(r.t.exists(find::byKey("mon-fine")));
    EXPECT_TRUE(r.t.exists(find::byKey("mon-foreground")));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("mon-phase"), find::text(texts().monLive()))));
    // The engine overheats: the alert stands in the panel and in the list.
    r.engine(2000, 125);
    // The new readings are not seen at once: the monitor has to poll them and judge them. Thirty
    // seconds, or 150 pumps, leave room for that.
    r.runFor(rt::seconds(30));
    ASSERT_FALSE(r.monitor().recent().empty());
    EXPECT_TRUE(r.t.exists(find::byKey("mon-alert-0")));
    EXPECT_FALSE(r.t.exists(find::byKey("mon-fine")));
    EXPECT_TRUE(r.t.exists(find::byKey("mon-standing-coolant")));
    r.t.tap(find::byKey("mon-stop"));
    r.runFor(rt::seconds(2));
    EXPECT_EQ(r.monitor().phase(), mer::MonitorPhase::off);
    EXPECT_TRUE(r.t.exists(find::byKey("mon-start")));
    EXPECT_FALSE(r.t.snackText().isEmpty());
}

TEST(MonitorStrip, OnlyWhileWatching) {
    DriveRig r;
    r.adapterSet();
    r.show(std::make_shared<mer::MonitorStrip>(), true);
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("home-monitor")));
    // Starts the watch through the features and not through the monitor page, so the strip has to
    // notice the change by itself while already on screen.
    r.h.run(r.h.features->startMonitor());
    r.runFor(rt::seconds(6));
    EXPECT_TRUE(r.t.exists(find::byKey("home-monitor")));
    EXPECT_EQ(r.t.text(find::byKey("home-monitor-title")), texts().monRunning());
}

TEST(WalkieStrip, ShowsNothingAndCancelsItsSubscription) {
    tk::testing::WidgetTester t;
    auto radio = std::make_shared<mer::DeviceWalkie>();
    int made = 0;
    // Counts how often the strip asks for a radio. The test keeps its own shared pointer, so the
    // listener count can still be read after the strip is gone.
    const mer::WalkieStrip::MakeRadio make = [&] {
        ++made;
        return radio;
    };
    // Builds a new strip widget on each call but under the same key, so the second pump updates
    // the existing one in place instead of mounting another.
    const auto page = [&] {
        return tk::Column({.children = {std::make_shared<mer::WalkieStrip>(make, tk::Key(QStringLiteral("walkie"))), tk::Text(QStringLiteral("below"))}});
    };
    t.pumpWidget(page());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(radio->listenerCount(), 1);
    // An empty box: no size, nothing inside it.
    const auto inside = [](const tk::testing::Finder& f) { return find::descendant(find::byKey("walkie"), f); };
    const auto& box = t.widget<tk::SizedBox>(inside(find::byType<tk::SizedBox>()));
    // The fallback of -1 makes an unset size fail; an unset width would otherwise be hard to tell
    // from a true zero.
    EXPECT_EQ(box.width.value_or(-1), 0.0);
    EXPECT_EQ(box.height.value_or(-1), 0.0);
    EXPECT_EQ(t.count(inside(find::byType<tk::Text>())), 0);
    // Rebuilt in place it keeps its radio and its one subscription.
    t.pumpWidget(page());
    t.pump();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(radio->listenerCount(), 1);
    // Gone: the subscription is cancelled; the radio outlives it harmlessly.
    t.pumpWidget(tk::Text(QStringLiteral("elsewhere")));
    EXPECT_EQ(radio->listenerCount(), 0);
}

TEST(WalkieStrip, StandsOnTheGuestHomeAndTheHomeTab) {
    {
        // The inner block ends this rig, with its app and screen, before the second one with a car
        // is built.
        DriveRig r("en", false);
        r.show(mer::GuestHome(), true);
        r.t.pumpAndSettle();
        EXPECT_TRUE(r.t.exists(find::byKey("guest-walkie")));
    }
    DriveRig r;
    r.show(std::make_shared<mer::HomeTab>(), true);
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("home-walkie")));
}

TEST(DriveModeScreen, WithoutACarAndWithOne) {
    {
        DriveRig r("en", false);
        r.show(std::make_shared<mer::DriveModeScreen>());
        r.t.pumpAndSettle();
        // Without a car the heading falls back to a fixed name, and the five buttons checked below
        // are there all the same, since none of them needs a car.
        EXPECT_EQ(r.t.text(find::byKey("drive-car")), QStringLiteral("Mervane"));
        EXPECT_FALSE(r.t.exists(find::byKey("drive-shift")));
        EXPECT_FALSE(r.t.exists(find::byKey("drive-live")));
        for (const char* k : {"drive-monitor", "drive-trip", "drive-centers", "drive-accident", "drive-close"}) EXPECT_TRUE(r.t.exists(find::byKey(k))) << k;
    }
    DriveRig r;
    r.show(std::make_shared<mer::DriveModeScreen>());
    r.t.pumpAndSettle();
    // The rig's car has no odometer reading to show, so the page must say so in words rather than
    // show a zero.
    EXPECT_EQ(r.t.text(find::byKey("drive-km")), texts().dashOdometerUnknown());
    r.t.tap(find::byKey("drive-monitor"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("mon-start")));
}

TEST(CarWaysGuide, TheShippedFileOverAGridOfCars) {
    // Forgetting first makes the load below start afresh, so a guide left by another test in the
    // same process cannot answer for the shipped file.
    mer::CarWaysGuide::forget();
    rt::FakeClock clock;
    mtest::AppHarness h(clock);
    auto guide = h.run(mer::CarWaysGuide::load());
    ASSERT_TRUE(guide);
    const struct {
        const char* make;
        const char* model;
        int year;
        const char* kind;
        const char* sure;
    } grid[] = {
        {"polestar", "polestar-2", 2021, "google", "listed"},  // the model's own rule
        {"polestar", "polestar-2", 2020, "google", "listed"},  // its first year matches
        {"tesla", "model-s", 2015, "web", "likely"},           // the make's rule
        {"tesla", "roadster", 2009, "old", "likely"},          // older than every rule of its make
        {"toyota", "corolla", 2019, "auto", "guess"},          // the default
        {"toyota", "corolla", 2010, "old", "guess"},           // nothing fits
        {nullptr, nullptr, 2018, "auto", "guess"},             // not in the catalog
    };
    for (const auto& g : grid) {
        // Turns a null name into an empty optional, which is how a car outside the catalog is
        // asked about. Building a string from the null pointer would blur it with an empty name.
        const auto id = [](const char* s) { return s ? std::optional<QString>(QString::fromLatin1(s)) : std::nullopt; };
        const mer::CarWaysAnswer a = guide->of(id(g.make), id(g.model), g.year);
        // The dash stands in for a null model because streaming a null character pointer is not
        // allowed.
        EXPECT_EQ(a.kind, QString::fromLatin1(g.kind)) << g.year << (g.model ? g.model : "-");
        EXPECT_EQ(a.sure, QString::fromLatin1(g.sure)) << g.year;
        EXPECT_FALSE(a.ways.isEmpty()) << "every kind answered has its ways";
    }
    // Every way named by a kind is one the page describes.
    const std::vector<mer::CarWay> ways = mer::carWays(texts());
    // Checks the file's way names against the page's descriptions, so a way added to the file
    // without a matching entry in carWays fails here. A new kind in the file has to be added to
    // this list by hand to be covered.
    for (const char* kind : {"google", "android", "harmony", "web", "maker", "auto", "closed", "old"})
        for (const QString& w : guide->waysOf(QString::fromLatin1(kind)))
            EXPECT_TRUE(std::any_of(ways.begin(), ways.end(), [&](const mer::CarWay& c) { return c.key == w; })) << kind << " " << w.toStdString();
    // A model rule wins over the make; an unreadable file is refused.
    const mer::CarWaysGuide own = mer::CarWaysGuide::parse(
        R"({"default":[[2000,"auto","guess"]],"makes":{"m":[[2015,"android","likely"]]},"models":{"x":[[2015,"web","listed"]]},"kinds":{"old":["none"],"web":["browser"],"android":["android"],"auto":["auto"]}})");
    // Each rule is a first year, a kind and a degree of certainty. For 2015 model x has its own
    // rule and gets web, while y has none and falls to the make's android. For 2014 the make's
    // rule starts too late, and the answer is old with the certainty likely: the default from 2000
    // is not consulted once the make has rules of its own.
    EXPECT_EQ(own.of(QStringLiteral("m"), QStringLiteral("x"), 2015).kind, QStringLiteral("web"));
    EXPECT_EQ(own.of(QStringLiteral("m"), QStringLiteral("y"), 2015).kind, QStringLiteral("android"));
    EXPECT_EQ(own.of(QStringLiteral("m"), QStringLiteral("y"), 2014), (mer::CarWaysAnswer{"old", "likely", {"none"}}));
    // Two different failures give the same error type: valid JSON of the wrong shape, and JSON
    // that breaks off.
    EXPECT_THROW(mer::CarWaysGuide::parse("[1,2]"), rt::Error);
    EXPECT_THROW(mer::CarWaysGuide::parse("{\"default\":"), rt::Error);

    // The arguments are first year, last year and the current year; the result runs newest first
    // with both ends included. A last year in the future is cut to one past the current year, so
    // 2035 becomes 2026. Without a last year the list holds just the first one, and without a
    // first year it is empty.
    EXPECT_EQ(mer::carWaysYears(2018, 2020, 2025), (std::vector<int>{2020, 2019, 2018}));
    EXPECT_EQ(mer::carWaysYears(2022, 2035, 2025), (std::vector<int>{2026, 2025, 2024, 2023, 2022}));
    EXPECT_EQ(mer::carWaysYears(2018, std::nullopt, 2025), (std::vector<int>{2018}));
    EXPECT_TRUE(mer::carWaysYears(std::nullopt, 2020, 2025).empty());
}

TEST(CarWaysScreen, CardsAndCopy) {
    mer::CarWaysGuide::forget();
    DriveRig r("en", false);
    r.show(std::make_shared<mer::CarWaysScreen>());
    r.t.pumpAndSettle();
    // With no car there is nothing to answer for, so the card about the owner's own car is left
    // out while the general cards stay.
    EXPECT_FALSE(r.t.exists(find::byKey("way-mine")));
    for (const char* k : {"way-android", "way-browser", "way-auto", "way-play", "way-none", "way-box", "way-carplay"}) EXPECT_TRUE(r.t.exists(find::byKey(k))) << k;
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("way-play"), find::textContaining(texts().waySoon()))));
    // The card is opened by its title first, and the settle lets it finish unfolding before the
    // copy button is tapped.
    r.t.tap(find::text(texts().wayBrowser()));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("way-copy-browser"));
    r.t.pumpAndSettle();
    // The page address comes from carWaysCarPage without a scheme; the copied text must have it in
    // front so that it works when pasted into a browser.
    EXPECT_EQ(r.fakes->clipboard->text(), QStringLiteral("https://") + mer::carWaysCarPage());
    EXPECT_EQ(r.t.snackText(), texts().wayCopied());
}

}  // namespace
}  // namespace drive_screens_test
