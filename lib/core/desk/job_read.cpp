#include "lib/core/desk/job_read.h"

#include "lib/core/base/json_read.h"

namespace mer::jobread {

std::vector<std::pair<QString, double>> moneyMap(const rt::Json& obj, std::string_view key) {
    std::vector<std::pair<QString, double>> out;
    const rt::Json& v = jField(obj, key);
    if (!v.is_object()) return out;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (const std::optional<double> d = jReal(it.value())) out.emplace_back(QString::fromStdString(it.key()), *d);
    return out;
}

const rt::Json& object(const rt::Json& obj, std::string_view key) {
    static const rt::Json empty = rt::Json::object();
    const rt::Json& v = jField(obj, key);
    return v.is_object() ? v : empty;
}

}  // namespace mer::jobread
