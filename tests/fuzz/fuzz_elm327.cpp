// Adapter answers: the text an ELM327 adapter sends back, read into payloads
// per unit, trouble codes, monitors and the VIN, and into the frames and
// per-sender answers of the professional readings. The first byte picks the
// bus kind and the mode; the rest is the answer.
#include "lib/core/obd/pro/pro_rules.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/protocol/obd_answers.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mer::obd;
    if (size < 1) return 0;
    const bool can = data[0] & 1;
    const QString answer = mer_fuzz::text(data + 1, size - 1);
    (void)hexDigitsOnly(answer);
    (void)saysNoData(answer);
    (void)busError(answer);
    const ObdPayloads payloads = obdPayloads(answer, can);
    const ObdCodeStatus statuses[] = {ObdCodeStatus::stored, ObdCodeStatus::pending, ObdCodeStatus::permanent};
    const int modes[] = {0x43, 0x47, 0x4A};
    const int pick = (data[0] >> 1) % 3;
    for (const ObdCode& c : obdCodes(payloads, modes[pick], statuses[pick], can)) (void)c.toString();
    for (const auto& [key, bytes] : payloads.entries()) {
        (void)obdMonitors(bytes);
        (void)vinOf(bytes);
        (void)hexBytes(bytes);
    }
    for (const CanFrame& f : canFrames(answer))
        if (f.bytes.empty() || f.sender.isEmpty()) __builtin_trap();
    const ProAnswers pro = proAnswers(answer, can);
    for (const auto& [sender, got] : pro.entries()) {
        (void)got.refused();
        (void)got.reason();
        (void)asciiOf(got.bytes);
    }
    const int pid = data[0] >> 3;
    if (auto value = obdValue(answer, (data[0] & 4) ? 0x42 : 0x41, pid, can)) (void)decodePid(pid, *value);
    return 0;
}
