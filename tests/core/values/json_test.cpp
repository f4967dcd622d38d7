#include "runtime/json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using rt::Json;

TEST(Json, KeepsKeyOrderThroughParseAndDump) {
    const std::string text = R"({"zeta":1,"alpha":{"y":true,"b":null},"mid":[3,"x"]})";
    Json v = rt::parseJson(text);
    EXPECT_EQ(rt::dumpJson(v), text);
    v["new"] = 1;
    v["alpha"]["a"] = 2;
    EXPECT_EQ(rt::dumpJson(v), R"({"zeta":1,"alpha":{"y":true,"b":null,"a":2},"mid":[3,"x"],"new":1})");
}

// The reader builds its documents itself: each comes out as the library's
// own reader builds it, key order and a key given twice included (its first
// place, its last value).
TEST(Json, BuildsTheSameDocumentAsTheLibrarysReader) {
    for (const char* text : {R"({"a":1,"b":2,"a":{"x":[1,2]}})", R"({"k":{"k":{"k":{}}},"k":[[],{}],"z":null})",
                             R"([{"a":[{"b":[{"c":"d"}]}]},[],{},"s",-1,2.5,true,false,null])", R"("only a text")", "12",
                             R"({"outer":{"x":1,"y":{"deep":[{"p":1,"p":2}]},"x":3},"list":[{"n":1},{"n":2,"m":[3]}]})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(rt::dumpJson(rt::parseJson(std::string(text))), rt::dumpJson(Json::parse(text)));
    }
    const Json twice = rt::parseJson(std::string(R"({"a":1,"b":2,"a":3})"));
    EXPECT_EQ(rt::dumpJson(twice), R"({"a":3,"b":2})");
}

TEST(Json, IntegersStayApartFromReals) {
    const Json v = rt::parseJson(R"([7, 7.0, -3, 2.5e0, 18446744073709551615, -0])");
    EXPECT_TRUE(v[0].is_number_integer());
    EXPECT_TRUE(v[1].is_number_float());
    EXPECT_TRUE(v[2].is_number_integer());
    EXPECT_TRUE(v[3].is_number_float());
    EXPECT_TRUE(v[4].is_number_unsigned());
    EXPECT_EQ(rt::dumpJson(v), "[7,7.0,-3,2.5,18446744073709551615,0]");
    EXPECT_NE(v[0], Json(7.5));
}

TEST(Json, PrintsRealsInShortestRoundTripForm) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2.0, "2.0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {-0.0, "-0.0"},
        {100.0, "100.0"},
        {1e6, "1000000.0"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {5e-324, "5e-324"},
        // nlohmann's own printer gives 17 digits here; 16 read back the same.
        {7.1235294117647054, "7.123529411764705"},
        {57.644472361809044, "57.64447236180904"},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::dumpJson(Json(c.value)), c.text) << c.text;
    // JSON has no NaN: refuse rather than write null in its place.
    for (double d : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        try {
            rt::dumpJson(Json::array({1, d}));
            ADD_FAILURE() << "wrote " << d;
        } catch (const rt::JsonError& e) {
            EXPECT_EQ(e.code(), "unencodable");
        }
    }
}

TEST(Json, RealsReadBackExactly) {
    std::mt19937_64 rng(42);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        const std::string text = rt::dumpJson(Json(d));
        const Json back = rt::parseJson(text);
        ASSERT_TRUE(back.is_number_float()) << text;
        ASSERT_EQ(back.get<double>(), d) << text;
    }
}

TEST(Json, WritesTextsWithMinimalEscapes) {
    Json v = Json::object();
    v["t"] = std::string("a\"b\\c\n\t\x01/\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");  // ends in Arabic
    EXPECT_EQ(rt::dumpJson(v), "{\"t\":\"a\\\"b\\\\c\\n\\t\\u0001/\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\"}");
    EXPECT_EQ(rt::parseJson(rt::dumpJson(v)), v);

    const Json bad = std::string("ok\xC3");
    try {
        rt::dumpJson(bad);
        FAIL() << "malformed text was written";
    } catch (const rt::JsonError& e) {
        EXPECT_EQ(e.code(), "unencodable");
    }
}

TEST(Json, PrettyPrintsWithIndent) {
    const Json v = rt::parseJson(R"({"a":[1,{}],"b":[]})");
    EXPECT_EQ(rt::dumpJson(v, 2), "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": []\n}");
}

TEST(Json, RejectsMalformedDocuments) {
    const std::string cases[] = {
        "",
        "{",
        "[1,]",
        "{\"a\":1} x",
        "// c\n1",
        "{'a':1}",
        "\"\xC3\x28\"",          // bad continuation byte
        "\"\xC0\xAF\"",          // overlong slash
        "\"\xED\xA0\x80\"",      // UTF-16 surrogate encoded in UTF-8
        "\"\xF4\x90\x80\x80\"",  // above U+10FFFF
        "\"\x80\"",              // lone continuation byte
        "\"a\x01\"",             // raw control character
        "1e400",                 // beyond the range of a real
        "NaN",
    };
    for (const auto& text : cases) {
        try {
            rt::parseJson(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const rt::JsonError& e) {
            EXPECT_EQ(e.code(), "malformed") << text;
        }
        EXPECT_FALSE(rt::tryParseJson(text).has_value()) << text;
    }
    // A byte-order mark in front is allowed.
    EXPECT_EQ(rt::parseJson(std::string("\xEF\xBB\xBF[1]")), Json::array({1}));
}

TEST(Json, BoundsDepthAndSize) {
    const auto nested = [](int depth, char open, const std::string& inner, char close) {
        return std::string(std::size_t(depth), open) + inner + std::string(std::size_t(depth), close);
    };
    rt::JsonLimits limits;
    limits.maxDepth = 64;
    EXPECT_NO_THROW(rt::parseJson(nested(64, '[', "1", ']'), limits));
    try {
        rt::parseJson(nested(65, '[', "1", ']'), limits);
        FAIL();
    } catch (const rt::JsonError& e) {
        EXPECT_EQ(e.code(), "too_deep");
    }
    std::string objects;
    for (int i = 0; i < 65; ++i) objects += "{\"a\":";
    objects += "1" + std::string(65, '}');
    EXPECT_FALSE(rt::tryParseJson(objects, limits).has_value());

    // The default bound stops a hostile nesting long before the stack would.
    EXPECT_FALSE(rt::tryParseJson(nested(200000, '[', "", ']')).has_value());

    limits.maxBytes = 10;
    EXPECT_NO_THROW(rt::parseJson(std::string("[1,2,3,44]"), limits));
    try {
        rt::parseJson(std::string("[1,2,3,444]"), limits);
        FAIL();
    } catch (const rt::JsonError& e) {
        EXPECT_EQ(e.code(), "too_large");
    }
}

TEST(Json, ConvertsTextsAtTheEdge) {
    const QString word = QString::fromUtf8("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xF0\x9F\x9A\x97");  // Arabic word and a car
    const Json j = rt::fromQString(word);
    ASSERT_TRUE(j.is_string());
    EXPECT_EQ(rt::toQString(j.get_ref<const std::string&>()), word);
    EXPECT_EQ(rt::parseJson(QString("{\"k\":\"%1\"}").arg(word))["k"], j);
    EXPECT_EQ(rt::parseJson(QByteArray("[true]")), Json::array({true}));
    EXPECT_EQ(rt::dumpJsonText(Json::array({j})), "[\"" + word + "\"]");
}

// The UTF-8 of a text is Qt's own, byte for byte, whether the text is plain
// ASCII (the one-pass path), starts plain and turns non-ASCII late, or holds
// a lone surrogate (replaced, as Qt does).
TEST(Json, Utf8OfATextMatchesQt) {
    const QString longAscii(70000, QChar(u'x'));
    const QString lateArabic = longAscii + QString::fromUtf8("\xD8\xB3");
    const QString cases[] = {
        QString(),
        QStringLiteral("cache.value"),
        QString::fromUtf8("caf\xC3\xA9"),
        QString::fromUtf8("\xF0\x9F\x9A\x97 car"),
        QString(QChar(0x7F)) + QChar(0x80),
        QString(QChar(0xD83D)) + QStringLiteral("tail"),  // lone high surrogate
        QStringLiteral("end") + QChar(0xD83D),
        QString(QChar(0xDE97)),  // lone low surrogate
        longAscii,
        lateArabic,
    };
    for (const QString& text : cases) {
        const QByteArray qt = text.toUtf8();
        EXPECT_EQ(rt::toUtf8(text), std::string(qt.constData(), std::size_t(qt.size()))) << text.size();
    }
}

}  // namespace
