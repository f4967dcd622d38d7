#pragma once
// Folded into lib/core/base/json_read.h (jObjectList, jField, jExactInt).
// These names remain only so code written against them in parallel still
// builds; use json_read.h in new code.
#include "lib/core/base/json_read.h"

namespace mer::reply {

inline std::vector<rt::Json> objectList(const rt::Json& reply, std::string_view key) {
    return jObjectList(reply, key);
}
inline const rt::Json& field(const rt::Json& reply, std::string_view key) { return jField(reply, key); }
inline std::optional<qint64> integer(const rt::Json& reply, std::string_view key) { return jExactInt(reply, key); }

}  // namespace mer::reply
