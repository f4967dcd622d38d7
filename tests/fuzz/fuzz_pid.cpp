// PID decoding: the data bytes of any PID, in both numberings of the oxygen
// sensors, and the supported-PID bit maps. The first byte is the PID.
#include "lib/core/obd/protocol/obd_answers.h"
#include "lib/core/obd/protocol/pid_decode.h"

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
    return 0;
}
