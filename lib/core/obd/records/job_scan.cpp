/*
 * Turns a finished full scan into one JSON object: module entries first, then data rows, then the
 * details of the scan. The entry built from scan.codes leads the list and the module results
 * follow it. If neither gives an entry, the work ends before the rest is built. jobScanSystem
 * supplies the system key of each module result and so also decides which silent modules are
 * merged into one entry. Long lists and texts are cut to limits here rather than refused.
 */
#include "lib/core/obd/records/job_scan.h"

#include "runtime/time.h"

#include <map>
#include <set>

namespace mer::obd {

namespace job_scan_impl {

// A negative limit means no cut. The limit counts QString's UTF-16 units before conversion, so the
// UTF-8 result may hold more bytes than the limit.
std::string jsText(const QString& s, int limit = -1) { return rt::toUtf8(limit >= 0 ? s.left(limit) : s); }

// Two status layouts meet here. With d.kwp set, bits 5 and 6 form a number from 0 to 3: 0xE4 >> 5
// is 7, masked to 3, so "current". Otherwise single bits are tested, and the order of the tests
// decides.
QString jsModuleStatus(const ModuleDtc& d) {
    if (d.kwp) {
        switch ((d.s >> 5) & 3) {
        case 3: return QStringLiteral("current");
        case 2: return QStringLiteral("pending");
        case 1: return QStringLiteral("history");
        default: return QStringLiteral("intermittent");
        }
    }
    // The first match wins: 0x2F has bit 0x01 and is "current" whatever else is set. 0x04 alone is
    // "pending", while 0x0C fails that test because of 0x08 and becomes "history". 0x50 matches
    // nothing and ends as "intermittent".
    if (d.s & 0x01) return QStringLiteral("current");
    if ((d.s & 0x04) && !(d.s & 0x08)) return QStringLiteral("pending");
    if (d.s & 0x28) return QStringLiteral("history");
    return QStringLiteral("intermittent");
}

// The code limit applies to one module entry, not to the whole body. The module limit includes the
// entry made from scan.codes, and the data limit covers freeze frame rows and counters together.
constexpr int kJsCodes = 100;
constexpr int kJsModules = 120;
constexpr int kJsData = 200;

}  // namespace job_scan_impl

QString jobScanSystem(const QString& key) {
    static const std::map<QString, QString> systems{
        {QStringLiteral("engine"), QStringLiteral("engine")},
        {QStringLiteral("gearbox"), QStringLiteral("transmission")},
        {QStringLiteral("shifter"), QStringLiteral("transmission")},
        {QStringLiteral("hybrid"), QStringLiteral("hybrid")},
        {QStringLiteral("hv_battery"), QStringLiteral("hybrid")},
        {QStringLiteral("motor"), QStringLiteral("hybrid")},
        {QStringLiteral("brakes"), QStringLiteral("abs")},
        {QStringLiteral("brake_booster"), QStringLiteral("abs")},
        {QStringLiteral("airbag"), QStringLiteral("airbag")},
        {QStringLiteral("steering"), QStringLiteral("steering")},
        {QStringLiteral("steering_angle"), QStringLiteral("steering")},
        {QStringLiteral("cluster"), QStringLiteral("cluster")},
        {QStringLiteral("hud"), QStringLiteral("cluster")},
        {QStringLiteral("body"), QStringLiteral("body")},
        {QStringLiteral("climate"), QStringLiteral("climate")},
        {QStringLiteral("tpms"), QStringLiteral("tpms")},
        {QStringLiteral("parking"), QStringLiteral("parking")},
        {QStringLiteral("parking_brake"), QStringLiteral("parking")},
        {QStringLiteral("radar"), QStringLiteral("assist")},
        {QStringLiteral("camera"), QStringLiteral("assist")},
        {QStringLiteral("corner_radar"), QStringLiteral("assist")},
        {QStringLiteral("adas"), QStringLiteral("assist")},
        {QStringLiteral("gateway"), QStringLiteral("gateway")},
    };
    // Every unlisted key ends up in the one system "unknown", so silent modules with unlisted keys
    // also share a single entry in toJobScan.
    auto it = systems.find(key);
    return it == systems.end() ? QStringLiteral("unknown") : it->second;
}

// The key depends only on the job and the scan time, so building the body again for the same scan
// gives the same key. Job 7 at 36 ms gives "fs-7-10".
QString jobScanClientKey(qint64 job, rt::Instant at) {
    const qint64 ms = at.millis();
    // The magnitude is formatted without its sign and the minus is put back by hand, so the digits
    // do not depend on how a negative number is written in base 36.
    QString digits = QString::number(ms < 0 ? -ms : ms, 36).toLower();
    if (ms < 0) digits.prepend(QLatin1Char('-'));
    return QStringLiteral("fs-") + QString::number(job) + QLatin1Char('-') + digits;
}

std::optional<rt::Json> toJobScan(const FullScan& scan, qint64 job, const std::function<QString(const PidValue&)>& label,
                                  const std::function<QString(const QString&)>& nameOf,
                                  const std::optional<QString>& note,
                                  const std::function<QString(const PidValue&)>& shown) {
    using namespace job_scan_impl;
    rt::Json modules = rt::Json::array();

    if (scan.has(ProPart::codes)) {
        std::vector<std::pair<QString, QString>> gathered;  // code, service status
        // Remembers the codes already taken, so a code reported under several statuses is listed
        // once, under the first status in the order below. A code both stored and pending comes
        // out as "current".
        std::set<QString> seen;
        const std::pair<ObdCodeStatus, const char*> order[] = {{ObdCodeStatus::stored, "current"},
                                                               {ObdCodeStatus::permanent, "permanent"},
                                                               {ObdCodeStatus::pending, "pending"}};
        for (const auto& [status, word] : order)
            for (const auto& c : scan.codes)
                if (c.status == status && seen.insert(c.code).second)
                    gathered.emplace_back(c.code, QString::fromLatin1(word));
        rt::Json codes = rt::Json::array();
        // The cut falls on the end of the list, so pending codes are the first to be dropped and
        // stored ones the last.
        for (std::size_t i = 0; i < gathered.size() && i < std::size_t(kJsCodes); ++i)
            codes.push_back(rt::Json{{"code", jsText(gathered[i].first)}, {"status", jsText(gathered[i].second)}});
        rt::Json entry = rt::Json::object();
        entry["name"] = jsText(nameOf(QStringLiteral("obd")), 80);
        entry["key"] = "engine";
        // Codes decide first, even when scan.answered is false. Only an empty list makes the
        // difference between "ok" and "no_answer" matter.
        entry["state"] = !gathered.empty() ? "faults" : scan.answered ? "ok" : "no_answer";
        entry["codes"] = std::move(codes);
        modules.push_back(std::move(entry));
    }

    if (scan.modules) {
        // Collected in a pass of its own because a silent module can stand in the list before the
        // answering one of its system.
        std::set<QString> answering;  // systems with a module in another state than silent
        for (const auto& r : scan.modules->m)
            if (r.state != QLatin1String("silent")) answering.insert(jobScanSystem(r.addr.k));
        std::set<QString> silentListed;
        for (const auto& r : scan.modules->m) {
            const QString system = jobScanSystem(r.addr.k);
            if (r.state == QLatin1String("silent")) {
                // A silent module is skipped when its system has answered through another module,
                // or when the system already has a silent entry. With "gearbox" silent and
                // "shifter" answered, both are "transmission" and only the shifter is listed.
                if (answering.count(system) || !silentListed.insert(system).second) continue;
            }
            rt::Json codes = rt::Json::array();
            for (std::size_t i = 0; i < r.codes.size() && i < std::size_t(kJsCodes); ++i) {
                const ModuleDtc& d = r.codes[i];
                rt::Json code = rt::Json::object();
                code["code"] = jsText(d.c);
                // A missing suffix and the suffix "00" are treated alike: the field is left out.
                if (d.k && *d.k != QLatin1String("00")) code["suffix"] = jsText(*d.k);
                code["status"] = jsText(jsModuleStatus(d));
                codes.push_back(std::move(code));
            }
            // The name is cut before the address is added, so the address in brackets survives
            // even after a long name. That is why jsText gets no limit for it below.
            QString name = nameOf(r.addr.k).left(80);
            if (r.addr.k == QLatin1String("unknown") || r.addr.src == QLatin1String("found"))
                name += QStringLiteral(" (") + r.addr.tx + QLatin1Char(')');
            // Listed codes outrank the module's own state. A state other than "answered" or
            // "silent" without codes becomes "not_scanned".
            const char* state = !codes.empty() ? "faults"
                                : r.state == QLatin1String("answered") ? "ok"
                                : r.state == QLatin1String("silent")   ? "no_answer"
                                                                       : "not_scanned";
            rt::Json entry = rt::Json::object();
            entry["name"] = jsText(name);
            entry["key"] = jsText(system);
            entry["state"] = state;
            entry["codes"] = std::move(codes);
            modules.push_back(std::move(entry));
        }
    }
    // A freeze frame or counters alone do not make a body.
    if (modules.empty()) return std::nullopt;

    rt::Json data = rt::Json::array();
    const std::string obdName = jsText(nameOf(QStringLiteral("obd")), 80);
    if (scan.freeze)
        for (const PidValue& v : scan.freeze->v) {
            rt::Json d = rt::Json::object();
            d["kind"] = "freeze";
            d["module"] = obdName;
            d["name"] = jsText(label(v), 80);
            d["value"] = jsText(shown(v), 40);
            if (!v.unit.isEmpty()) d["unit"] = jsText(v.unit, 12);
            data.push_back(std::move(d));
        }
    if (scan.readiness) {
        const std::tuple<const char*, std::optional<int>, const char*> counters[] = {
            {"km_cleared", scan.readiness->km, "km"},
            {"min_cleared", scan.readiness->min, "min"},
            {"warmups", scan.readiness->warm, ""}};
        for (const auto& [key, number, unit] : counters) {
            // Only an absent counter is skipped. Zero is a real value and is sent, for example 0
            // km since clearing.
            if (!number) continue;
            rt::Json d = rt::Json::object();
            d["kind"] = "live";
            d["module"] = obdName;
            d["name"] = jsText(nameOf(QString::fromLatin1(key)), 80);
            d["value"] = jsText(QString::number(*number));
            // "warmups" has an empty unit text, whose first character is the terminator, so no
            // unit field is written for it.
            if (*unit) d["unit"] = unit;
            data.push_back(std::move(d));
        }
    }

    rt::Json body = rt::Json::object();
    body["source"] = "phone_adapter";
    body["tool"] = jsText(scan.adapter.stn.value_or(scan.adapter.name), 60);
    body["scannedAt"] = jsText(rt::isoUtc(scan.at));
    if (const auto vin = scan.vin()) body["vehicle"] = rt::Json{{"vin", jsText(*vin)}};
    // Cutting from the end keeps the entry made from scan.codes, which was added first.
    if (modules.size() > std::size_t(kJsModules)) modules.erase(modules.begin() + kJsModules, modules.end());
    body["modules"] = std::move(modules);
    if (!data.empty()) {
        // Freeze frame rows come first, so counters are lost before them: 199 rows and 3 counters
        // make 202, and only the first counter stays.
        if (data.size() > std::size_t(kJsData)) data.erase(data.begin() + kJsData, data.end());
        body["data"] = std::move(data);
    }
    // Trimmed before the cut, so outer blanks do not use up the 300 characters. A note of blanks
    // only is left out.
    if (note && !note->trimmed().isEmpty()) body["note"] = jsText(note->trimmed(), 300);
    body["clientKey"] = jsText(jobScanClientKey(job, scan.at));
    if (scan.simulated) body["simulated"] = true;
    return body;
}

}  // namespace mer::obd
