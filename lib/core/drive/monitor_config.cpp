/*
 * Reads the drive monitor's settings from JSON, writes them back, and tells which adapter they
 * name. Reading starts from the defaults and overlays what the stored object holds, so partial
 * input still gives a complete config. Writing keeps a key for an unset optional, and the adapter
 * questions branch on the link kind in `via`.
 */
#include "lib/core/drive/monitor_config.h"

#include "lib/core/base/json_view.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace mer {
namespace {

template <typename T>
rt::Json configOrNull(const std::optional<T>& v) {
    // An unset optional becomes JSON null, so its key stays in the object.
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, QString>) {
        return v->toStdString();
    } else {
        return *v;
    }
}

}  // namespace

namespace monitor_config_impl {
constexpr auto kExactInt = [](JsonView v) { return v.exactInt<int>(); };

// A field read as nothing keeps the default (JsonField): port 35000.
constexpr auto kConfigFields = jsonFields(
    jsonField("speedLimit", &MonitorConfig::speedLimit, kExactInt), jsonField("sound", &MonitorConfig::sound, jrule::flagDefaultTrue),
    jsonField("speak", &MonitorConfig::speak, jrule::flagDefaultTrue), jsonField("shareToCar", &MonitorConfig::shareToCar, jrule::flagDefaultTrue),
    jsonField("withShift", &MonitorConfig::withShift, [](JsonView v) { return v.flag(); }),
    jsonField("via", &MonitorConfig::via, jrule::text), jsonField("name", &MonitorConfig::name, jrule::text),
    jsonField("address", &MonitorConfig::address, jrule::text), jsonField("host", &MonitorConfig::host, jrule::text),
    jsonField("port", &MonitorConfig::port, kExactInt));

}  // namespace monitor_config_impl

MonitorConfig MonitorConfig::of(JsonView json) {
    MonitorConfig c;
    if (!json.isObject()) return c;
    // Read apart from the field table because it needs clamping: a stored 140 becomes 125 and 60
    // becomes 95, while anything but an exact integer keeps 108.
    if (const auto warn = json["coolantWarn"].exactInt<int>()) c.coolantWarn = std::clamp(*warn, 95, 125);
    monitor_config_impl::kConfigFields.read(json, c);
    return c;
}

rt::Json MonitorConfig::toJson() const {
    rt::Json j = rt::Json::object();
    j["coolantWarn"] = coolantWarn;
    j["speedLimit"] = configOrNull(speedLimit);
    j["sound"] = sound;
    j["speak"] = speak;
    j["shareToCar"] = shareToCar;
    j["withShift"] = withShift;
    j["via"] = configOrNull(via);
    j["name"] = configOrNull(name);
    j["address"] = configOrNull(address);
    j["host"] = configOrNull(host);
    j["port"] = port;
    return j;
}

// With `via` unset or another word no comparison matches, so the answer is false even if a host or
// address is stored.
bool MonitorConfig::hasAdapter() const {
    if (via == QStringLiteral("wifi")) return host.has_value();
    if (via == QStringLiteral("bt") || via == QStringLiteral("ble")) return address.has_value();
    return false;
}

QString MonitorConfig::adapter() const {
    if (via == QStringLiteral("wifi")) return host.value_or(QString()) + u':' + QString::number(port);
    // A name that is set but empty falls through to the address.
    if (name && !name->isEmpty()) return *name;
    return address.value_or(QString());
}

}  // namespace mer
