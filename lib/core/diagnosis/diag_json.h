#pragma once
// Small JSON helpers shared by the diagnosis records.
#include "lib/core/base/json_read.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace mer::diag {

// The text of a JSON string value (the caller checked is_string()).
inline QString textOf(const rt::Json& v) { return rt::toQString(v.get_ref<const std::string&>()); }

// The value under `key` when it is a JSON string.
inline std::optional<QString> stringAt(const rt::Json& obj, std::string_view key) {
    const rt::Json& v = jField(obj, key);
    if (v.is_string()) return textOf(v);
    return std::nullopt;
}

// The string items of a list; anything else gives an empty list.
inline QStringList stringItems(const rt::Json& v) {
    QStringList out;
    if (!v.is_array()) return out;
    for (const rt::Json& e : v)
        if (e.is_string()) out.append(textOf(e));
    return out;
}

// A JSON number as a double; anything else (texts included) is absent.
inline std::optional<double> numberOnly(const rt::Json& v) {
    if (v.is_number()) return v.get<double>();
    return std::nullopt;
}

inline rt::Json textArray(const QStringList& list) {
    rt::Json a = rt::Json::array();
    for (const QString& s : list) a.push_back(rt::fromQString(s));
    return a;
}

}  // namespace mer::diag
