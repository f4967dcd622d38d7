// The record readers of service answers and stored values. The first byte
// picks the record; the rest is its JSON. A record read back from what it
// writes must not fail either.
#include "lib/core/catalog/catalog.h"
#include "lib/core/obd/protocol/pid_decode.h"
#include "lib/core/obd/records/full_scan.h"
#include "lib/core/records/app_control.h"
#include "lib/core/records/car_events.h"
#include "lib/core/records/garage.h"
#include "lib/core/records/passport.h"
#include "lib/core/records/vehicle_facts.h"
#include "runtime/json.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace {

// Picks a reader from a table by the first byte and hands it the parsed rest. Where the resulting
// type can write itself, it is turned back into JSON and read a second time; nothing is compared,
// so only an escaping failure counts. Compile-time checks let one template serve both readers that
// return a plain record and readers that return an optional.
template <typename R>
auto& valueOf(R& r) {
    if constexpr (requires { r.has_value(); }) return *r;
    else return r;
}

template <typename T, typename Read>
void readBack(const rt::Json& json, Read read) {
    auto r = read(json);
    if constexpr (requires { r.has_value(); }) {
        // An empty optional means the reader refused the document, so there is nothing to write
        // back.
        if (!r) return;
    }
    if constexpr (requires { valueOf(r).toJson(); }) (void)read(valueOf(r).toJson());
}

template <typename T>
void fromJson(const rt::Json& json) {
    readBack<T>(json, [](const rt::Json& j) { return T::fromJson(j); });
}
template <typename T>
void tryParse(const rt::Json& json) {
    readBack<T>(json, [](const rt::Json& j) { return T::tryParse(j); });
}

using Reader = void (*)(const rt::Json&);
// The first byte is taken modulo the table's length: with these 20 entries, byte 23 gives index 3,
// CatalogBundle. Inserting or reordering entries changes which reader a saved input reaches.
const Reader kReaders[] = {
    fromJson<mer::Vehicle>,           fromJson<mer::UserInfo>,         fromJson<mer::VehicleMembers>,
    fromJson<mer::CatalogBundle>,     fromJson<mer::CatalogManifest>,  fromJson<mer::ExplainResult>,
    fromJson<mer::CarEvent>,          fromJson<mer::LogEntry>,         fromJson<mer::ServiceRecord>,
    fromJson<mer::RemindersInfo>,     fromJson<mer::BatteryInfo>,      fromJson<mer::VehicleHealth>,
    fromJson<mer::Extracted>,         fromJson<mer::ShareLink>,        fromJson<mer::AssistantAnswer>,
    fromJson<mer::AppControl>,        fromJson<mer::VinFacts>,         fromJson<mer::RecallList>,
    tryParse<mer::obd::FullScan>,     tryParse<mer::obd::PidValue>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto doc = rt::tryParseJson(mer_fuzz::view(data + 1, size - 1), rt::JsonLimits{1 << 20, 64});
    if (!doc) return 0;
    kReaders[data[0] % std::size(kReaders)](*doc);
    return 0;
}
