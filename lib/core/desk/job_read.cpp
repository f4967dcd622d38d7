#include "lib/core/desk/job_read.h"

#include "lib/core/base/json_read.h"
namespace mer::jobread {

std::optional<QString> text(const rt::Json& obj, std::string_view key) {
    return jNonEmpty(jField(obj, key));
}

QString text(const rt::Json& obj, std::string_view key, const QString& dflt) {
    return text(obj, key).value_or(dflt);
}

std::optional<qint64> integer(const rt::Json& obj, std::string_view key) {
    return jWholeNoText(jField(obj, key));
}

std::optional<double> number(const rt::Json& obj, std::string_view key) { return jReal(jField(obj, key)); }

std::optional<rt::Instant> instant(const rt::Json& obj, std::string_view key) { return jTime(jField(obj, key)); }

bool flag(const rt::Json& obj, std::string_view key) { return jFlag(jField(obj, key)); }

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

const rt::Json& listOf(const rt::Json& obj, std::string_view key) {
    const rt::Json& v = jField(obj, key);
    if (v.is_null() || v.is_array()) return v;
    throw FormatError("\"" + std::string(key) + "\" is not a list");
}

QStringList texts(const rt::Json& obj, std::string_view key) { return jStrList(listOf(obj, key)); }

}  // namespace mer::jobread
