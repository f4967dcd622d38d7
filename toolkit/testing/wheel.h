#pragma once
// The tester's mouse wheel:
//
//   wheel(t, find::byKey("map"), 120, 80, 1);   t.pump();
#include "toolkit/testing/tester.h"

namespace tk::testing {

// A wheel turn of `notches` (positive: away from the user) with the pointer at
// (x, y) of the wheel area at, inside or around `f`'s match; true when the
// area took it (false: it would scroll what holds the area).
bool wheel(WidgetTester& t, const Finder& f, double x, double y, double notches);

}  // namespace tk::testing
