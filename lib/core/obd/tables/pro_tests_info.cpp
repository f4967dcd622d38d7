/*
 * Reads on-board monitor results (mode 06) and vehicle information (mode 09) from the car.
 * VadUze::tests and VadUze::info first ask which ids are supported, then send one request per id
 * and split each answer by sender. The pure functions monitorTestsOf and ecuInfoWith decode one
 * sender's bytes, and testName and monitorName map numeric ids to translation keys. Both VadUze
 * methods return an empty list when can_ is not set, and both set cut_ when a sender's answer is
 * incomplete.
 */
#include "lib/core/obd/tables/pro_tests_info.h"

#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/pro/pro_engine.h"

#include <algorithm>

namespace mer::obd {

std::vector<MonitorTest> monitorTestsOf(const QString& sender, const ObdBytes& bytes) {
    std::vector<MonitorTest> out;
    if (bytes.empty() || bytes[0] != 0x46) return out;
    // Big-endian and unsigned, 0 to 65535: 0B B0 gives 2992.
    auto word = [&bytes](std::size_t i) { return bytes[i] * 256 + bytes[i + 1]; };
    // Each record is three single bytes and three words. Ten bytes hold exactly one record (1 + 9
    // <= 10), and a cut-off record at the end is ignored, so an incomplete answer still yields its
    // whole records.
    for (std::size_t i = 1; i + 9 <= bytes.size(); i += 9)
        out.push_back(MonitorTest{sender, bytes[i], bytes[i + 1], bytes[i + 2], word(i + 3), word(i + 5), word(i + 7)});
    return out;
}

std::optional<QString> testName(int tid) {
    static const char* const names[] = {"rich_lean_volts", "lean_rich_volts", "low_volts",     "high_volts",
                                        "rich_lean_time",  "lean_rich_time",  "min_volts",     "max_volts",
                                        "between",         "period",          "misfire_avg",   "misfire_now"};
    // Guards the array index below, so the limit has to follow the number of names.
    if (tid < 1 || tid > 12) return std::nullopt;
    return QString::fromLatin1(names[tid - 1]);
}

std::optional<std::pair<QString, std::vector<int>>> monitorName(int mid) {
    auto named = [](const char* key, std::vector<int> numbers = {}) {
        return std::optional<std::pair<QString, std::vector<int>>>(std::in_place, QString::fromLatin1(key),
                                                                    std::move(numbers));
    };
    // Four sensors to a bank: id 0x06 gives 5 / 4 + 1 = 2 and 5 % 4 + 1 = 2, bank 2 sensor 2.
    if (mid >= 0x01 && mid <= 0x10) return named("o2", {(mid - 1) / 4 + 1, (mid - 1) % 4 + 1});
    if (mid >= 0x21 && mid <= 0x24) return named("catalyst", {mid - 0x20});
    if (mid >= 0x31 && mid <= 0x34) return named("egr", {mid - 0x30});
    if (mid >= 0x35 && mid <= 0x38) return named("vvt", {mid - 0x34});
    switch (mid) {
    case 0x39: return named("evap_cap");
    case 0x3A: return named("evap_090");
    case 0x3B: return named("evap_040");
    case 0x3C: return named("evap_020");
    case 0x3D: return named("purge");
    case 0xA1: return named("misfire");
    default: break;
    }
    // Same layout as the sensors. Subtracting 1 instead of 0x41 gives the same remainder because
    // 0x40 is a multiple of 4: 0x46 is again bank 2 sensor 2.
    if (mid >= 0x41 && mid <= 0x50) return named("o2_heater", {(mid - 0x41) / 4 + 1, (mid - 1) % 4 + 1});
    if (mid >= 0x61 && mid <= 0x64) return named("heated_catalyst", {mid - 0x60});
    if (mid >= 0x71 && mid <= 0x74) return named("secondary_air", {mid - 0x70});
    if (mid >= 0x81 && mid <= 0x84) return named("fuel", {mid - 0x80});
    if (mid >= 0x85 && mid <= 0x86) return named("boost", {mid - 0x84});
    if (mid >= 0x90 && mid <= 0x91) return named("nox_adsorber", {mid - 0x8F});
    if (mid >= 0x98 && mid <= 0x99) return named("nox_catalyst", {mid - 0x97});
    // The cylinder number, 0xA2 for 1 up to 0xAD for 12. The id just below, 0xA1, is the general
    // misfire monitor and carries no number.
    if (mid >= 0xA2 && mid <= 0xAD) return named("misfire_cyl", {mid - 0xA1});
    if (mid >= 0xB0 && mid <= 0xB1) return named("pm_filter", {mid - 0xAF});
    return std::nullopt;
}

EcuInfo ecuInfoWith(const EcuInfo& info, const ObdBytes& bytes) {
    // An answer that is too short or of another mode leaves the info as it was.
    if (bytes.size() < 3 || bytes[0] != 0x49) return info;
    EcuInfo out = info;
    const ObdBytes data(bytes.begin() + 3, bytes.end());
    switch (bytes[1]) {
    case 0x02:
        // An unreadable VIN does not erase one found earlier.
        if (auto v = vinOf(data)) out.vin = v;
        break;
    case 0x04:
        // The list is replaced rather than extended, so a repeated answer cannot double the ids.
        // Each id takes 16 bytes, blank ones are left out, and a remainder under 16 bytes is
        // dropped.
        out.cal.clear();
        for (std::size_t i = 0; i + 16 <= data.size(); i += 16) {
            const QString id = asciiOf(ObdBytes(data.begin() + static_cast<std::ptrdiff_t>(i),
                                                data.begin() + static_cast<std::ptrdiff_t>(i + 16)));
            if (!id.isEmpty()) out.cal << id;
        }
        break;
    case 0x06:
        out.cvn.clear();
        // Four bytes make one verification number, joined as hex text in the order received.
        for (std::size_t i = 0; i + 4 <= data.size(); i += 4)
            out.cvn << hex2(data[i]) + hex2(data[i + 1]) + hex2(data[i + 2]) + hex2(data[i + 3]);
        break;
    case 0x0A: {
        const QString name = asciiOf(data);
        if (!name.isEmpty()) out.name = name;
        break;
    }
    // Both types fill the same ipt list, so the later answer replaces the earlier one.
    case 0x08:
    case 0x0B: {
        static const char* const spark[] = {"OBDCOND", "IGNCNTR", "CATCOMP1", "CATCOND1", "CATCOMP2",
                                            "CATCOND2", "O2SCOMP1", "O2SCOND1", "O2SCOMP2", "O2SCOND2",
                                            "EGRCOMP", "EGRCOND", "AIRCOMP", "AIRCOND", "EVAPCOMP",
                                            "EVAPCOND", "SO2SCOMP1", "SO2SCOND1", "SO2SCOMP2", "SO2SCOND2"};
        static const char* const compression[] = {"OBDCOND", "IGNCNTR", "HCCATCOMP", "HCCATCOND", "NCATCOMP",
                                                  "NCATCOND", "NADSCOMP", "NADSCOND", "PMCOMP", "PMCOND",
                                                  "EGSCOMP", "EGSCOND", "EGRCOMP", "EGRCOND", "BPCOMP",
                                                  "BPCOND", "FUELCOMP", "FUELCOND"};
        const bool isSpark = bytes[1] == 0x08;
        const std::size_t names = isSpark ? std::size(spark) : std::size(compression);
        out.ipt.clear();
        // The counters carry no ids; position alone gives the name, so the order of the arrays
        // must not change. Data 00 0A 00 1E gives OBDCOND 10 and IGNCNTR 30. The loop ends with
        // the names or the data, whichever runs out first.
        for (std::size_t n = 0; n < names && 2 * n + 2 <= data.size(); ++n)
            out.ipt.emplace_back(QString::fromLatin1(isSpark ? spark[n] : compression[n]),
                                 data[2 * n] * 256 + data[2 * n + 1]);
        break;
    }
    default:
        break;
    }
    return out;
}

rt::Task<std::vector<MonitorTest>> VadUze::tests() {
    std::vector<MonitorTest> out;
    if (!can_) co_return out;
    std::vector<int> ids;
    // Multiples of 0x20 (0x00, 0x20, 0x40 ...) report which ids are supported and hold no test
    // results.
    for (int id : co_await supported(6))
        if ((id & 0x1F) != 0) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        const auto answer = co_await carRequest(QStringLiteral("06") + hex2(id));
        // One unanswered id does not stop the rest.
        if (!answer) continue;
        const auto split = proAnswers(*answer, true);
        for (const auto& [sender, a] : split.entries()) {
            // Only ever set here, not cleared. The bytes that did arrive are still decoded.
            if (!a.complete) cut_ = true;
            const auto found = monitorTestsOf(sender, a.bytes);
            out.insert(out.end(), found.begin(), found.end());
        }
    }
    co_return out;
}

rt::Task<std::vector<EcuInfo>> VadUze::info() {
    std::vector<EcuInfo> units;
    if (!can_) co_return units;
    const std::set<int> types = co_await supported(9);
    std::vector<int> asks;
    // With no list of supported types, the VIN is still worth one request.
    if (types.empty()) {
        asks = {0x02};
    } else {
        // The order of this list is the order of the requests, so 0x0B comes last and its counters
        // win over those of 0x08.
        for (int t : {0x02, 0x04, 0x06, 0x0A, 0x08, 0x0B})
            if (types.count(t)) asks.push_back(t);
    }
    for (int type : asks) {
        const auto answer = co_await carRequest(QStringLiteral("09") + hex2(type));
        if (!answer) continue;
        const auto split = proAnswers(*answer, true);
        for (const auto& [sender, a] : split.entries()) {
            if (!a.complete) cut_ = true;
            // One entry per sender, filled up over several requests.
            auto it = std::find_if(units.begin(), units.end(), [&](const EcuInfo& e) { return e.e == sender; });
            if (it == units.end()) {
                units.push_back(EcuInfo{sender, std::nullopt, std::nullopt, {}, {}, {}});
                // push_back may move the storage, so the iterator has to be taken anew.
                it = units.end() - 1;
            }
            *it = ecuInfoWith(*it, a.bytes);
        }
    }
    // Drops senders whose answers gave nothing usable.
    std::erase_if(units, [](const EcuInfo& e) { return e.isEmpty(); });
    co_return units;
}

}  // namespace mer::obd
