/*
 * Gives meaning to the raw numbers of a monitor test. The unit-and-scaling id selects a table row
 * with factor, bias and unit, and its range also decides whether raw values are signed. Judging a
 * test needs only the sign rule, while showing a value needs a table row as well. toJson and
 * tryParse share their short keys and must change together.
 */
#include "lib/core/obd/records/module_records.h"

#include "lib/core/base/json_view.h"

#include <map>

namespace mer::obd {

namespace module_records_impl {

// A row made of plain literals, so the list can be written compactly. The unit becomes a QString
// only when the map is filled.
struct UasRow {
    int id;
    double factor;
    double bias;
    const char16_t* unit;
};

// The program's subset of the SAE J1979 unit-and-scaling definitions.
const std::map<int, UasScale>& uasTable() {
    // Built by the lambda on the first call and then shared by reference. Initialisation of a
    // local static runs once, even when threads arrive together.
    static const std::map<int, UasScale> table = [] {
        static const UasRow rows[] = {
            {0x01, 1, 0, u""}, {0x02, 0.1, 0, u""}, {0x03, 0.01, 0, u""}, {0x04, 0.001, 0, u""},
            {0x05, 0.0000305, 0, u""}, {0x06, 0.000305, 0, u""}, {0x20, 0.00390625, 0, u""}, {0x24, 1, 0, u""},
            {0x2B, 1, 0, u""}, {0x2E, 1, 0, u""},
            {0x81, 1, 0, u""}, {0x82, 0.1, 0, u""}, {0x83, 0.01, 0, u""}, {0x84, 0.001, 0, u""},
            {0x85, 0.0000305, 0, u""}, {0x86, 0.000305, 0, u""},
            {0x07, 0.25, 0, u"rpm"},
            {0x08, 0.01, 0, u"km/h"}, {0x09, 1, 0, u"km/h"},
            {0x0A, 0.122, 0, u"mV"}, {0x8A, 0.122, 0, u"mV"},
            {0x0B, 0.001, 0, u"V"}, {0x0C, 0.01, 0, u"V"}, {0x8B, 0.001, 0, u"V"}, {0x8C, 0.01, 0, u"V"},
            {0x0D, 0.00390625, 0, u"mA"}, {0x3D, 0.01, 0, u"mA"}, {0x8D, 0.00390625, 0, u"mA"},
            {0x0E, 0.001, 0, u"A"}, {0x0F, 0.01, 0, u"A"}, {0x8E, 0.001, 0, u"A"},
            {0x10, 1, 0, u"ms"}, {0x11, 100, 0, u"ms"}, {0x35, 10, 0, u"ms"}, {0x90, 1, 0, u"ms"},
            {0x12, 1, 0, u"s"},
            {0x13, 1, 0, u"m\u03A9"},
            {0x14, 1, 0, u"\u03A9"},
            {0x15, 1, 0, u"k\u03A9"},
            {0x16, 0.1, -40, u"\u00B0C"}, {0x96, 0.1, 0, u"\u00B0C"},
            {0x17, 0.01, 0, u"kPa"}, {0x18, 0.0117, 0, u"kPa"}, {0x19, 0.079, 0, u"kPa"}, {0x1A, 1, 0, u"kPa"},
            {0x1B, 10, 0, u"kPa"}, {0x99, 0.1, 0, u"kPa"}, {0xFC, 0.01, 0, u"kPa"}, {0xFD, 0.001, 0, u"kPa"},
            {0xFE, 0.25, 0, u"Pa"},
            {0x1C, 0.01, 0, u"\u00B0"}, {0x1D, 0.5, 0, u"\u00B0"}, {0x9C, 0.01, 0, u"\u00B0"}, {0x9D, 0.5, 0, u"\u00B0"},
            {0x1E, 0.0000305, 0, u"\u03BB"}, {0x33, 0.00024414, 0, u"\u03BB"},
            {0x1F, 0.05, 0, u"A/F"},
            {0x21, 1, 0, u"mHz"},
            {0x22, 1, 0, u"Hz"},
            {0x23, 1, 0, u"kHz"},
            {0x25, 1, 0, u"km"},
            {0x26, 0.1, 0, u"mV/ms"},
            {0xB1, 2, 0, u"mV/s"},
            {0x27, 0.01, 0, u"g/s"}, {0x28, 1, 0, u"g/s"}, {0xA8, 1, 0, u"g/s"},
            {0x29, 0.25, 0, u"Pa/s"}, {0xA9, 0.25, 0, u"Pa/s"},
            {0x2A, 0.001, 0, u"kg/h"},
            {0x2C, 0.01, 0, u"g"}, {0x36, 0.01, 0, u"g"}, {0x37, 0.1, 0, u"g"}, {0x38, 1, 0, u"g"},
            {0x3A, 0.001, 0, u"g"}, {0x3B, 0.0001, 0, u"g"},
            {0x2D, 0.01, 0, u"mg"}, {0xAD, 0.01, 0, u"mg"}, {0xAE, 0.1, 0, u"mg"},
            {0x2F, 0.01, 0, u"%"}, {0x30, 0.001526, 0, u"%"}, {0x39, 0.01, -327.68, u"%"}, {0xAF, 0.01, 0, u"%"},
            {0xB0, 0.003052, 0, u"%"},
            {0x31, 0.001, 0, u"L"}, {0x3F, 0.01, 0, u"L"},
            {0x32, 0.0000305, 0, u"in"},
            {0x34, 1, 0, u"min"},
            {0x3C, 0.1, 0, u"\u00B5s"},
            {0x3E, 0.00006103516, 0, u"mm\u00B2"},
            {0x40, 1, 0, u"ppm"}, {0x87, 1, 0, u"ppm"},
            {0x41, 0.01, 0, u"\u00B5A"},
        };
        std::map<int, UasScale> t;
        // Assignment by id means that a later row with the same id would replace an earlier one.
        for (const UasRow& r : rows) t[r.id] = UasScale{r.factor, r.bias, QString::fromUtf16(r.unit)};
        return t;
    }();
    return table;
}

// Turns a 16-bit raw value into its two's complement reading for ids from 0x80 up. With id 0x96,
// 0xFFF6 (65526) becomes -10; with id 0x16 it stays 65526. 0x7FFF is the largest value left
// unchanged.
int signedIf(int u, int raw) {
    if (u >= 0x80 && raw > 0x7FFF) return raw - 0x10000;
    return raw;
}

}  // namespace module_records_impl

std::optional<UasScale> uasScale(int id) {
    const auto& table = module_records_impl::uasTable();
    auto it = table.find(id);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

bool MonitorTest::passed() const {
    using module_records_impl::signedIf;
    // The value and both limits must go through the same conversion. With id 0x96, a minimum of
    // 0xFFF6 means -10, so a value of 5 passes; compared unsigned, 5 would lie below 65526. No
    // table row is needed, so tests with unknown ids can be judged too.
    const int value = signedIf(u, v);
    return signedIf(u, lo) <= value && value <= signedIf(u, hi);
}

std::optional<double> MonitorTest::scaled(int raw) const {
    const auto row = scaling();
    if (!row) return std::nullopt;
    // The sign is settled before scaling, and the bias is added last. Id 0x16 with raw 650 gives
    // 650 * 0.1 - 40 = 25 °C; id 0x96 with raw 0xFFF6 gives -1 °C.
    return module_records_impl::signedIf(u, raw) * row->factor + row->bias;
}

rt::Json MonitorTest::toJson() const {
    rt::Json j = rt::Json::object();
    j["e"] = rt::toUtf8(e);
    j["m"] = m;
    j["t"] = t;
    j["u"] = u;
    j["v"] = v;
    j["lo"] = lo;
    j["hi"] = hi;
    return j;
}

std::optional<MonitorTest> MonitorTest::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    int numbers[6];
    // The order of these keys fixes the meaning of numbers[0] to numbers[5] in the assignments
    // below.
    const char* keys[6] = {"m", "t", "u", "v", "lo", "hi"};
    for (int i = 0; i < 6; ++i) {
        const std::optional<int> n = json[keys[i]].exactInt<int>();
        // One missing or non-integer number rejects the whole record, whereas a missing "e" only
        // leaves the sending unit empty.
        if (!n) return std::nullopt;
        numbers[i] = *n;
    }
    MonitorTest out;
    out.e = json["e"].strOr(QString());
    out.m = numbers[0];
    out.t = numbers[1];
    out.u = numbers[2];
    out.v = numbers[3];
    out.lo = numbers[4];
    out.hi = numbers[5];
    return out;
}

}  // namespace mer::obd
