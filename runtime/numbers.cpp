/*
 * Converts numbers to text and back in a fixed format that no locale changes, using to_chars and
 * from_chars with stricter grammar checks around them. The parsers take the whole text or give
 * nullopt: spaces and trailing characters are refused. Their QStringView overloads go through
 * asciiOf to the std::string_view ones, which hold the rules. Going from real to integer saturates
 * at the ends of qint64, while parsing an integer out of range fails.
 */
#include "runtime/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace rt {

namespace numbers_impl {

// A real within the range of qint64 after dropping its fraction, saturated.
qint64 saturate(double whole) {
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double kTop = 9223372036854775808.0;
    if (whole >= kTop) return std::numeric_limits<qint64>::max();
    // Strictly below, as -2^63 itself fits. Both tests come before the cast, which is undefined
    // for a value out of range.
    if (whole < -kTop) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Latin-1 copy of a QStringView when it is pure ASCII (number texts are).
std::optional<std::string> asciiOf(QStringView text) {
    std::string s;
    s.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        // Refused rather than narrowed: cut to its low byte, U+0131 would pass for the digit '1'.
        if (c.unicode() > 0x7f) return std::nullopt;
        s.push_back(char(c.unicode()));
    }
    return s;
}

}  // namespace numbers_impl

QString formatInt(qint64 value) { return QString::number(value); }

// Appends to what the string already holds. Negative zero keeps its sign and gives "-0.0".
void appendReal(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    // Enough for both notations: below 1e21 there are at most 21 integer digits, and from 1e-6 up
    // only a few zeros come before the significant digits.
    char buf[64];
    const double mag = std::fabs(value);
    if (mag == 0.0 || (mag >= 1e-6 && mag < 1e21)) {
        // Plain decimal notation, shortest digits that read back the same.
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        std::string_view s(buf, std::size_t(r.ptr - buf));
        out += s;
        // Marks the text as a real: 3 gives "3.0".
        if (s.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    // Exponent notation: "1.5e+21", "1e-7" (no zero padding of the exponent).
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view s(buf, std::size_t(r.ptr - buf));
    // to_chars writes at least two exponent digits: "1e-07" is split into "1e-" and "07", and the
    // loop below leaves "7".
    const auto e = s.find('e');
    out += s.substr(0, e + 2);  // mantissa, 'e' and the exponent's sign
    std::string_view exp = s.substr(e + 2);
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    out += exp;
}

QString formatReal(double value) {
    std::string s;
    appendReal(s, value);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

double roundHalfAway(double value) { return std::round(value); }

// NaN has no integer to give, hence nullopt; infinities saturate like other values out of range.
// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3.
std::optional<qint64> roundToInt(double value) {
    if (std::isnan(value)) return std::nullopt;
    return numbers_impl::saturate(std::round(value));
}

std::optional<qint64> truncToInt(double value) {
    if (std::isnan(value)) return std::nullopt;
    return numbers_impl::saturate(std::trunc(value));
}

QString formatFixed(double value, int places) {
    // "NaN" and "Infinity" have no decimal point, which the code below relies on finding.
    if (!std::isfinite(value)) return formatReal(value);
    places = std::clamp(places, 0, 20);
    // The exact decimal expansion of the magnitude: every finite double has at
    // most 1074 digits after the point, so this loses nothing.
    static constexpr int kExact = 1074;
    // The largest double has 309 integer digits, so 400 leaves room for them and the point.
    std::string buf(400 + kExact, '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed, kExact);
    buf.resize(std::size_t(r.ptr - buf.data()));
    const std::size_t point = buf.find('.');
    // Keep the integer digits and `places` fraction digits; the next digit decides.
    std::string digits = buf.substr(0, point) + buf.substr(point + 1, std::size_t(places));
    // Deciding on the exact expansion rounds the stored value, halves away from zero: 0.125 to two
    // places gives "0.13", but 1.005 gives "1.00", as the double lies just below 1.005. The index
    // stays in range because places is at most 20.
    const bool up = buf[point + 1 + std::size_t(places)] >= '5';
    if (up) {
        // Carries through trailing nines. 9.996 to two places has the digits "999", which become
        // "000", and the 1 put in front makes "1000", shown as "10.00".
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9') digits[std::size_t(i--)] = '0';
        if (i >= 0)
            ++digits[std::size_t(i)];
        else
            digits.insert(digits.begin(), '1');
    }
    // Counted after the carry, which may have added an integer digit; the number of fraction
    // digits never changes.
    const std::size_t intLen = digits.size() - std::size_t(places);
    std::string out;
    // A value that rounds to zero loses its sign: -0.004 to two places gives "0.00".
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) out += '-';
    out += digits.substr(0, intLen);
    if (places > 0) {
        out += '.';
        out += digits.substr(intLen);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Strips the sign, checks the grammar by hand, then lets from_chars compute the magnitude. A
// number too large gives infinity and one too small gives zero, so nullopt always means malformed
// text.
std::optional<double> parseReal(std::string_view text) {
    using numbers_impl::isDigit;
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // Check the grammar ourselves: from_chars also takes "inf", "nan(..)" and hex.
    std::size_t i = 0, intDigits = 0, fracDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
    }
    // One digit on either side of the point will do: "5." and ".5" pass, while "." and "e5" do
    // not.
    if (intDigits + fracDigits == 0) return std::nullopt;
    long long exp10 = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNeg = s[i++] == '-';
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            // Stops growing once it reaches 100000, so a long run of exponent digits can't
            // overflow; the value serves only the range test below.
            if (exp10 < 100000) exp10 = exp10 * 10 + (s[i] - '0');
            ++i, ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
        if (expNeg) exp10 = -exp10;
    }
    if (i != s.size()) return std::nullopt;
    // from_chars does not take "5." or a leading "+"; it does take ".5".
    std::string body(s);
    // With no fraction digits the point carries nothing, so "5.e3" is read as "5e3".
    if (fracDigits == 0 && body.find('.') != std::string::npos) body.erase(body.find('.'), 1);
    double v = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: out of range with a magnitude of at least 1
        // can only be an overflow. The first significant digit stands at
        // 10^(mag - 1 + exp10).
        const std::string mantissa = body.substr(0, body.find_first_of("eE"));
        const std::size_t p = mantissa.find('.');
        const std::string intPart = mantissa.substr(0, p);
        const std::string fracPart = p == std::string::npos ? std::string() : mantissa.substr(p + 1);
        const std::size_t lead = intPart.find_first_not_of('0');
        // "123e400" has mag 3, and 3 + 400 is at least 1, so infinity; "0.001e-400" has mag -2,
        // and -2 - 400 gives zero.
        long long mag = 0;
        if (lead != std::string::npos)
            mag = static_cast<long long>(intPart.size() - lead);
        else
            mag = -static_cast<long long>(std::min(fracPart.find_first_not_of('0'), fracPart.size()));
        v = mag + exp10 >= 1 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    // Applied last, so "-0" gives negative zero and "-1e400" negative infinity.
    return negative ? -v : v;
}

std::optional<double> parseReal(QStringView text) {
    auto a = numbers_impl::asciiOf(text);
    if (!a) return std::nullopt;
    return parseReal(std::string_view(*a));
}

// Tests the shape only: a text that passes may still be too large for parseInt.
bool looksLikeInt(std::string_view text) {
    std::string_view s = text;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty()) return false;
    for (char c : s)
        if (!numbers_impl::isDigit(c)) return false;
    return true;
}

std::optional<qint64> parseInt(std::string_view text) {
    if (!looksLikeInt(text)) return std::nullopt;
    std::string_view s = text;
    // from_chars takes a minus but no plus. The minus stays in the text, so that the lowest
    // qint64, which has no positive counterpart, can be read.
    if (s.front() == '+') s.remove_prefix(1);
    qint64 v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Takes bare digits in either case, with no sign or prefix: "0x1f" fails at the 'x'.
std::optional<quint64> parseHex(std::string_view text) {
    if (text.empty()) return std::nullopt;
    quint64 v = 0;
    for (char c : text) {
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // The shift would push out the top four bits, so they must be clear. Leading zeros don't
        // count: sixteen f's pass, and so do zeros before them, but one more digit after them
        // fails.
        if (v >> 60) return std::nullopt;  // a fifth hex digit beyond 64 bits
        v = (v << 4) | quint64(d);
    }
    return v;
}

std::optional<quint64> parseHex(QStringView text) {
    auto a = numbers_impl::asciiOf(text);
    if (!a) return std::nullopt;
    return parseHex(std::string_view(*a));
}

std::optional<qint64> parseInt(QStringView text) {
    auto a = numbers_impl::asciiOf(text);
    if (!a) return std::nullopt;
    return parseInt(std::string_view(*a));
}

}  // namespace rt
