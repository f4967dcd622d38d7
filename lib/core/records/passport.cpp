/*
 * Turns the service's JSON for the car passport into plain structs, writes service records back
 * out, and answers a few questions the structs can settle by themselves. Flat objects are read
 * through constant tables that tie a JSON key to a struct member and a reading rule; objects with
 * nested groups or fallbacks are read by hand in their fromJson. Parents pass the fromJson of
 * their children to the list reader, so a whole tree is built from one call at the top. Data
 * missing from the JSON ends as a member default or an empty optional. Nothing is cached between
 * calls, and the questions work on the struct as it stands.
 */
#include "lib/core/records/passport.h"

#include "lib/core/base/json_view.h"
#include "runtime/time.h"

#include <algorithm>
#include <numeric>

namespace mer {

namespace passport_impl {

// Lower ranks are more urgent. A state that is not listed gets 4, behind even "no_baseline", so a
// state newly sent by the service sorts last until it is given a rank here. RemindersInfo::next()
// and sorted() both depend on this order.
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
// Reading and writing share these constants, so a renamed key changes on both sides at once.
// Records already kept on the device under the old key would then no longer be found by the
// tables.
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

// The table knows all four members, though the form sent to the service carries just two of them.
// The other two come back from the local form written by FieldSource::toJson().
constexpr auto kSourceFields =
    jsonFields(jsonField(record_key::origin, &FieldSource::origin, [](JsonView v) { return v.str(); }),
               jsonField(record_key::attachmentId, &FieldSource::attachmentId, [](JsonView v) { return v.str(); }),
               jsonField(record_key::page, &FieldSource::page, [](JsonView v) { return v.rounded(); }),
               jsonField(record_key::confirmedAt, &FieldSource::confirmedAt, [](JsonView v) { return v.time(); }));

// The changes are held as pairs in a vector, which keeps the order in which the members are
// visited.
constexpr auto kCorrectionFields = jsonFields(
    jsonField(record_key::at, &Correction::at, [](JsonView v) { return v.time(); }), jsonField(record_key::by, &Correction::by, [](JsonView v) { return v.str(); }),
    jsonField(record_key::changes, &Correction::changes, [](JsonView v) {
        // field -> the list of its changes; a field whose changes are no list is left out
        std::vector<std::pair<QString, rt::Json>> changes;
        // A member such as "title": "x" is skipped, while "title": [] is kept with an empty list.
        v.eachMember([&](const QString& field, JsonView list) {
            if (list.isList()) changes.emplace_back(field, list.listCopy());
        });
        return changes;
    }));

// This table is the reading half of toLocalJson(). A member added to ServiceRecord needs an entry
// here and a line in toLocalJson() or recordBody(); with one of the two missing, its value is lost
// when a record is stored on the device and read again.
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
                  // A source that is not an object is dropped here; passed on to
                  // FieldSource::fromJson it could end up as an entry with the default origin
                  // "manual", which the data never stated.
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
    // The struct starts with its member initialisers, so an item without a "kind" comes out as
    // "part". The other fromJson methods that use a table rely on the same order: defaults first,
    // then the table on top.
    RecordItem i;
    kItemFields.read(object, i);
    return i;
}

rt::Json RecordItem::toJson() const {
    rt::Json o = rt::Json::object();
    o[record_key::kind] = jsonOf(kind);
    o[record_key::name] = jsonOf(name);
    // All four keys are written even when quantity or amount is absent, unlike
    // FieldSource::toJson(), which leaves absent members out.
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
    // Absent members get no key at all, so a manual source with nothing else is just {"origin":
    // "manual"}.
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
    // The pairs become members of one object, so if a field occurs twice in the vector the later
    // list replaces the earlier one.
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
    // Holds what the stored body and the local form have in common. Identity, confirmation,
    // corrections, revision and deletion are left to toLocalJson(), so a key added here reaches
    // the service as well as the device.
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
        // The local form keeps the attachment and the confirmation time so that the record can be
        // read back equal; the short form is built by hand because FieldSource::toJson() would
        // include both.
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
    // The flag is a wish for this one request and no part of the record: it has no entry in
    // kRecordFields and is not written by toLocalJson().
    if (allowDuplicate) o[record_key::allowDuplicate] = true;
    return o;
}

rt::Json ServiceRecord::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o[record_key::id] = jsonOf(id);
    o[record_key::vehicleId] = jsonOf(vehicleId);
    // The body is held in a named local because the loop needs begin() and end() of the same
    // object. Its members are then copied in behind "id" and "vehicleId", so the local form is one
    // flat object that kRecordFields can read.
    const rt::Json body = passport_impl::recordBody(*this, true);
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    o[record_key::confirmedBy] = jsonOf(confirmedBy);
    o[record_key::workshopConfirmedAt] = jsonOf(workshopConfirmedAt);
    rt::Json list = rt::Json::array();
    for (const Correction& c : corrections) list.push_back(c.toJson());
    o[record_key::corrections] = std::move(list);
    // The flag is written even when false, and the optional members around it have their keys
    // written too, so the local form has the same set of top-level keys for every record.
    o[record_key::simulated] = simulated;
    o[record_key::rev] = jsonOf(rev);
    o[record_key::deletedAt] = jsonOf(deletedAt);
    return o;
}

// The text is parsed anew on each call and performedOn itself is kept as received. Reading a
// record does not check the day, so callers must be ready for an empty result.
std::optional<rt::Instant> ServiceRecord::date() const { return rt::parseIso(QStringView(performedOn)); }

// --- reminders ------------------------------------------------------------------

namespace passport_impl {


// "source" and "documentDate" are missing from this table on purpose: the date sits inside the
// source object, and ReminderBasis::fromJson reads both after the table has run.
constexpr auto kBasisFields = jsonFields(
    jsonField("type", &ReminderBasis::type, jrule::str), jsonField("intervalKm", &ReminderBasis::intervalKm, jrule::rounded),
    jsonField("intervalMonths", &ReminderBasis::intervalMonths, jrule::rounded),
    jsonField("lastPerformedOn", &ReminderBasis::lastPerformedOn, jrule::str),
    jsonField("lastOdometerKm", &ReminderBasis::lastOdometerKm, jrule::rounded));

// The state is stored as any text the service sends; stateRank() decides later what an unfamiliar
// one means for the order. The basis is read by its own fromJson, which goes beyond a table.
constexpr auto kReminderFields = jsonFields(
    jsonField("id", &Reminder::id, jrule::str), jsonField("key", &Reminder::key, jrule::str),
    jsonField("title", &Reminder::title, jrule::str), jsonField("state", &Reminder::state, jrule::str),
    jsonField("dueKm", &Reminder::dueKm, jrule::rounded), jsonField("dueOn", &Reminder::dueOn, jrule::str),
    jsonField("remainingKm", &Reminder::remainingKm, jrule::rounded),
    jsonField("remainingDays", &Reminder::remainingDays, jrule::rounded),
    jsonField("basis", &Reminder::basis, &ReminderBasis::fromJson));

// Serves both the charges and the readings of BatteryInfo. The percentages and the energy stay
// optional, so a reading that lacks one is not mistaken for a reading of zero.
constexpr auto kTractionFields = jsonFields(
    jsonField("measuredAt", &TractionReading::measuredAt, jrule::time),
    jsonField("socPercent", &TractionReading::socPercent, jrule::keptNum),
    jsonField("sohPercent", &TractionReading::sohPercent, jrule::keptNum),
    jsonField("energyAddedKwh", &TractionReading::energyAddedKwh, jrule::keptNum),
    jsonField("odometerKm", &TractionReading::odometerKm, jrule::rounded),
    jsonField("origin", &TractionReading::origin, jrule::str), jsonField("simulated", &TractionReading::simulated, jrule::flag));

constexpr auto kEvidenceFields = jsonFields(
    jsonField("type", &Evidence::type, jrule::str), jsonField("id", &Evidence::id, jrule::str),
    jsonField("title", &Evidence::title, jrule::str), jsonField("at", &Evidence::at, jrule::str),
    jsonField("origin", &Evidence::origin, jrule::str), jsonField("simulated", &Evidence::simulated, jrule::flag),
    jsonField("ageDays", &Evidence::ageDays, jrule::rounded));

constexpr auto kIndicatorFields = jsonFields(
    jsonField("rule", &Indicator::rule, jrule::str), jsonField("code", &Indicator::code, jrule::str),
    jsonField("occurrences", &Indicator::occurrences, jrule::rounded), jsonField("from", &Indicator::from, jrule::str),
    jsonField("to", &Indicator::to, jrule::str), jsonField("simulated", &Indicator::simulated, jrule::flag));

// ocrStatus and fileAnalyzed are stored as two separate facts; Attachment::outcome() weighs them
// together. "extracted" goes through a reader that returns an empty optional for anything but an
// object.
constexpr auto kAttachmentFields = jsonFields(
    jsonField("id", &Attachment::id, jrule::str), jsonField("kind", &Attachment::kind, jrule::str),
    jsonField("originalName", &Attachment::originalName, jrule::str), jsonField("ocrStatus", &Attachment::ocrStatus, jrule::str),
    jsonField("ocrEngine", &Attachment::ocrEngine, jrule::str),
    jsonField("fileAnalyzed", &Attachment::fileAnalyzed, jrule::flag),
    jsonField("extracted", &Attachment::extracted, &Extracted::fromJson),
    jsonField("simulated", &Attachment::simulated, jrule::flag), jsonField("duplicate", &Attachment::duplicate, jrule::flag),
    jsonField("ai", &Attachment::ai, jrule::str));

constexpr auto kShareLinkFields = jsonFields(
    jsonField("id", &ShareLink::id, jrule::str), jsonField("locale", &ShareLink::locale, jrule::str),
    jsonField("expiresAt", &ShareLink::expiresAt, jrule::time), jsonField("revokedAt", &ShareLink::revokedAt, jrule::time),
    jsonField("accessCount", &ShareLink::accessCount, jrule::rounded), jsonField("active", &ShareLink::active, jrule::flag),
    jsonField("url", &ShareLink::url, jrule::str));

constexpr auto kCitationFields = jsonFields(
    jsonField("type", &Citation::type, jrule::str), jsonField("id", &Citation::id, jrule::str),
    jsonField("attachmentId", &Citation::attachmentId, jrule::str), jsonField("label", &Citation::label, jrule::str),
    jsonField("at", &Citation::at, jrule::str), jsonField("amount", &Citation::amount, jrule::keptNum),
    jsonField("currency", &Citation::currency, jrule::str), jsonField("simulated", &Citation::simulated, jrule::flag));

// A record of type T read by its table.
template <typename T, typename Fields>
T byTable(const Fields& fields, JsonView object) {
    // T must be default-constructible, and its member initialisers are the values left standing
    // where the table finds nothing.
    T r;
    fields.read(object, r);
    return r;
}

}  // namespace passport_impl

ReminderBasis ReminderBasis::fromJson(JsonView object) {
    ReminderBasis b = passport_impl::byTable<ReminderBasis>(passport_impl::kBasisFields, object);
    const JsonView source = object["source"];
    // The same source object feeds two members. The date is looked up only when the source really
    // is an object, so documentDate stays empty otherwise.
    b.source = SourceRef::fromJson(source);
    if (source.isObject()) b.documentDate = source["documentDate"].str();
    return b;
}

Reminder Reminder::fromJson(JsonView object) {
    return passport_impl::byTable<Reminder>(passport_impl::kReminderFields, object);
}

RemindersInfo RemindersInfo::fromJson(JsonView object) {
    RemindersInfo i;
    // The reminders come under "data", while the odometer facts are a sibling object that is
    // flattened into this struct.
    i.reminders = object["data"].list(&Reminder::fromJson);
    const JsonView odometer = object["odometer"];
    i.odometerKm = odometer["km"].rounded();
    i.odometerUpdatedAt = odometer["updatedAt"].time();
    i.needsOdometer = odometer["needsUpdate"].flag();
    // Only the presence of a plan object is kept; its contents are not read here.
    i.hasPlan = object["plan"].isObject();
    return i;
}

std::optional<Reminder> RemindersInfo::next() const {
    // Stands in for a missing day count. It is 1073741824, far above any realistic number of days,
    // so a reminder without days loses to one with days in the same state. The qint64 type matches
    // remainingDays.
    constexpr qint64 kNoDays = qint64(1) << 30;
    const Reminder* best = nullptr;
    // Pairs compare by state first and by days second. An overdue reminder at -12 days gives (0,
    // -12), an overdue one without days (0, 1073741824) and a due-soon one at 3 days (1, 3); they
    // rank in that order, so being overdue beats any day count of a later state.
    auto key = [&](const Reminder& r) {
        return std::pair(passport_impl::stateRank(r.state), r.remainingDays.value_or(kNoDays));
    };
    for (const Reminder& r : reminders) {
        // Skipped altogether, not merely ranked low: a list holding nothing but "no_baseline"
        // reminders gives no next reminder, although sorted() still returns them.
        if (r.state == u"no_baseline") continue;
        if (!best || key(r) < key(*best)) best = &r;  // the first of equals stays
    }
    // best points into the reminders vector, so the caller is given a copy that does not depend on
    // this struct staying alive.
    if (!best) return std::nullopt;
    return *best;
}

std::vector<Reminder> RemindersInfo::sorted() const {
    std::vector<Reminder> out = reminders;
    // Days are not compared, so the first entry may differ from next(). With two overdue reminders
    // at -2 and -30 days in that order, this keeps -2 in front while next() picks -30. The stable
    // sort is what preserves the received order within a state.
    std::stable_sort(out.begin(), out.end(), [](const Reminder& a, const Reminder& b) {
        return passport_impl::stateRank(a.state) < passport_impl::stateRank(b.state);
    });
    return out;
}

// --- battery --------------------------------------------------------------------

TractionReading TractionReading::fromJson(JsonView object) {
    return passport_impl::byTable<TractionReading>(passport_impl::kTractionFields, object);
}

BatteryInfo BatteryInfo::fromJson(JsonView object) {
    BatteryInfo b;
    // For a car without a traction battery the rest of the object is ignored, so all other members
    // keep their defaults even if the JSON carries values for them.
    if (!object["applicable"].flag()) return b;
    b.applicable = true;
    const JsonView soc = object["soc"];
    b.socPercent = soc["percent"].keptNum();
    b.rangeKm = soc["rangeKm"].keptNum();
    b.socMeasuredAt = soc["measuredAt"].time();
    b.socOrigin = soc["origin"].str();
    b.socSimulated = soc["simulated"].flag();
    const JsonView soh = object["soh"];
    b.sohPercent = soh["percent"].keptNum();
    b.sohMeasuredAt = soh["measuredAt"].time();
    b.sohMethod = soh["method"].str();
    b.sohOrigin = soh["origin"].str();
    b.sohSimulated = soh["simulated"].flag();
    b.sohTrend = object["sohTrend"].list([](JsonView e) -> std::optional<SohPoint> {
        // SohPoint holds its percent as a plain value, not an optional, so an entry without one is
        // left out of the trend. A missing time or method does not drop the point.
        auto percent = e["percent"].keptNum();
        if (!percent) return std::nullopt;
        return SohPoint{e["measuredAt"].time(), *percent, e["method"].str()};
    });
    // The unit, value and reason are read independently. A missing value leaves consumption empty,
    // and consumptionReason may then explain it; code that shows the figure has to test the
    // optional first.
    const JsonView use = object["consumption"];
    b.consumptionUnit = use["unit"].str();
    b.consumption = use["value"].keptNum();
    b.consumptionReason = use["reason"].str();
    b.consumptionFrom = use["from"].time();
    b.consumptionTo = use["to"].time();
    b.consumptionDistanceKm = use["distanceKm"].keptNum();
    b.consumptionEnergyKwh = use["energyKwh"].keptNum();
    b.charges = object["charges"].list(&TractionReading::fromJson);
    b.readings = object["readings"].list(&TractionReading::fromJson);
    return b;
}

// --- health ---------------------------------------------------------------------

Evidence Evidence::fromJson(JsonView object) {
    return passport_impl::byTable<Evidence>(passport_impl::kEvidenceFields, object);
}

ComponentState ComponentState::fromJson(JsonView object) {
    ComponentState c;
    c.key = object["key"].strOr({});
    // The current value is handed in as the fallback, so a missing status stays "unknown" without
    // the word being repeated here.
    c.status = object["status"].strOr(c.status);
    c.evidence = object["evidence"].list(&Evidence::fromJson);
    return c;
}

Indicator Indicator::fromJson(JsonView object) {
    return passport_impl::byTable<Indicator>(passport_impl::kIndicatorFields, object);
}

VehicleHealth VehicleHealth::fromJson(JsonView object) {
    VehicleHealth h;
    h.components = object["components"].list([](JsonView e) -> std::optional<ComponentState> {
        ComponentState c = ComponentState::fromJson(e);
        // The key is the one thing that identifies a component, and drawable() matches on it, so
        // an entry without a key is dropped together with its evidence.
        if (c.key.isEmpty()) return std::nullopt;
        return c;
    });
    const JsonView coverage = object["coverage"];
    // These counts are taken as sent and not worked out from the components, so they need not
    // agree with the size of the list, least of all after entries without a key were dropped.
    h.coverageKnown = coverage["known"].rounded();
    h.coverageTotal = coverage["total"].rounded();
    h.indicators = object["indicators"].list(&Indicator::fromJson);
    return h;
}

std::vector<ComponentState> VehicleHealth::drawable() const {
    // Built once, on the first call, and used for membership alone. The result follows the order
    // of components, not the order of this list, and the match is exact, including case.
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

ExtractedCode ExtractedCode::fromJson(JsonView object) {
    ExtractedCode c;
    c.code = object["code"].strOr({});
    // The code must be read before this line because it serves as the fallback: {"code": "P0301"}
    // gives "P0301" for both, and with neither present both are empty.
    c.raw = object["raw"].strOr(c.code);
    c.suggestion = ExplainSuggestion::fromJson(object["suggestion"]);
    c.offset = object["offset"].rounded();
    c.page = object["page"].rounded();
    return c;
}

std::optional<Extracted> Extracted::fromJson(JsonView value) {
    // The empty optional lets callers tell "nothing was read" from "read, but nothing found",
    // which is an Extracted with empty lists.
    if (!value.isObject()) return std::nullopt;
    Extracted x;
    x.codes = value["codes"].list(&ExtractedCode::fromJson);
    x.amounts = value["amounts"].list([](JsonView e) -> std::optional<ExtractedAmount> {
        auto amount = e["amount"].keptNum();
        // An amount is required, a currency is not: an entry with a currency alone is dropped, and
        // one with an amount alone is kept without a currency.
        if (!amount) return std::nullopt;
        return ExtractedAmount{*amount, e["currency"].str()};
    });
    x.dates = value["dates"].strList();
    x.odometerKm = value["odometerKm"].rounded();
    return x;
}

QString toString(OcrOutcome o) {
    // With no default label, a compiler that checks enum switches can point out a newly added
    // outcome. The value unknown leaves the switch and shares the final return with any value
    // outside the enum.
    switch (o) {
    case OcrOutcome::analyzed: return QStringLiteral("OcrOutcome.analyzed");
    case OcrOutcome::unreadable: return QStringLiteral("OcrOutcome.unreadable");
    case OcrOutcome::notRun: return QStringLiteral("OcrOutcome.notRun");
    case OcrOutcome::sample: return QStringLiteral("OcrOutcome.sample");
    case OcrOutcome::unknown: break;
    }
    return QStringLiteral("OcrOutcome.unknown");
}

Attachment Attachment::fromJson(JsonView object) {
    return passport_impl::byTable<Attachment>(passport_impl::kAttachmentFields, object);
}

OcrOutcome Attachment::outcome() const {
    // The status text alone is not enough: "analyzed" without the fileAnalyzed flag counts as
    // unknown, so the app does not claim that a file was read when the flag does not back it up.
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
        // The suggestion is taken only if it was asked for and exists; otherwise the understood
        // code is used. Trimming comes before the blank test, so a text of spaces counts as empty.
        const QString text =
            (c.useSuggestion && c.code.suggestion ? c.code.suggestion->correctedCode : c.code.code).trimmed();
        // A chosen suggestion whose corrected code is blank drops the whole choice; it does not
        // fall back to the understood code.
        if (text.isEmpty()) continue;
        rt::Json o = rt::Json::object();
        // Only the code is normalised. A code " p0301 " is sent as "P0301", while "raw" keeps its
        // text as extracted, so the two can differ.
        o["code"] = jsonOf(text.toUpper());
        o["raw"] = jsonOf(c.code.raw);
        o["page"] = jsonOf(c.code.page);
        o["offset"] = jsonOf(c.code.offset);
        out.push_back(std::move(o));
    }
    return out;
}

// --- links and answers ----------------------------------------------------------

ShareLink ShareLink::fromJson(JsonView object) {
    return passport_impl::byTable<ShareLink>(passport_impl::kShareLinkFields, object);
}

QString ShareLink::stateAt(rt::Instant now) const {
    // Revocation is tested first, so a link that was revoked and has since run out still reads
    // "revoked". The time of the revocation is not compared with now.
    if (revokedAt) return QStringLiteral("revoked");
    // Written as "not later than", so a link expiring exactly at now is already expired. Without
    // an expiry time this test is passed over and the active flag decides.
    if (expiresAt && !(*expiresAt > now)) return QStringLiteral("expired");
    return active ? QStringLiteral("active") : QStringLiteral("expired");
}

WebHandoff WebHandoff::fromJson(JsonView object) {
    // The values are matched to the members by position, so their order here must follow the
    // declaration order in WebHandoff.
    return WebHandoff{object["url"].strOr({}), object["expiresAt"].time()};
}

Citation Citation::fromJson(JsonView object) {
    return passport_impl::byTable<Citation>(passport_impl::kCitationFields, object);
}

AssistantAnswer AssistantAnswer::fromJson(JsonView object) {
    AssistantAnswer a;
    // An answer without a locale keeps the struct's default "en", whereas a missing engine stays
    // absent.
    a.locale = object["locale"].strOr(a.locale);
    a.engine = object["engine"].str();
    a.answer = object["answer"].strOr({});
    a.citations = object["citations"].list(&Citation::fromJson);
    return a;
}

std::vector<std::pair<QString, Num>> totalsByCurrency(const std::vector<ServiceRecord>& records) {
    // A vector with a linear search keeps the currencies in order of first appearance, which a
    // sorted or hashed map would not.
    std::vector<std::pair<QString, Num>> totals;
    for (const ServiceRecord& r : records) {
        if (r.deletedAt || !r.totalAmount || !r.currency || r.currency->isEmpty()) continue;
        // Codes are compared exactly, so "EUR" and "eur" would be two separate totals.
        auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& e) { return e.first == *r.currency; });
        // insert() may move the vector's storage, which makes old iterators invalid, so the loop
        // goes on with the one it returns.
        if (it == totals.end()) it = totals.insert(totals.end(), {*r.currency, Num(0)});
        // Records of 120 EUR, 40 USD and 30 EUR give EUR 150, then USD 40. If no record qualifies,
        // the result is an empty vector and not a zero total.
        it->second += *r.totalAmount;
    }
    return totals;
}

}  // namespace mer
