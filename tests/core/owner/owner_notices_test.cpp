// Re-planning the phone notices: the estimate stages that were shown, the
// plan handed to the scheduler, the switch and the inbox.
#include "lib/core/carlog/owner/owner_features.h"
#include "tests/core/owner/owner_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// Each test drives one OwnerFeatures against a fake host whose store, clock, service and scheduler
// it can set and read. A re-plan moves waiting estimate stages whose time has passed to the shown
// list, leaves them out of the new plan, hands that plan to the scheduler and stores its estimate
// stages as waiting. The helpers block until the asynchronous work ends, so assertions see
// finished state. Records and reminders must be in place before the re-plan that is to use them.
struct Notices : ::testing::Test {
    otest::FakeHost host;
    // Works on the host by reference, so the host must stay declared before it; changes a test
    // makes to the host later still reach the owner.
    mer::OwnerFeatures owner{host};

    void SetUp() override { host.addVehicle(u"v1"_s); }

    QStringList shown() {
        QStringList out;
        if (auto v = host.kvStore.getJson(QString::fromLatin1(mer::OwnerFeatures::kShownKey)))
            for (const rt::Json& s : *v) out.push_back(rt::toQString(s.get<std::string>()));
        return out;
    }
    // Returns the keys in stored order. The expectations rely on the JSON object keeping insertion
    // order, since sorted keys would put ":0" before ":7".
    QStringList waiting() {
        QStringList out;
        if (auto v = host.kvStore.getJson(QString::fromLatin1(mer::OwnerFeatures::kWaitingKey)))
            for (auto it = v->begin(); it != v->end(); ++it) out.push_back(rt::toQString(it.key()));
        return out;
    }
    // The estimate stages of the plan, in plan order.
    QStringList plannedStages() {
        QStringList out;
        for (const mer::PlannedNotice& n : owner.planned())
            if (n.estimated) out.push_back(n.estimateStage());
        return out;
    }
    void record(const QString& id, const QString& day, qint64 km) {
        mer::ServiceRecord r;
        r.id = id;
        r.vehicleId = u"v1"_s;
        r.performedOn = day;
        r.odometerKm = km;
        r.title = u"Check"_s;
        rt::waitFor(owner.records().save(r));
    }
    // Calling this again swaps the service's reply, and the refresh is awaited so that the next
    // re-plan sees the new due distance.
    void remindersView(qint64 dueKm) {
        rt::Json view = rt::parseJson(R"({"data":[{"id":"r1","title":"Oil","dueKm":0}]})");
        view["data"][0]["dueKm"] = dueKm;
        host.svc.on(u"GET /vehicles/v1/reminders"_s, ctest::Reply::status_(200, view));
        rt::waitFor(owner.refreshReminders(u"v1"_s));
    }
    void writeJson(const char* key, const char* json) {
        rt::waitFor(host.kvStore.setJson(QString::fromLatin1(key), rt::parseJson(json)));
    }
};

TEST_F(Notices, NothingHappensBeforeTheWriterIsSet) {
    host.withWriter = false;
    // Even the call with true, which gets past a switched-off setting, must do nothing here.
    rt::waitFor(owner.replanNotices(true));
    EXPECT_TRUE(host.kvStore.keys().isEmpty());
    EXPECT_EQ(host.sched.replaceCalls, 0);
    EXPECT_EQ(host.notified, 0);
}

TEST_F(Notices, SwitchedOffPlansNothingUnlessCleared) {
    host.reminders = false;
    // One stage is already past for the fake clock, one is still ahead, and one has a time that
    // can't be parsed. The last must be dropped without counting as shown.
    writeJson(mer::OwnerFeatures::kWaitingKey,
              R"({"v1:r1:9000:7": "2025-03-01T09:00:00.000", "v1:r1:9000:0": "2025-04-01T09:00:00.000",
                  "bad": "soon"})");
    // With reminders off, the plain call stops before it settles the waiting list: the stage of 1
    // March is past, yet it isn't recorded as shown.
    rt::waitFor(owner.replanNotices());
    EXPECT_EQ(host.sched.replaceCalls, 0);
    EXPECT_TRUE(shown().isEmpty());

    rt::waitFor(owner.replanNotices(true));
    EXPECT_EQ(shown(), QStringList{u"v1:r1:9000:7"_s});  // the passed stage only
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_EQ(host.sched.replaceCalls, 1);
    EXPECT_TRUE(host.sched.plan.empty());
    EXPECT_EQ(host.notified, 1);
}

// A stage key holds vehicle, reminder, due distance and days ahead, but not the estimated day. A
// moving estimate therefore keeps its keys, and a stage already shown stays out of later plans.
TEST_F(Notices, AnEstimateStageThatWasShownIsNeverPlannedAgain) {
    record(u"a"_s, u"2025-01-09"_s, 10000);
    record(u"b"_s, u"2025-03-10"_s, 16000);  // 100 km a day
    remindersView(18000);                     // due around 30 March
    rt::waitFor(owner.replanNotices());
    EXPECT_EQ(plannedStages(), (QStringList{u"v1:r1:18000:7"_s, u"v1:r1:18000:0"_s}));
    EXPECT_EQ(waiting(), (QStringList{u"v1:r1:18000:7"_s, u"v1:r1:18000:0"_s}));
    EXPECT_EQ(host.sched.plan.front().title, u"Oil is coming up (estimate)"_s);

    host.fakeClock.setNow(rt::localTime(2025, 3, 24, 12));  // the 7-day notice has shown
    // Now 6,500 km in 74 days is about 87.8 km a day, so the remaining 1,500 km take just over 17
    // days and the due day falls on the 18th. Its 7-day stage, 4 April, would be ahead again; only
    // the shown list keeps it out.
    record(u"c"_s, u"2025-03-24"_s, 16500);                   // the estimated day moves to 11 April
    rt::waitFor(owner.replanNotices());
    EXPECT_EQ(shown(), QStringList{u"v1:r1:18000:7"_s});
    EXPECT_EQ(plannedStages(), QStringList{u"v1:r1:18000:0"_s});
    for (const mer::PlannedNotice& n : owner.planned())
        if (n.estimated) EXPECT_EQ(n.day, u"2025-04-11"_s);

    remindersView(19000);  // a new due distance starts afresh
    rt::waitFor(owner.replanNotices());
    EXPECT_EQ(plannedStages(), (QStringList{u"v1:r1:19000:7"_s, u"v1:r1:19000:0"_s}));
}

// The 299 old entries plus three new ones make 302, so the two oldest, old-0 and old-1, fall off
// the front. The waiting old-5 is already listed and must be neither added twice nor moved to the
// end.
TEST_F(Notices, TheShownListKeepsItsNewestThreeHundred) {
    rt::Json old = rt::Json::array();
    for (int i = 0; i < 299; ++i) old.push_back("old-" + std::to_string(i));
    rt::waitFor(host.kvStore.setJson(QString::fromLatin1(mer::OwnerFeatures::kShownKey), old));
    writeJson(mer::OwnerFeatures::kWaitingKey,
              R"({"a:1:1:7": "2025-03-01T09:00:00.000", "a:1:1:0": "2025-03-02T09:00:00.000",
                  "old-5": "2025-03-02T09:00:00.000", "b:1:1:7": "2025-03-03T09:00:00.000"})");
    rt::waitFor(owner.replanNotices());
    const QStringList list = shown();
    ASSERT_EQ(list.size(), 300);
    EXPECT_EQ(list.front(), u"old-2"_s);
    EXPECT_EQ(list.mid(297), (QStringList{u"a:1:1:7"_s, u"a:1:1:0"_s, u"b:1:1:7"_s}));
}

TEST_F(Notices, PlannedHoldsWhatTheSchedulerAccepted) {
    for (int i = 0; i < 25; ++i) {
        mer::CarDocument d;
        d.id = u"d"_s + QString::number(i);
        d.vehicleId = u"v1"_s;
        d.title = u"Paper "_s + QString::number(i);
        // Expiry days cycle through 12 to 16 March, giving 25 notices, one for each document.
        d.expiresOn = rt::dayText(rt::makeDate(2025, 3, 12 + (i % 5)));  // only the 0-day notice is ahead
        rt::waitFor(owner.documents().save(d));
    }
    // The fake keeps the whole plan it was handed but accepts only the first 10 notices, so the
    // plan and planned() differ in size.
    host.sched.limit = 10;
    rt::waitFor(owner.replanNotices());
    ASSERT_EQ(host.sched.plan.size(), 27u);  // and the two season notices of the current vehicle
    ASSERT_EQ(owner.planned().size(), 10u);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(mer::noticeId(owner.planned()[i].key()), host.sched.plan[i].id);

    host.sched.failReplace = true;
    // A failed hand-over must also clear the 10 notices planned before, or planned() would report
    // notices the scheduler did not take.
    rt::waitFor(owner.replanNotices());
    EXPECT_TRUE(owner.planned().empty());
}

TEST_F(Notices, RefusedPermissionChangesNothing) {
    host.reminders = false;
    host.sched.grant = false;
    int hooked = 0;
    host.hook = [&](bool, QString) -> rt::Task<void> {
        ++hooked;
        co_return;
    };
    EXPECT_FALSE(rt::waitFor(owner.setPhoneReminders(true)));
    EXPECT_FALSE(host.reminders);
    // The stored value must be absent, not "0": a refusal writes no setting at all.
    EXPECT_FALSE(host.kvStore.getString(QString::fromLatin1(mer::OwnerFeatures::kPhoneRemindersKey)));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(hooked, 0);

    host.sched.grant = true;
    EXPECT_TRUE(rt::waitFor(owner.setPhoneReminders(true)));
    EXPECT_TRUE(host.reminders);
    EXPECT_EQ(host.kvStore.getString(QString::fromLatin1(mer::OwnerFeatures::kPhoneRemindersKey)), u"1"_s);
    EXPECT_EQ(host.calls, QStringList{u"syncPush"_s});
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(host.sched.replaceCalls, 1);

    EXPECT_TRUE(rt::waitFor(owner.setPhoneReminders(false)));
    EXPECT_EQ(host.kvStore.getString(QString::fromLatin1(mer::OwnerFeatures::kPhoneRemindersKey)), u"0"_s);
    EXPECT_TRUE(host.sched.plan.empty());  // switching off hands over an empty plan
    EXPECT_EQ(host.calls.last(), u"stopPush"_s);
}

TEST_F(Notices, InboxOnlyWithPhoneRemindersAndAnnouncedOnce) {
    int hooked = 0;
    host.hook = [&](bool, QString name) -> rt::Task<void> {
        EXPECT_EQ(name, u"Car reminders"_s);
        ++hooked;
        co_return;
    };
    host.reminders = false;
    EXPECT_EQ(rt::waitFor(owner.deliverInbox()), 0);
    EXPECT_EQ(hooked, 0);
    EXPECT_TRUE(host.calls.isEmpty());

    host.reminders = true;
    // The inbox request fails, yet the channel still counts as announced, so the second delivery
    // doesn't run the hook again. Push is synced on both deliveries.
    host.svc.on(u"GET /me/notifications"_s, ctest::Reply::fail(u"connection_refused"_s));
    EXPECT_EQ(rt::waitFor(owner.deliverInbox()), 0);
    EXPECT_TRUE(owner.channelAnnounced());
    rt::waitFor(owner.deliverInbox());
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(host.calls, (QStringList{u"syncPush"_s, u"syncPush"_s}));
}

TEST_F(Notices, ConsumptionNoticeOncePerNewStretch) {
    // Full-tank fills: 8 l/100 km twice, then two stretches at 10 l/100 km.
    const auto fill = [&](const QString& id, qint64 km, double liters) {
        mer::Expense e;
        e.id = id;
        e.vehicleId = u"v1"_s;
        // The day comes from the last digit of the id, so e0 is 1 March and e5 is 6 March. A digit
        // of 9 would give the malformed day "010".
        e.spentOn = u"2025-03-0"_s + QString::number(id.right(1).toInt() + 1);
        e.category = u"fuel"_s;
        e.amount = mer::Num(qint64(1000));
        e.currency = u"IQD"_s;
        e.odometerKm = km;
        e.liters = mer::Num(liters);
        e.fullTank = true;
        rt::waitFor(owner.saveExpense(e));
    };
    // The first save meets a refused connection; the notices expected below must come all the
    // same.
    host.svc.on(u"PUT /vehicles/v1/expenses/e0"_s, ctest::Reply::fail(u"connection_refused"_s));
    // The first fill only opens a stretch. Each later one closes 500 km, so 40 litres give 8 l/100
    // km and 50 litres give 10.
    fill(u"e0"_s, 1000, 40);
    fill(u"e1"_s, 1500, 40);
    fill(u"e2"_s, 2000, 40);
    fill(u"e3"_s, 2500, 50);
    fill(u"e4"_s, 3000, 50);
    // Both stretches at 10 l/100 km are in by now, but together they may have raised just one
    // notice.
    const size_t afterRise = host.sched.shown.size();
    EXPECT_EQ(afterRise, 1u);
    ASSERT_FALSE(host.sched.shown.empty());
    EXPECT_EQ(host.sched.shown.back().title, u"Fuel consumption is up"_s);
    // Saving again without a new stretch tells nothing new.
    mer::Expense wash;
    wash.id = u"w1"_s;
    wash.vehicleId = u"v1"_s;
    wash.spentOn = u"2025-03-09"_s;
    wash.category = u"wash"_s;
    wash.amount = mer::Num(qint64(5));
    wash.currency = u"IQD"_s;
    for (int i = 0; i < 3; ++i) rt::waitFor(owner.saveExpense(wash));
    EXPECT_EQ(host.sched.shown.size(), afterRise);
    fill(u"e5"_s, 3500, 50);  // a new stretch while the rise persists
    EXPECT_EQ(host.sched.shown.size(), afterRise + 1);
}

}  // namespace
