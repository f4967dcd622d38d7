// The work desk over an in-memory car book, expense list and trip tracker.
#include "lib/core/shifts/work_desk.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

using namespace mer;

namespace {

// Stands in for the book, the expenses and the tracker, and keeps everything in plain members that
// a test can set or inspect. Its coroutines finish without waiting for anything, so a desk call
// can be run to its end with rt::waitFor.
class FakeDeskHost final : public WorkDeskHost {
public:
    MemoryKvStore store;
    QStringList garage = {"car-1", "car-2"};
    std::map<QString, std::vector<BookEntry>> book;
    std::vector<Expense> expenseList;
    int saves = 0;
    int expenseSyncs = 0;
    bool measuring = false;
    bool read(const QString&) override { return true; }
    rt::Task<void> whenRead(QString) override { co_return; }
    double measured = 0;
    // Set to false to imitate a tracker that cannot start; startTrip then leaves the measuring
    // state as it was.
    bool startWorks = true;
    bool unfinished = false;
    // A log of selected calls, for the cases where the stored data alone would not show whether
    // the desk asked for something. startTrip and storeExpense are not logged.
    QStringList calls;

    KvStore& kv() override { return store; }
    QStringList vehicles() override { return garage; }
    std::vector<BookEntry> entries(const QString& v) override { return book[v]; }
    // Entries are matched by id alone. A known id is replaced in its place and a new one goes to
    // the end, so saving twice does not make a duplicate.
    void upsert(const QString& v, const QString& kind, const QString& id, const rt::Json& data) {
        for (BookEntry& e : book[v])
            if (e.id == id) {
                e = BookEntry{id, kind, data};
                return;
            }
        book[v].push_back(BookEntry{id, kind, data});
    }
    void erase(const QString& v, const QString& id) {
        std::erase_if(book[v], [&](const BookEntry& e) { return e.id == id; });
    }
    // Goes into the same book as bookPut but also raises the save counter. The arguments are taken
    // by value so that they live in the coroutine's own frame.
    rt::Task<void> saveEntry(QString v, QString kind, QString id, rt::Json data) override {
        ++saves;
        upsert(v, kind, id, data);
        co_return;
    }
    rt::Task<void> deleteEntry(QString v, QString id) override {
        calls << "delete " + id;
        erase(v, id);
        co_return;
    }
    rt::Task<void> bookPut(QString v, QString kind, QString id, rt::Json data) override {
        upsert(v, kind, id, data);
        co_return;
    }
    rt::Task<void> bookRemove(QString v, QString id) override {
        erase(v, id);
        co_return;
    }
    std::vector<Expense> expenses(const QString& v) override {
        std::vector<Expense> out;
        for (const Expense& x : expenseList)
            if (x.vehicleId == v) out.push_back(x);
        return out;
    }
    rt::Task<void> storeExpense(Expense x) override {
        expenseList.push_back(x);
        co_return;
    }
    rt::Task<void> syncExpenses(QString) override {
        ++expenseSyncs;
        co_return;
    }
    // The amount goes into the log text, so a test can tell which value was saved. Unlike
    // storeExpense this only replaces: an unknown id is logged but adds nothing.
    rt::Task<void> saveExpense(Expense x) override {
        calls << "saveExpense " + x.amount.toString();
        for (Expense& e : expenseList)
            if (e.id == x.id) e = x;
        co_return;
    }
    rt::Task<void> deleteExpense(QString, QString id) override {
        calls << "deleteExpense";
        std::erase_if(expenseList, [&](const Expense& e) { return e.id == id; });
        co_return;
    }
    bool tripMeasuring() override { return measuring; }
    double tripKm() override { return measured; }
    rt::Task<bool> startTrip(QString, QString, QString) override {
        if (startWorks) measuring = true;
        co_return startWorks;
    }
    rt::Task<void> finishTrip() override {
        calls << "finishTrip";
        measuring = false;
        co_return;
    }
    rt::Task<void> forgetTrip() override {
        calls << "forgetTrip";
        measuring = false;
        co_return;
    }
    bool hasUnfinishedTrip() override { return unfinished; }
    rt::Task<void> keepUnfinishedTrip() override {
        calls << "keepUnfinished";
        co_return;
    }
};

// Members are initialised in the order they are declared, so the clock and the host must stay
// above the desk that is built from them.
struct DeskRig {
    rt::FakeClock clock{rt::localTime(2025, 4, 2, 9, 0, 0)};
    FakeDeskHost host;
    WorkDesk desk{host, clock};

    // Measuring is off unless asked for, so most tests need no trip. The result is a copy of the
    // running shift: after a change, a test reads the shift from the desk again to see the stored
    // state.
    Shift started(bool track = false) {
        ShiftStart s;
        s.app = "Ride";
        s.track = track;
        rt::waitFor(desk.start("car-1", s));
        return *desk.running("car-1");
    }
    NewWorkItem item(const QString& kind, Num amount) {
        NewWorkItem n;
        n.kind = kind;
        n.amount = amount;
        return n;
    }
};

}  // namespace

// The choices are remembered as given while the shift gets a cleaned form: the app " " is kept as
// typed, but the shift has none.
TEST(WorkDesk, StartOnceAndRememberTheChoices) {
    DeskRig rig;
    ShiftStart s;
    s.mode = "delivery";
    s.app = " ";
    s.rent = Num(15000);
    s.target = Num(2.5);
    EXPECT_TRUE(rt::waitFor(rig.desk.start("car-1", s)));
    EXPECT_EQ(rig.desk.mode(), "delivery");
    EXPECT_EQ(rig.desk.app(), " ");
    EXPECT_EQ(rig.desk.rent(), Num(15000));
    EXPECT_EQ(rig.desk.target(), Num(2.5));
    EXPECT_FALSE(rig.desk.track());
    const auto first = rig.desk.running("car-1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->currency, "IQD");
    EXPECT_FALSE(first->app);
    // A second start changes nothing.
    ShiftStart other;
    other.mode = "other";
    // The result is true although nothing was created, so callers cannot use it to tell a new
    // shift from one already running. The remembered mode is not overwritten either.
    EXPECT_TRUE(rt::waitFor(rig.desk.start("car-1", other)));
    EXPECT_EQ(rig.desk.shifts("car-1").size(), 1u);
    EXPECT_EQ(rig.desk.mode(), "delivery");
    EXPECT_EQ(rig.desk.anywhere()->second, "car-1");

    // Unset choices read as their defaults.
    DeskRig fresh;
    EXPECT_EQ(fresh.desk.mode(), "taxi");
    EXPECT_FALSE(fresh.desk.rent());
    EXPECT_TRUE(fresh.desk.track());
    EXPECT_FALSE(fresh.desk.anywhere());
}

// With measuring asked for, the result tells whether it began, not whether the shift was made. A
// false result must not lead the caller to start again.
TEST(WorkDesk, MeasuringAskedForWhileTheTrackerIsBusy) {
    struct Case {
        bool busy;
        bool starts;
        bool result;
        bool tripKept;
    };
    for (const Case& c : {Case{false, true, true, true}, Case{true, true, false, false}, Case{false, false, false, false}}) {
        DeskRig rig;
        rig.host.measuring = c.busy;
        rig.host.startWorks = c.starts;
        ShiftStart s;
        s.track = true;
        EXPECT_EQ(rt::waitFor(rig.desk.start("car-1", s)), c.result);
        const auto shift = rig.desk.running("car-1");
        ASSERT_TRUE(shift);  // made in every case
        // The key holds the id of the shift that owns the trip. With a busy tracker the host is
        // measuring, yet the key is absent, so the desk does not credit someone else's trip to
        // this shift.
        EXPECT_EQ(rig.host.store.getString("shift.trip").has_value(), c.tripKept);
        EXPECT_EQ(rig.desk.measures(*shift), c.tripKept);
    }
}

// A break is added in whole minutes, rounded down: 90 seconds count as 1. The second break of 5
// minutes is closed by ending the shift, which makes 6.
TEST(WorkDesk, BreaksCountInWholeMinutes) {
    DeskRig rig;
    Shift s = rig.started();
    rt::waitFor(rig.desk.pause("car-1", s));
    // Read again so that the next call receives the shift with its pause recorded.
    s = *rig.desk.running("car-1");
    EXPECT_TRUE(s.pausedAt);
    rig.clock.advance(std::chrono::seconds(90));
    rt::waitFor(rig.desk.resume("car-1", s));
    s = *rig.desk.running("car-1");
    EXPECT_EQ(s.pausedMin, 1);
    EXPECT_FALSE(s.pausedAt);
    // Ending a paused shift closes its break first.
    rt::waitFor(rig.desk.pause("car-1", s));
    s = *rig.desk.running("car-1");
    rig.clock.advance(std::chrono::minutes(5));
    // The values are the end reading, the note and the start reading, in that order. The note is
    // trimmed before it is stored.
    const Shift ended = rt::waitFor(rig.desk.end("car-1", s, ShiftEnd{120, "  done ", 100}));
    EXPECT_EQ(ended.pausedMin, 6);
    EXPECT_EQ(ended.endAt, rig.clock.now());
    EXPECT_EQ(ended.note, "done");
    EXPECT_EQ(ended.startKm, 100);
    EXPECT_EQ(ended.endKm, 120);
    EXPECT_FALSE(rig.desk.running("car-1"));
}

// Ending moves items into the shift's own entry up to a limit and leaves the rest as separate
// entries. The amounts 1000 to 1249 rise with time, so they show which items went where.
TEST(WorkDesk, EndingPacksTheNewest200Items) {
    DeskRig rig;
    Shift s = rig.started();
    for (int i = 0; i < 250; ++i) {
        // The step between items gives each its own time, without which newest and oldest would
        // not be defined.
        rig.clock.advance(std::chrono::seconds(10));
        rt::waitFor(rig.desk.add("car-1", s, rig.item("fare", Num(1000 + i))));
    }
    s = *rig.desk.running("car-1");
    ASSERT_EQ(s.items.size(), 250u);
    const Shift ended = rt::waitFor(rig.desk.end("car-1", s, ShiftEnd{}));
    EXPECT_EQ(ended.items.size(), 250u);
    int separate = 0;
    std::set<qint64> separateAmounts;
    for (const BookEntry& e : rig.host.book["car-1"])
        if (e.kind == "workitem") {
            ++separate;
            separateAmounts.insert(workItemOf(e)->first.amount.toWhole());
        }
    // 250 - 200 = 50 items keep their entries. Their amounts must be 1000 to 1049, as the newest
    // 200 start at 1050.
    EXPECT_EQ(separate, 50);
    EXPECT_EQ(*separateAmounts.begin(), 1000);  // the oldest stay apart
    EXPECT_EQ(*separateAmounts.rbegin(), 1049);
    // Reading merges embedded and separate items again, so the split cannot be seen from outside.
    const Shift back = rig.desk.shifts("car-1").at(0);
    EXPECT_EQ(back.items.size(), 250u);
    EXPECT_TRUE(back.endAt);

    // A change to an embedded item rewrites the shift entry; an item left
    // apart keeps its own entry.
    WorkItem newest = back.items.front();
    newest.note = "late";
    rt::waitFor(rig.desk.change("car-1", back, newest));
    WorkItem oldest = back.items.back();
    oldest.note = "early";
    rt::waitFor(rig.desk.change("car-1", back, oldest));
    const Shift again = rig.desk.shifts("car-1").at(0);
    EXPECT_EQ(again.items.size(), 250u);
    EXPECT_EQ(again.items.front().note, "late");
    EXPECT_EQ(again.items.back().note, "early");
    int stillSeparate = 0;
    for (const BookEntry& e : rig.host.book["car-1"]) stillSeparate += e.kind == "workitem";
    // Still 50: had the edit of the embedded item written an entry of its own, there would be 51.
    EXPECT_EQ(stillSeparate, 50);
}

// Adding a cost stores a linked expense as well, and the item keeps its id in expenseId. Later
// changes and removals find the expense through that link.
TEST(WorkDesk, CostItemsAreAlsoExpenses) {
    DeskRig rig;
    Shift s = rig.started();
    NewWorkItem fuel = rig.item("fuel", Num(30000));
    fuel.liters = Num(40);
    fuel.fullTank = true;
    fuel.odometerKm = 12345;
    const WorkItem f = rt::waitFor(rig.desk.add("car-1", s, fuel));
    ASSERT_EQ(rig.host.expenseList.size(), 1u);
    // This refers into the host's vector and is last used before the next cost is added, since the
    // push_back there may move the elements.
    const Expense& x = rig.host.expenseList[0];
    EXPECT_EQ(f.expenseId, x.id);
    EXPECT_EQ(x.category, "fuel");
    EXPECT_EQ(x.liters, Num(40));
    EXPECT_EQ(x.fullTank, true);
    EXPECT_EQ(x.currency, "IQD");
    EXPECT_EQ(x.spentOn, "2025-04-02");
    EXPECT_EQ(x.odometerKm, 12345);
    EXPECT_EQ(rig.host.expenseSyncs, 1);
    NewWorkItem wash = rig.item("wash", Num(5000));
    wash.liters = Num(3);
    rt::waitFor(rig.desk.add("car-1", s, wash));
    EXPECT_FALSE(rig.host.expenseList.back().liters);  // litres only for fuel
    // None of these makes an expense: food is not treated as a car cost, the repair has a zero
    // amount, and a fare is income.
    for (const auto& [kind, amount] : {std::pair{"food", 4000}, std::pair{"repair", 0}, std::pair{"fare", 9000}}) {
        const WorkItem w = rt::waitFor(rig.desk.add("car-1", s, rig.item(kind, Num(amount))));
        EXPECT_FALSE(w.expenseId) << kind;
    }
    EXPECT_EQ(rig.host.expenseList.size(), 2u);

    // A changed amount follows into the expense; a changed note does not touch it.
    WorkItem changed = f;
    changed.note = "station";
    rt::waitFor(rig.desk.change("car-1", s, changed));
    // The log entry would hold the amount, so its absence shows that a change of the note alone
    // saves no expense.
    EXPECT_FALSE(rig.host.calls.contains("saveExpense 30000"));
    changed.amount = Num(25000);
    rt::waitFor(rig.desk.change("car-1", s, changed));
    EXPECT_TRUE(rig.host.calls.contains("saveExpense 25000"));
    EXPECT_EQ(rig.host.expenseList[0].amount, Num(25000));

    // Removing the item removes its expense; deleting the shift keeps the rest.
    rt::waitFor(rig.desk.remove("car-1", s, changed));
    EXPECT_EQ(rig.host.expenseList.size(), 1u);
    s = *rig.desk.running("car-1");
    // Deleting the shift clears its entry and its items from the book, but the expense for the
    // wash stays: the money was spent whether or not the shift is kept.
    rt::waitFor(rig.desk.deleteShift("car-1", s));
    EXPECT_EQ(rig.host.expenseList.size(), 1u);
    EXPECT_TRUE(rig.host.book["car-1"].empty());
}

// Settling records the date and leaves the payment as "debt", so it stays visible that the fare
// was once owed. Whether it is still owed depends on the date being there.
TEST(WorkDesk, OwedFaresAreSettledToday) {
    DeskRig rig;
    Shift s = rig.started();
    NewWorkItem fare = rig.item("fare", Num(8000));
    fare.pay = "debt";
    const WorkItem w = rt::waitFor(rig.desk.add("car-1", s, fare));
    EXPECT_TRUE(w.owed());
    // From 09:00 on 2 April, 26 hours lead to 11:00 on 3 April, so the payment date differs from
    // the day of the fare.
    rig.clock.advance(std::chrono::hours(26));
    rt::waitFor(rig.desk.paid("car-1", s, w));
    const WorkItem back = rig.desk.running("car-1")->items.at(0);
    EXPECT_EQ(back.paidOn, "2025-04-03");
    EXPECT_EQ(back.pay, "debt");
    EXPECT_FALSE(back.owed());
}

// Distance from a finished trip is handed over through takeKm, which finds the shift by the stored
// key, adds the distance and removes the key. Without a key there is no shift to credit and it
// returns false.
TEST(WorkDesk, MeasuredKm) {
    DeskRig rig;
    EXPECT_FALSE(rt::waitFor(rig.desk.takeKm(3)));  // nothing measured
    Shift s = rig.started(true);
    ASSERT_TRUE(rig.desk.measures(s));
    EXPECT_TRUE(rt::waitFor(rig.desk.takeKm(4.5)));
    EXPECT_FALSE(rig.host.store.getString("shift.trip"));
    s = *rig.desk.running("car-1");
    EXPECT_EQ(s.measuredKm, 4.5);
    // Ties the shift to a trip again, so that the distance now is the stored 4.5 plus the live
    // 2.0.
    rt::waitFor(rig.host.store.setString("shift.trip", s.id));
    rig.host.measured = 2.0;
    EXPECT_EQ(rig.desk.kmNow(s), 6.5);
    // Ending a measured shift finishes the trip.
    rt::waitFor(rig.desk.end("car-1", s, ShiftEnd{}));
    EXPECT_TRUE(rig.host.calls.contains("finishTrip"));
    // The id of a deleted shift: false, and the key is gone.
    rt::waitFor(rig.host.store.setString("shift.trip", "gone"));
    EXPECT_FALSE(rt::waitFor(rig.desk.takeKm(1)));
    EXPECT_FALSE(rig.host.store.getString("shift.trip"));
}

// After a restart the stored key still names the shift while the tracker is idle. Recovery first
// keeps the distance of the interrupted trip, then starts a new one for the same shift.
TEST(WorkDesk, RecoverAfterARestart) {
    DeskRig rig;
    Shift s = rig.started(true);
    rig.host.measuring = false;  // the program started again
    rig.host.unfinished = true;
    rt::waitFor(rig.desk.recover("t", "x"));
    EXPECT_TRUE(rig.host.calls.contains("keepUnfinished"));
    EXPECT_TRUE(rig.host.measuring);
    EXPECT_EQ(rig.host.store.getString("shift.trip"), s.id);
    // Measuring already: nothing.
    rig.host.calls.clear();
    rt::waitFor(rig.desk.recover("t", "x"));
    EXPECT_TRUE(rig.host.calls.isEmpty());
}
