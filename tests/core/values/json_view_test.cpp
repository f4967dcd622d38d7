// A record read through a read-only view and a table of its fields.
#include "lib/core/base/json_view.h"

#include <gtest/gtest.h>

namespace json_view_test {

using mer::JsonView;
using rt::Json;

Json j(const char* text) { return rt::parseJson(std::string_view(text)); }

struct Part {
    QString name;
    qint64 qty = 1;
    std::optional<qint64> price;
    std::optional<QString> note;
    bool urgent = false;
    std::vector<QString> tags;
};

constexpr auto kPartFields = mer::jsonFields(
    mer::jsonField("name", &Part::name, &JsonView::textForm),
    mer::jsonField("qty", &Part::qty, &JsonView::truncated<qint64>),
    mer::jsonField("price", &Part::price, &JsonView::exactInt<qint64>),
    mer::jsonField("note", &Part::note, &JsonView::nonBlank), mer::jsonField("urgent", &Part::urgent, &JsonView::flag),
    mer::jsonField("tags", &Part::tags, [](JsonView v) {
        return v.list([](JsonView t) { return t["tag"].nonBlank(); });
    }));

Part partOf(const Json& v) {
    Part p;
    kPartFields.read(v, p);
    return p;
}

// Each field takes its own rule; a field that is missing or of another type
// reads as absent, or keeps the record's default where the member is no
// optional, and a value that is not an object gives the record's defaults.
TEST(JsonFields, EachFieldIsReadByItsOwnRule) {
    const Part full = partOf(j(R"({"name":12,"qty":3.7,"price":250,"note":" fix ","urgent":true,
                                   "tags":[{"tag":"a"},"b",{"tag":" "},{"tag":"c"}]})"));
    EXPECT_EQ(full.name, "12");
    EXPECT_EQ(full.qty, 3);
    EXPECT_EQ(full.price, 250);
    EXPECT_EQ(full.note, " fix ");
    EXPECT_TRUE(full.urgent);
    EXPECT_EQ(full.tags, (std::vector<QString>{"a", "c"})) << "non-objects and blank tags dropped";

    const Part wrong = partOf(j(R"({"name":null,"qty":"3","price":250.0,"note":"  ","urgent":"true","tags":{}})"));
    EXPECT_EQ(wrong.name, "");
    EXPECT_EQ(wrong.qty, 1) << "a digit text is not a truncated number: the default";
    EXPECT_EQ(wrong.price, std::nullopt) << "250.0 is no exact integer";
    EXPECT_EQ(wrong.note, std::nullopt);
    EXPECT_FALSE(wrong.urgent);
    EXPECT_TRUE(wrong.tags.empty());

    for (const char* notObject : {"[1,2]", "\"name\"", "null", "7"}) {
        const Part p = partOf(j(notObject));
        EXPECT_EQ(p.name, "") << notObject;
        EXPECT_EQ(p.qty, 1) << notObject;
        EXPECT_EQ(p.price, std::nullopt) << notObject;
    }
}

TEST(JsonView, MembersComeInOrderAndNestedFieldsReadThrough) {
    const Json doc = j(R"({"fees":{"b":5,"a":"x","c":2.9},"photo":{"sha256":"ab"},"list":[1,{"k":2}]})");
    const JsonView v(doc);
    std::vector<std::pair<QString, std::optional<qint64>>> fees;
    v["fees"].eachMember([&](const QString& key, JsonView fee) { fees.emplace_back(key, fee.truncated()); });
    EXPECT_EQ(fees, (std::vector<std::pair<QString, std::optional<qint64>>>{{"b", 5}, {"a", std::nullopt}, {"c", 2}}));
    int members = 0;
    v["list"].eachMember([&](const QString&, JsonView) { ++members; });
    EXPECT_EQ(members, 0) << "a list has no members";

    EXPECT_EQ(v["photo"]["sha256"].text(), "ab");
    EXPECT_EQ(v["list"]["sha256"].text(), std::nullopt);
    EXPECT_EQ(v["missing"]["deeper"]["still"].textOrJson(), "null");
    EXPECT_TRUE(v["photo"].isObject());
    EXPECT_TRUE(v["list"].isList());
    EXPECT_TRUE(v["missing"].isNull());

    EXPECT_EQ(v["photo"]["sha256"].textIn({"ab", "cd"}), "ab");
    EXPECT_EQ(v["photo"]["sha256"].textIn({"cd"}), std::nullopt);

    // The strict list reader raises on a value that is there but not a list.
    EXPECT_EQ(v.records("list", [](JsonView e) { return e["k"].truncated(); }).size(), 1u);
    EXPECT_TRUE(v.records("missing", [](JsonView e) { return e["k"].truncated(); }).empty());
    EXPECT_THROW(v.records("photo", [](JsonView e) { return e["k"].truncated(); }), mer::FormatError);
}

// Every element of a list, whatever its kind, and integers of any size a
// document holds, past qint64 too, but no real.
TEST(JsonView, ElementsOfEveryKindAndIntegersOfAnySize) {
    const Json doc = j(R"({"list":[1,"a",null,{"k":2},2.5],"big":18446744073709551615,"whole":7.0,"n":-3})");
    const JsonView v(doc);
    QStringList printed;
    v["list"].eachElement([&](JsonView e) { printed << e.textOrJson(); });
    EXPECT_EQ(printed, (QStringList{"1", "a", "null", R"({"k":2})", "2.5"}));
    int elements = 0;
    v.eachElement([&](JsonView) { ++elements; });
    v["missing"].eachElement([&](JsonView) { ++elements; });
    EXPECT_EQ(elements, 0) << "an object or nothing has no elements";

    EXPECT_TRUE(v["big"].isInteger());
    EXPECT_EQ(v["big"].exactInt(), std::nullopt) << "an integer, though past qint64";
    EXPECT_TRUE(v["n"].isInteger());
    EXPECT_FALSE(v["whole"].isInteger());
    EXPECT_FALSE(v["list"].isInteger());
}

// The tests of a text and of any number, the strict list by key, and the
// carried copy of a whole value.
TEST(JsonView, TextsNumbersStrictListsAndCarriedValues) {
    const Json doc = j(R"({"n":7,"r":7.5,"t":"7","list":["a",null,{"k":1},2],"o":{"x":1}})");
    const JsonView v(doc);
    EXPECT_TRUE(v["r"].isNumber());
    EXPECT_TRUE(v["n"].isNumber());
    EXPECT_FALSE(v["t"].isNumber());
    EXPECT_TRUE(v["t"].isText());
    EXPECT_FALSE(v["missing"].isText());

    EXPECT_EQ(v.listAt("list").strList(), QStringList{"a"});
    EXPECT_TRUE(v.listAt("missing").isNull());
    EXPECT_THROW(v.listAt("o"), mer::FormatError);
    EXPECT_THROW(v.listAt("t"), mer::FormatError);

    EXPECT_EQ(v["list"].carried(), doc["list"]);
    EXPECT_EQ(v["t"].carried(), Json("7"));
    EXPECT_TRUE(v["missing"].carried().is_null());

    EXPECT_EQ(v["list"].size(), 4u);
    EXPECT_EQ(v["o"].size(), 0u) << "an object is no list of rows";
    EXPECT_EQ(v["list"].at(0).text(), "a");
    EXPECT_TRUE(v["list"].at(1).isNull());
    EXPECT_EQ(v["list"].at(2)["k"].exactInt(), 1);
    EXPECT_TRUE(v["list"].at(4).isNull()) << "past the end";
    EXPECT_TRUE(v["o"].at(0).isNull());
}

}  // namespace json_view_test
