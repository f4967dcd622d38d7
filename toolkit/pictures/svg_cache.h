#pragma once
// What SVG pictures keep between pages (for tests and benchmarks).
#include <cstdint>

namespace tk {

// How many SVG pictures were drawn on this thread so far: a picture of the
// same drawing, pixel size and colour is drawn once and shown again.
std::uint64_t svgPicturesDrawn();

}  // namespace tk
