#pragma once
// Reading a long JSON document whose root is an object (a store's kept state
// of thousands of entries) member by member, with a parser built for speed:
// each member's value, and each element of one list with its text as the
// document holds it, so that a reader can keep the text it read rather than
// write its records out again.
#include "runtime/json.h"

#include <functional>
#include <string_view>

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

}  // namespace rt
