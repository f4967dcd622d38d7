/*
 * Reads log entries, car events and explanations from JSON, writes them back and compares the
 * exact text, so key order and written nulls are part of what is checked. A log entry has two
 * written forms: the local one reads back to an equal entry, and the put body leaves out the
 * bookkeeping fields. An explanation is read from JSON or built from a catalog definition, and its
 * AI note can come from its own JSON, from writtenByAi or from the result that carries it. Times
 * are written in UTC to the whole second, which shapes several of the comparisons.
 */
#include "lib/core/records/car_events.h"
#include "tests/core/records/records_test_util.h"

#include <gtest/gtest.h>

namespace {

using records_test::dump;
using records_test::j;
using records_test::utc;
using namespace mer;

TEST(LogEntry, DefaultsAndServiceBody) {
    const LogEntry e = LogEntry::fromJson(j(R"({"title": "Oil"})"));
    EXPECT_EQ(e.occurredAt, rt::Instant{});
    EXPECT_EQ(e.type, "note");
    EXPECT_EQ(e.origin, "manual");
    EXPECT_EQ(dump(e.toPutBody()),
              R"({"type":"note","occurredAt":"1970-01-01T00:00:00Z","title":"Oil","body":null,"code":null,)"
              R"("codeKind":null,"eventId":null,"definitionId":null,"definitionVersion":null,"origin":"manual",)"
              R"("simulated":false,"deviceId":null})");
    // Optional fields are written as null instead of being left out, so a stored entry has the
    // same keys whether or not they are set.
    EXPECT_EQ(dump(e.toLocalJson()),
              R"({"id":"","vehicleId":"","type":"note","occurredAt":"1970-01-01T00:00:00Z","title":"Oil","body":null,)"
              R"("code":null,"codeKind":null,"eventId":null,"definitionId":null,"definitionVersion":null,)"
              R"("origin":"manual","simulated":false,"deviceId":null,"createdAt":null,"updatedAt":null,)"
              R"("deletedAt":null,"rev":null})");
}

// A date the reader refuses (past year 9999 or before year 0 in UTC, a leap
// second, a text that is no date) stands as 1970 in the entry but is written
// back as it came, so saving the entry never changes its date; a date the
// program sets is written as usual.
TEST(LogEntry, AnUnreadableDateIsWrittenBackAsItCame) {
    // In UTC the first text is 04:59:59 on the first day of year 10000, and the second is 10:00 on
    // the last day before year 0. Both fall out of range only once the offset is applied.
    for (const char* when : {"9999-12-31T23:59:59-05:00", "0000-01-01T00:00:00+14:00", "2016-12-31T23:59:60Z", "soon"}) {
        SCOPED_TRACE(when);
        rt::Json stored = j(R"({"id": "l1", "vehicleId": "v1", "title": "Oil", "rev": 2})");
        stored["occurredAt"] = when;
        const LogEntry e = LogEntry::fromJson(stored);
        EXPECT_EQ(e.occurredAt, rt::Instant{});
        EXPECT_EQ(e.toPutBody()["occurredAt"], when);
        EXPECT_EQ(e.toLocalJson()["occurredAt"], when);
        // The refused text has to survive a second reading as well, otherwise a stored entry would
        // turn to 1970 the next time it is loaded and saved.
        EXPECT_EQ(LogEntry::fromJson(e.toLocalJson()), e);
        // Setting occurredAt is enough to make the kept text give way; there is nothing else for a
        // caller to clear.
        LogEntry moved = e;
        moved.occurredAt = utc(2025, 3, 1);
        EXPECT_EQ(moved.toPutBody()["occurredAt"], "2025-03-01T00:00:00Z");
    }
    // A value that is not a text reads and writes as 1970, as a missing one.
    EXPECT_EQ(LogEntry::fromJson(j(R"({"occurredAt": 5})")).toPutBody()["occurredAt"], "1970-01-01T00:00:00Z");
    // Same clock time as the first row above but with no offset, so it stays inside year 9999 and
    // comes out unchanged.
    EXPECT_EQ(LogEntry::fromJson(j(R"({"occurredAt": "9999-12-31T23:59:59Z"})")).toPutBody()["occurredAt"],
              "9999-12-31T23:59:59Z");
}

// Sets each field except deletedAt, mostly to values that differ from the defaults, so a field
// lost in writing or reading shows up as an inequality. The times are whole seconds because the
// written form holds no fraction; a fraction here would break the round trip.
LogEntry fullEntry() {
    LogEntry e;
    // The id is derived from the event id by putting "le_" in front, so the same event leads to
    // the same entry id.
    e.id = LogEntry::idForEvent("ev42");
    e.vehicleId = "v1";
    e.type = "code_explanation";
    e.occurredAt = utc(2025, 3, 1, 10, 0, 0);
    e.title = "P0301";
    e.body = "Misfire";
    e.code = "P0301";
    e.codeKind = "stored";
    e.eventId = "ev42";
    e.definitionId = "d1";
    e.definitionVersion = 3;
    e.origin = "event";
    e.simulated = true;
    e.deviceId = "dev9";
    e.createdAt = utc(2025, 3, 1, 10, 0, 1);
    e.updatedAt = utc(2025, 3, 2);
    e.rev = 17;
    return e;
}

TEST(LogEntry, LocalFormReadsBackAndTheBodyLeavesOutBookkeeping) {
    const LogEntry e = fullEntry();
    EXPECT_EQ(e.id, "le_ev42");
    EXPECT_EQ(LogEntry::fromJson(e.toLocalJson()), e);
    const rt::Json body = e.toPutBody();
    // The local form contains these keys even when the value is unset, as deletedAt is here.
    for (const char* key : {"id", "vehicleId", "rev", "createdAt", "updatedAt", "deletedAt"}) {
        EXPECT_FALSE(body.contains(key)) << key;
        EXPECT_TRUE(e.toLocalJson().contains(key)) << key;
    }
    EXPECT_EQ(dump(body),
              R"({"type":"code_explanation","occurredAt":"2025-03-01T10:00:00Z","title":"P0301","body":"Misfire",)"
              R"("code":"P0301","codeKind":"stored","eventId":"ev42","definitionId":"d1","definitionVersion":3,)"
              R"("origin":"event","simulated":true,"deviceId":"dev9"})");

    // markDeleted leaves the entry alone and returns a copy in which deletedAt is the one
    // difference. Revision and update time stay as they were, so a caller must not expect them to
    // move with a deletion.
    const LogEntry deleted = e.markDeleted(utc(2025, 4, 1, 0, 0, 0, 500));
    EXPECT_EQ(deleted.rev, 17);
    EXPECT_EQ(deleted.updatedAt, e.updatedAt);
    LogEntry expected = e;
    expected.deletedAt = utc(2025, 4, 1, 0, 0, 0, 500);
    EXPECT_EQ(deleted, expected);
    // The last argument of utc counts microseconds. The 500 given above are lost in the written
    // form, so the time reads back as exactly midnight.
    EXPECT_EQ(LogEntry::fromJson(deleted.toLocalJson()).deletedAt, utc(2025, 4, 1));
}

TEST(CarEvent, ReadingsIsAlertAndDefaults) {
    // Readings that are a list count as none at all, and asking for a reading then gives no value
    // instead of failing.
    const CarEvent listReadings = CarEvent::fromJson(j(R"({"readings": [1, 2]})"));
    EXPECT_FALSE(listReadings.readings);
    EXPECT_FALSE(listReadings.reading("rpm"));
    EXPECT_EQ(listReadings.explainResult, "none");
    EXPECT_EQ(listReadings.seq, 0);

    // A number written as text is accepted, so "12.5" reads as 12.5. Text that is no number, null
    // and a missing key all give no value.
    const CarEvent e = CarEvent::fromJson(j(R"({"readings": {"volts": "12.5", "rpm": 800, "temp": "hot", "x": null}})"));
    EXPECT_EQ(e.reading("volts"), Num(12.5));
    EXPECT_EQ(e.reading("rpm"), Num(800));
    EXPECT_FALSE(e.reading("temp"));
    EXPECT_FALSE(e.reading("x"));
    EXPECT_FALSE(e.reading("missing"));

    // The type is compared exactly: "DTC" in capitals is no alert.
    const std::pair<const char*, bool> types[] = {{"dtc", true}, {"alert", true}, {"cleared", false},
                                                  {"DTC", false}, {"", false}};
    for (const auto& [type, alert] : types) {
        CarEvent ev;
        ev.type = type;
        EXPECT_EQ(ev.isAlert(), alert) << type;
    }
}

TEST(CarEvent, StoredFormKeepsEveryFieldInOrder) {
    const rt::Json in = j(R"({"id": "ev1", "seq": 41, "type": "dtc", "origin": "head_unit", "simulated": true,
        "code": "P0301", "baseCode": "P0301", "suffix": null, "codeKind": "stored", "ecu": "7E0",
        "codeStatus": "active", "rawText": "0301", "readings": {"rpm": 800},
        "clearedEventId": null, "measuredAt": "2025-03-01T10:00:00.250+03:00", "receivedAt": "2025-03-01T07:00:05Z",
        "explanation": {"code": "P0301", "ai": {"state": "served", "approved": true}}, "explainResult": "matched"})");
    const CarEvent e = CarEvent::fromJson(in);
    // 10:00:00.250 at +03:00 is 07:00:00.250 in UTC. The event in memory keeps the quarter second
    // as 250000 microseconds, although the written form below drops it.
    EXPECT_EQ(e.measuredAt, utc(2025, 3, 1, 7, 0, 0, 250000));
    // The explanation came in with two keys and goes out with its full set: missing texts are
    // empty, lists are empty, and locale, urgency and status take their defaults. The note
    // likewise gains null for drive and label.
    EXPECT_EQ(dump(e.toJson()),
              R"({"id":"ev1","seq":41,"type":"dtc","origin":"head_unit","simulated":true,"code":"P0301",)"
              R"("baseCode":"P0301","suffix":null,"codeKind":"stored","ecu":"7E0","codeStatus":"active",)"
              R"("rawText":"0301","readings":{"rpm":800},"clearedEventId":null,"measuredAt":"2025-03-01T07:00:00Z",)"
              R"("receivedAt":"2025-03-01T07:00:05Z","explanation":{"definitionId":null,"definitionVersion":null,)"
              R"("code":"P0301","kind":"","urgency":"info","simulated":false,"matchLevel":null,"locale":"en",)"
              R"("translationStatus":"draft","title":"","meaning":"","proves":"","causes":[],"steps":[],)"
              R"("manual":null,"technician":"","originalText":null,"originalLocale":null,"source":null,)"
              R"("reviewedAt":null,"ai":{"state":"served","approved":true,"drive":null,"label":null}},)"
              R"("explainResult":"matched"})");
    // Writing cuts measuredAt to 07:00:00, so the event read back is compared with a copy whose
    // time has been cut the same way.
    CarEvent whole = e;
    whole.measuredAt = utc(2025, 3, 1, 7);
    EXPECT_EQ(CarEvent::fromJson(e.toJson()), whole);
}

TEST(Explanation, DefaultsAndNoteOnlyWhenPresent) {
    // Something other than an object gives no explanation at all, not one filled with defaults.
    EXPECT_FALSE(Explanation::fromJson(j(R"("P0301")")));
    const auto e = Explanation::fromJson(j(R"({"code": "P0301", "ai": {"state": 1}, "reviewedAt": "2024-05-01T00:00:00Z"})"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->locale, "en");
    EXPECT_EQ(e->translationStatus, "draft");
    EXPECT_EQ(e->urgency, "info");
    EXPECT_FALSE(e->ai);  // a state that is not a text is no note
    // reviewedAt is kept as text, so it comes back exactly as it was given.
    EXPECT_EQ(e->reviewedAt, "2024-05-01T00:00:00Z");
    // Without a note the key is left out, whereas other unset fields such as source are written as
    // null.
    EXPECT_FALSE(e->toJson().contains("ai"));
    EXPECT_EQ(Explanation::fromJson(e->toJson()), e);

    // writtenByAi returns a new explanation that carries the note; e itself is const and stays
    // without one.
    const Explanation withNote = e->writtenByAi(AiNote{"can_ask", false, "calm", std::nullopt});
    const rt::Json out = withNote.toJson();
    // This looks at the last key written, which works because the JSON object keeps the order in
    // which keys were added.
    EXPECT_EQ(std::prev(out.end()).key(), "ai");
    EXPECT_EQ(Explanation::fromJson(out), withNote);
}

// Builds a definition whose texts vary while the rest stays fixed. The code is given in lower case
// on purpose of the check further down, which expects "P0420" after reading.
CodeDefinition definitionWith(const char* texts) {
    rt::Json d = j(R"({"id": "d7", "code": "p0420", "kind": "powertrain", "version": 4, "urgency": "high",
        "simulated": true, "originalText": "Catalyst below threshold", "originalLocale": "en",
        "source": {"title": "Manual"}, "reviewedAt": "2024-02-02"})");
    d["text"] = j(texts);
    return CodeDefinition::fromJson(d);
}

TEST(Explanation, BuiltFromACatalogDefinitionWithLanguageFallback) {
    struct Row {
        const char* texts;
        const char* language;
        QString locale, status, title;
    };
    // The asked language is used if it is there, then English, then the first text in document
    // order: with "es" before "ar" and neither "en", Spanish is taken. A text in another language
    // is marked "fallback" even where its own status says "reviewed". A text in the asked language
    // keeps its status, or "draft" if it has none.
    const Row rows[] = {
        {R"({"ar": {"title": "محفز"}, "en": {"title": "Catalyst"}})", "fr", "en", "fallback", "Catalyst"},
        {R"({"ar": {"title": "محفز", "translationStatus": "reviewed"}})", "fr", "ar", "fallback", QString::fromUtf8("محفز")},
        {R"({"fr": {"title": "Catalyseur", "translationStatus": "machine"}, "en": {"title": "Catalyst"}})", "fr", "fr",
         "machine", "Catalyseur"},
        {R"({"fr": {"title": "Catalyseur"}})", "fr", "fr", "draft", "Catalyseur"},
        {R"({"es": {"title": "Catalizador"}, "ar": {"title": "x"}})", "en", "es", "fallback", "Catalizador"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.texts);
        const auto e = Explanation::fromDefinition(definitionWith(r.texts), r.language, QString("variant"));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->locale, r.locale);
        EXPECT_EQ(e->translationStatus, r.status);
        EXPECT_EQ(e->title, r.title);
    }

    // With no text in any language there is nothing to explain, so the caller gets no explanation
    // and has to check for that.
    EXPECT_FALSE(Explanation::fromDefinition(definitionWith("{}"), "en"));

    const auto e = Explanation::fromDefinition(
        definitionWith(R"({"en": {"title": "Catalyst", "meaning": "m", "proves": "p", "causes": ["a"], "steps": ["s"],
                                   "manual": "see book", "technician": "t"}})"),
        "en");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->definitionId, "d7");
    EXPECT_EQ(e->definitionVersion, 4);
    EXPECT_EQ(e->code, "P0420");
    EXPECT_EQ(e->kind, "powertrain");
    EXPECT_EQ(e->urgency, "high");
    EXPECT_TRUE(e->simulated);
    // The match level comes from the optional third argument, which this call leaves out.
    EXPECT_FALSE(e->matchLevel);
    EXPECT_EQ(e->originalText, "Catalyst below threshold");
    EXPECT_EQ(e->source->title, "Manual");
    EXPECT_EQ(e->reviewedAt, "2024-02-02");
    EXPECT_EQ(e->causes, QStringList({"a"}));
    EXPECT_EQ(e->manual, "see book");
    EXPECT_EQ(e->technician, "t");
    EXPECT_FALSE(e->ai);
}

TEST(ExplainResult, ServedNoteGoesOntoTheExplanation) {
    // The outer note is "served", so it replaces the "can_ask" note inside the explanation. The
    // number among the options is dropped.
    const ExplainResult served = ExplainResult::fromJson(j(R"({"result": "matched", "normalizedCode": "P0301",
        "ai": {"state": "served", "approved": true, "label": "AI"},
        "explanation": {"code": "P0301", "ai": {"state": "can_ask"}},
        "suggestion": {"correctedCode": "P0301", "why": "O for 0"}, "options": ["ecu", 2]})"));
    ASSERT_TRUE(served.explanation && served.explanation->ai);
    EXPECT_EQ(served.explanation->ai->state, "served");
    EXPECT_EQ(served.explanation->ai->label, "AI");
    EXPECT_EQ(served.suggestion->correctedCode, "P0301");
    EXPECT_EQ(served.options, QStringList({"ecu"}));
    EXPECT_FALSE(served.offline);

    const ExplainResult waiting = ExplainResult::fromJson(
        j(R"({"ai": {"state": "waiting"}, "explanation": {"ai": {"state": "can_ask"}}})"));
    // An outer note that is still waiting does not replace the inner one, so the explanation keeps
    // "can_ask".
    EXPECT_EQ(waiting.explanation->ai->state, "can_ask");

    // A served note alone does not create an explanation to hold it, and the missing result reads
    // as "no_reference".
    const ExplainResult noExplanation = ExplainResult::fromJson(j(R"({"ai": {"state": "served"}})"));
    EXPECT_FALSE(noExplanation.explanation);
    EXPECT_EQ(noExplanation.result, "no_reference");
    EXPECT_EQ(noExplanation.normalizedCode, "");

    // The corrected code must be text; a number yields no suggestion instead of being converted.
    EXPECT_FALSE(ExplainSuggestion::fromJson(j(R"({"correctedCode": 301})")));

    ExplainResult offline = served;
    offline.offline = true;
    const ExplainResult pending = offline.withAi();
    ExplainResult expected = offline;
    // withAi swaps the result's own note for a waiting one and touches nothing else: the offline
    // flag and the served note inside the explanation both stay.
    expected.ai = AiNote{"waiting", false, std::nullopt, std::nullopt};
    EXPECT_EQ(pending, expected);
}

}  // namespace
