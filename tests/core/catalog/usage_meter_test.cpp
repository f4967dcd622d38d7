// Usage metering: counting per local day, the day cap, uploads and their
// failures, switching off. TZ is UTC in the tests.
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/notices/usage_meter.h"
#include "runtime/time.h"
#include "tests/core/catalog/catalog_test_util.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace usage_meter_test {

using mer::UsageDays;
using mer::UsageMeter;
using rt::Json;

// Each test gets its own store, clock and meter. open and flush run the meter's coroutines to
// their end through rt::waitFor, so a test can look at the store on the next line. Uploads go to
// sender, which a test steers through failure and duringUpload.
class UsageMeterTest : public ::testing::Test {
protected:
    void open(const char* section) { rt::waitFor(meter.open(QString::fromLatin1(section))); }
    bool flush() { return rt::waitFor(meter.flush(sender())); }
    std::optional<Json> stored(const char* key) const { return kv.getJson(QString::fromLatin1(key)); }

    // Records every body; fails with `failure` when set.
    UsageMeter::Send sender() {
        // The body is recorded before the failure is thrown, so bodies counts attempts and not
        // successes. Awaiting the opening in duringUpload makes its count land while the flush is
        // still waiting for the upload to return.
        return [this](Json body) -> rt::Task<void> {
            bodies.push_back(body);
            if (failure) std::rethrow_exception(failure);
            if (duringUpload) co_await meter.open(QString::fromLatin1(duringUpload));
        };
    }

    rt::FakeClock clock;  // 2025-01-01T00:00:00Z
    mer::MemoryKvStore kv;
    int changes = 0;
    // The meter is built from kv and clock and its callback writes to changes, so these three must
    // stay declared above it: members are initialised in the order of declaration and destroyed in
    // reverse.
    UsageMeter meter{kv, clock, QStringLiteral("desktop_macos"), [this] { ++changes; }};
    std::vector<Json> bodies;
    std::exception_ptr failure;
    const char* duringUpload = nullptr;
};

TEST_F(UsageMeterTest, CountsKnownSectionsPerDay) {
    // The size is pinned, so adding or removing a section means changing this number too.
    EXPECT_EQ(UsageMeter::sections().size(), 55);
    EXPECT_TRUE(UsageMeter::isSection(u"owner.walkie"));
    EXPECT_TRUE(UsageMeter::isSection(u"desk.reports"));

    open("owner.home");
    open("owner.home");
    open("owner.log");
    // This name and "place-home" are not sections. Opening them raises no error and leaves no
    // trace in the stored day below.
    open("owner.nowhere");
    open("place-home");
    open("desk.home");
    EXPECT_EQ(*stored("usage.days"),
              (Json{{"2025-01-01", {{"desk.home", 1}, {"owner.home", 2}, {"owner.log", 1}}}}));
    // Thirty hours after midnight is 06:00 on 2 January, so the next opening starts a second day
    // and leaves the first as it was.
    clock.advance(rt::hours(30));
    open("owner.log");
    EXPECT_EQ(meter.days(), (UsageDays{{"2025-01-01", {{"desk.home", 1}, {"owner.home", 2}, {"owner.log", 1}}},
                                       {"2025-01-02", {{"owner.log", 1}}}}));
}

TEST_F(UsageMeterTest, AScreenCountsOncePerSectionItShows) {
    mer::UsageSlot element;
    // The slot remembers the section it showed last, so ten calls with the same name give one
    // count, as when a screen is built again and again.
    for (int i = 0; i < 10; ++i) mer::usageOpen(element, &meter, QStringLiteral("owner.home"));
    EXPECT_EQ(meter.days()["2025-01-01"]["owner.home"], 1);

    // The same element switches tabs and comes back.
    mer::usageOpen(element, &meter, QStringLiteral("owner.log"));
    // The slot knows just the last section, not every one it has shown. Coming back from owner.log
    // is therefore a new opening, and owner.home goes from 1 to 2.
    mer::usageOpen(element, &meter, QStringLiteral("owner.home"));
    EXPECT_EQ(meter.days()["2025-01-01"]["owner.home"], 2);
    EXPECT_EQ(meter.days()["2025-01-01"]["owner.log"], 1);

    // Another element counts on its own; without a meter nothing happens.
    mer::UsageSlot other;
    mer::usageOpen(other, &meter, QStringLiteral("owner.home"));
    // The slot still takes the new section when there is no meter, which the check of last() below
    // shows.
    mer::usageOpen(other, nullptr, QStringLiteral("owner.log"));
    EXPECT_EQ(meter.days()["2025-01-01"]["owner.home"], 3);
    EXPECT_EQ(other.last(), "owner.log");
}

TEST_F(UsageMeterTest, KeepsAtMostFourteenDays) {
    for (int day = 0; day < 15; ++day) {
        open("owner.obd");
        clock.advance(rt::hours(24));
    }
    // Fifteen days were opened, 1 to 15 January, and the cap of 14 pushed out the oldest. The
    // clock now stands on 16 January, which has no entry because a day appears with its first
    // opening.
    const UsageDays days = meter.days();
    EXPECT_EQ(days.size(), 14u);
    EXPECT_EQ(days.begin()->first, "2025-01-02");
    EXPECT_EQ(days.rbegin()->first, "2025-01-15");
}

TEST_F(UsageMeterTest, ASecondFlushWithoutNewOpeningsSendsNothing) {
    open("owner.home");
    EXPECT_TRUE(flush());
    EXPECT_EQ(bodies.at(0), (Json{{"days", Json::array({{{"day", "2025-01-01"}, {"sections", {{"owner.home", 1}}}}})}}));
    // usage.sent holds the totals of today that went out. The next flush compares today's counts
    // with it to tell whether there is anything new.
    EXPECT_EQ(*stored("usage.sent"), (Json{{"owner.home", 1}}));
    EXPECT_EQ(*stored("usage.days"), (Json{{"2025-01-01", {{"owner.home", 1}}}}));  // today stays

    // False means that nothing was uploaded. The totals equal usage.sent, so the sender isn't even
    // called and bodies stays at one.
    EXPECT_FALSE(flush());
    EXPECT_EQ(bodies.size(), 1u);

    // Today's totals grew: the whole day goes again.
    open("owner.home");
    EXPECT_TRUE(flush());
    // The body carries the day's total of 2, not the increase of 1 since the last upload.
    EXPECT_EQ(bodies.at(1)["days"][0]["sections"], (Json{{"owner.home", 2}}));
}

TEST_F(UsageMeterTest, AFlushAfterMidnightSendsBothDaysAndKeepsToday) {
    // Thirty seconds before midnight: the advance by one minute below leads to 00:00:30 on the
    // next day.
    clock.setNow(*rt::parseIso(std::string_view("2025-03-09T23:59:30Z")));
    open("owner.tank");
    open("owner.tank");
    EXPECT_TRUE(flush());
    clock.advance(rt::minutes(1));
    open("owner.fines");
    EXPECT_TRUE(flush());

    // owner.tank already went out with the same total of 2, yet the finished day goes once more,
    // because it was still stored as the current day after the first flush.
    EXPECT_EQ(bodies.at(1), (Json{{"days", Json::array({{{"day", "2025-03-09"}, {"sections", {{"owner.tank", 2}}}},
                                                         {{"day", "2025-03-10"}, {"sections", {{"owner.fines", 1}}}}})}}));
    // After a successful upload the finished day is deleted, and usage.sent is rewritten for the
    // new day alone, so owner.tank is gone from both.
    EXPECT_EQ(*stored("usage.days"), (Json{{"2025-03-10", {{"owner.fines", 1}}}}));
    EXPECT_EQ(*stored("usage.sent"), (Json{{"owner.fines", 1}}));

    // A finished day alone goes once, then nothing is left.
    clock.advance(rt::hours(24));
    // Nothing was opened on 11 March, and the counts of 10 March equal usage.sent. The day is sent
    // all the same because it is over, and that upload is what removes it from the store.
    EXPECT_TRUE(flush());
    EXPECT_EQ(bodies.at(2)["days"].size(), 1u);
    EXPECT_TRUE(meter.days().empty());
    // An empty object is stored here, whereas a refused upload or switching off removes the key.
    EXPECT_EQ(*stored("usage.sent"), Json::object());
    EXPECT_FALSE(flush());
}

TEST_F(UsageMeterTest, RefusedUploadsDropTheCountsOtherFailuresKeepThem) {
    struct Case {
        const char* what;
        std::exception_ptr failure;
        bool dropped;
    };
    // The split does not follow the 4xx class: 401 keeps the counts like a server error or a
    // time-out, while 400, 403 and 422 drop them.
    const Case cases[] = {
        {"400", std::make_exception_ptr(mer::ApiException(400, QStringLiteral("bad_request"))), true},
        {"403", std::make_exception_ptr(mer::ApiException(403, QStringLiteral("forbidden"))), true},
        {"422", std::make_exception_ptr(mer::ApiException(422, QStringLiteral("validation_failed"))), true},
        {"500", std::make_exception_ptr(mer::ApiException(500, QStringLiteral("server_error"))), false},
        {"401", std::make_exception_ptr(mer::ApiException(401, QStringLiteral("unauthenticated"))), false},
        {"time-out", std::make_exception_ptr(mer::NetworkException(QStringLiteral("timeout"))), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, so each starts from a known state: one opening marked as
        // sent, then two counted. With a total of 2 against 1 there is something to upload; equal
        // totals would end the flush before the sender ran.
        rt::waitFor(kv.remove(QStringLiteral("usage.days")));
        rt::waitFor(kv.setString(QStringLiteral("usage.sent"), QStringLiteral("{\"owner.home\":1}")));
        open("owner.home");
        open("owner.home");
        const auto days = kv.getString(QStringLiteral("usage.days"));
        failure = c.failure;
        bodies.clear();
        // The result is false for both groups, so it does not tell a dropped count from a kept
        // one. The single body shows that a flush does not try again by itself.
        EXPECT_FALSE(flush());
        EXPECT_EQ(bodies.size(), 1u);
        if (c.dropped) {
            EXPECT_FALSE(kv.getString(QStringLiteral("usage.days")));
            EXPECT_FALSE(kv.getString(QStringLiteral("usage.sent")));
        } else {
            // The raw strings are compared, so a failed upload must leave both values exactly as
            // they were.
            EXPECT_EQ(kv.getString(QStringLiteral("usage.days")), days);
            EXPECT_EQ(kv.getString(QStringLiteral("usage.sent")), "{\"owner.home\":1}");
        }
    }
}

TEST_F(UsageMeterTest, CountsMadeDuringAnUploadAreKept) {
    open("owner.home");
    // The sender opens this section after the body was built, so the upload carries owner.home
    // alone while the store gains owner.live.
    duringUpload = "owner.live";
    EXPECT_TRUE(flush());
    EXPECT_EQ(meter.days()["2025-01-01"], (std::map<QString, qint64>{{"owner.home", 1}, {"owner.live", 1}}));
    // Taking the totals from the store after the upload would mark owner.live as sent, and the
    // next flush would find nothing new.
    EXPECT_EQ(*stored("usage.sent"), (Json{{"owner.home", 1}}));  // what went out
    duringUpload = nullptr;
    EXPECT_TRUE(flush());  // the new count still has to go
}

TEST_F(UsageMeterTest, SwitchingOffDeletesAndStopsCounting) {
    open("owner.home");
    EXPECT_TRUE(flush());
    // Switching off runs the change callback once, stores the flag and deletes both the counts and
    // the record of what was sent.
    rt::waitFor(meter.setOn(false));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(meter.on());
    EXPECT_EQ(kv.getString(QStringLiteral("usage.off")), "1");
    EXPECT_FALSE(kv.getString(QStringLiteral("usage.days")));
    EXPECT_FALSE(kv.getString(QStringLiteral("usage.sent")));
    open("owner.home");
    EXPECT_TRUE(meter.days().empty());
    EXPECT_FALSE(flush());
    // The one body is from the flush before switching off.
    EXPECT_EQ(bodies.size(), 1u);

    rt::waitFor(meter.setOn(true));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(meter.on());
    EXPECT_FALSE(kv.getString(QStringLiteral("usage.off")));
    open("owner.log");
    // Counting starts from nothing: the owner.home opening from before the switch does not come
    // back.
    EXPECT_EQ(meter.days(), (UsageDays{{"2025-01-01", {{"owner.log", 1}}}}));
}

TEST_F(UsageMeterTest, CarEditionsNeverMeter) {
    // The edition text decides. "car_android" is not metered, but "android_car" below is, so
    // looking for "car" anywhere in the text would be wrong.
    UsageMeter car(kv, clock, QStringLiteral("car_android"));
    EXPECT_FALSE(car.enabled());
    EXPECT_FALSE(car.on());
    rt::waitFor(car.open(QStringLiteral("owner.home")));
    EXPECT_FALSE(kv.getString(QStringLiteral("usage.days")));
    EXPECT_TRUE(UsageMeter(kv, clock, QStringLiteral("android_car")).on());
}

TEST_F(UsageMeterTest, StoredCountsAreReadTolerantly) {
    struct Case {
        const char* stored;
        UsageDays days;
    };
    // Damage is dropped at the smallest level. Within a day, the text "2" and the fraction 1.5 go
    // while 3 and 4 stay; a day that is a list goes, but an empty day stays; a value that is no
    // object or does not parse gives no days.
    const Case cases[] = {
        {R"({"2025-01-01": {"owner.home": 3, "owner.log": "2", "owner.obd": 1.5, "owner.vin": 4}})",
         {{"2025-01-01", {{"owner.home", 3}, {"owner.vin", 4}}}}},
        {R"({"2025-01-01": [1], "2025-01-02": {}})", {{"2025-01-02", {}}}},
        {R"(["2025-01-01"])", {}},
        {R"("text")", {}},
        {R"(not json)", {}},
    };
    for (const Case& c : cases) {
        rt::waitFor(kv.setString(QStringLiteral("usage.days"), QString::fromLatin1(c.stored)));
        EXPECT_EQ(meter.days(), c.days) << c.stored;
    }
}

TEST(UsageMeterStore, OpeningsInQuickSuccessionAreAllCounted) {
    // The store takes a while to land each write, as one behind a plug-in does.
    rt::FakeClock clock;
    cattest::LaggingKvStore kv(clock, rt::milliseconds(5));
    UsageMeter meter(kv, clock, QStringLiteral("desktop_macos"));
    // The three tasks are started without waiting, so they overlap. If each read the stored counts
    // before the previous write had landed, the last write would win and owner.home would end at 1
    // instead of 2.
    rt::Task<void> a = meter.open(QStringLiteral("owner.home"));
    rt::Task<void> b = meter.open(QStringLiteral("owner.home"));
    rt::Task<void> c = meter.open(QStringLiteral("owner.log"));
    // Time moves here by advancing the fake clock, so the tasks are checked with isReady
    // afterwards instead of being waited for.
    clock.advance(rt::milliseconds(10));
    ASSERT_TRUE(a.isReady() && b.isReady() && c.isReady());
    EXPECT_EQ(*kv.getJson(QStringLiteral("usage.days")),
              (Json{{"2025-01-01", {{"owner.home", 2}, {"owner.log", 1}}}}));
    EXPECT_EQ(meter.days()["2025-01-01"]["owner.home"], 2);
}

}  // namespace usage_meter_test
