#pragma once
// Choosing the (answer, take) characteristic pairs through which a Bluetooth
// Low Energy adapter carries its text stream.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer::obd {

// One characteristic as the native side describes it.
struct BleChar {
    int s = 0;        // native number of the service instance
    int c = 0;        // native number of the characteristic
    QString service;  // full lower-case service UUID
    QString id;       // full lower-case characteristic UUID
    bool write = false;
    bool quick = false;  // write without response
    bool notify = false;

    bool writable() const { return write || quick; }
    static std::optional<BleChar> of(JsonView value);
    bool operator==(const BleChar&) const = default;
};

// A candidate pair: the adapter answers on `answer` and takes commands on `take`.
struct BleSerial {
    BleChar answer;
    BleChar take;
    bool operator==(const BleSerial&) const = default;
};

// Full 128-bit lower-case form of a 16- or 32-bit UUID; other texts trimmed and lower-cased.
QString longId(const QString& text);

// Candidate pairs, best first; known adapter layouts before the fallback.
std::vector<BleSerial> serialPairs(const std::vector<BleChar>& chars);

}  // namespace mer::obd
