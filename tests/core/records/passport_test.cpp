/*
 * Checks the records around a car's history: service records, reminders, battery and health data,
 * attachments with their extracted text, share links, totals and the car drawing's areas. Most
 * tests parse a small JSON text with j() and then check single fields or the text that dump()
 * gives for the written forms. Others build records in code to exercise ordering, summing and
 * state rules without the parser. The input includes wrong types and gaps, since which entries are
 * dropped, defaulted or converted is part of what is being fixed here.
 */
#include "lib/core/records/car_twin.h"
#include "lib/core/records/passport.h"
#include "tests/core/records/records_test_util.h"

#include <gtest/gtest.h>

namespace {

using records_test::dump;
using records_test::j;
using records_test::utc;
using namespace mer;

TEST(ServiceRecord, EmptyObjectGivesTheDefaults) {
    const ServiceRecord r = ServiceRecord::fromJson(j("{}"));
    // Joining the four strings tests them all at once: the sum is empty only if each part is.
    EXPECT_EQ(r.id + r.vehicleId + r.performedOn + r.title, "");
    EXPECT_EQ(r.category, "other");
    EXPECT_EQ(r.confirmedBy, "owner");
    EXPECT_FALSE(r.byWorkshop());
    EXPECT_TRUE(r.items.empty() && r.fieldSources.empty() && r.corrections.empty());
    EXPECT_FALSE(r.simulated);
    EXPECT_FALSE(r.rev);
    EXPECT_FALSE(r.date());
}

// Halves round away from zero: 12345.5 gives 12346 and -2.5 gives -3. Numeric strings are
// converted first, so "12345.6" gives 12346 as well, while "abc", "NaN" and the boolean true give
// no value instead of 0.
TEST(ServiceRecord, WholeNumbersAreRounded) {
    const std::pair<const char*, std::optional<qint64>> rows[] = {
        {"12345.6", 12346}, {"\"12345.6\"", 12346}, {"12345.5", 12346}, {"-2.5", -3},
        {"12345", 12345},   {"\"abc\"", std::nullopt}, {"\"NaN\"", std::nullopt}, {"true", std::nullopt},
    };
    for (const auto& [value, km] : rows) {
        // The same value goes into two keys, so that odometerKm and rev are held to one rounding
        // rule.
        rt::Json o = rt::Json::object();
        o["odometerKm"] = j(value);
        o["rev"] = j(value);
        const ServiceRecord r = ServiceRecord::fromJson(o);
        EXPECT_EQ(r.odometerKm, km) << value;
        EXPECT_EQ(r.rev, km) << value;
    }
}

// A source that isn't an object, like the 5 for "notes", is dropped, while the empty object for
// "odometerKm" is kept with the origin "manual". The request body sends origin and page; the
// attachment id and confirmation time stay in the local form.
TEST(ServiceRecord, FieldSourcesSendOnlyOriginAndPage) {
    const ServiceRecord r = ServiceRecord::fromJson(j(R"({"title": "Oil change", "performedOn": "2025-03-01",
        "fieldSources": {"title": {"origin": "ocr", "page": 2, "attachmentId": "at1", "confirmedAt": "2025-03-02T08:00:00Z"},
                         "notes": 5, "odometerKm": {}}})"));
    ASSERT_EQ(r.fieldSources.size(), 2u);
    EXPECT_EQ(r.fieldSources[0].first, "title");
    EXPECT_EQ(r.fieldSources[1].second.origin, "manual");
    const std::string body = dump(r.toPutBody());
    EXPECT_EQ(body,
              R"({"performedOn":"2025-03-01","odometerKm":null,"category":"other","title":"Oil change","notes":null,)"
              R"("workshopName":null,"totalAmount":null,"currency":null,"items":[],"attachmentId":null,)"
              R"("fieldSources":{"title":{"origin":"ocr","page":2},"odometerKm":{"origin":"manual"}}})");
    EXPECT_EQ(dump(r.toLocalJson()["fieldSources"]),
              R"({"title":{"origin":"ocr","attachmentId":"at1","page":2,"confirmedAt":"2025-03-02T08:00:00Z"},)"
              R"("odometerKm":{"origin":"manual"}})");
    // performedOn is a calendar day with no zone, so date() gives the start of that day in local
    // time. Comparing with a fixed UTC instant would make the result depend on the machine's time
    // zone.
    EXPECT_EQ(r.date(), rt::localStartOfDay({2025, 3, 1}));
}

// A record with nearly every key set, read from JSON so that the conversions take part. The second
// item lacks a kind and has an unusable amount, one correction holds a change that isn't a list,
// and another has a list where its changes object belongs. The tests below show what is left of
// each.
ServiceRecord fullRecord() {
    return ServiceRecord::fromJson(j(R"({"id": "r1", "vehicleId": "v1", "performedOn": "2025-03-01", "odometerKm": 120500,
        "category": "oil", "title": "Oil change", "notes": "5W-30", "workshopName": "Al Noor", "totalAmount": 45000,
        "currency": "IQD", "items": [{"kind": "labour", "name": "Work", "quantity": 1, "amount": 10000.0},
                                     {"name": "Filter", "quantity": "2", "amount": "x"}],
        "attachmentId": "at1", "confirmedBy": "workshop", "workshopConfirmedAt": "2025-03-01T12:00:00Z",
        "fieldSources": {"totalAmount": {"origin": "ocr", "page": 1}},
        "corrections": [{"at": "2025-03-03T09:00:00Z", "by": "owner", "changes": {"title": ["Oil", "Oil change"], "x": 1}},
                        {"changes": []}],
        "simulated": true, "rev": 4, "deletedAt": null, "unknownKey": 1})"));
}

TEST(ServiceRecord, BodiesHaveTheirKeysInOrder) {
    const ServiceRecord r = fullRecord();
    EXPECT_TRUE(r.byWorkshop());
    // The part that all three written forms share, left without its closing brace so that each
    // check can add its own ending. The amount 10000.0 keeps its decimal form, the quantity "2"
    // becomes the number 2, and the amount "x" becomes null.
    const std::string common =
        R"({"performedOn":"2025-03-01","odometerKm":120500,"category":"oil","title":"Oil change","notes":"5W-30",)"
        R"("workshopName":"Al Noor","totalAmount":45000,"currency":"IQD","items":[{"kind":"labour","name":"Work",)"
        R"("quantity":1,"amount":10000.0},{"kind":"part","name":"Filter","quantity":2,"amount":null}],)"
        R"("attachmentId":"at1","fieldSources":{"totalAmount":{"origin":"ocr","page":1}})";
    EXPECT_EQ(dump(r.toPutBody()), common + "}");
    EXPECT_EQ(dump(r.toPutBody(true)), common + R"(,"allowDuplicate":true})");
    // The local form puts id and vehicleId first, so substr(1) removes the shared part's opening
    // brace before joining. The correction's entry "x" is gone because its value was not a pair,
    // and the second correction stays with nulls and empty changes.
    EXPECT_EQ(dump(r.toLocalJson()),
              R"({"id":"r1","vehicleId":"v1",)" + common.substr(1) +
                  R"(,"confirmedBy":"workshop","workshopConfirmedAt":"2025-03-01T12:00:00Z","corrections":[)"
                  R"({"at":"2025-03-03T09:00:00Z","by":"owner","changes":{"title":["Oil","Oil change"]}},)"
                  R"({"at":null,"by":null,"changes":{}}],"simulated":true,"rev":4,"deletedAt":null})");
}

TEST(ServiceRecord, LocalFormReadsBackEqual) {
    const ServiceRecord r = fullRecord();
    EXPECT_EQ(ServiceRecord::fromJson(r.toLocalJson()), r);
    const ServiceRecord empty = ServiceRecord::fromJson(j("{}"));
    EXPECT_EQ(ServiceRecord::fromJson(empty.toLocalJson()), empty);

    // Sub-second parts are lost when a time is stored, so deletedAt comes back on the whole
    // second. A fractional amount has to survive: 45000.5 must not be rounded the way odometer
    // values are.
    ServiceRecord fine = r;
    fine.deletedAt = utc(2025, 5, 5, 5, 5, 5, 5);
    fine.totalAmount = Num(45000.5);
    const ServiceRecord back = ServiceRecord::fromJson(fine.toLocalJson());
    EXPECT_EQ(back.deletedAt, utc(2025, 5, 5, 5, 5, 5));
    EXPECT_EQ(back.totalAmount, Num(45000.5));
}

// Sets just the fields that ordering looks at, plus an id to recognise the reminder by. Passing no
// days stands for a reminder without a day count.
Reminder reminder(const char* state, std::optional<qint64> days, const char* id) {
    Reminder r;
    r.id = id;
    r.state = state;
    r.remainingDays = days;
    return r;
}

QStringList idsOf(const std::vector<Reminder>& list) {
    QStringList out;
    for (const Reminder& r : list) out << r.id;
    return out;
}

TEST(RemindersInfo, NextAndSortedOrderByStateThenDays) {
    RemindersInfo info;
    // The ids follow the input order, so each expected list shows directly what moved. The large
    // negative day counts on "d" and "e" check that state outranks days: -100 does not lift a
    // no_baseline reminder above an upcoming one.
    info.reminders = {reminder("upcoming", 2, "a"), reminder("overdue", std::nullopt, "b"),
                      reminder("overdue", -3, "c"), reminder("no_baseline", -100, "d"),
                      reminder("paused", -50, "e"), reminder("due_soon", 9, "f")};
    ASSERT_TRUE(info.next());
    // Two reminders are overdue, and next() picks "c" with -3 days over "b" without a count.
    // sorted() lists "b" before "c", so its first entry need not be the one next() returns.
    EXPECT_EQ(info.next()->id, "c");
    EXPECT_EQ(idsOf(info.sorted()), QStringList({"b", "c", "f", "a", "d", "e"}));
    // sorted() works on a copy, so the stored list keeps its order.
    EXPECT_EQ(idsOf(info.reminders), QStringList({"a", "b", "c", "d", "e", "f"}));

    // With equal state and no days on either side, the earlier entry wins, which keeps the choice
    // stable between calls.
    RemindersInfo ties;
    ties.reminders = {reminder("upcoming", std::nullopt, "x"), reminder("upcoming", std::nullopt, "y")};
    EXPECT_EQ(ties.next()->id, "x");

    // Reminders without a baseline are never offered as the next one, even with a day count, so a
    // list that isn't empty can still have no next reminder.
    RemindersInfo none;
    none.reminders = {reminder("no_baseline", 1, "a"), reminder("no_baseline", std::nullopt, "b")};
    EXPECT_FALSE(none.next());
    EXPECT_FALSE(RemindersInfo{}.next());
}

TEST(RemindersInfo, ReadsOdometerPlanAndBasis) {
    // A null plan counts as no plan, and the list entry 4 is skipped because it isn't an object. A
    // reminder without a basis gets the type "owner" and no source.
    const RemindersInfo bare = RemindersInfo::fromJson(j(R"({"plan": null, "data": [{"id": "r"}, 4]})"));
    EXPECT_FALSE(bare.odometerKm || bare.odometerUpdatedAt);
    EXPECT_FALSE(bare.needsOdometer);
    EXPECT_FALSE(bare.hasPlan);
    ASSERT_EQ(bare.reminders.size(), 1u);
    EXPECT_EQ(bare.reminders[0].basis.type, "owner");
    EXPECT_FALSE(bare.reminders[0].basis.source);

    // Whole-number fields follow the same rounding as service records: 1000.4 gives 1000, -20.5
    // gives -21 and the string "30" gives 30. The basis takes its document date from inside the
    // source object, not from its own level.
    const RemindersInfo full = RemindersInfo::fromJson(j(R"({"plan": {"id": 1},
        "odometer": {"km": 1000.4, "updatedAt": "2025-01-01T00:00:00Z", "needsUpdate": true},
        "data": [{"id": "r1", "key": "oil", "title": "Oil", "state": "due_soon", "dueKm": 130000, "dueOn": "2025-06-01",
                  "remainingKm": -20.5, "remainingDays": "30",
                  "basis": {"type": "plan", "source": {"title": "Book", "documentDate": "2020-01-01"},
                            "intervalKm": 10000, "intervalMonths": 12, "lastPerformedOn": "2024-06-01", "lastOdometerKm": 120000}}]})"));
    EXPECT_EQ(full.odometerKm, 1000);
    EXPECT_EQ(full.odometerUpdatedAt, utc(2025, 1, 1));
    EXPECT_TRUE(full.needsOdometer);
    EXPECT_TRUE(full.hasPlan);
    const Reminder& r = full.reminders.at(0);
    EXPECT_EQ(r.remainingKm, -21);
    EXPECT_EQ(r.remainingDays, 30);
    EXPECT_EQ(r.basis.type, "plan");
    EXPECT_EQ(r.basis.source->title, "Book");
    EXPECT_EQ(r.basis.documentDate, "2020-01-01");
    EXPECT_EQ(r.basis.intervalMonths, 12);
    EXPECT_EQ(r.basis.lastOdometerKm, 120000);
}

TEST(BatteryInfo, ReadOnlyWhenApplicableIsTrue) {
    // applicable must be the boolean true. With the string "true" nothing else is read, so even
    // the sohTrend entry is ignored and the result equals a default BatteryInfo.
    EXPECT_EQ(BatteryInfo::fromJson(j(R"({"applicable": "true", "sohTrend": [{"percent": 90}]})")), BatteryInfo{});

    // The trend keeps points with a usable percent: 97 and the string "96" stay, the point without
    // a percent and the one with "x" go, leaving two. Charges have no such condition here, and a
    // charge without an origin gets "manual".
    const BatteryInfo b = BatteryInfo::fromJson(j(R"({"applicable": true,
        "soc": {"percent": 80, "rangeKm": "310.5", "measuredAt": "2025-03-01T07:00:00Z", "origin": "head_unit", "simulated": true},
        "soh": {"percent": 96.5, "method": "bms"},
        "consumption": {"unit": "kWh/100km", "reason": "needs_two_charges_with_odometer", "distanceKm": 0},
        "sohTrend": [{"percent": 97, "method": "bms"}, {"measuredAt": "2025-01-01"}, {"percent": "x"}, {"percent": "96"}],
        "charges": [{"energyAddedKwh": 30.2, "odometerKm": 1500.5}],
        "readings": "none"})"));
    EXPECT_TRUE(b.applicable);
    EXPECT_EQ(b.socPercent, Num(80));
    EXPECT_EQ(b.rangeKm, Num(310.5));
    EXPECT_TRUE(b.socSimulated);
    EXPECT_EQ(b.sohPercent, Num(96.5));
    EXPECT_FALSE(b.sohSimulated);
    EXPECT_EQ(b.consumptionReason, "needs_two_charges_with_odometer");
    // A missing consumption value comes with a reason instead. The distance of 0 is a real reading
    // and must stay distinct from an absent one.
    EXPECT_FALSE(b.consumption);
    EXPECT_EQ(b.consumptionDistanceKm, Num(0));
    ASSERT_EQ(b.sohTrend.size(), 2u);
    EXPECT_EQ(b.sohTrend[1].percent, Num(96));
    ASSERT_EQ(b.charges.size(), 1u);
    EXPECT_EQ(b.charges[0].odometerKm, 1501);
    EXPECT_EQ(b.charges[0].origin, "manual");
    EXPECT_TRUE(b.readings.empty());
}

TEST(VehicleHealth, DropsComponentsWithoutKeyAndDrawsKnownParts) {
    // The component without a key is dropped, so three of four remain, and "brakes" gets the
    // status "unknown". drawable() then leaves out "suspension", which stays in the components
    // list, and keeps the order of the rest.
    const VehicleHealth h = VehicleHealth::fromJson(j(R"({
        "components": [{"key": "suspension", "status": "ok"}, {"status": "bad"}, {"key": "brakes"},
                       {"key": "engine", "evidence": [{"type": "event", "at": "2025-01-01", "ageDays": 3.6}, 1]}],
        "coverage": {"known": 5, "total": "8"}, "indicators": [{"rule": "repeat", "code": "P0301", "occurrences": 3}]})"));
    ASSERT_EQ(h.components.size(), 3u);
    EXPECT_EQ(h.components[1].status, "unknown");
    const auto drawable = h.drawable();
    ASSERT_EQ(drawable.size(), 2u);
    EXPECT_EQ(drawable[0].key, "brakes");
    EXPECT_EQ(drawable[1].key, "engine");
    ASSERT_EQ(drawable[1].evidence.size(), 1u);
    // The age 3.6 is rounded to 4 days, while the date stays as the text that was received.
    EXPECT_EQ(drawable[1].evidence[0].ageDays, 4);
    EXPECT_EQ(drawable[1].evidence[0].at, "2025-01-01");
    EXPECT_EQ(h.coverageKnown, 5);
    EXPECT_EQ(h.coverageTotal, 8);
    EXPECT_EQ(h.indicators.at(0).occurrences, 3);
}

TEST(Attachment, OutcomeFollowsStatusAndAnalysis) {
    struct Row {
        const char* status;
        bool analyzed;
        OcrOutcome outcome;
    };
    // The fileAnalyzed flag matters for the status "analyzed": without it the outcome is unknown.
    // "unreadable" and "sample" hold even with the flag set, and an unfamiliar status such as
    // "queued" falls to unknown instead of failing.
    const Row rows[] = {
        {"analyzed", true, OcrOutcome::analyzed}, {"analyzed", false, OcrOutcome::unknown},
        {"unreadable", true, OcrOutcome::unreadable}, {"not_run", false, OcrOutcome::notRun},
        {"sample", true, OcrOutcome::sample},     {"queued", true, OcrOutcome::unknown},
        {"", false, OcrOutcome::unknown},
    };
    for (const Row& r : rows) {
        Attachment a;
        a.ocrStatus = r.status;
        a.fileAnalyzed = r.analyzed;
        EXPECT_EQ(a.outcome(), r.outcome) << r.status << r.analyzed;
    }
    EXPECT_EQ(toString(OcrOutcome::notRun), "OcrOutcome.notRun");
}

TEST(Attachment, ReadsWhatWasExtracted) {
    // The two lists filter differently. All three codes stay, even the empty object, and a missing
    // raw text is filled from the code. Amounts need a numeric value, so 45000 and "12.5" remain
    // while "abc" and the entry with only a currency are dropped.
    const Attachment a = Attachment::fromJson(j(R"({"id": "at1", "ocrStatus": "analyzed", "fileAnalyzed": true,
        "duplicate": true, "ai": "ai_limit", "extracted": {
            "codes": [{"code": "P0301"}, {}, {"raw": "PO301", "code": "P0301", "suggestion": {"correctedCode": "P0301"},
                      "offset": 12, "page": 1.4}],
            "amounts": [{"amount": 45000, "currency": "IQD"}, {"amount": "abc"}, {"currency": "USD"}, {"amount": "12.5"}],
            "dates": ["2025-03-01", 5], "odometerKm": "120500"}})"));
    EXPECT_EQ(a.kind, "photo");
    EXPECT_EQ(a.outcome(), OcrOutcome::analyzed);
    ASSERT_TRUE(a.extracted);
    const Extracted& x = *a.extracted;
    ASSERT_EQ(x.codes.size(), 3u);
    EXPECT_EQ(x.codes[0].raw, "P0301");
    EXPECT_EQ(x.codes[0].code, "P0301");
    EXPECT_EQ(x.codes[1].raw + x.codes[1].code, "");
    EXPECT_EQ(x.codes[2].raw, "PO301");
    EXPECT_EQ(x.codes[2].page, 1);
    ASSERT_EQ(x.amounts.size(), 2u);
    EXPECT_EQ(x.amounts[1].amount, Num(12.5));
    EXPECT_EQ(x.dates, QStringList({"2025-03-01"}));
    EXPECT_EQ(x.odometerKm, 120500);
    // An empty list in place of the extracted object means nothing was extracted, which differs
    // from an object with empty lists.
    EXPECT_FALSE(Attachment::fromJson(j(R"({"extracted": []})")).extracted);
}

TEST(ConfirmCodesPayload, SendsChosenCodesTrimmedAndUpperCased) {
    ExtractedCode plain;
    plain.raw = " p0301 ";
    plain.code = " p0301 ";
    plain.page = 2;
    ExtractedCode suggested;
    suggested.raw = "PO420";
    suggested.code = "PO420";
    suggested.suggestion = ExplainSuggestion{"p0420"};
    suggested.offset = 40;
    ExtractedCode blank;
    blank.code = "   ";
    // The first flag selects a code and the second asks for its suggested correction. The
    // suggested code appears with the second flag both on and off, giving P0420 and PO420, to show
    // that the correction is applied only on request.
    std::vector<CodeChoice> choices = {
        {plain, true, false},     {suggested, true, true}, {suggested, true, false},
        {blank, true, false},     {plain, false, false},   {plain, true, true},  // no suggestion: its own code
    };
    // Four of the six choices are sent: the blank code and the unselected one are left out.
    // Trimming and upper-casing touch the code alone; raw keeps its spaces, so the text as it was
    // read goes along with it.
    EXPECT_EQ(dump(confirmCodesPayload(choices)),
              R"([{"code":"P0301","raw":" p0301 ","page":2,"offset":null},)"
              R"({"code":"P0420","raw":"PO420","page":null,"offset":40},)"
              R"({"code":"PO420","raw":"PO420","page":null,"offset":40},)"
              R"({"code":"P0301","raw":" p0301 ","page":2,"offset":null}])");
    // Asking for the suggestion does not select a code, so both choices drop out and the result is
    // an empty list rather than null.
    EXPECT_EQ(dump(confirmCodesPayload({{blank, true, false}, {plain, false, true}})), "[]");
}

TEST(ShareLink, StateAtATime) {
    const rt::Instant now = utc(2025, 3, 1, 12);
    struct Row {
        const char* json;
        const char* state;
    };
    // Revocation wins over an active flag and a later expiry. The expiry instant itself counts as
    // expired: at 12:00:00 a link expiring at 12:00:00 is over, and one expiring at 12:00:01 is
    // still active. Without the boolean true in active, the link reads as expired even if its
    // expiry lies ahead.
    const Row rows[] = {
        {R"({"revokedAt": "2025-02-01T00:00:00Z", "active": true, "expiresAt": "2026-01-01T00:00:00Z"})", "revoked"},
        {R"({"active": false})", "expired"},
        {R"({"active": true})", "active"},
        {R"({"active": true, "expiresAt": "2025-03-01T12:00:00Z"})", "expired"},
        {R"({"active": true, "expiresAt": "2025-03-01T12:00:01Z"})", "active"},
        {R"({"active": "true", "expiresAt": "2025-03-02T00:00:00Z"})", "expired"},
    };
    for (const Row& r : rows) EXPECT_EQ(ShareLink::fromJson(j(r.json)).stateAt(now), r.state) << r.json;
    // The access count uses the rounding of other whole numbers, so 2.5 gives 3, and a missing
    // locale gives "en".
    const ShareLink l = ShareLink::fromJson(j(R"({"id": 3, "accessCount": 2.5, "url": "https://example.invalid/s/3"})"));
    EXPECT_EQ(l.id, "3");
    EXPECT_EQ(l.locale, "en");
    EXPECT_EQ(l.accessCount, 3);
}

TEST(TotalsByCurrency, SumsPerCurrencyAndKeepsWholeSumsWhole) {
    auto record = [](std::optional<Num> amount, std::optional<QString> currency, bool deleted = false) {
        ServiceRecord r;
        r.totalAmount = amount;
        r.currency = currency;
        if (deleted) r.deletedAt = utc(2025, 1, 1);
        return r;
    };
    // Records that are deleted, have no amount, or have a missing or empty currency don't count,
    // which leaves 100 + 25 = 125 for IQD. Currencies come out in order of first appearance and
    // are compared by exact case, so "iqd" forms its own group.
    const auto totals = totalsByCurrency({record(Num(100), "IQD"), record(Num(50.5), "USD"),
                                          record(Num(20), "IQD", true), record(Num(30), std::nullopt),
                                          record(Num(7), ""), record(std::nullopt, "IQD"), record(Num(25), "IQD"),
                                          record(Num(1), "iqd")});
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].first, "IQD");
    EXPECT_EQ(totals[0].second, Num(125));
    // Compares the text as well, because a sum of whole amounts must print as "125" and not in a
    // decimal form.
    EXPECT_EQ(totals[0].second.toString(), "125");
    EXPECT_EQ(totals[1].first, "USD");
    EXPECT_EQ(totals[1].second, Num(50.5));
    EXPECT_EQ(totals[2].first, "iqd");

    // One fractional amount makes the whole sum fractional without losing digits: 100 + 0.25 gives
    // 100.25.
    const auto mixed = totalsByCurrency({record(Num(100), "USD"), record(Num(0.25), "USD")});
    EXPECT_EQ(mixed.at(0).second, Num(100.25));
    EXPECT_TRUE(totalsByCurrency({}).empty());
}

TEST(PassportAnswers, WebHandoffAndAssistantAnswer) {
    // An expiry that can't be parsed is left unset, and the address is still usable.
    const WebHandoff h = WebHandoff::fromJson(j(R"({"url": "https://example.invalid/h", "expiresAt": "bad"})"));
    EXPECT_EQ(h.url, "https://example.invalid/h");
    EXPECT_FALSE(h.expiresAt);

    // The citation "x" is skipped because it isn't an object, while the empty object stays as a
    // citation with empty fields. The first one's amount is read as a number and its simulated
    // flag is kept.
    const AssistantAnswer a = AssistantAnswer::fromJson(j(R"({"answer": "Change the oil.", "engine": "small",
        "citations": [{"type": "record", "id": "r1", "label": "Oil", "amount": 45000, "currency": "IQD", "simulated": true},
                      "x", {}]})"));
    EXPECT_EQ(a.locale, "en");
    ASSERT_EQ(a.citations.size(), 2u);
    EXPECT_EQ(a.citations[0].amount, Num(45000));
    EXPECT_TRUE(a.citations[0].simulated);
    EXPECT_EQ(a.citations[1].type, "");
}

// The car twin's areas: the one table of rectangles and the areas a health
// view gets, in the view's order and then the table's.
mer::ComponentState twinComponent(const char* key) {
    mer::ComponentState c;
    c.key = QString::fromLatin1(key);
    return c;
}

TEST(CarTwin, TheRectanglesOfEachComponent) {
    using mer::TwinRect;
    // A key may own several rectangles: tires and brakes have four each, the other drawn parts
    // one. The right-hand ones mirror the left across the middle, as with 0.07 to 0.20 and 0.80 to
    // 0.93. "wipers" and the empty key give an empty list, not an error.
    const struct {
        const char* key;
        std::vector<TwinRect> rects;
    } table[] = {
        {"engine", {{0.36, 0.07, 0.64, 0.19}}},
        {"battery_12v", {{0.66, 0.06, 0.79, 0.14}}},
        {"transmission", {{0.40, 0.21, 0.60, 0.31}}},
        {"cabin", {{0.33, 0.36, 0.67, 0.56}}},
        {"traction_battery", {{0.34, 0.60, 0.66, 0.80}}},
        {"charging", {{0.66, 0.86, 0.79, 0.94}}},
        {"tires", {{0.07, 0.15, 0.20, 0.31}, {0.80, 0.15, 0.93, 0.31}, {0.07, 0.69, 0.20, 0.85}, {0.80, 0.69, 0.93, 0.85}}},
        {"brakes", {{0.21, 0.17, 0.32, 0.29}, {0.68, 0.17, 0.79, 0.29}, {0.21, 0.71, 0.32, 0.83}, {0.68, 0.71, 0.79, 0.83}}},
        {"wipers", {}},
        {"", {}},
    };
    for (const auto& row : table) EXPECT_EQ(mer::twinRects(QString::fromLatin1(row.key)), row.rects) << row.key;
}

TEST(CarTwin, AreasFollowTheViewsOrderAndSkipWhatIsNotDrawn) {
    mer::VehicleHealth h;
    // Each component adds one hotspot per rectangle: cabin 1, wipers 0, tires 4 and engine 1,
    // which makes 6. The components are deliberately not in the table's order, so the check shows
    // that the view's order decides.
    h.components = {twinComponent("cabin"), twinComponent("wipers"), twinComponent("tires"), twinComponent("engine")};
    const std::vector<mer::TwinHotspot> spots = mer::twinHotspots(h);
    ASSERT_EQ(spots.size(), 6u);
    QStringList keys;
    for (const auto& s : spots) keys << s.component.key;
    EXPECT_EQ(keys, QStringList({"cabin", "tires", "tires", "tires", "tires", "engine"}));
    // Index 2 is the second tires area, after the cabin and the first tire, so this ties the order
    // within one component to the order of its rectangles.
    EXPECT_EQ(spots[2].rect, (mer::TwinRect{0.80, 0.15, 0.93, 0.31}));

    h.components = {twinComponent("wipers")};
    EXPECT_TRUE(mer::twinHotspots(h).empty());
}

}  // namespace
