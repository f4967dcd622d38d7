/*
 * Picks the characteristics through which a Bluetooth Low Energy adapter can carry its text.
 * BleChar::of reads the native description, and serialPairs matches it against known layouts,
 * guessing per service only when none fits. Ids are compared as plain strings, so both sides must
 * first pass through longId. BleObdLink::open tries the pairs in the order returned.
 */
#include "lib/core/obd/link/ble_serial.h"

#include "lib/core/base/json_view.h"

#include <QRegularExpression>
#include <algorithm>

namespace mer::obd {

namespace ble_serial_impl {

// Ids may be short or full, since longId expands them before the comparison. `answer` and `take`
// may name the same characteristic.
struct KnownLayout {
    const char* service;
    const char* answer;
    const char* take;
};

// Layouts of common adapter makes, in the order they are tried.
const KnownLayout kKnownLayouts[] = {
    {"fff0", "fff1", "fff2"},
    {"18f0", "2af0", "2af1"},
    {"ffe0", "ffe1", "ffe1"},
    {"ffe0", "ffe1", "ffe2"},
    {"e7810a71-73ae-499d-8c15-faa9aef0c3f2", "bef8d6c9-9c21-4c9e-b632-bd58c1009f9f",
     "bef8d6c9-9c21-4c9e-b632-bd58c1009f9f"},
    {"49535343-fe7d-4ae5-8fa9-9fafd205e455", "49535343-1e4d-4bd9-ba61-23c647249616",
     "49535343-8841-43f4-a8d4-ecbe34729bb3"},
    {"6e400001-b5a3-f393-e0a9-e50e24dcca9e", "6e400003-b5a3-f393-e0a9-e50e24dcca9e",
     "6e400002-b5a3-f393-e0a9-e50e24dcca9e"},
};

}  // namespace ble_serial_impl

// Only the length decides: "FFF0" becomes 0000fff0-0000-1000-8000-00805f9b34fb, and the characters
// are not checked.
QString longId(const QString& text) {
    const QString t = text.trimmed().toLower();
    static const QString base = QStringLiteral("-0000-1000-8000-00805f9b34fb");
    if (t.size() == 4) return QStringLiteral("0000") + t + base;
    if (t.size() == 8) return t + base;
    return t;
}

std::optional<BleChar> BleChar::of(JsonView value) {
    using namespace ble_serial_impl;
    if (!value.isObject()) return std::nullopt;
    // Both numbers are required, because the link later names the chosen pair to the native side
    // by them.
    const std::optional<int> s = value["s"].exactInt<int>();
    const std::optional<int> c = value["c"].exactInt<int>();
    if (!s || !c) return std::nullopt;
    BleChar b;
    b.s = *s;
    b.c = *c;
    b.service = longId(value["service"].textForm());
    b.id = longId(value["id"].textForm());
    b.write = value["write"].flag();
    b.quick = value["quick"].flag();
    b.notify = value["notify"].flag();
    return b;
}

std::vector<BleSerial> serialPairs(const std::vector<BleChar>& chars) {
    using namespace ble_serial_impl;
    std::vector<BleSerial> pairs;
    for (const auto& row : kKnownLayouts) {
        const QString service = longId(QString::fromLatin1(row.service));
        const QString answerId = longId(QString::fromLatin1(row.answer));
        const QString takeId = longId(QString::fromLatin1(row.take));
        const BleChar* answer = nullptr;
        const BleChar* take = nullptr;
        for (const auto& ch : chars) {
            if (ch.service != service) continue;
            if (!answer && ch.id == answerId && ch.notify) answer = &ch;
            if (!take && ch.id == takeId && ch.writable()) take = &ch;
        }
        if (!answer || !take) continue;
        // One pair per service instance. If ffe1 notifies and is writable and ffe2 is writable
        // too, both ffe0 rows match, and the earlier row wins.
        const bool sameInstance = std::any_of(pairs.begin(), pairs.end(),
                                              [&](const BleSerial& p) { return p.answer.s == answer->s; });
        if (!sameInstance) pairs.push_back({*answer, *take});
    }
    if (!pairs.empty()) return pairs;

    // Fallback: the first notifying and the first writable characteristic of
    // each service that is not one of the adopted standard ones.
    static const QRegularExpression standard(QStringLiteral("^000018[0-9a-e].-0000-1000"));
    std::vector<int> services;
    for (const auto& ch : chars) {
        // The pattern covers 1800 to 18ef, so 180a is skipped while the adapter service 18f0 stays
        // a candidate.
        if (standard.match(ch.service).hasMatch()) continue;
        if (std::find(services.begin(), services.end(), ch.s) == services.end()) services.push_back(ch.s);
    }
    // With several pairs the link probes them in turn, so this cap bounds the wait.
    if (services.size() > 4) services.resize(4);
    for (int s : services) {
        const BleChar* answer = nullptr;
        for (const auto& ch : chars)
            if (ch.s == s && ch.notify) {
                answer = &ch;
                break;
            }
        if (!answer) continue;
        const BleChar* take = nullptr;
        for (const auto& ch : chars)
            if (ch.s == s && ch.writable() && ch.c != answer->c) {
                take = &ch;
                break;
            }
        // A separate writable characteristic is preferred; the notifying one takes commands only
        // when its service offers no other.
        if (!take && answer->writable()) take = answer;
        if (take) pairs.push_back({*answer, *take});
    }
    return pairs;
}

}  // namespace mer::obd
