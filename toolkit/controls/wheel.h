#pragma once
// The mouse wheel (or a touchpad's two-finger scroll) over an area. A wheel
// the area does not take goes on to what holds it, so a list around the area
// still scrolls.
#include "toolkit/framework.h"

#include <functional>

namespace tk {

struct WheelDetails {
    double x = 0, y = 0;            // the pointer, from the area's top-left corner
    double notches = 0;             // vertical turn in wheel notches; positive: away from the user
    double width = 0, height = 0;   // the area's size
};

struct WheelDetectorArgs {
    // True: the area took the wheel. False: it goes on to the enclosing
    // scroll view (as it does when there is no callback).
    std::function<bool(const WheelDetails&)> onWheel;
    // The size the tester assumes (the renderer reports the real one).
    double assumedWidth = 300, assumedHeight = 48;
    WidgetPtr child;
    Key key;
};

class WheelDetector : public SingleChildRenderWidget {
public:
    explicit WheelDetector(WheelDetectorArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget&) const override { return true; }
    WheelDetectorArgs args;
};

}  // namespace tk
