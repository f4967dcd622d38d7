// The server inbox reply: any JSON document read into messages.
#include "lib/core/notices/server_inbox.h"
#include "runtime/json.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto doc = rt::tryParseJson(mer_fuzz::view(data, size), rt::JsonLimits{1 << 20, 64});
    if (!doc) return 0;
    for (const mer::InboxMessage& m : mer::InboxMessage::parse(*doc)) {
        if (m.title.isNull()) __builtin_trap();
    }
    return 0;
}
