/*
 * Turns a JSON table of per-make module requests into validated MerAsk entries, and a module's raw
 * answer into kilometres. MerMap::load fetches the text, parse builds the groups, and of picks the
 * requests of one make after merMake has reduced its name to a key. MerAsk::read is then given the
 * answer bytes: it checks the echo, cuts out the value field and applies scale and unit to make a
 * MerReading. Nothing is kept between calls except constant tables and patterns built on first
 * use.
 */
#include "lib/core/obd/tables/odometer_table.h"

#include "lib/core/base/json_read.h"
#include "runtime/numbers.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

namespace mer::obd {

namespace odometer_table_impl {

constexpr double kMile = 1.609344;
constexpr double kMaxKm = 2000000;

// World manufacturer identifiers: three characters, or two where the whole range belongs to the make.
const std::map<QString, const char*>& wmiTable() {
    // Built once, on the first call. The map keeps plain pointers to the make names, which is
    // sound because string literals outlive the local rows.
    static const std::map<QString, const char*> table = [] {
        const std::pair<const char*, std::vector<const char*>> rows[] = {
            {"lexus", {"JTH", "JTJ", "2T2", "58A"}},
            {"toyota", {"JT", "4T", "2T", "5TD", "5TF", "5TE", "3TM", "3TY", "MR0", "MHF", "LVG", "LFM", "SB1", "AHT",
                        "NMT", "MBJ"}},
            {"genesis", {"KMT"}},
            {"hyundai", {"KMH", "KM8", "KMF", "5NP", "5NM", "MAL", "TMA", "NLH", "LBE"}},
            {"kia", {"KN", "5XX", "5XY", "3KP", "U5Y", "MZB", "LJD"}},
            {"nissan", {"JN8", "JN1", "1N4", "1N6", "5N1", "3N1", "3N6", "SJN", "MDH", "LGB", "KNM"}},
            {"infiniti", {"JNK", "JNR", "5N3"}},
            {"lincoln", {"5LM", "1LN", "2LM", "3LN"}},
            {"ford", {"1F", "2F", "3F", "WF0", "NM0", "MAJ", "LVS"}},
            {"mazda", {"JM", "3MZ", "4F2"}},
            {"volkswagen", {"WVW", "WVG", "WV1", "WV2", "1VW", "3VW", "1V2"}},
            {"audi", {"WAU", "WA1", "TRU"}},
            {"skoda", {"TMB"}},
            {"seat", {"VSS"}},
            {"ram", {"1C6", "3C6", "3D7"}},
            {"dodge", {"1B3", "2C3", "2B3", "3C4", "1D"}},
            {"chrysler", {"1C3", "2C4"}},
            {"jeep", {"1C4", "ZAC", "1J"}},
            {"chevrolet", {"1GC", "1GN", "1G1", "2G1", "3GN", "3GC", "KL1", "KL7", "KL8"}},
            {"gmc", {"1GT", "1GK", "3GT"}},
            {"cadillac", {"1GY", "1G6"}},
            {"honda", {"JHM", "JHL", "1HG", "2HG", "2HK", "5FN", "5J6", "7FA", "SHH", "MRH"}},
            {"acura", {"JH4", "19U", "5J8", "2HN"}},
            {"mitsubishi", {"JA", "4A", "ML3", "MMB", "MMA"}},
            {"mg", {"LSJ", "SDP"}},
            {"renault", {"VF1"}},
            {"dacia", {"UU1"}},
        };
        std::map<QString, const char*> t;
        // emplace keeps the entry already there, so an identifier listed under two makes would
        // stay with the upper row.
        for (const auto& [make, ids] : rows)
            for (const char* id : ids) t.emplace(QString::fromLatin1(id), make);
        return t;
    }();
    return table;
}

// True when `key` holds the JSON literal `literal` (true or false).
bool literalAt(JsonView j, const char* key, bool literal) { return j[key].boolean() == literal; }

// A JSON number under `key`, 1 when there is none.
double numberAt(JsonView j, const char* key) { return j[key].real().value_or(1); }

// Rounds half away from zero to a whole number of kilometres; none outside 1 .. 2,000,000.
std::optional<std::int64_t> wholeKm(double km) {
    // Catches the infinity or NaN that a zero "div" in the table can produce.
    if (!std::isfinite(km)) return std::nullopt;
    const double r = std::round(km);
    // The range is tested after rounding, so 0.5 becomes 1 and passes while 0.4 becomes 0 and is
    // refused. It must come before the cast, since converting a double that does not fit the
    // integer is undefined.
    if (r < 1 || r > kMaxKm) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

}  // namespace odometer_table_impl

// Upper-case hex only, four or six digits. MerAsk::read relies on the even length when it cuts the
// request into two or three bytes.
bool isMerRequest(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(21[0-9A-F]{2}|22[0-9A-F]{4})$"));
    return re.match(text).hasMatch();
}

// Either an 11-bit CAN id, whose first digit cannot exceed 7, or a 29-bit id with the target
// address before the tester's F1. The answer pattern has these two addresses swapped.
bool isMerSendHeader(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^([0-7][0-9A-F]{2}|18DA[0-9A-F]{2}F1)$"));
    return re.match(text).hasMatch();
}

bool isMerAnswerHeader(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^([0-7][0-9A-F]{2}|18DAF1[0-9A-F]{2})$"));
    return re.match(text).hasMatch();
}

// ---- MerReading ----

std::int64_t MerReading::near(std::int64_t target) const {
    // With km 100000 and orKm 160934, a target of 160000 picks orKm (934 away against 60000),
    // while a target of 120000 keeps km (20000 against 40934).
    if (orKm && std::llabs(*orKm - target) < std::llabs(km - target)) return *orKm;
    return km;
}

rt::Json MerReading::toJson() const {
    rt::Json j = rt::Json::object();
    j["m"] = module.toStdString();
    j["km"] = km;
    // The optional keys are written only when they differ from the defaults. "u" is the inverse of
    // sure, so a plain certain reading is just "m" and "km", and tryParse must read a missing key
    // as the default.
    if (orKm) j["or"] = *orKm;
    if (event) j["e"] = true;
    if (!sure) j["u"] = true;
    return j;
}

std::optional<MerReading> MerReading::tryParse(JsonView j) {
    if (!j.isObject()) return std::nullopt;
    auto module = j["m"].text();
    auto km = j["km"].exactInt();
    if (!module || !km) return std::nullopt;
    MerReading r;
    r.module = *module;
    r.km = *km;
    r.orKm = j["or"].exactInt();
    r.event = j["e"].flag();   // the literal true only
    r.sure = !j["u"].flag();
    return r;
}

// ---- MerAsk ----

std::optional<MerAsk> MerAsk::tryParse(JsonView j) {
    using namespace odometer_table_impl;
    if (!j.isObject()) return std::nullopt;
    auto module = j["m"].text();
    auto request = j["c"].text();
    auto tx = j["tx"].text();
    auto rx = j["rx"].text();
    auto at = j["at"].exactInt();
    auto size = j["n"].exactInt();
    // These six keys are required. The others have defaults: factor 1, unit "km", not an event,
    // sure.
    if (!module || !request || !tx || !rx || !at || !size) return std::nullopt;
    if (!isMerRequest(*request) || !isMerSendHeader(*tx) || !isMerAnswerHeader(*rx)) return std::nullopt;
    MerAsk a;
    a.module = *module;
    a.request = *request;
    a.tx = *tx;
    a.rx = *rx;
    // The clamp keeps the narrowing to int exact and at + size far from overflow. A negative
    // position such as -5 becomes -1, which read refuses.
    a.at = static_cast<int>(std::clamp<std::int64_t>(*at, -1, 1 << 20));
    a.size = static_cast<int>(std::clamp<std::int64_t>(*size, -1, 1 << 20));
    // The factor from raw value to unit: "div" 10 without "mul" gives 0.1.
    a.scale = numberAt(j, "mul") / numberAt(j, "div");
    a.unit = j["unit"].text().value_or(QStringLiteral("km"));
    a.event = j["kind"].text() == QStringLiteral("event");
    a.sure = !literalAt(j, "sure", false);
    return a;
}

// Example: request "22DD01" with answer 62 DD 01 01 86 A0, at 0, size 3, scale 1. The echo matches
// because 22 + 40 = 62 in hex, the field 01 86 A0 is 100000, and unit "mi" gives 160934 km.
std::optional<MerReading> MerAsk::read(const ObdBytes& answer) const {
    using namespace odometer_table_impl;
    const std::size_t k = static_cast<std::size_t>(request.size() / 2);
    if (answer.size() < k) return std::nullopt;
    // The echo: the request's service byte plus 0x40, then its other bytes.
    for (std::size_t i = 0; i < k; ++i) {
        const std::optional<quint64> sent = rt::parseHex(QStringView(request).mid(static_cast<qsizetype>(2 * i), 2));
        if (!sent || quint64(answer[i]) != *sent + (i == 0 ? 0x40 : 0)) return std::nullopt;
    }
    const ObdBytes data(answer.begin() + static_cast<std::ptrdiff_t>(k), answer.end());
    // A table entry with a negative position or an empty field reads nothing.
    if (at < 0 || size < 1 || data.size() < static_cast<std::size_t>(at) + static_cast<std::size_t>(size))
        return std::nullopt;
    const auto first = data.begin() + at;
    const auto last = first + size;
    if (std::all_of(first, last, [](std::uint8_t b) { return b == 0x00; })) return std::nullopt;
    // A field of only FF bytes carries no reading, yet could pass the range check: FF FF FF at
    // scale 0.1 is 1677721.5 km.
    if (std::all_of(first, last, [](std::uint8_t b) { return b == 0xFF; })) return std::nullopt;
    double raw = 0;
    for (auto it = first; it != last; ++it) raw = raw * 256 + *it;
    const double value = raw * scale;
    // Any unit text other than "mi" and "byte0" leaves the value in kilometres.
    bool miles = unit == QLatin1String("mi");
    if (unit == QLatin1String("byte0")) {
        // The unit code is the first byte after the echo, wherever the value itself starts: 1 for
        // kilometres, 2 for miles. The length check above guarantees that this byte exists.
        if (data[0] != 1 && data[0] != 2) return std::nullopt;
        miles = data[0] == 2;
    }
    auto km = wholeKm(miles ? value * kMile : value);
    if (!km) return std::nullopt;
    MerReading r;
    r.module = module;
    r.km = *km;
    // The unit is unknown here, so both interpretations are kept and near chooses once a target is
    // known. The kilometre value must already have passed wholeKm.
    if (unit == QLatin1String("either")) {
        const double asMiles = value * kMile;
        if (std::isfinite(asMiles)) r.orKm = static_cast<std::int64_t>(std::round(asMiles));
    }
    r.event = event;
    r.sure = sure;
    return r;
}

// ---- MerMap ----

rt::Task<MerMap> MerMap::load(AssetReader& assets) {
    QByteArray text;
    try {
        text = co_await assets.read(QString::fromLatin1(kOdometerAsset));
    } catch (const AssetMissing& e) {
        // Reported as MerMapError, so that a caller handles a missing and a malformed table alike.
        // Other errors from the reader pass through.
        throw MerMapError(e.what());
    }
    co_return parse(text);
}

// A fault in the structure refuses the whole table, while a single bad request is only left out. A
// group may therefore end up with no requests at all.
MerMap MerMap::parse(const QByteArray& text) {
    using namespace odometer_table_impl;
    rt::Json root;
    try {
        root = rt::Json::parse(text.begin(), text.end());
    } catch (const rt::Json::exception& e) {
        throw MerMapError(std::string("odometer table is not JSON: ") + e.what());
    }
    if (!root.is_object()) throw MerMapError("odometer table: root is not an object");
    auto groups = root.find("groups");
    if (groups == root.end() || !groups->is_array()) throw MerMapError("odometer table: \"groups\" is not a list");
    MerMap map;
    for (const auto& g : *groups) {
        if (!g.is_object()) throw MerMapError("odometer table: a group is not an object");
        auto makes = g.find("makes");
        auto asks = g.find("asks");
        if (makes == g.end() || !makes->is_array()) throw MerMapError("odometer table: \"makes\" is not a list");
        if (asks == g.end() || !asks->is_array()) throw MerMapError("odometer table: \"asks\" is not a list");
        Group group;
        // Stored without going through merMake, whereas of looks for the reduced key. The table
        // has to spell makes as keys, "volkswagen" and not "VW".
        for (const auto& m : *makes) group.makes.push_back(jTextOrJson(m));
        for (const auto& a : *asks)
            if (auto ask = MerAsk::tryParse(a)) group.asks.push_back(std::move(*ask));
        map.groups_.push_back(std::move(group));
    }
    return map;
}

std::vector<MerAsk> MerMap::of(const std::optional<QString>& make) const {
    const auto key = merMake(make);
    if (!key) return {};
    // The search ends at the first group with the make, even if that group has no requests.
    for (const auto& g : groups_)
        if (std::find(g.makes.begin(), g.makes.end(), *key) != g.makes.end()) return g.asks;
    return {};
}

std::vector<QString> MerMap::makes() const {
    std::vector<QString> out;
    for (const auto& g : groups_) out.insert(out.end(), g.makes.begin(), g.makes.end());
    std::sort(out.begin(), out.end());
    return out;
}

// ---- makes ----

std::optional<QString> merMake(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    QString s = name->toLower();
    // The prefix has to go before the letter filter, which would drop the underscore and leave
    // "mktoyota".
    const auto prefix = s.indexOf(QLatin1String("mk_"));
    if (prefix >= 0) s.remove(prefix, 3);
    QString key;
    for (QChar ch : s)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) key += ch;
    // A name without any letter a to z, such as "123", has no key.
    if (key.isEmpty()) return std::nullopt;
    if (key == QLatin1String("vw")) return QStringLiteral("volkswagen");
    if (key == QLatin1String("chevy")) return QStringLiteral("chevrolet");
    if (key == QLatin1String("mercedesbenz")) return QStringLiteral("mercedes");
    return key;
}

std::optional<QString> merMakeOfVin(const std::optional<QString>& vin) {
    if (!vin || vin->size() < 3) return std::nullopt;
    const QString up = vin->toUpper();
    const auto& table = odometer_table_impl::wmiTable();
    // The three-character identifier must be tried first, because it can be an exception within a
    // two-character range: "JTH" is lexus, while "JTD" is not listed and falls back to "JT",
    // toyota.
    if (auto it = table.find(up.left(3)); it != table.end()) return QString::fromLatin1(it->second);
    if (auto it = table.find(up.left(2)); it != table.end()) return QString::fromLatin1(it->second);
    return std::nullopt;
}

}  // namespace mer::obd
