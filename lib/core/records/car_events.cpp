/*
 * Moves car events, log entries and code explanations between their JSON form and plain structs,
 * and builds explanations from catalog definitions. Reading is lenient: a member that can't be
 * read keeps its default, and a nested note, explanation or suggestion of the wrong shape is
 * simply absent. Explanation and CarEvent are read through the field tables below but written by
 * hand, so a new field has to be added in both places. LogEntry instead shares its key names
 * between one reader and two writers, the local form being built on top of the service body.
 * Methods that change a record return a changed copy.
 */
#include "lib/core/records/car_events.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"

#include <utility>

namespace mer {

// Only the state decides whether there is a note at all. The other three members are read without
// a check, so an object holding nothing but a state still gives a note that is not approved and
// has no drive or label.
std::optional<AiNote> AiNote::fromJson(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<QString> state = value["state"].text();
    if (!state) return std::nullopt;
    // The values are matched to the fields by position. `drive` and `label` have the same type, so
    // reordering them in the struct would swap their contents without a compile error.
    return AiNote{std::move(*state), value["approved"].flag(), value["drive"].str(), value["label"].str()};
}

rt::Json AiNote::toJson() const {
    rt::Json o = rt::Json::object();
    o["state"] = jsonOf(state);
    o["approved"] = approved;
    o["drive"] = jsonOf(drive);
    o["label"] = jsonOf(label);
    return o;
}

namespace car_events_impl {


// Each member of an explanation under its key, by its rule; one read as
// nothing keeps its default.
constexpr auto kExplanationFields = jsonFields(
    jsonField("ai", &Explanation::ai, &AiNote::fromJson), jsonField("definitionId", &Explanation::definitionId, jrule::str),
    jsonField("definitionVersion", &Explanation::definitionVersion, [](JsonView v) { return v.truncatedOrDigits(); }),
    jsonField("code", &Explanation::code, jrule::str), jsonField("kind", &Explanation::kind, jrule::str),
    jsonField("urgency", &Explanation::urgency, jrule::str), jsonField("simulated", &Explanation::simulated, jrule::flag),
    jsonField("matchLevel", &Explanation::matchLevel, jrule::str), jsonField("locale", &Explanation::locale, jrule::str),
    jsonField("translationStatus", &Explanation::translationStatus, jrule::str),
    jsonField("title", &Explanation::title, jrule::str), jsonField("meaning", &Explanation::meaning, jrule::str),
    jsonField("proves", &Explanation::proves, jrule::str), jsonField("causes", &Explanation::causes, jrule::strList),
    jsonField("steps", &Explanation::steps, jrule::strList), jsonField("manual", &Explanation::manual, jrule::str),
    jsonField("technician", &Explanation::technician, jrule::str),
    jsonField("originalText", &Explanation::originalText, jrule::str),
    jsonField("originalLocale", &Explanation::originalLocale, jrule::str),
    jsonField("source", &Explanation::source, &SourceRef::fromJson),
    jsonField("reviewedAt", &Explanation::reviewedAt, jrule::str));

// The members of a car event but its readings, likewise.
constexpr auto kEventFields = jsonFields(
    jsonField("id", &CarEvent::id, jrule::str),
    jsonField("seq", &CarEvent::seq, [](JsonView v) { return v.truncatedOrDigits(); }),
    jsonField("type", &CarEvent::type, jrule::str), jsonField("origin", &CarEvent::origin, jrule::str),
    jsonField("simulated", &CarEvent::simulated, jrule::flag), jsonField("code", &CarEvent::code, jrule::str),
    jsonField("baseCode", &CarEvent::baseCode, jrule::str), jsonField("suffix", &CarEvent::suffix, jrule::str),
    jsonField("codeKind", &CarEvent::codeKind, jrule::str), jsonField("ecu", &CarEvent::ecu, jrule::str),
    jsonField("codeStatus", &CarEvent::codeStatus, jrule::str), jsonField("rawText", &CarEvent::rawText, jrule::str),
    jsonField("clearedEventId", &CarEvent::clearedEventId, jrule::str),
    jsonField("measuredAt", &CarEvent::measuredAt, [](JsonView v) { return v.time(); }),
    jsonField("receivedAt", &CarEvent::receivedAt, [](JsonView v) { return v.time(); }),
    jsonField("explanation", &CarEvent::explanation, &Explanation::fromJson),
    jsonField("explainResult", &CarEvent::explainResult, jrule::str));

}  // namespace car_events_impl

// An empty object still gives an explanation, filled with the struct's defaults: urgency "info",
// locale "en", translation status "draft" and empty texts. Only a value that is not an object
// gives none.
std::optional<Explanation> Explanation::fromJson(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    Explanation e;
    car_events_impl::kExplanationFields.read(value, e);
    return e;
}

// The keys here must stay spelled as in kExplanationFields, since fromJson finds the members
// through that table and a differing key would read back as the default.
rt::Json Explanation::toJson() const {
    rt::Json o = rt::Json::object();
    o["definitionId"] = jsonOf(definitionId);
    o["definitionVersion"] = jsonOf(definitionVersion);
    o["code"] = jsonOf(code);
    o["kind"] = jsonOf(kind);
    o["urgency"] = jsonOf(urgency);
    o["simulated"] = simulated;
    o["matchLevel"] = jsonOf(matchLevel);
    o["locale"] = jsonOf(locale);
    o["translationStatus"] = jsonOf(translationStatus);
    o["title"] = jsonOf(title);
    o["meaning"] = jsonOf(meaning);
    o["proves"] = jsonOf(proves);
    o["causes"] = jsonOf(causes);
    o["steps"] = jsonOf(steps);
    o["manual"] = jsonOf(manual);
    o["technician"] = jsonOf(technician);
    o["originalText"] = jsonOf(originalText);
    o["originalLocale"] = jsonOf(originalLocale);
    // An absent source is still written, as null; the note below is the one member whose key is
    // left out.
    o["source"] = source ? source->toJson() : rt::Json();
    o["reviewedAt"] = jsonOf(reviewedAt);
    if (ai) o["ai"] = ai->toJson();
    return o;
}

// Picks one text of the definition in up to three steps, then copies it together with the facts
// that don't depend on language. The note is left unset, because a definition carries none into
// this result.
std::optional<Explanation> Explanation::fromDefinition(const CodeDefinition& definition, const QString& language,
                                                       const std::optional<QString>& matchLevel) {
    // This check is what allows `texts.front()` further down: past it there is at least one text,
    // so `text` is never null when its fields are copied.
    if (definition.texts.empty()) return std::nullopt;
    // `used` follows the language of the text really chosen, and ends up as the explanation's
    // locale.
    QString used = language;
    const CodeText* text = definition.textIn(language);
    QString status;
    if (text) {
        status = text->translationStatus;
    } else {
        // With texts in "ar" and "fr" only and "de" asked for, the lookup of "en" fails too, so
        // the "ar" text is taken: locale "ar", status "fallback". If "en" itself was asked for and
        // is missing, this second lookup fails again and the first text is used just the same.
        used = QStringLiteral("en");
        text = definition.textIn(used);
        if (!text) {
            used = definition.texts.front().first;
            text = &definition.texts.front().second;
        }
        // This takes the place of the chosen text's own translation status, which the result then
        // doesn't show.
        status = QStringLiteral("fallback");
    }
    Explanation e;
    e.definitionId = definition.id;
    e.definitionVersion = definition.version;
    e.code = definition.code;
    e.kind = definition.kind;
    e.urgency = definition.urgency;
    e.simulated = definition.simulated;
    e.matchLevel = matchLevel;
    e.locale = used;
    e.translationStatus = status;
    e.title = text->title;
    e.meaning = text->meaning;
    e.proves = text->proves;
    e.causes = text->causes;
    e.steps = text->steps;
    e.manual = text->manual;
    e.technician = text->technician;
    // The original text and its locale come from the definition itself, so they are the same
    // whichever translation was picked above.
    e.originalText = definition.originalText;
    e.originalLocale = definition.originalLocale;
    e.source = definition.source;
    e.reviewedAt = definition.reviewedAt;
    return e;
}

// Only the note changes; title, meaning, steps and the other texts stay those of this explanation.
// A note already present is replaced, not merged.
Explanation Explanation::writtenByAi(const AiNote& note) const {
    Explanation e = *this;
    e.ai = note;
    return e;
}

std::optional<ExplainSuggestion> ExplainSuggestion::fromJson(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<QString> code = value["correctedCode"].text();
    if (!code) return std::nullopt;
    return ExplainSuggestion{std::move(*code)};
}

// The result is never absent. Without a readable "result" it stays "no_reference", and `offline`
// is not read from the JSON, so it stays false here.
ExplainResult ExplainResult::fromJson(JsonView object) {
    ExplainResult r;
    r.ai = AiNote::fromJson(object["ai"]);
    r.explanation = Explanation::fromJson(object["explanation"]);
    r.result = object["result"].strOr(r.result);
    r.normalizedCode = object["normalizedCode"].strOr({});
    r.baseCode = object["baseCode"].str();
    r.suffix = object["suffix"].str();
    r.needsField = object["needsField"].str();
    r.suggestion = ExplainSuggestion::fromJson(object["suggestion"]);
    r.options = object["options"].strList();
    // Has to come after both the note and the explanation are read. With a result note "served"
    // and an explanation whose own note says "can_ask", the explanation ends up with the served
    // note; a result note "waiting" would leave "can_ask" in place. The note also stays in `r.ai`
    // either way.
    if (r.ai && r.ai->state == u"served" && r.explanation) r.explanation = r.explanation->writtenByAi(*r.ai);
    return r;
}

// Replaces the result's own note only. A note inside the explanation is left as it was, so the two
// can differ while the answer is pending.
ExplainResult ExplainResult::withAi() const {
    ExplainResult r = *this;
    r.ai = AiNote{QStringLiteral("waiting"), false, std::nullopt, std::nullopt};
    return r;
}

// There is no absent result to test for: an object without an id or type gives an event where
// these are empty texts.
CarEvent CarEvent::fromJson(JsonView object) {
    CarEvent e;
    car_events_impl::kEventFields.read(object, e);
    // The readings are kept whole as JSON instead of being turned into fields, so names this code
    // doesn't know survive a round trip. An array or a plain value is dropped, which keeps the
    // rule that `readings`, once set by this reader, is an object that can be searched by name.
    const JsonView readings = object["readings"];
    if (readings.isObject()) e.readings = readings.map();
    return e;
}

// Unset members are written as null and not left out, so the set of keys is the same for every
// event.
rt::Json CarEvent::toJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = jsonOf(id);
    o["seq"] = seq;
    o["type"] = jsonOf(type);
    o["origin"] = jsonOf(origin);
    o["simulated"] = simulated;
    o["code"] = jsonOf(code);
    o["baseCode"] = jsonOf(baseCode);
    o["suffix"] = jsonOf(suffix);
    o["codeKind"] = jsonOf(codeKind);
    o["ecu"] = jsonOf(ecu);
    o["codeStatus"] = jsonOf(codeStatus);
    o["rawText"] = jsonOf(rawText);
    o["readings"] = readings ? *readings : rt::Json();
    o["clearedEventId"] = jsonOf(clearedEventId);
    o["measuredAt"] = jsonOf(measuredAt);
    o["receivedAt"] = jsonOf(receivedAt);
    o["explanation"] = explanation ? explanation->toJson() : rt::Json();
    o["explainResult"] = jsonOf(explainResult);
    return o;
}

// The conversion to a number happens at each call, not when the event is read, so toJson still
// writes the reading in the form it came in.
std::optional<Num> CarEvent::reading(const QString& name) const {
    if (!readings) return std::nullopt;
    return JsonView(*readings)[rt::toUtf8(name)].keptNum();
}

// The member names of a log entry, one each for the reader and the writers.
namespace log_key {
// Several names match a LogEntry field. Inside its member functions a bare `id` or `body` means
// the field, so the keys are always written there with `log_key::` in front.
constexpr char id[] = "id", vehicleId[] = "vehicleId", type[] = "type", occurredAt[] = "occurredAt",
               title[] = "title", body[] = "body", code[] = "code", codeKind[] = "codeKind", eventId[] = "eventId",
               definitionId[] = "definitionId", definitionVersion[] = "definitionVersion", origin[] = "origin",
               simulated[] = "simulated", deviceId[] = "deviceId", createdAt[] = "createdAt",
               updatedAt[] = "updatedAt", deletedAt[] = "deletedAt", rev[] = "rev";
// The optional texts after the title and the moments after the body, each
// run in stored order, read and written alike.
constexpr std::pair<const char*, std::optional<QString> LogEntry::*> kTexts[] = {
    {body, &LogEntry::body}, {code, &LogEntry::code}, {codeKind, &LogEntry::codeKind},
    {eventId, &LogEntry::eventId}, {definitionId, &LogEntry::definitionId}};
// An entry added here is read by fromJson and written by toLocalJson, but not sent by toPutBody;
// an entry added to kTexts appears in both written forms.
constexpr std::pair<const char*, std::optional<rt::Instant> LogEntry::*> kMoments[] = {
    {createdAt, &LogEntry::createdAt}, {updatedAt, &LogEntry::updatedAt}, {deletedAt, &LogEntry::deletedAt}};
}  // namespace log_key

// The fallbacks passed for type and origin are the struct's own defaults, "note" and "manual", so
// those are set in one place.
LogEntry LogEntry::fromJson(JsonView object) {
    LogEntry e;
    e.id = object[log_key::id].strOr({});
    e.vehicleId = object[log_key::vehicleId].strOr({});
    e.type = object[log_key::type].strOr(e.type);
    const JsonView occurred = object[log_key::occurredAt];
    const std::optional<rt::Instant> at = occurred.time();
    e.occurredAt = at.value_or(rt::Instant{});
    // The text is kept only when no time could be read, so after reading, an entry never holds
    // both a real time and a leftover text. If the member is missing, neither is set and
    // occurredAt stays at 1970.
    if (!at) e.occurredAtText = occurred.text();
    e.title = object[log_key::title].strOr({});
    for (const auto& [name, text] : log_key::kTexts) e.*text = object[name].str();
    e.definitionVersion = object[log_key::definitionVersion].truncatedOrDigits();
    e.origin = object[log_key::origin].strOr(e.origin);
    e.simulated = object[log_key::simulated].flag();
    e.deviceId = object[log_key::deviceId].str();
    for (const auto& [name, moment] : log_key::kMoments) e.*moment = object[name].time();
    e.rev = object[log_key::rev].truncatedOrDigits();
    return e;
}

// Leaves out the id, the vehicle id, the moments and the revision. toLocalJson starts from this
// body, so a key added here also lands in the form kept on the device.
rt::Json LogEntry::toPutBody() const {
    rt::Json o = rt::Json::object();
    o[log_key::type] = jsonOf(type);
    // Both conditions matter. Once an edit gives occurredAt a real time, the old text no longer
    // counts, even though nobody cleared it, and the new time is written.
    const bool asGiven = occurredAtText && occurredAt == rt::Instant{};
    o[log_key::occurredAt] = jsonOf(asGiven ? *occurredAtText : mer::isoUtc(occurredAt));
    o[log_key::title] = jsonOf(title);
    for (const auto& [name, text] : log_key::kTexts) o[name] = jsonOf(this->*text);
    o[log_key::definitionVersion] = jsonOf(definitionVersion);
    o[log_key::origin] = jsonOf(origin);
    o[log_key::simulated] = simulated;
    o[log_key::deviceId] = jsonOf(deviceId);
    return o;
}

rt::Json LogEntry::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o[log_key::id] = jsonOf(id);
    o[log_key::vehicleId] = jsonOf(vehicleId);
    // From here on `body` is the JSON object and hides the field of that name; the field's text is
    // already inside it under "body".
    const rt::Json body = toPutBody();
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    for (const auto& [name, moment] : log_key::kMoments) o[name] = jsonOf(this->*moment);
    o[log_key::rev] = jsonOf(rev);
    return o;
}

// The content, updatedAt and rev stay as they were. As toPutBody has no "deletedAt", the mark
// shows only in the local form.
LogEntry LogEntry::markDeleted(rt::Instant at) const {
    LogEntry e = *this;
    e.deletedAt = at;
    return e;
}

// The id depends on nothing but the event id, so event "42" always maps to entry "le_42" and
// saving it twice gives the same entry id instead of a second one.
QString LogEntry::idForEvent(const QString& eventId) { return QStringLiteral("le_") + eventId; }

}  // namespace mer
