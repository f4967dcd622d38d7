#pragma once
// Folded into lib/core/base/json_read.h (keyed readers jStr/jStrOr/jInt/
// jTime/jFlag and the jsonOf writers). These names remain only so code written
// against them in parallel still builds; use json_read.h in new code.
#include "lib/core/base/json_read.h"

namespace mer::rec {

using mer::jsonOf;
inline QString strOr(const rt::Json& obj, std::string_view key, const QString& fallback) {
    return jStrOr(obj, key, fallback);
}
inline std::optional<QString> str(const rt::Json& obj, std::string_view key) { return jStr(obj, key); }
inline std::optional<qint64> whole(const rt::Json& obj, std::string_view key) { return jInt(obj, key); }
inline std::optional<rt::Instant> time(const rt::Json& obj, std::string_view key) { return jTime(obj, key); }
inline bool flag(const rt::Json& obj, std::string_view key) { return jFlag(obj, key); }

}  // namespace mer::rec
