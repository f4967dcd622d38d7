#pragma once
// Helpers of the typed service calls for reading reply objects.
#include "lib/core/base/format_error.h"
#include "runtime/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace mer::reply {

// The objects of the list under `key`, copied, in order; other elements are
// skipped. Absent or null gives an empty list; any other value raises
// FormatError.
inline std::vector<rt::Json> objectList(const rt::Json& reply, std::string_view key) {
    std::vector<rt::Json> out;
    if (!reply.is_object()) return out;
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null()) return out;
    if (!it->is_array()) throw FormatError("\"" + std::string(key) + "\" is not a list");
    for (const rt::Json& e : *it)
        if (e.is_object()) out.push_back(e);
    return out;
}

// The value under `key`, or null.
inline const rt::Json& field(const rt::Json& reply, std::string_view key) {
    static const rt::Json null;
    if (!reply.is_object()) return null;
    const auto it = reply.find(key);
    return it == reply.end() ? null : *it;
}

// The value under `key` as an integer when it is a JSON integer.
inline std::optional<qint64> integer(const rt::Json& reply, std::string_view key) {
    const rt::Json& v = field(reply, key);
    if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        return v.get<qint64>();
    return std::nullopt;
}

}  // namespace mer::reply
