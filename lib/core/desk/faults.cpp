#include "lib/core/desk/faults.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/job_forms.h"
#include "lib/core/desk/job_read.h"
#include "lib/core/service/api_client.h"

#include <algorithm>

namespace mer {
namespace fault_read {

using namespace jobread;

QString faultsPath(qint64 job, QString rest = {}) {
    QString p = QStringLiteral("/shop/jobs/") + pathSegment(job) + QStringLiteral("/faults");
    if (!rest.isEmpty()) p += u'/' + rest;
    return p;
}

}  // namespace fault_read

FaultCheck FaultCheck::of(const rt::Json& json) {
    using namespace jobread;
    return {.key = text(json, "key", {}),
            .todo = text(json, "do", {}),
            .see = text(json, "see", {}),
            .cost = integer(json, "cost").value_or(1),
            .result = text(json, "result"),
            .note = text(json, "note"),
            .by = text(json, "by")};
}

FaultStockItem FaultStockItem::of(const rt::Json& json) {
    using namespace jobread;
    return {.id = integer(json, "id").value_or(0),
            .name = text(json, "name", {}),
            .brand = text(json, "brand"),
            .qty = number(json, "qty").value_or(0),
            .price = number(json, "price"),
            .currency = text(json, "currency", QStringLiteral("IQD")),
            .onJob = flag(json, "onJob")};
}

FaultPart FaultPart::of(const rt::Json& json) {
    using namespace jobread;
    return {.name = text(json, "name", {}), .stock = records(json, "stock", FaultStockItem::of)};
}

FaultLabor FaultLabor::of(const rt::Json& json) {
    using namespace jobread;
    return {.name = text(json, "name", {}),
            .price = number(json, "price"),
            .currency = text(json, "currency", QStringLiteral("IQD")),
            .times = integer(json, "times"),
            .last = text(json, "last")};
}

int FaultCode::done() const {
    return int(std::count_if(checks.begin(), checks.end(), [](const FaultCheck& c) { return c.result.has_value(); }));
}

FaultCode FaultCode::of(const rt::Json& json) {
    using namespace jobread;
    FaultCode c;
    c.code = text(json, "code", {});
    c.title = text(json, "title");
    c.meaning = text(json, "meaning");
    c.proves = text(json, "proves");
    c.tip = text(json, "tip");
    c.urgency = text(json, "urgency");
    c.original = text(json, "original");
    c.part = text(json, "part");
    c.source = text(json, "source", QStringLiteral("none"));
    const rt::Json& ai = object(json, "ai");
    c.aiState = text(ai, "state");
    c.aiApproved = flag(ai, "approved");
    c.simulated = flag(json, "simulated");
    c.causes = texts(json, "causes");
    c.seen = texts(object(json, "seen"), "sources");
    c.checks = records(json, "checks", FaultCheck::of);
    c.parts = records(json, "parts", FaultPart::of);
    c.labor = records(json, "labor", FaultLabor::of);
    return c;
}

FaultSeen FaultSeen::of(const rt::Json& json) {
    using namespace jobread;
    return {.no = text(json, "no", {}), .date = text(json, "date"), .current = flag(json, "current")};
}

FaultEarlier FaultEarlier::of(const rt::Json& json) {
    using namespace jobread;
    return {.code = text(json, "code", {}),
            .title = text(json, "title"),
            .seen = records(json, "seen", FaultSeen::of),
            .back = flag(json, "back"),
            .now = flag(json, "now")};
}

FaultGuide FaultGuide::of(const rt::Json& json) {
    using namespace jobread;
    return {.codes = records(json, "codes", FaultCode::of),
            .earlier = records(json, "earlier", FaultEarlier::of),
            .print = flag(json, "print"),
            .open = jFlagDefaultTrue(jField(json, "open")),
            .simulated = flag(json, "simulated"),
            .carId = integer(json, "carId"),
            .general = text(json, "general"),
            .aiNote = text(json, "aiNote")};
}

VisitCode VisitCode::of(const rt::Json& json) {
    using namespace jobread;
    VisitCode v{.code = text(json, "code", {}), .title = text(json, "title"), .back = std::nullopt, .laterVisits = integer(json, "laterVisits").value_or(0)};
    if (const rt::Json& back = jField(json, "back"); back.is_object()) v.back = FaultSeen::of(back);
    return v;
}

VisitLine VisitLine::of(const rt::Json& json) {
    using namespace jobread;
    return {.name = text(json, "name", {}), .qty = number(json, "qty").value_or(1), .total = number(json, "total"), .currency = text(json, "currency")};
}

CarVisit CarVisit::of(const rt::Json& json) {
    using namespace jobread;
    return {.id = integer(json, "id").value_or(0),
            .no = text(json, "no", {}),
            .date = text(json, "date"),
            .complaint = text(json, "complaint"),
            .km = integer(json, "km"),
            .current = flag(json, "current"),
            .mayOpen = flag(json, "mayOpen"),
            .codes = records(json, "codes", VisitCode::of),
            .lines = records(json, "lines", VisitLine::of)};
}

CarFaults CarFaults::of(const rt::Json& json) {
    using namespace jobread;
    const rt::Json& car = object(json, "car");
    return {.car = text(car, "label").value_or(text(car, "name", {})),
            .plate = text(car, "plate"),
            .visits = records(json, "visits", CarVisit::of),
            .codes = records(json, "codes", FaultEarlier::of)};
}

rt::Json FaultPick::toJson() const {
    if (const qint64* item = std::get_if<qint64>(&what)) return {{"item", *item}};
    const FaultPickLabor& labor = std::get<FaultPickLabor>(what);
    rt::Json out = {{"labor", rt::toUtf8(labor.name)}};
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
    body["result"] = result ? rt::Json(rt::toUtf8(*result)) : rt::Json(nullptr);
    if (note && !note->trimmed().isEmpty()) body["note"] = rt::toUtf8(note->trimmed());
    auto t = calls_.go({}, "PUT", fault_read::faultsPath(job, QStringLiteral("checks")), std::move(body));
    co_return FaultGuide::of(co_await std::move(t));
}

rt::Task<std::optional<QString>> DeskFaultsCalls::askFaultNote(qint64 job, QString code) const {
    using namespace jobread;
    rt::Json body = {{"code", rt::toUtf8(code)}};
    auto t = calls_.go({}, "POST", fault_read::faultsPath(job, QStringLiteral("note")), std::move(body));
    const rt::Json answer = co_await std::move(t);
    const rt::Json& known = object(answer, "known");
    const std::optional<QString> source = text(known, "source");
    if (source == u"none") co_return text(object(known, "ai"), "state").value_or(QStringLiteral("waiting"));
    co_return source;
}

rt::Task<FaultLinesAdded> DeskFaultsCalls::addFaultLines(qint64 job, std::vector<FaultPick> picks, std::optional<QString> clientKey) const {
    using namespace jobread;
    rt::Json lines = rt::Json::array();
    for (const FaultPick& p : picks) lines.push_back(p.toJson());
    rt::Json body = {{"lines", std::move(lines)}};
    if (clientKey) body["clientKey"] = rt::toUtf8(*clientKey);
    auto t = calls_.go({}, "POST", fault_read::faultsPath(job, QStringLiteral("lines")), std::move(body));
    const rt::Json answer = co_await std::move(t);
    co_return FaultLinesAdded{.added = integer(answer, "added").value_or(0), .warn = texts(answer, "warn")};
}

rt::Task<bool> DeskFaultsCalls::printFaultChecks(qint64 job, bool on) const {
    rt::Json body = {{"on", on}};
    auto t = calls_.go({}, "POST", fault_read::faultsPath(job, QStringLiteral("print")), std::move(body));
    const rt::Json answer = co_await std::move(t);
    co_return jobread::flag(answer, "print");
}

rt::Task<CarFaults> DeskFaultsCalls::jobCarFaults(RunContext run, qint64 job) const {
    auto t = calls_.go(std::move(run), "GET", fault_read::faultsPath(job, QStringLiteral("history")));
    co_return CarFaults::of(co_await std::move(t));
}

}  // namespace mer
