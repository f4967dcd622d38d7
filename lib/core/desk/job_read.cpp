/*
 * Reads a map of amounts and a nested object, treating a value of the wrong type as absent instead
 * of failing.
 */
#include "lib/core/desk/job_read.h"

#include "lib/core/base/json_read.h"

namespace mer::jobread {

std::vector<std::pair<QString, double>> moneyMap(JsonView map) {
    std::vector<std::pair<QString, double>> out;
    map.eachMember([&](const QString& currency, JsonView amount) {
        if (const std::optional<double> d = amount.real()) out.emplace_back(currency, *d);
    });
    return out;
}

const rt::Json& object(const rt::Json& obj, std::string_view key) {
    // Static because callers receive a reference, which must outlive this call.
    static const rt::Json empty = rt::Json::object();
    const rt::Json& v = jField(obj, key);
    return v.is_object() ? v : empty;
}

}  // namespace mer::jobread
