#include "lib/core/records/car_events.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"

#include <utility>

namespace mer {

std::optional<AiNote> AiNote::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::optional<QString> state = jText(value, "state");
    if (!state) return std::nullopt;
    return AiNote{std::move(*state), jFlag(value, "approved"),
                  jStr(value, "drive"), jStr(value, "label")};
}

rt::Json AiNote::toJson() const {
    rt::Json o = rt::Json::object();
    o["state"] = jsonOf(state);
    o["approved"] = approved;
    o["drive"] = jsonOf(drive);
    o["label"] = jsonOf(label);
    return o;
}

std::optional<Explanation> Explanation::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    Explanation e;
    e.ai = AiNote::fromJson(jField(value, "ai"));
    e.definitionId = jStr(value, "definitionId");
    e.definitionVersion = jInt(value, "definitionVersion");
    e.code = jStrOr(value, "code", {});
    e.kind = jStrOr(value, "kind", {});
    e.urgency = jStrOr(value, "urgency", e.urgency);
    e.simulated = jFlag(value, "simulated");
    e.matchLevel = jStr(value, "matchLevel");
    e.locale = jStrOr(value, "locale", e.locale);
    e.translationStatus = jStrOr(value, "translationStatus", e.translationStatus);
    e.title = jStrOr(value, "title", {});
    e.meaning = jStrOr(value, "meaning", {});
    e.proves = jStrOr(value, "proves", {});
    e.causes = jStrList(jField(value, "causes"));
    e.steps = jStrList(jField(value, "steps"));
    e.manual = jStr(value, "manual");
    e.technician = jStrOr(value, "technician", {});
    e.originalText = jStr(value, "originalText");
    e.originalLocale = jStr(value, "originalLocale");
    e.source = SourceRef::fromJson(jField(value, "source"));
    e.reviewedAt = jStr(value, "reviewedAt");
    return e;
}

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
    o["source"] = source ? source->toJson() : rt::Json();
    o["reviewedAt"] = jsonOf(reviewedAt);
    if (ai) o["ai"] = ai->toJson();
    return o;
}

std::optional<Explanation> Explanation::fromDefinition(const CodeDefinition& definition, const QString& language,
                                                       const std::optional<QString>& matchLevel) {
    if (definition.texts.empty()) return std::nullopt;
    QString used = language;
    const CodeText* text = definition.textIn(language);
    QString status;
    if (text) {
        status = text->translationStatus;
    } else {
        used = QStringLiteral("en");
        text = definition.textIn(used);
        if (!text) {
            used = definition.texts.front().first;
            text = &definition.texts.front().second;
        }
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
    e.originalText = definition.originalText;
    e.originalLocale = definition.originalLocale;
    e.source = definition.source;
    e.reviewedAt = definition.reviewedAt;
    return e;
}

Explanation Explanation::writtenByAi(const AiNote& note) const {
    Explanation e = *this;
    e.ai = note;
    return e;
}

std::optional<ExplainSuggestion> ExplainSuggestion::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::optional<QString> code = jText(value, "correctedCode");
    if (!code) return std::nullopt;
    return ExplainSuggestion{std::move(*code)};
}

ExplainResult ExplainResult::fromJson(const rt::Json& object) {
    ExplainResult r;
    r.ai = AiNote::fromJson(jField(object, "ai"));
    r.explanation = Explanation::fromJson(jField(object, "explanation"));
    r.result = jStrOr(object, "result", r.result);
    r.normalizedCode = jStrOr(object, "normalizedCode", {});
    r.baseCode = jStr(object, "baseCode");
    r.suffix = jStr(object, "suffix");
    r.needsField = jStr(object, "needsField");
    r.suggestion = ExplainSuggestion::fromJson(jField(object, "suggestion"));
    r.options = jStrList(jField(object, "options"));
    if (r.ai && r.ai->state == u"served" && r.explanation) r.explanation = r.explanation->writtenByAi(*r.ai);
    return r;
}

ExplainResult ExplainResult::withAi() const {
    ExplainResult r = *this;
    r.ai = AiNote{QStringLiteral("waiting"), false, std::nullopt, std::nullopt};
    return r;
}

CarEvent CarEvent::fromJson(const rt::Json& object) {
    CarEvent e;
    e.id = jStrOr(object, "id", {});
    e.seq = jInt(object, "seq").value_or(0);
    e.type = jStrOr(object, "type", {});
    e.origin = jStrOr(object, "origin", {});
    e.simulated = jFlag(object, "simulated");
    e.code = jStr(object, "code");
    e.baseCode = jStr(object, "baseCode");
    e.suffix = jStr(object, "suffix");
    e.codeKind = jStr(object, "codeKind");
    e.ecu = jStr(object, "ecu");
    e.codeStatus = jStr(object, "codeStatus");
    e.rawText = jStr(object, "rawText");
    const rt::Json& readings = jField(object, "readings");
    if (readings.is_object()) e.readings = readings;
    e.clearedEventId = jStr(object, "clearedEventId");
    e.measuredAt = jTime(object, "measuredAt");
    e.receivedAt = jTime(object, "receivedAt");
    e.explanation = Explanation::fromJson(jField(object, "explanation"));
    e.explainResult = jStrOr(object, "explainResult", e.explainResult);
    return e;
}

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

std::optional<Num> CarEvent::reading(const QString& name) const {
    if (!readings) return std::nullopt;
    return Num::read(jField(*readings, rt::toUtf8(name)));
}

// The member names of a log entry, one each for the reader and the writers.
namespace log_key {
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
constexpr std::pair<const char*, std::optional<rt::Instant> LogEntry::*> kMoments[] = {
    {createdAt, &LogEntry::createdAt}, {updatedAt, &LogEntry::updatedAt}, {deletedAt, &LogEntry::deletedAt}};
}  // namespace log_key

LogEntry LogEntry::fromJson(JsonView object) {
    LogEntry e;
    e.id = object[log_key::id].strOr({});
    e.vehicleId = object[log_key::vehicleId].strOr({});
    e.type = object[log_key::type].strOr(e.type);
    const JsonView occurred = object[log_key::occurredAt];
    const std::optional<rt::Instant> at = occurred.time();
    e.occurredAt = at.value_or(rt::Instant{});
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

rt::Json LogEntry::toPutBody() const {
    rt::Json o = rt::Json::object();
    o[log_key::type] = jsonOf(type);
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
    const rt::Json body = toPutBody();
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    for (const auto& [name, moment] : log_key::kMoments) o[name] = jsonOf(this->*moment);
    o[log_key::rev] = jsonOf(rev);
    return o;
}

LogEntry LogEntry::markDeleted(rt::Instant at) const {
    LogEntry e = *this;
    e.deletedAt = at;
    return e;
}

QString LogEntry::idForEvent(const QString& eventId) { return QStringLiteral("le_") + eventId; }

}  // namespace mer
