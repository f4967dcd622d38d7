/*
 * Feeds parsed JSON values to the readers that turn them into texts, numbers, flags, lists, times
 * and localized texts, and compares each result with a table or a literal. Most tests parse their
 * input with j(), while reals that JSON text cannot write, such as NaN, are built directly. The
 * first test reads each value alone, by key in an object and through a JsonView, and expects the
 * same answer by every route. The integer tests then walk the ends of the ranges, where a result
 * that does not fit must be absent and not wrapped or clamped. The rest cover lists, times and the
 * choice of a language.
 */
#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/base/localized_text.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using rt::Json;
using mer::LocalizedText;

// Going through the parser gives each number the kind its text implies: 7 becomes an integer and
// 7.0 a real, a difference several readers depend on.
Json j(const char* text) { return rt::parseJson(std::string_view(text)); }

// One row per input; each column is what a reader gives for it.
struct Row {
    const char* json;
    // The columns of jStr, jNonBlank and jNonEmpty. jStr writes out every kind of value but null;
    // the other two take texts alone and part on three spaces, which jNonEmpty keeps and jNonBlank
    // drops.
    std::optional<QString> str, nonBlank, nonEmpty;
    // Not optional, because jTextOrJson has an answer for null too: the text "null".
    QString textOrJson;
    std::optional<double> num;
    // The columns of jInt, jTruncated and jRounded. The number 12.9 gives 12, 12 and 13. The text
    // "12.5" gives absent, absent and 13, since jInt takes a text of digits, jTruncated takes no
    // text, and jRounded reads the text as a real first.
    std::optional<qint64> whole, wholeNoText, rounded;
};

TEST(JsonRead, ScalarReadersAgreeOnEveryKindOfValue) {
    const auto none = std::nullopt;
    const qint64 kMax = std::numeric_limits<qint64>::max();
    // Texts made from numbers show their kind and size: 2.0 stays "2.0", and 1e300 becomes
    // "1e+300" while its whole columns are absent. 18446744073709551615 keeps all its digits as
    // text but is past qint64, so it has no whole number either.
    const Row rows[] = {
        {"12", "12", none, none, "12", 12, 12, 12, 12},
        {"-7", "-7", none, none, "-7", -7, -7, -7, -7},
        {"12.9", "12.9", none, none, "12.9", 12.9, 12, 12, 13},
        {"-12.9", "-12.9", none, none, "-12.9", -12.9, -12, -12, -13},
        {"2.0", "2.0", none, none, "2.0", 2.0, 2, 2, 2},
        {"2.5", "2.5", none, none, "2.5", 2.5, 2, 2, 3},
        {"-2.5", "-2.5", none, none, "-2.5", -2.5, -2, -2, -3},
        {"1e300", "1e+300", none, none, "1e+300", 1e300, none, none, none},
        {"18446744073709551615", "18446744073709551615", none, none, "18446744073709551615", 18446744073709551615.0, none, none, none},
        {"9223372036854775807", "9223372036854775807", none, none, "9223372036854775807", 9223372036854775807.0, kMax, kMax, kMax},
        {"true", "true", none, none, "true", none, none, none, none},
        {"false", "false", none, none, "false", none, none, none, none},
        {"null", none, none, none, "null", none, none, none, none},
        {"\"\"", "", none, none, "", none, none, none, none},
        {"\"   \"", "   ", none, "   ", "   ", none, none, none, none},
        {"\" a \"", " a ", " a ", " a ", " a ", none, none, none, none},
        {"\"12\"", "12", "12", "12", "12", 12, 12, none, 12},
        {"\"-7\"", "-7", "-7", "-7", "-7", -7, -7, none, -7},
        {"\"12.5\"", "12.5", "12.5", "12.5", "12.5", 12.5, none, none, 13},
        {"\"1e3\"", "1e3", "1e3", "1e3", "1e3", 1000, none, none, 1000},
        {"\"Infinity\"", "Infinity", "Infinity", "Infinity", "Infinity", std::numeric_limits<double>::infinity(), none, none, none},
        {"\"tomorrow\"", "tomorrow", "tomorrow", "tomorrow", "tomorrow", none, none, none, none},
        {"[1,\"a\"]", "[1,\"a\"]", none, none, "[1,\"a\"]", none, none, none, none},
        {"{\"b\":2.0,\"a\":1}", "{\"b\":2.0,\"a\":1}", none, none, "{\"b\":2.0,\"a\":1}", none, none, none, none},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.json);
        const Json v = j(r.json);
        // A copy taken before any reader runs, compared again once the direct reads are done.
        const Json before = v;
        EXPECT_EQ(mer::jStr(v), r.str);
        EXPECT_EQ(mer::jNonBlank(v), r.nonBlank);
        EXPECT_EQ(mer::jNonEmpty(v), r.nonEmpty);
        EXPECT_EQ(mer::jTextOrJson(v), r.textOrJson);
        // jUtf8 takes exactly the values jText takes, as the value's own bytes.
        const std::optional<std::string_view> bytes = mer::jUtf8(v);
        EXPECT_EQ(bytes.has_value(), v.is_string());
        EXPECT_EQ(bytes ? std::optional<QString>(rt::toQString(*bytes)) : std::nullopt, mer::jText(v));
        // The same address, not just equal bytes: the view points into the value's own string, so
        // it is good only while that value lives unchanged.
        if (bytes) EXPECT_EQ(bytes->data(), v.get_ref<const std::string&>().data());
        EXPECT_EQ(mer::jNum(v), r.num);
        EXPECT_EQ(mer::jInt(v), r.whole);
        EXPECT_EQ(mer::jTruncated(v), r.wholeNoText);
        EXPECT_EQ(mer::jRounded(v), r.rounded);
        // The comparison goes through std::string because two char pointers would compare
        // addresses. The line says that a flag may be set only in the row whose text is true.
        EXPECT_FALSE(mer::jFlag(v) && r.json != std::string("true"));
        EXPECT_EQ(v, before);  // readers never change their input
        // By key, every reader gives what it gives for the value itself.
        const Json obj = Json::object({{"k", v}});
        EXPECT_EQ(mer::jStr(obj, "k"), r.str);
        EXPECT_EQ(mer::jNonEmpty(obj, "k"), r.nonEmpty);
        // The fallback stands in for whatever jNonEmpty finds absent, not for a missing key alone:
        // 12, null and "" all give "fallback" here.
        EXPECT_EQ(mer::jNonEmptyOr(obj, "k", "fallback"), r.nonEmpty.value_or("fallback"));
        EXPECT_EQ(mer::jNonEmptyOr(obj, "k"), r.nonEmpty.value_or(QString()));
        EXPECT_EQ(mer::jText(obj, "k"), mer::jText(v));
        EXPECT_EQ(mer::jNum(obj, "k"), r.num);
        EXPECT_EQ(mer::jReal(obj, "k"), mer::jReal(v));
        EXPECT_EQ(mer::jInt(obj, "k"), r.whole);
        EXPECT_EQ(mer::jTruncated(obj, "k"), r.wholeNoText);
        EXPECT_EQ(mer::jFlag(obj, "k"), mer::jFlag(v));
        EXPECT_EQ(mer::jTime(obj, "k"), mer::jTime(v));
        // Through a read-only view, each reader gives the same again.
        const mer::JsonView field = mer::JsonView(obj)["k"];
        EXPECT_EQ(field.str(), r.str);
        EXPECT_EQ(field.nonBlank(), r.nonBlank);
        EXPECT_EQ(field.nonEmpty(), r.nonEmpty);
        EXPECT_EQ(field.textOrJson(), r.textOrJson);
        EXPECT_EQ(field.text(), mer::jText(v));
        EXPECT_EQ(field.textForm(), mer::jTextForm(v));
        EXPECT_EQ(field.num(), r.num);
        EXPECT_EQ(field.real(), mer::jReal(v));
        // The view's names differ from the free functions': truncatedOrDigits matches jInt, which
        // also reads a text of digits, and truncated matches jTruncated, which does not.
        EXPECT_EQ(field.truncatedOrDigits(), r.whole);
        EXPECT_EQ(field.truncated(), r.wholeNoText);
        EXPECT_EQ(field.exactInt(), mer::jExactInt(v));
        EXPECT_EQ(field.rounded(), r.rounded);
        EXPECT_EQ(field.boolean(), mer::jBool(v));
        EXPECT_EQ(field.flag(), mer::jFlag(v));
        EXPECT_EQ(field.time(), mer::jTime(v));
    }
    // A missing key, or a value that is not an object, reads as absent by key.
    for (const char* in : {"{}", R"({"x":"a"})", "[\"k\"]", "\"k\"", "null"}) {
        // The list holding "k" and the text "k" are there because a search for the key must not
        // match an element or the text itself.
        SCOPED_TRACE(in);
        const Json obj = j(in);
        EXPECT_EQ(mer::jNonEmpty(obj, "k"), std::nullopt);
        EXPECT_EQ(mer::jNonEmptyOr(obj, "k", "fallback"), "fallback");
        EXPECT_EQ(mer::jNum(obj, "k"), std::nullopt);
        EXPECT_EQ(mer::jReal(obj, "k"), std::nullopt);
        EXPECT_EQ(mer::jTruncated(obj, "k"), std::nullopt);
        EXPECT_FALSE(mer::jFlag(obj, "k"));
    }
    // 2147483648 is one past the largest int, so it is absent and not wrapped to a negative. On
    // the next line -7.9 is cut towards zero, to -7.
    EXPECT_EQ(mer::jTruncated<int>(j(R"({"k":2147483648})"), "k"), std::nullopt);
    EXPECT_EQ(mer::jTruncated<int>(j(R"({"k":-7.9})"), "k"), -7);
    // NaN is not equal to itself, so a row of the table could not check it with EXPECT_EQ; it
    // needs isnan.
    const auto nan = mer::jNum(j("\"NaN\""));
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_EQ(mer::jRounded(j("\"NaN\"")), std::nullopt);
    // A missing field reads as absent through every reader.
    EXPECT_EQ(mer::jStr(mer::jField(j("{}"), "x")), std::nullopt);
    EXPECT_EQ(mer::jInt(mer::jField(j("[1]"), "x")), std::nullopt);
    EXPECT_EQ(mer::jTextOrJson(mer::jField(j("{}"), "x")), "null");
}

// The checked conversion at the edges of each range: every cell is what a
// field of that type and treatment of reals reads.
TEST(JsonRead, CheckedIntegersAreAbsentOutOfRange) {
    using mer::RealAs;
    const auto none = std::nullopt;
    const qint64 kMax = std::numeric_limits<qint64>::max();
    const qint64 kMin = std::numeric_limits<qint64>::min();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Json v;
        // Three treatments of a real: exact refuses it, whole takes it if it has no fraction,
        // truncated cuts the fraction off. So 7.0 gives absent, 7 and 7, and 3.5 gives absent,
        // absent and 3.
        std::optional<qint64> exact, whole, truncated;  // as qint64
        std::optional<int> int32;                         // as int, reals truncated
    };
    // The smallest int is written -2147483647 - 1 because 2147483648 by itself is not an int, and
    // negating it would give a wider type.
    const Case cases[] = {
        {"1e300", Json(1e300), none, none, none, none},
        {"-1e300", Json(-1e300), none, none, none, none},
        {"NaN", Json(kNaN), none, none, none, none},
        {"infinity", Json(kInf), none, none, none, none},
        {"-infinity", Json(-kInf), none, none, none, none},
        {"2^63 as an integer", j("9223372036854775808"), none, none, none, none},
        {"2^63 as a real", Json(9223372036854775808.0), none, none, none, none},
        {"2^63 - 1", j("9223372036854775807"), kMax, kMax, kMax, none},
        {"-2^63", j("-9223372036854775808"), kMin, kMin, kMin, none},
        // Past the integer range the text is read as a real, which is -2^63.
        {"-2^63 - 1", j("-9223372036854775809"), none, kMin, kMin, none},
        {"-2^64 as a real", Json(-18446744073709551616.0), none, none, none, none},
        {"2147483647", j("2147483647"), 2147483647, 2147483647, 2147483647, 2147483647},
        {"2147483648", j("2147483648"), 2147483648, 2147483648, 2147483648, none},
        {"-2147483648", j("-2147483648"), -2147483648LL, -2147483648LL, -2147483648LL, -2147483647 - 1},
        {"-2147483649", j("-2147483649"), -2147483649LL, -2147483649LL, -2147483649LL, none},
        {"2147483648.0", j("2147483648.0"), none, 2147483648, 2147483648, none},
        {"3.5", j("3.5"), none, none, 3, 3},
        {"-3.5", j("-3.5"), none, none, -3, -3},
        {"7.0", j("7.0"), none, 7, 7, 7},
        {"-0.0", j("-0.0"), none, 0, 0, 0},
        {"0", j("0"), 0, 0, 0, 0},
        {"a text of digits", j("\"12\""), none, none, none, none},
        {"true", j("true"), none, none, none, none},
        {"null", j("null"), none, none, none, none},
        {"a list", j("[1]"), none, none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mer::jExactInt(c.v), c.exact);
        // jExactInt is jIntAs with reals absent, so both are held to the same column.
        EXPECT_EQ(mer::jIntAs<qint64>(c.v, RealAs::absent), c.exact);
        EXPECT_EQ(mer::jIntAs<qint64>(c.v, RealAs::whole), c.whole);
        EXPECT_EQ(mer::jIntAs<qint64>(c.v, RealAs::truncated), c.truncated);
        EXPECT_EQ(mer::jIntAs<int>(c.v, RealAs::truncated), c.int32);
        // The named rules are the same conversion.
        EXPECT_EQ(mer::jExactInt<int>(c.v), c.exact && c.int32 ? c.int32 : std::nullopt);
        // jInt also reads a text of digits, giving 12 for "12", while the columns say absent for
        // that row. The checks below therefore hold for values that are not texts.
        if (c.v.is_string()) continue;
        EXPECT_EQ(mer::jTruncated(c.v), c.truncated);
        EXPECT_EQ(mer::jInt(c.v), c.truncated);
        EXPECT_EQ(mer::jTruncated<int>(c.v), c.int32);
        EXPECT_EQ(mer::jInt<int>(c.v), c.int32);
    }
    // Small types and unsigned ones check their own ends.
    EXPECT_EQ(mer::jIntAs<quint8>(j("255"), RealAs::absent), quint8(255));
    EXPECT_EQ(mer::jIntAs<quint8>(j("256"), RealAs::absent), std::nullopt);
    EXPECT_EQ(mer::jIntAs<quint8>(j("-1"), RealAs::absent), std::nullopt);
    // The fraction is cut before the range is checked, so 255.9 becomes 255 and fits, while 256.0
    // is out.
    EXPECT_EQ(mer::jIntAs<quint8>(j("255.9"), RealAs::truncated), quint8(255));
    EXPECT_EQ(mer::jIntAs<quint8>(j("256.0"), RealAs::truncated), std::nullopt);
    // Below the lower end but cut to 0, so it fits an unsigned type, unlike the integer -1 above.
    EXPECT_EQ(mer::jIntAs<quint8>(j("-0.9"), RealAs::truncated), quint8(0));
    EXPECT_EQ(mer::jIntAs<quint32>(j("4294967295"), RealAs::absent), quint32(4294967295u));
    EXPECT_EQ(mer::jIntAs<quint32>(j("4294967296"), RealAs::absent), std::nullopt);
    // By key, as the other readers.
    EXPECT_EQ(mer::jIntAs<int>(j(R"({"n":5})"), "n", RealAs::absent), 5);
    EXPECT_EQ(mer::jIntAs<int>(j(R"({"n":5})"), "m", RealAs::absent), std::nullopt);
}

// Texts and rounded reals at the ends of the ranges: what is out of range is
// absent, as for numbers.
TEST(JsonRead, DigitTextsAndRoundedRealsAreAbsentOutOfRange) {
    using mer::RealAs;
    using mer::TextAs;
    const auto none = std::nullopt;
    const qint64 kMax = std::numeric_limits<qint64>::max();
    const qint64 kMin = std::numeric_limits<qint64>::min();
    struct Case {
        Json v;
        // The two readers take a text by different routes: jInt reads its digits as an integer,
        // jRounded reads it as a real and then rounds. So "-2.5" is absent for the first and -3
        // for the second.
        std::optional<qint64> digits, rounded;  // jInt, jRounded
        std::optional<int> digits32, rounded32;
    };
    // Rounding can carry a value over the edge where cutting does not: 2147483647.5 is 2147483647
    // when cut but 2147483648 when rounded, so the int is absent in the last column. -2147483648.5
    // does the same at the lower end.
    const Case cases[] = {
        {j("\"9223372036854775807\""), kMax, none, none, none},  // as a real the text is 2^63
        {j("\"9223372036854775808\""), none, none, none, none},
        {j("\"-9223372036854775808\""), kMin, kMin, none, none},
        {j("\"2147483647\""), 2147483647, 2147483647, 2147483647, 2147483647},
        {j("\"2147483648\""), 2147483648, 2147483648, none, none},
        {j("\"-2147483648\""), -2147483648LL, -2147483648LL, -2147483647 - 1, -2147483647 - 1},
        {j("\"+12\""), 12, 12, 12, 12},
        {j("\"-2.5\""), none, -3, none, -3},
        {j("\"1e300\""), none, none, none, none},
        {j("\"-Infinity\""), none, none, none, none},
        {j("2147483647.4"), 2147483647, 2147483647, 2147483647, 2147483647},
        {j("2147483647.5"), 2147483647, 2147483648, 2147483647, none},
        {j("-2147483648.5"), -2147483648LL, -2147483649LL, -2147483647 - 1, none},
        {Json(9223372036854774784.0), 9223372036854774784, 9223372036854774784, none, none},  // the last real below 2^63
        {Json(9223372036854775808.0), none, none, none, none},
        {j("9.3e18"), none, none, none, none},
        {j("-1e300"), none, none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.dump());
        EXPECT_EQ(mer::jInt(c.v), c.digits);
        // jInt spelled out as options: reals cut, texts read as digits. The line for jRounded
        // below pairs rounding with texts read as numbers.
        EXPECT_EQ(mer::jIntAs<qint64>(c.v, RealAs::truncated, TextAs::digits), c.digits);
        EXPECT_EQ(mer::jRounded(c.v), c.rounded);
        EXPECT_EQ(mer::jIntAs<qint64>(c.v, RealAs::rounded, TextAs::number), c.rounded);
        EXPECT_EQ(mer::jInt<int>(c.v), c.digits32);
        EXPECT_EQ(mer::jRounded<int>(c.v), c.rounded32);
    }
    // A text is absent unless the field reads texts.
    EXPECT_EQ(mer::jIntAs<qint64>(j("\"12\""), RealAs::truncated), none);
    EXPECT_EQ(mer::jIntAs<quint8>(j("\"255\""), RealAs::absent, TextAs::digits), quint8(255));
    EXPECT_EQ(mer::jIntAs<quint8>(j("\"256\""), RealAs::absent, TextAs::digits), none);
    // Read as a number the text is a real, and reals are absent under this rule. With rounding, on
    // the next line, 255.4 becomes 255 and fits.
    EXPECT_EQ(mer::jIntAs<quint8>(j("\"255.5\""), RealAs::absent, TextAs::number), none);
    EXPECT_EQ(mer::jIntAs<quint8>(j("\"255.4\""), RealAs::rounded, TextAs::number), quint8(255));
}

TEST(JsonRead, NumberKeepsIntegerOrReal) {
    struct Case {
        const char* in;
        // An empty text can stand for absent because a number written as JSON has at least one
        // character.
        const char* out;  // the number written back, or "" when absent
    };
    // A text keeps the kind it is written in, so "7" gives an integer and "7.0" a real. Twenty
    // nines are past even the unsigned 64-bit range, so they are read as a real and written back
    // as 1e20 in full.
    const Case cases[] = {
        {"7", "7"}, {"7.0", "7.0"}, {"-0.5", "-0.5"}, {"\"7\"", "7"}, {"\"7.0\"", "7.0"},
        {"\"99999999999999999999\"", "100000000000000000000.0"}, {"\"x\"", ""}, {"true", ""}, {"null", ""},
    };
    for (const auto& c : cases) {
        const auto n = mer::jNumber(j(c.in));
        EXPECT_EQ(n ? rt::dumpJson(*n) : std::string(), c.out) << c.in;
    }
}

TEST(JsonRead, FlagsAreTrueOnlyForTheLiteral) {
    struct Case {
        const char* in;
        // The two flag readers differ on everything that is not a literal: jFlag says false and
        // jFlagDefaultTrue says true, even for 0 and the text "false".
        bool flag, flagDefaultTrue;
    };
    const Case cases[] = {
        {"true", true, true}, {"false", false, false}, {"\"true\"", false, true}, {"1", false, true},
        {"0", false, true},   {"null", false, true},   {"\"false\"", false, true}, {"{}", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mer::jFlag(j(c.in)), c.flag) << c.in;
        EXPECT_EQ(mer::jFlagDefaultTrue(j(c.in)), c.flagDefaultTrue) << c.in;
    }
    // A missing field reads as null, and null leaves the default standing.
    EXPECT_TRUE(mer::jFlagDefaultTrue(mer::jField(j("{}"), "missing")));
}

TEST(JsonRead, MapsAndFieldsAreCopiesOrEmpty) {
    // A value that is not an object gives an empty object, so a caller can look up keys in the
    // result without checking first.
    for (const char* in : {"\"text\"", "null", "[1]", "5"}) EXPECT_EQ(mer::jMap(j(in)), Json::object()) << in;
    const Json src = j(R"({"z":1,"a":{"k":[1]}})");
    Json copy = mer::jMap(src);
    // The change is made inside a nested list, so a copy that shared its inner values with the
    // source would be caught by the next line.
    copy["a"]["k"].push_back(2);
    EXPECT_EQ(src["a"]["k"].size(), 1u);
    // z still comes before a: the copy keeps the order of the keys as read and does not sort them.
    EXPECT_EQ(rt::dumpJson(copy), R"({"z":1,"a":{"k":[1,2]}})");
    EXPECT_EQ(mer::jField(src, "z"), Json(1));
    EXPECT_TRUE(mer::jField(src, "missing").is_null());
    // The text equals the key asked for, but a text has no fields.
    EXPECT_TRUE(mer::jField(Json("z"), "z").is_null());
}

TEST(JsonRead, ListsKeepOnlyUsableElements) {
    // The empty text is kept, because the rule goes by kind and not by content; the number, the
    // null and the object are dropped without a fault.
    EXPECT_EQ(mer::jStrList(j(R"(["a", 1, null, "", {"x":1}, "b"])")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(mer::jStrList(j("\"a\"")), QStringList{});
    // This reader tells a value that is not a list, which is absent, from an empty list, which is
    // present and empty. jStrList gives an empty list for both.
    EXPECT_EQ(mer::jStrListOrAbsent(j("\"a\"")), std::nullopt);
    EXPECT_EQ(mer::jStrListOrAbsent(j("[]")), QStringList{});

    struct Item {
        QString name;
        qint64 n;
    };
    // Giving absent makes jList skip the element, as happens to {"n":2}, which has no name. A
    // missing n does not drop the item but reads as 0.
    const auto readItem = [](const Json& o) -> std::optional<Item> {
        auto name = mer::jNonBlank(mer::jField(o, "name"));
        if (!name) return std::nullopt;
        return Item{*name, mer::jInt(mer::jField(o, "n")).value_or(0)};
    };
    // Three of the six elements are objects. The others do not reach the reader, which is why the
    // second pass below gives three numbers and not six.
    const Json list = j(R"([{"name":"a","n":1}, "skip", {"n":2}, [1], {"name":"b"}, null])");
    const auto items = mer::jList(list, readItem);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "a");
    EXPECT_EQ(items[0].n, 1);
    EXPECT_EQ(items[1].name, "b");
    EXPECT_EQ(items[1].n, 0);
    // A reader that never gives absent keeps every object.
    const auto all = mer::jList<qint64>(list, [](const Json& o) { return mer::jInt(mer::jField(o, "n")).value_or(-1); });
    // The object named b has no n, so its reader gives -1 and the element stays.
    EXPECT_EQ(all, (std::vector<qint64>{1, 2, -1}));
    EXPECT_TRUE(mer::jList(j("{}"), readItem).empty());

    EXPECT_EQ(mer::jFirst(std::vector<int>{1, 4, 6}, [](int x) { return x % 2 == 0; }), 4);
    EXPECT_EQ(mer::jFirst(std::vector<int>{1, 3}, [](int x) { return x % 2 == 0; }), std::nullopt);
    EXPECT_EQ(mer::jFirst(list, [](const Json& e) { return e.is_array(); }), Json::array({1}));
    // An object is not searched as a list, so the result is absent even with a test that accepts
    // everything.
    EXPECT_EQ(mer::jFirst(j("{\"a\":[1]}"), [](const Json&) { return true; }), std::nullopt);
}

// The strict list readers: null or missing is an empty list, a list gives its
// objects, and anything else under the key is a malformed answer.
TEST(JsonRead, StrictListsFailOnlyOnAPresentValueThatIsNotAList) {
    // Gives an empty text for a missing name, not absent, so jRecords keeps every object and the
    // names can be counted against jObjectList.
    const auto nameOf = [](const Json& o) { return mer::jNonEmptyOr(o, "name"); };
    struct Case {
        const char* json;
        bool fails;
        std::vector<QString> names;
    };
    // A root of null or [1] counts as having no such key and gives an empty list. 0 and false
    // under the key do raise, since null is the one value there that stands for missing.
    const Case cases[] = {
        {"{}", false, {}},
        {R"({"l":null})", false, {}},
        {R"({"l":[]})", false, {}},
        {R"({"l":[{"name":"a"}, "skip", 3, null, [1], {"n":1}, {"name":"b"}]})", false, {"a", "", "b"}},
        {"null", false, {}},
        {"[1]", false, {}},
        {R"({"l":{"name":"a"}})", true, {}},
        {R"({"l":"a"})", true, {}},
        {R"({"l":0})", true, {}},
        {R"({"l":false})", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json obj = j(c.json);
        if (c.fails) {
            EXPECT_THROW(mer::jListOf(obj, "l"), mer::FormatError);
            EXPECT_THROW(mer::jRecords(obj, "l", nameOf), mer::FormatError);
            EXPECT_THROW(mer::jObjectList(obj, "l"), mer::FormatError);
            continue;
        }
        EXPECT_TRUE(mer::jListOf(obj, "l").is_null() || mer::jListOf(obj, "l").is_array());
        EXPECT_EQ(mer::jRecords(obj, "l", nameOf), c.names);
        // The count is of objects alone: the row with seven elements has three, the one without a
        // name included.
        EXPECT_EQ(mer::jObjectList(obj, "l").size(), c.names.size());
    }
    // The list itself is handed out, not a copy.
    const Json obj = j(R"({"l":["a",1,"b"]})");
    // Comparing addresses shows that jListOf gives a reference into obj, so the result must not be
    // used after obj is gone.
    EXPECT_EQ(&mer::jListOf(obj, "l"), &obj["l"]);
    EXPECT_EQ(mer::jStrList(mer::jListOf(obj, "l")), (QStringList{"a", "b"}));
    // A reader that gives absent drops the element, as jList does.
    const auto named = [](const Json& o) { return mer::jNonEmpty(o, "name"); };
    EXPECT_EQ(mer::jRecords(j(R"({"l":[{"name":"a"},{"n":1}]})"), "l", named), std::vector<QString>{"a"});
    // The type is named here because the reader returns a plain qint64 and not an optional. With
    // no absent to give, it keeps both objects, the empty one as -1.
    EXPECT_EQ(mer::jRecords<qint64>(j(R"({"l":[{"n":4},{}]})"), "l",
                                    [](const Json& o) { return mer::jInt(o, "n").value_or(-1); }),
              (std::vector<qint64>{4, -1}));
}

TEST(JsonRead, TimesAreReadAndWrittenInUtc) {
    // 10:00 at three hours ahead of UTC is 07:00 UTC. jLocalTime below must give the same instant
    // for a text that carries its own offset.
    EXPECT_EQ(mer::jTime(j("\"2025-03-01T10:00:00+03:00\"")), rt::utcTime(2025, 3, 1, 7));
    EXPECT_EQ(mer::jLocalTime(j("\"2025-03-01T10:00:00+03:00\"")), rt::utcTime(2025, 3, 1, 7));
    for (const char* in : {"\"tomorrow\"", "5", "\"\"", "null", "{}"}) EXPECT_EQ(mer::jTime(j(in)), std::nullopt) << in;
    // The part of a second is dropped and not rounded, so the result stays at 10:00:00 and does
    // not move on to 10:00:01.
    EXPECT_EQ(mer::isoUtc(rt::utcTime(2025, 3, 1, 10, 0, 0, 999999)), "2025-03-01T10:00:00Z");
    EXPECT_EQ(mer::isoUtcOrNull(rt::utcTime(2025, 3, 1, 7)), Json("2025-03-01T07:00:00Z"));
    EXPECT_EQ(mer::isoUtcOrNull(std::nullopt), Json());
}

TEST(LocalizedText, KeepsOnlyNonBlankTextsInOrder) {
    // Of the five entries only ar holds a usable text: en is blank, fr a number, es null and ckb
    // an object.
    const LocalizedText t = LocalizedText::fromJson(j(R"({"en":"  ","ar":"كلمة","fr":5,"es":null,"ckb":{"x":"y"}})"));
    ASSERT_EQ(t.entries().size(), 1u);
    // French has no text and neither has English, so the one entry left answers, with its own code
    // ar and not the code asked for.
    const auto fr = t.resolve(u"fr");
    ASSERT_TRUE(fr.has_value());
    EXPECT_EQ(fr->first, "ar");
    EXPECT_EQ(fr->second, QString::fromUtf8("كلمة"));
    EXPECT_EQ(t.resolve(u"ar"), fr);

    const LocalizedText kept = LocalizedText::fromJson(j(R"({"fr":" bonjour ","ar":"x"})"));
    // Whether a text is blank decides if it is kept, but a kept text is stored with its spaces.
    EXPECT_EQ(kept.of(u"fr"), " bonjour ");  // untrimmed
    EXPECT_EQ(kept.toJson(), j(R"({"fr":" bonjour ","ar":"x"})"));
    EXPECT_EQ(kept.all(), (QStringList{" bonjour ", "x"}));
}

TEST(LocalizedText, FallsBackToEnglishThenToTheFirstEntry) {
    const LocalizedText t = LocalizedText::fromJson(j(R"({"fr":"bonjour","en":"hello","ar":"مرحبا"})"));
    struct Case {
        const char16_t* asked;
        const char* code;
        const char* text;
    };
    // The code must match exactly: "FR" does not find "fr" and falls back to English, as does an
    // empty code.
    const Case cases[] = {
        {u"fr", "fr", "bonjour"}, {u"ar", "ar", "مرحبا"}, {u"es", "en", "hello"},
        {u"FR", "en", "hello"},   {u"", "en", "hello"},
    };
    for (const auto& c : cases) {
        const auto r = t.resolve(c.asked);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->first, c.code);
        EXPECT_EQ(r->second, QString::fromUtf8(c.text));
    }
    const LocalizedText noEnglish = LocalizedText::fromJson(j(R"({"es":"hola","fr":"salut"})"));
    // Without English the first entry in the order of the document answers, so es comes before fr
    // here.
    EXPECT_EQ(noEnglish.resolve(u"ckb")->first, "es");
}

TEST(LocalizedText, EmptyForAnythingButAnObject) {
    // The last input is an object with an entry, but a blank text is not kept, so it ends up as
    // empty as the others.
    for (const char* in : {"null", "\"hello\"", "[\"a\"]", "{}", R"({"en":""})"}) {
        const LocalizedText t = LocalizedText::fromJson(j(in));
        EXPECT_TRUE(t.isEmpty()) << in;
        EXPECT_EQ(t.resolve(u"en"), std::nullopt);
        EXPECT_EQ(t.of(u"en"), QString());
        EXPECT_EQ(t.toJson(), Json::object());
        EXPECT_TRUE(t.all().isEmpty());
    }
    // toJson hands out a copy.
    const LocalizedText t = LocalizedText::fromJson(j(R"({"en":"a"})"));
    // Changing the returned object must leave the texts held by t as they were, which the read
    // after it checks.
    Json out = t.toJson();
    out["en"] = "changed";
    EXPECT_EQ(t.of(u"en"), "a");
}

}  // namespace
