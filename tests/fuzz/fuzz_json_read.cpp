// The JSON reader and the tolerant field readers on every value of a document.
#include "lib/core/base/json_read.h"
#include "runtime/json.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace {

void readAll(const rt::Json& v, int depth) {
    (void)mer::jStr(v);
    (void)mer::jNonBlank(v);
    (void)mer::jNonEmpty(v);
    (void)mer::jTextOrJson(v);
    (void)mer::jUtf8(v);
    (void)mer::jNum(v);
    (void)mer::jNumber(v);
    (void)mer::jInt(v);
    (void)mer::jWholeNoText(v);
    (void)mer::jExactInt(v);
    (void)mer::jRounded(v);
    (void)mer::jMap(v);
    if (auto t = mer::jTime(v)) (void)mer::isoUtc(*t);
    (void)mer::jFlag(v);
    (void)mer::jFlagDefaultTrue(v);
    (void)mer::jStrList(v);
    (void)mer::jList(v, [](const rt::Json& e) { return mer::jStr(e, "id"); });
    try {
        (void)mer::jObjectList(v, "items");
    } catch (const mer::FormatError&) {
    }
    if (depth > 8) return;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) readAll(it.value(), depth + 1);
    } else if (v.is_array()) {
        for (const rt::Json& e : v) readAll(e, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto doc = rt::tryParseJson(mer_fuzz::view(data, size), rt::JsonLimits{1 << 20, 64});
    if (!doc) return 0;
    readAll(*doc, 0);
    // What is printed reads back as the same document.
    const std::string printed = rt::dumpJson(*doc);
    const auto again = rt::tryParseJson(std::string_view(printed));
    if (!again || rt::dumpJson(*again) != printed) __builtin_trap();
    return 0;
}
