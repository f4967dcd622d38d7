#pragma once
// How the desk's office records (till, past days, money owed, reports,
// settings, staff, search, till setup) read their members. Scalars fall to
// their defaults; numbers may come as texts; a list member that is neither a
// list nor null fails the reading with a FormatError.
#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace mer::officeread {

// A non-empty JSON string.
std::optional<QString> text(const rt::Json& obj, std::string_view key);
QString text(const rt::Json& obj, std::string_view key, const QString& dflt);
// A number truncated, else a text of a whole number, else 0.
qint64 whole(const rt::Json& obj, std::string_view key);
// A number truncated, or a text of a whole number; else absent.
std::optional<qint64> optWhole(const rt::Json& obj, std::string_view key);
// A number, else a text of a number, else 0.
double real(const rt::Json& obj, std::string_view key);
// A JSON number; anything else is absent.
std::optional<double> optReal(const rt::Json& obj, std::string_view key);
bool flag(const rt::Json& obj, std::string_view key);

// Null or missing: empty; a list: itself; anything else fails.
const rt::Json& listOf(const rt::Json& obj, std::string_view key);
template <typename Reader>
auto maps(const rt::Json& obj, std::string_view key, Reader&& reader) {
    return jList(listOf(obj, key), std::forward<Reader>(reader));
}
// Every item as text: strings as they are, others by their JSON form.
QStringList texts(const rt::Json& obj, std::string_view key);

}  // namespace mer::officeread
