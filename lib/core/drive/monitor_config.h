#pragma once
// The drive monitor's settings, kept under "monitor.config".
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <functional>
#include <optional>

namespace mer {

struct MonitorConfig {
    int coolantWarn = 108;          // °C; 95..125 whenever read from the store
    std::optional<int> speedLimit;  // km/h; none: no speed alert
    bool sound = true;
    bool speak = true;
    bool shareToCar = true;
    bool withShift = false;
    std::optional<QString> via;  // "wifi", "bt" or "ble"
    std::optional<QString> name;
    std::optional<QString> address;
    std::optional<QString> host;
    int port = 35000;

    // Anything but an object gives the defaults.
    static MonitorConfig of(JsonView json);
    // All eleven keys; none is written as null.
    rt::Json toJson() const;

    // An adapter is set: a Wi-Fi host, or a Bluetooth address.
    bool hasAdapter() const;
    // "host:port" for Wi-Fi; else the name, else the address, else "".
    QString adapter() const;

    bool operator==(const MonitorConfig&) const = default;
};

}  // namespace mer
