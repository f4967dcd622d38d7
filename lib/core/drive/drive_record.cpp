/*
 * Turns finished drives and their alerts into compact JSON and back. Reading and writing mirror
 * each other by key: a drive's scalar fields go through one table of short keys when read, while
 * toJson writes the same keys by hand, so a change to a key has to be made on both sides. Alerts
 * nest inside the drive under "x" and use their own pair of conversions. Identity and time fields
 * are mandatory when reading; the rest is optional.
 */
#include "lib/core/drive/drive_record.h"

#include "lib/core/base/json_view.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace mer {
namespace {

// Indexed by the numeric value of AlertKind, so the order must match the enum. These spellings go
// into the JSON; changing one makes alerts already written under it unreadable.
constexpr std::array<const char16_t*, 8> kAlertKeys = {u"coolant",   u"coolant_fast", u"oil",  u"volt_low",
                                                       u"volt_high", u"fuel_low",     u"code", u"speed"};
// Same order as the keys above, but used just for the text form, never for parsing.
constexpr std::array<const char*, 8> kAlertNames = {"coolant",  "coolantFast", "oil",  "voltLow",
                                                    "voltHigh", "fuelLow",     "code", "speed"};
constexpr std::array<const char*, 6> kPhaseNames = {"off", "connecting", "live", "waiting", "retrying", "held"};

// Rounds by way of text, so 12.34 becomes "12.3" and then 12.3; if the text does not parse, the
// unrounded value is kept.
double driveOneDecimal(double v) { return rt::parseReal(QStringView(rt::formatFixed(v, 1))).value_or(v); }

template <typename T>
rt::Json orNull(const std::optional<T>& v) {
    if (!v) return nullptr;
    return *v;
}

}  // namespace

QString alertKindKey(AlertKind kind) { return QString::fromUtf16(kAlertKeys[size_t(kind)]); }

// The inverse of alertKindKey: the position found is the enum value, so "oil" at index 2 gives
// AlertKind(2). The match is exact, and an unknown key yields none.
std::optional<AlertKind> alertKindOf(const QString& key) {
    for (size_t i = 0; i < kAlertKeys.size(); ++i) {
        if (key == QStringView(kAlertKeys[i])) return AlertKind(i);
    }
    return std::nullopt;
}

QString toString(AlertKind kind) { return QStringLiteral("AlertKind.") + QLatin1String(kAlertNames[size_t(kind)]); }

QString toString(MonitorPhase phase) {
    return QStringLiteral("MonitorPhase.") + QLatin1String(kPhaseNames[size_t(phase)]);
}

namespace drive_record_impl {
constexpr auto kTruncatedInt = [](JsonView v) { return v.truncated<int>(); };

// A field read as nothing keeps the record's default (JsonField): no
// kilometres, minutes or idle minutes read as 0.
constexpr auto kDriveFields = jsonFields(
    jsonField("km", &DriveRecord::km, jrule::real), jsonField("l", &DriveRecord::liters, jrule::real),
    jsonField("m", &DriveRecord::minutes, jrule::truncated), jsonField("i", &DriveRecord::idleMinutes, jrule::truncated),
    jsonField("c", &DriveRecord::maxCoolantC, kTruncatedInt), jsonField("o", &DriveRecord::maxOil, kTruncatedInt),
    jsonField("r", &DriveRecord::maxRpm, kTruncatedInt), jsonField("s", &DriveRecord::maxSpeed, kTruncatedInt),
    jsonField("u", &DriveRecord::minVolt, jrule::real),
    jsonField("x", &DriveRecord::alerts, [](JsonView v) { return v.list(&MonitorAlert::of); }),
    jsonField("sim", &DriveRecord::simulated, [](JsonView v) { return v.flag(); }));

}  // namespace drive_record_impl

// An alert needs a known kind and a readable time, otherwise it is refused whole. Any level other
// than "urgent", even a missing one, reads as not urgent.
std::optional<MonitorAlert> MonitorAlert::of(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    const std::optional<QString> kind = json["kind"].text();
    const auto k = kind ? alertKindOf(*kind) : std::nullopt;
    const auto at = json["at"].time();
    if (!k || !at) return std::nullopt;
    MonitorAlert a;
    a.kind = *k;
    a.at = *at;
    a.urgent = json["level"].utf8() == "urgent";
    a.value = json["value"].keptNumOnly();
    if (auto code = json["code"].text()) a.code = std::move(code);
    return a;
}

// An absent value or code leaves its key out, whereas a drive writes null for its absent measures.
rt::Json MonitorAlert::toJson() const {
    rt::Json j = rt::Json::object();
    j["kind"] = alertKindKey(kind).toStdString();
    j["level"] = urgent ? "urgent" : "warn";
    if (value) j["value"] = value->toJson();
    if (code) j["code"] = code->toStdString();
    j["at"] = rt::isoUtcFull(at).toStdString();
    return j;
}

std::optional<DriveRecord> DriveRecord::of(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    const auto start = json["a"].time();
    const auto end = json["b"].time();
    std::optional<QString> id = json["id"].text();
    std::optional<QString> vehicle = json["v"].text();
    if (!start || !end || !id || !vehicle) return std::nullopt;
    DriveRecord d;
    d.id = std::move(*id);
    d.vehicleId = std::move(*vehicle);
    d.start = *start;
    d.end = *end;
    drive_record_impl::kDriveFields.read(json, d);
    return d;
}

rt::Json DriveRecord::toJson() const {
    rt::Json j = rt::Json::object();
    j["id"] = id.toStdString();
    j["v"] = vehicleId.toStdString();
    j["a"] = rt::isoUtcFull(start).toStdString();
    j["b"] = rt::isoUtcFull(end).toStdString();
    j["km"] = driveOneDecimal(km);
    // Null keeps "no fuel figure" apart from a measured 0.0. Rounding is lossy: 5.26 litres come
    // back as 5.3.
    j["l"] = liters ? rt::Json(driveOneDecimal(*liters)) : rt::Json(nullptr);
    j["m"] = minutes;
    j["i"] = idleMinutes;
    j["c"] = orNull(maxCoolantC);
    j["o"] = orNull(maxOil);
    j["r"] = orNull(maxRpm);
    j["s"] = orNull(maxSpeed);
    j["u"] = orNull(minVolt);
    rt::Json x = rt::Json::array();
    for (const MonitorAlert& a : alerts) x.push_back(a.toJson());
    j["x"] = std::move(x);
    if (simulated) j["sim"] = true;
    return j;
}

}  // namespace mer
