/*
 * Maps a component key to fixed rectangles on the drawing and pairs them with the drawable
 * components of a health view, so "tires" gives four areas and an unknown key gives none.
 */
#include "lib/core/records/car_twin.h"

namespace mer {

const std::vector<TwinRect>& twinRects(QStringView key) {
    struct Row {
        QStringView key;
        std::vector<TwinRect> rects;
    };
    // Static, like kNone below, because callers receive references into it. On a 200 by 400
    // drawing the engine covers x 72 to 128 and y 28 to 76.
    static const std::vector<Row> kTable = {
        {u"engine", {{0.36, 0.07, 0.64, 0.19}}},
        {u"battery_12v", {{0.66, 0.06, 0.79, 0.14}}},
        {u"transmission", {{0.40, 0.21, 0.60, 0.31}}},
        {u"cabin", {{0.33, 0.36, 0.67, 0.56}}},
        {u"traction_battery", {{0.34, 0.60, 0.66, 0.80}}},
        {u"charging", {{0.66, 0.86, 0.79, 0.94}}},
        {u"tires", {{0.07, 0.15, 0.20, 0.31}, {0.80, 0.15, 0.93, 0.31}, {0.07, 0.69, 0.20, 0.85}, {0.80, 0.69, 0.93, 0.85}}},
        {u"brakes", {{0.21, 0.17, 0.32, 0.29}, {0.68, 0.17, 0.79, 0.29}, {0.21, 0.71, 0.32, 0.83}, {0.68, 0.71, 0.79, 0.83}}},
    };
    static const std::vector<TwinRect> kNone;
    for (const Row& row : kTable)
        if (row.key == key) return row.rects;
    return kNone;
}

std::vector<TwinHotspot> twinHotspots(const VehicleHealth& health) {
    std::vector<TwinHotspot> out;
    for (const ComponentState& c : health.drawable())
        for (const TwinRect& r : twinRects(c.key)) out.push_back({c, r});
    return out;
}

}  // namespace mer
