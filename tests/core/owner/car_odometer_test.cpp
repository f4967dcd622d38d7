// The car's one odometer: the highest known of its record, its log and its
// readings, the reminders counted from it, and the owner features that hand
// it to every screen.
#include "lib/core/carlog/figures/car_odometer.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "tests/core/owner/owner_test_support.h"

#include <gtest/gtest.h>

namespace car_odometer_test {

using namespace Qt::Literals::StringLiterals;
using ctest::Reply;
using mer::CarOdometer;
using mer::OdometerMark;

// Midnight in local time, the instant that a log entry dated with that day counts from.
const rt::Instant kDay29 = rt::localTime(2026, 12, 29);
const rt::Instant kDay30 = rt::localTime(2026, 12, 30);

// Only the day and the odometer matter to these tests; the amounts are fixed filler. A missing km
// stands for a fill logged without reading the odometer.
mer::Expense fuelFill(const char* id, const char* day, std::optional<qint64> km) {
    mer::Expense e;
    e.id = QString::fromLatin1(id);
    e.vehicleId = u"v1"_s;
    e.spentOn = QString::fromLatin1(day);
    e.category = u"fuel"_s;
    e.amount = mer::Num(qint64(50000));
    e.currency = u"IQD"_s;
    e.liters = mer::Num(qint64(40));
    e.fullTank = true;
    e.odometerKm = km;
    return e;
}

mer::ServiceRecord service(const char* id, const char* day, std::optional<qint64> km) {
    mer::ServiceRecord r;
    r.id = QString::fromLatin1(id);
    r.vehicleId = u"v1"_s;
    r.performedOn = QString::fromLatin1(day);
    r.odometerKm = km;
    r.title = u"Oil"_s;
    return r;
}

TEST(CarOdometer, TheLogsHighestFigureOfItsRealLiveEntries) {
    // The deleted and simulated entries all have higher figures than the live ones. Counting any
    // of them by mistake would therefore change the result: 90000, 80000 or 70000 instead of
    // 61500.
    mer::ServiceRecord gone = service("r2", "2026-12-20", 90000);
    gone.deletedAt = kDay29;
    mer::ServiceRecord simulatedVisit = service("r3", "2026-12-21", 80000);
    simulatedVisit.simulated = true;
    mer::Expense simulatedFill = fuelFill("e9", "2026-12-22", 70000);
    simulatedFill.simulated = true;
    const std::vector<mer::ServiceRecord> records{service("r1", "2026-11-01", 60000), gone, simulatedVisit};
    // The highest figure, known from the first day it was written on.
    const std::vector<mer::Expense> expenses{fuelFill("e1", "2026-12-30", 61500), fuelFill("e2", "2026-12-29T08:00:00Z", 61500),
                                             fuelFill("e3", "2026-12-28", 61400), fuelFill("e4", "2026-12-31", std::nullopt), simulatedFill};
    // Two fills share 61500 and the earlier day wins, although it comes second in the list. Its
    // text has a time of day in UTC, yet the mark falls on local midnight, so the date part alone
    // counts. The fill without a figure is passed over.
    EXPECT_EQ(mer::loggedOdometer(records, expenses), (OdometerMark{61500, kDay29}));
    EXPECT_EQ(mer::loggedOdometer(records, {}), (OdometerMark{60000, rt::localTime(2026, 11, 1)}));
    // With nothing but excluded entries the answer is unknown, not 0.
    EXPECT_EQ(mer::loggedOdometer({gone, simulatedVisit}, {simulatedFill}), std::nullopt);
}

TEST(CarOdometer, TheHighestOfRecordLogAndReading) {
    const std::optional<OdometerMark> record = OdometerMark{61250, kDay29};
    const std::optional<OdometerMark> logged = OdometerMark{61500, kDay30};
    // Passed to all cases, but it shows up in the result only when the reading supplies the
    // figure.
    const rt::Instant read = rt::localTime(2026, 12, 30, 18);
    struct Case {
        const char* name;
        std::optional<OdometerMark> record, logged;
        std::optional<double> readKm;
        bool readSimulated;
        std::optional<CarOdometer> expected;
    };
    // The date travels with the winning figure: a record of 62000 keeps day 29 although the log is
    // newer. Readings are rounded to whole kilometres, 61620.4 to 61620 and 12345.6 to 12346. A
    // simulated reading never outranks a real figure, however high it is; it is used when nothing
    // else is known, and is then marked as simulated.
    const Case cases[] = {
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt},
        {"the record alone", record, std::nullopt, std::nullopt, false, CarOdometer{61250, false, kDay29}},
        {"a fill above the record", record, logged, std::nullopt, false, CarOdometer{61500, false, kDay30}},
        {"a record above the log", OdometerMark{62000, kDay29}, logged, std::nullopt, false, CarOdometer{62000, false, kDay29}},
        {"the log alone", std::nullopt, logged, std::nullopt, false, CarOdometer{61500, false, kDay30}},
        {"a real reading above both", record, logged, 61620.4, false, CarOdometer{61620, false, read}},
        {"a real reading below", record, logged, 61300.0, false, CarOdometer{61500, false, kDay30}},
        {"a simulated reading above", record, logged, 70000.0, true, CarOdometer{61500, false, kDay30}},
        {"a simulated reading alone", std::nullopt, std::nullopt, 12345.6, true, CarOdometer{12346, true, read}},
        {"a real reading alone", std::nullopt, std::nullopt, 12345.4, false, CarOdometer{12345, false, read}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mer::carOdometer(c.record, c.logged, c.readKm, c.readSimulated, read), c.expected);
    }
}

// Built anew on each call, so a test can compare a recounted view with an untouched one. Two
// entries have no due km, one for lack of a baseline and one because it is due by date.
mer::RemindersInfo serviceView() {
    // The service counted from 61,250 km: the oil change due at 62,000 km.
    return mer::RemindersInfo::fromJson(rt::parseJson(R"({
        "data": [
          {"id": "plan-oil", "key": "oil", "title": "Oil change", "state": "due_soon", "dueKm": 62000, "remainingKm": 750,
           "dueOn": "2027-03-01", "remainingDays": 61},
          {"id": "plan-tyres", "key": "tyres", "title": "Tyres", "state": "upcoming", "dueKm": 70000, "remainingKm": 8750},
          {"id": "plan-brakes", "key": "brakes", "title": "Brakes", "state": "no_baseline"},
          {"id": "doc-1", "key": "paper:insurance", "title": "Insurance", "state": "upcoming", "dueOn": "2027-02-01", "remainingDays": 33}
        ],
        "odometer": {"km": 61250, "updatedAt": "2026-12-20T12:00:00Z", "needsUpdate": true},
        "plan": {"name": "maintenance"}})"));
}

// Returns a reference into the given info. A temporary may be passed within a single expression,
// but the result must not be kept beyond it. A missing id throws, which fails the test instead of
// comparing the wrong entry.
const mer::Reminder& byId(const mer::RemindersInfo& info, const char* id) {
    for (const mer::Reminder& r : info.reminders)
        if (r.id == QString::fromLatin1(id)) return r;
    throw std::runtime_error("no reminder");
}

TEST(CarOdometer, RemindersCountFromTheCarsOdometer) {
    struct Case {
        const char* name;
        std::optional<CarOdometer> odometer;
        qint64 known;
        qint64 oilLeft;
        const char* oilState;
        qint64 tyresLeft;
        const char* tyresState;
        bool needsUpdate;
    };
    // The remaining distance is the due km less the higher of the two figures: 62000 - 61500 =
    // 500. At exactly 0 the state is still due_soon, and it turns overdue below that. Lower and
    // simulated figures change nothing. The call for an update ends only when the figure is both
    // higher and newer than the service's of 20 December: 61300 from 1 December is counted, 62000
    // - 61300 = 700, but the call stays.
    const Case cases[] = {
        {"none known", std::nullopt, 61250, 750, "due_soon", 8750, "upcoming", true},
        {"a full fill at 61,500", CarOdometer{61500, false, kDay30}, 61500, 500, "due_soon", 8500, "upcoming", false},
        {"exactly at the due km", CarOdometer{62000, false, kDay30}, 62000, 0, "due_soon", 8000, "upcoming", false},
        {"past the due km", CarOdometer{62100, false, kDay30}, 62100, -100, "overdue", 7900, "upcoming", false},
        {"past both", CarOdometer{70100, false, kDay30}, 70100, -8100, "overdue", -100, "overdue", false},
        {"the service's own figure", CarOdometer{61250, false, kDay30}, 61250, 750, "due_soon", 8750, "upcoming", true},
        {"below the service's figure", CarOdometer{61000, false, kDay30}, 61250, 750, "due_soon", 8750, "upcoming", true},
        {"simulated", CarOdometer{65000, true, kDay30}, 61250, 750, "due_soon", 8750, "upcoming", true},
        {"higher but known before the service's", CarOdometer{61300, false, rt::localTime(2026, 12, 1)}, 61300, 700, "due_soon", 8700,
         "upcoming", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mer::RemindersInfo info = mer::remindersAt(serviceView(), c.odometer);
        EXPECT_EQ(info.odometerKm, c.known);
        EXPECT_EQ(byId(info, "plan-oil").remainingKm, c.oilLeft);
        EXPECT_EQ(byId(info, "plan-oil").state, QString::fromLatin1(c.oilState));
        EXPECT_EQ(byId(info, "plan-tyres").remainingKm, c.tyresLeft);
        EXPECT_EQ(byId(info, "plan-tyres").state, QString::fromLatin1(c.tyresState));
        EXPECT_EQ(info.needsOdometer, c.needsUpdate);
        // What has no due km keeps what the service said.
        EXPECT_EQ(byId(info, "plan-brakes"), byId(serviceView(), "plan-brakes"));
        EXPECT_EQ(byId(info, "doc-1"), byId(serviceView(), "doc-1"));
        // Days are counted by the service and do not move with the distance.
        EXPECT_EQ(byId(info, "plan-oil").remainingDays, 61);
    }
    // At 62100 the oil change is 100 km overdue and the tyres have 7900 km left, so the oil change
    // comes first.
    EXPECT_EQ(mer::remindersAt(serviceView(), CarOdometer{62100, false, kDay30}).next()->id, u"plan-oil"_s);
    // The recounted view takes over the date of the new figure along with the figure, so the two
    // stay together.
    EXPECT_EQ(mer::remindersAt(serviceView(), CarOdometer{62100, false, kDay30}).odometerUpdatedAt, kDay30);
}

// The owner holds on to the host, so the host is declared first and destroyed last. Both are built
// before SetUp runs, which means that the vehicle is added after the owner exists, and the owner
// has to see it without being rebuilt.
struct OwnerOdometer : ::testing::Test {
    otest::FakeHost host;
    std::unique_ptr<mer::OwnerFeatures> owner = std::make_unique<mer::OwnerFeatures>(host);
    void SetUp() override {
        host.reminders = false;
        host.addVehicle(u"v1"_s, 61250);
        host.vehicles[0].odometerUpdatedAt = rt::localTime(2026, 12, 20, 12);
        // The canned answer stays at 61250 km and 750 km remaining, so a change in the reminders
        // can come only from the app's own counting.
        host.svc.on(u"GET /vehicles/v1/reminders"_s, Reply::status_(200, rt::parseJson(R"({
            "data": [{"id": "plan-oil", "key": "oil", "title": "Oil change", "state": "due_soon", "dueKm": 62000, "remainingKm": 750}],
            "odometer": {"km": 61250, "updatedAt": "2026-12-20T12:00:00Z"}, "plan": {"name": "maintenance"}})")));
    }
};

// The fills the owner logs move the car's odometer on every screen, before
// the service has counted them and after a restart.
TEST_F(OwnerOdometer, FillsMoveTheOdometerAndTheRemindersOfEveryScreen) {
    // Fetches the service's view once. The saves below are not followed by another fetch, so the
    // later figures have to be recounted from this one.
    rt::waitFor(owner->refreshReminders(u"v1"_s));
    EXPECT_EQ(owner->carOdometer(u"v1"_s), (CarOdometer{61250, false, rt::localTime(2026, 12, 20, 12)}));

    rt::waitFor(owner->expenses().save(fuelFill("e1", "2026-12-30", 61500)));
    // The fill outranks the vehicle's record of 61250 and brings its own day with it.
    EXPECT_EQ(owner->carOdometer(u"v1"_s), (CarOdometer{61500, false, kDay30}));
    EXPECT_EQ(owner->odometerKm(u"v1"_s), 61500);
    EXPECT_EQ(owner->reminders(u"v1"_s)->odometerKm, 61500);
    // Recounted from the fill: 62000 - 61500 = 500, where the service said 750.
    EXPECT_EQ(owner->reminders(u"v1"_s)->reminders[0].remainingKm, 500);

    // Passes the due km, 62000 - 62100 = -100, so the state has to change along with the distance.
    rt::waitFor(owner->expenses().save(fuelFill("e2", "2026-12-31", 62100)));
    const mer::RemindersInfo info = *owner->reminders(u"v1"_s);
    EXPECT_EQ(info.odometerKm, 62100);
    EXPECT_EQ(info.reminders[0].remainingKm, -100);
    EXPECT_EQ(info.reminders[0].state, u"overdue"_s);

    // A new start reads the same from what is kept.
    owner = std::make_unique<mer::OwnerFeatures>(host);
    // The figure draws on both the expenses and the service records, so both have to be loaded
    // before it is read. The reminders are not fetched again, so the view has to come from what
    // the host kept.
    rt::waitFor(owner->expenses().whenLoaded(u"v1"_s));
    rt::waitFor(owner->records().whenLoaded(u"v1"_s));
    EXPECT_EQ(owner->odometerKm(u"v1"_s), 62100);
    EXPECT_EQ(owner->reminders(u"v1"_s)->reminders[0].state, u"overdue"_s);
}

TEST_F(OwnerOdometer, AReadingCountsAndASimulatedOneOnlyShows) {
    // Lies below the vehicle's own 61250 on purpose: once the reading stops counting, the result
    // falls back to 61250 and not to this visit.
    rt::waitFor(owner->records().save(service("r1", "2026-12-01", 61000)));
    mer::CarEvent reading;
    reading.readings = rt::parseJson(R"({"odometerKm": 61700})");
    reading.measuredAt = kDay30;
    host.readings[u"v1"_s] = reading;
    EXPECT_EQ(owner->carOdometer(u"v1"_s), (CarOdometer{61700, false, kDay30}));
    // The same 61700 km, now marked as simulated, no longer counts against the real record.
    host.readings[u"v1"_s].simulated = true;
    EXPECT_EQ(owner->odometerKm(u"v1"_s), 61250);

    // A car with nothing but a simulated reading shows it, and counts nothing from it.
    host.addVehicle(u"v2"_s);
    // Copied after the flag was set, so the second car gets the simulated reading. That car has no
    // record and no log to outrank it.
    host.readings[u"v2"_s] = host.readings[u"v1"_s];
    EXPECT_EQ(owner->carOdometer(u"v2"_s), (CarOdometer{61700, true, kDay30}));
    // The two calls differ here on purpose: carOdometer gives the simulated figure with its flag
    // for showing, while odometerKm gives a bare number to count from and so leaves it out.
    EXPECT_EQ(owner->odometerKm(u"v2"_s), std::nullopt);
    // An unknown vehicle id gives no odometer and no error.
    EXPECT_EQ(owner->carOdometer(u"gone"_s), std::nullopt);
}

}  // namespace car_odometer_test
