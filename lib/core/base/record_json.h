#pragma once
// Small writers shared by the record types: program values as JSON values,
// an absent value as null.
#include "lib/core/base/json_read.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mer::rec {

inline rt::Json jsonOf(const QString& s) { return rt::fromQString(s); }
inline rt::Json jsonOf(const std::optional<QString>& s) { return s ? rt::fromQString(*s) : rt::Json(); }
inline rt::Json jsonOf(const std::optional<qint64>& n) { return n ? rt::Json(*n) : rt::Json(); }
inline rt::Json jsonOf(const std::optional<rt::Instant>& t) { return isoUtcOrNull(t); }
inline rt::Json jsonOf(const QStringList& list) {
    rt::Json a = rt::Json::array();
    for (const QString& s : list) a.push_back(rt::fromQString(s));
    return a;
}
inline rt::Json jsonOf(const std::optional<QStringList>& list) { return list ? jsonOf(*list) : rt::Json(); }

// The value of `key` as text (jStr), or `fallback` when absent.
inline QString strOr(const rt::Json& obj, std::string_view key, const QString& fallback) {
    auto s = jStr(jField(obj, key));
    return s ? *s : fallback;
}
inline std::optional<QString> str(const rt::Json& obj, std::string_view key) { return jStr(jField(obj, key)); }
inline std::optional<qint64> whole(const rt::Json& obj, std::string_view key) { return jInt(jField(obj, key)); }
inline std::optional<rt::Instant> time(const rt::Json& obj, std::string_view key) { return jTime(jField(obj, key)); }
inline bool flag(const rt::Json& obj, std::string_view key) { return jFlag(jField(obj, key)); }

}  // namespace mer::rec
