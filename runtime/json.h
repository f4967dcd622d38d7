#pragma once
// JSON values of the application: objects keep their key order, integers stay
// apart from reals. Documents are parsed strictly (malformed UTF-8 is an
// error) within bounds on size and depth, and printed with the program's own
// number forms (7 stays "7", 7.0 prints "7.0", reals in their shortest form
// that reads back to the same value).
#include "runtime/error.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <concepts>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rt {

using Json = nlohmann::ordered_json;

// Bounds on a document read from outside (service answers, files, stored
// values). The defaults are generous for the program's own data and stop a
// hostile document from exhausting memory or the stack of a reader.
struct JsonLimits {
    std::size_t maxBytes = std::size_t(256) << 20;  // 256 MiB
    int maxDepth = 512;                             // nested arrays and objects
};

// A document that could not be read. code() is "malformed", "too_large" or
// "too_deep"; position() is the byte offset where reading stopped.
class JsonError : public Error {
public:
    JsonError(std::string code, std::size_t position, const std::string& what)
        : Error(QStringLiteral("json"), QString::fromStdString(code), what), code_(std::move(code)), position_(position) {}
    const std::string& code() const { return code_; }
    std::size_t position() const { return position_; }

private:
    std::string code_;
    std::size_t position_;
};

// Reads one JSON document (UTF-8; a leading byte-order mark is skipped).
// Raises JsonError when it is malformed (including malformed UTF-8, trailing
// data, comments) or exceeds the limits. Duplicate keys: the last value wins,
// at the place of the first.
Json parseJson(std::string_view utf8, const JsonLimits& limits = {});
// As parseJson, but answers nullopt instead of raising.
std::optional<Json> tryParseJson(std::string_view utf8, const JsonLimits& limits = {}) noexcept;

// The same for QByteArray and QString input (constrained so that a string
// literal picks the string_view form).
template <typename T>
    requires std::same_as<T, QByteArray>
Json parseJson(const T& bytes, const JsonLimits& limits = {}) {
    return parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())), limits);
}
template <typename T>
    requires std::same_as<T, QByteArray>
std::optional<Json> tryParseJson(const T& bytes, const JsonLimits& limits = {}) noexcept {
    return tryParseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())), limits);
}
template <typename T>
    requires std::same_as<T, QString>
Json parseJson(const T& text, const JsonLimits& limits = {}) {
    const QByteArray u = text.toUtf8();
    return parseJson(std::string_view(u.constData(), std::size_t(u.size())), limits);
}
template <typename T>
    requires std::same_as<T, QString>
std::optional<Json> tryParseJson(const T& text, const JsonLimits& limits = {}) noexcept {
    const QByteArray u = text.toUtf8();
    return tryParseJson(std::string_view(u.constData(), std::size_t(u.size())), limits);
}

// Writes a value as JSON text: compact when indent < 0, else pretty with that
// many spaces per level. Non-ASCII text is written as UTF-8, not escaped.
// Integers print as digits; reals in their shortest round-trip form with
// ".0" on whole values (2.0 -> "2.0", 0.1 -> "0.1", 1e21 -> "1e+21"). A value
// JSON cannot carry raises JsonError("unencodable") rather than being changed
// on the way: NaN or an infinity, or a text holding malformed UTF-8.
std::string dumpJson(const Json& value, int indent = -1);
// dumpJson as a QString.
QString dumpJsonText(const Json& value, int indent = -1);

// Texts at the edge between JSON (UTF-8) and the program (QString).
QString toQString(std::string_view utf8);
Json fromQString(const QString& text);     // a JSON text value
std::string toUtf8(const QString& text);   // the UTF-8 bytes of a text

}  // namespace rt
