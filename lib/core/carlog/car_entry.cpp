/*
 * Converts book entries between JSON and the envelope struct, and filters maps of members before
 * they are used elsewhere. Reading and writing share one set of member names, so what toJson
 * writes can be read back by tryParse.
 */
#include "lib/core/carlog/car_entry.h"

#include "lib/core/base/json_view.h"
#include "lib/core/carlog/sync_queue.h"
#include "runtime/time.h"

namespace mer {

// The member names of a book entry, one each for the reader and the writer.
namespace car_entry_key {
constexpr char id[] = "id", kind[] = "kind", data[] = "data", vehicleId[] = "vehicleId";
}  // namespace car_entry_key

std::optional<CarEntry> CarEntry::tryParse(JsonView v) {
    if (!v.isObject()) return std::nullopt;
    const auto id = v[car_entry_key::id].text();
    const auto kind = v[car_entry_key::kind].text();
    const JsonView data = v[car_entry_key::data];
    if (!id || !kind || !data.isObject()) return std::nullopt;
    CarEntry e;
    e.id = *id;
    e.kind = *kind;
    e.data = data.map();
    // The vehicle is not part of the check above, so an entry that names none is still accepted.
    e.vehicleId = v[car_entry_key::vehicleId].textForm();
    return e;
}

rt::Json CarEntry::toJson() const {
    rt::Json o = rt::Json::object();
    o[car_entry_key::id] = rt::toUtf8(id);
    o[car_entry_key::vehicleId] = rt::toUtf8(vehicleId);
    o[car_entry_key::kind] = rt::toUtf8(kind);
    // Data is a public member and may hold something else; writing an empty object then keeps the
    // result readable by tryParse.
    o[car_entry_key::data] = data.is_object() ? data : rt::Json::object();
    return o;
}

QString bookIso(rt::Instant t) { return rt::isoUtcFull(t); }

rt::Json bookClean(const rt::Json& map) {
    rt::Json out = rt::Json::object();
    if (!map.is_object()) return out;
    for (auto it = map.begin(); it != map.end(); ++it)
        if (!it.value().is_null()) out[it.key()] = it.value();
    return out;
}

rt::Json ledgerClean(const rt::Json& map) {
    rt::Json out = rt::Json::object();
    if (!map.is_object()) return out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const rt::Json& v = it.value();
        // Zero, false and empty objects stay: {"a": null, "b": "", "c": 0} gives {"c": 0}. Nested
        // members are not looked into.
        if (const auto text = jUtf8(v); v.is_null() || (text && text->empty())) continue;
        out[it.key()] = v;
    }
    return out;
}

}  // namespace mer
