/*
 * Turns the records of a full scan into JSON and back, and works out the values derived from them.
 * Writing runs top down: FullScan::toJson calls toJson on the nested records, and the fs helpers
 * leave out empty optionals and false flags. Reading mirrors this: a tryParse rejects a value that
 * is no object or lacks a field the record can't do without, then takes the optional fields
 * leniently, in several records through a constexpr table of key, member and rule. Each key is
 * thus spelled once in the writer and once in the reader or its table, and both must agree or the
 * field is lost on reload. The derived methods are const and work on the record's own members.
 */
#include "lib/core/obd/records/full_scan.h"

#include "lib/core/base/json_view.h"
#include "runtime/time.h"

#include <QRegularExpression>

namespace mer::obd {

namespace full_scan_impl {

std::string fsText(const QString& s) { return rt::toUtf8(s); }

template <typename T>
rt::Json fsList(const std::vector<T>& items) {
    rt::Json a = rt::Json::array();
    for (const auto& i : items) a.push_back(i.toJson());
    return a;
}
// Optional text gets its own helper because a QString has to go through UTF-8 first; fsPutPlain
// assigns the held value as it is.
void fsPutText(rt::Json& j, const char* key, const std::optional<QString>& v) {
    if (v) j[key] = fsText(*v);
}
// An optional that holds false or 0 is still written, since only an empty one means unknown. This
// is the difference from fsPutFlag, where false and a missing key mean the same.
template <typename T>
void fsPutPlain(rt::Json& j, const char* key, const std::optional<T>& v) {
    if (v) j[key] = *v;
}
void fsPutFlag(rt::Json& j, const char* key, bool v) {
    if (v) j[key] = true;
}

}  // namespace full_scan_impl

// The helpers above carry the "fs" prefix, so this stays clear of other files in a unity batch.
using namespace full_scan_impl;

namespace full_scan_fields {

// The shared rule for optional whole numbers in the tables below.
constexpr auto kInt = [](JsonView v) { return v.intAs<int>(RealAs::absent); };
// Hands each list type's own tryParse to the view, so the rules for a single entry stay with that
// type.
template <typename T>
constexpr auto kListOf = [](JsonView v) { return v.list(&T::tryParse); };

// A field read as nothing keeps the record's default (JsonField).
constexpr auto kAdapterFields = jsonFields(
    jsonField("device", &AdapterInfo::device, jrule::text), jsonField("stn", &AdapterInfo::stn, jrule::text),
    jsonField("address", &AdapterInfo::address, jrule::boolean), jsonField("filter", &AdapterInfo::filter, jrule::boolean),
    jsonField("flow", &AdapterInfo::flow, jrule::boolean), jsonField("whole", &AdapterInfo::whole, jrule::boolean));

// The address, the state and the raw pairs are not in this table; ModuleResult::tryParse reads
// them by hand because the first two are required and the pairs need a shape check.
constexpr auto kModuleResultFields = jsonFields(
    jsonField("why", &ModuleResult::why, kInt), jsonField("p", &ModuleResult::p, jrule::text),
    jsonField("codes", &ModuleResult::codes, kListOf<ModuleDtc>), jsonField("part", &ModuleResult::part, jrule::text),
    jsonField("serial", &ModuleResult::serial, jrule::text), jsonField("sw", &ModuleResult::sw, jrule::text),
    jsonField("own", &ModuleResult::own, jrule::boolean));

constexpr auto kModulesScanFields = jsonFields(
    jsonField("m", &ModulesScan::m, kListOf<ModuleResult>), jsonField("make", &ModulesScan::make, jrule::text),
    jsonField("oldBus", &ModulesScan::oldBus, jrule::flag), jsonField("noTable", &ModulesScan::noTable, jrule::flag),
    jsonField("searched", &ModulesScan::searched, jrule::flag), jsonField("stopped", &ModulesScan::stopped, jrule::flag),
    jsonField("noAddress", &ModulesScan::noAddress, jrule::flag), jsonField("noSearch", &ModulesScan::noSearch, jrule::flag),
    jsonField("cut", &ModulesScan::cut, jrule::flag));

constexpr auto kReadinessFields = jsonFields(
    jsonField("m", &ProReadiness::m, kListOf<MonitorState>), jsonField("lamp", &ProReadiness::lamp, jrule::boolean),
    jsonField("n", &ProReadiness::n, kInt), jsonField("km", &ProReadiness::km, kInt),
    jsonField("min", &ProReadiness::min, kInt), jsonField("warm", &ProReadiness::warm, kInt),
    jsonField("kmLamp", &ProReadiness::kmLamp, kInt), jsonField("minLamp", &ProReadiness::minLamp, kInt));

// Covers all fields but time, adapter, parts and codes, which FullScan::tryParse handles itself. A
// new stored field needs an entry here, a line in toJson and a term in operator==. "can" has its
// own rule because its default is true, so it can't share the rule of the other flags.
constexpr auto kFullScanFields = jsonFields(
    jsonField("protocol", &FullScan::protocol, jrule::text), jsonField("simulated", &FullScan::simulated, jrule::flag),
    jsonField("can", &FullScan::can, [](JsonView v) { return v.flagDefaultTrue(); }),
    jsonField("answered", &FullScan::answered, jrule::flag), jsonField("lampOn", &FullScan::lampOn, jrule::boolean),
    jsonField("lampCodes", &FullScan::lampCodes, kInt),
    jsonField("voltage", &FullScan::voltage, [](JsonView v) { return v.real(); }),
    jsonField("freeze", &FullScan::freeze, [](JsonView v) { return ProFreeze::tryParse(v); }),
    jsonField("readiness", &FullScan::readiness, [](JsonView v) { return ProReadiness::tryParse(v); }),
    jsonField("tests", &FullScan::tests, kListOf<MonitorTest>), jsonField("ecus", &FullScan::ecus, kListOf<EcuInfo>),
    jsonField("modules", &FullScan::modules, [](JsonView v) { return ModulesScan::tryParse(v); }),
    jsonField("cut", &FullScan::cut, jrule::flag), jsonField("cleared", &FullScan::cleared, kListOf<ClearedLine>),
    jsonField("log", &FullScan::log, kListOf<ProRaw>));

}  // namespace full_scan_fields

// ---- ProPart ----

QString name(ProPart part) {
    // These words are also the stored form of a part: FullScan::has looks for them in the parts
    // list. Changing one would make records saved earlier look as if that part had not been
    // covered.
    switch (part) {
    case ProPart::codes: return QStringLiteral("codes");
    case ProPart::readiness: return QStringLiteral("readiness");
    case ProPart::tests: return QStringLiteral("tests");
    case ProPart::info: return QStringLiteral("info");
    case ProPart::modules: return QStringLiteral("modules");
    }
    // Reached only for a value outside the enum; the result is then an empty string.
    return {};
}

QString toString(ProPart part) { return QStringLiteral("ProPart.") + name(part); }

// Searches by calling name() on each part, so the two directions can't disagree about the
// spelling. The list in the loop is kept by hand: a part added to the enum but not here would have
// a name that never reads back. The match is exact, including case.
std::optional<ProPart> proPartNamed(const QString& text) {
    for (ProPart p : {ProPart::codes, ProPart::readiness, ProPart::tests, ProPart::info, ProPart::modules})
        if (name(p) == text) return p;
    return std::nullopt;
}

// ---- AdapterInfo ----

AdapterInfo AdapterInfo::learned(std::optional<bool> address_, std::optional<bool> filter_, std::optional<bool> flow_,
                                 std::optional<bool> whole_) const {
    // Works on a copy, and an empty argument means nothing new was learned. With address held as
    // true, learned(nullopt, false, nullopt, nullopt) keeps address true and sets filter to false.
    // A known value can be replaced this way but not turned back to unknown.
    AdapterInfo out = *this;
    if (address_) out.address = address_;
    if (filter_) out.filter = filter_;
    if (flow_) out.flow = flow_;
    if (whole_) out.whole = whole_;
    return out;
}

bool AdapterInfo::looksLikeCopy() const {
    // The closing word boundary keeps longer version numbers out: "v1.5" and "V 2.1" match, while
    // "v2.10" does not, because a digit follows the 2.1. The pattern is static so that it is built
    // once, not on every call.
    static const QRegularExpression copy(QStringLiteral("v\\s?(1\\.5|2\\.1)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return !stn && copy.match(name).hasMatch();
}

rt::Json AdapterInfo::toJson() const {
    rt::Json j = rt::Json::object();
    j["name"] = fsText(name);
    fsPutText(j, "device", device);
    fsPutText(j, "stn", stn);
    fsPutPlain(j, "address", address);
    fsPutPlain(j, "filter", filter);
    fsPutPlain(j, "flow", flow);
    fsPutPlain(j, "whole", whole);
    return j;
}

// Only the name is required. The capability flags stay empty when their keys are missing, which
// keeps "not known" apart from "not accepted".
std::optional<AdapterInfo> AdapterInfo::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    auto name = json["name"].text();
    if (!name) return std::nullopt;
    AdapterInfo a;
    a.name = *name;
    full_scan_fields::kAdapterFields.read(json, a);
    return a;
}

// ---- ModuleDtc ----

QString ModuleDtc::shown() const { return k ? c + QLatin1Char('-') + *k : c; }

// The status byte has two layouts, chosen by kwp. For KWP2000, bits 5 and 6 form a number from 0
// to 3, and 1 and 3 count as confirmed; otherwise bit 3 alone decides. The same tests stand in
// words(), so a change here has to be made there too.
bool ModuleDtc::confirmed() const {
    if (kwp) {
        const int state = (s >> 5) & 3;
        return state == 1 || state == 3;
    }
    return (s & 0x08) != 0;
}

QStringList ModuleDtc::words() const {
    QStringList out;
    bool isConfirmed, isPending, isNow, isHistory;
    if (kwp) {
        // For example, s = 0xE0 gives (0xE0 >> 5) & 3 = 3, which yields "confirmed" and "now", and
        // bit 7 adds "lamp". 0x20 gives 1, "confirmed" and "history"; 0x40 gives 2, "pending"
        // alone; 0 gives no word.
        const int state = (s >> 5) & 3;
        isConfirmed = state == 1 || state == 3;
        isPending = state == 2;
        isNow = state == 3;
        isHistory = state == 1;
    } else {
        isConfirmed = (s & 0x08) != 0;
        // A code that is already confirmed is not listed as pending as well. With s = 0x2F both
        // bits are set, and the result is "confirmed" and "now".
        isPending = (s & 0x04) != 0 && (s & 0x08) == 0;
        isNow = (s & 0x01) != 0;
        // History means the fault is not present now but bit 3 or bit 5 is set. So 0x28 gives
        // "confirmed" and "history", while 0x20 gives "history" without "confirmed".
        isHistory = (s & 0x01) == 0 && (s & 0x28) != 0;
    }
    if (isConfirmed) out << QStringLiteral("confirmed");
    if (isPending) out << QStringLiteral("pending");
    if (isNow) out << QStringLiteral("now");
    if (isHistory) out << QStringLiteral("history");
    // Bit 7 is read the same way in both layouts, which is why this test stands outside the
    // branch.
    if (s & 0x80) out << QStringLiteral("lamp");
    return out;
}

QString ModuleDtc::toString() const { return shown() + QLatin1Char('/') + words().join(QLatin1Char('+')); }

rt::Json ModuleDtc::toJson() const {
    rt::Json j = rt::Json::object();
    j["c"] = fsText(c);
    fsPutText(j, "k", k);
    j["s"] = s;
    fsPutFlag(j, "kwp", kwp);
    j["raw"] = raw;
    return j;
}

// The code and its status byte are both required, since confirmed() and words() would have nothing
// to go by without the status.
std::optional<ModuleDtc> ModuleDtc::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    auto c = json["c"].text();
    auto s = json["s"].intAs<int>(RealAs::absent);
    if (!c || !s) return std::nullopt;
    ModuleDtc d;
    d.c = *c;
    d.k = json["k"].text();
    d.s = *s;
    d.kwp = json["kwp"].flag();
    // An entry that doesn't read as a whole number is skipped rather than failing the record, so
    // raw can come back shorter than the stored list.
    json["raw"].eachElement([&d](JsonView b) {
        if (auto n = b.intAs<int>(RealAs::absent)) d.raw.push_back(*n);
    });
    return d;
}

// ---- ModuleResult ----

rt::Json ModuleResult::toJson() const {
    // The address is flattened into four keys beside the result's own fields. "codes" and "raw"
    // are written even when empty, unlike the optional fields.
    rt::Json j = rt::Json::object();
    j["k"] = fsText(addr.k);
    j["tx"] = fsText(addr.tx);
    j["rx"] = fsText(addr.rx);
    j["src"] = fsText(addr.src);
    j["state"] = fsText(state);
    fsPutPlain(j, "why", why);
    fsPutText(j, "p", p);
    j["codes"] = fsList(codes);
    fsPutText(j, "part", part);
    fsPutText(j, "serial", serial);
    fsPutText(j, "sw", sw);
    fsPutPlain(j, "own", own);
    rt::Json pairs = rt::Json::array();
    for (const auto& [ask, ans] : raw) pairs.push_back(rt::Json::array({fsText(ask), fsText(ans)}));
    j["raw"] = std::move(pairs);
    return j;
}

std::optional<ModuleResult> ModuleResult::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    auto k = json["k"].text();
    auto tx = json["tx"].text();
    auto rx = json["rx"].text();
    auto state = json["state"].text();
    if (!k || !tx || !rx || !state) return std::nullopt;
    ModuleResult r;
    // A missing source falls back to "std" and does not reject the module, in contrast to the four
    // texts checked above.
    r.addr = ModuleAddr{*k, *tx, *rx, json["src"].strOr(QStringLiteral("std"))};
    r.state = *state;
    full_scan_fields::kModuleResultFields.read(json, r);
    json["raw"].eachElement([&r](JsonView pair) {
        // An exchange must be a list of exactly two entries or it is dropped. Within a proper
        // pair, a half that isn't text becomes an empty string, so the other half is kept.
        if (pair.isList() && pair.size() == 2) r.raw.emplace_back(pair.at(0).strOr(QString()), pair.at(1).strOr(QString()));
    });
    return r;
}

// ---- ModulesScan ----

std::vector<ModuleResult> ModulesScan::answered() const {
    std::vector<ModuleResult> out;
    for (const auto& r : m)
        if (r.state != QLatin1String("silent")) out.push_back(r);
    return out;
}

// Adds up list lengths without comparing codes: the same code held by two modules counts as two.
int ModulesScan::codeCount() const {
    int n = 0;
    for (const auto& r : m) n += static_cast<int>(r.codes.size());
    return n;
}

rt::Json ModulesScan::toJson() const {
    rt::Json j = rt::Json::object();
    j["m"] = fsList(m);
    fsPutText(j, "make", make);
    fsPutFlag(j, "oldBus", oldBus);
    fsPutFlag(j, "noTable", noTable);
    fsPutFlag(j, "searched", searched);
    fsPutFlag(j, "stopped", stopped);
    fsPutFlag(j, "noAddress", noAddress);
    fsPutFlag(j, "noSearch", noSearch);
    fsPutFlag(j, "cut", cut);
    return j;
}

// No key is required here. An empty object gives a scan with no modules and the default flags,
// which FullScan keeps apart from having no module scan at all.
std::optional<ModulesScan> ModulesScan::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    ModulesScan s;
    full_scan_fields::kModulesScanFields.read(json, s);
    return s;
}

// ---- EcuInfo ----

rt::Json EcuInfo::toJson() const {
    rt::Json j = rt::Json::object();
    j["e"] = fsText(e);
    fsPutText(j, "vin", vin);
    fsPutText(j, "name", name);
    j["cal"] = jsonOf(cal);
    j["cvn"] = jsonOf(cvn);
    rt::Json pairs = rt::Json::array();
    for (const auto& [counter, count] : ipt) pairs.push_back(rt::Json::array({fsText(counter), count}));
    j["ipt"] = std::move(pairs);
    return j;
}

// Only the unit's own label is required, so a unit that reported nothing else still loads;
// isEmpty() is then true for it.
std::optional<EcuInfo> EcuInfo::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    auto e = json["e"].text();
    if (!e) return std::nullopt;
    EcuInfo info;
    info.e = *e;
    info.vin = json["vin"].text();
    info.name = json["name"].text();
    info.cal = json["cal"].strList();
    info.cvn = json["cvn"].strList();
    json["ipt"].eachElement([&info](JsonView pair) {
        // The return leaves the lambda for this pair only; the remaining pairs are still read.
        // Here both halves must read, as a counter without its number, or the reverse, says
        // nothing.
        if (!pair.isList() || pair.size() != 2) return;
        auto counter = pair.at(0).text();
        auto count = pair.at(1).intAs<int>(RealAs::absent);
        if (counter && count) info.ipt.emplace_back(*counter, *count);
    });
    return info;
}

// ---- MonitorState, ProReadiness ----

QString MonitorState::toString() const {
    // The cycle has three states: "-" when it is unknown, otherwise "done" or "running". A monitor
    // that isn't ready and has no cycle information ends in ":waiting/-".
    QString cycle = QStringLiteral("-");
    if (c) cycle = *c ? QStringLiteral("done") : QStringLiteral("running");
    return k + QLatin1Char(':') + (r ? QStringLiteral("ready") : QStringLiteral("waiting")) + QLatin1Char('/') + cycle;
}

rt::Json MonitorState::toJson() const {
    rt::Json j = rt::Json::object();
    j["k"] = fsText(k);
    j["r"] = r;
    fsPutPlain(j, "c", c);
    return j;
}

std::optional<MonitorState> MonitorState::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    auto k = json["k"].text();
    if (!k) return std::nullopt;
    return MonitorState{*k, json["r"].flag(), json["c"].boolean()};
}

int ProReadiness::waiting() const {
    int n = 0;
    for (const auto& s : m)
        if (!s.r) ++n;
    return n;
}

// One low figure is enough, and a missing figure counts neither way. With 500 km, 3000 minutes and
// 4 warm-ups the answer is true because of the warm-ups alone; with 100, 120 and 5 it is false.
// Zero counts as low, so the presence test must stay separate from the comparison.
bool ProReadiness::clearedLately() const {
    return (km && *km <= 99) || (min && *min <= 119) || (warm && *warm <= 4);
}

// The lamp, the code count and the two figures tied to the lamp don't count here: a record holding
// nothing but those returns false.
bool ProReadiness::said() const { return !m.empty() || km || min || warm; }

rt::Json ProReadiness::toJson() const {
    rt::Json j = rt::Json::object();
    j["m"] = fsList(m);
    fsPutPlain(j, "lamp", lamp);
    fsPutPlain(j, "n", n);
    fsPutPlain(j, "km", km);
    fsPutPlain(j, "min", min);
    fsPutPlain(j, "warm", warm);
    fsPutPlain(j, "kmLamp", kmLamp);
    fsPutPlain(j, "minLamp", minLamp);
    return j;
}

// An empty object is accepted and gives a record for which said() is false.
std::optional<ProReadiness> ProReadiness::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    ProReadiness r;
    full_scan_fields::kReadinessFields.read(json, r);
    return r;
}

// ---- ProFreeze, ProRaw ----

rt::Json ProFreeze::toJson() const {
    rt::Json j = rt::Json::object();
    j["code"] = fsText(code);
    j["v"] = fsList(v);
    return j;
}

std::optional<ProFreeze> ProFreeze::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    auto code = json["code"].text();
    if (!code) return std::nullopt;
    // The frame needs its code, while the list of values may be empty.
    return ProFreeze{*code, json["v"].list(&PidValue::tryParse)};
}

QString ProRaw::toString() const {
    // A whole run of line breaks becomes one separator, so "A\r\n\rB" is shown as "A | B" and the
    // exchange stays on one line.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString out;
    if (!to.isEmpty()) out += QLatin1Char('[') + to + QStringLiteral("] ");
    // The answer is copied first because QString::replace changes the string it is called on, and
    // the logged answer must stay as received.
    out += ask + QStringLiteral(u" \u2192 ") + QString(ans).replace(lineBreaks, QStringLiteral(" | "));
    return out;
}

rt::Json ProRaw::toJson() const {
    rt::Json j = rt::Json::object();
    j["to"] = fsText(to);
    j["ask"] = fsText(ask);
    j["ans"] = fsText(ans);
    return j;
}

std::optional<ProRaw> ProRaw::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    auto ask = json["ask"].text();
    if (!ask) return std::nullopt;
    // An exchange is kept as long as its request is there. An empty header stands for the default
    // one, so a missing key fits that meaning.
    return ProRaw{json["to"].strOr(QString()), *ask, json["ans"].strOr(QString())};
}

// ---- ClearedLine ----

rt::Json ClearedLine::toJson() const {
    rt::Json j = rt::Json::object();
    j["at"] = fsText(rt::isoUtc(at));
    j["place"] = fsText(place);
    j["job"] = job;
    j["no"] = fsText(no);
    fsPutText(j, "car", car);
    j["before"] = jsonOf(before);
    j["after"] = jsonOf(after);
    j["ok"] = ok;
    fsPutFlag(j, "simulated", simulated);
    return j;
}

std::optional<ClearedLine> ClearedLine::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    auto at = json["at"].time();
    auto place = json["place"].text();
    const std::optional<qint64> jobId = json["job"].intAs<qint64>(RealAs::absent);
    // Time, place and job number together tie a clearing to its job, so a line lacking one of them
    // is rejected. The other fields fall back to a default.
    if (!at || !place || !jobId) return std::nullopt;
    ClearedLine l;
    l.at = *at;
    l.place = *place;
    l.job = *jobId;
    l.no = json["no"].strOr(QString());
    l.car = json["car"].text();
    l.before = json["before"].strList();
    l.after = json["after"].strList();
    // Read with true as the default, in line with the member's own initial value; the writer
    // stores "ok" in both cases, so a false survives the round trip.
    l.ok = json["ok"].flagDefaultTrue();
    l.simulated = json["simulated"].flag();
    return l;
}

QString codeWithStatus(const ObdCode& code) { return code.code + QLatin1Char('/') + name(code.status); }

// ---- FullScan ----

std::vector<ObdCode> FullScan::of(ObdCodeStatus status) const {
    std::vector<ObdCode> out;
    for (const auto& c : codes)
        if (c.status == status) out.push_back(c);
    return out;
}

int FullScan::failedTests() const {
    int n = 0;
    for (const auto& t : tests)
        if (!t.passed()) ++n;
    return n;
}

// Takes the first unit in list order that has a VIN. Differing VINs in later units are not
// compared or reported.
std::optional<QString> FullScan::vin() const {
    for (const auto& e : ecus)
        if (e.vin) return e.vin;
    return std::nullopt;
}

// Returns a changed copy and leaves this scan alone, so the caller has to keep the result. Lines
// are appended, which leaves them in the order in which they were added.
FullScan FullScan::withCleared(const ClearedLine& line) const {
    FullScan out = *this;
    out.cleared.push_back(line);
    return out;
}

// Written out by hand because a defaulted comparison would compare the basicScan pointers by
// address. Since neither the basic scan nor, by default, the log is stored, a scan that holds
// either one differs from its own reloaded copy.
bool FullScan::operator==(const FullScan& o) const {
    return at == o.at && adapter == o.adapter && protocol == o.protocol && simulated == o.simulated && can == o.can &&
           parts == o.parts && codes == o.codes && answered == o.answered && lampOn == o.lampOn &&
           lampCodes == o.lampCodes && voltage == o.voltage && freeze == o.freeze && readiness == o.readiness &&
           tests == o.tests && ecus == o.ecus && modules == o.modules && cut == o.cut && cleared == o.cleared &&
           log == o.log && bool(basicScan) == bool(o.basicScan);
}

rt::Json FullScan::toJson(bool raw) const {
    rt::Json j = rt::Json::object();
    j["v"] = 1;
    j["at"] = fsText(rt::isoUtc(at));
    j["adapter"] = adapter.toJson();
    fsPutText(j, "protocol", protocol);
    fsPutFlag(j, "simulated", simulated);
    j["can"] = can;
    j["parts"] = jsonOf(parts);
    rt::Json list = rt::Json::array();
    // Codes are built here field by field, with the status stored as its word, which tryParse
    // turns back into the enum.
    for (const auto& c : codes) {
        rt::Json item = rt::Json::object();
        item["code"] = fsText(c.code);
        item["status"] = fsText(name(c.status));
        item["ecu"] = fsText(c.ecu);
        list.push_back(std::move(item));
    }
    j["codes"] = std::move(list);
    j["answered"] = answered;
    fsPutPlain(j, "lampOn", lampOn);
    fsPutPlain(j, "lampCodes", lampCodes);
    fsPutPlain(j, "voltage", voltage);
    // The three nested records are written only when present, so a part without a result stays
    // distinct from one whose result is empty.
    if (freeze) j["freeze"] = freeze->toJson();
    if (readiness) j["readiness"] = readiness->toJson();
    j["tests"] = fsList(tests);
    j["ecus"] = fsList(ecus);
    if (modules) j["modules"] = modules->toJson();
    fsPutFlag(j, "cut", cut);
    j["cleared"] = fsList(cleared);
    // Without the raw argument the key is left out altogether; a reader then ends up with an empty
    // log.
    if (raw) j["log"] = fsList(log);
    return j;
}

// Fails only when the time or the adapter, including its name, can't be read. Damage further down
// costs single entries or fields, not the whole scan.
std::optional<FullScan> FullScan::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    auto at = json["at"].time();
    if (!at) return std::nullopt;
    auto adapter = AdapterInfo::tryParse(json["adapter"]);
    if (!adapter) return std::nullopt;
    FullScan s;
    s.at = *at;
    s.adapter = *adapter;
    // Repeated names are dropped here to keep the rule that each part is listed once; the first
    // occurrence sets the order.
    for (const QString& p : json["parts"].strList())
        if (!s.parts.contains(p)) s.parts << p;
    json["codes"].eachElement([&s](JsonView item) {
        if (!item.isObject()) return;
        auto code = item["code"].text();
        if (!code) return;
        ObdCode c;
        c.code = *code;
        const auto status = item["status"].text();
        // Only these two words change the status; a missing or unfamiliar one leaves the value a
        // new ObdCode starts with. Comparing an empty optional with text gives false, so no
        // separate presence test is needed.
        if (status == QLatin1String("pending")) c.status = ObdCodeStatus::pending;
        else if (status == QLatin1String("permanent")) c.status = ObdCodeStatus::permanent;
        c.ecu = item["ecu"].strOr(QString());
        s.codes.push_back(std::move(c));
    });
    // The table holds none of the keys read above, so this step can't overwrite the time, adapter,
    // parts or codes already set.
    full_scan_fields::kFullScanFields.read(json, s);
    return s;
}

}  // namespace mer::obd
