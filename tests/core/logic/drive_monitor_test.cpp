// The drive monitor: its alert rules and meter on their own, and the watch
// loop against the simulated adapter on the fake clock.
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"
#include "tests/support/elm_sim_adapter.h"
#include "tests/support/elm_sim_link.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace mer;
using obd::ObdLive;

namespace {

using std::chrono::seconds;
// Start of fake time for the whole file: feedAll defaults to it and the rig's clock begins there,
// so expected moments can be written as t0 plus an offset.
const rt::Instant t0 = rt::utcTime(2025, 3, 1, 8, 0, 0);

// Sets the coolant alone. The other fields stay unset and count as unanswered, so a poll made this
// way cannot set off a voltage, fuel or speed rule.
ObdLive coolantOf(int c) {
    ObdLive l;
    l.coolant = c;
    return l;
}

// Feeds readings one second apart; gives what each poll reported.
std::vector<std::vector<MonitorAlert>> feedAll(AlertRules& rules, const std::vector<ObdLive>& polls,
                                               rt::Micros gap = seconds(1), rt::Instant from = t0) {
    std::vector<std::vector<MonitorAlert>> out;
    // Poll number i, counted from zero, is stamped from + i * gap. The rules object keeps its
    // state between calls, so a second feedAll on it has to pass a later start to carry the same
    // history on.
    rt::Instant at = from;
    for (const ObdLive& l : polls) {
        out.push_back(rules.feed(l, at));
        at += gap;
    }
    return out;
}

// Turns the reports into one string with one comma-separated slot per poll, "+" between alerts of
// the same poll and "!" after an urgent one. ",,coolant" therefore means three polls with a
// warning on the third, and a string of commas alone means silence.
QString reported(const std::vector<std::vector<MonitorAlert>>& polls) {
    QStringList out;
    for (const auto& p : polls) {
        QStringList one;
        for (const MonitorAlert& a : p) one << alertKindKey(a.kind) + (a.urgent ? "!" : "");
        out << one.join('+');
    }
    return out.join(',');
}

}  // namespace

TEST(AlertRules, EngineHeatRaisesOnTheThirdPollAndTurnsUrgent) {
    AlertRules rules;  // warning at 108
    std::vector<ObdLive> polls;
    // The three 107s stay below the level; 108, 109, 108 raise the warning on the sixth poll. A
    // single 115 is enough to turn the standing warning urgent, the second 115 adds no report, and
    // by the closing 104 the alert has ended.
    for (int c : {107, 107, 107, 108, 109, 108, 105, 105, 115, 115, 104}) polls.push_back(coolantOf(c));
    const auto got = feedAll(rules, polls);
    EXPECT_EQ(reported(got), ",,,,,coolant,,,coolant!,,");
    EXPECT_FALSE(rules.standing(AlertKind::coolant));
    // Urgent and standing: reported again after 120 s, not before.
    AlertRules hot;
    std::vector<ObdLive> hotPolls(3, coolantOf(116));
    EXPECT_EQ(reported(feedAll(hot, hotPolls)), ",,coolant!");
    // The urgent report came with the third poll, at t0 + 2 s. This reading is 119 s after it and
    // stays silent; the next one is exactly 120 s after it and is reported, so the limit itself
    // counts.
    EXPECT_TRUE(hot.feed(coolantOf(116), t0 + seconds(121)).empty());
    EXPECT_EQ(hot.feed(coolantOf(116), t0 + seconds(122)).size(), 1u);
    // A value that did not answer neither raises nor clears.
    EXPECT_TRUE(hot.feed(ObdLive{}, t0 + seconds(130)).empty());
    EXPECT_TRUE(hot.standing(AlertKind::coolant));
    // The warning level follows the settings.
    MonitorConfig c;
    // The level is inclusive: with the warning set to 100, three readings of exactly 100 raise it,
    // while the default rules would need 108.
    c.coolantWarn = 100;
    AlertRules low(c);
    EXPECT_EQ(reported(feedAll(low, {coolantOf(100), coolantOf(100), coolantOf(100)})), ",,coolant");
}

TEST(AlertRules, AWarningThatComesBackWithin180SecondsIsNotReportedAgain) {
    AlertRules rules;
    std::vector<ObdLive> polls = {coolantOf(108), coolantOf(108), coolantOf(108), coolantOf(100)};
    EXPECT_EQ(reported(feedAll(rules, polls)), ",,coolant,");
    // The first report was at t0 + 2 s and the third hot poll here is at t0 + 102 s, 100 s later.
    // The alert is raised and stands, but without a report.
    EXPECT_EQ(reported(feedAll(rules, {coolantOf(110), coolantOf(110), coolantOf(110)}, seconds(1), t0 + seconds(100))),
              ",,");
    EXPECT_TRUE(rules.standing(AlertKind::coolant));
    // Ends the silent alert so that the next three hot polls can raise it afresh.
    rules.feed(coolantOf(90), t0 + seconds(110));
    // Raised again at t0 + 202 s, 200 s after the first report. The silent raise at t0 + 102 s and
    // the clearing at t0 + 110 s are both less than 180 s back, so neither of them restarts the
    // quiet period.
    EXPECT_EQ(reported(feedAll(rules, {coolantOf(110), coolantOf(110), coolantOf(110)}, seconds(1), t0 + seconds(200))),
              ",,coolant");
}

TEST(AlertRules, FastRiseWithinNinetySeconds) {
    struct Case {
        int to;
        const char* expect;
    };
    // From 92, a rise of 9 degrees to 101 raises the alert on the third high poll, and a rise of 7
    // to 99 does not. With 20 s steps that third poll comes at 60 s, when the 92 is still recent
    // enough to compare with.
    for (const Case& c : {Case{101, ",,,coolant_fast"}, Case{99, ",,,"}}) {
        AlertRules rules;
        auto got = feedAll(rules, {coolantOf(92), coolantOf(c.to), coolantOf(c.to), coolantOf(c.to)}, seconds(20));
        EXPECT_EQ(reported(got), c.expect) << c.to;
    }
    // Readings older than 90 s are no reference.
    AlertRules slow;
    // The same rise at 31 s steps puts the third high poll at 93 s, when the 92 has just dropped
    // out of the window.
    EXPECT_EQ(reported(feedAll(slow, {coolantOf(92), coolantOf(101), coolantOf(101), coolantOf(101)}, seconds(31))),
              ",,,");
    // Not while the engine-heat alert stands.
    MonitorConfig c;
    // Lowering the level to 100 makes the three readings of 101 meet both rules on the same poll.
    // The expected string has the engine-heat alert alone, not "coolant+coolant_fast".
    c.coolantWarn = 100;
    AlertRules hot(c);
    EXPECT_EQ(reported(feedAll(hot, {coolantOf(92), coolantOf(101), coolantOf(101), coolantOf(101)}, seconds(20))),
              ",,,coolant");
}

TEST(AlertRules, VoltageFuelAndSpeed) {
    // Voltage is judged together with engine speed, so the two are set as a pair.
    auto volts = [](double v, int rpm) {
        ObdLive l;
        l.voltage = v;
        l.rpm = rpm;
        return l;
    };
    // 12.2 V at 800 rpm: a warning once 60 s have passed since the first poll.
    AlertRules rules;
    // The polls fall at 0, 20, 40 and 60 s. The third poll is not enough here: low voltage waits
    // for time to pass, not for a count of readings.
    auto got = feedAll(rules, {volts(12.2, 800), volts(12.2, 800), volts(12.2, 800), volts(12.2, 800)}, seconds(20));
    EXPECT_EQ(reported(got), ",,,volt_low");
    // 300 rpm counts as not running: the alert clears, nothing is raised.
    EXPECT_TRUE(rules.feed(volts(12.2, 300), t0 + seconds(100)).empty());
    EXPECT_FALSE(rules.standing(AlertKind::voltLow));
    AlertRules urgent;
    // 11.8 V is low enough to be urgent from the start, yet it still has to last the same 60 s.
    got = feedAll(urgent, {volts(11.8, 800), volts(11.8, 800), volts(11.8, 800), volts(11.8, 800)}, seconds(20));
    EXPECT_EQ(reported(got), ",,,volt_low!");
    AlertRules high;
    // High voltage needs no minute: the third poll, 10 s after the first, reports it, and as
    // urgent straight away.
    got = feedAll(high, {volts(15.3, 900), volts(15.3, 900), volts(15.3, 900)}, seconds(5));
    EXPECT_EQ(reported(got), ",,volt_high!");

    auto fuel = [](int level) {
        ObdLive l;
        l.fuel = level;
        return l;
    };
    AlertRules tank;
    // A level of 0 is not taken as an empty tank: 90 s of it raises nothing. The 8 in the next
    // step is reported on its third poll, 60 s after the first.
    EXPECT_EQ(reported(feedAll(tank, {fuel(0), fuel(0), fuel(0), fuel(0)}, seconds(30))), ",,,");
    EXPECT_EQ(reported(feedAll(tank, {fuel(8), fuel(8), fuel(8), fuel(8)}, seconds(30), t0 + seconds(200))),
              ",,fuel_low,");
    // One reading of 9 is enough to end the alert that 8 had raised.
    tank.feed(fuel(9), t0 + seconds(400));
    EXPECT_FALSE(tank.standing(AlertKind::fuelLow));

    auto speed = [](int kmh) {
        ObdLive l;
        l.speed = kmh;
        return l;
    };
    AlertRules unlimited;
    // Without a limit in the settings the speed rule is off, so even 250 stays silent.
    EXPECT_EQ(reported(feedAll(unlimited, std::vector<ObdLive>(6, speed(250)), seconds(2))), ",,,,,");
    MonitorConfig c;
    c.speedLimit = 100;
    AlertRules limited(c);
    // 101 is over a limit of 100 and is reported on the third poll, 4 s after the first. The
    // fourth adds nothing, and driving at exactly 100 does not count as over.
    EXPECT_EQ(reported(feedAll(limited, std::vector<ObdLive>(4, speed(101)), seconds(2))), ",,speed,");
    AlertRules atLimit(c);
    EXPECT_EQ(reported(feedAll(atLimit, std::vector<ObdLive>(4, speed(100)), seconds(2))), ",,,");
}

TEST(DriveMeter, DistanceTimeAndFuel) {
    ObdLive steady;
    steady.rpm = 2000;
    steady.speed = 60;
    DriveMeter m;
    // Sixty-one readings make sixty intervals of one second, since the first has nothing before it
    // to measure from. 60 km/h for 60 s gives the 1.0 km expected below.
    for (int i = 0; i <= 60; ++i) m.feed(steady, t0 + seconds(i));
    EXPECT_NEAR(m.km, 1.0, 1e-9);
    EXPECT_EQ(m.driveTime, seconds(60));
    EXPECT_EQ(m.idleTime, rt::Micros(0));
    EXPECT_FALSE(m.fuelSeen);
    // No fuel reading was fed, so there is no consumption to give: the result is empty, not zero.
    EXPECT_FALSE(m.per100());
    // A gap of 13 s counts for nothing.
    DriveMeter gap;
    gap.feed(steady, t0);
    // An interval this long is dropped whole. Counting it would have added 13 s and about 0.22 km
    // at 60 km/h.
    gap.feed(steady, t0 + seconds(13));
    EXPECT_EQ(gap.km, 0);
    EXPECT_EQ(gap.driveTime, rt::Micros(0));

    // The car's fuel rate, else the air flow unless told not to.
    ObdLive rated = steady;
    rated.fuelRate = 6.0;
    // A decoy that shows which source wins. By the formula used for airOnly, 100 would come to
    // about 32.9 L/h, or 0.55 L in the minute, far from the 0.1 L that the fuel rate gives.
    rated.airFlow = 100;
    ObdLive airOnly = steady;
    airOnly.airFlow = 10951.5 / 3600 * 6;  // 6 L/h
    for (const auto& [live, maf, liters] :
         {std::tuple{rated, true, 0.1}, std::tuple{airOnly, true, 0.1}, std::tuple{airOnly, false, 0.0}}) {
        DriveMeter f;
        f.mafFuel = maf;
        for (int i = 0; i <= 60; ++i) f.feed(live, t0 + seconds(i));
        EXPECT_NEAR(f.liters, liters, 1e-9);
        // maf can stand for the expected flag because the one case that has it false is also the
        // one with no fuel rate to fall back on.
        EXPECT_EQ(f.fuelSeen, maf);
        if (maf) {
            ASSERT_TRUE(f.per100());
            // 6 L/h for one minute is 0.1 L, and the same minute covers 1 km, hence 10 L per 100
            // km.
            EXPECT_NEAR(*f.per100(), 10.0, 1e-9);
        } else {
            EXPECT_FALSE(f.per100());
        }
    }
    // Idle, extremes, and the lowest voltage only while running.
    DriveMeter idle;
    ObdLive stand;
    stand.rpm = 800;
    stand.speed = 0;
    stand.voltage = 13.9;
    stand.coolant = 90;
    ObdLive off;
    off.rpm = 0;
    off.voltage = 11.0;
    off.coolant = 95;
    // Two standing polls 10 s apart give the idle time. The third, with the engine off, adds none
    // for its second, and its 11.0 V does not become the lowest voltage, but its coolant of 95
    // still counts as the highest.
    idle.feed(stand, t0);
    idle.feed(stand, t0 + seconds(10));
    idle.feed(off, t0 + seconds(11));
    EXPECT_EQ(idle.idleTime, seconds(10));
    EXPECT_EQ(idle.minVolt, 13.9);
    EXPECT_EQ(idle.maxCoolant, 95);
    EXPECT_EQ(idle.maxRpm, 800);
}

TEST(DriveMonitor, RecordThresholdsAndBackOff) {
    struct Case {
        rt::Micros running;
        double km;
        bool kept;
    };
    // Either limit is enough by itself: 60 s of running with no distance, or 0.3 km with no time.
    // The first case falls just short of both.
    for (const Case& c : {Case{seconds(59), 0.29, false}, Case{seconds(60), 0, true}, Case{seconds(0), 0.3, true}}) {
        DriveMeter m;
        m.driveTime = c.running;
        m.km = c.km;
        EXPECT_EQ(DriveMonitor::worthKeeping(m), c.kept) << c.km;
    }
    QList<qint64> delays;
    // The wait is three seconds times the number of the failure, capped at 30 s from the tenth on.
    for (int n = 1; n <= 12; ++n) delays << std::chrono::duration_cast<seconds>(DriveMonitor::backOff(n)).count();
    EXPECT_EQ(delays, QList<qint64>({3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 30, 30}));
}

namespace {

// A link whose every open fails with the given code.
class DeadLink final : public obd::ObdLink {
public:
    DeadLink(QString code, std::optional<QString> detail, QList<rt::Instant>* opens, rt::Clock& clock)
        : code_(std::move(code)), detail_(std::move(detail)), opens_(opens), clock_(clock) {}
    rt::Task<void> open() override {
        opens_->append(clock_.now());
        throw obd::ObdException(code_, detail_);
        // Not reached, but it makes the function a coroutine. Without it the exception would leave
        // the call itself instead of travelling through the returned task. The one in send() has
        // the same purpose.
        co_return;
    }
    rt::Task<QString> send(QString, rt::Micros) override {
        throw obd::ObdException(QStringLiteral("link_lost"));
        co_return QString();
    }
    rt::Task<void> close() override { co_return; }

private:
    QString code_;
    std::optional<QString> detail_;
    QList<rt::Instant>* opens_;
    rt::Clock& clock_;
};

// Stands in for the platform side of the monitor: it notes what it is told and finishes at once,
// so it adds no fake time to the loop.
class MonitorRecordingHost final : public MonitorHost {
public:
    rt::Task<bool> keepAlive(QString, QString) override { co_return true; }
    rt::Task<void> update(QString text, QString title) override {
        // The title comes first in the stored line, the reverse of the parameter order.
        updates << title + "|" + text;
        co_return;
    }
    rt::Task<void> alert(MonitorAlert a, bool, bool) override {
        alerts.push_back(a);
        co_return;
    }
    rt::Task<void> clear(AlertKind kind) override {
        cleared.push_back(kind);
        co_return;
    }
    rt::Task<void> release() override {
        // Counted rather than flagged, so that a test can tell one release from two.
        ++released;
        co_return;
    }
    std::pair<QString, QString> words() override { return {QString(), QStringLiteral("Mervane")}; }
    QStringList updates;
    std::vector<MonitorAlert> alerts;
    std::vector<AlertKind> cleared;
    int released = 0;
};

// The hooks a test sets; those left empty do what none() does.
struct SetHooks final : DriveMonitor::Hooks {
    std::function<std::optional<std::set<QString>>(const QString& vehicleId)> knownCodes_;
    std::function<rt::Task<void>(obd::ObdScan scan, QString vehicleId)> onScan_;
    std::function<rt::Task<void>(rt::Json shared, QString vehicleId)> shareLive_;
    std::function<rt::Task<void>(QString vehicleId)> endLive_;

    std::optional<std::set<QString>> knownCodes(const QString& v) override {
        return knownCodes_ ? knownCodes_(v) : none().knownCodes(v);
    }
    rt::Task<void> onScan(obd::ObdScan scan, QString v) override {
        // Hands on the chosen hook's task without being a coroutine itself. The conditional
        // evaluates one branch, so the arguments are moved once although both branches name them.
        return onScan_ ? onScan_(std::move(scan), std::move(v)) : none().onScan(std::move(scan), std::move(v));
    }
    rt::Task<void> shareLive(rt::Json shared, QString v) override {
        return shareLive_ ? shareLive_(std::move(shared), std::move(v)) : none().shareLive(std::move(shared), std::move(v));
    }
    rt::Task<void> endLive(QString v) override { return endLive_ ? endLive_(std::move(v)) : none().endLive(std::move(v)); }
};

// Puts a monitor together with a simulated car, an in-memory store and a fake clock. Time moves
// when a test calls runFor, so minutes of driving cost hardly any real time.
struct MonitorRig {
    rt::FakeClock clock{t0};
    sim::ElmSimAdapter adapter;
    MemoryKvStore kv;
    std::shared_ptr<MonitorRecordingHost> host = std::make_shared<MonitorRecordingHost>();
    // What a test hands the monitor's hooks; none() where left empty.
    SetHooks hooks;
    // Declared after the store, clock, host and hooks it is built from. Members are destroyed in
    // reverse order, so the monitor goes before them; moving it up would break that.
    std::unique_ptr<DriveMonitor> mon = std::make_unique<DriveMonitor>(kv, clock, *host, hooks);
    int links = 0;

    // The monitor's loops sleep on this clock: stop them and let them wake and
    // end before the clock goes, so no suspended loop outlives the test.
    ~MonitorRig() {
        // mon is null when a test has destroyed the monitor itself. The clock is still run on
        // below, because a loop left asleep needs to wake and end in that case too.
        if (mon) rt::waitFor(mon->stop());
        runFor(std::chrono::minutes(5));
    }

    // The maker holds the rig's address, so it must not be used after the rig is gone. Its counter
    // lets a test see whether the monitor opened a new link or kept the old one.
    DriveMonitor::LinkMaker simLinks() {
        return [this]() -> std::unique_ptr<obd::ObdLink> {
            ++links;
            return std::make_unique<sim::ElmSimLink>(clock, adapter);
        };
    }
    sim::SimUnit& engine() { return adapter.car().unit(QStringLiteral("engine")); }
    // Engine speed travels as four times its value in two bytes, high byte first: 2000 becomes
    // 8000, sent as 0x1F 0x40.
    void rpm(int r) { engine().pid(0x0C, {sim::Bytes::value_type((r * 4) >> 8), sim::Bytes::value_type((r * 4) & 0xFF)}); }
    void speed(int kmh) { engine().pid(0x0D, {sim::Bytes::value_type(kmh)}); }
    // Sent in one byte with 40 added, so 90 goes out as 130 and values from -40 to 215 fit.
    void coolant(int c) { engine().pid(0x05, {sim::Bytes::value_type(c + 40)}); }

    // Lets the monitor run for `d` of fake time.
    void runFor(rt::Micros d) { mer::sim::runFakedFor(clock, d); }
};

}  // namespace

TEST(DriveMonitor, WatchesADriveAndKeepsItsRecord) {
    MonitorRig rig;
    rig.rpm(2000);
    rig.speed(60);
    rig.coolant(90);
    int shares = 0;
    rig.hooks.shareLive_ = [&](rt::Json shared, QString vehicle) -> rt::Task<void> {
        ++shares;
        EXPECT_EQ(vehicle, "car-1");
        EXPECT_TRUE(shared.contains("alerts"));
        co_return;
    };
    EXPECT_FALSE(rt::waitFor(rig.mon->stop()));  // off: nothing
    rt::waitFor(rig.mon->start("car-1", rig.simLinks()));
    // The second start must leave the running watch alone. An unchanged generation shows that no
    // new run began, and the vehicle stays car-1.
    const int g = rig.mon->generation();
    rt::waitFor(rig.mon->start("car-2", rig.simLinks()));  // running: nothing
    EXPECT_EQ(rig.mon->generation(), g);
    EXPECT_EQ(rig.mon->vehicleId(), "car-1");
    EXPECT_TRUE(rig.mon->background());
    rig.runFor(std::chrono::minutes(2));
    EXPECT_EQ(rig.mon->phase(), MonitorPhase::live);
    ASSERT_TRUE(rig.mon->live());
    EXPECT_EQ(rig.mon->live()->rpm, 2000);
    EXPECT_EQ(rig.mon->live()->coolant, 90);
    // Two minutes at 60 km/h would be 2 km at best; the lower bound leaves room for connecting and
    // for the time between polls.
    EXPECT_GT(rig.mon->meter().km, 1.5);
    EXPECT_GE(shares, 20);
    // One share every 4 s makes 30 in 120 s, plus one at the very start.
    EXPECT_LE(shares, 31);  // at most one every 4 s
    EXPECT_FALSE(rig.host->updates.isEmpty());
    // The stored code P0133 is new for this vehicle: one alert.
    ASSERT_EQ(rig.host->alerts.size(), 1u);
    EXPECT_EQ(rig.host->alerts[0].code, "P0133");
    bool ended = false;
    rig.hooks.endLive_ = [&](QString) -> rt::Task<void> {
        ended = true;
        co_return;
    };
    const auto record = rt::waitFor(rig.mon->stop());
    ASSERT_TRUE(record);
    EXPECT_EQ(rig.mon->phase(), MonitorPhase::off);
    EXPECT_TRUE(ended);
    EXPECT_EQ(rig.host->released, 1);
    EXPECT_FALSE(rig.mon->background());
    EXPECT_EQ(record->vehicleId, "car-1");
    EXPECT_GE(record->minutes, 1);
    EXPECT_EQ(record->maxRpm, 2000);
    EXPECT_EQ(record->maxSpeed, 60);
    EXPECT_EQ(record->alerts.size(), 1u);
    // Read back through the monitor's own list, which shows that stop() stored the drive as well
    // as returning it, and that the list is kept apart by vehicle.
    const auto drives = rig.mon->drives("car-1");
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].id, record->id);
    EXPECT_TRUE(rig.mon->drives("car-2").empty());
    // The live values stay readable until the next start.
    EXPECT_TRUE(rig.mon->live());
}

TEST(DriveMonitor, StoredDrivesStopAtEighty) {
    MonitorRig rig;
    rt::Json list = rt::Json::array();
    for (int i = 0; i < 80; ++i) {
        DriveRecord r;
        r.id = QString::number(i);
        r.vehicleId = "car-1";
        // All eighty share the same time, so their ids and places in the list are what tells them
        // apart.
        r.start = r.end = t0;
        list.push_back(r.toJson());
    }
    // Filled in after the rig has built its monitor but before start, so the result depends on the
    // store being read later than construction.
    rt::waitFor(rig.kv.setJson("monitor.drives", list));
    rig.rpm(2000);
    rig.speed(60);
    rt::waitFor(rig.mon->start("car-1", rig.simLinks()));
    // Long enough for the drive to be kept: at 60 km/h the 0.3 km is reached in 18 s. A shorter
    // one would be dropped and stop() would give no record.
    rig.runFor(std::chrono::seconds(70));
    const auto record = rt::waitFor(rig.mon->stop());
    ASSERT_TRUE(record);
    const auto drives = rig.mon->drives("car-1");
    ASSERT_EQ(drives.size(), 80u);
    EXPECT_EQ(drives.front().id, record->id);
    // The new drive goes to the front and the last of the old ones, "79", falls off the end.
    EXPECT_EQ(drives.back().id, "78");
}

TEST(DriveMonitor, KnownCodesRaiseNothingAndNewOnesAtMostThree) {
    struct Case {
        std::vector<int> stored;
        std::vector<int> pending;
        std::optional<std::set<QString>> known;
        int alerts;
        int scans;
    };
    // Known codes lead to neither alert nor scan. In the second case P0300 and the pending P0171
    // are new, which makes two alerts but one scan. In the third nothing is known, so all five
    // codes are new and the alerts stop at three.
    const Case cases[] = {
        {{0x0133}, {}, std::set<QString>{"P0133"}, 0, 0},
        {{0x0133, 0x0300}, {0x0171}, std::set<QString>{"P0133"}, 2, 1},
        {{0x0101, 0x0102, 0x0103, 0x0104, 0x0105}, {}, std::nullopt, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alerts);
        MonitorRig rig;
        rig.rpm(900);
        rig.speed(0);
        // Replaces the code that the simulated car carries by default: the first list answers as
        // stored codes, the second as pending ones.
        rig.engine().codes(0x03, c.stored).codes(0x07, c.pending);
        rig.hooks.knownCodes_ = [&](const QString&) { return c.known; };
        int scans = 0;
        rig.hooks.onScan_ = [&](obd::ObdScan, QString vehicle) -> rt::Task<void> {
            ++scans;
            EXPECT_EQ(vehicle, "car-1");
            co_return;
        };
        rt::waitFor(rig.mon->start("car-1", rig.simLinks()));
        rig.runFor(std::chrono::seconds(30));
        int codeAlerts = 0;
        // Counts alerts about codes alone, so one of another kind would not disturb the result.
        for (const MonitorAlert& a : rig.host->alerts) codeAlerts += a.kind == AlertKind::code;
        EXPECT_EQ(codeAlerts, c.alerts);
        EXPECT_EQ(scans, c.scans);
        // Stopped here because scans, which the hook refers to, is declared after the rig and is
        // gone by the time the rig's destructor runs.
        rt::waitFor(rig.mon->stop());
    }
}

TEST(DriveMonitor, UnreachableAdapterIsRetriedThenGivenUp) {
    MonitorRig rig;
    QList<rt::Instant> opens;
    rt::waitFor(rig.mon->start("car-1", [&]() -> std::unique_ptr<obd::ObdLink> {
        return std::make_unique<DeadLink>("timeout", std::nullopt, &opens, rig.clock);
    }));
    rig.runFor(std::chrono::minutes(25));
    EXPECT_EQ(rig.mon->phase(), MonitorPhase::off);
    ASSERT_TRUE(rig.mon->failure());
    EXPECT_EQ(rig.mon->failure()->code(), "timeout");
    ASSERT_GE(opens.size(), 12);
    QList<qint64> gaps;
    // The link fails without using fake time, so the gaps are exactly the back-off delays. Twelve
    // attempts give eleven gaps.
    for (int i = 1; i < 12; ++i) gaps << std::chrono::duration_cast<seconds>(opens[i] - opens[i - 1]).count();
    EXPECT_EQ(gaps, QList<qint64>({3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 30}));
    // Given up just after 20 minutes of failures.
    EXPECT_GT(opens.last() - opens.first(), std::chrono::minutes(20));
    // The first ten waits add up to 165 s and the later ones are 30 s each, so the first attempt
    // past 1200 s falls at 1215 s.
    EXPECT_LE(opens.last() - opens.first(), std::chrono::minutes(21));

    // Not an adapter, or Bluetooth off: stopped at once, the failure kept.
    for (const auto& [code, detail] : {std::pair<QString, std::optional<QString>>{"not_adapter", std::nullopt},
                                       std::pair<QString, std::optional<QString>>{"unavailable", QString("off")}}) {
        MonitorRig quick;
        QList<rt::Instant> tries;
        rt::waitFor(quick.mon->start("car-1", [&]() -> std::unique_ptr<obd::ObdLink> {
            return std::make_unique<DeadLink>(code, detail, &tries, quick.clock);
        }));
        quick.runFor(seconds(10));
        EXPECT_EQ(quick.mon->phase(), MonitorPhase::off);
        // Ten seconds would have left time for retries at 3 s and 9 s, so a single attempt shows
        // that the loop really ended.
        EXPECT_EQ(tries.size(), 1);
        ASSERT_TRUE(quick.mon->failure());
        EXPECT_EQ(quick.mon->failure()->code(), code);
    }
}

TEST(DriveMonitor, HoldLendsTheAdapterAndLetGoTakesItBack) {
    MonitorRig rig;
    rig.mon->letGo();  // no hold: nothing
    EXPECT_FALSE(rig.mon->holding());
    rt::waitFor(rig.mon->hold());  // off: nothing
    EXPECT_FALSE(rig.mon->holding());
    rig.rpm(900);
    rt::waitFor(rig.mon->start("car-1", rig.simLinks()));
    rig.runFor(seconds(5));
    ASSERT_EQ(rig.mon->phase(), MonitorPhase::live);
    bool held = false;
    // Spawned, not waited for, so that the test can move the clock while the loop hands over its
    // link. The lambda takes pointers as parameters because these are copied into the coroutine,
    // whereas captures would vanish with the temporary lambda.
    rt::spawn([](DriveMonitor* m, bool* h) -> rt::Task<void> {
        auto t = m->hold();
        co_await std::move(t);
        *h = true;
    }(rig.mon.get(), &held));
    rig.runFor(seconds(1));
    EXPECT_TRUE(held);
    EXPECT_EQ(rig.mon->phase(), MonitorPhase::held);
    const int linksBefore = rig.links;
    rig.runFor(seconds(10));
    EXPECT_EQ(rig.links, linksBefore);  // nothing opened while lent out
    rig.mon->letGo();
    // Checked before the clock moves: letGo changes the phase itself, and the loop opens the new
    // link afterwards.
    EXPECT_EQ(rig.mon->phase(), MonitorPhase::connecting);
    rig.runFor(seconds(3));
    EXPECT_EQ(rig.links, linksBefore + 1);
    EXPECT_EQ(rig.mon->phase(), MonitorPhase::live);
    rt::waitFor(rig.mon->stop());
}

TEST(DriveMonitor, EngineOffWaitsThenStopsAfterTwentyMinutes) {
    MonitorRig rig;
    rig.rpm(0);
    rt::waitFor(rig.mon->start("car-1", rig.simLinks()));
    rig.runFor(seconds(30));
    EXPECT_EQ(rig.mon->phase(), MonitorPhase::waiting);
    rig.runFor(std::chrono::minutes(21));
    EXPECT_EQ(rig.mon->phase(), MonitorPhase::off);
    // Running out of patience with a parked car is a normal end and leaves no failure behind,
    // unlike giving up on an adapter that cannot be reached.
    EXPECT_FALSE(rig.mon->failure());
}

TEST(DriveMonitor, DestroyedWhileItsLoopWaits) {
    // Stage 0 destroys the monitor while it is connected to the simulated car, stage 1 while it
    // sleeps between two failed attempts.
    for (int stage : {0, 1}) {
        MonitorRig rig;
        rig.rpm(2000);
        QList<rt::Instant> opens;
        if (stage == 0) {
            rt::waitFor(rig.mon->start("car-1", rig.simLinks()));
        } else {
            rt::waitFor(rig.mon->start("car-1", [&]() -> std::unique_ptr<obd::ObdLink> {
                return std::make_unique<DeadLink>("timeout", std::nullopt, &opens, rig.clock);
            }));
        }
        rig.runFor(seconds(5));
        // Destroyed without stop(), so the loop is still suspended on the clock at this point.
        rig.mon.reset();
        rig.runFor(seconds(60));  // the loop wakes up and must leave the monitor alone
        // After 5 s there have been two attempts, at 0 and 3 s. A loop that carried on would reach
        // seven within the 65 s. In stage 0 the list stays empty and the check is simply that
        // waking up does no harm.
        EXPECT_LE(opens.size(), 3);
    }
}
