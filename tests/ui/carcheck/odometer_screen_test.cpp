// The odometer check: its words, the date check of paper readings, and a
// read of the car's computers over the simulated adapter on loopback.
#include "lib/core/diagnosis/odometer_verdict.h"
#include "lib/ui/carcheck/mer_words.h"
#include "lib/ui/carcheck/odometer_screen.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/obd/odometer_read_screen.h"
#include "tests/core/values/tz_scope.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "tests/ui/obd/obd_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::HistoryRig;

// Names the language, so that literal texts such as "Brakes (ABS)" do not depend on a default.
const mer::AppLocalizations& en() { return mtest::texts("en"); }

// Checks the word helpers without a page: verdict keys, module names, and the sentence for each
// reason with its distance and modules filled in.
TEST(MerWords, VerdictsModulesAndReasonsInTheirOwnWords) {
    const auto& l = en();
    EXPECT_EQ(mer::merSay(l, QStringLiteral("tampered")), l.merSayTampered());
    EXPECT_EQ(mer::merSay(l, QStringLiteral("suspect")), l.merSaySuspect());
    EXPECT_EQ(mer::merSay(l, QStringLiteral("clean")), l.merSayClean());
    EXPECT_EQ(mer::merSay(l, QStringLiteral("Clean")), l.merSayUnknown());  // exact texts only
    EXPECT_EQ(mer::merModuleName(l, QStringLiteral("brakes")), QStringLiteral("Brakes (ABS)"));
    // A module without a name of its own is shown by its key, so a new key still gives a readable
    // row.
    EXPECT_EQ(mer::merModuleName(l, QStringLiteral("seat_heater")), QStringLiteral("seat_heater"));

    // The distance in a reason is grouped by thousands and isolated as left-to-right; the wanted
    // texts below are built the same way.
    const QString km = mer::ltrIsolate(QStringLiteral("123,456"));
    // Module names are joined by the Arabic comma in English sentences as well.
    const QString two = l.merModBrakes() + QStringLiteral("، ") + l.merModBody();
    const QStringList both{QStringLiteral("brakes"), QStringLiteral("body")};
    // Pairs each reason with the sentence it must give. The weight plays no part in the wording,
    // and a reason that carries no distance passes an empty one on.
    const struct {
        mer::MerReason reason;
        QString text;
    } cases[] = {
        {{.key = "engine_higher", .weight = 2, .km = 123456}, l.merWhyEngineHigher(km)},
        {{.key = "modules_higher", .weight = 2, .modules = both, .km = 123456}, l.merWhyModulesHigher(km, two)},
        {{.key = "module_higher", .weight = 1, .modules = {"brakes"}, .km = 123456}, l.merWhyModuleHigher(km, l.merModBrakes())},
        {{.key = "event_higher", .weight = 1, .modules = {"brakes"}, .km = 123456}, l.merWhyEvent(km, l.merModBrakes())},
        {{.key = "foreign", .weight = 1, .modules = {"xyz"}}, l.merWhyForeign(QStringLiteral("xyz"))},
        {{.key = "module_lower", .weight = 1, .modules = {"engine"}, .km = 123456}, l.merWhyLower(km, l.merModEngine())},
        {{.key = "cleared"}, l.merWhyCleared()},
        {{.key = "slow_hours", .km = 123456}, l.merWhySlow(km)},
        {{.key = "fast_hours"}, l.merWhyFast()},
        {{.key = "paper_back", .weight = 1}, l.merWhyPaper()},
        {{.key = "paper_jump"}, l.merWhyJump()},
        {{.key = "miles"}, l.merWhyMiles()},
        {{.key = "computer_fits", .weight = -1}, l.merVerdictFits()},
        {{.key = "modules_agree", .weight = -1, .modules = both}, l.merWhyAgree(two)},
        {{.key = "engine_higher", .weight = 2}, l.merWhyEngineHigher(QString())},  // no km: empty
    };
    for (const auto& c : cases) EXPECT_EQ(mer::merWhyIn(l, QStringLiteral("en"), c.reason), c.text) << c.reason.key.toStdString();
    // Arabic numbers keep Latin digits inside the isolate; the comma stays Arabic.
    const auto& ar = mtest::texts("ar");
    EXPECT_EQ(mer::merWhyIn(ar, QStringLiteral("ar"), {.key = "modules_agree", .modules = both}),
              ar.merWhyAgree(ar.merModBrakes() + QStringLiteral("، ") + ar.merModBody()));
}

// Adds a paper reading of `km` on `day`.
void addPaper(HistoryRig& r, const QDate& day, qint64 km) {
    // Enters a reading the way a user does, through the date picker and the distance field, so the
    // page must already show its paper part. It ends after a single frame; the new reading is
    // listed by then.
    r.t.tap(find::byKey("mer-day"));
    r.t.pumpAndSettle();
    pickDate(r.t, day);
    r.t.pumpAndSettle();
    r.t.enterText(find::byKey("mer-km"), QString::number(km));
    r.t.tap(find::byKey("mer-add"));
    r.t.pump();
}

// Puts two readings ten days apart and changes only the rise between them. 15,000 km is 1,500 a
// day and passes, one kilometre more is too fast, and a second reading of 49,899 after 50,000 has
// gone back.
TEST(OdometerScreen, PaperReadingsAreCheckedByDate) {
    struct Case {
        qint64 rise;
        const char* shows;
    };
    for (const Case& c : {Case{15000, "mer-ok"}, Case{15001, "mer-problem-too_fast"}, Case{-101, "mer-problem-went_back"}}) {
        HistoryRig r;
        r.show(mer::OdometerScreen());
        r.t.pumpAndSettle();
        r.t.tap(find::byKey("mer-mine-1"));  // one I may buy: paper readings alone
        r.t.pump();
        EXPECT_TRUE(r.t.exists(find::byKey("mer-few")));
        const QDate first(2024, 10, 1);  // before the fake clock's today
        addPaper(r, first, 50000);
        // One reading has nothing to be compared with, so the note about too few stays.
        EXPECT_TRUE(r.t.exists(find::byKey("mer-few")));
        // The field is emptied; a text that is no number adds nothing.
        EXPECT_EQ(r.t.controller(find::byKey("mer-km"))->text(), QString());
        // Presses "add" on the emptied field. If this had added a reading, the count of 2 expected
        // further down would not hold.
        r.t.tap(find::byKey("mer-add"));
        r.t.pump();
        addPaper(r, first.addDays(10), 50000 + c.rise);
        EXPECT_TRUE(r.t.exists(find::byKey(QString::fromLatin1(c.shows)))) << c.rise;
        // Just the case without a problem has this text; the 2 is the number of readings checked.
        if (c.rise == 15000) EXPECT_EQ(r.t.text(find::byKey("mer-ok")), en().merNoProblem(2));
        // A problem brings a verdict; removing a reading takes it away.
        EXPECT_EQ(r.t.exists(find::byKey("mer-share")), c.rise != 15000);
        // Removes the second reading (the index starts at 0), which leaves one and brings the page
        // back to where too few are known.
        r.t.tap(find::byKey("mer-paper-1"));
        r.t.pump();
        EXPECT_TRUE(r.t.exists(find::byKey("mer-few")));
        EXPECT_FALSE(r.t.exists(find::byKey("mer-share")));
    }
}

// Ten days across the spring change are ten days, not nine: the Part's own
// example stays without a problem.
TEST(OdometerScreen, PaperDaysAcrossAClockChangeAreCalendarDays) {
    // Declared before the rig, so the zone is in force while the page is built and is put back
    // after the rig is gone.
    values_test::TzScope zone("America/New_York");  // clocks went forward on 10 March 2024
    HistoryRig r;
    r.show(mer::OdometerScreen());
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("mer-mine-1"));
    r.t.pump();
    // Between these local midnights lie 239 hours, one short of ten days. Cut down to 9 days,
    // 15,000 km would be about 1,667 a day, above the 1,500 that still pass.
    addPaper(r, QDate(2024, 3, 5), 50000);
    addPaper(r, QDate(2024, 3, 15), 65000);
    ASSERT_TRUE(r.t.exists(find::byKey("mer-ok")));
    EXPECT_EQ(r.t.text(find::byKey("mer-ok")), en().merNoProblem(2));
}

// Shows the card by itself with a made-up result, so that each kind of row appears once: a double
// reading, one far off, an unsure one, a foreign module, an event, and modules without a number.
TEST(ModulesCard, RowsValuesColoursAndNotes) {
    HistoryRig r;
    mer::obd::MerModules m;
    // The cluster value can be read two ways. Against a dashboard of 100,000 the card takes
    // 100,200, which is 200 away, and not 60,000, which is 40,000 away.
    m.readings = {{.module = QStringLiteral("cluster"), .km = 60000, .orKm = 100200},
                  {.module = QStringLiteral("brakes"), .km = 101501},
                  {.module = QStringLiteral("body"), .km = 80000, .sure = false},
                  {.module = QStringLiteral("radar"), .km = 95000},
                  {.module = QStringLiteral("tpms"), .km = 120000, .event = true}};
    m.spoke = {QStringLiteral("cluster"), QStringLiteral("gearbox")};
    // The gearbox is in both lists on purpose. Having spoken outweighs having been silent, so it
    // counts as "no number" and not as "no answer".
    m.silent = {QStringLiteral("gearbox"), QStringLiteral("steering")};
    m.foreign = {QStringLiteral("radar")};
    m.hours = 2500;
    m.limited = true;
    r.show(std::make_shared<mer::ModulesCard>(m, 100000), true);
    r.t.pump();
    // The value is the last text in a row, after the module's name.
    const auto valueOf = [&](const char* key) {
        return find::descendant(find::byKey(QString::fromLatin1(key)), find::byType<tk::Text>()).last();
    };
    EXPECT_EQ(r.t.text(valueOf("mer-mod-cluster")), en().unitKm(QStringLiteral("100,200")));
    EXPECT_EQ(r.t.widget<tk::Text>(valueOf("mer-mod-cluster")).args.style.color, std::optional(tk::Color(0xFF2E9E5B)));
    // Brakes lie 1,501 km above the dashboard and get a different colour from the cluster, which
    // is 200 away.
    EXPECT_EQ(r.t.widget<tk::Text>(valueOf("mer-mod-brakes")).args.style.color, std::optional(tk::Color(0xFFC2410C)));
    const std::optional<tk::Color> unsure = r.t.widget<tk::Text>(valueOf("mer-mod-body")).args.style.color;  // no grade
    // The unsure value's own colour is not fixed here; it must merely be none of the three grades,
    // although 80,000 is far from the dashboard.
    for (const tk::Color grade : {tk::Color(0xFF2E9E5B), tk::Color(0xFFB7791F), tk::Color(0xFFC2410C)}) EXPECT_NE(unsure, std::optional(grade));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("mer-mod-body"), find::text(en().merUnsure()))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("mer-mod-radar"), find::text(en().merWhyForeign(en().merModRadar())))));
    // An event's distance has its own sentence, since it is not the module's present odometer.
    EXPECT_EQ(r.t.text(valueOf("mer-mod-tpms")), en().merEvent(QStringLiteral("120,000")));
    EXPECT_TRUE(r.t.exists(find::text(en().merNoNumber())));   // gearbox spoke without a number
    EXPECT_EQ(r.t.count(find::text(en().merNoAnswer())), 1);   // steering; gearbox spoke
    EXPECT_TRUE(r.t.exists(find::byKey("mer-limited")));
    // 100,000 km in 2,500 hours is an average of 40 km/h.
    EXPECT_EQ(r.t.text(find::byKey("mer-hours")), en().merHours(QStringLiteral("40"), QStringLiteral("2500")));
    EXPECT_TRUE(r.t.exists(find::byKey("mer-dash-row")));
}

// ------------------------------------------------- read over the simulator

// The simulated car's engine computer keeps `odometer` km and `cleared` km
// since the codes were cleared.
mer::sim::SimCar carWithDistances(int odometer, int cleared) {
    // The odometer (PID A6) is sent in tenths of a kilometre as four bytes, highest first: 120101
    // becomes 1201010, or 00 12 53 72. The distance since the codes were cleared (PID 31) is whole
    // kilometres in two bytes, so 4000 is 0F A0 and anything above 65535 would be cut.
    mer::sim::SimCar car = mer::sim::SimCar::can11();
    const int tenths = odometer * 10;
    car.unit(QStringLiteral("engine"))
        .pid(0xA6, {std::uint8_t(tenths >> 24), std::uint8_t(tenths >> 16), std::uint8_t(tenths >> 8), std::uint8_t(tenths)})
        .pid(0x31, {std::uint8_t(cleared >> 8), std::uint8_t(cleared)});
    return car;
}

// Opens the odometer page on top of the home page, as a pushed route, so that the screens opened
// for a read can close back onto it. The simulated car goes to the base rig first, since the read
// happens against it.
struct ReadRig : obd_test::ObdRig {
    explicit ReadRig(mer::sim::SimCar car) : ObdRig("en", std::move(car)) {
        withCar();
        start();
        show();
        auto pushed = tk::Navigator::push(t.first(find::byKey("home")), tk::pageRoute(std::make_shared<mer::OdometerScreen>()));
        // Keeps the pushed route's result for as long as the rig lives, because the page stays
        // open throughout the test.
        pending = std::make_unique<Pending<std::optional<tk::NoResult>>>(track(std::move(pushed)));
        t.pump();
        t.pump();
    }
    // Taps "Read" and walks the OBD screen to the simulator.
    bool readCar() {
        // Returns false when a wait runs out. True means that the run has ended, with a result or
        // with an error, so the caller still has to check which.
        t.tap(find::byKey("mer-read"));
        // Waits for the screen itself instead of a fixed number of frames, since the address
        // fields must exist before they are filled in.
        if (!until([&] { return shows("obd-host"); })) return false;
        pointAtSimulator();
        t.tap(find::byKey("obd-go"));
        return until([&] { return shows("mer-car") || shows("mer-error"); });
    }
    std::unique_ptr<Pending<std::optional<tk::NoResult>>> pending;
};

// Goes the whole way from the typed dashboard value through the read to the verdict and the shared
// text.
TEST(OdometerScreen, ReadsTheCarAndJudgesTheDashboard) {
    ReadRig rig(carWithDistances(120101, 4000));
    // The car's computer holds 120,101, which is 101 km more than this; that is enough for the
    // "engine_higher" reason and the tampered verdict.
    rig.t.enterText(find::byKey("mer-dash"), QStringLiteral("120000"));
    rig.t.pump();
    ASSERT_TRUE(rig.readCar());
    rig.t.pump();
    // Two routes are left, the home page and the odometer page.
    EXPECT_EQ(rig.t.routes().size(), 2);  // the OBD screen and the read screen closed
    EXPECT_TRUE(rig.shows("mer-car"));
    EXPECT_TRUE(rig.shows("mer-modules"));  // the module pass ran (without a table for this make)
    EXPECT_TRUE(rig.shows("mer-nomap"));
    EXPECT_TRUE(rig.shows("mer-say-tampered"));
    EXPECT_TRUE(rig.shows("mer-why-engine_higher"));
    EXPECT_TRUE(rig.t.exists(find::text(obd_test::texts().merCarMer(QStringLiteral("120,101")))));

    // The verdict follows the typing: in miles, 74,626 mi are 120,100 km.
    rig.t.enterText(find::byKey("mer-dash"), QStringLiteral("74626"));
    rig.t.tap(find::byKey("mer-unit-1"));
    rig.t.pump();
    EXPECT_TRUE(rig.shows("mer-why-computer_fits"));
    EXPECT_FALSE(rig.shows("mer-why-engine_higher"));

    rig.t.tap(find::byKey("mer-share"));
    rig.t.pump();
    ASSERT_FALSE(rig.fakes->share->texts.isEmpty());
    const QString shared = rig.fakes->share->texts.last();
    EXPECT_TRUE(shared.startsWith(QStringLiteral("Mervane · Odometer check\n"))) << shared.toStdString();
    // In the shared text the number is wrapped in the left-to-right isolate, unlike the same
    // sentence on the page above.
    EXPECT_TRUE(shared.contains(obd_test::texts().merCarMer(mer::ltrIsolate(QStringLiteral("120,101")))));
    EXPECT_TRUE(shared.endsWith(obd_test::texts().merLimits()));
}

// A moving car must stop the read and leave the read screen open with its error, so that the same
// screen can try again.
TEST(OdometerReadScreen, MovingCarEndsTheRunAndTheButtonTriesAgain) {
    mer::sim::SimCar car = carWithDistances(50000, 4000);
    // PID 0D is the speed in km/h in one byte, and 0x32 is 50.
    car.unit(QStringLiteral("engine")).pid(0x0D, {0x32});  // 50 km/h
    ReadRig rig(std::move(car));
    // True here only says that the run has ended; the next line makes sure that it ended in the
    // error.
    ASSERT_TRUE(rig.readCar());
    ASSERT_TRUE(rig.shows("mer-error"));
    EXPECT_TRUE(rig.t.exists(find::text(obd_test::texts().merMoving())));
    EXPECT_TRUE(rig.t.exists(find::byType<mer::OdometerReadScreen>()));
    // Standing now: the retry reads and the screens close with the result.
    rig.sim.car().unit(QStringLiteral("engine")).pid(0x0D, {0x00});
    // The error can be on show before the button takes a press again, and a tap on a disabled
    // button would be lost.
    ASSERT_TRUE(rig.until([&] { return rig.t.enabled(find::byKey("mer-retry")); }));
    rig.t.tap(find::byKey("mer-retry"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("mer-car"); }));
    // Once the result is there, the read screen has to be gone as well, not just covered.
    EXPECT_FALSE(rig.t.exists(find::byType<mer::OdometerReadScreen>()));
}

}  // namespace
