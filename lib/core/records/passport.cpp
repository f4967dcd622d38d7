#include "lib/core/records/passport.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "runtime/time.h"

#include <algorithm>
#include <numeric>

namespace mer {

namespace passport_impl {

std::optional<Num> number(const rt::Json& obj, std::string_view key) { return Num::read(jField(obj, key)); }

template <typename T>
std::vector<T> listOf(const rt::Json& obj, std::string_view key) {
    return jList<T>(jField(obj, key), [](const rt::Json& e) { return T::fromJson(e); });
}

int stateRank(const QString& state) {
    if (state == u"overdue") return 0;
    if (state == u"due_soon") return 1;
    if (state == u"upcoming") return 2;
    if (state == u"no_baseline") return 3;
    return 4;
}

}  // namespace passport_impl

// The member names of a service record, its items, field sources and
// corrections, one each for the readers and the writers.
namespace record_key {
constexpr char kind[] = "kind", name[] = "name", quantity[] = "quantity", amount[] = "amount", origin[] = "origin",
               attachmentId[] = "attachmentId", page[] = "page", confirmedAt[] = "confirmedAt", at[] = "at",
               by[] = "by", changes[] = "changes", id[] = "id", vehicleId[] = "vehicleId",
               performedOn[] = "performedOn", odometerKm[] = "odometerKm", category[] = "category",
               title[] = "title", notes[] = "notes", workshopName[] = "workshopName", totalAmount[] = "totalAmount",
               currency[] = "currency", items[] = "items", confirmedBy[] = "confirmedBy",
               workshopConfirmedAt[] = "workshopConfirmedAt", fieldSources[] = "fieldSources",
               corrections[] = "corrections", simulated[] = "simulated", rev[] = "rev", deletedAt[] = "deletedAt",
               allowDuplicate[] = "allowDuplicate";
}  // namespace record_key

// --- service records ------------------------------------------------------------

// A record's fields, items, field sources and corrections, each member under
// its key by its rule (a lambda, called directly: see
// lib/core/store/shop_records.cpp); one read as nothing keeps its default.
constexpr auto kItemFields = jsonFields(jsonField(record_key::kind, &RecordItem::kind, [](JsonView v) { return v.str(); }),
                                        jsonField(record_key::name, &RecordItem::name, [](JsonView v) { return v.str(); }),
                                        jsonField(record_key::quantity, &RecordItem::quantity, [](JsonView v) { return v.keptNum(); }),
                                        jsonField(record_key::amount, &RecordItem::amount, [](JsonView v) { return v.keptNum(); }));

constexpr auto kSourceFields =
    jsonFields(jsonField(record_key::origin, &FieldSource::origin, [](JsonView v) { return v.str(); }),
               jsonField(record_key::attachmentId, &FieldSource::attachmentId, [](JsonView v) { return v.str(); }),
               jsonField(record_key::page, &FieldSource::page, [](JsonView v) { return v.rounded(); }),
               jsonField(record_key::confirmedAt, &FieldSource::confirmedAt, [](JsonView v) { return v.time(); }));

constexpr auto kCorrectionFields = jsonFields(
    jsonField(record_key::at, &Correction::at, [](JsonView v) { return v.time(); }), jsonField(record_key::by, &Correction::by, [](JsonView v) { return v.str(); }),
    jsonField(record_key::changes, &Correction::changes, [](JsonView v) {
        // field -> the list of its changes; a field whose changes are no list is left out
        std::vector<std::pair<QString, rt::Json>> changes;
        v.eachMember([&](const QString& field, JsonView list) {
            if (list.isList()) changes.emplace_back(field, list.listCopy());
        });
        return changes;
    }));

constexpr auto kRecordFields = jsonFields(
    jsonField(record_key::id, &ServiceRecord::id, [](JsonView v) { return v.str(); }),
    jsonField(record_key::vehicleId, &ServiceRecord::vehicleId, [](JsonView v) { return v.str(); }),
    jsonField(record_key::performedOn, &ServiceRecord::performedOn, [](JsonView v) { return v.str(); }),
    jsonField(record_key::odometerKm, &ServiceRecord::odometerKm, [](JsonView v) { return v.rounded(); }),
    jsonField(record_key::category, &ServiceRecord::category, [](JsonView v) { return v.str(); }),
    jsonField(record_key::title, &ServiceRecord::title, [](JsonView v) { return v.str(); }),
    jsonField(record_key::notes, &ServiceRecord::notes, [](JsonView v) { return v.str(); }),
    jsonField(record_key::workshopName, &ServiceRecord::workshopName, [](JsonView v) { return v.str(); }),
    jsonField(record_key::totalAmount, &ServiceRecord::totalAmount, [](JsonView v) { return v.keptNum(); }),
    jsonField(record_key::currency, &ServiceRecord::currency, [](JsonView v) { return v.str(); }),
    jsonField(record_key::items, &ServiceRecord::items, [](JsonView v) { return v.list(&RecordItem::fromJson); }),
    jsonField(record_key::attachmentId, &ServiceRecord::attachmentId, [](JsonView v) { return v.str(); }),
    jsonField(record_key::confirmedBy, &ServiceRecord::confirmedBy, [](JsonView v) { return v.str(); }),
    jsonField(record_key::workshopConfirmedAt, &ServiceRecord::workshopConfirmedAt, [](JsonView v) { return v.time(); }),
    jsonField(record_key::fieldSources, &ServiceRecord::fieldSources,
              [](JsonView v) {
                  std::vector<std::pair<QString, FieldSource>> sources;
                  v.eachMember([&](const QString& field, JsonView source) {
                      if (source.isObject()) sources.emplace_back(field, FieldSource::fromJson(source));
                  });
                  return sources;
              }),
    jsonField(record_key::corrections, &ServiceRecord::corrections, [](JsonView v) { return v.list(&Correction::fromJson); }),
    jsonField(record_key::simulated, &ServiceRecord::simulated, [](JsonView v) { return v.flag(); }),
    jsonField(record_key::rev, &ServiceRecord::rev, [](JsonView v) { return v.rounded(); }),
    jsonField(record_key::deletedAt, &ServiceRecord::deletedAt, [](JsonView v) { return v.time(); }));

RecordItem RecordItem::fromJson(JsonView object) {
    RecordItem i;
    kItemFields.read(object, i);
    return i;
}

rt::Json RecordItem::toJson() const {
    rt::Json o = rt::Json::object();
    o[record_key::kind] = jsonOf(kind);
    o[record_key::name] = jsonOf(name);
    o[record_key::quantity] = numOrNull(quantity);
    o[record_key::amount] = numOrNull(amount);
    return o;
}

FieldSource FieldSource::fromJson(JsonView object) {
    FieldSource s;
    kSourceFields.read(object, s);
    return s;
}

rt::Json FieldSource::toJson() const {
    rt::Json o = rt::Json::object();
    o[record_key::origin] = jsonOf(origin);
    if (attachmentId) o[record_key::attachmentId] = jsonOf(*attachmentId);
    if (page) o[record_key::page] = *page;
    if (confirmedAt) o[record_key::confirmedAt] = jsonOf(mer::isoUtc(*confirmedAt));
    return o;
}

Correction Correction::fromJson(JsonView object) {
    Correction c;
    kCorrectionFields.read(object, c);
    return c;
}

rt::Json Correction::toJson() const {
    rt::Json o = rt::Json::object();
    o[record_key::at] = jsonOf(at);
    o[record_key::by] = jsonOf(by);
    rt::Json ch = rt::Json::object();
    for (const auto& [field, list] : changes) ch[rt::toUtf8(field)] = list;
    o[record_key::changes] = std::move(ch);
    return o;
}

ServiceRecord ServiceRecord::fromJson(JsonView object) {
    ServiceRecord r;
    kRecordFields.read(object, r);
    return r;
}

namespace passport_impl {

// The body keys up to "fieldSources"; `fullSources` picks the local form of
// each field source over the one the service takes.
rt::Json recordBody(const ServiceRecord& r, bool fullSources) {
    rt::Json o = rt::Json::object();
    o[record_key::performedOn] = jsonOf(r.performedOn);
    o[record_key::odometerKm] = jsonOf(r.odometerKm);
    o[record_key::category] = jsonOf(r.category);
    o[record_key::title] = jsonOf(r.title);
    o[record_key::notes] = jsonOf(r.notes);
    o[record_key::workshopName] = jsonOf(r.workshopName);
    o[record_key::totalAmount] = numOrNull(r.totalAmount);
    o[record_key::currency] = jsonOf(r.currency);
    rt::Json items = rt::Json::array();
    for (const RecordItem& i : r.items) items.push_back(i.toJson());
    o[record_key::items] = std::move(items);
    o[record_key::attachmentId] = jsonOf(r.attachmentId);
    rt::Json sources = rt::Json::object();
    for (const auto& [field, source] : r.fieldSources) {
        rt::Json s;
        if (fullSources) {
            s = source.toJson();
        } else {
            s = rt::Json::object();
            s[record_key::origin] = jsonOf(source.origin);
            if (source.page) s[record_key::page] = *source.page;
        }
        sources[rt::toUtf8(field)] = std::move(s);
    }
    o[record_key::fieldSources] = std::move(sources);
    return o;
}

}  // namespace passport_impl

rt::Json ServiceRecord::toPutBody(bool allowDuplicate) const {
    rt::Json o = passport_impl::recordBody(*this, false);
    if (allowDuplicate) o[record_key::allowDuplicate] = true;
    return o;
}

rt::Json ServiceRecord::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o[record_key::id] = jsonOf(id);
    o[record_key::vehicleId] = jsonOf(vehicleId);
    const rt::Json body = passport_impl::recordBody(*this, true);
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    o[record_key::confirmedBy] = jsonOf(confirmedBy);
    o[record_key::workshopConfirmedAt] = jsonOf(workshopConfirmedAt);
    rt::Json list = rt::Json::array();
    for (const Correction& c : corrections) list.push_back(c.toJson());
    o[record_key::corrections] = std::move(list);
    o[record_key::simulated] = simulated;
    o[record_key::rev] = jsonOf(rev);
    o[record_key::deletedAt] = jsonOf(deletedAt);
    return o;
}

std::optional<rt::Instant> ServiceRecord::date() const { return rt::parseIso(QStringView(performedOn)); }

// --- reminders ------------------------------------------------------------------

ReminderBasis ReminderBasis::fromJson(const rt::Json& object) {
    ReminderBasis b;
    b.type = jStrOr(object, "type", b.type);
    const rt::Json& source = jField(object, "source");
    b.source = SourceRef::fromJson(source);
    if (source.is_object()) b.documentDate = jStr(source, "documentDate");
    b.intervalKm = jRounded(object, "intervalKm");
    b.intervalMonths = jRounded(object, "intervalMonths");
    b.lastPerformedOn = jStr(object, "lastPerformedOn");
    b.lastOdometerKm = jRounded(object, "lastOdometerKm");
    return b;
}

Reminder Reminder::fromJson(const rt::Json& object) {
    Reminder r;
    r.id = jStrOr(object, "id", {});
    r.key = jStrOr(object, "key", {});
    r.title = jStrOr(object, "title", {});
    r.state = jStrOr(object, "state", {});
    r.dueKm = jRounded(object, "dueKm");
    r.dueOn = jStr(object, "dueOn");
    r.remainingKm = jRounded(object, "remainingKm");
    r.remainingDays = jRounded(object, "remainingDays");
    r.basis = ReminderBasis::fromJson(jField(object, "basis"));
    return r;
}

RemindersInfo RemindersInfo::fromJson(const rt::Json& object) {
    RemindersInfo i;
    i.reminders = passport_impl::listOf<Reminder>(object, "data");
    const rt::Json& odometer = jField(object, "odometer");
    i.odometerKm = jRounded(odometer, "km");
    i.odometerUpdatedAt = jTime(odometer, "updatedAt");
    i.needsOdometer = jFlag(odometer, "needsUpdate");
    i.hasPlan = jField(object, "plan").is_object();
    return i;
}

std::optional<Reminder> RemindersInfo::next() const {
    constexpr qint64 kNoDays = qint64(1) << 30;
    const Reminder* best = nullptr;
    auto key = [&](const Reminder& r) {
        return std::pair(passport_impl::stateRank(r.state), r.remainingDays.value_or(kNoDays));
    };
    for (const Reminder& r : reminders) {
        if (r.state == u"no_baseline") continue;
        if (!best || key(r) < key(*best)) best = &r;  // the first of equals stays
    }
    if (!best) return std::nullopt;
    return *best;
}

std::vector<Reminder> RemindersInfo::sorted() const {
    std::vector<Reminder> out = reminders;
    std::stable_sort(out.begin(), out.end(), [](const Reminder& a, const Reminder& b) {
        return passport_impl::stateRank(a.state) < passport_impl::stateRank(b.state);
    });
    return out;
}

// --- battery --------------------------------------------------------------------

TractionReading TractionReading::fromJson(const rt::Json& object) {
    TractionReading r;
    r.measuredAt = jTime(object, "measuredAt");
    r.socPercent = passport_impl::number(object, "socPercent");
    r.sohPercent = passport_impl::number(object, "sohPercent");
    r.energyAddedKwh = passport_impl::number(object, "energyAddedKwh");
    r.odometerKm = jRounded(object, "odometerKm");
    r.origin = jStrOr(object, "origin", r.origin);
    r.simulated = jFlag(object, "simulated");
    return r;
}

BatteryInfo BatteryInfo::fromJson(const rt::Json& object) {
    BatteryInfo b;
    if (!jFlag(object, "applicable")) return b;
    b.applicable = true;
    const rt::Json& soc = jField(object, "soc");
    b.socPercent = passport_impl::number(soc, "percent");
    b.rangeKm = passport_impl::number(soc, "rangeKm");
    b.socMeasuredAt = jTime(soc, "measuredAt");
    b.socOrigin = jStr(soc, "origin");
    b.socSimulated = jFlag(soc, "simulated");
    const rt::Json& soh = jField(object, "soh");
    b.sohPercent = passport_impl::number(soh, "percent");
    b.sohMeasuredAt = jTime(soh, "measuredAt");
    b.sohMethod = jStr(soh, "method");
    b.sohOrigin = jStr(soh, "origin");
    b.sohSimulated = jFlag(soh, "simulated");
    b.sohTrend = jList(jField(object, "sohTrend"), [](const rt::Json& e) -> std::optional<SohPoint> {
        auto percent = passport_impl::number(e, "percent");
        if (!percent) return std::nullopt;
        return SohPoint{jTime(e, "measuredAt"), *percent, jStr(e, "method")};
    });
    const rt::Json& use = jField(object, "consumption");
    b.consumptionUnit = jStr(use, "unit");
    b.consumption = passport_impl::number(use, "value");
    b.consumptionReason = jStr(use, "reason");
    b.consumptionFrom = jTime(use, "from");
    b.consumptionTo = jTime(use, "to");
    b.consumptionDistanceKm = passport_impl::number(use, "distanceKm");
    b.consumptionEnergyKwh = passport_impl::number(use, "energyKwh");
    b.charges = passport_impl::listOf<TractionReading>(object, "charges");
    b.readings = passport_impl::listOf<TractionReading>(object, "readings");
    return b;
}

// --- health ---------------------------------------------------------------------

Evidence Evidence::fromJson(const rt::Json& object) {
    Evidence e;
    e.type = jStrOr(object, "type", {});
    e.id = jStr(object, "id");
    e.title = jStrOr(object, "title", {});
    e.at = jStr(object, "at");
    e.origin = jStr(object, "origin");
    e.simulated = jFlag(object, "simulated");
    e.ageDays = jRounded(object, "ageDays");
    return e;
}

ComponentState ComponentState::fromJson(const rt::Json& object) {
    ComponentState c;
    c.key = jStrOr(object, "key", {});
    c.status = jStrOr(object, "status", c.status);
    c.evidence = passport_impl::listOf<Evidence>(object, "evidence");
    return c;
}

Indicator Indicator::fromJson(const rt::Json& object) {
    Indicator i;
    i.rule = jStrOr(object, "rule", {});
    i.code = jStr(object, "code");
    i.occurrences = jRounded(object, "occurrences");
    i.from = jStr(object, "from");
    i.to = jStr(object, "to");
    i.simulated = jFlag(object, "simulated");
    return i;
}

VehicleHealth VehicleHealth::fromJson(const rt::Json& object) {
    VehicleHealth h;
    h.components = jList(jField(object, "components"), [](const rt::Json& e) -> std::optional<ComponentState> {
        ComponentState c = ComponentState::fromJson(e);
        if (c.key.isEmpty()) return std::nullopt;
        return c;
    });
    const rt::Json& coverage = jField(object, "coverage");
    h.coverageKnown = jRounded(coverage, "known");
    h.coverageTotal = jRounded(coverage, "total");
    h.indicators = passport_impl::listOf<Indicator>(object, "indicators");
    return h;
}

std::vector<ComponentState> VehicleHealth::drawable() const {
    static const QStringList kDrawable = {
        QStringLiteral("traction_battery"), QStringLiteral("engine"),     QStringLiteral("transmission"),
        QStringLiteral("battery_12v"),      QStringLiteral("brakes"),     QStringLiteral("tires"),
        QStringLiteral("cabin"),            QStringLiteral("charging"),
    };
    std::vector<ComponentState> out;
    for (const ComponentState& c : components)
        if (kDrawable.contains(c.key)) out.push_back(c);
    return out;
}

// --- attachments ----------------------------------------------------------------

ExtractedCode ExtractedCode::fromJson(const rt::Json& object) {
    ExtractedCode c;
    c.raw = jStr(object, "raw").value_or(jStrOr(object, "code", {}));
    c.code = jStrOr(object, "code", {});
    c.suggestion = ExplainSuggestion::fromJson(jField(object, "suggestion"));
    c.offset = jRounded(object, "offset");
    c.page = jRounded(object, "page");
    return c;
}

std::optional<Extracted> Extracted::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    Extracted x;
    x.codes = passport_impl::listOf<ExtractedCode>(value, "codes");
    x.amounts = jList(jField(value, "amounts"), [](const rt::Json& e) -> std::optional<ExtractedAmount> {
        auto amount = passport_impl::number(e, "amount");
        if (!amount) return std::nullopt;
        return ExtractedAmount{*amount, jStr(e, "currency")};
    });
    x.dates = jStrList(jField(value, "dates"));
    x.odometerKm = jRounded(value, "odometerKm");
    return x;
}

QString toString(OcrOutcome o) {
    switch (o) {
    case OcrOutcome::analyzed: return QStringLiteral("OcrOutcome.analyzed");
    case OcrOutcome::unreadable: return QStringLiteral("OcrOutcome.unreadable");
    case OcrOutcome::notRun: return QStringLiteral("OcrOutcome.notRun");
    case OcrOutcome::sample: return QStringLiteral("OcrOutcome.sample");
    case OcrOutcome::unknown: break;
    }
    return QStringLiteral("OcrOutcome.unknown");
}

Attachment Attachment::fromJson(const rt::Json& object) {
    Attachment a;
    a.id = jStrOr(object, "id", {});
    a.kind = jStrOr(object, "kind", a.kind);
    a.originalName = jStr(object, "originalName");
    a.ocrStatus = jStrOr(object, "ocrStatus", {});
    a.ocrEngine = jStr(object, "ocrEngine");
    a.fileAnalyzed = jFlag(object, "fileAnalyzed");
    a.extracted = Extracted::fromJson(jField(object, "extracted"));
    a.simulated = jFlag(object, "simulated");
    a.duplicate = jFlag(object, "duplicate");
    a.ai = jStr(object, "ai");
    return a;
}

OcrOutcome Attachment::outcome() const {
    if (ocrStatus == u"analyzed") return fileAnalyzed ? OcrOutcome::analyzed : OcrOutcome::unknown;
    if (ocrStatus == u"unreadable") return OcrOutcome::unreadable;
    if (ocrStatus == u"not_run") return OcrOutcome::notRun;
    if (ocrStatus == u"sample") return OcrOutcome::sample;
    return OcrOutcome::unknown;
}

rt::Json confirmCodesPayload(const std::vector<CodeChoice>& choices) {
    rt::Json out = rt::Json::array();
    for (const CodeChoice& c : choices) {
        if (!c.chosen) continue;
        const QString text =
            (c.useSuggestion && c.code.suggestion ? c.code.suggestion->correctedCode : c.code.code).trimmed();
        if (text.isEmpty()) continue;
        rt::Json o = rt::Json::object();
        o["code"] = jsonOf(text.toUpper());
        o["raw"] = jsonOf(c.code.raw);
        o["page"] = jsonOf(c.code.page);
        o["offset"] = jsonOf(c.code.offset);
        out.push_back(std::move(o));
    }
    return out;
}

// --- links and answers ----------------------------------------------------------

ShareLink ShareLink::fromJson(const rt::Json& object) {
    ShareLink l;
    l.id = jStrOr(object, "id", {});
    l.locale = jStrOr(object, "locale", l.locale);
    l.expiresAt = jTime(object, "expiresAt");
    l.revokedAt = jTime(object, "revokedAt");
    l.accessCount = jRounded(object, "accessCount");
    l.active = jFlag(object, "active");
    l.url = jStr(object, "url");
    return l;
}

QString ShareLink::stateAt(rt::Instant now) const {
    if (revokedAt) return QStringLiteral("revoked");
    if (expiresAt && !(*expiresAt > now)) return QStringLiteral("expired");
    return active ? QStringLiteral("active") : QStringLiteral("expired");
}

WebHandoff WebHandoff::fromJson(const rt::Json& object) {
    return WebHandoff{jStrOr(object, "url", {}), jTime(object, "expiresAt")};
}

Citation Citation::fromJson(const rt::Json& object) {
    Citation c;
    c.type = jStrOr(object, "type", {});
    c.id = jStr(object, "id");
    c.attachmentId = jStr(object, "attachmentId");
    c.label = jStrOr(object, "label", {});
    c.at = jStr(object, "at");
    c.amount = passport_impl::number(object, "amount");
    c.currency = jStr(object, "currency");
    c.simulated = jFlag(object, "simulated");
    return c;
}

AssistantAnswer AssistantAnswer::fromJson(const rt::Json& object) {
    AssistantAnswer a;
    a.locale = jStrOr(object, "locale", a.locale);
    a.engine = jStr(object, "engine");
    a.answer = jStrOr(object, "answer", {});
    a.citations = passport_impl::listOf<Citation>(object, "citations");
    return a;
}

std::vector<std::pair<QString, Num>> totalsByCurrency(const std::vector<ServiceRecord>& records) {
    std::vector<std::pair<QString, Num>> totals;
    for (const ServiceRecord& r : records) {
        if (r.deletedAt || !r.totalAmount || !r.currency || r.currency->isEmpty()) continue;
        auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& e) { return e.first == *r.currency; });
        if (it == totals.end()) it = totals.insert(totals.end(), {*r.currency, Num(0)});
        it->second += *r.totalAmount;
    }
    return totals;
}

}  // namespace mer
