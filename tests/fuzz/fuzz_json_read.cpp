// The JSON reader and the tolerant field readers on every value of a document,
// and the fast member reader against it.
#include "lib/core/base/json_read.h"
#include "runtime/json.h"
#include "runtime/json_members.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Parses the input under fixed limits, then holds three things against the outcome: the member
// reader has to agree with the parser, the field readers have to cope with the values found in the
// tree, and the printed text has to parse and print the same again. The agreement check runs
// before the early return, because an input one reader refuses must be refused by the other too. A
// mismatch traps, which the fuzzer reports as a crash.
void readAll(const rt::Json& v, int depth) {
    (void)mer::jStr(v);
    (void)mer::jNonBlank(v);
    (void)mer::jNonEmpty(v);
    (void)mer::jTextOrJson(v);
    (void)mer::jUtf8(v);
    (void)mer::jNum(v);
    (void)mer::jNumber(v);
    (void)mer::jInt(v);
    (void)mer::jTruncated(v);
    (void)mer::jExactInt(v);
    (void)mer::jRounded(v);
    (void)mer::jMap(v);
    if (auto t = mer::jTime(v)) (void)mer::isoUtc(*t);
    (void)mer::jFlag(v);
    (void)mer::jFlagDefaultTrue(v);
    (void)mer::jStrList(v);
    (void)mer::jList(v, [](const rt::Json& e) { return mer::jStr(e, "id"); });
    // A FormatError is an accepted answer to a malformed list; another kind of exception escapes
    // and ends the run as a crash.
    try {
        (void)mer::jObjectList(v, "items");
    } catch (const mer::FormatError&) {
    }
    // The root is depth 0, so a value at depth 9 is still read itself but its children are not
    // visited.
    if (depth > 8) return;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) readAll(it.value(), depth + 1);
    } else if (v.is_array()) {
        for (const rt::Json& e : v) readAll(e, depth + 1);
    }
}

// The fast member reader reads what parseJson read: the same fault, or the
// same members and the same elements of the list "entries", each element's
// text reading as that element.
void readsAsMembers(std::string_view input, const rt::JsonLimits& limits, const std::optional<rt::Json>& doc) {
    rt::Json members = rt::Json::object();
    rt::Json elements = rt::Json::array();
    bool failed = false;
    try {
        rt::readJsonMembers(input, limits,
                            {.list = "entries",
                             .member = [&](std::string_view name, rt::Json value) { members[std::string(name)] = std::move(value); },
                             .element = [&](rt::Json e, std::string_view text) {
                                 if (!text.empty() && rt::dumpJson(rt::parseJson(text)) != rt::dumpJson(e)) __builtin_trap();
                                 elements.push_back(std::move(e));
                             }});
    } catch (const rt::JsonError&) {
        failed = true;
    }
    // The callbacks may have filled part of the lists before a fault, so contents are compared
    // only once both readers have succeeded.
    if (failed != !doc) __builtin_trap();
    if (!doc) return;
    rt::Json plainMembers = rt::Json::object();
    rt::Json plainElements = rt::Json::array();
    if (doc->is_object())
        for (auto it = doc->begin(); it != doc->end(); ++it) {
            // Only an array goes to the elements: {"entries": 5} stays a plain member, and a root
            // that is no object leaves both sides empty.
            if (it.key() == "entries" && it.value().is_array())
                plainElements = it.value();
            else
                plainMembers[it.key()] = it.value();
        }
    if (rt::dumpJson(members) != rt::dumpJson(plainMembers) || rt::dumpJson(elements) != rt::dumpJson(plainElements))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const rt::JsonLimits limits{1 << 20, 64};
    const auto doc = rt::tryParseJson(mer_fuzz::view(data, size), limits);
    readsAsMembers(mer_fuzz::view(data, size), limits, doc);
    if (!doc) return 0;
    readAll(*doc, 0);
    // What is printed reads back as the same document.
    const std::string printed = rt::dumpJson(*doc);
    const auto again = rt::tryParseJson(std::string_view(printed));
    if (!again || rt::dumpJson(*again) != printed) __builtin_trap();
    return 0;
}
