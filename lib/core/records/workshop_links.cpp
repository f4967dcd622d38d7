/*
 * Reads the user's shop from JSON and writes it back; a text that is missing or empty leaves the
 * member's default, such as "pending", in place.
 */
#include "lib/core/records/workshop_links.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_view.h"

namespace mer {

std::optional<MyPlace> MyPlace::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    MyPlace p;
    p.id = value["id"].truncated().value_or(0);
    if (auto s = value["name"].nonEmpty()) p.name = *s;
    if (auto s = value["type"].nonEmpty()) p.type = *s;
    if (auto s = value["status"].nonEmpty()) p.status = *s;
    if (auto s = value["role"].nonEmpty()) p.role = *s;
    const JsonView may = value["may"];
    if (!may.isNull()) {
        if (!may.isList()) throw FormatError("shop.may is not a list");
        may.eachElement([&](JsonView e) {
            const QString right = e.str().value_or(QStringLiteral("null"));
            // The first of equal rights keeps its place: ["a", "b", "a"] becomes a, b. Elements
            // for which str() gives nothing share the one entry "null".
            if (!p.may.contains(right)) p.may.append(right);
        });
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
