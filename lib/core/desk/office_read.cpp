#include "lib/core/desk/office_read.h"

#include <string>

namespace mer::officeread {

std::optional<QString> text(const rt::Json& obj, std::string_view key) { return jNonEmpty(jField(obj, key)); }

QString text(const rt::Json& obj, std::string_view key, const QString& dflt) { return text(obj, key).value_or(dflt); }

qint64 whole(const rt::Json& obj, std::string_view key) { return optWhole(obj, key).value_or(0); }

std::optional<qint64> optWhole(const rt::Json& obj, std::string_view key) {
    const rt::Json& v = jField(obj, key);
    if (v.is_number() || v.is_string()) return jInt(v);
    return std::nullopt;
}

double real(const rt::Json& obj, std::string_view key) {
    const rt::Json& v = jField(obj, key);
    if (v.is_number() || v.is_string()) return jNum(v).value_or(0);
    return 0;
}

std::optional<double> optReal(const rt::Json& obj, std::string_view key) { return jReal(jField(obj, key)); }

bool flag(const rt::Json& obj, std::string_view key) { return jFlag(jField(obj, key)); }

const rt::Json& listOf(const rt::Json& obj, std::string_view key) {
    const rt::Json& v = jField(obj, key);
    if (v.is_null() || v.is_array()) return v;
    throw FormatError("\"" + std::string(key) + "\" is not a list");
}

QStringList texts(const rt::Json& obj, std::string_view key) {
    QStringList out;
    for (const rt::Json& e : listOf(obj, key)) out.append(jStr(e).value_or(QStringLiteral("null")));
    return out;
}

}  // namespace mer::officeread
