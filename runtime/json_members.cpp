#include "runtime/json_members.h"

#include "runtime/json_sax.h"

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rt {

namespace {

namespace dom = simdjson::dom;
namespace ondemand = simdjson::ondemand;

// A parsed value as the program's JSON value, as the SAX reader makes it: a
// whole number that is not negative is an unsigned one, a key given twice
// keeps its first place and takes its last value.
Json toJson(dom::element e) {
    switch (e.type()) {
    case dom::element_type::ARRAY: {
        const dom::array list = e.get_array().value_unsafe();
        Json out(Json::value_t::array);
        auto& items = out.get_ref<Json::array_t&>();
        items.reserve(list.size());
        for (const dom::element item : list) items.push_back(toJson(item));
        return out;
    }
    case dom::element_type::OBJECT: {
        const dom::object object = e.get_object().value_unsafe();
        Json out(Json::value_t::object);
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(object.size());
        for (const dom::key_value_pair m : object) {
            Json value = toJson(m.value);
            if (auto [at, added] = members.emplace(std::string(m.key), std::move(value)); !added)
                at->second = std::move(value);
        }
        return out;
    }
    case dom::element_type::INT64: {
        const std::int64_t n = e.get_int64().value_unsafe();
        return n < 0 ? Json(n) : Json(std::uint64_t(n));
    }
    case dom::element_type::UINT64: return Json(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: return Json(e.get_double().value_unsafe());
    case dom::element_type::STRING: return Json(std::string(e.get_string().value_unsafe()));
    case dom::element_type::BOOL: return Json(e.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE: break;
    }
    return Json(nullptr);
}

std::string_view trimmedRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The texts of the elements of the root's last member named `list`, as views
// into `doc`'s own text; none when that member is not a list or the walk
// fails. Only for a document the full parser has read without a fault.
std::vector<std::string_view> elementTexts(const simdjson::padded_string_view doc, std::string_view list) {
    std::vector<std::string_view> texts;
    ondemand::parser parser;
    ondemand::document d;
    ondemand::object root;
    if (parser.iterate(doc).get(d) || d.get_object().get(root)) return {};
    for (auto field : root) {
        std::string_view key;
        ondemand::value value;
        if (field.unescaped_key().get(key) || field.value().get(value)) return {};
        if (key != list) continue;  // the walk skips the value
        texts.clear();
        ondemand::array items;
        if (value.get_array().get(items)) continue;
        for (auto item : items) {
            ondemand::value v;
            ondemand::json_type type;
            if (item.get(v) || v.type().get(type)) return {};
            std::string_view text;
            if (type == ondemand::json_type::object) {
                ondemand::object o;
                if (v.get_object().get(o) || o.raw_json().get(text)) return {};
            } else if (type == ondemand::json_type::array) {
                ondemand::array a;
                if (v.get_array().get(a) || a.raw_json().get(text)) return {};
            } else {
                text = v.raw_json_token();
            }
            texts.push_back(trimmedRight(text));
        }
    }
    return texts;
}

// The members of a value parseJson read, handed out as readJsonMembers does,
// the list's elements without their texts.
void handOut(Json root, const JsonMembers& to) {
    if (!root.is_object()) return;
    for (auto& [name, value] : root.get_ref<Json::object_t&>()) {
        if (name == to.list && value.is_array()) {
            for (Json& item : value.get_ref<Json::array_t&>()) {
                if (to.field && item.is_object()) {
                    for (auto& [k, v] : item.get_ref<Json::object_t&>()) to.field(k, std::move(v));
                    to.rowEnd();
                    continue;
                }
                to.element(std::move(item), {});
            }
        } else {
            to.member(name, std::move(value));
        }
    }
}

}  // namespace

void readJsonMembers(std::string_view utf8, const JsonLimits& limits, const JsonMembers& to) {
    if (utf8.size() > limits.maxBytes) {
        handOut(parseJson(utf8, limits), to);  // raises too_large
        return;
    }
    // The parser reads past the end of the text: a copy with room behind it.
    const simdjson::padded_string padded(utf8);
    dom::parser parser;
    dom::element root;
    if (parser.allocate(padded.size(), std::size_t(limits.maxDepth)) ||
        parser.parse(padded.data(), padded.size(), false).get(root)) {
        // Refused: the SAX reader has the last word, on faults too.
        handOut(parseJson(utf8, limits), to);
        return;
    }
    if (!root.is_object()) return;
    const dom::object object = root.get_object().value_unsafe();
    // A name given twice: at its first place, with its last value.
    std::vector<dom::key_value_pair> members;
    std::unordered_map<std::string_view, std::size_t> at;
    for (const dom::key_value_pair m : object) {
        if (auto [was, added] = at.emplace(m.key, members.size()); !added)
            members[was->second].value = m.value;
        else
            members.push_back(m);
    }
    for (const dom::key_value_pair& m : members) {
        if (m.key != to.list || !m.value.is_array()) {
            to.member(m.key, toJson(m.value));
            continue;
        }
        const dom::array items = m.value.get_array().value_unsafe();
        if (to.field) {
            for (const dom::element item : items) {
                if (!item.is_object()) {
                    to.element(toJson(item), {});
                    continue;
                }
                const dom::object row = item.get_object().value_unsafe();
                for (const dom::key_value_pair f : row) to.field(f.key, toJson(f.value));
                to.rowEnd();
            }
            continue;
        }
        std::vector<std::string_view> texts = elementTexts(padded, to.list);
        if (texts.size() != items.size()) texts.assign(items.size(), {});
        std::size_t i = 0;
        for (const dom::element item : items) {
            // Views into the caller's text, at the places they hold in the copy.
            const std::string_view text = texts[i++];
            to.element(toJson(item), text.empty() ? std::string_view() : utf8.substr(std::size_t(text.data() - padded.data()), text.size()));
        }
    }
}

namespace {

// Takes every event and keeps nothing but whether the root is an object.
struct ShapeSax {
    int depth = 0;
    bool object = false;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool key(Json::string_t&) { return true; }
    bool start_object(std::size_t) {
        if (depth++ == 0) object = true;
        return true;
    }
    bool end_object() { return --depth, true; }
    bool start_array(std::size_t) { return ++depth, true; }
    bool end_array() { return --depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

}  // namespace

bool readJsonIsObject(std::string_view utf8, const JsonLimits& limits) {
    ShapeSax shape;
    saxParseBounded(utf8, shape, limits);
    return shape.object;
}

std::optional<JsonRows> readJsonRows(std::string_view utf8, const JsonLimits& limits, std::string_view list,
                                     std::string_view key, const std::vector<std::string_view>& pick) {
    if (utf8.size() > limits.maxBytes) {
        parseJson(utf8, limits);  // raises too_large
        return std::nullopt;
    }
    const simdjson::padded_string padded(utf8);
    dom::parser parser;
    dom::element root;
    if (parser.allocate(padded.size(), std::size_t(limits.maxDepth)) ||
        parser.parse(padded.data(), padded.size(), false).get(root)) {
        // Refused: the SAX reader has the last word, on faults too.
        parseJson(utf8, limits);
        return std::nullopt;
    }
    JsonRows out;
    if (!root.is_object()) return out;
    out.object = true;
    out.picked.assign(pick.size(), Json(nullptr));
    std::optional<dom::array> items;
    const dom::object object = root.get_object().value_unsafe();
    for (const dom::key_value_pair m : object) {
        for (std::size_t i = 0; i < pick.size(); ++i)
            if (m.key == pick[i]) out.picked[i] = toJson(m.value);
        if (!list.empty() && m.key == list) items = m.value.is_array() ? std::optional(m.value.get_array().value_unsafe()) : std::nullopt;
    }
    if (!items) return out;
    const std::vector<std::string_view> texts = elementTexts(padded, list);
    if (texts.size() != items->size()) return std::nullopt;  // not read as the full parser read it: read it whole
    std::size_t i = 0;
    for (const dom::element item : *items) {
        const std::string_view text = texts[i++];
        if (!item.is_object()) continue;
        JsonRows::Row row{Json(nullptr), utf8.substr(std::size_t(text.data() - padded.data()), text.size())};
        const dom::object members = item.get_object().value_unsafe();
        for (const dom::key_value_pair f : members)
            if (f.key == key) row.key = toJson(f.value);
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace rt
