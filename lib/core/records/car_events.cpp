#include "lib/core/records/car_events.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/record_json.h"

namespace mer {

std::optional<AiNote> AiNote::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const rt::Json& state = jField(value, "state");
    if (!state.is_string()) return std::nullopt;
    return AiNote{rt::toQString(state.get_ref<const std::string&>()), rec::flag(value, "approved"),
                  rec::str(value, "drive"), rec::str(value, "label")};
}

rt::Json AiNote::toJson() const {
    rt::Json o = rt::Json::object();
    o["state"] = rec::jsonOf(state);
    o["approved"] = approved;
    o["drive"] = rec::jsonOf(drive);
    o["label"] = rec::jsonOf(label);
    return o;
}

std::optional<Explanation> Explanation::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    Explanation e;
    e.ai = AiNote::fromJson(jField(value, "ai"));
    e.definitionId = rec::str(value, "definitionId");
    e.definitionVersion = rec::whole(value, "definitionVersion");
    e.code = rec::strOr(value, "code", {});
    e.kind = rec::strOr(value, "kind", {});
    e.urgency = rec::strOr(value, "urgency", e.urgency);
    e.simulated = rec::flag(value, "simulated");
    e.matchLevel = rec::str(value, "matchLevel");
    e.locale = rec::strOr(value, "locale", e.locale);
    e.translationStatus = rec::strOr(value, "translationStatus", e.translationStatus);
    e.title = rec::strOr(value, "title", {});
    e.meaning = rec::strOr(value, "meaning", {});
    e.proves = rec::strOr(value, "proves", {});
    e.causes = jStrList(jField(value, "causes"));
    e.steps = jStrList(jField(value, "steps"));
    e.manual = rec::str(value, "manual");
    e.technician = rec::strOr(value, "technician", {});
    e.originalText = rec::str(value, "originalText");
    e.originalLocale = rec::str(value, "originalLocale");
    e.source = SourceRef::fromJson(jField(value, "source"));
    e.reviewedAt = rec::str(value, "reviewedAt");
    return e;
}

rt::Json Explanation::toJson() const {
    rt::Json o = rt::Json::object();
    o["definitionId"] = rec::jsonOf(definitionId);
    o["definitionVersion"] = rec::jsonOf(definitionVersion);
    o["code"] = rec::jsonOf(code);
    o["kind"] = rec::jsonOf(kind);
    o["urgency"] = rec::jsonOf(urgency);
    o["simulated"] = simulated;
    o["matchLevel"] = rec::jsonOf(matchLevel);
    o["locale"] = rec::jsonOf(locale);
    o["translationStatus"] = rec::jsonOf(translationStatus);
    o["title"] = rec::jsonOf(title);
    o["meaning"] = rec::jsonOf(meaning);
    o["proves"] = rec::jsonOf(proves);
    o["causes"] = rec::jsonOf(causes);
    o["steps"] = rec::jsonOf(steps);
    o["manual"] = rec::jsonOf(manual);
    o["technician"] = rec::jsonOf(technician);
    o["originalText"] = rec::jsonOf(originalText);
    o["originalLocale"] = rec::jsonOf(originalLocale);
    o["source"] = source ? source->toJson() : rt::Json();
    o["reviewedAt"] = rec::jsonOf(reviewedAt);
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
    const rt::Json& code = jField(value, "correctedCode");
    if (!code.is_string()) return std::nullopt;
    return ExplainSuggestion{rt::toQString(code.get_ref<const std::string&>())};
}

ExplainResult ExplainResult::fromJson(const rt::Json& object) {
    ExplainResult r;
    r.ai = AiNote::fromJson(jField(object, "ai"));
    r.explanation = Explanation::fromJson(jField(object, "explanation"));
    r.result = rec::strOr(object, "result", r.result);
    r.normalizedCode = rec::strOr(object, "normalizedCode", {});
    r.baseCode = rec::str(object, "baseCode");
    r.suffix = rec::str(object, "suffix");
    r.needsField = rec::str(object, "needsField");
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
    e.id = rec::strOr(object, "id", {});
    e.seq = rec::whole(object, "seq").value_or(0);
    e.type = rec::strOr(object, "type", {});
    e.origin = rec::strOr(object, "origin", {});
    e.simulated = rec::flag(object, "simulated");
    e.code = rec::str(object, "code");
    e.baseCode = rec::str(object, "baseCode");
    e.suffix = rec::str(object, "suffix");
    e.codeKind = rec::str(object, "codeKind");
    e.ecu = rec::str(object, "ecu");
    e.codeStatus = rec::str(object, "codeStatus");
    e.rawText = rec::str(object, "rawText");
    const rt::Json& readings = jField(object, "readings");
    if (readings.is_object()) e.readings = readings;
    e.clearedEventId = rec::str(object, "clearedEventId");
    e.measuredAt = rec::time(object, "measuredAt");
    e.receivedAt = rec::time(object, "receivedAt");
    e.explanation = Explanation::fromJson(jField(object, "explanation"));
    e.explainResult = rec::strOr(object, "explainResult", e.explainResult);
    return e;
}

rt::Json CarEvent::toJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = rec::jsonOf(id);
    o["seq"] = seq;
    o["type"] = rec::jsonOf(type);
    o["origin"] = rec::jsonOf(origin);
    o["simulated"] = simulated;
    o["code"] = rec::jsonOf(code);
    o["baseCode"] = rec::jsonOf(baseCode);
    o["suffix"] = rec::jsonOf(suffix);
    o["codeKind"] = rec::jsonOf(codeKind);
    o["ecu"] = rec::jsonOf(ecu);
    o["codeStatus"] = rec::jsonOf(codeStatus);
    o["rawText"] = rec::jsonOf(rawText);
    o["readings"] = readings ? *readings : rt::Json();
    o["clearedEventId"] = rec::jsonOf(clearedEventId);
    o["measuredAt"] = rec::jsonOf(measuredAt);
    o["receivedAt"] = rec::jsonOf(receivedAt);
    o["explanation"] = explanation ? explanation->toJson() : rt::Json();
    o["explainResult"] = rec::jsonOf(explainResult);
    return o;
}

std::optional<Num> CarEvent::reading(const QString& name) const {
    if (!readings) return std::nullopt;
    return Num::read(jField(*readings, rt::toUtf8(name)));
}

LogEntry LogEntry::fromJson(const rt::Json& object) {
    LogEntry e;
    e.id = rec::strOr(object, "id", {});
    e.vehicleId = rec::strOr(object, "vehicleId", {});
    e.type = rec::strOr(object, "type", e.type);
    e.occurredAt = rec::time(object, "occurredAt").value_or(rt::Instant{});
    e.title = rec::strOr(object, "title", {});
    e.body = rec::str(object, "body");
    e.code = rec::str(object, "code");
    e.codeKind = rec::str(object, "codeKind");
    e.eventId = rec::str(object, "eventId");
    e.definitionId = rec::str(object, "definitionId");
    e.definitionVersion = rec::whole(object, "definitionVersion");
    e.origin = rec::strOr(object, "origin", e.origin);
    e.simulated = rec::flag(object, "simulated");
    e.deviceId = rec::str(object, "deviceId");
    e.createdAt = rec::time(object, "createdAt");
    e.updatedAt = rec::time(object, "updatedAt");
    e.deletedAt = rec::time(object, "deletedAt");
    e.rev = rec::whole(object, "rev");
    return e;
}

rt::Json LogEntry::toPutBody() const {
    rt::Json o = rt::Json::object();
    o["type"] = rec::jsonOf(type);
    o["occurredAt"] = rec::jsonOf(mer::isoUtc(occurredAt));
    o["title"] = rec::jsonOf(title);
    o["body"] = rec::jsonOf(body);
    o["code"] = rec::jsonOf(code);
    o["codeKind"] = rec::jsonOf(codeKind);
    o["eventId"] = rec::jsonOf(eventId);
    o["definitionId"] = rec::jsonOf(definitionId);
    o["definitionVersion"] = rec::jsonOf(definitionVersion);
    o["origin"] = rec::jsonOf(origin);
    o["simulated"] = simulated;
    o["deviceId"] = rec::jsonOf(deviceId);
    return o;
}

rt::Json LogEntry::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = rec::jsonOf(id);
    o["vehicleId"] = rec::jsonOf(vehicleId);
    const rt::Json body = toPutBody();
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    o["createdAt"] = rec::jsonOf(createdAt);
    o["updatedAt"] = rec::jsonOf(updatedAt);
    o["deletedAt"] = rec::jsonOf(deletedAt);
    o["rev"] = rec::jsonOf(rev);
    return o;
}

LogEntry LogEntry::markDeleted(rt::Instant at) const {
    LogEntry e = *this;
    e.deletedAt = at;
    return e;
}

QString LogEntry::idForEvent(const QString& eventId) { return QStringLiteral("le_") + eventId; }

}  // namespace mer
