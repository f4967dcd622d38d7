#pragma once
// Where each component sits on the car twin's top-view drawing: one table of
// rectangles, as fractions of the drawing's width and height, and the
// tappable areas of a health view in drawing order.
#include "lib/core/records/passport.h"

#include <QStringView>
#include <vector>

namespace mer {

struct TwinRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TwinRect&) const = default;
};

// The rectangles of a component key (front left, front right, rear left,
// rear right for the four wheels' parts); empty for a key not drawn.
const std::vector<TwinRect>& twinRects(QStringView key);

struct TwinHotspot {
    ComponentState component;
    TwinRect rect;
};

// One area per rectangle of each drawable component, in the view's order and
// then the table's.
std::vector<TwinHotspot> twinHotspots(const VehicleHealth& health);

}  // namespace mer
