#include "lib/core/obd/protocol/pid_decode.h"

#include <map>

namespace mer::obd {

namespace pid_decode_impl {

// Builds the values of one answer; every value shares the answer's bytes.
struct Maker {
    int pid;
    std::vector<int> raw;

    PidValue make(const char* key, const QString& unit, std::optional<double> value, std::vector<int> args = {},
                  int digits = 0, const char* part = nullptr, std::optional<QString> text = std::nullopt) const {
        PidValue v;
        v.pid = pid;
        v.id = hex2(pid) + (part ? QString::fromLatin1(part) : QString());
        v.key = QString::fromLatin1(key);
        v.args = std::move(args);
        v.unit = unit;
        v.value = value;
        v.text = std::move(text);
        v.digits = digits;
        v.raw = raw;
        return v;
    }
};

const QString kPercent = QStringLiteral("%");
const QString kCelsius = QStringLiteral(u"\u00B0C");
const QString kDegree = QStringLiteral(u"\u00B0");
const QString kLambda = QStringLiteral(u"\u03BB");
const QString kNewtonMetre = QStringLiteral(u"N\u00B7m");

double percent(int a) { return a * 100.0 / 255.0; }
double trim(int a) { return (a * 100.0 - 12800.0) / 128.0; }
int signed16(int ab) { return ab >= 32768 ? ab - 65536 : ab; }

QString fuelSystemWord(int a) {
    static const std::map<int, const char*> words{{0, "fs_off"},        {1, "fs_open_cold"}, {2, "fs_closed"},
                                                  {4, "fs_open_load"},  {8, "fs_open_fault"}, {16, "fs_closed_fault"}};
    auto it = words.find(a);
    return it == words.end() ? hex2(a) : QString::fromLatin1(it->second);
}

std::optional<QString> obdStandardName(int a) {
    static const std::map<int, const char*> names{
        {1, "OBD-II (CARB)"},       {2, "OBD (EPA)"},          {3, "OBD + OBD-II"},
        {4, "OBD-I"},               {6, "EOBD"},               {7, "EOBD + OBD-II"},
        {8, "EOBD + OBD"},          {9, "EOBD + OBD + OBD-II"}, {10, "JOBD"},
        {11, "JOBD + OBD-II"},      {12, "JOBD + EOBD"},       {13, "JOBD + EOBD + OBD-II"}};
    auto it = names.find(a);
    if (it == names.end()) return std::nullopt;
    return QString::fromLatin1(it->second);
}

QString fuelTypeWord(int a) {
    static const std::map<int, const char*> words{
        {1, "fuel_petrol"},   {2, "fuel_methanol"}, {3, "fuel_ethanol"},          {4, "fuel_diesel"},
        {5, "fuel_lpg"},      {6, "fuel_cng"},      {7, "fuel_propane"},          {8, "fuel_electric"},
        {17, "fuel_hybrid_petrol"}, {19, "fuel_hybrid_diesel"}, {20, "fuel_hybrid_electric"}};
    auto it = words.find(a);
    return it == words.end() ? QString::number(a) : QString::fromLatin1(it->second);
}

// Bank and sensor of an oxygen-sensor PID, `first` being the first PID of its group.
std::vector<int> o2Position(int pid, int first, bool fourBanks) {
    const int k = pid - first;
    if (fourBanks) return {k / 2 + 1, k % 2 + 1};
    return {k / 4 + 1, k % 4 + 1};
}

// Minimum number of data bytes each decoded PID needs; absent = not decoded.
int needs(int pid) {
    switch (pid) {
    case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B:
    case 0x0D: case 0x0E: case 0x0F: case 0x11: case 0x1C: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
    case 0x30: case 0x33: case 0x45: case 0x46: case 0x47: case 0x48: case 0x49: case 0x4A: case 0x4B:
    case 0x4C: case 0x51: case 0x52: case 0x55: case 0x56: case 0x57: case 0x58: case 0x5A: case 0x5B:
    case 0x5C: case 0x61: case 0x62: case 0x8E:
        return 1;
    case 0x0C: case 0x10: case 0x1F: case 0x21: case 0x22: case 0x23: case 0x31: case 0x32: case 0x3C:
    case 0x3D: case 0x3E: case 0x3F: case 0x42: case 0x43: case 0x44: case 0x4D: case 0x4E: case 0x53:
    case 0x54: case 0x59: case 0x5D: case 0x5E: case 0x63:
        return 2;
    case 0xA6:
        return 4;
    default:
        break;
    }
    if (pid >= 0x14 && pid <= 0x1B) return 2;
    if (pid >= 0x24 && pid <= 0x2B) return 4;
    if (pid >= 0x34 && pid <= 0x3B) return 4;
    return 0;
}

}  // namespace pid_decode_impl

QString hex2(int value) {
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString hexBytes(const ObdBytes& bytes) {
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(bytes.size()));
    for (auto b : bytes) parts << hex2(b);
    return parts.join(QLatin1Char(' '));
}

QString hexBytes(const std::vector<int>& bytes) {
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(bytes.size()));
    for (auto b : bytes) parts << hex2(b);
    return parts.join(QLatin1Char(' '));
}

std::vector<PidValue> decodePid(int pid, const ObdBytes& bytes, bool fourBanks) {
    using namespace pid_decode_impl;
    const Maker m{pid, std::vector<int>(bytes.begin(), bytes.end())};
    const int need = needs(pid);
    if (need == 0 || static_cast<int>(bytes.size()) < need)
        return {m.make("raw", QString(), std::nullopt, {}, 0, nullptr, hexBytes(bytes))};

    const int A = bytes.size() > 0 ? bytes[0] : 0;
    const int B = bytes.size() > 1 ? bytes[1] : 0;
    const int C = bytes.size() > 2 ? bytes[2] : 0;
    const int D = bytes.size() > 3 ? bytes[3] : 0;
    const int AB = 256 * A + B;
    const int CD = 256 * C + D;
    const bool hasB = bytes.size() > 1;

    if (pid >= 0x14 && pid <= 0x1B) {
        auto pos = o2Position(pid, 0x14, fourBanks);
        std::vector<PidValue> out{m.make("o2_volts", QStringLiteral("V"), A / 200.0, pos, 3, "a")};
        if (B != 0xFF) out.push_back(m.make("o2_trim", kPercent, trim(B), pos, 1, "b"));
        return out;
    }
    if (pid >= 0x24 && pid <= 0x2B) {
        auto pos = o2Position(pid, 0x24, fourBanks);
        return {m.make("o2_lambda", kLambda, AB * 2.0 / 65536.0, pos, 3, "a"),
                m.make("o2_volts", QStringLiteral("V"), CD * 8.0 / 65536.0, pos, 3, "b")};
    }
    if (pid >= 0x34 && pid <= 0x3B) {
        auto pos = o2Position(pid, 0x34, fourBanks);
        return {m.make("o2_lambda", kLambda, AB * 2.0 / 65536.0, pos, 3, "a"),
                m.make("o2_current", QStringLiteral("mA"), CD / 256.0 - 128.0, pos, 2, "b")};
    }

    switch (pid) {
    case 0x03: {
        std::vector<PidValue> out{
            m.make("fuel_system", QString(), std::nullopt, {1}, 0, "a", fuelSystemWord(A))};
        if (hasB && B != 0) out.push_back(m.make("fuel_system", QString(), std::nullopt, {2}, 0, "b", fuelSystemWord(B)));
        return out;
    }
    case 0x04: return {m.make("load", kPercent, percent(A), {}, 1)};
    case 0x05: return {m.make("coolant", kCelsius, A - 40)};
    case 0x06: return {m.make("trim_short", kPercent, trim(A), {1}, 1)};
    case 0x08: return {m.make("trim_short", kPercent, trim(A), {2}, 1)};
    case 0x07: return {m.make("trim_long", kPercent, trim(A), {1}, 1)};
    case 0x09: return {m.make("trim_long", kPercent, trim(A), {2}, 1)};
    case 0x0A: return {m.make("fuel_pressure", QStringLiteral("kPa"), 3 * A)};
    case 0x0B: return {m.make("map", QStringLiteral("kPa"), A)};
    case 0x0C: return {m.make("rpm", QStringLiteral("rpm"), AB / 4.0)};
    case 0x0D: return {m.make("speed", QStringLiteral("km/h"), A)};
    case 0x0E: return {m.make("timing", kDegree, A / 2.0 - 64.0, {}, 1)};
    case 0x0F: return {m.make("intake", kCelsius, A - 40)};
    case 0x10: return {m.make("maf", QStringLiteral("g/s"), AB / 100.0, {}, 2)};
    case 0x11: return {m.make("throttle", kPercent, percent(A), {}, 1)};
    case 0x1C: return {m.make("obd_standard", QString(), A, {}, 0, nullptr, obdStandardName(A))};
    case 0x1F: return {m.make("run_time", QStringLiteral("s"), AB)};
    case 0x21: return {m.make("dist_mil", QStringLiteral("km"), AB)};
    case 0x22: return {m.make("rail_rel", QStringLiteral("kPa"), AB * 0.079, {}, 1)};
    case 0x23: return {m.make("rail_gauge", QStringLiteral("kPa"), AB * 10)};
    case 0x2C: return {m.make("egr_cmd", kPercent, percent(A), {}, 1)};
    case 0x2D: return {m.make("egr_error", kPercent, trim(A), {}, 1)};
    case 0x2E: return {m.make("purge", kPercent, percent(A), {}, 1)};
    case 0x2F: return {m.make("fuel_level", kPercent, percent(A), {}, 1)};
    case 0x30: return {m.make("warmups", QString(), A)};
    case 0x31: return {m.make("dist_cleared", QStringLiteral("km"), AB)};
    case 0x32: return {m.make("evap_pa", QStringLiteral("Pa"), signed16(AB) / 4.0, {}, 2)};
    case 0x33: return {m.make("baro", QStringLiteral("kPa"), A)};
    case 0x3C: return {m.make("cat_temp", kCelsius, AB / 10.0 - 40.0, {1, 1}, 1)};
    case 0x3D: return {m.make("cat_temp", kCelsius, AB / 10.0 - 40.0, {2, 1}, 1)};
    case 0x3E: return {m.make("cat_temp", kCelsius, AB / 10.0 - 40.0, {1, 2}, 1)};
    case 0x3F: return {m.make("cat_temp", kCelsius, AB / 10.0 - 40.0, {2, 2}, 1)};
    case 0x42: return {m.make("module_volts", QStringLiteral("V"), AB / 1000.0, {}, 2)};
    case 0x43: return {m.make("abs_load", kPercent, AB * 100.0 / 255.0, {}, 1)};
    case 0x44: return {m.make("lambda_cmd", kLambda, AB * 2.0 / 65536.0, {}, 3)};
    case 0x45: return {m.make("throttle_rel", kPercent, percent(A), {}, 1)};
    case 0x46: return {m.make("ambient", kCelsius, A - 40)};
    case 0x47: return {m.make("throttle_n", kPercent, percent(A), {2}, 1)};
    case 0x48: return {m.make("throttle_n", kPercent, percent(A), {3}, 1)};
    case 0x49: return {m.make("pedal_n", kPercent, percent(A), {1}, 1)};
    case 0x4A: return {m.make("pedal_n", kPercent, percent(A), {2}, 1)};
    case 0x4B: return {m.make("pedal_n", kPercent, percent(A), {3}, 1)};
    case 0x4C: return {m.make("throttle_cmd", kPercent, percent(A), {}, 1)};
    case 0x4D: return {m.make("min_mil", QStringLiteral("min"), AB)};
    case 0x4E: return {m.make("min_cleared", QStringLiteral("min"), AB)};
    case 0x51: return {m.make("fuel_type", QString(), std::nullopt, {}, 0, nullptr, fuelTypeWord(A))};
    case 0x52: return {m.make("ethanol", kPercent, percent(A), {}, 1)};
    case 0x53: return {m.make("evap_abs", QStringLiteral("kPa"), AB / 200.0, {}, 2)};
    case 0x54: return {m.make("evap_pa", QStringLiteral("Pa"), signed16(AB))};
    case 0x55: case 0x56: case 0x57: case 0x58: {
        const char* key = (pid == 0x55 || pid == 0x57) ? "trim2_short" : "trim2_long";
        const int first = (pid == 0x55 || pid == 0x56) ? 1 : 2;
        std::vector<PidValue> out{m.make(key, kPercent, trim(A), {first}, 1, "a")};
        if (hasB && B != 0) out.push_back(m.make(key, kPercent, trim(B), {first + 2}, 1, "b"));
        return out;
    }
    case 0x59: return {m.make("rail_abs", QStringLiteral("kPa"), AB * 10)};
    case 0x5A: return {m.make("pedal_rel", kPercent, percent(A), {}, 1)};
    case 0x5B: return {m.make("hybrid_life", kPercent, percent(A), {}, 1)};
    case 0x5C: return {m.make("oil", kCelsius, A - 40)};
    case 0x5D: return {m.make("injection_timing", kDegree, AB / 128.0 - 210.0, {}, 2)};
    case 0x5E: return {m.make("fuel_rate", QStringLiteral("L/h"), AB / 20.0, {}, 2)};
    case 0x61: return {m.make("torque_demand", kPercent, A - 125)};
    case 0x62: return {m.make("torque_actual", kPercent, A - 125)};
    case 0x63: return {m.make("torque_ref", kNewtonMetre, AB)};
    case 0x8E: return {m.make("torque_friction", kPercent, A - 125)};
    case 0xA6: {
        const double raw = A * 16777216.0 + B * 65536.0 + C * 256.0 + D;
        return {m.make("odometer", QStringLiteral("km"), raw / 10.0, {}, 1)};
    }
    default:
        break;
    }
    return {m.make("raw", QString(), std::nullopt, {}, 0, nullptr, hexBytes(bytes))};
}

std::set<int> supportedIds(int base, const ObdBytes& bytes) {
    std::set<int> out;
    for (int i = 0; i < 32; ++i) {
        const std::size_t index = static_cast<std::size_t>(i / 8);
        if (index >= bytes.size()) break;
        if (bytes[index] & (0x80 >> (i % 8))) out.insert(base + i + 1);
    }
    return out;
}

bool pidIsPlumbing(int pid) {
    if (pid % 0x20 == 0) return true;
    return pid == 0x01 || pid == 0x02 || pid == 0x13 || pid == 0x1D || pid == 0x41;
}

QString PidValue::figure() const {
    if (value) return QString::number(*value, 'f', digits);
    return text.value_or(QString());
}

rt::Json PidValue::toJson() const {
    rt::Json j = rt::Json::object();
    j["pid"] = pid;
    j["id"] = id.toStdString();
    j["n"] = key.toStdString();
    if (!args.empty()) j["a"] = args;
    if (!unit.isEmpty()) j["u"] = unit.toStdString();
    if (value) j["v"] = static_cast<double>(*value);
    if (text) j["t"] = text->toStdString();
    if (digits != 0) j["d"] = digits;
    j["raw"] = raw;
    return j;
}

namespace pid_decode_impl {
std::vector<int> integersOf(const rt::Json& j) {
    std::vector<int> out;
    if (!j.is_array()) return out;
    for (const auto& e : j)
        if (e.is_number_integer()) out.push_back(e.get<int>());
    return out;
}
}  // namespace pid_decode_impl

std::optional<PidValue> PidValue::tryParse(const rt::Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto pid = j.find("pid");
    auto id = j.find("id");
    auto key = j.find("n");
    if (pid == j.end() || !pid->is_number_integer()) return std::nullopt;
    if (id == j.end() || !id->is_string() || key == j.end() || !key->is_string()) return std::nullopt;
    PidValue v;
    v.pid = pid->get<int>();
    v.id = QString::fromStdString(id->get<std::string>());
    v.key = QString::fromStdString(key->get<std::string>());
    if (auto a = j.find("a"); a != j.end()) v.args = pid_decode_impl::integersOf(*a);
    if (auto r = j.find("raw"); r != j.end()) v.raw = pid_decode_impl::integersOf(*r);
    if (auto u = j.find("u"); u != j.end() && u->is_string()) v.unit = QString::fromStdString(u->get<std::string>());
    if (auto n = j.find("v"); n != j.end() && n->is_number()) v.value = n->get<double>();
    if (auto t = j.find("t"); t != j.end() && t->is_string()) v.text = QString::fromStdString(t->get<std::string>());
    if (auto d = j.find("d"); d != j.end() && d->is_number_integer()) v.digits = d->get<int>();
    return v;
}

}  // namespace mer::obd
