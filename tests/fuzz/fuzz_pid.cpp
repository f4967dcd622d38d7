// PID decoding: the data bytes of any PID, in both numberings of the oxygen
// sensors, and the supported-PID bit maps; and a module's odometer answer
// read by a table request whose shape the first byte picks. The first byte
// is the PID.
#include "lib/core/obd/protocol/obd_answers.h"
#include "lib/core/obd/protocol/pid_decode.h"
#include "lib/core/obd/tables/odometer_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mer::obd;
    if (size < 1) return 0;
    const int pid = data[0];
    const ObdBytes bytes(data + 1, data + size);
    for (const bool fourBanks : {false, true}) {
        const auto values = decodePid(pid, bytes, fourBanks);
        if (values.empty()) __builtin_trap();
        for (const PidValue& v : values) {
            (void)v.figure();
            const auto back = PidValue::tryParse(v.toJson());
            if (!back) __builtin_trap();
        }
    }
    (void)supportedIds(pid & 0xE0, bytes);
    (void)pidIsPlumbing(pid);
    if (bytes.size() >= 2) (void)decodeDtc(bytes[0], bytes[1]);
    (void)obdMonitors(bytes);
    MerAsk ask;
    ask.request = (pid & 1) ? QStringLiteral("22F190") : QStringLiteral("21A0");
    ask.at = (pid >> 1) & 7;
    ask.size = 1 + ((pid >> 4) & 3);
    static const char* const kUnits[] = {"km", "mi", "either", "byte0"};
    ask.unit = QString::fromLatin1(kUnits[(pid >> 6) & 3]);
    (void)ask.read(bytes);
    return 0;
}
