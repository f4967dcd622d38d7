// ISO-8601 times and day texts: any text is read without failing, and a time
// read back from its printed form is the same time.
#include "runtime/time.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = mer_fuzz::text(data, size);
    (void)rt::parseDay(QStringView(text));
    (void)rt::parseIso(QStringView(text));
    if (const auto t = rt::parseIso(mer_fuzz::view(data, size))) {
        const QString printed = rt::isoUtcFull(*t);
        const auto back = rt::parseIso(QStringView(printed));
        if (!back || *back != *t) __builtin_trap();
        (void)rt::isoUtc(*t);
        (void)rt::utcParts(*t);
        (void)rt::localParts(*t);
    }
    return 0;
}
