#pragma once
// Reduced motion for the length of a scope:
//
//   tk::testing::ReducedMotion still;            // every animation at its end
//   tk::testing::ReducedMotion moving(false);    // animations run
//
// The previous setting comes back when the guard goes, however the scope is
// left (a failed assertion returns early), so the tests after it in the same
// process see what they would see alone. Guards nest.
#include "toolkit/animation/controller.h"

namespace tk::testing {

class ReducedMotion {
public:
    explicit ReducedMotion(bool on = true) : before_(Motion::reduced()) { Motion::setReduced(on); }
    ~ReducedMotion() { Motion::setReduced(before_); }
    ReducedMotion(const ReducedMotion&) = delete;
    ReducedMotion& operator=(const ReducedMotion&) = delete;

private:
    bool before_;
};

}  // namespace tk::testing
