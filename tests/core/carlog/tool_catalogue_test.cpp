// The owner's tool catalogue: its rows, the rules that hide tiles, the
// remote off set and order, and the recent-tools list.
#include "lib/core/carlog/tool_catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace mer;

// Keeps the order of the group, so a comparison of two id lists checks where the tiles stand as
// well as which ones are there.
QStringList idsOf(const std::vector<const ToolSpec*>& group) {
    QStringList out;
    for (const ToolSpec* t : group) out.push_back(QString::fromLatin1(t->id));
    return out;
}

// Builds the groups anew for the given facts and searches them all, so the answer does not depend
// on the tile's group. An id that is not in the catalogue also gives false, which is why a case
// that expects a hidden tile is worth pairing with one that expects the same id shown.
bool shown(const ToolFacts& facts, const char* id, const AppControl& control = {}) {
    for (const auto& group : toolGroupsFor(facts, control))
        for (const ToolSpec* t : group)
            if (QString::fromLatin1(t->id) == QLatin1String(id)) return true;
    return false;
}

// Pins the size and layout of the table. The set catches a repeated id, because a duplicate leaves
// `ids` smaller than the row count.
TEST(ToolCatalogue, HoldsFortySevenDistinctToolsInFourGroupsInGroupOrder) {
    const auto& rows = toolCatalogue();
    ASSERT_EQ(rows.size(), 47u);
    std::set<QString> ids;
    int lastGroup = 0;
    int perGroup[kToolGroupCount] = {};
    for (const ToolSpec& t : rows) {
        ids.insert(QString::fromLatin1(t.id));
        // Equal group numbers pass and a lower one fails, so the rows of one group must stand
        // together and the groups must follow their enum values. A row added at the end of the
        // table with an earlier group breaks this.
        EXPECT_GE(int(t.group), lastGroup) << t.id;
        lastGroup = int(t.group);
        ++perGroup[int(t.group)];
        // Every tile id is its own feature key.
        EXPECT_EQ(featureKey(QString::fromLatin1(t.id)), QString::fromLatin1(t.id)) << t.id;
    }
    EXPECT_EQ(ids.size(), 47u);
    // The group sizes add up to the total: 12 + 16 + 10 + 9 = 47. A new tool therefore changes the
    // total and the count of its own group together.
    EXPECT_EQ(perGroup[0], 12);
    EXPECT_EQ(perGroup[1], 16);
    EXPECT_EQ(perGroup[2], 10);
    EXPECT_EQ(perGroup[3], 9);
}

// Each row changes as little as possible from a plain petrol car or from no car, so a failing row
// points at the one fact that decides the tile.
TEST(ToolCatalogue, ConditionalTilesFollowTheCarAndAccount) {
    struct Case {
        const char* name;
        ToolFacts facts;
        const char* tool;
        bool shown;
    };
    const ToolFacts none;
    ToolFacts petrol{.hasVehicle = true, .powertrain = QStringLiteral("ice")};
    // The battery tile is checked with `batteryApplicable` untouched, true and false. Left
    // untouched, the powertrain decides: bev, phev and hev show the tile and petrol does not. Set
    // to true, it brings the tile to a petrol car as well.
    ToolFacts petrolBattery = petrol;
    petrolBattery.batteryApplicable = true;
    ToolFacts petrolNoBattery = petrol;
    petrolNoBattery.batteryApplicable = false;
    ToolFacts bev{.hasVehicle = true, .powertrain = QStringLiteral("bev")};
    ToolFacts phev{.hasVehicle = true, .powertrain = QStringLiteral("phev")};
    ToolFacts hev{.hasVehicle = true, .powertrain = QStringLiteral("hev")};
    ToolFacts shared = petrol;
    shared.vehicleShared = true;
    ToolFacts fleet = petrol;
    fleet.providerKey = QStringLiteral("tesla_fleet");
    ToolFacts needsLink = petrol;
    needsLink.variantNeedsLink = true;
    // The variant asks for a link but there is no car. The link tile stays hidden, so the
    // capability counts only together with a vehicle.
    ToolFacts noCarNeedsLink = none;
    noCarNeedsLink.variantNeedsLink = true;
    ToolFacts shop = petrol;
    shop.shopOpen = true;
    ToolFacts guide = petrol;
    guide.vehicleData = true;
    const Case cases[] = {
        {"no car: tank", none, "tank", true},
        {"no car: sale", none, "sale", true},
        {"no car: battery", none, "battery", false},
        {"no car: link", none, "link", false},
        {"no car, capability: link", noCarNeedsLink, "link", false},
        {"bev: tank", bev, "tank", false},
        {"bev: battery", bev, "battery", true},
        {"phev: tank", phev, "tank", true},
        {"phev: battery", phev, "battery", true},
        {"hev: battery", hev, "battery", true},
        {"petrol: battery", petrol, "battery", false},
        {"petrol, battery applies", petrolBattery, "battery", true},
        {"petrol, battery does not apply", petrolNoBattery, "battery", false},
        {"shared car: sale", shared, "sale", false},
        {"own car: sale", petrol, "sale", true},
        {"fleet provider: link", fleet, "link", true},
        {"variant needs a link: link", needsLink, "link", true},
        {"store closed: shop", petrol, "shop", false},
        {"store open: shop", shop, "shop", true},
        {"guide switch off: vin", petrol, "vin", false},
        {"guide switch on: vin", guide, "vin", true},
    };
    // The case name goes into the failure message, since the loop gives the same source line for
    // each row.
    for (const Case& c : cases) EXPECT_EQ(shown(c.facts, c.tool), c.shown) << c.name;
}

// The off set is applied on top of the rules for the car: the same petrol facts show "records"
// while "work" and "obd" are gone.
TEST(ToolCatalogue, TheRemoteOffSetHidesTilesByFeatureKey) {
    const ToolFacts petrol{.hasVehicle = true, .powertrain = QStringLiteral("ice")};
    AppControl control;
    control.off = {QStringLiteral("work"), QStringLiteral("obd")};
    EXPECT_FALSE(shown(petrol, "work", control));
    EXPECT_FALSE(shown(petrol, "obd", control));
    EXPECT_TRUE(shown(petrol, "records", control));
    // The home tab's main tiles share those feature keys.
    EXPECT_TRUE(control.isOff(QStringLiteral("main-shift")));
    EXPECT_TRUE(control.isOff(QStringLiteral("main-diagnosis")));
    EXPECT_FALSE(control.isOff(QStringLiteral("main-parking")));

    // A group whose tiles are all off comes back empty.
    AppControl allMore;
    // The off set is filled from the table itself and not from a written list of ids, so a tile
    // added to this group later is switched off here too and the group still comes back empty.
    for (const ToolSpec& t : toolCatalogue())
        if (t.group == ToolGroupId::more) allMore.off.insert(QString::fromLatin1(t.id));
    // An emptied group keeps its slot in the result. Callers can go on using the group number as
    // the index, as the checks on slots 3 and 0 do.
    const auto groups = toolGroupsFor(petrol, allMore);
    EXPECT_TRUE(groups[3].empty());
    EXPECT_FALSE(groups[0].empty());
}

// The remote order is a partial list: it needs to name just the tiles that move.
TEST(ToolCatalogue, TheRemoteOrderPutsListedTilesFirstAndKeepsTableOrderElsewhere) {
    const ToolFacts petrol{.hasVehicle = true, .powertrain = QStringLiteral("ice")};
    AppControl control;
    // Both ids belong to group 2. They come out in the order given here, "fines" before
    // "documents", and the other eight tiles of the group follow in table order.
    control.order = {QStringLiteral("fines"), QStringLiteral("documents")};
    const auto groups = toolGroupsFor(petrol, control);
    EXPECT_EQ(idsOf(groups[2]), (QStringList{"fines", "documents", "checkpoint", "drive", "trips", "parking", "dashcam", "loan",
                                             "travel", "accident"}));
    // Group 0 holds neither listed id, so it must equal the group built with no remote order. The
    // first three ids are then written out, so that two equally wrong lists would not pass.
    const auto plain = toolGroupsFor(petrol, {});
    EXPECT_EQ(idsOf(groups[0]), idsOf(plain[0]));
    EXPECT_EQ(idsOf(plain[0]).first(3), (QStringList{"records", "expenses", "tank"}));
}

// The function takes the stored value as it was read and returns the new list, so the cases cover
// a missing value and a wrong type beside proper lists.
TEST(RecentTools, TheOpenedToolGoesFirstOnceAndTheListKeepsSix) {
    struct Case {
        const char* name;
        std::optional<rt::Json> stored;
        const char* opened;
        QStringList want;
    };
    // In the row with six entries, opening "g" puts it in front of a to f, which makes seven, and
    // "f" at the end is dropped. Opening "fines" when it is already second moves it, so the list
    // stays at three. A stored number is kept as its text, 7 as "7".
    const Case cases[] = {
        {"nothing kept", std::nullopt, "fines", {"fines"}},
        {"not a list", rt::Json("trips"), "fines", {"fines"}},
        {"moves to the front", rt::Json::array({"trips", "fines", "obd"}), "fines", {"fines", "trips", "obd"}},
        {"seventh drops the oldest", rt::Json::array({"a", "b", "c", "d", "e", "f"}), "g", {"g", "a", "b", "c", "d", "e"}},
        {"elements as text", rt::Json::array({7, "trips"}), "fines", {"fines", "7", "trips"}},
    };
    for (const Case& c : cases) EXPECT_EQ(recentToolsAfter(c.stored, QString::fromLatin1(c.opened)), c.want) << c.name;
}

}  // namespace

#include "lib/core/carlog/home_cards.h"

namespace {

// The theme may name some cards, unknown cards or the same card twice, and the result still holds
// the four known cards once each.
TEST(HomeCardOrder, FollowsTheThemeThenTheDefaultOrder) {
    struct Case {
        QStringList theme;
        QStringList want;
    };
    const QStringList plain{"reading", "alerts", "maintenance", "reminder"};
    // In the last row "reminder" is taken at its first place and its repeat is skipped.
    // "maintenance" is missing from the theme, so it is added at the end. Unknown names such as
    // "weather" leave no gap and the default order remains.
    const Case cases[] = {
        {{"maintenance", "reading"}, {"maintenance", "reading", "alerts", "reminder"}},
        {{"weather", "news"}, plain},
        {{}, plain},
        {{"reminder", "alerts", "reminder", "reading"}, {"reminder", "alerts", "reading", "maintenance"}},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::homeCardOrder(c.theme), c.want) << c.theme.join(u',').toStdString();
}

// The limit belongs to the wider layout: 520 gives four columns and 519 gives three. A much wider
// 1200 stays at four.
TEST(ToolColumns, FourFromFiveHundredTwentyOn) {
    EXPECT_EQ(mer::toolColumnsFor(520), 4);
    EXPECT_EQ(mer::toolColumnsFor(519), 3);
    EXPECT_EQ(mer::toolColumnsFor(1200), 4);
}

}  // namespace

#include "lib/core/carlog/places/walk_link.h"

namespace {

// The whole address is compared as text, so the order of the query parameters and the encoding of
// the comma as %2C are part of what is checked.
TEST(WalkLink, ShortestRoundTripDecimalsAndAnEncodedComma) {
    struct Case {
        double lat, lng;
        const char* want;
    };
    // A whole number keeps one decimal, 44 as "44.0". The value 179.99999999999997 needs all its
    // digits, because rounding it to fewer would give 180, a different double.
    const Case cases[] = {
        {33.3152, 44.0, "https://maps.example/maps/dir/?api=1&destination=33.3152%2C44.0&travelmode=walking"},
        {-0.1, 179.99999999999997, "https://maps.example/maps/dir/?api=1&destination=-0.1%2C179.99999999999997&travelmode=walking"},
        {36.19, -122.0, "https://maps.example/maps/dir/?api=1&destination=36.19%2C-122.0&travelmode=walking"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::walkUri({.lat = c.lat, .lng = c.lng}, QStringLiteral("maps.example")), QString::fromLatin1(c.want)) << c.want;
    // Every text reads back as the same double.
    for (double v : {0.1 + 0.2, 1e-7, 123456.789, -33.0})
        EXPECT_EQ(mer::shortestDecimal(v).toDouble(), v) << mer::shortestDecimal(v).toStdString();
}

}  // namespace

#include "lib/core/carlog/season.h"

namespace {

// The cases are the days on both sides of each change: 28 February is winter and 1 March summer,
// 31 August is summer and 1 September winter.
TEST(Season, MarchToAugustIsSummer) {
    struct Case {
        rt::LocalDate day;
        const char* season;
    };
    const Case cases[] = {{{2026, 2, 28}, "winter"}, {{2026, 3, 1}, "summer"}, {{2026, 8, 31}, "summer"}, {{2026, 9, 1}, "winter"}};
    for (const Case& c : cases) EXPECT_EQ(mer::seasonFor(c.day), QString::fromLatin1(c.season)) << c.day.month << '-' << c.day.day;
}

TEST(Season, TheLogLineTakesTheNewestRealRecordOfTheCategory) {
    auto rec = [](const char* id, const char* day, const char* category) {
        mer::ServiceRecord r;
        r.id = QString::fromLatin1(id);
        r.performedOn = QString::fromLatin1(day);
        r.category = QString::fromLatin1(category);
        return r;
    };
    // Four coolant records compete. "c" and "d" are the newest by date but are ruled out below,
    // which leaves "a" and "b", and "b" is the later of the two. "e" is newer than all of them but
    // belongs to another category.
    std::vector<mer::ServiceRecord> records{rec("a", "2024-03-01", "coolant"), rec("b", "2024-11-20", "coolant"), rec("c", "2025-01-05", "coolant"),
                                            rec("d", "2025-02-01", "coolant"), rec("e", "2025-06-01", "brakes")};
    records[2].simulated = true;
    // A deletion time of zero milliseconds is still a deletion time. The record counts as deleted
    // because the field is set, whatever its value.
    records[3].deletedAt = rt::Instant::fromMillis(0);
    EXPECT_EQ(mer::lastOfCategory(records, QStringLiteral("coolant"))->id, QStringLiteral("b"));
    EXPECT_FALSE(mer::lastOfCategory(records, QStringLiteral("tires")));
    // The lights item has no category; the battery item is in both seasons.
    EXPECT_STREQ(mer::seasonItems(QStringLiteral("winter")).back().category, "");
    EXPECT_EQ(mer::seasonItems(QStringLiteral("summer")).size(), 4u);
}

}  // namespace

namespace {

TEST(CompactNumber, ShortFormsOfLargeNumbers) {
    struct Case {
        double value;
        const char* text;
        bool suffix;
    };
    // Results keep at most three significant digits: 12.34 becomes "12.3", 1250000 becomes "1.25M"
    // and 123456789 becomes "123M". The suffix starts at exactly 1000, a trailing ".0" is left
    // out, and the sign does not affect the choice of unit.
    const Case cases[] = {
        {999, "999", false},          {12.34, "12.3", false},       {1000, "1K", true},          {12500, "12.5K", true},
        {3000000, "3M", true},        {250000, "250K", true},       {10000, "10K", true},        {1250000, "1.25M", true},
        {-4200, "-4.2K", true},       {123456789, "123M", true},
    };
    // Text and suffix flag come from two separate functions, so both are checked on the same value
    // to keep them in step.
    for (const Case& c : cases) {
        EXPECT_EQ(mer::compactNumberText(c.value), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(mer::compactNumberHasSuffix(c.value), c.suffix) << c.value;
    }
}

// The result is the share of the service interval that is left, from 0 to 1 in these cases, or
// nothing when the interval cannot be worked out.
TEST(ServiceLeft, ByKmElseByDaysElseNone) {
    mer::Reminder byKm;
    byKm.remainingKm = 2500;
    byKm.dueKm = 60000;
    byKm.basis.lastOdometerKm = 50000;
    // The interval is 60000 - 50000 = 10000 km and 2500 km remain, so 2500 / 10000 = 0.25.
    EXPECT_DOUBLE_EQ(*mer::serviceLeft(byKm), 0.25);
    byKm.remainingKm = -300;  // past due: nothing left
    EXPECT_DOUBLE_EQ(*mer::serviceLeft(byKm), 0.0);

    mer::Reminder byDays;
    byDays.remainingDays = 50;
    byDays.dueOn = QStringLiteral("2026-05-01");
    byDays.basis.lastPerformedOn = QStringLiteral("2026-01-01");
    // From 1 January to 1 May 2026 there are 31 + 28 + 31 + 30 = 120 days, and 50 of them remain.
    // The tolerance allows for rounding in the division.
    EXPECT_NEAR(*mer::serviceLeft(byDays), 50.0 / 120.0, 1e-9);
    byDays.basis.lastPerformedOn = QStringLiteral("2026-06-01");  // due before the last service
    EXPECT_FALSE(mer::serviceLeft(byDays));
    // Without the date of the last service the interval has no start, so there is no share to give
    // even though the remaining days are known.
    byDays.basis.lastPerformedOn.reset();
    EXPECT_FALSE(mer::serviceLeft(byDays));
}

}  // namespace
