/*
 * Turns the data bytes of a mode 01 PID into named values with unit, number or text, driven by a
 * table with one row per value. buildTable fills the table once, rowsByPid indexes it by PID, and
 * pidNumber and decodePid look their rows up through pidRows. Both check the byte count before
 * they call a row's formula, and some formulas depend on that. decodePid returns what the rows
 * yield, or one raw hex value when the PID or its length does not fit. toJson and tryParse carry a
 * value to storage and back, so their short keys must stay in step.
 */
#include "lib/core/obd/protocol/pid_decode.h"

#include "lib/core/base/json_view.h"
#include "runtime/numbers.h"

#include <QStringList>
#include <algorithm>
#include <map>

namespace mer::obd {

namespace pid_decode_impl {

// Builds the values of one answer; every value shares the answer's bytes.
struct Maker {
    int pid;
    // The data bytes without response byte and PID. They go into each value whole, so both halves
    // of a two-part PID carry the same list.
    std::vector<int> raw;

    PidValue make(const char* key, const QString& unit, std::optional<double> value, std::vector<int> args = {},
                  int digits = 0, const char* part = nullptr, std::optional<QString> text = std::nullopt) const {
        PidValue v;
        v.pid = pid;
        // The part letter keeps ids apart when one PID yields several values: "14a" and "14b".
        // pidOfValueId depends on the two hex digits in front.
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
// Centred on 128: 0 gives -100, 128 gives 0 and 255 gives about 99.2 percent.
double trim(int a) { return (a * 100.0 - 12800.0) / 128.0; }
// Expects 0 to 65535 and reads it as two's complement: 65535 becomes -1, 32767 stays as it is.
int signed16(int ab) { return ab >= 32768 ? ab - 65536 : ab; }

QString fuelSystemWord(int a) {
    static const std::map<int, const char*> words{{0, "fs_off"},        {1, "fs_open_cold"}, {2, "fs_closed"},
                                                  {4, "fs_open_load"},  {8, "fs_open_fault"}, {16, "fs_closed_fault"}};
    auto it = words.find(a);
    // A state without a word is shown as its hex byte, so 3 gives "03" and the reading is not
    // lost.
    return it == words.end() ? hex2(a) : QString::fromLatin1(it->second);
}

std::optional<QString> obdStandardName(int a) {
    static const std::map<int, const char*> names{
        {1, "OBD-II (CARB)"},       {2, "OBD (EPA)"},          {3, "OBD + OBD-II"},
        {4, "OBD-I"},               {6, "EOBD"},               {7, "EOBD + OBD-II"},
        {8, "EOBD + OBD"},          {9, "EOBD + OBD + OBD-II"}, {10, "JOBD"},
        {11, "JOBD + OBD-II"},      {12, "JOBD + EOBD"},       {13, "JOBD + EOBD + OBD-II"}};
    auto it = names.find(a);
    // No text for an unlisted number; the row for 0x1C also has a numeric value, which remains.
    if (it == names.end()) return std::nullopt;
    return QString::fromLatin1(it->second);
}

QString fuelTypeWord(int a) {
    static const std::map<int, const char*> words{
        {1, "fuel_petrol"},   {2, "fuel_methanol"}, {3, "fuel_ethanol"},          {4, "fuel_diesel"},
        {5, "fuel_lpg"},      {6, "fuel_cng"},      {7, "fuel_propane"},          {8, "fuel_electric"},
        {17, "fuel_hybrid_petrol"}, {19, "fuel_hybrid_diesel"}, {20, "fuel_hybrid_electric"}};
    auto it = words.find(a);
    // Unlisted types come back as a decimal number, since the fuel type row has no numeric value
    // to fall back on.
    return it == words.end() ? QString::number(a) : QString::fromLatin1(it->second);
}

// Bank and sensor of an oxygen-sensor PID, `first` being the first PID of its group.
std::vector<int> o2Position(int pid, int first, bool fourBanks) {
    // PID 0x16 in the group from 0x14 has k = 2: bank 2 sensor 1 on a car with four banks, bank 1
    // sensor 3 otherwise. The bytes do not tell which layout applies, so the caller has to know
    // it.
    const int k = pid - first;
    if (fourBanks) return {k / 2 + 1, k % 2 + 1};
    return {k / 4 + 1, k % 4 + 1};
}

// ---- reusable decoders: A, B, C, D are the data bytes after the PID ----
int A(const ObdBytes& b) { return b.size() > 0 ? b[0] : 0; }
// A missing byte reads as 0 here, which keeps the access in bounds but looks like a real zero. The
// byte count in each row is what keeps short answers away from the formulas.
int B(const ObdBytes& b) { return b.size() > 1 ? b[1] : 0; }
// High byte first: 1A F8 is 256 * 26 + 248 = 6904, which the rpm row divides by 4 to 1726.
int AB(const ObdBytes& b) { return 256 * A(b) + B(b); }
int CD(const ObdBytes& b) { return 256 * (b.size() > 2 ? b[2] : 0) + (b.size() > 3 ? b[3] : 0); }

double plainA(const ObdBytes& b) { return A(b); }
double minus40(const ObdBytes& b) { return A(b) - 40; }
double minus125(const ObdBytes& b) { return A(b) - 125; }
double percentA(const ObdBytes& b) { return percent(A(b)); }
double trimA(const ObdBytes& b) { return trim(A(b)); }
double trimB(const ObdBytes& b) { return trim(B(b)); }
double word(const ObdBytes& b) { return AB(b); }
// The divisor is made a double first; an integer division would lose the quarter steps of rpm and
// the decimals of the other rows.
template <int N>
double wordOver(const ObdBytes& b) { return AB(b) / double(N); }
template <int N>
double wordTimes(const ObdBytes& b) { return double(AB(b)) * N; }
// Tenths of a degree with an offset of 40: 11 94 is 4500, so 450 - 40 = 410.
double catalyst(const ObdBytes& b) { return AB(b) / 10.0 - 40.0; }
// 80 00 is 32768 and gives exactly 1.0; the range ends just below 2.
double lambda(const ObdBytes& b) { return AB(b) * 2.0 / 65536.0; }
double o2Volts(const ObdBytes& b) { return A(b) / 200.0; }

std::optional<QString> fuelSystemA(const ObdBytes& b) { return fuelSystemWord(A(b)); }
std::optional<QString> fuelSystemB(const ObdBytes& b) { return fuelSystemWord(B(b)); }
// Used as a row's display test: a second system or bank that is missing or reports 0 produces no
// value.
bool hasNonZeroB(const ObdBytes& b) { return b.size() > 1 && B(b) != 0; }

// Builds the table one row at a time.
struct Rows {
    std::vector<PidRow> rows;

    // The returned reference is for setting further fields at once. The next add may move the
    // vector, so it must not be kept.
    PidRow& add(int pid, const char* key, int bytes, PidFormula value, const QString& unit = QString(),
                int digits = 0, std::vector<int> args = {}) {
        PidRow r;
        r.pid = pid;
        r.key = QString::fromLatin1(key);
        r.bytes = bytes;
        r.value = value;
        r.unit = unit;
        r.digits = digits;
        r.args = std::move(args);
        rows.push_back(std::move(r));
        return rows.back();
    }
    // Changes the row added last, so it has to follow its own add directly, and at least one row
    // must exist.
    PidRow& part(char letter) {
        rows.back().part = QString(QLatin1Char(letter));
        return rows.back();
    }
};

// For a PID with several rows the order matters. decodePid tests the whole answer against the byte
// count of the first row, and pidNumber uses only that row, so the main value comes first and must
// not need more bytes than the rows after it.
std::vector<PidRow> buildTable() {
    const QString V = QStringLiteral("V");
    const QString kPa = QStringLiteral("kPa");
    const QString km = QStringLiteral("km");
    Rows t;
    // No formula, only a word, so pidNumber gives nothing for this PID. One byte is enough for
    // part a; part b asks for two and is left out of a shorter answer.
    t.add(0x03, "fuel_system", 1, nullptr, {}, 0, {1}).word = fuelSystemA;
    t.part('a');
    t.add(0x03, "fuel_system", 2, nullptr, {}, 0, {2}).word = fuelSystemB;
    t.part('b').shown = hasNonZeroB;
    t.add(0x04, "load", 1, percentA, kPercent, 1);
    t.add(0x05, "coolant", 1, minus40, kCelsius);
    t.add(0x06, "trim_short", 1, trimA, kPercent, 1, {1});
    t.add(0x07, "trim_long", 1, trimA, kPercent, 1, {1});
    t.add(0x08, "trim_short", 1, trimA, kPercent, 1, {2});
    t.add(0x09, "trim_long", 1, trimA, kPercent, 1, {2});
    t.add(0x0A, "fuel_pressure", 1, [](const ObdBytes& b) { return 3.0 * A(b); }, kPa);
    t.add(0x0B, "map", 1, plainA, kPa);
    t.add(0x0C, "rpm", 2, wordOver<4>, QStringLiteral("rpm"));
    t.add(0x0D, "speed", 1, plainA, QStringLiteral("km/h"));
    t.add(0x0E, "timing", 1, [](const ObdBytes& b) { return A(b) / 2.0 - 64.0; }, kDegree, 1);
    t.add(0x0F, "intake", 1, minus40, kCelsius);
    t.add(0x10, "maf", 2, wordOver<100>, QStringLiteral("g/s"), 2);
    t.add(0x11, "throttle", 1, percentA, kPercent, 1);
    for (int pid = 0x14; pid <= 0x1B; ++pid) {
        // o2First replaces fixed arguments: decodePid works out bank and sensor from the distance
        // to this PID.
        t.add(pid, "o2_volts", 2, o2Volts, V, 3).o2First = 0x14;
        t.part('a');
        t.add(pid, "o2_trim", 2, trimB, kPercent, 1).o2First = 0x14;
        // With 0xFF in the second byte the sensor has no trim to report; shown anyway, it would
        // read as 99.2 percent.
        t.part('b').shown = [](const ObdBytes& b) { return B(b) != 0xFF; };
    }
    t.add(0x1C, "obd_standard", 1, plainA).word = [](const ObdBytes& b) { return obdStandardName(A(b)); };
    t.add(0x1F, "run_time", 2, word, QStringLiteral("s"));
    t.add(0x21, "dist_mil", 2, word, km);
    t.add(0x22, "rail_rel", 2, [](const ObdBytes& b) { return AB(b) * 0.079; }, kPa, 1);
    t.add(0x23, "rail_gauge", 2, wordTimes<10>, kPa);
    for (int pid = 0x24; pid <= 0x2B; ++pid) {
        // Both rows need four bytes although each uses two: lambda takes the first pair, the
        // voltage the second. 20 00 in the second pair is 8192 * 8 / 65536 = 1 V.
        t.add(pid, "o2_lambda", 4, lambda, kLambda, 3).o2First = 0x24;
        t.part('a');
        t.add(pid, "o2_volts", 4, [](const ObdBytes& b) { return CD(b) * 8.0 / 65536.0; }, V, 3).o2First = 0x24;
        t.part('b');
    }
    t.add(0x2C, "egr_cmd", 1, percentA, kPercent, 1);
    t.add(0x2D, "egr_error", 1, trimA, kPercent, 1);
    t.add(0x2E, "purge", 1, percentA, kPercent, 1);
    t.add(0x2F, "fuel_level", 1, percentA, kPercent, 1);
    t.add(0x30, "warmups", 1, plainA);
    t.add(0x31, "dist_cleared", 2, word, km);
    // Signed quarter pascals: FF FC is -4 and gives -1 Pa. PID 0x54 further down shares the key
    // but counts whole pascals.
    t.add(0x32, "evap_pa", 2, [](const ObdBytes& b) { return signed16(AB(b)) / 4.0; }, QStringLiteral("Pa"), 2);
    t.add(0x33, "baro", 1, plainA, kPa);
    for (int pid = 0x34; pid <= 0x3B; ++pid) {
        t.add(pid, "o2_lambda", 4, lambda, kLambda, 3).o2First = 0x34;
        t.part('a');
        // Centred on 80 00, which is 32768 / 256 - 128 = 0 mA; smaller words give a negative
        // current.
        t.add(pid, "o2_current", 4, [](const ObdBytes& b) { return CD(b) / 256.0 - 128.0; }, QStringLiteral("mA"), 2)
            .o2First = 0x34;
        t.part('b');
    }
    // Bank, then sensor. Here the bank changes first from PID to PID, so 0x3D is bank 2 sensor 1,
    // and the arithmetic of o2Position would not fit.
    t.add(0x3C, "cat_temp", 2, catalyst, kCelsius, 1, {1, 1});
    t.add(0x3D, "cat_temp", 2, catalyst, kCelsius, 1, {2, 1});
    t.add(0x3E, "cat_temp", 2, catalyst, kCelsius, 1, {1, 2});
    t.add(0x3F, "cat_temp", 2, catalyst, kCelsius, 1, {2, 2});
    t.add(0x42, "module_volts", 2, wordOver<1000>, V, 2);
    // Divided by 255 although it is a two-byte word, so values above 100 percent are possible: 01
    // FE is 510 and gives 200.
    t.add(0x43, "abs_load", 2, [](const ObdBytes& b) { return AB(b) * 100.0 / 255.0; }, kPercent, 1);
    t.add(0x44, "lambda_cmd", 2, lambda, kLambda, 3);
    t.add(0x45, "throttle_rel", 1, percentA, kPercent, 1);
    t.add(0x46, "ambient", 1, minus40, kCelsius);
    t.add(0x47, "throttle_n", 1, percentA, kPercent, 1, {2});
    t.add(0x48, "throttle_n", 1, percentA, kPercent, 1, {3});
    t.add(0x49, "pedal_n", 1, percentA, kPercent, 1, {1});
    t.add(0x4A, "pedal_n", 1, percentA, kPercent, 1, {2});
    t.add(0x4B, "pedal_n", 1, percentA, kPercent, 1, {3});
    t.add(0x4C, "throttle_cmd", 1, percentA, kPercent, 1);
    t.add(0x4D, "min_mil", 2, word, QStringLiteral("min"));
    t.add(0x4E, "min_cleared", 2, word, QStringLiteral("min"));
    t.add(0x51, "fuel_type", 1, nullptr).word = [](const ObdBytes& b) {
        return std::optional<QString>(fuelTypeWord(A(b)));
    };
    t.add(0x52, "ethanol", 1, percentA, kPercent, 1);
    t.add(0x53, "evap_abs", 2, wordOver<200>, kPa, 2);
    t.add(0x54, "evap_pa", 2, [](const ObdBytes& b) { return double(signed16(AB(b))); }, QStringLiteral("Pa"));
    // Second oxygen-sensor trims: bank n in the first byte, bank n + 2 in the second.
    const std::pair<int, const char*> secondTrims[] = {
        {0x55, "trim2_short"}, {0x56, "trim2_long"}, {0x57, "trim2_short"}, {0x58, "trim2_long"}};
    for (const auto& [pid, key] : secondTrims) {
        // 0x55 and 0x56 carry banks 1 and 3, 0x57 and 0x58 banks 2 and 4.
        const int bank = (pid == 0x55 || pid == 0x56) ? 1 : 2;
        t.add(pid, key, 1, trimA, kPercent, 1, {bank});
        t.part('a');
        t.add(pid, key, 2, trimB, kPercent, 1, {bank + 2});
        t.part('b').shown = hasNonZeroB;
    }
    t.add(0x59, "rail_abs", 2, wordTimes<10>, kPa);
    t.add(0x5A, "pedal_rel", 1, percentA, kPercent, 1);
    t.add(0x5B, "hybrid_life", 1, percentA, kPercent, 1);
    t.add(0x5C, "oil", 1, minus40, kCelsius);
    // 69 00 is 26880, and 26880 / 128 - 210 = 0 degrees; smaller words are negative.
    t.add(0x5D, "injection_timing", 2, [](const ObdBytes& b) { return AB(b) / 128.0 - 210.0; }, kDegree, 2);
    t.add(0x5E, "fuel_rate", 2, wordOver<20>, QStringLiteral("L/h"), 2);
    t.add(0x61, "torque_demand", 1, minus125, kPercent);
    t.add(0x62, "torque_actual", 1, minus125, kPercent);
    t.add(0x63, "torque_ref", 2, word, kNewtonMetre);
    t.add(0x8E, "torque_friction", 1, minus125, kPercent);
    // Reads b[0] to b[3] directly, without the zero default of the helpers, so the byte count 4
    // must not be lowered. The double factors keep a high first byte from overflowing an int. 00
    // 12 D6 87 is 1234567 tenths, or 123456.7 km.
    t.add(0xA6, "odometer", 4, [](const ObdBytes& b) {
        return (b[0] * 16777216.0 + b[1] * 65536.0 + b[2] * 256.0 + b[3]) / 10.0;
    }, km, 1);
    // The rows are a member of a local object, which a plain return would copy.
    return std::move(t.rows);
}

// The rows of every PID 0x00 to 0xFF, in table order.
const std::vector<std::vector<const PidRow*>>& rowsByPid() {
    // The pointers lead into the static table, which is complete before the index is built and
    // does not change afterwards. PIDs in the table must lie within 0 to 0xFF, as they are used as
    // an index without a check.
    static const std::vector<std::vector<const PidRow*>> index = [] {
        std::vector<std::vector<const PidRow*>> out(256);
        for (const PidRow& r : pidTable()) out[static_cast<std::size_t>(r.pid)].push_back(&r);
        return out;
    }();
    return index;
}

}  // namespace pid_decode_impl

QString hex2(int value) {
    // Pads to two digits, so 5 gives "05"; a larger value keeps all its digits.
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

const std::vector<PidRow>& pidTable() {
    static const std::vector<PidRow> table = pid_decode_impl::buildTable();
    return table;
}

const std::vector<const PidRow*>& pidRows(int pid) {
    static const std::vector<const PidRow*> none;
    // Values outside one byte, such as the -1 of pidOfValueId, get the empty list instead of
    // reading past the index.
    if (pid < 0 || pid > 0xFF) return none;
    return pid_decode_impl::rowsByPid()[static_cast<std::size_t>(pid)];
}

std::optional<double> pidNumber(int pid, const std::optional<ObdBytes>& bytes) {
    // Only the first row counts: for 0x14 this is the voltage, not the trim. There is no number
    // for an unknown PID, a row that has only a word, or too few bytes.
    const auto& rows = pidRows(pid);
    if (!bytes || rows.empty() || !rows.front()->value) return std::nullopt;
    if (bytes->size() < static_cast<std::size_t>(std::max(1, rows.front()->bytes))) return std::nullopt;
    return rows.front()->value(*bytes);
}

std::vector<PidValue> decodePid(int pid, const ObdBytes& bytes, bool fourBanks) {
    using namespace pid_decode_impl;
    const Maker m{pid, std::vector<int>(bytes.begin(), bytes.end())};
    const auto& rows = pidRows(pid);
    // The test for no rows must come first, as front() needs a row. An unknown or too short answer
    // is kept as hex text under the key "raw".
    if (rows.empty() || bytes.size() < static_cast<std::size_t>(rows.front()->bytes))
        return {m.make("raw", QString(), std::nullopt, {}, 0, nullptr, hexBytes(bytes))};
    std::vector<PidValue> out;
    for (const PidRow* r : rows) {
        // A later row can be missing without spoiling the others: a one-byte answer to 0x55 gives
        // part a alone. No first row in the table has a display test, so at least one value comes
        // out.
        if (bytes.size() < static_cast<std::size_t>(r->bytes) || (r->shown && !r->shown(bytes))) continue;
        PidValue v;
        v.pid = pid;
        v.id = hex2(pid) + r->part;
        v.key = r->key;
        // An o2First of 0 means that the row's own arguments apply.
        v.args = r->o2First ? o2Position(pid, r->o2First, fourBanks) : r->args;
        v.unit = r->unit;
        // Formula and word are independent: 0x1C fills both number and text, 0x51 only the text.
        if (r->value) v.value = r->value(bytes);
        if (r->word) v.text = r->word(bytes);
        v.digits = r->digits;
        v.raw = m.raw;
        out.push_back(std::move(v));
    }
    return out;
}

std::set<int> supportedIds(int base, const ObdBytes& bytes) {
    std::set<int> out;
    for (int i = 0; i < 32; ++i) {
        const std::size_t index = static_cast<std::size_t>(i / 8);
        if (index >= bytes.size()) break;
        // The highest bit of the first byte is base + 1. With base 0, BE is 1011 1110 and gives 1,
        // 3, 4, 5, 6 and 7. The last bit of the fourth byte is base + 32, the PID that asks for
        // the next group.
        if (bytes[index] & (0x80 >> (i % 8))) out.insert(base + i + 1);
    }
    return out;
}

bool pidIsPlumbing(int pid) {
    // 0x00, 0x20, 0x40 and so on answer with the bit list that supportedIds reads. None of the
    // PIDs named here has a table row, so decodePid would give only raw bytes for them.
    if (pid % 0x20 == 0) return true;
    return pid == 0x01 || pid == 0x02 || pid == 0x13 || pid == 0x1D || pid == 0x41;
}

QString PidValue::figure() const {
    // The number wins when there is also a text, so 0x1C shows its number here. The result is
    // empty when there is neither.
    if (value) return QString::number(*value, 'f', std::clamp(digits, 0, kMaxDigits));
    return text.value_or(QString());
}

// Writes pid, id, n and raw in every case and the other keys only when they hold something, which
// keeps stored scans small. tryParse therefore has to accept their absence.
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
// Elements that are not whole numbers fitting an int are skipped, not replaced, so the entries
// after them move forward.
std::vector<int> integersOf(JsonView list) {
    std::vector<int> out;
    list.eachElement([&out](JsonView e) {
        if (const auto n = e.exactInt<int>()) out.push_back(*n);
    });
    return out;
}
}  // namespace pid_decode_impl

std::optional<PidValue> PidValue::tryParse(JsonView j) {
    if (!j.isObject()) return std::nullopt;
    const std::optional<int> pidNumber = j["pid"].exactInt<int>();
    // Only pid, id and name are required; without one of them the whole value is rejected. The
    // other fields keep their defaults when they are missing or of the wrong type.
    if (!pidNumber) return std::nullopt;
    std::optional<QString> id = j["id"].text();
    std::optional<QString> key = j["n"].text();
    if (!id || !key) return std::nullopt;
    PidValue v;
    v.pid = *pidNumber;
    v.id = std::move(*id);
    v.key = std::move(*key);
    v.args = pid_decode_impl::integersOf(j["a"]);
    v.raw = pid_decode_impl::integersOf(j["raw"]);
    if (auto u = j["u"].text()) v.unit = std::move(*u);
    if (auto n = j["v"].real()) v.value = *n;
    if (auto t = j["t"].text()) v.text = std::move(*t);
    // Stored scans are read back from outside: a digit count no reading has is cut to one it can.
    if (const auto d = j["d"].exactInt()) v.digits = int(std::clamp<qint64>(*d, 0, kMaxDigits));
    return v;
}

int pidOfValueId(const QString& id) {
    // Looks only at the two digits in front, so "14a" and "14b" both give 0x14. Text that is not
    // hex gives -1, for which pidRows has no rows.
    const std::optional<quint64> pid = rt::parseHex(QStringView(id).left(2));
    return pid ? int(*pid) : -1;
}

}  // namespace mer::obd
