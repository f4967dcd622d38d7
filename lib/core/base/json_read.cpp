/*
 * Takes texts, numbers, times and lists out of decoded JSON, testing the stored type before
 * reading a value. Lookups by key go through jField, which answers a missing key with a shared
 * constant null, so the readers treat missing and null alike. Whole numbers pass through
 * checkedWhole, which holds the result to the range of the field being filled. A wrong type
 * normally reads as absent or a default; jListOf instead raises FormatError, and jObjectList
 * passes that on.
 */
#include "lib/core/base/json_read.h"

#include "runtime/numbers.h"
#include "runtime/time.h"

#include <cmath>
#include <limits>
#include <string>

namespace mer {

namespace json_read_impl {

// One static value, so that jField can return a reference that outlives the call even when nothing
// was found.
const rt::Json& nullJson() {
    static const rt::Json kNull;
    return kNull;
}

// `v` must hold a text, as get_ref raises for any other type; callers test first. The view points
// into `v` itself.
std::string_view textOf(const rt::Json& v) { return v.get_ref<const std::string&>(); }

}  // namespace json_read_impl

// The result refers into `obj` or to the static null, so `obj` must not be a temporary if the
// reference is kept.
const rt::Json& jField(const rt::Json& obj, std::string_view key) {
    if (!obj.is_object()) return json_read_impl::nullJson();
    const auto it = obj.find(key);
    return it == obj.end() ? json_read_impl::nullJson() : *it;
}

std::optional<QString> jStr(const rt::Json& v) {
    switch (v.type()) {
    case rt::Json::value_t::string: return rt::toQString(json_read_impl::textOf(v));
    case rt::Json::value_t::number_integer: return QString::number(v.get<qint64>());
    // Read as unsigned, because a value above the qint64 maximum would otherwise print as a
    // negative number.
    case rt::Json::value_t::number_unsigned: return QString::number(v.get<quint64>());
    case rt::Json::value_t::number_float: return rt::formatReal(v.get<double>());
    case rt::Json::value_t::boolean: return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case rt::Json::value_t::array:
    case rt::Json::value_t::object:
        try {
            return rt::dumpJsonText(v);
        } catch (...) {
            // A text inside holds malformed UTF-8 (only possible for values
            // built in code): print it with replacement characters.
            return rt::toQString(v.dump(-1, ' ', false, rt::Json::error_handler_t::replace));
        }
    default: return std::nullopt;
    }
}

std::optional<QString> jText(const rt::Json& v) {
    if (!v.is_string()) return std::nullopt;
    return rt::toQString(json_read_impl::textOf(v));
}

std::optional<std::string_view> jUtf8(const rt::Json& v) {
    if (!v.is_string()) return std::nullopt;
    return json_read_impl::textOf(v);
}

QString jTextForm(const rt::Json& v) { return jStr(v).value_or(QString()); }

QString jTextOrJson(const rt::Json& v) { return v.is_null() ? QStringLiteral("null") : jTextForm(v); }

// Trimming serves the test only: "  a " comes back with its spaces, while "   " is absent.
std::optional<QString> jNonBlank(const rt::Json& v) {
    if (!v.is_string()) return std::nullopt;
    QString s = rt::toQString(json_read_impl::textOf(v));
    if (s.trimmed().isEmpty()) return std::nullopt;
    return s;
}

std::optional<QString> jNonEmpty(const rt::Json& v) {
    if (!v.is_string() || json_read_impl::textOf(v).empty()) return std::nullopt;
    return rt::toQString(json_read_impl::textOf(v));
}

std::optional<double> jReal(const rt::Json& v) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

std::optional<double> jNum(const rt::Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return rt::parseReal(json_read_impl::textOf(v));
    return std::nullopt;
}

std::optional<rt::Json> jNumber(const rt::Json& v) {
    if (v.is_number()) return v;
    if (!v.is_string()) return std::nullopt;
    const std::string_view s = json_read_impl::textOf(v);
    // Integer texts are tried first so that "12" stays an integer and long ones keep digits a
    // double would lose. If parseInt gives nothing, the text is still tried as a real.
    if (rt::looksLikeInt(s)) {
        if (auto i = rt::parseInt(s)) return rt::Json(*i);
    }
    if (auto d = rt::parseReal(s)) return rt::Json(*d);
    return std::nullopt;
}

namespace json_read_impl {

// A real within [lo, hi] once `reals` has made it whole; absent otherwise.
std::optional<qint64> wholeOfReal(double d, RealAs reals, qint64 lo, qint64 hi) {
    // NaN has to be stopped here, since it would pass the range test below and reach the cast.
    if (reals == RealAs::absent || !std::isfinite(d)) return std::nullopt;
    // The range is tested after this step, on the whole number: for a highest value of 127, 127.9
    // truncated gives 127 and fits, while 127.5 rounded gives 128 and is absent.
    const double t = reals == RealAs::rounded ? rt::roundHalfAway(d) : std::trunc(d);
    if (reals == RealAs::whole && t != d) return std::nullopt;
    // Both ends as reals: lo is exact for every integer type, and hi + 1
    // is a power of two that the sum rounds to (2^63 for qint64).
    if (t < double(lo) || t >= double(hi) + 1.0) return std::nullopt;
    return qint64(t);
}

}  // namespace json_read_impl

// Chooses by the type the JSON value is stored as. `reals` also governs texts read as
// TextAs::number, but has no say over TextAs::digits.
std::optional<qint64> json_read_detail::checkedWhole(const rt::Json& v, RealAs reals, TextAs texts, qint64 lo,
                                                     qint64 hi) {
    switch (v.type()) {
    case rt::Json::value_t::number_unsigned: {
        const auto u = v.get<std::uint64_t>();
        // A negative `hi` must be ruled out before the cast, which would turn it into a huge
        // limit. `lo` needs no test here: jIntAs passes a type's minimum, which is never above
        // zero.
        if (hi < 0 || u > std::uint64_t(hi)) return std::nullopt;
        return qint64(u);
    }
    case rt::Json::value_t::number_integer: {
        const auto i = v.get<std::int64_t>();
        if (i < lo || i > hi) return std::nullopt;
        return qint64(i);
    }
    case rt::Json::value_t::number_float: return json_read_impl::wholeOfReal(v.get<double>(), reals, lo, hi);
    case rt::Json::value_t::string: {
        const std::string_view s = json_read_impl::textOf(v);
        if (texts == TextAs::digits) {
            // Parsed straight to an integer, not through a double, so values beyond 2^53 keep
            // their last digits.
            const std::optional<qint64> i = rt::parseInt(s);
            if (!i || *i < lo || *i > hi) return std::nullopt;
            return i;
        }
        if (texts == TextAs::number) {
            const std::optional<double> d = rt::parseReal(s);
            if (!d) return std::nullopt;
            // The text now follows the rule for reals: with RealAs::rounded "2.5" gives 3, with
            // RealAs::whole it is absent.
            return json_read_impl::wholeOfReal(*d, reals, lo, hi);
        }
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

rt::Json jMap(const rt::Json& v) { return v.is_object() ? v : rt::Json::object(); }

std::optional<rt::Instant> jTime(const rt::Json& v) {
    if (!v.is_string()) return std::nullopt;
    return rt::parseIso(json_read_impl::textOf(v));
}

std::optional<rt::Instant> jLocalTime(const rt::Json& v) { return jTime(v); }

std::optional<bool> jBool(const rt::Json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

bool jFlag(const rt::Json& v) { return v.is_boolean() && v.get<bool>(); }

// Null, a missing field, the number 0 and the text "false" all give true.
bool jFlagDefaultTrue(const rt::Json& v) { return !(v.is_boolean() && !v.get<bool>()); }

// A list without a single text gives an empty list, which callers can tell from the absent result
// of a value that is no list.
std::optional<QStringList> jStrListOrAbsent(const rt::Json& v) {
    if (!v.is_array()) return std::nullopt;
    QStringList out;
    for (const rt::Json& e : v)
        if (e.is_string()) out.append(rt::toQString(json_read_impl::textOf(e)));
    return out;
}

QStringList jStrList(const rt::Json& v) { return jStrListOrAbsent(v).value_or(QStringList{}); }

QString isoUtc(rt::Instant t) { return rt::isoUtc(t); }

rt::Json isoUtcOrNull(const std::optional<rt::Instant>& t) {
    return t ? rt::fromQString(rt::isoUtc(*t)) : rt::Json();
}

// An `obj` that is not an object counts as a missing key and gives null without raising. The
// reference is valid only as long as `obj` is unchanged.
const rt::Json& jListOf(const rt::Json& obj, std::string_view key) {
    const rt::Json& v = jField(obj, key);
    if (v.is_null() || v.is_array()) return v;
    throw FormatError("\"" + std::string(key) + "\" is not a list");
}

std::vector<rt::Json> jObjectList(const rt::Json& obj, std::string_view key) {
    std::vector<rt::Json> out;
    // A null from jListOf has no elements to iterate, so a missing list needs no test of its own.
    for (const rt::Json& e : jListOf(obj, key))
        if (e.is_object()) out.push_back(e);
    return out;
}

rt::Json jsonOf(const QStringList& list) {
    // Made an array from the start, so that an empty list is written as [] and not as null.
    rt::Json a = rt::Json::array();
    for (const QString& s : list) a.push_back(rt::fromQString(s));
    return a;
}

}  // namespace mer
