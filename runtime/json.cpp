#include "runtime/json.h"

#include "runtime/json_sax.h"
#include "runtime/numbers.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace rt {

namespace json_impl {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when malformed
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    const std::size_t left = s.size() - i;
    const auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        if (c == 0xF0 && b(i + 1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

void writeString(std::string& out, std::string_view s) {
    static const char* const kHex = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8SequenceLength(s, i);
            if (n == 0) throw JsonError("unencodable", i, "text value holds malformed UTF-8");
            out.append(s.data() + i, n);
            i += n;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += char(c);
            }
        }
        ++i;
    }
    out += '"';
}

void newline(std::string& out, int indent, int level) {
    out += '\n';
    out.append(std::size_t(indent) * std::size_t(level), ' ');
}

void write(std::string& out, const Json& v, int indent, int level) {
    switch (v.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: out += std::to_string(v.get<Json::number_integer_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(v.get<Json::number_unsigned_t>()); return;
    case Json::value_t::number_float: {
        const double d = v.get<double>();
        if (!std::isfinite(d)) throw JsonError("unencodable", out.size(), "JSON has no form for NaN or Infinity");
        appendReal(out, d);
        return;
    }
    case Json::value_t::string: writeString(out, v.get_ref<const std::string&>()); return;
    case Json::value_t::array: {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            if (indent >= 0) newline(out, indent, level + 1);
            write(out, e, indent, level + 1);
        }
        if (indent >= 0) newline(out, indent, level);
        out += ']';
        return;
    }
    case Json::value_t::object: {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ',';
            first = false;
            if (indent >= 0) newline(out, indent, level + 1);
            writeString(out, it.key());
            out += indent >= 0 ? ": " : ":";
            write(out, it.value(), indent, level + 1);
        }
        if (indent >= 0) newline(out, indent, level);
        out += '}';
        return;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        out += v.dump();
        return;
    }
}

}  // namespace json_impl

Json parseJson(std::string_view utf8, const JsonLimits& limits) {
    Json root;
    JsonTreeSax tree(root);
    saxParseBounded(utf8, tree, limits);
    return root;
}

std::optional<Json> tryParseJson(std::string_view utf8, const JsonLimits& limits) noexcept {
    try {
        return parseJson(utf8, limits);
    } catch (...) {
        return std::nullopt;
    }
}

std::string dumpJson(const Json& value, int indent) {
    std::string out;
    json_impl::write(out, value, indent, 0);
    return out;
}

QString dumpJsonText(const Json& value, int indent) { return toQString(dumpJson(value, indent)); }

QString toQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

Json fromQString(const QString& text) { return Json(toUtf8(text)); }

namespace json_impl {
// Copies each UTF-16 unit's low byte; true when every unit was ASCII (then
// the copy is the UTF-8). The pointers never overlap, which lets the
// compiler do it many units at a time.
bool narrowAscii(const char16_t* __restrict in, char* __restrict out, qsizetype n) {
    char16_t seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        seen |= in[i];
        out[i] = char(in[i]);
    }
    return seen < 0x80;
}
}  // namespace json_impl

std::string toUtf8(const QString& text) {
    // One pass straight into the result for plain ASCII (most keys and stored
    // JSON); anything else takes Qt's own encoding (a lone surrogate becomes
    // "?") and one copy.
    const qsizetype n = text.size();
    std::string out(std::size_t(n), '\0');
    if (json_impl::narrowAscii(reinterpret_cast<const char16_t*>(text.utf16()), out.data(), n)) return out;
    const QByteArray utf8 = text.toUtf8();
    out.assign(utf8.constData(), std::size_t(utf8.size()));
    return out;
}

}  // namespace rt
