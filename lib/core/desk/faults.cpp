/*
 * Builds the typed records of a job's repair guide and a car's fault history from JSON, and sends
 * the calls that read or change them. The of methods nest: FaultGuide::of reads its codes with
 * FaultCode::of, which in turn reads checks, parts and labour through jRecords. Every call makes
 * its path with faultsPath, passes it to calls_.go and awaits the answer before reading it.
 */
#include "lib/core/desk/faults.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/job_forms.h"
#include "lib/core/desk/job_read.h"
#include "lib/core/service/api_client.h"

#include <algorithm>

namespace mer {
namespace fault_read {


// faultsPath(12) gives "/shop/jobs/12/faults" and faultsPath(12, "checks") adds "/checks"; an
// empty rest leaves no slash at the end.
QString faultsPath(qint64 job, QString rest = {}) {
    QString p = QStringLiteral("/shop/jobs/") + pathSegment(job) + QStringLiteral("/faults");
    if (!rest.isEmpty()) p += u'/' + rest;
    return p;
}

}  // namespace fault_read

// A check without a usable cost gets 1. result stays optional because FaultCode::done counts a
// check by whether it holds a value.
FaultCheck FaultCheck::of(const rt::Json& json) {
    return {.key = jNonEmptyOr(json, "key"),
            .todo = jNonEmptyOr(json, "do"),
            .see = jNonEmptyOr(json, "see"),
            .cost = jTruncated(json, "cost").value_or(1),
            .result = jNonEmpty(json, "result"),
            .note = jNonEmpty(json, "note"),
            .by = jNonEmpty(json, "by")};
}

// A missing quantity becomes 0, but a missing price stays none, so an unknown price can be told
// from a price of zero.
FaultStockItem FaultStockItem::of(const rt::Json& json) {
    return {.id = jTruncated(json, "id").value_or(0),
            .name = jNonEmptyOr(json, "name"),
            .brand = jNonEmpty(json, "brand"),
            .qty = jReal(json, "qty").value_or(0),
            .price = jReal(json, "price"),
            .currency = jNonEmptyOr(json, "currency", QStringLiteral("IQD")),
            .onJob = jFlag(json, "onJob")};
}

FaultPart FaultPart::of(const rt::Json& json) {
    return {.name = jNonEmptyOr(json, "name"), .stock = jRecords(json, "stock", FaultStockItem::of)};
}

FaultLabor FaultLabor::of(const rt::Json& json) {
    return {.name = jNonEmptyOr(json, "name"),
            .price = jReal(json, "price"),
            .currency = jNonEmptyOr(json, "currency", QStringLiteral("IQD")),
            .times = jTruncated(json, "times"),
            .last = jNonEmpty(json, "last")};
}

// Only the presence of a result counts, not its word: three checks with "fault", "skipped" and
// none give 2.
int FaultCode::done() const {
    return int(std::count_if(checks.begin(), checks.end(), [](const FaultCheck& c) { return c.result.has_value(); }));
}

FaultCode FaultCode::of(const rt::Json& json) {
    FaultCode c;
    c.code = jNonEmptyOr(json, "code");
    c.title = jNonEmpty(json, "title");
    c.meaning = jNonEmpty(json, "meaning");
    c.proves = jNonEmpty(json, "proves");
    c.tip = jNonEmpty(json, "tip");
    c.urgency = jNonEmpty(json, "urgency");
    c.original = jNonEmpty(json, "original");
    c.part = jNonEmpty(json, "part");
    c.source = jNonEmptyOr(json, "source", QStringLiteral("none"));
    const rt::Json& ai = jobread::object(json, "ai");
    c.aiState = jNonEmpty(ai, "state");
    c.aiApproved = jFlag(ai, "approved");
    c.simulated = jFlag(json, "simulated");
    c.causes = jStrList(jListOf(json, "causes"));
    // Here "seen" is an object holding a "sources" list, while in FaultEarlier::of the same key is
    // a list of FaultSeen records.
    c.seen = jStrList(jListOf(jobread::object(json, "seen"), "sources"));
    c.checks = jRecords(json, "checks", FaultCheck::of);
    c.parts = jRecords(json, "parts", FaultPart::of);
    c.labor = jRecords(json, "labor", FaultLabor::of);
    return c;
}

FaultSeen FaultSeen::of(const rt::Json& json) {
    return {.no = jNonEmptyOr(json, "no"), .date = jNonEmpty(json, "date"), .current = jFlag(json, "current")};
}

FaultEarlier FaultEarlier::of(const rt::Json& json) {
    return {.code = jNonEmptyOr(json, "code"),
            .title = jNonEmpty(json, "title"),
            .seen = jRecords(json, "seen", FaultSeen::of),
            .back = jFlag(json, "back"),
            .now = jFlag(json, "now")};
}

// open is read apart from the other flags: an answer that leaves it out gives an open guide.
FaultGuide FaultGuide::of(const rt::Json& json) {
    return {.codes = jRecords(json, "codes", FaultCode::of),
            .earlier = jRecords(json, "earlier", FaultEarlier::of),
            .print = jFlag(json, "print"),
            .open = jFlagDefaultTrue(jField(json, "open")),
            .simulated = jFlag(json, "simulated"),
            .carId = jTruncated(json, "carId"),
            .general = jNonEmpty(json, "general"),
            .aiNote = jNonEmpty(json, "aiNote")};
}

VisitCode VisitCode::of(const rt::Json& json) {
    VisitCode v{.code = jNonEmptyOr(json, "code"), .title = jNonEmpty(json, "title"), .back = std::nullopt, .laterVisits = jTruncated(json, "laterVisits").value_or(0)};
    // back is set only from an object, so a missing or null "back" stays none instead of becoming
    // an empty FaultSeen.
    if (const rt::Json& back = jField(json, "back"); back.is_object()) v.back = FaultSeen::of(back);
    return v;
}

// A line without a quantity counts as one, unlike a stock item, where it reads as 0.
VisitLine VisitLine::of(const rt::Json& json) {
    return {.name = jNonEmptyOr(json, "name"), .qty = jReal(json, "qty").value_or(1), .total = jReal(json, "total"), .currency = jNonEmpty(json, "currency")};
}

CarVisit CarVisit::of(const rt::Json& json) {
    return {.id = jTruncated(json, "id").value_or(0),
            .no = jNonEmptyOr(json, "no"),
            .date = jNonEmpty(json, "date"),
            .complaint = jNonEmpty(json, "complaint"),
            .km = jTruncated(json, "km"),
            .current = jFlag(json, "current"),
            .mayOpen = jFlag(json, "mayOpen"),
            .codes = jRecords(json, "codes", VisitCode::of),
            .lines = jRecords(json, "lines", VisitLine::of)};
}

CarFaults CarFaults::of(const rt::Json& json) {
    const rt::Json& car = jobread::object(json, "car");
    return {.car = jNonEmpty(car, "label").value_or(jNonEmptyOr(car, "name")),
            .plate = jNonEmpty(car, "plate"),
            .visits = jRecords(json, "visits", CarVisit::of),
            .codes = jRecords(json, "codes", FaultEarlier::of)};
}

// A stock item with id 7 becomes {"item": 7}. When what holds no id it can only hold the labour,
// so the std::get below finds it.
rt::Json FaultPick::toJson() const {
    if (const qint64* item = std::get_if<qint64>(&what)) return {{"item", *item}};
    const FaultPickLabor& labor = std::get<FaultPickLabor>(what);
    rt::Json out = {{"labor", rt::toUtf8(labor.name)}};
    // The price goes out as text made by djQty, and an unknown price leaves the key out instead of
    // sending null.
    if (labor.price) out["price"] = rt::toUtf8(djQty(*labor.price));
    return out;
}

rt::Task<FaultGuide> DeskFaultsCalls::faultGuide(RunContext run, qint64 job) const {
    auto t = calls_.go(std::move(run), "GET", fault_read::faultsPath(job));
    co_return FaultGuide::of(co_await std::move(t));
}

rt::Task<FaultGuide> DeskFaultsCalls::tickFaultCheck(qint64 job, QString code, QString check, std::optional<QString> result,
                                                     std::optional<QString> note) const {
    rt::Json body = {{"code", rt::toUtf8(code)}, {"check", rt::toUtf8(check)}};
    // Unlike note, result is put in the body even when there is none, as null, which is how a tick
    // is cleared.
    body["result"] = result ? rt::Json(rt::toUtf8(*result)) : rt::Json(nullptr);
    if (note && !note->trimmed().isEmpty()) body["note"] = rt::toUtf8(note->trimmed());
    auto t = calls_.go({}, "PUT", fault_read::faultsPath(job, QStringLiteral("checks")), std::move(body));
    co_return FaultGuide::of(co_await std::move(t));
}

rt::Task<std::optional<QString>> DeskFaultsCalls::askFaultNote(qint64 job, QString code) const {
    rt::Json body = {{"code", rt::toUtf8(code)}};
    auto t = calls_.go({}, "POST", fault_read::faultsPath(job, QStringLiteral("note")), std::move(body));
    const rt::Json answer = co_await std::move(t);
    const rt::Json& known = jobread::object(answer, "known");
    const std::optional<QString> source = jNonEmpty(known, "source");
    // With a "none" source the state word decides: {"source": "none", "ai": {"state": "busy"}}
    // gives "busy", and without a state the result is "waiting". A missing source is not equal to
    // "none", so it falls through and gives none.
    if (source == u"none") co_return jNonEmpty(jobread::object(known, "ai"), "state").value_or(QStringLiteral("waiting"));
    co_return source;
}

// The lines keep the order of picks, and no picks still send an empty list. An answer without
// "added" gives 0.
rt::Task<FaultLinesAdded> DeskFaultsCalls::addFaultLines(qint64 job, std::vector<FaultPick> picks, std::optional<QString> clientKey) const {
    rt::Json lines = rt::Json::array();
    for (const FaultPick& p : picks) lines.push_back(p.toJson());
    rt::Json body = {{"lines", std::move(lines)}};
    if (clientKey) body["clientKey"] = rt::toUtf8(*clientKey);
    auto t = calls_.go({}, "POST", fault_read::faultsPath(job, QStringLiteral("lines")), std::move(body));
    const rt::Json answer = co_await std::move(t);
    co_return FaultLinesAdded{.added = jTruncated(answer, "added").value_or(0), .warn = jStrList(jListOf(answer, "warn"))};
}

// The returned flag is what the service answered, not a copy of on, so the two can differ.
rt::Task<bool> DeskFaultsCalls::printFaultChecks(qint64 job, bool on) const {
    rt::Json body = {{"on", on}};
    auto t = calls_.go({}, "POST", fault_read::faultsPath(job, QStringLiteral("print")), std::move(body));
    const rt::Json answer = co_await std::move(t);
    co_return jFlag(answer, "print");
}

// The history hangs under the job's path, so the caller needs no car id. It takes the caller's run
// context, as faultGuide does, whereas the four writes pass an empty one.
rt::Task<CarFaults> DeskFaultsCalls::jobCarFaults(RunContext run, qint64 job) const {
    auto t = calls_.go(std::move(run), "GET", fault_read::faultsPath(job, QStringLiteral("history")));
    co_return CarFaults::of(co_await std::move(t));
}

}  // namespace mer
