// The car twin's areas: the one table of rectangles and the areas a health
// view gets, in the view's order and then the table's.
#include "lib/core/records/car_twin.h"

#include <gtest/gtest.h>

namespace {

mer::ComponentState component(const char* key) {
    mer::ComponentState c;
    c.key = QString::fromLatin1(key);
    return c;
}

TEST(CarTwin, TheRectanglesOfEachComponent) {
    using mer::TwinRect;
    // Rectangles are left, top, right and bottom as fractions from 0 to 1. The four-part
    // components list the left and right of one end, then of the other. A key without a drawing,
    // the empty one included, gives an empty list instead of an error.
    const struct {
        const char* key;
        std::vector<TwinRect> rects;
    } table[] = {
        {"engine", {{0.36, 0.07, 0.64, 0.19}}},
        {"battery_12v", {{0.66, 0.06, 0.79, 0.14}}},
        {"transmission", {{0.40, 0.21, 0.60, 0.31}}},
        {"cabin", {{0.33, 0.36, 0.67, 0.56}}},
        {"traction_battery", {{0.34, 0.60, 0.66, 0.80}}},
        {"charging", {{0.66, 0.86, 0.79, 0.94}}},
        {"tires", {{0.07, 0.15, 0.20, 0.31}, {0.80, 0.15, 0.93, 0.31}, {0.07, 0.69, 0.20, 0.85}, {0.80, 0.69, 0.93, 0.85}}},
        {"brakes", {{0.21, 0.17, 0.32, 0.29}, {0.68, 0.17, 0.79, 0.29}, {0.21, 0.71, 0.32, 0.83}, {0.68, 0.71, 0.79, 0.83}}},
        {"wipers", {}},
        {"", {}},
    };
    // The numbers are compared exactly, so a change to the table must be repeated here digit for
    // digit.
    for (const auto& row : table) EXPECT_EQ(mer::twinRects(QString::fromLatin1(row.key)), row.rects) << row.key;
}

TEST(CarTwin, AreasFollowTheViewsOrderAndSkipWhatIsNotDrawn) {
    mer::VehicleHealth h;
    h.components = {component("cabin"), component("wipers"), component("tires"), component("engine")};
    const std::vector<mer::TwinHotspot> spots = mer::twinHotspots(h);
    // One cabin, no wipers, four tires and one engine make 6. The assert stops the test before
    // spots[2] is read from a shorter list.
    ASSERT_EQ(spots.size(), 6u);
    QStringList keys;
    for (const auto& s : spots) keys << s.component.key;
    EXPECT_EQ(keys, QStringList({"cabin", "tires", "tires", "tires", "tires", "engine"}));
    // The cabin takes index 0, so index 2 is the second tire rectangle.
    EXPECT_EQ(spots[2].rect, (mer::TwinRect{0.80, 0.15, 0.93, 0.31}));

    h.components = {component("wipers")};
    EXPECT_TRUE(mer::twinHotspots(h).empty());
}

}  // namespace
