/*
 * Finds the wheel area for a finder's match and calls its handler directly with the position, the
 * notches and the area's assumed size.
 */
#include "toolkit/testing/wheel.h"

#include "toolkit/controls/wheel.h"
#include "toolkit/testing/tester_ext.h"

namespace tk::testing {

bool wheel(WidgetTester& t, const Finder& f, double x, double y, double notches) {
    Element* e = elementOfType(t, f, [](const Widget& w) { return dynamic_cast<const WheelDetector*>(&w) != nullptr; }, QStringLiteral("wheel area"));
    const auto args = static_cast<const WheelDetector&>(e->widget()).args;  // a copy: the callback may rebuild
    // An area without a handler reports false.
    return args.onWheel && args.onWheel(WheelDetails{x, y, notches, args.assumedWidth, args.assumedHeight});
}

}  // namespace tk::testing
