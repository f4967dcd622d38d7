#include "lib/core/drive/monitor_config.h"

#include "lib/core/base/json_read.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace mer {
namespace {

template <typename T>
rt::Json configOrNull(const std::optional<T>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, QString>) {
        return v->toStdString();
    } else {
        return *v;
    }
}

}  // namespace

MonitorConfig MonitorConfig::of(const rt::Json& json) {
    MonitorConfig c;
    if (!json.is_object()) return c;
    if (const auto warn = jExactInt<int>(jField(json, "coolantWarn"))) c.coolantWarn = std::clamp(*warn, 95, 125);
    c.speedLimit = jExactInt<int>(jField(json, "speedLimit"));
    c.sound = jFlagDefaultTrue(jField(json, "sound"));
    c.speak = jFlagDefaultTrue(jField(json, "speak"));
    c.shareToCar = jFlagDefaultTrue(jField(json, "shareToCar"));
    c.withShift = jFlag(jField(json, "withShift"));
    c.via = jText(jField(json, "via"));
    c.name = jText(jField(json, "name"));
    c.address = jText(jField(json, "address"));
    c.host = jText(jField(json, "host"));
    c.port = jExactInt<int>(jField(json, "port")).value_or(35000);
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

bool MonitorConfig::hasAdapter() const {
    if (via == QStringLiteral("wifi")) return host.has_value();
    if (via == QStringLiteral("bt") || via == QStringLiteral("ble")) return address.has_value();
    return false;
}

QString MonitorConfig::adapter() const {
    if (via == QStringLiteral("wifi")) return host.value_or(QString()) + u':' + QString::number(port);
    if (name && !name->isEmpty()) return *name;
    return address.value_or(QString());
}

}  // namespace mer
