// Number texts: the readers never fail on any text, and what a number prints
// as reads back as the same number.
#include "runtime/numbers.h"
#include "tests/fuzz/fuzz_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// Gives the same input to the readers as raw bytes and as decoded text, and prints and rereads the
// values accepted from the bytes. Those checks sit under a successful read, so text that is no
// number is passed over, while a value that changes on the way traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = mer_fuzz::view(data, size);
    const QString text = mer_fuzz::text(data, size);
    (void)rt::looksLikeInt(bytes);
    (void)rt::parseInt(bytes);
    (void)rt::parseInt(QStringView(text));
    (void)rt::parseReal(QStringView(text));
    if (const auto h = rt::parseHex(bytes)) {
        if (rt::parseHex(QString::number(*h, 16).toStdString()) != h) __builtin_trap();
    }
    (void)rt::parseHex(QStringView(text));
    if (const auto n = rt::parseInt(bytes)) {
        if (rt::parseInt(rt::formatInt(*n).toStdString()) != n) __builtin_trap();
    }
    if (const auto x = rt::parseReal(bytes)) {
        (void)rt::roundHalfAway(*x);
        (void)rt::roundToInt(*x);
        (void)rt::truncToInt(*x);
        (void)rt::formatFixed(*x, int(size % 8));
        // NaN is not equal to itself, so the comparison below would trap on it; infinities are
        // left out too.
        if (std::isfinite(*x)) {
            const auto back = rt::parseReal(rt::formatReal(*x).toStdString());
            if (!back || *back != *x) __builtin_trap();
        }
    }
    return 0;
}
