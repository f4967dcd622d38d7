// The owner features: pushes after each change, odometer points, the server
// views with their fetch time, writes that are retried, forgetting a vehicle,
// and the owner part of the sync cycle.
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/carlog/season.h"
#include "lib/core/service/api_errors.h"
#include "tests/core/owner/owner_test_support.h"
#include "tests/support/loopback_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;
using ctest::Reply;

// No reading unless one is given, so a plain record adds no odometer point. It has no amount or
// currency either, which the figures tests rely on.
mer::ServiceRecord record(const QString& vehicleId, const QString& id, const QString& day = u"2025-03-01"_s,
                          std::optional<qint64> km = std::nullopt) {
    mer::ServiceRecord r;
    r.id = id;
    r.vehicleId = vehicleId;
    r.performedOn = day;
    r.odometerKm = km;
    r.title = u"Oil"_s;
    return r;
}

// The day, the amount of 10 and the currency IQD come back in later expectations, such as the
// odometer point of 2 March and the single currency of a short log.
mer::Expense expense(const QString& vehicleId, const QString& id) {
    mer::Expense e;
    e.id = id;
    e.vehicleId = vehicleId;
    e.spentOn = u"2025-03-02"_s;
    e.amount = mer::Num(qint64(10));
    e.currency = u"IQD"_s;
    return e;
}

struct Owner : ::testing::Test {
    otest::FakeHost host;
    // The features work on the host by reference. Members are destroyed in reverse order, so host
    // has to stay declared above owner.
    std::unique_ptr<mer::OwnerFeatures> owner = std::make_unique<mer::OwnerFeatures>(host);
    void SetUp() override { host.reminders = false; }
};

TEST_F(Owner, RecordPushOutcomes) {
    host.addVehicle(u"v1"_s);
    // Without a scripted put the fake service gives its own answer. An empty online means that the
    // push said nothing about the connection.
    struct Case {
        const char* name;
        std::optional<Reply> put;
        mer::RecordSaveOutcome outcome;
        std::optional<bool> online;
        bool remindersRefreshed;
    };
    rt::Json duplicate = rt::parseJson(R"({"error":{"code":"duplicate","message":"x"},"duplicateOf":["r0"]})");
    // A refused connection marks the host offline, and a 500 leaves its state unknown. A 409 does
    // prove that the service was reached, so the host is online and the reminders are refreshed
    // even though the record was not accepted.
    const Case cases[] = {
        {"offline", Reply::fail(u"connection_refused"_s), mer::RecordSaveOutcome::queued, false, false},
        {"service error", Reply::status_(500), mer::RecordSaveOutcome::queued, std::nullopt, false},
        {"duplicate", Reply::status_(409, duplicate), mer::RecordSaveOutcome::duplicate, true, true},
        {"saved", std::nullopt, mer::RecordSaveOutcome::saved, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new id for each case ties the scripted answer to that case's own path.
        const QString id = u"r"_s + QString::number(++n);
        // Cleared so that an unknown state can be told from one left behind by the case before.
        host.online.reset();
        if (c.put) host.svc.on(u"PUT /vehicles/v1/records/"_s + id, *c.put);
        host.svc.log.clear();
        EXPECT_EQ(rt::waitFor(owner->saveRecord(record(u"v1"_s, id))), c.outcome);
        EXPECT_EQ(host.online, c.online);
        EXPECT_EQ(host.svc.log.contains(u"GET /vehicles/v1/reminders"_s), c.remindersRefreshed);
        rt::waitFor(owner->resolveDuplicate(u"v1"_s, id, false));  // clears a parked duplicate
    }
    host.svc.log.clear();
    // For a record that was not parked as a duplicate there is nothing to settle: the outcome is
    // saved and no request goes out.
    EXPECT_EQ(rt::waitFor(owner->resolveDuplicate(u"v1"_s, u"r9"_s, false)), mer::RecordSaveOutcome::saved);
    EXPECT_TRUE(host.svc.log.isEmpty());
}

TEST_F(Owner, ExpenseAndDocumentPushesSwallowFailures) {
    host.addVehicle(u"v1"_s);
    host.svc.on(u"PUT /vehicles/v1/expenses/e1"_s, Reply::status_(500));
    // The 500 does not reach the caller. The expense stays in the store marked as pending, and the
    // sync below sends it again and clears the mark.
    rt::waitFor(owner->saveExpense(expense(u"v1"_s, u"e1"_s)));
    EXPECT_TRUE(owner->expenses().isPending(u"v1"_s, u"e1"_s));
    rt::waitFor(owner->syncExpenses(u"v1"_s));
    EXPECT_FALSE(owner->expenses().isPending(u"v1"_s, u"e1"_s));

    mer::CarDocument d;
    d.id = u"d1"_s;
    d.vehicleId = u"v1"_s;
    host.svc.on(u"PUT /vehicles/v1/documents/d1"_s, Reply::fail(u"timeout"_s));
    rt::waitFor(owner->saveDocument(d));
    EXPECT_TRUE(owner->documents().isPending(u"v1"_s, u"d1"_s));
    // One call for each of the three operations above: saving the expense, syncing the expenses
    // and saving the document.
    EXPECT_EQ(host.calls.count(u"ensureUploaded v1"_s), 3);
}

TEST_F(Owner, OdometerPoints) {
    host.addVehicle(u"v1"_s, 20000);
    // Set at 18:00, yet the point expected below stands at the start of 5 March, as the others do.
    host.vehicles[0].odometerUpdatedAt = rt::localTime(2025, 3, 5, 18);
    rt::waitFor(owner->records().save(record(u"v1"_s, u"a"_s, u"2024-5-1"_s, 100)));              // short day
    rt::waitFor(owner->records().save(record(u"v1"_s, u"b"_s, u"2024-05-01T10:00:00Z"_s, 12000)));  // day of its first ten
    rt::waitFor(owner->records().save(record(u"v1"_s, u"c"_s, u"2024-06-01"_s)));                   // no reading
    mer::Expense e = expense(u"v1"_s, u"e"_s);
    e.odometerKm = 15000;
    rt::waitFor(owner->expenses().save(e));
    const std::vector<mer::MerPoint> expected{{rt::localTime(2024, 5, 1), 12000},
                                              {rt::localTime(2025, 3, 2), 15000},
                                              {rt::localTime(2025, 3, 5), 20000}};
    // Readings from records, expenses and the car itself form one list sorted by day. The entry
    // with the short day and the one without a reading are missing from it.
    EXPECT_EQ(owner->odometerPoints(u"v1"_s), expected);
    EXPECT_TRUE(owner->paceFor(u"v1"_s));
    EXPECT_TRUE(owner->odometerPoints(u"other"_s).empty());

    // Read again after a change of the log, and of the car's own odometer.
    e.odometerKm = 16000;
    // The same id replaces the earlier expense, so 15000 gives way to 16000 and no second point
    // appears. The list has already been read once, so a kept copy would show here.
    rt::waitFor(owner->expenses().save(e));
    rt::waitFor(owner->records().remove(u"v1"_s, u"b"_s, rt::localTime(2025, 3, 6)));
    EXPECT_EQ(owner->odometerPoints(u"v1"_s),
              (std::vector<mer::MerPoint>{{rt::localTime(2025, 3, 2), 16000}, {rt::localTime(2025, 3, 5), 20000}}));
    // This change passes through none of the owner's stores. Points kept from the last read
    // therefore have to be checked against the car's own reading and time as well.
    host.vehicles[0].odometerKm = 21000;
    host.vehicles[0].odometerUpdatedAt = rt::localTime(2025, 4, 1, 9);
    EXPECT_EQ(owner->odometerPoints(u"v1"_s),
              (std::vector<mer::MerPoint>{{rt::localTime(2025, 3, 2), 16000}, {rt::localTime(2025, 4, 1), 21000}}));
}

TEST_F(Owner, UpdateOdometerSavesUploadsAndRefreshesReminders) {
    rt::waitFor(owner->updateOdometer(5));  // no vehicle: nothing
    EXPECT_TRUE(host.calls.isEmpty());
    host.addVehicle(u"v1"_s, 100);
    rt::waitFor(owner->updateOdometer(250));
    EXPECT_EQ(host.vehicles[0].odometerKm, 250);
    // The new reading is marked as not yet uploaded before the host is asked to bring the vehicle
    // up to the service.
    EXPECT_TRUE(host.vehicles[0].dirty);
    EXPECT_EQ(host.calls, QStringList{u"ensureUploaded v1"_s});
    EXPECT_EQ(host.svc.log.last(), u"GET /vehicles/v1/reminders"_s);
    host.svc.on(u"GET /vehicles/v1/reminders"_s, Reply::status_(503));
    // Unlike the expense and document pushes, a failed reminders refresh is passed on to the
    // caller.
    EXPECT_EQ(ctest::outcome(owner->updateOdometer(260)), u"ApiException(503, server_error)"_s);
}

TEST_F(Owner, FetchTimeIsKnownAfterARefreshInTheSameRun) {
    host.addVehicle(u"v1"_s);
    // Before the first refresh there is neither a view nor a time, and asking for them is no
    // error.
    EXPECT_FALSE(owner->reminders(u"v1"_s));
    EXPECT_FALSE(owner->fetchedAt(u"reminders"_s, u"v1"_s));
    host.svc.on(u"GET /vehicles/v1/battery"_s, Reply::status_(200, rt::parseJson(R"({"applicable":true})")));
    // The fake clock moves only when told to, so the fetch time can be compared exactly.
    const rt::Instant first = host.fakeClock.now();
    rt::waitFor(owner->refreshBattery(u"v1"_s));
    EXPECT_EQ(owner->fetchedAt(u"battery"_s, u"v1"_s), first);
    EXPECT_TRUE(owner->battery(u"v1"_s)->applicable);
    EXPECT_EQ(host.sched.replaceCalls, 0);  // only the reminders re-plan

    // A later failed refresh keeps the view and its time.
    host.fakeClock.advance(std::chrono::hours(3));
    host.svc.on(u"GET /vehicles/v1/battery"_s, Reply::fail(u"timeout"_s));
    EXPECT_EQ(ctest::outcome(owner->refreshBattery(u"v1"_s)), u"NetworkException(timeout)"_s);
    EXPECT_EQ(owner->fetchedAt(u"battery"_s, u"v1"_s), first);
    EXPECT_TRUE(owner->battery(u"v1"_s));

    // After a restart the stored stamp answers; the stored copy carries it.
    owner = std::make_unique<mer::OwnerFeatures>(host);
    // The host and its storage outlive the replaced object, so the answer comes from what was
    // stored and not from memory.
    EXPECT_EQ(owner->fetchedAt(u"battery"_s, u"v1"_s), first);
    EXPECT_TRUE(owner->battery(u"v1"_s)->applicable);
}

TEST_F(Owner, RetriedWritesKeepTheIdOfAWriteWhoseAnswerWasLost) {
    host.addVehicle(u"v1"_s);
    host.reminders = true;
    // Picks the matching requests out of the log in the order they were sent, so the indexes below
    // follow the order of the calls.
    const auto requests = [&](const QString& prefix) {
        QStringList out;
        for (const QString& l : host.svc.log)
            if (l.startsWith(prefix)) out.push_back(l);
        return out;
    };
    // The first answer is lost; the user tries again with the same values,
    // then saves another reminder.
    host.svc.prefixScript.push_back({u"PUT /vehicles/v1/reminders/custom-"_s, Reply::fail(u"timeout"_s)});
    // The id after custom- is made inside the call and is unknown here, which is why the failure
    // is scripted by prefix.
    EXPECT_EQ(ctest::outcome(owner->saveCustomReminder(u"v1"_s, 15000, std::nullopt, u"Belt"_s)),
              u"NetworkException(timeout)"_s);
    rt::waitFor(owner->saveCustomReminder(u"v1"_s, 15000, std::nullopt, u"Belt"_s));
    rt::waitFor(owner->saveCustomReminder(u"v1"_s, 15000, std::nullopt, u"Belt"_s));
    rt::waitFor(owner->saveCustomReminder(u"v1"_s, std::nullopt, std::nullopt, u"Chain"_s));
    const QStringList puts = requests(u"PUT /vehicles/v1/reminders/custom-"_s);
    ASSERT_EQ(puts.size(), 4);
    // The whole request line is compared, so equal lines mean the same id. The retry therefore
    // writes the same reminder again instead of adding a second one.
    EXPECT_EQ(puts[0], puts[1]);
    EXPECT_NE(puts[1], puts[2]);  // the earlier one went through: a new reminder
    EXPECT_NE(puts[2], puts[3]);
    const auto& stored = host.svc.data[u"/vehicles/v1/reminders"_s];
    // Four requests leave three reminders, because the first two share an id.
    ASSERT_EQ(stored.size(), 3u);
    // A copy of the last one stored. Its due reading and due day were not given, and they are left
    // out of the body rather than sent as null.
    rt::Json body = stored[2].second;
    EXPECT_EQ(rt::dumpJson(body.at("title")), "\"Chain\"");
    EXPECT_FALSE(body.contains("dueKm"));
    EXPECT_FALSE(body.contains("dueOn"));
    EXPECT_EQ(owner->reminders(u"v1"_s)->reminders.size(), 3u);
    // The failed first attempt ends before the refresh, so only the three successful saves count.
    EXPECT_EQ(host.sched.replaceCalls, 3);  // each reminders refresh re-plans

    // The time carries a fraction of a second, which the body expected at the end no longer has.
    const rt::Instant at = rt::utcTime(2025, 3, 9, 7, 30, 15, 250000);
    host.svc.prefixScript.push_back({u"PUT /vehicles/v1/battery/"_s, Reply::fail(u"connection_closed"_s)});
    // Here it matters only that an error comes back, not which one.
    EXPECT_FALSE(ctest::outcome(owner->addBatteryReading(u"v1"_s, at, {})).isEmpty());
    // The same time and values as the lost attempt, so the id is used again, as with the
    // reminders.
    rt::waitFor(owner->addBatteryReading(u"v1"_s, at, {}));
    const QStringList readings = requests(u"PUT /vehicles/v1/battery/"_s);
    ASSERT_EQ(readings.size(), 2);
    EXPECT_EQ(readings[0], readings[1]);
    const auto& kept = host.svc.data[u"/vehicles/v1/battery"_s];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].first.size(), 36);  // a bare UUID
    rt::Json reading = kept[0].second;
    // The id differs in each run. With these three fields removed, the rest can be compared as one
    // fixed text; an empty reading leaves just the time and the origin.
    for (const char* k : {"id", "vehicleId", "rev"}) reading.erase(k);
    EXPECT_EQ(rt::dumpJson(reading), R"({"measuredAt":"2025-03-09T07:30:15Z","origin":"manual"})");
}

TEST_F(Owner, DroppingAVehicleForgetsItsLocalData) {
    host.addVehicle(u"v1"_s);
    // Dropping a vehicle that is not known ends quietly.
    rt::waitFor(owner->dropVehicle(u"nothing-here"_s));
    rt::waitFor(owner->records().save(record(u"v1"_s, u"r1"_s)));
    rt::waitFor(owner->expenses().save(expense(u"v1"_s, u"e1"_s)));
    rt::waitFor(owner->refreshHealth(u"v1"_s));
    rt::waitFor(owner->refreshReminders(u"v1"_s));
    // Makes sure that something was stored at all. Without this the empty storage expected after
    // the drop would prove nothing.
    ASSERT_FALSE(host.kvStore.keys().isEmpty());
    rt::waitFor(owner->dropVehicle(u"v1"_s));
    // The storage must be empty altogether, so the lists, the views and their time stamps all have
    // to go. The message names the keys that stayed behind.
    EXPECT_TRUE(host.kvStore.keys().isEmpty()) << host.kvStore.keys().join(u", ").toStdString();
    EXPECT_FALSE(owner->health(u"v1"_s));
    EXPECT_FALSE(owner->fetchedAt(u"health"_s, u"v1"_s));
    EXPECT_TRUE(owner->records().entries(u"v1"_s).empty());
}

TEST_F(Owner, ConfirmingNoCodesMakesNoRequest) {
    host.addVehicle(u"v1"_s);
    EXPECT_TRUE(rt::waitFor(owner->confirmCodes(u"v1"_s, u"a1"_s, {})).empty());
    EXPECT_TRUE(host.svc.log.isEmpty());
    // Even the upload of the vehicle is not asked for, so an empty list is answered before that
    // step.
    EXPECT_TRUE(host.calls.isEmpty());
}

// --- figures over a car's whole list ------------------------------------------------------

// Runs the events (the workers' answers among them) until `done` holds, for
// two seconds at most.
bool eventually(const std::function<bool()>& done) {
    // The workers' answers arrive through the event loop. Merely sleeping here would not deliver
    // them.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so an answer that came in with the last round of events still counts.
    return done();
}

// `n` full-tank fills 500 km apart of 40 litres each (8 l/100 km), then one
// charge at home.
std::vector<mer::Expense> fills(const QString& vehicleId, int n) {
    std::vector<mer::Expense> out;
    for (int i = 0; i < n; ++i) {
        // All entries share the day set in expense(), so it is the odometer that puts the fills in
        // sequence.
        mer::Expense e = expense(vehicleId, u"f"_s + QString::number(i));
        e.category = u"fuel"_s;
        e.liters = mer::Num(qint64(40));
        e.fullTank = true;
        e.odometerKm = 1000 + qint64(i) * 500;
        out.push_back(std::move(e));
    }
    // Comes after the n fills, so the list holds n + 1 expenses. It has no reading and must not
    // disturb the fuel figures.
    mer::Expense charge = expense(vehicleId, u"c1"_s);
    charge.category = u"charging"_s;
    charge.kwh = mer::Num(qint64(20));
    charge.chargeSource = u"home"_s;
    out.push_back(std::move(charge));
    return out;
}

TEST_F(Owner, FiguresOfALongListAreWorkedOutAsideAndTheLastOnesAnswerMeanwhile) {
    host.addVehicle(u"v1"_s);
    host.addVehicle(u"v2"_s);
    // Taken from the constant itself, so the test follows when the limit changes. The records
    // number exactly n, which shows that a list of that size is already worked out aside.
    const int n = int(mer::OwnerFeatures::kFiguresAside);
    rt::waitFor(owner->expenses().saveAll(u"v1"_s, fills(u"v1"_s, n)));
    std::vector<mer::ServiceRecord> records;
    for (int i = 0; i < n; ++i) {
        mer::ServiceRecord r = record(u"v1"_s, u"r"_s + QString::number(i));
        // Odd entries are 2 USD and even ones 3 IQD, so the totals must come out in two
        // currencies.
        r.totalAmount = mer::Num(qint64(i % 2 ? 2 : 3));
        r.currency = i % 2 ? u"USD"_s : u"IQD"_s;
        records.push_back(std::move(r));
    }
    rt::waitFor(owner->records().saveAll(u"v1"_s, std::move(records)));

    // The first look starts the work and answers that nothing is in yet.
    const int told = host.notified;
    // Both calls have a side effect: the first look is what starts the work.
    EXPECT_FALSE(owner->expenseFiguresReady(u"v1"_s));
    EXPECT_FALSE(owner->recordFiguresReady(u"v1"_s));
    ASSERT_TRUE(eventually([&] { return owner->expenseFiguresReady(u"v1"_s) && owner->recordFiguresReady(u"v1"_s); }));
    // At least one notice for each of the two results; more are allowed, as other changes may tell
    // the screens too.
    EXPECT_GE(host.notified, told + 2) << "the screens are told when each is in";
    const mer::OwnerFeatures::ExpenseFigures& spent = owner->expenseFigures(u"v1"_s);
    ASSERT_TRUE(spent.fuel);
    // Each gap of 500 km is matched with the 40 litres of the fill that closes it, so the first
    // fill gives only the starting point.
    EXPECT_DOUBLE_EQ(spent.fuel->per100, 8.0);
    // n fills have n - 1 gaps between them.
    EXPECT_EQ(spent.fuel->km, qint64(n - 1) * 500);
    EXPECT_TRUE(spent.anyCharging);
    ASSERT_TRUE(spent.charging);
    EXPECT_EQ(spent.charging->currency, u"IQD"_s);
    const auto totals = owner->recordFigures(u"v1"_s).totals;
    ASSERT_EQ(totals.size(), 2u);
    // The figures worked out aside must equal those computed directly from the list.
    EXPECT_EQ(totals, mer::totalsByCurrency(owner->records().live(u"v1"_s)));

    // A change: the last figures answer at once while the fresh ones are
    // worked out, and the fresh ones replace them.
    mer::Expense far = fills(u"v1"_s, 1).front();
    // A new id, so this is added as one more fill and does not replace f0.
    far.id = u"f-last"_s;
    far.liters = mer::Num(qint64(80));
    // 500 km beyond the last fill, which stood at 1000 + (n - 1) * 500.
    far.odometerKm = 1000 + qint64(n) * 500;
    rt::waitFor(owner->expenses().save(far));
    EXPECT_TRUE(owner->expenseFiguresReady(u"v1"_s));
    EXPECT_DOUBLE_EQ(owner->expenseFigures(u"v1"_s).fuel->per100, 8.0);
    // Waits for the new distance, because the ready answer is already true for the old figures and
    // would end the wait too early.
    ASSERT_TRUE(eventually([&] { return owner->expenseFigures(u"v1"_s).fuel->km == qint64(n) * 500; }));
    // The n - 1 earlier gaps use 40 litres each and the last one 80, together 40 * (n + 1) litres
    // over n * 500 km. With n = 100 that would be 4040 litres over 50000 km, or 8.08.
    EXPECT_DOUBLE_EQ(owner->expenseFigures(u"v1"_s).fuel->per100, 40.0 * (n + 1) / (double(n) * 500) * 100);

    // A short list is worked out in place; another car has none of the first's.
    rt::waitFor(owner->expenses().saveAll(u"v2"_s, {expense(u"v2"_s, u"e1"_s)}));
    // Ready at the first look, with no events run in between.
    EXPECT_TRUE(owner->expenseFiguresReady(u"v2"_s));
    EXPECT_FALSE(owner->expenseFigures(u"v2"_s).fuel);
    EXPECT_FALSE(owner->expenseFigures(u"v2"_s).anyCharging);
    EXPECT_TRUE(owner->recordFiguresReady(u"v2"_s));
    EXPECT_TRUE(owner->recordFigures(u"v2"_s).totals.empty());
}

// The reports' figures (season, finance, month, work, checkpoint) over a long
// log: none at the first look, then the same as worked out in place; after a
// change the last ones answer until the fresh ones are in; a short log of
// another car answers at once.
TEST_F(Owner, ReportFiguresOfALongLogAreWorkedOutAsideAndMatchTheListsOnes) {
    host.addVehicle(u"v1"_s);
    host.addVehicle(u"v2"_s);
    const int n = int(mer::OwnerFeatures::kFiguresAside);
    rt::waitFor(owner->expenses().saveAll(u"v1"_s, fills(u"v1"_s, n)));
    std::vector<mer::ServiceRecord> records;
    for (int i = 0; i < n; ++i) {
        // The days run from 10 to 27 March: always two digits, as the day format needs, and always
        // inside the period reported below.
        mer::ServiceRecord r = record(u"v1"_s, u"r"_s + QString::number(i), u"2025-03-"_s + QString::number(10 + i % 18));
        r.category = i % 3 ? u"oil"_s : u"battery_12v"_s;
        r.totalAmount = mer::Num(qint64(2));
        r.currency = u"IQD"_s;
        records.push_back(std::move(r));
    }
    rt::waitFor(owner->records().saveAll(u"v1"_s, std::move(records)));
    std::vector<mer::CarDocument> papers;
    for (int i = 0; i < n; ++i) {
        mer::CarDocument d;
        d.id = u"d"_s + QString::number(i);
        d.vehicleId = u"v1"_s;
        // Registrations and insurances alternate in the saved list, so the grouped order checked
        // later cannot come from the way they were saved.
        d.kind = i % 2 ? u"insurance"_s : u"registration"_s;
        papers.push_back(std::move(d));
    }
    rt::waitFor(owner->documents().saveAll(u"v1"_s, std::move(papers)));

    // Read once, so that the month's figures and the direct computation they are compared with use
    // the same moment.
    const rt::Instant now = host.clock().now();
    const rt::LocalDate from{2025, 3, 1}, to{2025, 3, 31};
    const mer::CarProfile profile;
    const QStringList currencies{u"IQD"_s};
    // Must ask with the same arguments as the first looks below, since another period counts as
    // other figures. The chain stops at the first one missing, so each round asks for the later
    // ones only when the earlier ones are in.
    const auto all = [&] {
        return owner->seasonFigures(u"v1"_s, u"summer"_s) && owner->spendFigures(u"v1"_s, from, to, mer::SpendGrouping::week) &&
               owner->monthFigures(u"v1"_s, 2025, 3, now) && owner->workFigures(u"v1"_s, 900000, profile, currencies) &&
               owner->checkpointPapers(u"v1"_s);
    };
    const int told = host.notified;
    EXPECT_FALSE(owner->seasonFigures(u"v1"_s, u"summer"_s));
    EXPECT_FALSE(owner->spendFigures(u"v1"_s, from, to, mer::SpendGrouping::week));
    EXPECT_FALSE(owner->monthFigures(u"v1"_s, 2025, 3, now));
    EXPECT_FALSE(owner->workFigures(u"v1"_s, 900000, profile, currencies));
    EXPECT_FALSE(owner->checkpointPapers(u"v1"_s));
    ASSERT_TRUE(eventually(all));
    // One notice at least for each of the five results.
    EXPECT_GE(host.notified, told + 5) << "the screens are told when each is in";

    const auto& recs = owner->records().live(u"v1"_s);
    const auto& spent = owner->expenses().live(u"v1"_s);
    const auto& season = owner->seasonFigures(u"v1"_s, u"summer"_s)->lastOf;
    ASSERT_TRUE(season.count(u"battery_12v"_s));
    // Compared by id: where several battery records share the latest day, both ways must pick the
    // same one.
    EXPECT_EQ(season.at(u"battery_12v"_s).id, mer::lastOfCategory(recs, u"battery_12v"_s)->id);
    const mer::SpendReport want = mer::spendReport(recs, from, to, mer::SpendGrouping::week, spent);
    const mer::SpendReport& got = *owner->spendFigures(u"v1"_s, from, to, mer::SpendGrouping::week);
    // The sizes have to agree before the loop reads both lists by the same index.
    ASSERT_EQ(got.currencies.size(), want.currencies.size());
    for (std::size_t i = 0; i < want.currencies.size(); ++i) EXPECT_EQ(got.currencies[i].total, want.currencies[i].total);
    EXPECT_EQ(owner->monthFigures(u"v1"_s, 2025, 3, now)->visits, mer::monthlySummary(2025, 3, recs, spent, now).visits);
    const mer::OwnerFeatures::WorkFigures::PerCurrency* perKm = owner->workFigures(u"v1"_s, 900000, profile, currencies)->of(u"IQD"_s);
    ASSERT_TRUE(perKm);
    const std::optional<mer::PerUnit> energy = mer::energyPerKm(spent, profile, u"IQD"_s);
    // The energy cost may be absent. In that case the figure must be absent too and not zero, so
    // the two are compared as optionals.
    EXPECT_EQ(perKm->energyPerKm, energy ? std::optional<double>(energy->value) : std::nullopt);
    const std::vector<mer::CarDocument> order = mer::checkpointOrder(owner->documents().live(u"v1"_s));
    const std::vector<mer::CarDocument>& shown = *owner->checkpointPapers(u"v1"_s);
    ASSERT_EQ(shown.size(), order.size());
    // Registrations come first and insurances last, although the saved list mixes them.
    EXPECT_EQ(shown.front().kind, u"registration"_s);
    EXPECT_EQ(shown.back().kind, u"insurance"_s);
    // Stops at the first paper out of place instead of reporting each one after it.
    for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(shown[i].id, order[i].id);

    // Another period over the same log is other figures: the last ones
    // answer meanwhile, and the fresh ones replace them.
    const rt::LocalDate mid{2025, 3, 15};
    const mer::SpendReport* last = owner->spendFigures(u"v1"_s, from, mid, mer::SpendGrouping::week);
    ASSERT_TRUE(last);
    // The end of the period tells which figures these are: still those up to 31 March, although 15
    // March was asked for.
    EXPECT_EQ(last->to, to);
    // The pointer is set during the whole wait, so only the end day can show that the fresh report
    // has arrived.
    ASSERT_TRUE(eventually([&] { return owner->spendFigures(u"v1"_s, from, mid, mer::SpendGrouping::week)->to == mid; }));

    // A short log of another car is worked out at once, not from the first's.
    rt::waitFor(owner->records().saveAll(u"v2"_s, {record(u"v2"_s, u"s1"_s)}));
    rt::waitFor(owner->expenses().saveAll(u"v2"_s, {expense(u"v2"_s, u"e1"_s)}));
    // An empty list is saved on purpose. The answer below is then a list that is present but
    // empty, not the null that means figures are still being worked out.
    rt::waitFor(owner->documents().saveAll(u"v2"_s, {}));
    const mer::SpendReport* other = owner->spendFigures(u"v2"_s, from, to, mer::SpendGrouping::week);
    ASSERT_TRUE(other);
    // The record has no amount, so the one currency comes from the expense.
    EXPECT_EQ(other->currencies.size(), 1u);
    ASSERT_TRUE(owner->checkpointPapers(u"v2"_s));
    EXPECT_TRUE(owner->checkpointPapers(u"v2"_s)->empty());
    ASSERT_TRUE(owner->seasonFigures(u"v2"_s, u"winter"_s));
    EXPECT_TRUE(owner->seasonFigures(u"v2"_s, u"winter"_s)->lastOf.empty());
}

TEST(SoonestPaper, TheFirstOfTheEarliestExpiryDay) {
    const auto paper = [](const char* id, std::optional<QString> expiresOn) {
        mer::CarDocument d;
        d.id = QString::fromLatin1(id);
        d.vehicleId = u"v1"_s;
        d.expiresOn = std::move(expiresOn);
        return d;
    };
    struct Case {
        const char* name;
        std::vector<mer::CarDocument> papers;
        std::optional<QString> soonest;
    };
    // Today's date plays no part, so a paper that ran out in 2019 still wins. A text that is not a
    // day counts as no expiry. In the tie only the day is compared: by plain text, c without a
    // time would sort before b.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"none expires", {paper("a", std::nullopt), paper("b", u"not a day"_s)}, std::nullopt},
        {"earliest, long expired", {paper("a", u"2027-01-01"_s), paper("b", u"2019-05-01"_s), paper("c", u"2026-01-01"_s)}, u"b"_s},
        {"a tie keeps the first", {paper("a", u"2027-01-01"_s), paper("b", u"2026-03-01T10:00:00Z"_s), paper("c", u"2026-03-01"_s)}, u"b"_s},
        {"papers without a day skipped", {paper("a", std::nullopt), paper("b", u"2030-01-01"_s)}, u"b"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<mer::CarDocument> got = mer::soonestExpiring(c.papers);
        EXPECT_EQ(got ? std::optional<QString>(got->id) : std::nullopt, c.soonest);
    }
}

TEST_F(Owner, TheHomeFiguresNameThePaperThatExpiresFirstOnceThePapersAreRead) {
    host.addVehicle(u"v1"_s);
    rt::waitFor(owner->records().save(record(u"v1"_s, u"r1"_s)));
    const rt::Instant now = host.clock().now();
    // This look comes before the papers are saved, so figures without a paper may already be kept
    // when the second one is made.
    EXPECT_FALSE(owner->homeFigures(u"v1"_s, std::nullopt, std::nullopt, now).soonestPaper);
    mer::CarDocument later, sooner;
    later.id = u"d1"_s;
    later.vehicleId = u"v1"_s;
    later.expiresOn = u"2031-01-01"_s;
    sooner = later;
    sooner.id = u"d2"_s;
    sooner.expiresOn = u"2030-06-01"_s;
    // The sooner paper is second in the list, so simply taking the first would fail. The later
    // call uses the same arguments and the same moment, which leaves the papers as the only thing
    // that changed.
    rt::waitFor(owner->documents().saveAll(u"v1"_s, {later, sooner}));
    // A change of the papers is a change of the figures.
    const auto& figures = owner->homeFigures(u"v1"_s, std::nullopt, std::nullopt, now);
    ASSERT_TRUE(figures.soonestPaper);
    EXPECT_EQ(figures.soonestPaper->id, u"d2"_s);
}

// --- the owner sync ---------------------------------------------------------------------

struct OwnerSync : Owner {
    // Replaces the base version without calling it; that one does nothing but switch the reminders
    // off.
    void SetUp() override {
        host.reminders = true;  // so that the re-plan shows in the scheduler
    }
};

TEST_F(OwnerSync, EmptyGarageStillReplans) {
    rt::waitFor(owner->onSync());
    EXPECT_TRUE(host.svc.log.isEmpty());
    // The last step of the sync plans the notices even when there is no vehicle to visit.
    EXPECT_EQ(host.sched.replaceCalls, 1);
}

TEST_F(OwnerSync, OnlyTheCurrentVehicleAndQueuedCollectionsAreContacted) {
    host.addVehicle(u"v1"_s);
    host.addVehicle(u"v2"_s);
    host.addVehicle(u"v3"_s);
    // Saved in the store without a push, so the expense waits for the sync. It is the only reason
    // for v2 to be contacted.
    rt::waitFor(owner->expenses().save(expense(u"v2"_s, u"e2"_s)));
    rt::waitFor(owner->documents().queuePhoto(u"v3"_s, u"gone"_s));  // only a queued photo
    // The answer to the fetch that follows the push of e2. It must neither fail the sync nor keep
    // v3 from its turn.
    host.svc.on(u"GET /vehicles/v2/expenses"_s, Reply::status_(404));
    rt::waitFor(owner->onSync());
    // The current vehicle v1 has all four parts of its log fetched, while v2 and v3 are asked only
    // about the collection with something queued. Within a collection the push comes before the
    // fetch, and the reminders of v1 close the sync.
    EXPECT_EQ(host.svc.takeLog(),
              u"GET /vehicles/v1/records, GET /vehicles/v1/expenses, GET /vehicles/v1/entries, "
              "GET /vehicles/v1/documents, "
              "PUT /vehicles/v2/expenses/e2, GET /vehicles/v2/expenses, "
              "GET /vehicles/v3/documents, "
              "GET /vehicles/v1/reminders"_s);
    EXPECT_TRUE(owner->documents().queuedPhotos(u"v3"_s).isEmpty());  // settled by the photos step
    EXPECT_EQ(host.sched.replaceCalls, 2);  // the reminders refresh and the final step
}

TEST_F(OwnerSync, AFailingVehicleDoesNotStopTheOthers) {
    host.addVehicle(u"v1"_s);
    host.addVehicle(u"v2"_s);
    host.addVehicle(u"v3"_s);
    rt::waitFor(owner->records().save(record(u"v2"_s, u"r2"_s)));
    rt::waitFor(owner->expenses().save(expense(u"v2"_s, u"e2"_s)));
    rt::waitFor(owner->expenses().save(expense(u"v3"_s, u"e3"_s)));
    // The two scripted failures differ in kind, so the outcome shows which of them is reported.
    host.svc.on(u"PUT /vehicles/v2/records/r2"_s, Reply::status_(500));
    host.svc.on(u"PUT /vehicles/v3/expenses/e3"_s, Reply::fail(u"connection_reset"_s));
    // The reset connection of v3 comes later and is not reported, but the steps checked below
    // still ran.
    EXPECT_EQ(ctest::outcome(owner->onSync()), u"ApiException(500, server_error)"_s);  // the first failure
    const QStringList log = host.svc.log;
    EXPECT_TRUE(log.contains(u"PUT /vehicles/v2/expenses/e2"_s));  // the same vehicle's next step
    EXPECT_TRUE(log.contains(u"PUT /vehicles/v3/expenses/e3"_s));
    EXPECT_EQ(log.last(), u"GET /vehicles/v1/reminders"_s);
    // What failed stays queued for the next sync, while the expense of the same vehicle has gone
    // through.
    EXPECT_TRUE(owner->records().isPending(u"v2"_s, u"r2"_s));
    EXPECT_FALSE(owner->expenses().isPending(u"v2"_s, u"e2"_s));
    // The same count as in a sync without failures: the reminders refresh and the final step both
    // still plan.
    EXPECT_EQ(host.sched.replaceCalls, 2);
}

TEST_F(OwnerSync, AGarageChangeDuringAWaitEndsTheWalk) {
    host.addVehicle(u"v1"_s);
    host.addVehicle(u"v2"_s);
    rt::waitFor(owner->expenses().save(expense(u"v2"_s, u"e2"_s)));
    // Holds back the answer to the first request, so the garage can be changed at a known point of
    // the sync.
    auto gate = host.svc.hold(u"GET /vehicles/v1/records"_s);
    auto sync = owner->onSync();  // waits in the first request
    host.addVehicle(u"v9"_s);
    gate->release();
    // This is an error of its own kind: the walk is given up, whereas a failed request lets the
    // remaining vehicles have their turn.
    EXPECT_EQ(ctest::outcome(std::move(sync)), u"the garage changed during the owner sync"_s);
    EXPECT_FALSE(host.svc.log.contains(u"PUT /vehicles/v2/expenses/e2"_s));
    // Neither the reminders refresh nor the final step runs any more, so nothing is planned for a
    // list of vehicles that is out of date.
    EXPECT_EQ(host.sched.replaceCalls, 0);
}

TEST(OwnerLoopback, WholeSyncOverHttp) {
    otest::FakeHost host;
    ctest::FakeService& model = host.svc;
    mtest::LoopbackHttpServer server;
    // Each real request is turned back into the form the fake service takes, and its answer is
    // sent over the socket. The same model thus serves both kinds of test, here with the real
    // client in front of it.
    server.setHandler([&](const mtest::RecordedRequest& r) -> std::optional<mtest::ScriptedReply> {
        rt::HttpRequest q;
        q.method = r.method;
        // The target is passed on as received, still percent-encoded. The space in the id car 1 is
        // there to test this: the paths below are written with car%201.
        q.url = server.url(QString::fromLatin1(r.target));
        q.body = r.body;
        const rt::HttpResponse a = rt::waitFor(model.send(q));
        mtest::ScriptedReply reply = mtest::ScriptedReply::withStatus(a.status, a.body);
        reply.headers = {{"Content-Type", "application/json"}};
        return reply;
    });
    auto http = rt::makeQtHttpClient();
    mer::ApiClient api(ctest::configFor(*http, server.url(u""_s).toString()));

    // From here on the owner's requests go through the real client and reach the model only by way
    // of the server.
    host.wire = &api;
    host.addVehicle(u"car 1"_s);
    host.reminders = true;
    // Known only to the service, so it can reach the owner's list only through the fetch of the
    // sync. The record saved below goes the other way.
    model.seed(u"/vehicles/car%201/expenses"_s, u"x1"_s, rt::parseJson(R"({"spentOn":"2025-03-01","amount":5})"));
    model.on(u"GET /vehicles/car%201/reminders"_s,
             Reply::status_(200, rt::parseJson(R"({"data":[{"id":"oil","title":"Oil","dueOn":"2025-04-01"}]})")));
    // Declared last, so it is destroyed before the client, the server and the host it works with.
    mer::OwnerFeatures owner(host);
    rt::waitFor(owner.records().save(record(u"car 1"_s, u"r1"_s)));
    rt::waitFor(owner.onSync());
    EXPECT_EQ(model.idsIn(u"/vehicles/car%201/records"_s), std::vector<QString>{u"r1"_s});
    EXPECT_EQ(owner.expenses().entries(u"car 1"_s).size(), 1u);
    EXPECT_EQ(owner.reminders(u"car 1"_s)->reminders.size(), 1u);
    // The service notices 7 days before and on the due day, beside the month's
    // summary and the two seasons.
    QStringList kinds;
    for (const mer::PlannedNotice& n : owner.planned()) kinds.push_back(n.kind + u':' + QString::number(n.stage));
    // In order of time. The day of the summary, 1 April, is also the day the oil is due, and there
    // the key sum: sorts before svc:.
    EXPECT_EQ(kinds, (QStringList{u"service:7"_s, u"summary:0"_s, u"service:0"_s, u"season:0"_s, u"season:0"_s}));
}


// The owner features end while each request of the owner sync is under way in
// turn. The stores are the host's: the one whose exchange it is finishes that
// exchange. Nothing of the sync goes on after it: no later part of the log is
// asked for, no reminders, no notice is planned and no listener is told.
TEST(OwnerLoopback, EndedAtAnyRequestOfTheSyncResumesNothing) {
    // For a whole sync the two counts cover the full run. For one that is cut short they cover
    // only what came after the owner was destroyed.
    struct Run {
        std::vector<std::string> requests;
        int notifiedAfter = 0;
        int plannedAfter = 0;
    };
    // Builds a new host, server and owner for each run, so the request lists of two runs can be
    // compared line by line. Without endAt the sync runs to its end.
    const auto sync = [](std::optional<std::size_t> endAt) {
        otest::FakeHost host;
        host.reminders = true;
        mtest::LoopbackHttpServer server;
        server.setHandler([&host, &server](const mtest::RecordedRequest& r) -> std::optional<mtest::ScriptedReply> {
            rt::HttpRequest q;
            q.method = r.method;
            q.url = server.url(QString::fromLatin1(r.target));
            q.body = r.body;
            const rt::HttpResponse a = rt::waitFor(host.svc.send(q));
            mtest::ScriptedReply reply = mtest::ScriptedReply::withStatus(a.status, a.body);
            reply.headers = {{"Content-Type", "application/json"}};
            reply.headerDelay = std::chrono::milliseconds(20);  // each request is under way for a while
            return reply;
        });
        auto http = rt::makeQtHttpClient();
        mer::ApiClient api(ctest::configFor(*http, server.url(u""_s).toString()));
        host.wire = &api;
        host.addVehicle(u"v1"_s);
        host.svc.on(u"GET /vehicles/v1/reminders"_s,
                    Reply::status_(200, rt::parseJson(R"({"data":[{"id":"oil","title":"Oil","dueOn":"2025-04-01"}]})")));
        // Held by pointer so that it can be destroyed in the middle of the sync while the host and
        // its stores live on.
        auto owner = std::make_unique<mer::OwnerFeatures>(host);
        rt::waitFor(owner->records().save(record(u"v1"_s, u"r1"_s)));
        rt::waitFor(owner->expenses().save(expense(u"v1"_s, u"e1"_s)));
        mer::CarDocument paper;
        paper.id = u"d1"_s;
        paper.vehicleId = u"v1"_s;
        // Records, expenses and documents now each have one entry waiting, so the sync has a push
        // as well as a fetch for each of them.
        rt::waitFor(owner->documents().save(paper));
        Run out;
        if (!endAt) {
            rt::waitFor(owner->onSync());
            out.plannedAfter = host.sched.replaceCalls;
            out.notifiedAfter = host.notified;
        } else {
            // The task is kept in a variable until the run is over. What ends the sync is
            // therefore the end of the owner and not the loss of the task.
            rt::Task<void> running = owner->onSync();
            // endAt counts from 0, so request 0 is under way once one request has arrived. Its
            // answer is held back a little, and the owner is destroyed within that time.
            EXPECT_TRUE(server.waitForRequests(int(*endAt) + 1));
            owner.reset();
            // Both counts are taken right after the destruction, so that only later notices and
            // plans are charged to it.
            const int notified = host.notified;
            const int planned = host.sched.replaceCalls;
            // What the store's own exchange still asks for comes; then no more.
            for (int n = int(server.requests().size()); server.waitForRequests(n + 1, std::chrono::milliseconds(300));)
                n = int(server.requests().size());
            // The loop above ends once 300 ms pass without a new request, so late ones have had
            // time to show up before the difference is taken.
            out.notifiedAfter = host.notified - notified;
            out.plannedAfter = host.sched.replaceCalls - planned;
        }
        for (const QString& line : host.svc.log) out.requests.push_back(line.toStdString());
        return out;
    };
    // The part of the log a request is about: "PUT /vehicles/v1/records/r1" -> "records".
    const auto partOf = [](const std::string& request) { return QString::fromStdString(request).section(u'/', 3, 3); };
    // The run without interruption supplies both the number of points to stop at and the expected
    // order of requests.
    const Run whole = sync(std::nullopt);
    ASSERT_GE(whole.requests.size(), 6u);
    EXPECT_EQ(whole.requests.back(), "GET /vehicles/v1/reminders");
    // This and the next check show that the two counters do move in a normal sync. Otherwise the
    // zeros expected below would mean nothing.
    EXPECT_GT(whole.plannedAfter, 0);
    EXPECT_GT(whole.notifiedAfter, 0);
    for (std::size_t at = 0; at < whole.requests.size(); ++at) {
        SCOPED_TRACE(whole.requests[at]);
        // Moves past the neighbouring requests about the same part. Stopped at the push of r1, the
        // first request, the store still fetches the records, so end becomes 2 and both lines are
        // expected.
        std::size_t end = at + 1;
        while (end < whole.requests.size() && partOf(whole.requests[end]) == partOf(whole.requests[at])) ++end;
        const Run ended = sync(at);
        // The run must match the beginning of the whole one exactly: a missing line would mean
        // that the store broke off its exchange, an extra one that the sync went on.
        EXPECT_EQ(ended.requests, std::vector<std::string>(whole.requests.begin(), whole.requests.begin() + long(end)));
        EXPECT_EQ(ended.notifiedAfter, 0);
        EXPECT_EQ(ended.plannedAfter, 0);
    }
}

}  // namespace
