#pragma once
// Reading a JSON document event by event, within the bounds of parseJson:
// for readers that make their records straight from the text, without the
// whole document as a tree in between. JsonTreeSax builds a tree from the
// events (parseJson uses it for the whole document; a streaming reader can
// use it for the parts it takes as they are).
#include "runtime/json.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

// Builds one value from the events of nlohmann's SAX interface into `root`.
// An object's members are gathered in a list of their own and moved into the
// object once it is complete: growing the object member by member would copy
// every member read so far each time its storage grows (the stored keys are
// const, so the ordered map's storage copies its entries, whole subtrees,
// rather than moving them). A key given twice keeps its first place and its
// last value. It counts no depth: saxParseBounded does.
class JsonTreeSax {
public:
    explicit JsonTreeSax(Json& root) : root_(root) {}

    bool null() { return value(Json(nullptr)); }
    bool boolean(bool v) { return value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return value(Json(v)); }
    bool string(Json::string_t& v) { return value(Json(std::move(v))); }
    bool binary(Json::binary_t& v) {
        Json b = Json::binary({});
        b.get_binary() = std::move(v);
        return value(std::move(b));
    }
    bool key(Json::string_t& v) {
        open_.back().members.emplace_back(std::move(v), Json());
        return true;
    }
    bool start_object(std::size_t) {
        open_.push_back(Open{.object = true});
        return true;
    }
    bool end_object() {
        Open done = std::move(open_.back());
        open_.pop_back();
        Json object(Json::value_t::object);
        auto& members = object.get_ref<Json::object_t&>();
        members.reserve(done.members.size());
        for (auto& [k, v] : done.members)
            if (auto [at, added] = members.emplace(std::move(k), std::move(v)); !added) at->second = std::move(v);
        return value(std::move(object));
    }
    bool start_array(std::size_t) {
        open_.push_back(Open{.object = false, .array = Json(Json::value_t::array)});
        return true;
    }
    bool end_array() {
        Json array = std::move(open_.back().array);
        open_.pop_back();
        return value(std::move(array));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // True once the value is complete (its last event was read).
    bool done() const { return open_.empty(); }

private:
    // An object or array still being read.
    struct Open {
        bool object = false;
        std::vector<std::pair<std::string, Json>> members;  // an object's, in the order read
        Json array;
    };

    // A complete value: the value itself, the next element of the open
    // array, or the value of the open object's last key.
    bool value(Json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Open& top = open_.back();
        if (top.object)
            top.members.back().second = std::move(v);
        else
            top.array.get_ref<Json::array_t&>().push_back(std::move(v));
        return true;
    }

    Json& root_;
    std::vector<Open> open_;
};

namespace json_sax_impl {

// Passes the events on to `inner` while counting the nesting depth, so that a
// hostile document is stopped before a reader takes it in.
template <typename Sax>
class Bounded {
public:
    Bounded(Sax& inner, int maxDepth) : inner_(inner), maxDepth_(maxDepth) {}

    bool null() { return inner_.null(); }
    bool boolean(bool v) { return inner_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return inner_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return inner_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return inner_.number_float(v, s); }
    bool string(Json::string_t& v) { return inner_.string(v); }
    bool binary(Json::binary_t& v) { return inner_.binary(v); }
    bool key(Json::string_t& v) { return inner_.key(v); }
    bool start_object(std::size_t n) { return enter() && inner_.start_object(n); }
    bool end_object() {
        --depth_;
        return inner_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && inner_.start_array(n); }
    bool end_array() {
        --depth_;
        return inner_.end_array();
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        errorPosition = position;
        errorText = ex.what();
        return false;
    }

    bool tooDeep = false;
    std::size_t errorPosition = 0;
    std::string errorText;

private:
    bool enter() {
        if (++depth_ > maxDepth_) {
            tooDeep = true;
            return false;
        }
        return true;
    }

    Sax& inner_;
    int depth_ = 0;
    int maxDepth_;
};

}  // namespace json_sax_impl

// Reads one JSON document (UTF-8; a leading byte-order mark is skipped) into
// `sax`, an object with the events of nlohmann's SAX interface (each answers
// true to go on), under the rules and bounds of parseJson: raises JsonError
// "too_large" before reading a document over limits.maxBytes, "too_deep" at
// the first value nested deeper than limits.maxDepth, and "malformed" at the
// first fault (malformed UTF-8, trailing data and comments included). `sax`
// has seen the events up to there.
template <typename Sax>
void saxParseBounded(std::string_view utf8, Sax& sax, const JsonLimits& limits = {}) {
    if (utf8.size() > limits.maxBytes)
        throw JsonError("too_large", limits.maxBytes,
                        "JSON document of " + std::to_string(utf8.size()) + " bytes exceeds the limit of " +
                            std::to_string(limits.maxBytes));
    json_sax_impl::Bounded<Sax> bounded(sax, limits.maxDepth);
    const bool ok = Json::sax_parse(utf8.begin(), utf8.end(), &bounded, Json::input_format_t::json, true, false);
    if (bounded.tooDeep)
        throw JsonError("too_deep", 0, "JSON document nests deeper than " + std::to_string(limits.maxDepth) + " levels");
    if (!ok) throw JsonError("malformed", bounded.errorPosition, bounded.errorText);
}

}  // namespace rt
