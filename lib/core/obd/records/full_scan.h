#pragma once
// The record of one full scan: engine codes, readiness, freeze frame, on-board
// tests, unit identity, control modules and what was learned about the
// adapter, with its stored JSON form, tolerant readers and derived values.
#include "lib/core/obd/records/module_records.h"
#include "lib/core/obd/protocol/obd_answers.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/obd/protocol/pid_decode.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mer::obd {

// What a full scan can cover, in this order.
enum class ProPart { codes, readiness, tests, info, modules };
QString name(ProPart part);      // "codes"
QString toString(ProPart part);  // "ProPart.codes"
std::optional<ProPart> proPartNamed(const QString& name);

// What a run learned about the adapter.
struct AdapterInfo {
    QString name;                   // identification banner
    std::optional<QString> device;  // AT@1, last line
    std::optional<QString> stn;     // STN identification line
    std::optional<bool> address;    // request headers accepted
    std::optional<bool> filter;     // receive-address filter accepted
    std::optional<bool> flow;       // flow-control settings accepted
    std::optional<bool> whole;      // no answer was cut (and headers worked)

    // A copy where each given value replaces the held one.
    AdapterInfo learned(std::optional<bool> address, std::optional<bool> filter, std::optional<bool> flow,
                        std::optional<bool> whole) const;
    // No STN chip and a banner claiming version 1.5 or 2.1.
    bool looksLikeCopy() const;

    rt::Json toJson() const;
    static std::optional<AdapterInfo> tryParse(JsonView json);
    bool operator==(const AdapterInfo&) const = default;
};

// One trouble code of a control module.
struct ModuleDtc {
    QString c;                 // P0301 ...
    std::optional<QString> k;  // UDS failure-type byte, two hex digits
    int s = 0;                 // status byte as sent
    bool kwp = false;          // read with the KWP2000 service
    std::vector<int> raw;      // 4 bytes (UDS) or 3 (KWP2000)

    QString shown() const;     // "P0301" or "P0301-1A"
    bool confirmed() const;
    // "confirmed", "pending", "now", "history", "lamp" as they apply.
    QStringList words() const;
    QString toString() const;  // "P0301-1A/confirmed+now"

    rt::Json toJson() const;
    static std::optional<ModuleDtc> tryParse(JsonView json);
    bool operator==(const ModuleDtc&) const = default;
};

// One control module as read.
struct ModuleResult {
    ModuleAddr addr;
    QString state;  // "silent", "answered", "cut", "refused"
    std::optional<int> why;
    std::optional<QString> p;  // "uds" or "kwp"
    std::vector<ModuleDtc> codes;
    std::optional<QString> part;
    std::optional<QString> serial;
    std::optional<QString> sw;
    std::optional<bool> own;  // the module's VIN is the car's
    std::vector<std::pair<QString, QString>> raw;  // request, logged answer

    rt::Json toJson() const;
    static std::optional<ModuleResult> tryParse(JsonView json);
    bool operator==(const ModuleResult&) const = default;
};

// The module search of a full scan.
struct ModulesScan {
    std::vector<ModuleResult> m;
    std::optional<QString> make;
    bool oldBus = false;
    bool noTable = false;
    bool searched = false;
    bool stopped = false;
    bool noAddress = false;
    bool noSearch = false;
    bool cut = false;

    std::vector<ModuleResult> answered() const;
    int codeCount() const;
    bool adapterIsTheLimit() const { return noAddress || cut; }

    rt::Json toJson() const;
    static std::optional<ModulesScan> tryParse(JsonView json);
    bool operator==(const ModulesScan&) const = default;
};

// Mode-09 identity of one emission-related unit.
struct EcuInfo {
    QString e;
    std::optional<QString> vin;
    std::optional<QString> name;
    QStringList cal;
    QStringList cvn;
    std::vector<std::pair<QString, int>> ipt;

    bool isEmpty() const { return !vin && !name && cal.isEmpty() && cvn.isEmpty() && ipt.empty(); }

    rt::Json toJson() const;
    static std::optional<EcuInfo> tryParse(JsonView json);
    bool operator==(const EcuInfo&) const = default;
};

struct MonitorState {
    QString k;
    bool r = false;           // ready since clearing
    std::optional<bool> c;    // complete this drive cycle

    QString toString() const;  // "catalyst:ready/done"
    rt::Json toJson() const;
    static std::optional<MonitorState> tryParse(JsonView json);
    bool operator==(const MonitorState&) const = default;
};

struct ProReadiness {
    std::vector<MonitorState> m;
    std::optional<bool> lamp;
    std::optional<int> n;
    std::optional<int> km;
    std::optional<int> min;
    std::optional<int> warm;
    std::optional<int> kmLamp;
    std::optional<int> minLamp;

    int waiting() const;
    bool clearedLately() const;
    bool said() const;

    rt::Json toJson() const;
    static std::optional<ProReadiness> tryParse(JsonView json);
    bool operator==(const ProReadiness&) const = default;
};

struct ProFreeze {
    QString code;
    std::vector<PidValue> v;

    rt::Json toJson() const;
    static std::optional<ProFreeze> tryParse(JsonView json);
    bool operator==(const ProFreeze&) const = default;
};

// One raw exchange of the pro engine.
struct ProRaw {
    QString to;   // header in force, empty for the default
    QString ask;  // request as sent
    QString ans;  // answer as logged

    QString toString() const;  // "[7E0] 1902AF → 7E8 03 7F 19 11"
    rt::Json toJson() const;
    static std::optional<ProRaw> tryParse(JsonView json);
    bool operator==(const ProRaw&) const = default;
};

// One clearing of codes for a workshop job.
struct ClearedLine {
    rt::Instant at;
    QString place;
    qint64 job = 0;
    QString no;
    std::optional<QString> car;
    QStringList before;  // "P0301/stored"
    QStringList after;
    bool ok = true;
    bool simulated = false;

    rt::Json toJson() const;
    static std::optional<ClearedLine> tryParse(JsonView json);
    bool operator==(const ClearedLine&) const = default;
};

// "P0301/stored".
QString codeWithStatus(const ObdCode& code);

struct FullScan {
    rt::Instant at;
    AdapterInfo adapter;
    std::optional<QString> protocol;
    bool simulated = false;
    bool can = true;
    QStringList parts;  // names of the parts covered, each once
    std::vector<ObdCode> codes;
    bool answered = false;
    std::optional<bool> lampOn;
    std::optional<int> lampCodes;
    std::optional<double> voltage;
    std::optional<ProFreeze> freeze;
    std::optional<ProReadiness> readiness;
    std::vector<MonitorTest> tests;
    std::vector<EcuInfo> ecus;
    std::optional<ModulesScan> modules;
    bool cut = false;
    std::vector<ClearedLine> cleared;
    std::vector<ProRaw> log;                       // never stored unless asked for
    std::shared_ptr<const ObdScan> basicScan;      // never stored

    bool has(ProPart part) const { return parts.contains(name(part)); }
    std::vector<ObdCode> of(ObdCodeStatus status) const;
    int failedTests() const;
    std::optional<QString> vin() const;
    FullScan withCleared(const ClearedLine& line) const;

    // `raw` adds the raw log under "log"; nothing in the program sets it.
    rt::Json toJson(bool raw = false) const;
    static std::optional<FullScan> tryParse(JsonView json);
    // Every stored field; the basic scan is compared by presence only.
    bool operator==(const FullScan& o) const;
};

}  // namespace mer::obd
