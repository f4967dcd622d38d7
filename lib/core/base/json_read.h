#pragma once
// Tolerant field readers for records built from decoded JSON (service
// answers, stored values, catalog files). A field that is missing, null or of
// a type a reader cannot use reads as absent; no reader but the strict list
// readers near the end ever raises, and none changes its input. The record
// then puts its own default in place.
#include "lib/core/base/format_error.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <concepts>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace mer {

// The value under `key`, or a static null when `obj` is not an object or has
// no such key. The reference stays valid as long as `obj` is unchanged.
const rt::Json& jField(const rt::Json& obj, std::string_view key);

// Text. A text as it is (the empty text included); an integer as its digits,
// a real in its shortest round-trip form with ".0" on whole values, true and
// false as "true" and "false"; a list or an object as its compact JSON text.
// Null or missing: absent.
std::optional<QString> jStr(const rt::Json& v);
// A JSON text as it is (the empty text included); anything else, numbers
// included, is absent.
std::optional<QString> jText(const rt::Json& v);
// As jText, but the text's own UTF-8 bytes, not copied: for a text passed on
// as bytes (a document kept as text, a key) or compared with a literal. The
// view stays valid as long as `v` is unchanged.
std::optional<std::string_view> jUtf8(const rt::Json& v);
// The text form of a value (jStr); absent or null gives the empty text.
QString jTextForm(const rt::Json& v);
// A JSON text as it is; any other value, null and absent included, as its
// compact JSON text ("null", "12", "[1,\"a\"]").
QString jTextOrJson(const rt::Json& v);
// A text that is not empty after trimming, returned untrimmed; anything else
// (numbers included) is absent.
std::optional<QString> jNonBlank(const rt::Json& v);
// A text of at least one character (no trimming); anything else is absent.
std::optional<QString> jNonEmpty(const rt::Json& v);

// Number. An integer or a real as itself; a text that spells a number
// (integer, decimal or exponent form, also "NaN" and "Infinity", see
// rt::parseReal) as that number; anything else is absent.
std::optional<double> jNum(const rt::Json& v);
// A JSON number, integer or real, as a real; texts and anything else are absent.
std::optional<double> jReal(const rt::Json& v);
// As jNum, but keeps the JSON number itself, so an integer stays an integer
// and 7.0 stays a real when a record writes it back. A text that spells an
// integer gives an integer, other number texts a real.
std::optional<rt::Json> jNumber(const rt::Json& v);

// Whole numbers. Every integer read from a document goes through jIntAs into
// the type of the field it fills: a number out of that type's range reads as
// absent, as a wrong type does; nothing saturates or wraps. The named readers
// below are the rules the records use, each into any integer type T (qint64
// unless said).

// What a whole-number field makes of a JSON real.
enum class RealAs {
    absent,     // every real is absent (7.0 too)
    whole,      // a real without a fraction is that integer (7.0 -> 7, -0.0 -> 0); 3.5 is absent
    truncated,  // a real loses its fraction (3.5 -> 3, -3.5 -> -3)
    rounded,    // a real is rounded to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3)
};
// What a whole-number field makes of a JSON text.
enum class TextAs {
    absent,  // every text is absent
    digits,  // an optional sign and decimal digits ("12", "-7") is that integer; "12.5", "1e3" are absent
    number,  // a text that spells a number (rt::parseReal) is read as that real
};

namespace json_read_detail {
// The checked conversion behind jIntAs, for the range [lo, hi].
std::optional<qint64> checkedWhole(const rt::Json& v, RealAs reals, TextAs texts, qint64 lo, qint64 hi);
}  // namespace json_read_detail

// The one checked way from a JSON value to an integer of type T: an integer
// within T's range as itself; a real as `reals` says and a text as `texts`
// says, when what they give is within T's range. A number out of T's range,
// NaN, the infinities and any other value are absent; nothing wraps,
// saturates or overflows.
template <std::integral T>
std::optional<T> jIntAs(const rt::Json& v, RealAs reals, TextAs texts = TextAs::absent) {
    static_assert(std::is_signed_v<T> || sizeof(T) < sizeof(qint64), "the range must fit a signed 64-bit number");
    const auto n = json_read_detail::checkedWhole(v, reals, texts, qint64(std::numeric_limits<T>::min()),
                                                  qint64(std::numeric_limits<T>::max()));
    if (!n) return std::nullopt;
    return T(*n);
}
// A JSON integer as itself; reals, texts and anything else are absent.
template <std::integral T = qint64>
std::optional<T> jExactInt(const rt::Json& v) {
    return jIntAs<T>(v, RealAs::absent);
}
// An integer as itself, a real truncated toward zero (12.9 -> 12, -12.9 ->
// -12); texts and anything else are absent.
template <std::integral T = qint64>
std::optional<T> jTruncated(const rt::Json& v) {
    return jIntAs<T>(v, RealAs::truncated);
}
// As jTruncated, and a text of an optional sign and decimal digits as that
// integer ("12.5" is absent).
template <std::integral T = qint64>
std::optional<T> jInt(const rt::Json& v) {
    return jIntAs<T>(v, RealAs::truncated, TextAs::digits);
}
// Rounded whole number. An integer as itself; a real, or a text that spells a
// finite number, rounded to the nearest integer with halves away from zero
// (2.5 -> 3, -2.5 -> -3); anything else (texts spelling NaN or Infinity
// included) is absent.
template <std::integral T = qint64>
std::optional<T> jRounded(const rt::Json& v) {
    return jIntAs<T>(v, RealAs::rounded, TextAs::number);
}

// A copy of an object; anything else gives an empty object (never absent).
rt::Json jMap(const rt::Json& v);

// Time. A text in ISO-8601 form (see rt::parseIso: a date alone, or a date
// and a time after "T" or a space, optional seconds and fraction, optional
// "Z" or "+03:00"/"+0300"; no zone means local wall-clock time) gives the
// instant it names. Anything else, or a text that does not parse: absent.
std::optional<rt::Instant> jTime(const rt::Json& v);
// The same instant as jTime. An rt::Instant carries no zone, so "expressed in
// local time" is a matter of presentation: use rt::localParts / rt::localDay
// on the result for the local calendar fields.
std::optional<rt::Instant> jLocalTime(const rt::Json& v);

// A JSON true or false as itself; anything else is absent.
std::optional<bool> jBool(const rt::Json& v);
// True only for the JSON literal true (the text "true" and the number 1 are false).
bool jFlag(const rt::Json& v);
// True unless the value is the JSON literal false.
bool jFlagDefaultTrue(const rt::Json& v);

// The elements of a list that are texts, in order; others are dropped. A
// value that is not a list gives an empty list.
QStringList jStrList(const rt::Json& v);
// As jStrList, but a value that is not a list is absent.
std::optional<QStringList> jStrListOrAbsent(const rt::Json& v);

namespace json_read_detail {
template <typename X>
struct IsOptional : std::false_type {};
template <typename X>
struct IsOptional<std::optional<X>> : std::true_type {};
template <typename R>
struct UnwrapOptional {
    using type = R;
};
template <typename X>
struct UnwrapOptional<std::optional<X>> {
    using type = X;
};
}  // namespace json_read_detail

// A list of nested objects: the elements of `v` that are JSON objects, in
// order, each handed to `reader` (called as reader(const rt::Json&)). When the
// reader returns std::optional, absent results are dropped. A value that is
// not a list gives an empty list. T may be left out: it is then the reader's
// result type (without the optional).
template <typename T = void, typename Reader>
auto jList(const rt::Json& v, Reader&& reader) {
    using R = std::invoke_result_t<Reader&, const rt::Json&>;
    using Elem = std::conditional_t<std::is_void_v<T>,
                                    typename json_read_detail::UnwrapOptional<std::remove_cvref_t<R>>::type, T>;
    std::vector<Elem> out;
    if (!v.is_array()) return out;
    out.reserve(v.size());
    for (const rt::Json& e : v) {
        if (!e.is_object()) continue;
        if constexpr (json_read_detail::IsOptional<std::remove_cvref_t<R>>::value) {
            auto r = reader(e);
            if (r) out.push_back(std::move(*r));
        } else {
            out.push_back(reader(e));
        }
    }
    return out;
}

// The first element of a list, in list order, for which `test` holds; absent
// when none does.
template <typename Range, typename Pred>
    requires(!std::same_as<std::remove_cvref_t<Range>, rt::Json>)
auto jFirst(const Range& list, Pred&& test) -> std::optional<std::remove_cvref_t<decltype(*std::begin(list))>> {
    for (const auto& e : list)
        if (test(e)) return e;
    return std::nullopt;
}
// For a JSON value: its elements when it is a list; absent otherwise.
template <typename Pred>
std::optional<rt::Json> jFirst(const rt::Json& list, Pred&& test) {
    if (!list.is_array()) return std::nullopt;
    for (const rt::Json& e : list)
        if (test(e)) return e;
    return std::nullopt;
}

// ---- by key: the reader of the value under `key` of an object ----

inline std::optional<QString> jStr(const rt::Json& obj, std::string_view key) { return jStr(jField(obj, key)); }
// The text under `key` (jStr), or `fallback` when absent.
inline QString jStrOr(const rt::Json& obj, std::string_view key, const QString& fallback) {
    auto s = jStr(jField(obj, key));
    return s ? *s : fallback;
}
// The text under `key` (jText): a JSON text as it is, anything else absent.
inline std::optional<QString> jText(const rt::Json& obj, std::string_view key) { return jText(jField(obj, key)); }
// The text under `key` that is not blank (jNonBlank), untrimmed.
inline std::optional<QString> jNonBlank(const rt::Json& obj, std::string_view key) {
    return jNonBlank(jField(obj, key));
}
// The text under `key` of at least one character (jNonEmpty).
inline std::optional<QString> jNonEmpty(const rt::Json& obj, std::string_view key) {
    return jNonEmpty(jField(obj, key));
}
// The text under `key` (jNonEmpty), or `fallback` when absent or empty.
inline QString jNonEmptyOr(const rt::Json& obj, std::string_view key, const QString& fallback = {}) {
    auto s = jNonEmpty(jField(obj, key));
    return s ? *s : fallback;
}
// The text form of the value under `key` (jTextForm): empty when absent.
inline QString jTextForm(const rt::Json& obj, std::string_view key) { return jTextForm(jField(obj, key)); }
template <std::integral T = qint64>
std::optional<T> jInt(const rt::Json& obj, std::string_view key) {
    return jInt<T>(jField(obj, key));
}
template <std::integral T = qint64>
std::optional<T> jExactInt(const rt::Json& obj, std::string_view key) {
    return jExactInt<T>(jField(obj, key));
}
template <std::integral T = qint64>
std::optional<T> jTruncated(const rt::Json& obj, std::string_view key) {
    return jTruncated<T>(jField(obj, key));
}
template <std::integral T = qint64>
std::optional<T> jRounded(const rt::Json& obj, std::string_view key) {
    return jRounded<T>(jField(obj, key));
}
template <std::integral T>
std::optional<T> jIntAs(const rt::Json& obj, std::string_view key, RealAs reals, TextAs texts = TextAs::absent) {
    return jIntAs<T>(jField(obj, key), reals, texts);
}
inline std::optional<double> jNum(const rt::Json& obj, std::string_view key) { return jNum(jField(obj, key)); }
inline std::optional<double> jReal(const rt::Json& obj, std::string_view key) { return jReal(jField(obj, key)); }
inline std::optional<rt::Instant> jTime(const rt::Json& obj, std::string_view key) { return jTime(jField(obj, key)); }
inline bool jFlag(const rt::Json& obj, std::string_view key) { return jFlag(jField(obj, key)); }

// The strict readers, for service replies whose callers must tell a
// malformed answer from an empty one. jObjectList: the objects of the list
// under `key`, copied, in order, other elements skipped. Missing or null gives
// an empty list; any other value that is not a list raises FormatError.
std::vector<rt::Json> jObjectList(const rt::Json& obj, std::string_view key);
// The same rule without the copy: the list under `key` itself, or a null
// (which reads as an empty list) when it is missing or null; any other value
// raises FormatError.
const rt::Json& jListOf(const rt::Json& obj, std::string_view key);
// The objects of the list under `key` (jListOf), each handed to `reader` as
// jList does.
template <typename T = void, typename Reader>
auto jRecords(const rt::Json& obj, std::string_view key, Reader&& reader) {
    return jList<T>(jListOf(obj, key), std::forward<Reader>(reader));
}

// ---- writers: program values as JSON values, an absent value as null ----

inline rt::Json jsonOf(const QString& s) { return rt::fromQString(s); }
inline rt::Json jsonOf(const std::optional<QString>& s) { return s ? rt::fromQString(*s) : rt::Json(); }
inline rt::Json jsonOf(const std::optional<qint64>& n) { return n ? rt::Json(*n) : rt::Json(); }
rt::Json jsonOf(const QStringList& list);
inline rt::Json jsonOf(const std::optional<QStringList>& list) { return list ? jsonOf(*list) : rt::Json(); }

// The time in UTC as "2025-03-01T07:00:00Z"; any fraction of a second is cut
// off, not rounded.
QString isoUtc(rt::Instant t);
// isoUtc as a JSON text, or null when the time is absent (how records write
// their times).
rt::Json isoUtcOrNull(const std::optional<rt::Instant>& t);
inline rt::Json jsonOf(const std::optional<rt::Instant>& t) { return isoUtcOrNull(t); }

}  // namespace mer
