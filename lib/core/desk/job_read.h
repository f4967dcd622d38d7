#pragma once
// How the desk's job, bill and contact records read their members. A member
// the rule rejects counts as absent; only a list member that holds something
// other than a list (and is not null) fails the whole reading, with a
// FormatError that reaches the caller as the call's failure.
#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mer::jobread {

// A JSON string of one character or more.
std::optional<QString> text(const rt::Json& obj, std::string_view key);
QString text(const rt::Json& obj, std::string_view key, const QString& dflt);
// A JSON integer as it is, a real truncated toward zero; texts are absent.
std::optional<qint64> integer(const rt::Json& obj, std::string_view key);
// A JSON number, integer or real; anything else is absent.
std::optional<double> number(const rt::Json& obj, std::string_view key);
// A JSON string that parses as an ISO-8601 time.
std::optional<rt::Instant> instant(const rt::Json& obj, std::string_view key);
// True only for the literal true.
bool flag(const rt::Json& obj, std::string_view key);
// Currency code -> amount for the members that are numbers, in order.
std::vector<std::pair<QString, double>> moneyMap(const rt::Json& obj, std::string_view key);

// The member when it is an object, else a static empty object.
const rt::Json& object(const rt::Json& obj, std::string_view key);

// Null or missing: an empty list; a list: its elements; anything else fails.
const rt::Json& listOf(const rt::Json& obj, std::string_view key);

// The object elements of the list member, each read by `reader`.
template <typename Reader>
auto records(const rt::Json& obj, std::string_view key, Reader&& reader) {
    return jList(listOf(obj, key), std::forward<Reader>(reader));
}
// The string elements of the list member (empty strings kept).
QStringList texts(const rt::Json& obj, std::string_view key);

}  // namespace mer::jobread
