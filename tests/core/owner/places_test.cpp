// Parking spots and trip measuring, with the desktop's null sources and with
// fixes handed in by the test.
#include "lib/core/carlog/places/parking.h"
#include "lib/core/carlog/places/trip_tracker.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// A point `metres` north of the base point.
mer::GeoPoint north(double metres) { return {33.3 + metres / 111194.93, 44.4}; }

// Plays the part of the platform that watches for parking. takeParked moves the events out, so a
// test fills the list anew before each collect that should find some.
class NoLink final : public mer::ParkDriveLink {
public:
    std::vector<mer::ParkEvent> events;
    QStringList forgotten;
    rt::Task<std::vector<mer::ParkEvent>> takeParked() override { co_return std::move(events); }
    rt::Task<void> forgetParking(QString vehicleId) override {
        forgotten.push_back(vehicleId);
        co_return;
    }
};

// The parking object is built over the four members above it, so they must stay declared before
// it. The clock stands still at 08:00 UTC unless a test moves it.
struct ParkingFixture : ::testing::Test {
    mer::MemoryKvStore kv;
    mer::NoParkingSource source;
    NoLink link;
    rt::FakeClock clock{rt::utcTime(2025, 3, 1, 8)};
    mer::Parking parking{kv, source, link, clock};
    int hooked = 0;

    void SetUp() override {
        parking.setOnParked([this](const QString&) { ++hooked; });
    }
    // Times count from the clock's present without moving it. A fix may therefore lie in the
    // future, as most of those below do.
    mer::ParkFix fix(double metres, double accuracy, rt::Micros after) {
        return {north(metres), accuracy, clock.now() + after};
    }
};

// Decides when a second platform fix is the same parking place. The first case shows a least
// distance at work: 50 m is more than the 20 m the two accuracies add up to, yet it counts as the
// same place. With 30 and 40 m the sum of 70 m decides, so 65 m stays and 80 m is new. At 20
// minutes the same 50 m make a new spot.
TEST_F(ParkingFixture, PlatformFixesAreFilteredByAccuracyTimeAndDistance) {
    struct Case {
        const char* name;
        double metres, accuracyOpen, accuracyNew;
        rt::Micros after;
        bool newSpot;
    };
    const Case cases[] = {
        {"10 min, 50 m, 10 m each: same place", 50, 10, 10, 10min, false},
        {"20 min later: a new spot", 50, 10, 10, 20min, true},
        {"10 min, 80 m, 30 and 40 m: beyond 70 m", 80, 30, 40, 10min, true},
        {"10 min, 65 m, 30 and 40 m: within 70 m", 65, 30, 40, 10min, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock doesn't advance between cases, so without this the first fix of the next case
        // would not be later than the spots left from the previous one and would be ignored.
        rt::waitFor(parking.forgetVehicle(u"v"_s));
        ASSERT_TRUE(rt::waitFor(parking.put(u"v"_s, fix(0, c.accuracyOpen, 0s), mer::ParkedBy::bluetooth)));
        const auto got = rt::waitFor(parking.put(u"v"_s, fix(c.metres, c.accuracyNew, c.after), mer::ParkedBy::bluetooth));
        // A fix judged to be the same place still returns a spot, the one already stored. An empty
        // result means that the fix was refused.
        ASSERT_TRUE(got);
        const auto list = parking.spots(u"v"_s);
        ASSERT_EQ(list.size(), c.newSpot ? 2u : 1u);
        if (c.newSpot) {
            EXPECT_EQ(list[0].at, clock.now() + c.after);
            EXPECT_EQ(list[1].leftAt, clock.now() + c.after);  // the old spot is closed at the new time
        } else {
            EXPECT_EQ(*got, list[0]);
            EXPECT_TRUE(list[0].open());
        }
    }
}

TEST_F(ParkingFixture, UnsureOrOlderPlatformFixesAreIgnoredButHandIsNot) {
    // At 150 m accuracy a platform fix is refused and leaves no trace: no spot, no call of the
    // hook. The same fix set by hand is taken, since accuracy doesn't count against the user's own
    // choice.
    EXPECT_FALSE(rt::waitFor(parking.put(u"v"_s, fix(0, 150, 0s), mer::ParkedBy::bluetooth)));
    EXPECT_TRUE(parking.spots(u"v"_s).empty());
    EXPECT_EQ(hooked, 0);
    EXPECT_TRUE(rt::waitFor(parking.put(u"v"_s, fix(0, 150, 0s), mer::ParkedBy::hand)));
    EXPECT_EQ(hooked, 1);
    // Not after the newest spot: ignored.
    EXPECT_FALSE(rt::waitFor(parking.put(u"v"_s, fix(500, 10, 0s), mer::ParkedBy::watch)));
    EXPECT_EQ(parking.spots(u"v"_s).size(), 1u);
}

TEST_F(ParkingFixture, SixSpotsAreKeptNewestFirst) {
    // Seven spots 1 km apart, at hours 0 to 6. The limit of six drops the one at hour 0, which
    // leaves hour 6 in front and hour 1 at the back.
    for (int i = 0; i < 7; ++i)
        rt::waitFor(parking.put(u"v"_s, fix(i * 1000.0, 5, std::chrono::hours(i)), mer::ParkedBy::hand));
    const auto list = parking.spots(u"v"_s);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.front().at, clock.now() + 6h);
    EXPECT_EQ(list.back().at, clock.now() + 1h);
    EXPECT_TRUE(list.front().open());
    // The list runs from new to old, so the entry before a spot is the one that followed it in
    // time. Each new spot closes the one before it at its own time, without a gap.
    for (size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i].leftAt, list[i - 1].at);
}

TEST_F(ParkingFixture, LeavingAndStanding) {
    rt::waitFor(parking.put(u"v"_s, fix(0, 5, 0s), mer::ParkedBy::hand));
    const rt::Instant at = clock.now();
    // A leaving time equal to the parking time changes nothing; it has to be later.
    rt::waitFor(parking.left(u"v"_s, at));  // not after the spot's time
    EXPECT_TRUE(parking.last(u"v"_s)->open());

    // Fourteen days to the microsecond still count as standing, and one microsecond more doesn't.
    clock.setNow(at + 14 * 24h);
    EXPECT_TRUE(parking.standing(u"v"_s));
    clock.setNow(at + 14 * 24h + 1us);
    EXPECT_FALSE(parking.standing(u"v"_s));

    rt::waitFor(parking.left(u"v"_s));
    EXPECT_EQ(parking.last(u"v"_s)->leftAt, clock.now());
    const auto closed = parking.last(u"v"_s);
    // The first leaving time stays. A later call must not stretch a spot that is already closed.
    rt::waitFor(parking.left(u"v"_s, clock.now() + 1h));  // already closed
    EXPECT_EQ(parking.last(u"v"_s), closed);
    EXPECT_FALSE(parking.standing(u"v"_s));
}

TEST_F(ParkingFixture, StoredSpotsAreReadTolerantly) {
    // Of the four entries two survive. The second has its latitude as text and the third has no
    // time, so both are dropped without harm to the rest. The first is kept although its "by" is
    // unknown and its accuracy missing: these fall back to "hand" and 0.
    const rt::Json stored = rt::parseJson(R"([
        {"lat": 1.5, "lng": 2.5, "at": "2025-03-01T08:00:00.000Z", "by": "teleport", "left": null},
        {"lat": "1", "lng": 2, "at": "2025-02-01T08:00:00.000Z"},
        {"lat": 1, "lng": 2},
        {"lat": 1, "lng": 2, "acc": 7.5, "at": "2025-01-01T08:00:00.000Z", "by": "watch", "note": "gate",
         "left": "2025-01-02T08:00:00.000Z"}])");
    rt::waitFor(kv.setJson(mer::Parking::keyOf(u"v"_s), stored));
    const auto list = parking.spots(u"v"_s);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].by, mer::ParkedBy::hand);
    EXPECT_EQ(list[0].accuracy, 0);
    EXPECT_TRUE(list[0].open());
    EXPECT_EQ(list[1].by, mer::ParkedBy::watch);
    EXPECT_EQ(list[1].note, u"gate"_s);
    EXPECT_EQ(list[1].leftAt, rt::parseIso("2025-01-02T08:00:00Z"));
    // The stored entries don't name their vehicle. It comes from the key they were read under,
    // which is why `of` takes the id as well.
    EXPECT_EQ(list[1].vehicleId, u"v"_s);
    // Read back equal from its own stored form.
    EXPECT_EQ(mer::ParkedSpot::of(u"v"_s, list[1].toJson()), list[1]);
    // Compared as text, so the order of the keys, the accuracy written as 0.0 and the milliseconds
    // in the time are all part of the stored form.
    EXPECT_EQ(rt::dumpJson(list[0].toJson()),
              R"({"lat":1.5,"lng":2.5,"acc":0.0,"at":"2025-03-01T08:00:00.000Z","by":"hand","note":"","left":null})");
}

// Without a position or any events nothing may be written, not even an empty list, so the store
// has to stay without keys.
TEST_F(ParkingFixture, DesktopSourcesGiveNoPositionWithoutError) {
    EXPECT_FALSE(rt::waitFor(parking.parkHere(u"v"_s)));
    rt::waitFor(parking.collect());
    EXPECT_TRUE(kv.keys().isEmpty());
    mer::ChannelParkDriveLink desktop;
    EXPECT_TRUE(rt::waitFor(desktop.takeParked()).empty());
}

TEST_F(ParkingFixture, CollectRecordsHandedOverEventsOldestFirst) {
    const rt::Instant t0 = clock.now();
    // An event without a fix is a leaving. It is put first on purpose: taken in this order it
    // would find no spot to close, and the spot parked at t0 would stay open. The leaving time
    // comes from the event, as the clock still stands at t0.
    link.events = {{u"v"_s, t0 + 2h, std::nullopt},  // left
                   {u"v"_s, t0, mer::ParkFix{north(0), 10, t0}}};
    rt::waitFor(parking.collect());
    const auto list = parking.spots(u"v"_s);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].by, mer::ParkedBy::bluetooth);
    EXPECT_EQ(list[0].leftAt, t0 + 2h);
}

TEST_F(ParkingFixture, AutoSwitchAndForgettingAWatchedVehicle) {
    int told = 0;
    parking.addListener([&] { ++told; });
    rt::waitFor(parking.setAuto(true));
    EXPECT_TRUE(parking.autoOn());
    rt::waitFor(parking.setAuto(false));
    EXPECT_FALSE(parking.autoOn());
    // Switching off removes the key instead of storing a "false".
    EXPECT_FALSE(kv.getString(QString::fromLatin1(mer::Parking::kAutoKey)));

    // Written straight into the store, so this tells no listener.
    rt::waitFor(kv.setString(mer::Parking::watchKeyOf(u"v"_s), u"AA:BB"_s));
    rt::waitFor(parking.put(u"v"_s, fix(0, 5, 0s), mer::ParkedBy::hand));
    rt::waitFor(parking.forgetVehicle(u"v"_s));
    EXPECT_EQ(link.forgotten, QStringList{u"v"_s});
    EXPECT_TRUE(kv.keys().isEmpty());
    // Two switches, one put and one forgotten vehicle make the four calls.
    EXPECT_EQ(told, 4);
    rt::waitFor(parking.unwatch(u"w"_s));  // nothing watched: no call
    EXPECT_EQ(link.forgotten.size(), 1);
}

// --- trips ------------------------------------------------------------------------------

class HandStream final : public mer::FixStream<mer::TripFix> {
public:
    std::function<void(const mer::TripFix&)> listener;
    bool cancelled = false;
    void listen(std::function<void(const mer::TripFix&)> f) override { listener = std::move(f); }
    rt::Task<void> cancel() override {
        cancelled = true;
        co_return;
    }
};

class HandTrips final : public mer::TripSource {
public:
    std::shared_ptr<HandStream> stream = std::make_shared<HandStream>();
    rt::Task<std::shared_ptr<mer::FixStream<mer::TripFix>>> start(QString, QString) override {
        co_return std::shared_ptr<mer::FixStream<mer::TripFix>>(stream);  // a copy: co_return would move a member
    }
};

// `t0` is read from the clock once, when the fixture is built, so the offsets given to feed count
// from 08:00 even after a test has moved the clock.
struct TripFixture : ::testing::Test {
    mer::MemoryKvStore kv;
    HandTrips source;
    rt::FakeClock clock{rt::utcTime(2025, 3, 1, 8)};
    mer::TripTracker tracker{kv, source, clock};
    rt::Instant t0 = clock.now();

    void startTrip() { ASSERT_TRUE(rt::waitFor(tracker.start(u"v"_s, u"Shift running"_s, u"Measuring"_s))); }
    // A trip must have been started before this, because the start is what sets the listener;
    // calling an empty std::function throws.
    void feed(double metres, double accuracy, rt::Micros after) {
        source.stream->listener(mer::TripFix{north(metres), accuracy, t0 + after});
    }
};

TEST_F(TripFixture, DesktopTripsNeverStart) {
    mer::NoTrips none;
    mer::TripTracker desk(kv, none, clock);
    int told = 0;
    desk.addListener([&] { ++told; });
    // A refused start leaves nothing behind: no stored state to be found as an unfinished trip,
    // and no call to the listeners.
    EXPECT_FALSE(rt::waitFor(desk.start(u"v"_s, u"t"_s, u"b"_s)));
    EXPECT_FALSE(desk.running());
    EXPECT_TRUE(kv.keys().isEmpty());
    EXPECT_EQ(told, 0);
}

// Distance is measured from the last accepted position, not from the last fix. A step that is too
// short leaves that position where it was, so slow movement isn't lost: 10 m is not counted, but
// the next fix at 15 m counts for the full 15 m.
TEST_F(TripFixture, NoiseIsRejectedAndSlowMovementAddsUp) {
    startTrip();
    EXPECT_TRUE(rt::waitFor(tracker.start(u"other"_s, u""_s, u""_s)));  // already running
    EXPECT_EQ(tracker.vehicleId(), u"v"_s);

    feed(0, 150, 1s);  // too unsure even for the last fix
    EXPECT_FALSE(tracker.lastFix());
    feed(0, 50, 2s);  // the last fix, but never a position
    EXPECT_EQ(tracker.lastFix()->accuracy, 50);
    feed(0, 10, 3s);    // the first position
    feed(10, 10, 6s);   // 10 m: too short, the position stays
    feed(15, 10, 9s);   // 15 m from the first: counts
    EXPECT_NEAR(tracker.km(), 0.015, 1e-6);
    // At 40 m accuracy a step has to reach 20 m. This one is 15 m, so the distance and the
    // position both stay.
    feed(30, 40, 12s);  // 15 m at 40 m accuracy: under half of it
    EXPECT_NEAR(tracker.km(), 0.015, 1e-6);
    feed(30, 10, 8s);  // earlier than the position: ignored
    EXPECT_NEAR(tracker.km(), 0.015, 1e-6);
}

TEST_F(TripFixture, AJumpWaitsUntilTheNextFixConfirmsIt) {
    startTrip();
    feed(0, 10, 0s);
    feed(1000, 10, 5s);  // 720 km/h: waits as a jump
    EXPECT_EQ(tracker.km(), 0);
    feed(1100, 10, 10s);  // 72 km/h from the jump: confirmed, nothing added
    EXPECT_EQ(tracker.km(), 0);
    // The position is now the confirming fix at 1100 m, so 50 m are added. Had the jump at 1000 m
    // become the position, it would be 150 m.
    feed(1150, 10, 15s);  // measured from the confirmed position
    EXPECT_NEAR(tracker.km(), 0.05, 1e-6);
}

TEST_F(TripFixture, TenStepsSaveTheStateAndStopNeedsTwoHundredMetres) {
    startTrip();
    feed(0, 5, 0s);
    // Ten steps of 19 m, one in 2 seconds, or about 34 km/h: long enough to count, too slow for a
    // jump. They add up to 190 m, just under what a trip needs.
    for (int i = 1; i <= 10; ++i) feed(i * 19.0, 5, std::chrono::seconds(i * 2));
    const auto saved = kv.getJson(QString::fromLatin1(mer::TripTracker::kKey));
    ASSERT_TRUE(saved);
    // The stored distance equals the current one, so the state was written at the tenth step and
    // not earlier.
    EXPECT_DOUBLE_EQ((*saved)["km"].get<double>(), tracker.km());
    EXPECT_NEAR(tracker.km(), 0.19, 1e-6);
    // A trip that is too short gives no result but is cleaned up like any other: the stream is
    // cancelled and the stored state removed.
    EXPECT_FALSE(rt::waitFor(tracker.stop()));  // 0.19 km
    EXPECT_TRUE(source.stream->cancelled);
    EXPECT_FALSE(kv.getJson(QString::fromLatin1(mer::TripTracker::kKey)));

    // The old stream stays marked as cancelled, so the second trip gets a new one.
    source.stream = std::make_shared<HandStream>();
    startTrip();
    feed(0, 5, 0s);
    feed(200.5, 5, 30s);
    // Puts the clock at 08:01:00 while the last fix was at 08:00:30, which shows that the end of a
    // trip is taken from the clock.
    clock.advance(1min);
    const auto trip = rt::waitFor(tracker.stop());
    ASSERT_TRUE(trip);
    EXPECT_EQ(trip->vehicleId, u"v"_s);
    EXPECT_EQ(trip->endedAt, clock.now());
    EXPECT_GE(trip->km, 0.2);
    EXPECT_EQ(tracker.km(), 0);
}

TEST_F(TripFixture, UnfinishedTripFromTheStoredState) {
    // Unlike the parking list, which skips bad entries, the trip state is taken whole or not at
    // all: one field missing or of the wrong type and there is no unfinished trip.
    const QString key = QString::fromLatin1(mer::TripTracker::kKey);
    struct Case {
        const char* name;
        const char* stored;
        bool present;
    };
    const Case cases[] = {
        {"whole", R"({"v":"v","at":"2025-03-01T07:00:00.000Z","km":3.5,"last":"2025-03-01T07:30:00.000Z"})", true},
        {"km as text", R"({"v":"v","at":"2025-03-01T07:00:00.000Z","km":"3","last":"2025-03-01T07:30:00.000Z"})", false},
        {"no vehicle", R"({"at":"2025-03-01T07:00:00.000Z","km":3,"last":"2025-03-01T07:30:00.000Z"})", false},
        {"bad time", R"({"v":"v","at":"yesterday","km":3,"last":"2025-03-01T07:30:00.000Z"})", false},
        {"not an object", R"([1,2])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::waitFor(kv.setJson(key, rt::parseJson(c.stored)));
        const auto u = tracker.unfinished();
        EXPECT_EQ(bool(u), c.present);
        if (u) {
            EXPECT_EQ(u->km, 3.5);
            EXPECT_EQ(u->lastAt, rt::parseIso("2025-03-01T07:30:00Z"));
        }
    }
    startTrip();
    EXPECT_FALSE(tracker.unfinished());  // while running
}

TEST_F(TripFixture, FixesAfterForgetAreNotMeasuredNorSaved) {
    startTrip();
    rt::waitFor(tracker.forget());
    EXPECT_TRUE(tracker.running());
    feed(0, 5, 0s);
    // Twelve steps of 50 m at 36 km/h would all count in a measured trip, and ten were enough
    // above to save the state. So neither zero distance nor the missing key can come from too few
    // fixes.
    for (int i = 1; i <= 12; ++i) feed(i * 50.0, 5, std::chrono::seconds(i * 5));
    EXPECT_EQ(tracker.km(), 0);
    EXPECT_FALSE(kv.getJson(QString::fromLatin1(mer::TripTracker::kKey)));
}

}  // namespace
