#include "lib/core/obd/records/full_scan.h"

#include "lib/core/base/json_read.h"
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
void fsPutText(rt::Json& j, const char* key, const std::optional<QString>& v) {
    if (v) j[key] = fsText(*v);
}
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

// ---- ProPart ----

QString name(ProPart part) {
    switch (part) {
    case ProPart::codes: return QStringLiteral("codes");
    case ProPart::readiness: return QStringLiteral("readiness");
    case ProPart::tests: return QStringLiteral("tests");
    case ProPart::info: return QStringLiteral("info");
    case ProPart::modules: return QStringLiteral("modules");
    }
    return {};
}

QString toString(ProPart part) { return QStringLiteral("ProPart.") + name(part); }

std::optional<ProPart> proPartNamed(const QString& text) {
    for (ProPart p : {ProPart::codes, ProPart::readiness, ProPart::tests, ProPart::info, ProPart::modules})
        if (name(p) == text) return p;
    return std::nullopt;
}

// ---- AdapterInfo ----

AdapterInfo AdapterInfo::learned(std::optional<bool> address_, std::optional<bool> filter_, std::optional<bool> flow_,
                                 std::optional<bool> whole_) const {
    AdapterInfo out = *this;
    if (address_) out.address = address_;
    if (filter_) out.filter = filter_;
    if (flow_) out.flow = flow_;
    if (whole_) out.whole = whole_;
    return out;
}

bool AdapterInfo::looksLikeCopy() const {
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

std::optional<AdapterInfo> AdapterInfo::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto name = jText(jField(json, "name"));
    if (!name) return std::nullopt;
    AdapterInfo a;
    a.name = *name;
    a.device = jText(jField(json, "device"));
    a.stn = jText(jField(json, "stn"));
    a.address = jBool(jField(json, "address"));
    a.filter = jBool(jField(json, "filter"));
    a.flow = jBool(jField(json, "flow"));
    a.whole = jBool(jField(json, "whole"));
    return a;
}

// ---- ModuleDtc ----

QString ModuleDtc::shown() const { return k ? c + QLatin1Char('-') + *k : c; }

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
        const int state = (s >> 5) & 3;
        isConfirmed = state == 1 || state == 3;
        isPending = state == 2;
        isNow = state == 3;
        isHistory = state == 1;
    } else {
        isConfirmed = (s & 0x08) != 0;
        isPending = (s & 0x04) != 0 && (s & 0x08) == 0;
        isNow = (s & 0x01) != 0;
        isHistory = (s & 0x01) == 0 && (s & 0x28) != 0;
    }
    if (isConfirmed) out << QStringLiteral("confirmed");
    if (isPending) out << QStringLiteral("pending");
    if (isNow) out << QStringLiteral("now");
    if (isHistory) out << QStringLiteral("history");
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

std::optional<ModuleDtc> ModuleDtc::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto c = jText(jField(json, "c"));
    auto s = jIntAs<int>(jField(json, "s"), RealAs::absent);
    if (!c || !s) return std::nullopt;
    ModuleDtc d;
    d.c = *c;
    d.k = jText(jField(json, "k"));
    d.s = *s;
    d.kwp = jFlag(jField(json, "kwp"));
    const rt::Json& raw = jField(json, "raw");
    if (raw.is_array())
        for (const auto& b : raw)
            if (auto n = jIntAs<int>(b, RealAs::absent)) d.raw.push_back(*n);
    return d;
}

// ---- ModuleResult ----

rt::Json ModuleResult::toJson() const {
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

std::optional<ModuleResult> ModuleResult::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto k = jText(jField(json, "k"));
    auto tx = jText(jField(json, "tx"));
    auto rx = jText(jField(json, "rx"));
    auto state = jText(jField(json, "state"));
    if (!k || !tx || !rx || !state) return std::nullopt;
    ModuleResult r;
    r.addr = ModuleAddr{*k, *tx, *rx, jStr(jField(json, "src")).value_or(QStringLiteral("std"))};
    r.state = *state;
    r.why = jIntAs<int>(jField(json, "why"), RealAs::absent);
    r.p = jText(jField(json, "p"));
    r.codes = jList(jField(json, "codes"), &ModuleDtc::tryParse);
    r.part = jText(jField(json, "part"));
    r.serial = jText(jField(json, "serial"));
    r.sw = jText(jField(json, "sw"));
    r.own = jBool(jField(json, "own"));
    const rt::Json& raw = jField(json, "raw");
    if (raw.is_array())
        for (const auto& pair : raw)
            if (pair.is_array() && pair.size() == 2)
                r.raw.emplace_back(jStr(pair[0]).value_or(QString()), jStr(pair[1]).value_or(QString()));
    return r;
}

// ---- ModulesScan ----

std::vector<ModuleResult> ModulesScan::answered() const {
    std::vector<ModuleResult> out;
    for (const auto& r : m)
        if (r.state != QLatin1String("silent")) out.push_back(r);
    return out;
}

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

std::optional<ModulesScan> ModulesScan::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    ModulesScan s;
    s.m = jList(jField(json, "m"), &ModuleResult::tryParse);
    s.make = jText(jField(json, "make"));
    s.oldBus = jFlag(jField(json, "oldBus"));
    s.noTable = jFlag(jField(json, "noTable"));
    s.searched = jFlag(jField(json, "searched"));
    s.stopped = jFlag(jField(json, "stopped"));
    s.noAddress = jFlag(jField(json, "noAddress"));
    s.noSearch = jFlag(jField(json, "noSearch"));
    s.cut = jFlag(jField(json, "cut"));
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

std::optional<EcuInfo> EcuInfo::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto e = jText(jField(json, "e"));
    if (!e) return std::nullopt;
    EcuInfo info;
    info.e = *e;
    info.vin = jText(jField(json, "vin"));
    info.name = jText(jField(json, "name"));
    info.cal = jStrList(jField(json, "cal"));
    info.cvn = jStrList(jField(json, "cvn"));
    const rt::Json& ipt = jField(json, "ipt");
    if (ipt.is_array())
        for (const auto& pair : ipt) {
            if (!pair.is_array() || pair.size() != 2) continue;
            auto counter = jText(pair[0]);
            auto count = jIntAs<int>(pair[1], RealAs::absent);
            if (counter && count) info.ipt.emplace_back(*counter, *count);
        }
    return info;
}

// ---- MonitorState, ProReadiness ----

QString MonitorState::toString() const {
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

std::optional<MonitorState> MonitorState::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto k = jText(jField(json, "k"));
    if (!k) return std::nullopt;
    return MonitorState{*k, jFlag(jField(json, "r")), jBool(jField(json, "c"))};
}

int ProReadiness::waiting() const {
    int n = 0;
    for (const auto& s : m)
        if (!s.r) ++n;
    return n;
}

bool ProReadiness::clearedLately() const {
    return (km && *km <= 99) || (min && *min <= 119) || (warm && *warm <= 4);
}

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

std::optional<ProReadiness> ProReadiness::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    ProReadiness r;
    r.m = jList(jField(json, "m"), &MonitorState::tryParse);
    r.lamp = jBool(jField(json, "lamp"));
    r.n = jIntAs<int>(jField(json, "n"), RealAs::absent);
    r.km = jIntAs<int>(jField(json, "km"), RealAs::absent);
    r.min = jIntAs<int>(jField(json, "min"), RealAs::absent);
    r.warm = jIntAs<int>(jField(json, "warm"), RealAs::absent);
    r.kmLamp = jIntAs<int>(jField(json, "kmLamp"), RealAs::absent);
    r.minLamp = jIntAs<int>(jField(json, "minLamp"), RealAs::absent);
    return r;
}

// ---- ProFreeze, ProRaw ----

rt::Json ProFreeze::toJson() const {
    rt::Json j = rt::Json::object();
    j["code"] = fsText(code);
    j["v"] = fsList(v);
    return j;
}

std::optional<ProFreeze> ProFreeze::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto code = jText(jField(json, "code"));
    if (!code) return std::nullopt;
    return ProFreeze{*code, jList(jField(json, "v"), &PidValue::tryParse)};
}

QString ProRaw::toString() const {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString out;
    if (!to.isEmpty()) out += QLatin1Char('[') + to + QStringLiteral("] ");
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

std::optional<ProRaw> ProRaw::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto ask = jText(jField(json, "ask"));
    if (!ask) return std::nullopt;
    return ProRaw{jStr(jField(json, "to")).value_or(QString()), *ask, jStr(jField(json, "ans")).value_or(QString())};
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

std::optional<ClearedLine> ClearedLine::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto at = jTime(jField(json, "at"));
    auto place = jText(jField(json, "place"));
    const rt::Json& job = jField(json, "job");
    const std::optional<qint64> jobId = jIntAs<qint64>(job, RealAs::absent);
    if (!at || !place || !jobId) return std::nullopt;
    ClearedLine l;
    l.at = *at;
    l.place = *place;
    l.job = *jobId;
    l.no = jStr(jField(json, "no")).value_or(QString());
    l.car = jText(jField(json, "car"));
    l.before = jStrList(jField(json, "before"));
    l.after = jStrList(jField(json, "after"));
    l.ok = jFlagDefaultTrue(jField(json, "ok"));
    l.simulated = jFlag(jField(json, "simulated"));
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

std::optional<QString> FullScan::vin() const {
    for (const auto& e : ecus)
        if (e.vin) return e.vin;
    return std::nullopt;
}

FullScan FullScan::withCleared(const ClearedLine& line) const {
    FullScan out = *this;
    out.cleared.push_back(line);
    return out;
}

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
    if (freeze) j["freeze"] = freeze->toJson();
    if (readiness) j["readiness"] = readiness->toJson();
    j["tests"] = fsList(tests);
    j["ecus"] = fsList(ecus);
    if (modules) j["modules"] = modules->toJson();
    fsPutFlag(j, "cut", cut);
    j["cleared"] = fsList(cleared);
    if (raw) j["log"] = fsList(log);
    return j;
}

std::optional<FullScan> FullScan::tryParse(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto at = jTime(jField(json, "at"));
    if (!at) return std::nullopt;
    auto adapter = AdapterInfo::tryParse(jField(json, "adapter"));
    if (!adapter) return std::nullopt;
    FullScan s;
    s.at = *at;
    s.adapter = *adapter;
    s.protocol = jText(jField(json, "protocol"));
    s.simulated = jFlag(jField(json, "simulated"));
    s.can = jFlagDefaultTrue(jField(json, "can"));
    for (const QString& p : jStrList(jField(json, "parts")))
        if (!s.parts.contains(p)) s.parts << p;
    const rt::Json& codes = jField(json, "codes");
    if (codes.is_array())
        for (const auto& item : codes) {
            if (!item.is_object()) continue;
            auto code = jText(jField(item, "code"));
            if (!code) continue;
            ObdCode c;
            c.code = *code;
            const auto status = jText(jField(item, "status"));
            if (status == QLatin1String("pending")) c.status = ObdCodeStatus::pending;
            else if (status == QLatin1String("permanent")) c.status = ObdCodeStatus::permanent;
            c.ecu = jStr(jField(item, "ecu")).value_or(QString());
            s.codes.push_back(std::move(c));
        }
    s.answered = jFlag(jField(json, "answered"));
    s.lampOn = jBool(jField(json, "lampOn"));
    s.lampCodes = jIntAs<int>(jField(json, "lampCodes"), RealAs::absent);
    if (auto read = jReal(jField(json, "voltage"))) s.voltage = *read;
    s.freeze = ProFreeze::tryParse(jField(json, "freeze"));
    s.readiness = ProReadiness::tryParse(jField(json, "readiness"));
    s.tests = jList(jField(json, "tests"), &MonitorTest::tryParse);
    s.ecus = jList(jField(json, "ecus"), &EcuInfo::tryParse);
    s.modules = ModulesScan::tryParse(jField(json, "modules"));
    s.cut = jFlag(jField(json, "cut"));
    s.cleared = jList(jField(json, "cleared"), &ClearedLine::tryParse);
    s.log = jList(jField(json, "log"), &ProRaw::tryParse);
    return s;
}

}  // namespace mer::obd
