#include "lib/core/drive/drive_record.h"

#include "lib/core/base/json_read.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace mer {
namespace {

constexpr std::array<const char16_t*, 8> kAlertKeys = {u"coolant",   u"coolant_fast", u"oil",  u"volt_low",
                                                       u"volt_high", u"fuel_low",     u"code", u"speed"};
constexpr std::array<const char*, 8> kAlertNames = {"coolant",  "coolantFast", "oil",  "voltLow",
                                                    "voltHigh", "fuelLow",     "code", "speed"};
constexpr std::array<const char*, 6> kPhaseNames = {"off", "connecting", "live", "waiting", "retrying", "held"};

double driveOneDecimal(double v) { return rt::parseReal(QStringView(rt::formatFixed(v, 1))).value_or(v); }

template <typename T>
rt::Json orNull(const std::optional<T>& v) {
    if (!v) return nullptr;
    return *v;
}

}  // namespace

QString alertKindKey(AlertKind kind) { return QString::fromUtf16(kAlertKeys[size_t(kind)]); }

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

std::optional<MonitorAlert> MonitorAlert::of(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    const std::optional<QString> kind = jText(json, "kind");
    const auto k = kind ? alertKindOf(*kind) : std::nullopt;
    const auto at = jTime(jField(json, "at"));
    if (!k || !at) return std::nullopt;
    MonitorAlert a;
    a.kind = *k;
    a.at = *at;
    a.urgent = jUtf8(jField(json, "level")) == "urgent";
    a.value = Num::readNumberOnly(jField(json, "value"));
    if (auto code = jText(json, "code")) a.code = std::move(code);
    return a;
}

rt::Json MonitorAlert::toJson() const {
    rt::Json j = rt::Json::object();
    j["kind"] = alertKindKey(kind).toStdString();
    j["level"] = urgent ? "urgent" : "warn";
    if (value) j["value"] = value->toJson();
    if (code) j["code"] = code->toStdString();
    j["at"] = rt::isoUtcFull(at).toStdString();
    return j;
}

std::optional<DriveRecord> DriveRecord::of(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto start = jTime(jField(json, "a"));
    const auto end = jTime(jField(json, "b"));
    std::optional<QString> id = jText(json, "id");
    std::optional<QString> vehicle = jText(json, "v");
    if (!start || !end || !id || !vehicle) return std::nullopt;
    DriveRecord d;
    d.id = std::move(*id);
    d.vehicleId = std::move(*vehicle);
    d.start = *start;
    d.end = *end;
    d.km = jReal(jField(json, "km")).value_or(0);
    d.liters = jReal(jField(json, "l"));
    d.minutes = jTruncated(jField(json, "m")).value_or(0);
    d.idleMinutes = jTruncated(jField(json, "i")).value_or(0);
    d.maxCoolantC = jTruncated<int>(jField(json, "c"));
    d.maxOil = jTruncated<int>(jField(json, "o"));
    d.maxRpm = jTruncated<int>(jField(json, "r"));
    d.maxSpeed = jTruncated<int>(jField(json, "s"));
    d.minVolt = jReal(jField(json, "u"));
    if (const rt::Json& x = jField(json, "x"); x.is_array()) {
        for (const rt::Json& e : x) {
            if (auto a = MonitorAlert::of(e)) d.alerts.push_back(std::move(*a));
        }
    }
    d.simulated = jFlag(jField(json, "sim"));
    return d;
}

rt::Json DriveRecord::toJson() const {
    rt::Json j = rt::Json::object();
    j["id"] = id.toStdString();
    j["v"] = vehicleId.toStdString();
    j["a"] = rt::isoUtcFull(start).toStdString();
    j["b"] = rt::isoUtcFull(end).toStdString();
    j["km"] = driveOneDecimal(km);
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
