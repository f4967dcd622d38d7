// The members of a stored document, read by the fast reader: what parseJson
// reads, member for member and element for element, each element with its
// text as the document holds it; parseJson's faults, before anything is
// handed out.
#include "runtime/json_members.h"

#include "runtime/json.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace json_members_cases {
namespace {

using rt::Json;

// What readJsonMembers handed out: the members as an object in the order
// given, and the list's elements with their texts.
struct Read {
    Json members = Json::object();
    std::vector<std::pair<Json, std::string>> elements;
};

Read readMembers(const std::string& text, const rt::JsonLimits& limits = {}, std::string_view list = "entries") {
    Read r;
    rt::readJsonMembers(text, limits,
                        {.list = list,
                         .member = [&](std::string_view name, Json value) {
                             EXPECT_FALSE(r.members.contains(name)) << "a member handed out twice: " << name;
                             r.members[std::string(name)] = std::move(value);
                         },
                         .element = [&](Json e, std::string_view t) { r.elements.emplace_back(std::move(e), std::string(t)); }});
    return r;
}

// What parseJson reads, split the same way.
Read parsed(const std::string& text, std::string_view list = "entries") {
    Read r;
    const Json v = rt::parseJson(text);
    if (!v.is_object()) return r;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.key() == list && it.value().is_array()) {
            for (const Json& e : it.value()) r.elements.emplace_back(e, std::string());
        } else {
            r.members[it.key()] = it.value();
        }
    }
    return r;
}

// A value's text with the kind of every number in it, which the plain text
// and comparing do not show (7 as an integer and as an unsigned compare alike).
std::string kinds(const Json& v) {
    switch (v.type()) {
    case Json::value_t::number_integer: return "i" + rt::dumpJson(v);
    case Json::value_t::number_unsigned: return "u" + rt::dumpJson(v);
    case Json::value_t::number_float: return "f" + rt::dumpJson(v);
    case Json::value_t::array: {
        std::string out = "[";
        for (const Json& e : v) out += kinds(e) + ",";
        return out + "]";
    }
    case Json::value_t::object: {
        std::string out = "{";
        for (auto it = v.begin(); it != v.end(); ++it) out += rt::dumpJson(Json(it.key())) + ":" + kinds(it.value()) + ",";
        return out + "}";
    }
    default: return rt::dumpJson(v);
    }
}

// The same members in the same order, the same elements, numbers of the same
// kinds; every text given reads as its element.
void expectAsParsed(const std::string& text, bool textsTold) {
    SCOPED_TRACE(text);
    const Read fast = readMembers(text);
    const Read plain = parsed(text);
    EXPECT_EQ(kinds(fast.members), kinds(plain.members));
    ASSERT_EQ(fast.elements.size(), plain.elements.size());
    for (std::size_t i = 0; i < fast.elements.size(); ++i) {
        EXPECT_EQ(kinds(fast.elements[i].first), kinds(plain.elements[i].first));
        const std::string& t = fast.elements[i].second;
        if (textsTold) {
            ASSERT_FALSE(t.empty()) << "element " << i;
            EXPECT_EQ(kinds(rt::parseJson(t)), kinds(plain.elements[i].first));
        } else {
            EXPECT_TRUE(t.empty()) << t;
        }
    }
}

TEST(JsonMembers, ReadsWhatParseJsonReads) {
    const char* docs[] = {
        R"({"entries":[{"id":"a","n":1},{"id":"b","n":-2,"x":2.5}],"pendingPut":["a"],"cursor":7})",
        R"({"cursor":0,"entries":[],"refused":[]})",
        // Every kind of value, nested, texts with escapes and beyond ASCII.
        R"({"entries":[{"s":"q\"\\\/\b\f\n\r\t\u0041\u00e4\ud83d\ude97 سلام","z":"\u0000","t":true,"f":false,"n":null,)"
        R"("i":18446744073709551615,"m":-9223372036854775808,"r":1e-7,"e":1E+2,"o":{"a":[[],{}]}},)"
        R"([1,[2,{"3":4}]],"text",12,-0.0,0.5,true,null]})",
        // A key given twice: its first place, its last value.
        R"({"a":1,"entries":[{"id":"old"}],"b":{"k":1,"k":2},"a":3,"entries":[{"id":"new","id":"newer"}]})",
        // The list named with an escape is the list.
        R"({"entr\u0069es":[{"id":"x"}]})",
        // A list member that is not a list is a member.
        R"({"entries":{"id":"x"},"other":[1]})",
        // Whitespace everywhere: the texts are the elements without it.
        " {\n  \"entries\" : [\n    { \"id\" : \"a\" } ,\r\n\t[ 1 , 2 ]\n  , \"s\" , 3.0 ,null],\n  \"k\": 1 }\n ",
    };
    for (const char* doc : docs) expectAsParsed(doc, true);
    // A root that is not an object hands out nothing.
    for (const char* doc : {"[1,2]", R"("entries")", "12", "null"}) {
        const Read r = readMembers(doc);
        EXPECT_TRUE(r.members.empty()) << doc;
        EXPECT_TRUE(r.elements.empty()) << doc;
    }
}

TEST(JsonMembers, ElementTextsAreTheDocumentsOwn) {
    const std::string doc =
        "{\"entries\": [ {\"id\":\"a\",  \"amount\":1.50,\"k\":\"\\u0041\"} ,[1 ,2],\"t\\\"x\" , -0 ,1E2\n,{\"in\":[{}]}],\"z\":1}";
    const Read r = readMembers(doc);
    std::vector<std::string> texts;
    for (const auto& [e, t] : r.elements) texts.push_back(t);
    const std::vector<std::string> expected = {"{\"id\":\"a\",  \"amount\":1.50,\"k\":\"\\u0041\"}", "[1 ,2]", "\"t\\\"x\"",
                                               "-0", "1E2", "{\"in\":[{}]}"};
    EXPECT_EQ(texts, expected);
    // Each a view into the document given, not into a copy of it.
    rt::readJsonMembers(doc, {},
                        {.list = "entries",
                         .member = [](std::string_view, Json) {},
                         .element = [&](Json, std::string_view t) {
                             EXPECT_GE(t.data(), doc.data());
                             EXPECT_LE(t.data() + t.size(), doc.data() + doc.size());
                         }});
    // "-0" is the integer 0, as "0" is.
    EXPECT_EQ(rt::dumpJson(r.elements[3].first), "0");
}

// What the fast parser refuses but parseJson reads is read by parseJson's
// reader: the same values, no texts.
TEST(JsonMembers, DocumentsTheFastParserRefusesReadAsParseJsonReadsThem) {
    expectAsParsed("\xEF\xBB\xBF{\"entries\":[{\"id\":\"a\"}],\"k\":1}", false);
    expectAsParsed(R"({"entries":[{"big":18446744073709551616,"low":-9223372036854775809}]})", false);
    expectAsParsed(R"({"entries":[123456789012345678901234567890]})", false);
}

TEST(JsonMembers, RaisesWhatParseJsonRaisesBeforeHandingOutAnything) {
    const auto nested = [](int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); };
    rt::JsonLimits shallow;
    shallow.maxDepth = 8;
    rt::JsonLimits small;
    small.maxBytes = 16;
    const std::pair<std::string, rt::JsonLimits> cases[] = {
        {"", {}},
        {R"({"entries":[{"id":"a"},{"id":"b"}],)", {}},
        {R"({"entries":[{"id":"a"},{"id":"b"}]} x)", {}},
        {R"({"entries":[{"id":"a"} {"id":"b"}]})", {}},
        {R"({"entries":[{"id":"a","n":1e400}]})", {}},
        {"{\"entries\":[{\"id\":\"a\x01\"}]}", {}},
        {"{\"entries\":[{\"id\":\"\xC3\x28\"}]}", {}},
        {R"({"entries":[{"id":"\ud800"}]})", {}},
        {R"({"entries":[NaN]})", {}},
        {R"({"entries":[01]})", {}},
        {"{\"entries\":" + nested(8) + "}", shallow},
        {"{\"entries\":[1,2,3,4,5,6]}", small},
    };
    for (const auto& [text, limits] : cases) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            rt::parseJson(text, limits);
        } catch (const rt::JsonError& e) {
            expected = e.code();
        }
        ASSERT_FALSE(expected.empty());
        bool handed = false;
        try {
            rt::readJsonMembers(text, limits,
                                {.list = "entries",
                                 .member = [&](std::string_view, Json) { handed = true; },
                                 .element = [&](Json, std::string_view) { handed = true; }});
            ADD_FAILURE() << "read";
        } catch (const rt::JsonError& e) {
            EXPECT_EQ(e.code(), expected);
        }
        EXPECT_FALSE(handed);
    }
    // The depth bound is parseJson's, to the level.
    shallow.maxDepth = 9;
    EXPECT_NO_THROW(readMembers("{\"entries\":" + nested(8) + "}", shallow));
}

// Documents made at random, written compact or spread out: read as parseJson
// reads them, every element's text told.
Json randomValue(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> kind(0, depth > 3 ? 5 : 7);
    std::uniform_int_distribution<int> small(0, 4);
    const char* words[] = {"a", "id", "\u00e4\"\\", "\n", "", "long text of a note", "\xF0\x9F\x9A\x97"};
    switch (kind(rng)) {
    case 0: return nullptr;
    case 1: return small(rng) % 2 == 0;
    case 2: return std::int64_t(rng()) - std::int64_t(rng());
    case 3: return std::uint64_t(rng()) << 32 | rng();
    case 4: return double(std::int64_t(rng())) / double(1 + small(rng) * 1000);
    case 5: return words[rng() % std::size(words)];
    case 6: {
        Json list = Json::array();
        for (int i = small(rng); i > 0; --i) list.push_back(randomValue(rng, depth + 1));
        return list;
    }
    default: {
        Json object = Json::object();
        for (int i = small(rng); i > 0; --i) object[words[rng() % std::size(words)]] = randomValue(rng, depth + 1);
        return object;
    }
    }
}

TEST(JsonMembers, RandomDocumentsReadAsParseJsonReadsThem) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        Json doc = Json::object();
        Json entries = Json::array();
        for (int i = int(rng() % 12); i > 0; --i) entries.push_back(randomValue(rng, 1));
        doc["cursor"] = round;
        doc["entries"] = std::move(entries);
        doc["extra"] = randomValue(rng, 1);
        const std::string text = rt::dumpJson(doc, round % 3 == 0 ? 2 : -1);
        expectAsParsed(text, true);
        // A compact text holds each element as the program writes it.
        if (round % 3 != 0) {
            const Read r = readMembers(text);
            for (const auto& [e, t] : r.elements) EXPECT_EQ(t, rt::dumpJson(e));
        }
    }
}

// Rows handed out member by member: each row's members as the text writes
// them, whose last of a name is the row's value as parseJson reads it.
TEST(JsonMembers, RowsMemberByMemberAreTheRowsParseJsonReads) {
    const char* docs[] = {
        R"({"entries":[{"id":"a","n":1,"n":2},[1],{"o":{"k":1,"k":2},"id":null},"x",{}],"k":1})",
        R"({"entries":[{"id":"old"}],"entries":[{"id":"new","id":"newer"}]})",
        "\xEF\xBB\xBF{\"entries\":[{\"big\":18446744073709551616,\"big\":1}]}",
    };
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        Json rows = Json::array(), others = Json::array();
        Json row = Json::object();
        rt::readJsonMembers(doc, {},
                            {.list = "entries",
                             .member = [](std::string_view, Json) {},
                             .element = [&](Json e, std::string_view) { others.push_back(std::move(e)); },
                             .field = [&](std::string_view name, Json v) { row[std::string(name)] = std::move(v); },
                             .rowEnd = [&] { rows.push_back(std::exchange(row, Json::object())); }});
        Json plainRows = Json::array(), plainOthers = Json::array();
        for (const auto& e : parsed(doc).elements) (e.first.is_object() ? plainRows : plainOthers).push_back(e.first);
        EXPECT_EQ(kinds(rows), kinds(plainRows));
        EXPECT_EQ(kinds(others), kinds(plainOthers));
    }
}

// The rows of one list by one member, with their texts: what parseJson reads.
TEST(JsonMembers, ListRowsByAMemberAreParseJsonsRows) {
    const char* docs[] = {
        R"({"kind":"x","entries":[{"id":1,"n":"a"},2,{"n":"no id"},{"id":"7","id":3},[{"id":9}]],"kind":"y"})",
        R"({"entries":[{"id":1}],"entries":[{"id":2},{"id":-0}]})",
        R"({"entries":[{"id":1}],"entries":null,"kind":5})",
        " {\n \"entries\" : [ { \"id\" : 4 ,\n \"t\":\"\\u0041\" } ] } ",
        R"({"other":1})",
    };
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        const auto rows = rt::readJsonRows(doc, {}, "entries", "id", {"kind", "none"});
        ASSERT_TRUE(rows);
        const Json whole = rt::parseJson(std::string_view(doc));
        EXPECT_TRUE(rows->object);
        ASSERT_EQ(rows->picked.size(), 2u);
        EXPECT_EQ(kinds(rows->picked[0]), kinds(whole.value("kind", Json())));
        EXPECT_TRUE(rows->picked[1].is_null());
        std::vector<Json> expected;
        if (whole.contains("entries") && whole.at("entries").is_array())
            for (const Json& e : whole.at("entries"))
                if (e.is_object()) expected.push_back(e);
        ASSERT_EQ(rows->rows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(kinds(rt::parseJson(rows->rows[i].text)), kinds(expected[i])) << i;
            EXPECT_EQ(rt::dumpJson(rows->rows[i].key), rt::dumpJson(expected[i].value("id", Json()))) << i;
        }
    }
    // Not an object: nothing read.
    const auto list = rt::readJsonRows("[{\"id\":1}]", {}, "entries", "id", {"kind"});
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->object);
    EXPECT_TRUE(list->rows.empty());
    // What the fast parser refuses is parseJson's: its fault, or none for a
    // document parseJson reads (its caller reads it whole).
    EXPECT_FALSE(rt::readJsonRows("\xEF\xBB\xBF{\"entries\":[{\"id\":1}]}", {}, "entries", "id", {}));
    EXPECT_FALSE(rt::readJsonRows(R"({"entries":[{"id":18446744073709551616}]})", {}, "entries", "id", {}));
    for (const char* bad : {R"({"entries":[{"id":1}])", "", R"({"entries":[01]})", "{\"entries\":[\"\xC3\x28\"]}"})
        EXPECT_THROW(rt::readJsonRows(bad, {}, "entries", "id", {}), rt::JsonError) << bad;
}

}  // namespace
}  // namespace json_members_cases
