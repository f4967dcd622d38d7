#include "lib/core/records/workshop_links.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"

namespace mer {

std::optional<MyPlace> MyPlace::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    MyPlace p;
    p.id = jTruncated(jField(value, "id")).value_or(0);
    if (auto s = jNonEmpty(jField(value, "name"))) p.name = *s;
    if (auto s = jNonEmpty(jField(value, "type"))) p.type = *s;
    if (auto s = jNonEmpty(jField(value, "status"))) p.status = *s;
    if (auto s = jNonEmpty(jField(value, "role"))) p.role = *s;
    const rt::Json& may = jField(value, "may");
    if (!may.is_null()) {
        if (!may.is_array()) throw FormatError("shop.may is not a list");
        for (const rt::Json& e : may) {
            const QString right = jStr(e).value_or(QStringLiteral("null"));
            if (!p.may.contains(right)) p.may.append(right);
        }
    }
    return p;
}

rt::Json MyPlace::toJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = id;
    o["name"] = jsonOf(name);
    o["type"] = jsonOf(type);
    o["status"] = jsonOf(status);
    o["role"] = jsonOf(role);
    o["may"] = jsonOf(may);
    return o;
}

}  // namespace mer
