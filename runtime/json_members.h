#pragma once
// Reading a long JSON document whose root is an object (a store's kept state
// of thousands of entries) member by member, with a parser built for speed:
// each member's value, and each element of one list with its text as the
// document holds it, so that a reader can keep the text it read rather than
// write its records out again.
#include "runtime/json.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace rt {

// What readJsonMembers hands a document's members to.
struct JsonMembers {
    // The member whose value, when it is a list, is handed out element by
    // element rather than whole.
    std::string_view list;
    // Every other member of the root object (and `list` when it is not a
    // list), in the order parseJson keeps them.
    std::function<void(std::string_view name, Json value)> member;
    // Each element of `list` in order, with its JSON text: a view into the
    // document given (valid as long as it is), or empty where the reader
    // cannot tell it.
    std::function<void(Json element, std::string_view text)> element;
    // When set, each element of `list` that is an object is handed out
    // member by member instead, without its text: `field` for each of its
    // members in the order they are written (a name given twice each time,
    // so the last one read is its last value), then `rowEnd`. Elements that
    // are not objects still go to `element`. For a reader that makes its
    // record of a row as it reads its members (rows of a page of 200,000
    // items), with no value of the row as a whole in between.
    std::function<void(std::string_view name, Json value)> field;
    std::function<void()> rowEnd;
};

// Reads `utf8` as parseJson(utf8, limits) reads it and hands the members of
// its root object to `to`, a name given twice once, with its last value;
// nothing for a root that is not an object. Raises what parseJson raises,
// before anything is handed out.
//
// The values are parseJson's, value for value, with one difference that
// neither comparing nor writing them shows: the integer written "-0" reads as
// the 0 that "0" reads as. A document the fast parser refuses (a malformed
// one, but also a leading byte-order mark, an integer past 64 bits or one of
// more than 4 GiB) is read by parseJson's own reader instead, and the
// elements' texts are then left empty.
//
// Against parseJson and walking the value it gives, on a car's 20,000
// expenses (5.3 MB): about half the time (0.51x, 34 against 66 ms), and
// 0.65x at ten times that (bench_owner_stores, BM_ReadStoredMembers).
void readJsonMembers(std::string_view utf8, const JsonLimits& limits, const JsonMembers& to);

// The rows of one list of a document's root object, each by one of its
// members, with their texts: for a reader that takes a few rows of a long
// list as values (the last ones of a page of thousands) and passes over
// the rest, which it never makes into values.
struct JsonRows {
    // Whether the root is an object; nothing else is read when it is not.
    bool object = false;
    // The values of the root's members asked for, in the order asked (null
    // for one it does not have; a name given twice: its last value).
    std::vector<Json> picked;
    struct Row {
        Json key;               // its member `key` (null when it has none; a name given twice: its last value)
        std::string_view text;  // its JSON text, a view into the document given
    };
    // Each element of `list` (its last when named twice) that is an object.
    std::vector<Row> rows;
};

// Reads `utf8` as parseJson(utf8, limits) reads it, making nothing of it
// (what it holds meanwhile is a few levels of nesting, not the document):
// whether its root is an object. Raises what parseJson raises. For a long
// text kept as it came and read by its own reader after: a report of a
// million repairs (178 MB) checked by the fast parser instead took some
// 700 MB more at its peak (bench_heavy_screens, BM_ReportSpansMemory).
bool readJsonIsObject(std::string_view utf8, const JsonLimits& limits);

// Reads `utf8` as parseJson(utf8, limits) reads it and gives the rows of
// the root's member `list`. Raises what parseJson raises. None for a
// document the fast parser refuses that parseJson reads (a leading
// byte-order mark, an integer past 64 bits): its caller reads it whole.
std::optional<JsonRows> readJsonRows(std::string_view utf8, const JsonLimits& limits, std::string_view list,
                                     std::string_view key, const std::vector<std::string_view>& pick);

}  // namespace rt
