/*
 * Reads AppControl documents with fromJson and then asks the control what is off and how tiles are
 * ordered. Both isOff and sorted compare by feature name: the key of a tile goes through the same
 * mapping that featureKey shows, so several tiles can share one feature. Malformed single values
 * are dropped, while an off or order of the wrong shape refuses the whole document.
 */
#include "lib/core/records/app_control.h"
#include "lib/core/base/format_error.h"
#include "tests/core/records/records_test_util.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

using records_test::j;
using namespace mer;

QString keyOf(const QString& tile) { return tile; }

TEST(AppControl, EmptyControlSwitchesNothingAndLeavesTheListAlone) {
    for (const char* doc : {"null", "[]", "\"app\"", "{}"}) {
        const AppControl c = AppControl::fromJson(j(doc));
        EXPECT_EQ(c, AppControl{}) << doc;
        EXPECT_FALSE(c.isOff("obd"));
    }
    const QList<QString> tiles = {"main-live", "main-store"};
    const QList<QString> same = AppControl{}.sorted(tiles, keyOf);
    EXPECT_TRUE(same.isSharedWith(tiles));  // the very list it was given
}

TEST(AppControl, FeatureKeysAndAliases) {
    // One leading "main-" comes off before the alias is looked up: "main-live" becomes "live" and
    // then "obd". "main-main-live" loses one prefix and stops at "main-live", and "Live" stays as
    // it is because case counts.
    const std::pair<const char*, const char*> rows[] = {
        {"main-live", "obd"},      {"diagnosis", "obd"},        {"battery12", "obd"},   {"main-shift", "work"},
        {"shiftreport", "work"},   {"repairok", "repair-ok"},   {"quotes", "workshops"}, {"ask", "assistant"},
        {"memory", "assistant"},   {"outlook", "faults"},       {"anycar", "faults"},   {"main-request", "shop"},
        {"store", "shop"},         {"smart", "smart"},          {"main-main-live", "main-live"}, {"Live", "Live"},
    };
    for (const auto& [key, feature] : rows) EXPECT_EQ(featureKey(key), feature) << key;
}

TEST(AppControl, OffIsComparedAfterMappingTheAskedKey) {
    const AppControl c = AppControl::fromJson(j(R"({"off": ["obd", "smart", null]})"));
    EXPECT_TRUE(c.isOff("main-live"));
    EXPECT_TRUE(c.isOff("diagnosis"));
    EXPECT_TRUE(c.isOff("smart"));
    EXPECT_FALSE(c.isOff("work"));
    // The null entry is dropped on reading, which leaves "obd" and "smart".
    EXPECT_EQ(c.off.size(), 2);

    // An alias switched off switches its whole feature off.
    const AppControl alias = AppControl::fromJson(j(R"({"off": ["diagnosis", 3]})"));
    EXPECT_TRUE(alias.isOff("main-live"));
    EXPECT_TRUE(alias.isOff("obd"));
    EXPECT_FALSE(alias.isOff("main-store"));
}

TEST(AppControl, VersionsAndStoreLinksMustBeWellFormed) {
    // Three groups of digits are needed. The first group passes with two digits in "10.200.3" and
    // fails with four in "1234.1.1".
    const std::pair<const char*, bool> versions[] = {
        {"1.2.3", true}, {"10.200.3", true}, {"1.2", false}, {"1.2.3.4", false}, {"1.2.3a", false},
        {"1234.1.1", false}, {".1.1", false}, {"1..1", false}, {"", false}, {"1.2.", false},
    };
    for (const auto& [text, ok] : versions) EXPECT_EQ(isVersion(text), ok) << text;

    // A refused value empties its own field and leaves its neighbours: "2.1" lacks a group and the
    // second link is not https, yet both android values are kept.
    const AppControl c = AppControl::fromJson(j(R"({
        "min": {"android": "2.1.0", "ios": "2.1"},
        "store": {"android": "https://store.example.invalid/app", "ios": "http://store.example.invalid/app"}})"));
    EXPECT_EQ(c.minAndroid, "2.1.0");
    EXPECT_FALSE(c.minIos);
    EXPECT_EQ(c.storeAndroid, "https://store.example.invalid/app");
    EXPECT_FALSE(c.storeIos);

    // Unlike off and order, a min that is no object does not throw; it reads as no minimum.
    const AppControl d = AppControl::fromJson(j(R"({"min": "2.1.0", "store": {"android": 5, "ios": ""}})"));
    EXPECT_FALSE(d.minAndroid || d.minIos || d.storeAndroid || d.storeIos);
}

TEST(AppControl, ListsThatAreNotListsRefuseTheDocument) {
    EXPECT_THROW(AppControl::fromJson(j(R"({"off": "obd"})")), FormatError);
    EXPECT_THROW(AppControl::fromJson(j(R"({"order": {"obd": 1}})")), FormatError);
    EXPECT_NO_THROW(AppControl::fromJson(j(R"({"off": null, "order": null})")));
}

TEST(AppControl, SortedPutsListedTilesFirstAtTheirLastPlace) {
    const AppControl c = AppControl::fromJson(j(R"({"order": ["obd", "shop", "obd", 7]})"));
    // The repeated "obd" stays in the list. Its later place, 2, gives the rank, so "shop" at 1
    // goes ahead; with the first place the result would be 1, 2, 4, 0, 3.
    EXPECT_EQ(c.order, QStringList({"obd", "shop", "obd"}));

    struct Tile {
        QString key;
        int n;
    };
    const std::vector<Tile> tiles = {{"main-work", 0}, {"main-live", 1}, {"main-store", 2},
                                     {"main-faults", 3}, {"main-request", 4}};
    const std::vector<Tile> out = c.sorted(tiles, [](const Tile& t) { return t.key; });
    std::vector<int> order;
    for (const Tile& t : out) order.push_back(t.n);
    // store and request both rank as "shop" (1), live as "obd" (2), then the rest in their order.
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 0, 3}));

    // Entries of the order are taken as they stand, not mapped.
    const AppControl raw = AppControl::fromJson(j(R"({"order": ["main-live", "diagnosis"]})"));
    // Both tiles map to "obd", which the order does not hold, so nothing is ranked. Mapped entries
    // would have pushed "a" to the end.
    const QList<QString> keys = raw.sorted(QList<QString>{"a", "diagnosis", "main-live"}, keyOf);
    EXPECT_EQ(keys, QList<QString>({"a", "diagnosis", "main-live"}));
}

}  // namespace
