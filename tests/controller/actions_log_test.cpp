// The owner's car log: car-book entries and the odometer, the event log,
// the latest services, and the end of a measured trip.
#include "tests/controller/actions_fixture.h"

#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/log_repo.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

namespace {

using ctest::ActionsFixture;
using mer::AppController;

using ActionsLogTest = ActionsFixture;

// Each case starts from a stored car at 1000 km, saves one entry and looks at the car both in
// memory and in storage. A raise needs three things: an odometer key, a whole number under it, and
// a value above the current one. A profile entry does not raise it, however large its number.
TEST_F(ActionsLogTest, SavedEntriesRaiseTheOdometerOnlyFromWholeNumbersAndNeverFromTheProfile) {
    struct Case {
        const char* what;
        const char* kind;
        rt::Json data;
        qint64 odometer;  // afterwards; it was 1000
    };
    // In the second case 2000 is the larger value but is text, so 1500 wins. In the last case 1200
    // and 1800 both count and the larger is taken, while 5000 under "note" is passed over: the key
    // decides, not just the type of the value.
    const std::vector<Case> cases = {
        {"profile far above", "profile", {{"startKm", 99999}}, 1000},
        {"whole number above, text beside it", "loan", {{"outKm", 1500}, {"backKm", "2000"}}, 1500},
        {"whole number equal", "loan", {{"outKm", 1000}}, 1000},
        {"whole number below", "loan", {{"outKm", 900}}, 1000},
        {"real number above", "loan", {{"outKm", 1500.5}}, 1000},
        {"largest of several keys", "part", {{"fittedKm", 1200}, {"removedKm", 1800}, {"note", 5000}}, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored again for each case, before begin(), so that a raise to 1500 or 1800 in one case
        // does not become the starting value of the next.
        store("garage.vehicles", rt::Json::array({{{"id", "v 1"}, {"usageCountry", "IQ"}, {"odometerKm", 1000},
                                                   {"odometerUpdatedAt", "2026-01-01T00:00:00.000Z"}}}));
        begin();
        run(app->saveEntry("v 1", c.kind, c.data));
        settle();
        const mer::Vehicle v = vehicle();
        EXPECT_EQ(v.odometerKm, c.odometer);
        EXPECT_EQ(v.odometerUpdatedAt, rt::utcTime(2026, 1, 1)) << "the raise keeps the odometer time";
        EXPECT_FALSE(v.dirty) << "the raise is local; it goes with the next upload";
        // Read from storage rather than from the controller, so a raise that stayed in memory
        // would fail here.
        const auto kept = kv.getJson(QStringLiteral("garage.vehicles"));
        ASSERT_TRUE(kept);
        EXPECT_EQ((*kept)[0]["odometerKm"], c.odometer) << "the garage is stored";
    }
}

// An entry's id may be given, as with "f1", or left out. A profile saved without one is found
// under the vehicle id itself. The car book also accepts entries for a vehicle id that the garage
// does not hold.
TEST_F(ActionsLogTest, EntryIdsAndEntriesOfVehiclesOutsideTheGarage) {
    begin();
    run(app->saveEntry("v 1", "profile", {{"startKm", 99999}}));
    const auto profile = app->book().byId("v 1", "v 1");
    ASSERT_TRUE(profile) << "one profile per vehicle, under the vehicle id";
    EXPECT_EQ(profile->kind, "profile");
    run(app->saveEntry("v 1", "fine", {{"amount", 25000}}, QStringLiteral("f1")));
    EXPECT_TRUE(app->book().byId("v 1", "f1"));
    // The counter is read here so that the check below sees notifications from the later save and
    // not from the two earlier ones.
    const int before = notified;
    // 5000 is a whole number above 1000 and would raise the odometer of a car in the garage. Here
    // it must leave "v 1" at 1000, although the entry itself is kept under "gone".
    run(app->saveEntry("gone", "loan", {{"outKm", 5000}}));
    EXPECT_EQ(app->book().entries("gone").size(), 1u);
    EXPECT_EQ(vehicle().odometerKm, 1000);
    EXPECT_GT(notified, before);
    run(app->deleteEntry("v 1", "f1"));
    EXPECT_FALSE(app->book().byId("v 1", "f1"));
}

// Events built here differ in their id alone, so two of them are told apart by nothing else. The
// text and the measured time are fixed because the tests compare them with the saved entry.
mer::CarEvent event(const char* id) {
    mer::CarEvent e;
    e.id = QString::fromLatin1(id);
    e.type = QStringLiteral("dtc");
    e.origin = QStringLiteral("obd");
    e.code = QStringLiteral("P0420");
    e.rawText = QStringLiteral("Catalyst below threshold");
    e.measuredAt = rt::utcTime(2026, 3, 1, 8);
    return e;
}

// Whether an event counts as saved depends on its id, not on its content. The log entry's id is
// "le_" plus the event id, so "e1" becomes "le_e1", and that is the id to delete by.
TEST_F(ActionsLogTest, AnEventIsSavedOnceUntilItsEntryIsDeleted) {
    begin();
    const mer::CarEvent e = event("e1");
    EXPECT_FALSE(app->isEventSaved(e));
    const auto first = run(app->saveEventToLog(e));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, "le_e1");
    EXPECT_EQ(first->type, "code_explanation");
    // Title and body both come from the raw text; the code P0420 does not appear in either.
    EXPECT_EQ(first->title, "Catalyst below threshold");
    EXPECT_EQ(first->body, "Catalyst below threshold");
    EXPECT_EQ(first->occurredAt, rt::utcTime(2026, 3, 1, 8));
    EXPECT_EQ(first->eventId, "e1");
    EXPECT_EQ(first->deviceId, app->deviceId());
    EXPECT_TRUE(app->isEventSaved(e));

    // Same id, other text: this still counts as the event already saved, so the call hands back
    // the first entry and the log stays at one.
    mer::CarEvent changed = e;
    changed.rawText = QStringLiteral("something else");
    const auto second = run(app->saveEventToLog(changed));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first) << "the earlier entry is kept and returned";
    EXPECT_EQ(app->currentLog()->size(), 1u);

    run(app->deleteLogEntry("le_e1"));
    EXPECT_FALSE(app->isEventSaved(e));
    EXPECT_TRUE(app->currentLog()->empty());
    // With the entry gone the same id can be saved again, and now the new text is taken. Asking
    // about e below still says saved, since e and changed share the id "e1".
    const auto again = run(app->saveEventToLog(changed));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->title, "something else");
    EXPECT_TRUE(app->isEventSaved(e));
    settle();
}

// The current car's kept log is read off the window's thread: until it is
// in, the controller says so and starts the read once; its landing notifies,
// and a delete and a note issued meanwhile apply on top of it and notify.
TEST_F(ActionsLogTest, AKeptLogIsReadOffTheWindowThreadAndChangesMadeMeanwhileApplyOnTop) {
    // The id doubles as the title and the day sets the date, so the order of the titles further
    // down shows the order by date.
    const auto kept = [](const char* id, int day) {
        return rt::Json{{"id", id}, {"vehicleId", "v 1"}, {"type", "note"}, {"occurredAt", rt::toUtf8(rt::isoUtc(rt::utcTime(2025, 1, day)))},
                        {"title", id}, {"origin", "manual"}, {"rev", 1}};
    };
    store("log.v 1", {{"entries", rt::Json::array({kept("a1", 1), kept("a2", 2)})}, {"cursor", 0}, {"pendingPut", rt::Json::array()},
                      {"pendingDelete", rt::Json::array()}, {"refused", rt::Json::array()}});
    begin();
    // This has to be checked before currentLogLoaded() is asked, because asking is what starts the
    // read.
    ASSERT_FALSE(app->log().loaded("v 1")) << "nothing read it yet";
    const int before = notified;
    EXPECT_FALSE(app->currentLogLoaded());
    EXPECT_FALSE(app->currentLogLoaded()) << "one read, however often asked";
    // Both tasks are held before either is run to its end, so the delete and the note are issued
    // while the read is still open.
    auto removed = app->deleteLogEntry("a1");
    auto added = app->addLogEntry(std::nullopt, rt::utcTime(2025, 1, 3), QStringLiteral("a3"));
    EXPECT_EQ(notified, before) << "nothing changed yet";
    run(std::move(removed));
    const std::optional<mer::LogEntry> note = run(std::move(added));
    ASSERT_TRUE(note);
    EXPECT_TRUE(app->currentLogLoaded());
    // If the counter stood at 2, it must now be at least 5. More notifications are allowed, fewer
    // are not.
    EXPECT_GE(notified, before + 3) << "the read landing, the delete and the note";
    QStringList titles;
    for (const mer::LogEntry& e : *app->currentLog()) titles << e.title;
    // Newest first: a3 of 3 January stands before a2 of 2 January, and a1 is gone.
    EXPECT_EQ(titles, (QStringList{"a3", "a2"}));
    settle();
    // A second repo over the same storage has to read the log anew, so what it lists was really
    // written. Its entries are asked for after whenLoaded() has run.
    mer::LogRepo reread(kv);
    run(reread.whenLoaded("v 1"));
    QStringList stored;
    for (const mer::LogEntry& e : reread.entries("v 1")) stored << e.title;
    EXPECT_EQ(stored, titles) << "the stored log holds both changes";
}

TEST_F(ActionsLogTest, TheLogIsHandedOutSharedAndAChangeMakesANewListLeavingTheHeldOneAsItWas) {
    begin();
    ASSERT_TRUE(run(app->saveEventToLog(event("e1"))));
    ASSERT_TRUE(run(app->saveEventToLog(event("e2"))));
    // Kept across the delete below. A holder can go on walking this list while the log changes,
    // because the change builds another list instead of editing this one.
    const auto held = app->currentLog();
    ASSERT_EQ(held->size(), 2u);
    app->touch();
    // Addresses are compared, not contents: an equal copy would pass a comparison of entries and
    // still be a copy.
    EXPECT_EQ(app->currentLog().get(), held.get()) << "nothing changed: the same list, no copy";

    run(app->deleteLogEntry("le_e1"));
    const auto after = app->currentLog();
    EXPECT_NE(after.get(), held.get());
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ((*after)[0].id, "le_e2");
    EXPECT_EQ(held->size(), 2u) << "a list already handed out stays as it was";
    settle();
}

TEST_F(ActionsLogTest, TitlesAndBodiesOfSavedEventsAndExplanations) {
    begin();
    // Just the id is set, so every other value of the entry has to come from a fallback: an empty
    // title, no body and the current time.
    mer::CarEvent bare;
    bare.id = QStringLiteral("e2");
    const auto saved = run(app->saveEventToLog(bare));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, "");
    EXPECT_FALSE(saved->body);
    EXPECT_EQ(saved->occurredAt, clock.now()) << "no measured or received time: now";

    // An explanation's entry is put together from two levels: the code comes from the result
    // itself, while title, meaning, kind and version come from the explanation inside it.
    mer::ExplainResult result;
    result.normalizedCode = QStringLiteral("P0301");
    mer::Explanation x;
    x.title = QStringLiteral("Misfire");
    x.meaning = QStringLiteral("Cylinder 1 misfires.");
    x.kind = QStringLiteral("dtc");
    x.definitionId = QStringLiteral("d9");
    x.definitionVersion = 4;
    // The last value is the label. It leads the body, followed by a blank line and the meaning;
    // the check after reset() shows that without it the meaning stands alone, with no blank line
    // in front.
    x.ai = mer::AiNote{QStringLiteral("served"), true, std::nullopt, QStringLiteral("Checked by a technician")};
    result.explanation = x;
    const auto withLabel = run(app->saveExplanationToLog(result));
    ASSERT_TRUE(withLabel);
    EXPECT_EQ(withLabel->body, "Checked by a technician\n\nCylinder 1 misfires.");
    EXPECT_EQ(withLabel->title, "Misfire");
    EXPECT_EQ(withLabel->code, "P0301");
    EXPECT_EQ(withLabel->codeKind, "dtc");
    EXPECT_EQ(withLabel->definitionVersion, 4);
    EXPECT_FALSE(withLabel->eventId);

    result.explanation->ai->label.reset();
    EXPECT_EQ(run(app->saveExplanationToLog(result))->body, "Cylinder 1 misfires.");
    // With no explanation left, the title falls back to the normalized code and the body stays
    // empty rather than becoming an empty text.
    result.explanation.reset();
    const auto none = run(app->saveExplanationToLog(result));
    EXPECT_EQ(none->title, "P0301");
    EXPECT_FALSE(none->body);
    // One event and three explanations. The explanations came from the same result object and
    // still made three entries; they carry no event id by which a repeat could be found.
    EXPECT_EQ(app->currentLog()->size(), 4u);
    settle();
}

// With an empty garage these calls give an empty result, and the delete simply returns. They do
// not throw, unlike the actions that need an answer from the service for the current car.
TEST_F(ActionsLogTest, ActionsOfTheCurrentVehicleDoNothingWithoutOne) {
    store("garage.vehicles", rt::Json::array());
    begin();
    EXPECT_FALSE(run(app->addLogEntry(QStringLiteral("b"), clock.now(), "t")));
    EXPECT_FALSE(run(app->saveEventToLog(event("e1"))));
    EXPECT_FALSE(run(app->saveExplanationToLog({})));
    EXPECT_FALSE(app->isEventSaved(event("e1")));
    EXPECT_FALSE(app->yearPlan());
    run(app->deleteLogEntry("x"));
}

TEST_F(ActionsLogTest, AddedNotesGoToTheServiceInTheBackground) {
    begin();
    const auto note = run(app->addLogEntry(QStringLiteral("oil looks dark"), rt::utcTime(2026, 2, 3), "Oil"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->type, "note");
    EXPECT_EQ(note->origin, "manual");
    EXPECT_FALSE(note->code);
    settle();
    // The path is built from the id the note was given on saving, and the space in "v 1" goes as
    // %20. Exactly one request is expected, so a note sent twice would fail too.
    EXPECT_EQ(sentCount(("PUT /vehicles/v%201/log/" + note->id.toStdString()).c_str()), 1);
}

// A change kept here while offline goes as soon as the service answers
// again: the poll finds it back and starts the one sync, which sends it, with
// no press of the sync button; until then it counts as waiting.
TEST_F(ActionsLogTest, WhatWaitedOfflineGoesOnceThePollFindsTheServiceBack) {
    begin();
    // Switched off after begin() and before the note is added, so the note's own upload is what
    // meets the missing service.
    service.offline = true;
    const auto note = run(app->addLogEntry(QStringLiteral("oil looks dark"), rt::utcTime(2026, 2, 3), "Oil"));
    ASSERT_TRUE(note);
    settle();
    EXPECT_FALSE(app->online());
    EXPECT_GT(app->waitingToSend(), 0);
    const std::string put = "PUT /vehicles/v%201/log/" + note->id.toStdString();
    app->startPolling();
    run(clock.delay(std::chrono::seconds(40)));
    EXPECT_GT(app->waitingToSend(), 0) << "still offline: it keeps waiting";
    service.offline = false;
    // Requests up to here may include attempts made while offline. Counting from this index on
    // leaves them out, so the one expected below was sent after the return.
    const qsizetype before = http.requests().size();
    // A poll and the sync it starts must both fit into these 20 seconds of the test's clock. A
    // longer polling interval would need a longer wait here.
    run(clock.delay(std::chrono::seconds(20)));
    EXPECT_TRUE(app->online());
    EXPECT_EQ(app->waitingToSend(), 0);
    int sentAfter = 0;
    for (qsizetype i = before; i < http.requests().size(); ++i)
        if (lineOf(http.requests()[i]) == QString::fromStdString(put)) ++sentAfter;
    EXPECT_EQ(sentAfter, 1) << "sent once the service answers";
}

// The id is category plus day, so the two air records of 2025-02-01 below share an id and differ
// in km alone.
mer::ServiceRecord record(const char* category, const char* day, std::optional<qint64> km) {
    mer::ServiceRecord r;
    r.id = QString::fromLatin1(category) + QString::fromLatin1(day);
    r.vehicleId = QStringLiteral("v 1");
    r.category = QString::fromLatin1(category);
    r.performedOn = QString::fromLatin1(day);
    r.odometerKm = km;
    return r;
}

TEST_F(ActionsLogTest, LastServicesKeepTheLatestDayOfEachItem) {
    begin();
    // This record and the simulated one are dated later than the rest and have a km value, so
    // nothing but their marks can keep them out of the result.
    mer::ServiceRecord deleted = record("brakes", "2026-01-01", 9000);
    deleted.deletedAt = rt::utcTime(2026, 1, 2);
    mer::ServiceRecord simulated = record("tyres", "2026-01-01", 9000);
    simulated.simulated = true;
    // Oil starts at 12000 km and is then replaced by the June record, which has no km; the older
    // number is not carried over. Air keeps 5000, because 7000 is of the same day and not of a
    // later one.
    ports.recordList = {record("oil", "2025-01-01", 12000), record("air", "2025-02-01", 5000),
                        record("oil", "2025-06-01", std::nullopt), record("air", "2025-02-01", 7000), deleted,
                        simulated};
    const auto points = app->lastServices("v 1");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].item, "oil");
    EXPECT_EQ(points[0].km, std::nullopt) << "the later day wins even without km";
    EXPECT_EQ(points[1].item, "air");
    EXPECT_EQ(points[1].km, 5000) << "on the same day the first record met wins";
}

// Three endings run one after another on the same ports, so settings carry over unless they are
// set again. The recorded steps show what was done and in which order: tracking stops before the
// car is parked.
TEST_F(ActionsLogTest, FinishingATrip) {
    begin();
    const rt::Instant start = clock.now();
    settle();
    // 0.15 km: the tracker keeps no trip; a fresh fix still parks the car.
    ports.autoPark = true;
    ports.tracked = QStringLiteral("v 1");
    ports.fix = mer::TripFix{{36.1, 44.0}, 20, clock.now() - std::chrono::seconds(10)};
    EXPECT_FALSE(run(app->finishTrip()));
    EXPECT_EQ(ports.steps, (QStringList{"stop", "park v 1"}));
    // A distance is offered even when the tracker kept no trip: one offer, of 0.0 km.
    ASSERT_EQ(ports.offeredKm.size(), 1u);
    EXPECT_EQ(ports.offeredKm[0], 0.0);
    EXPECT_TRUE(app->book().trips("v 1").empty());

    // A real trip with a fix 200 seconds old: not parked, kept as a car-book trip.
    ports.steps.clear();
    ports.tracked = QStringLiteral("v 1");
    // autoPark is still on from the first part, so the age of the fix, 200 seconds against 10, is
    // what keeps the car from being parked.
    ports.fix = mer::TripFix{{36.1, 44.0}, 20, clock.now() - std::chrono::seconds(200)};
    ports.stopped = mer::StoppedTrip{clock.now(), 3.25, start, QStringLiteral("v 1")};
    const auto trip = run(app->finishTrip(true));
    ASSERT_TRUE(trip);
    EXPECT_EQ(ports.steps, (QStringList{"stop"}));
    EXPECT_DOUBLE_EQ(trip->km, 3.25);
    EXPECT_TRUE(trip->work);
    const auto trips = app->book().trips("v 1");
    ASSERT_EQ(trips.size(), 1u);
    // The trip handed back and the one in the car book are the same entry, and its start is the
    // tracker's start, not the time of finishing.
    EXPECT_EQ(trips[0].id, trip->id);
    EXPECT_EQ(trips[0].startAt, start);

    // A running shift takes the distance: no trip.
    ports.shiftTakes = true;
    // 5 km would be ample for a trip, so the missing second entry is due to the shift alone.
    ports.stopped = mer::StoppedTrip{clock.now(), 5, start, QStringLiteral("v 1")};
    EXPECT_FALSE(run(app->finishTrip()));
    EXPECT_EQ(app->book().trips("v 1").size(), 1u);
    settle();
}

// The limit is 0.2 km and includes it: 0.19 is dropped, 0.2 is kept. The recorded trip is
// forgotten even when it was too short to keep.
TEST_F(ActionsLogTest, UnfinishedTripsAreKeptFromTwoHundredMetres) {
    begin();
    const rt::Instant start = clock.now() - std::chrono::hours(1);
    ports.unfinished = mer::UnfinishedTrip{0.19, clock.now(), start, QStringLiteral("v 1")};
    run(app->keepUnfinishedTrip());
    EXPECT_TRUE(app->book().trips("v 1").empty());
    EXPECT_EQ(ports.steps, (QStringList{"forget"}));
    // Start and last point lie an hour apart, so the end time checked below cannot be mistaken for
    // the start.
    ports.unfinished = mer::UnfinishedTrip{0.2, clock.now(), start, QStringLiteral("v 1")};
    run(app->keepUnfinishedTrip());
    const auto trips = app->book().trips("v 1");
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].endAt, clock.now()) << "ends at the last recorded point";
    EXPECT_FALSE(trips[0].work);
    settle();
}

}  // namespace
