// Readers meet hostile input: every field of a well-formed sample replaced by
// each kind of wrong value, random documents, truncated text and deep
// nesting. No reader may crash or raise anything but the format error its
// record documents; every record read must write out as valid JSON.
#include "lib/core/records/app_control.h"
#include "lib/core/records/car_events.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/base/format_error.h"
#include "lib/core/records/garage.h"
#include "lib/core/records/passport.h"
#include "lib/core/records/vehicle_facts.h"
#include "tests/core/records/records_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using records_test::j;
using namespace mer;

// Reads a document and uses every writer and derived value of the record.
// Answers false when the reader refused the document with a FormatError.
using Exercise = std::function<void(const rt::Json&)>;

// One row of the table the tests loop over. The sample must be a JSON object that parses, as j
// runs on it outside runGuarded, and must hold more than three values, since the field test
// asserts that.
struct Reader {
    const char* name;
    const char* sample;
    // Called many times with different documents. The lambdas in the table capture nothing, so one
    // call leaves nothing behind in them for the next.
    Exercise exercise;
    // Left at false, a FormatError is itself a failure in runGuarded: such a reader has to cope
    // with wrong values by defaults or by leaving parts out.
    bool mayRefuse = false;  // a FormatError is part of its contract
};

// A writer's output must print as JSON. A NaN put straight into a decoded
// value (the parser never makes one) may be copied through by records that
// keep raw JSON; printing then refuses it with a clear error, never garbage.
void checkDump(const rt::Json& v) {
    // The printed text is thrown away; what counts is that printing succeeds.
    try {
        (void)rt::dumpJson(v);
    } catch (const rt::JsonError& e) {
        // Any other code goes on to the caller. Swallowing it here would hide a writer whose
        // output cannot be printed for a different reason.
        if (e.code() != "unencodable") throw;
    }
}

// Each call builds the table anew, so the random test fetches it once before its loop. The order
// matters in one place: the truncation test takes the catalog bundle as readers()[4], so a row
// inserted above it would make that check use another sample.
std::vector<Reader> readers() {
    return {
        {"Vehicle",
         R"({"id": "v1", "variantId": "va", "unknownVariant": {"makeText": "A", "modelText": "B", "year": 1999},
             "variantSnapshot": {"archived": true, "make": {"en": "Kia"}, "model": {"en": "Rio"}, "trim": {"en": "LX"},
                                 "yearFrom": 2017, "yearTo": 2020, "powertrain": "ice", "market": "IQ"},
             "nickname": "n", "vin": "v", "odometerKm": 5, "odometerUpdatedAt": "2025-01-01T00:00:00Z",
             "usageCountry": "IQ", "createdAt": "2025-01-01", "updatedAt": "2025-01-01T00:00:00+03:00",
             "provider": {"key": "manual", "status": "ok", "lastContactAt": "2025-01-01T00:00:00Z",
                          "lastReadingAt": "2025-01-01T00:00:00Z"},
             "photo": {"sha256": "ab"}, "_dirty": true, "shared": true, "ownerName": "o"})",
         [](const rt::Json& v) {
             const Vehicle x = Vehicle::fromJson(v);
             checkDump(x.toLocalJson());
             checkDump(x.toPutBody());
             // Compares the record after one write and read with the record after two. The first
             // reading x is not compared, so a damaged document may still be tidied by the first
             // trip; from then on storing must change nothing.
             EXPECT_EQ(Vehicle::fromJson(x.toLocalJson()), Vehicle::fromJson(Vehicle::fromJson(x.toLocalJson()).toLocalJson()));
         }},
        {"UserInfo", R"({"id": "u", "isGuest": false, "email": "e", "name": "n", "phone": "p",
                         "shop": {"id": 3, "name": "s", "type": "parts", "status": "verified", "role": "owner", "may": ["a", 1]}})",
         [](const rt::Json& v) { checkDump(UserInfo::fromJson(v).toJson()); }, true},
        {"LinkedDevice", R"({"id": "d", "platform": "car_x", "lastSeenAt": "2025-01-01T00:00:00Z", "current": true})",
         [](const rt::Json& v) { (void)LinkedDevice::fromJson(v).isCarScreen(); }},
        {"VehicleMembers",
         R"({"members": [{"userId": 1, "role": "r", "name": "n", "you": true, "since": "2025-01-01"}], "canManage": true, "max": 3})",
         [](const rt::Json& v) { (void)VehicleMembers::fromJson(v); }},
        {"CatalogBundle",
         R"({"revision": 1, "schemaVersion": 1, "capabilityKeys": ["a"], "markets": [{"code": "IQ", "names": {"en": "Iraq"}}],
             "makes": [{"id": "mk", "names": {"en": "M"}, "aliases": ["m"]}],
             "models": [{"id": "mo", "makeId": "mk", "family": {"en": "f"}, "names": {"en": "n"}, "aliases": ["a"],
                         "description": {"en": "d"}, "imageAssetId": "i", "bodyStyle": "suv"}],
             "variants": [{"id": "va", "modelId": "mo", "yearFrom": 1, "yearTo": 2, "trim": {"en": "t"}, "powertrain": "ice",
                           "market": "IQ", "infotainment": {"system": "s", "version": "v"},
                           "capabilities": [{"key": "k", "status": "s", "reason": {"en": "r"}, "verifiedAt": "d",
                                             "source": {"title": "t", "version": "v", "url": "u"}}],
                           "screenAccess": [{"type": "t", "status": "s", "note": {"en": "n"}, "verifiedAt": "d"}],
                           "themeIds": ["th"]}],
             "codeDefinitions": [{"id": "d", "code": "p1", "kind": "k", "scope": {"makeId": "mk", "modelId": "mo",
                                  "variantId": "va", "powertrains": ["ice"], "ecu": "e"}, "version": 2, "reviewedAt": "r",
                                  "urgency": "u", "simulated": true, "originalText": "o", "originalLocale": "en",
                                  "source": {"title": "t"}, "text": {"en": {"title": "t", "meaning": "m", "proves": "p",
                                  "causes": ["c"], "steps": ["s"], "manual": "m", "technician": "t", "translationStatus": "s"}},
                                  "services": ["s"]}],
             "themes": [{"id": "th", "isDefault": true, "names": {"en": "T"}, "highContrast": true, "backgroundAssetId": "b",
                         "sounds": {"tap": "t"}, "cardOrder": ["a"], "appliesTo": ["phone"], "shape": "cut",
                         "pattern": "waves", "motion": "calm",
                         "light": {"background": "#000000", "text": "#000000", "action": "#000000", "onAction": "#000000",
                                   "accentSurface": "#000000", "onAccentSurface": "#000000", "divider": "#000000"},
                         "dark": {"background": "#FFFFFF", "text": "#FFFFFF", "action": "#FFFFFF", "onAction": "#FFFFFF",
                                  "accentSurface": "#FFFFFF", "onAccentSurface": "#FFFFFF", "divider": "#FFFFFF"}}]})",
         [](const rt::Json& v) {
             // The ids asked for below are those of the sample. When the replaced value is one of
             // these ids or a whole list, the lookups have nothing to find, so the same lines
             // exercise hits and misses.
             const CatalogBundle b = CatalogBundle::fromJson(v);
             // The pointer goes to themesFor without a check, so that call is exercised with a
             // variant and without one.
             const Variant* va = b.variant("va");
             (void)b.make("mk");
             (void)b.modelsOf("mk");
             (void)b.variantsOf("mo");
             (void)b.marketOf("IQ");
             (void)b.themesFor(va, "phone");
             (void)b.defaultTheme();
             // The sample has its text in "en" alone, so asking for "fr" takes the path for a
             // language the definition lacks. The result is optional and is printed just when
             // there is one.
             if (const CodeDefinition* d = b.definition("d")) {
                 if (auto e = Explanation::fromDefinition(*d, "fr")) checkDump(e->toJson());
             }
             // The snapshot is built from the catalog by variant id and may be absent, so it is
             // tested before its writer runs.
             if (auto s = VariantSnapshot::fromCatalog(b, "va")) checkDump(s->toJson());
         }},
        {"CatalogManifest",
         R"({"revision": 1, "schemaVersion": 1, "minClientContract": 1, "bundle": {"url": "u", "sha256": "AB"},
             "assets": [{"id": "a", "url": "u", "sha256": "s", "mime": "m", "kind": "cars"}]})",
         [](const rt::Json& v) { (void)CatalogManifest::fromJson(v).asset("a"); }},
        {"CarEvent",
         R"({"id": "e", "seq": 1, "type": "dtc", "origin": "o", "simulated": true, "code": "c", "baseCode": "b",
             "suffix": "s", "codeKind": "k", "ecu": "e", "codeStatus": "s", "rawText": "r", "readings": {"rpm": 800},
             "clearedEventId": "c", "measuredAt": "2025-01-01T00:00:00Z", "receivedAt": "2025-01-01T00:00:00Z",
             "explanation": {"code": "c", "ai": {"state": "served"}, "causes": ["a"], "source": {"title": "t"}},
             "explainResult": "matched"})",
         [](const rt::Json& v) {
             const CarEvent e = CarEvent::fromJson(v);
             checkDump(e.toJson());
             (void)e.reading("rpm");
             (void)e.isAlert();
         }},
        {"LogEntry",
         R"({"id": "l", "vehicleId": "v", "type": "note", "occurredAt": "2025-01-01T00:00:00Z", "title": "t", "body": "b",
             "code": "c", "codeKind": "k", "eventId": "e", "definitionId": "d", "definitionVersion": 1, "origin": "o",
             "simulated": true, "deviceId": "d", "createdAt": "2025-01-01", "updatedAt": "2025-01-01",
             "deletedAt": "2025-01-01", "rev": 3})",
         [](const rt::Json& v) {
             const LogEntry e = LogEntry::fromJson(v);
             // The stored form and the request body come from separate writers, so each is
             // printed: one succeeding says nothing about the other.
             checkDump(e.toLocalJson());
             checkDump(e.toPutBody());
         }},
        {"ExplainResult",
         R"({"result": "matched", "normalizedCode": "n", "baseCode": "b", "suffix": "s", "needsField": "ecu",
             "suggestion": {"correctedCode": "c"}, "explanation": {"code": "c"}, "options": ["a"],
             "ai": {"state": "served", "approved": true, "drive": "d", "label": "l"}})",
         [](const rt::Json& v) {
             // withAi runs on the freshly read result, so a damaged ai or explanation part reaches
             // that step too, and the explanation is checked as it stands afterwards.
             const ExplainResult r = ExplainResult::fromJson(v).withAi();
             if (r.explanation) checkDump(r.explanation->toJson());
         }},
        {"VinFacts",
         R"({"found": true, "make": "m", "model": "m", "trim": "t", "body": "b", "fuel": "f", "drive": "d",
             "plantCountry": "p", "sent": "s", "year": 2019, "cylinders": 4, "litres": 1.6, "years": [2019],
             "checkDigit": true, "differs": ["make"]})",
         [](const rt::Json& v) { (void)VinFacts::fromJson(v); }},
        {"RecallList",
         R"({"make": "m", "model": "m", "year": 2019, "known": true, "data": [{"campaign": "c", "date": "d",
             "component": "c", "summary": "s", "consequence": "c", "remedy": "r", "park": true}]})",
         [](const rt::Json& v) { (void)RecallList::fromJson(v); }, true},
        {"IdeaList",
         R"({"canVote": true, "data": [{"id": 1, "votes": 2, "text": "t", "status": "s", "answer": "a", "voted": true}]})",
         [](const rt::Json& v) { (void)IdeaList::fromJson(v); }, true},
        {"ServiceRecord",
         R"({"id": "r", "vehicleId": "v", "performedOn": "2025-01-01", "odometerKm": 1, "category": "c", "title": "t",
             "notes": "n", "workshopName": "w", "totalAmount": 1.5, "currency": "IQD",
             "items": [{"kind": "k", "name": "n", "quantity": 1, "amount": 2}], "attachmentId": "a",
             "confirmedBy": "workshop", "workshopConfirmedAt": "2025-01-01T00:00:00Z",
             "fieldSources": {"title": {"origin": "ocr", "attachmentId": "a", "page": 1, "confirmedAt": "2025-01-01"}},
             "corrections": [{"at": "2025-01-01", "by": "b", "changes": {"title": ["a", "b"]}}],
             "simulated": true, "rev": 2, "deletedAt": "2025-01-01"})",
         [](const rt::Json& v) {
             // The record is passed to totalsByCurrency twice below, so that two amounts of one
             // currency meet: the sample hands in 1.5 IQD two times. With 1e308 as the amount, a
             // sum of two lies beyond the largest double, about 1.8e308.
             const ServiceRecord r = ServiceRecord::fromJson(v);
             checkDump(r.toPutBody(true));
             checkDump(r.toLocalJson());
             (void)r.date();
             (void)totalsByCurrency({r, r});
             // What was stored as text reads back to the same text.
             std::string text;
             // checkDump keeps no text, and the round trip below needs it, so the same tolerance
             // for "unencodable" is written out again here.
             try {
                 text = rt::dumpJson(r.toLocalJson());
             } catch (const rt::JsonError& e) {
                 if (e.code() != "unencodable") throw;
                 // Without a text there is nothing to read back, so the round trip is left out for
                 // this document.
                 return;
             }
             const rt::Json stored = rt::parseJson(text);
             // The comparison is between printed texts, so a field that is lost, added or changed
             // in type by reading and writing again shows up as a difference.
             EXPECT_EQ(rt::dumpJson(ServiceRecord::fromJson(stored).toLocalJson()), rt::dumpJson(stored));
         }},
        {"RemindersInfo",
         R"({"data": [{"id": "i", "key": "k", "title": "t", "state": "overdue", "dueKm": 1, "dueOn": "d", "remainingKm": 1,
             "remainingDays": 1, "basis": {"type": "plan", "source": {"title": "t", "documentDate": "d"}, "intervalKm": 1,
             "intervalMonths": 1, "lastPerformedOn": "l", "lastOdometerKm": 1}}],
             "odometer": {"km": 1, "updatedAt": "2025-01-01", "needsUpdate": true}, "plan": {}})",
         [](const rt::Json& v) {
             // next and sorted run on reminders whose due values may be missing or of another
             // type, so picking and ordering are exercised as well as reading.
             const RemindersInfo r = RemindersInfo::fromJson(v);
             (void)r.next();
             (void)r.sorted();
         }},
        {"BatteryInfo",
         R"({"applicable": true, "soc": {"percent": 1, "rangeKm": 1, "measuredAt": "2025-01-01", "origin": "o", "simulated": true},
             "soh": {"percent": 1, "measuredAt": "2025-01-01", "method": "m", "origin": "o", "simulated": true},
             "sohTrend": [{"percent": 1, "measuredAt": "2025-01-01", "method": "m"}],
             "consumption": {"unit": "u", "value": 1, "reason": "r", "from": "2025-01-01", "to": "2025-01-01",
                             "distanceKm": 1, "energyKwh": 1},
             "charges": [{"measuredAt": "2025-01-01", "socPercent": 1, "sohPercent": 1, "energyAddedKwh": 1,
                          "odometerKm": 1, "origin": "o", "simulated": true}], "readings": [{}]})",
         [](const rt::Json& v) { (void)BatteryInfo::fromJson(v); }},
        {"VehicleHealth",
         R"({"components": [{"key": "engine", "status": "ok", "evidence": [{"type": "t", "id": "i", "title": "t", "at": "a",
             "origin": "o", "simulated": true, "ageDays": 1}]}], "coverage": {"known": 1, "total": 2},
             "indicators": [{"rule": "r", "code": "c", "occurrences": 1, "from": "f", "to": "t", "simulated": true}]})",
         [](const rt::Json& v) { (void)VehicleHealth::fromJson(v).drawable(); }},
        {"Attachment",
         R"({"id": "a", "kind": "invoice", "originalName": "o", "ocrStatus": "analyzed", "ocrEngine": "e",
             "fileAnalyzed": true, "simulated": true, "duplicate": true, "ai": "read",
             "extracted": {"codes": [{"raw": "r", "code": "c", "suggestion": {"correctedCode": "c"}, "offset": 1, "page": 1}],
                           "amounts": [{"amount": 1, "currency": "IQD"}], "dates": ["d"], "odometerKm": 1}})",
         [](const rt::Json& v) {
             const Attachment a = Attachment::fromJson(v);
             (void)toString(a.outcome());
             if (a.extracted) {
                 std::vector<CodeChoice> choices;
                 // Each extracted code is passed on with both flags set, so codes with damaged
                 // parts reach the payload writer too. With no codes the payload is built from an
                 // empty list.
                 for (const ExtractedCode& c : a.extracted->codes) choices.push_back({c, true, true});
                 checkDump(confirmCodesPayload(choices));
             }
         }},
        {"ShareLink",
         R"({"id": "s", "locale": "ar", "expiresAt": "2025-01-01", "revokedAt": "2025-01-01", "accessCount": 1,
             "active": true, "url": "u"})",
         [](const rt::Json& v) { (void)ShareLink::fromJson(v).stateAt(rt::Instant{}); }},
        {"AssistantAnswer",
         R"({"locale": "ar", "engine": "e", "answer": "a", "citations": [{"type": "t", "id": "i", "attachmentId": "a",
             "label": "l", "at": "a", "amount": 1, "currency": "c", "simulated": true}]})",
         [](const rt::Json& v) {
             (void)AssistantAnswer::fromJson(v);
             (void)WebHandoff::fromJson(v);
         }},
        {"AppControl",
         R"({"off": ["a"], "order": ["b", "a"], "min": {"android": "1.2.3", "ios": "1.2.3"},
             "store": {"android": "https://a", "ios": "https://b"}})",
         [](const rt::Json& v) {
             // The sample's order names b before a and does not mention c, so the sort meets
             // ranked and unranked entries. The function passed in returns each element itself as
             // the key.
             const AppControl c = AppControl::fromJson(v);
             (void)c.isOff("main-a");
             (void)c.sorted(QStringList{"a", "b", "c"}, [](const QString& s) { return s; });
         },
         true},
    };
}

// Gives an array nested to the given depth, 2 giving [[]]. It goes through parseJson, so the depth
// has to stay within the parser's bound, or building the list of wrong values would already fail.
rt::Json deepArray(int depth) {
    std::string text(std::size_t(depth), '[');
    text.append(std::size_t(depth), ']');
    return rt::parseJson(text);
}

// The values put in place of each field. They cover each JSON type, the edges of the integer types
// (the largest quint64 does not fit a qint64), texts that merely look like numbers or dates, such
// as month 13 and day 45, and containers where a plain value is expected. A new entry is
// multiplied by each path of each sample, so it lengthens the run noticeably.
std::vector<rt::Json> wrongValues() {
    return {rt::Json(),
            true,
            false,
            0,
            -1,
            rt::Json(std::numeric_limits<qint64>::min()),
            rt::Json(std::numeric_limits<quint64>::max()),
            -1.5,
            1e308,
            rt::Json(std::numeric_limits<double>::quiet_NaN()),
            "",
            "   ",
            "x",
            "NaN",
            "-Infinity",
            "99999999999999999999999",
            "2025-13-45T99:99:99Z",
            "#FFFFFF",
            u8"\u0000\uFFFF\U0001F600",
            rt::Json::array(),
            rt::Json::object(),
            j(R"([null, 1, "a", [], {}, {"id": 3}])"),
            j(R"({"a": {"b": [1, {"c": null}]}})"),
            deepArray(400)};
}

// Every path to a value in the sample (objects and arrays alike).
void collectPaths(const rt::Json& v, const rt::Json::json_pointer& at, std::vector<rt::Json::json_pointer>& out) {
    // A container's own path is added before those of its contents, so {"a": [1]} gives /a and
    // then /a/0. The root is not added: callers can therefore take the parent of each path, and
    // the whole document is replaced in a separate step.
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            out.push_back(at / it.key());
            collectPaths(it.value(), at / it.key(), out);
        }
    } else if (v.is_array()) {
        // Elements are addressed by index, so a list of objects yields paths such as
        // /members/0/userId.
        for (std::size_t i = 0; i < v.size(); ++i) {
            out.push_back(at / i);
            collectPaths(v[i], at / i, out);
        }
    }
}

// Runs one reader on one document and turns an exception into a test failure that names the reader
// and the place. The failures are not fatal, so one bad field does not stop the remaining
// documents.
void runGuarded(const Reader& r, const rt::Json& doc, const std::string& where) {
    try {
        r.exercise(doc);
    } catch (const FormatError&) {
        // Handlers are tried in order, so the format error has its own branch ahead of the general
        // one; the other way round, a FormatError derived from std::exception would be reported
        // even for readers that may refuse.
        if (!r.mayRefuse) ADD_FAILURE() << r.name << " raised a format error at " << where;
    } catch (const std::exception& e) {
        ADD_FAILURE() << r.name << " raised " << e.what() << " at " << where;
    }
}

TEST(RecordReaders, SurviveAWrongValueInEveryField) {
    const std::vector<rt::Json> wrong = wrongValues();
    for (const Reader& r : readers()) {
        const rt::Json sample = j(r.sample);
        // The unchanged sample goes first, so trouble with the sample itself is reported under its
        // own label and not blamed on a replaced field.
        runGuarded(r, sample, "the sample");
        std::vector<rt::Json::json_pointer> paths;
        collectPaths(sample, rt::Json::json_pointer(), paths);
        // Guards against a sample that shrank or became a plain value: the loops below would then
        // run over next to nothing and still pass.
        ASSERT_GT(paths.size(), 3u) << r.name;
        for (const auto& path : paths) {
            for (const rt::Json& w : wrong) {
                // A fresh copy for each wrong value keeps the damage to one place at a time, so
                // the path in the message points at the cause.
                rt::Json doc = sample;
                // The path was collected from this same sample, so it exists. If it names a
                // container, everything inside goes with it.
                doc[path] = w;
                runGuarded(r, doc, path.to_string());
            }
            rt::Json without = sample;
            // Leaving a value out is a different case from setting it to null. In an object the
            // named member is removed; in an array it is the first element, whichever index the
            // path ends in. Both branches give an iterator, as the conditional needs one common
            // type.
            without[path.parent_pointer()].erase(without[path.parent_pointer()].is_object()
                                                     ? without[path.parent_pointer()].find(path.back())
                                                     : without[path.parent_pointer()].begin());
            runGuarded(r, without, "without " + path.to_string());
        }
        // The root has no path in the list, so null, numbers, texts and arrays as the entire
        // document are tried here.
        for (const rt::Json& w : wrong) runGuarded(r, w, "a whole document of the wrong kind");
    }
}

// A random JSON value of bounded size, biased to the keys records read.
rt::Json randomValue(std::mt19937& rng, int depth) {
    // Used both as member names and, in case 4, as text values, so that random objects hit fields
    // that readers look at.
    static const char* const kKeys[] = {"id", "data", "text", "code", "names", "en", "ar", "light", "dark",
                                        "makes", "variants", "themes", "items", "fieldSources", "odometer",
                                        "applicable", "members", "userId", "off", "order", "min", "store",
                                        "explanation", "ai", "state", "readings", "photo", "shop", "may"};
    // Kinds 7 and 8 are the containers. Beyond depth 3 just the seven plain kinds are drawn, which
    // ends the recursion: starting from 0, at most four containers are nested.
    const int kind = int(rng() % (depth > 3 ? 7 : 9));
    switch (kind) {
    case 0: return rt::Json();
    case 1: return rng() % 2 == 0;
    // The cast comes before the subtraction, so the result is signed and runs from -2000 to 1999.
    case 2: return qint64(rng() % 4000) - 2000;
    // Dividing by 7 gives mostly fractions that have no exact double, up to about 14285.57.
    case 3: return double(rng() % 100000) / 7.0;
    case 4: return std::string(kKeys[rng() % std::size(kKeys)]);
    // The day runs from 01 to 09, so the text is a valid timestamp and exercises the paths beyond
    // a failed parse.
    case 5: return "2025-03-0" + std::to_string(rng() % 9 + 1) + "T10:00:00Z";
    // Adding 100000 keeps the number at six digits, which gives the text the shape of a colour.
    case 6: return "#" + std::to_string(100000 + rng() % 900000);
    case 7: {
        rt::Json a = rt::Json::array();
        for (int i = int(rng() % 4); i > 0; --i) a.push_back(randomValue(rng, depth + 1));
        return a;
    }
    default: {
        rt::Json o = rt::Json::object();
        // Up to five members, fewer when a key is drawn twice, since the later value replaces the
        // earlier. The value is drawn before the key, as C++17 evaluates the right side of an
        // assignment first.
        for (int i = int(rng() % 6); i > 0; --i) o[kKeys[rng() % std::size(kKeys)]] = randomValue(rng, depth + 1);
        return o;
    }
    }
}

TEST(RecordReaders, SurviveRandomDocuments) {
    // The seed is fixed and the sequence of mt19937 is set by the standard, so a run can be
    // repeated. The generator carries on from one document to the next, so document n is reached
    // by producing those before it; adding or removing a draw changes the ones after it.
    std::mt19937 rng(20250301);
    const auto all = readers();
    for (int n = 0; n < 1500; ++n) {
        rt::Json doc = rt::Json::object();
        // Up to seven members named "1" to "7", names that no sample uses, stand for unknown
        // fields.
        for (int i = int(rng() % 8); i > 0; --i) doc[std::to_string(i)] = randomValue(rng, 1);
        for (int i = int(rng() % 8); i > 0; --i) {
            rt::Json v = randomValue(rng, 0);
            // update merges members and needs an object, so any other value is wrapped as {"data":
            // v}. Members merged later replace earlier ones of the same name.
            doc.update(v.is_object() ? v : rt::Json{{"data", v}});
        }
        // Each reader gets the same document, including those whose fields it was not made for.
        for (const Reader& r : all) runGuarded(r, doc, "random document " + std::to_string(n));
    }
}

TEST(RecordReaders, TruncatedTextNeverReachesAReaderAsAnotherRecord) {
    for (const Reader& r : readers()) {
        // Printing the parsed sample removes the layout of the raw literal. The samples are
        // objects, so the text is complete just with its last brace, and each shorter prefix has
        // to be refused.
        const std::string text = rt::dumpJson(j(r.sample));
        // Starts at 0, so the empty text is tried too, and stops before the full length, which
        // would parse.
        for (std::size_t cut = 0; cut < text.size(); ++cut) {
            const auto doc = rt::tryParseJson(std::string_view(text).substr(0, cut));
            ASSERT_FALSE(doc) << r.name << " parsed when cut at " << cut;
        }
    }
    // The catalog as a store would hold it, cut short: refused, never half read.
    const std::string bundle = rt::dumpJson(j(readers()[4].sample));
    EXPECT_FALSE(rt::tryParseJson(std::string_view(bundle).substr(0, bundle.size() / 2)));
}

TEST(RecordReaders, DeepNestingIsBoundedBeforeAnyReaderRuns) {
    // Built as text and not with deepArray, which parses by parseJson. tryParseJson answers a
    // refusal with an empty result, so the check needs no exception.
    const std::string hostile = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_FALSE(rt::tryParseJson(hostile));
    // The same with the depth hidden under a member of an object, so the bound has to count levels
    // below the root as well.
    const std::string objects = "{\"readings\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(rt::tryParseJson(objects));

    // Within the bound, a nested value in any field is only copied or ignored.
    std::string nested;
    // Builds {"readings":{"readings": ... 1}} with 500 objects, deeper than the 400 arrays among
    // the wrong values. The closing braces must match this count or the text does not parse.
    for (int i = 0; i < 500; ++i) nested += "{\"readings\":";
    nested += "1";
    nested.append(500, '}');
    const rt::Json doc = rt::parseJson(nested);
    for (const Reader& r : readers()) runGuarded(r, doc, "500 nested objects");
    const CarEvent e = CarEvent::fromJson(doc);
    // CarEvent keeps the nested object under readings, and the checks below rely on it being
    // there.
    ASSERT_TRUE(e.readings);
    // The member exists, but it holds an object, so there is no reading to return for it.
    EXPECT_FALSE(e.reading("readings"));
    // The kept levels are written out again, so the printer has to manage the depth that the
    // parser let through.
    EXPECT_NO_THROW(rt::dumpJson(e.toJson()));
}

}  // namespace
