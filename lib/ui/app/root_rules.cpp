/*
 * Picks the first screen from stored settings and judges taps from a remembered pointer-down.
 */
#include "lib/ui/app/root_rules.h"

#include <cmath>
#include <utility>

namespace mer {

FirstScreen firstScreenOf(const std::optional<QString>& onboarded, const std::optional<QString>& shopMode,
                          bool hasWorkshop) {
    // An absent value is unequal to "1", so it counts as not onboarded.
    if (onboarded != u"1") return FirstScreen::start;
    if (shopMode == u"1" && hasWorkshop) return FirstScreen::workshop;
    return FirstScreen::home;
}

void TapSoundGate::down(double x, double y, rt::Micros at) {
    x_ = x;
    y_ = y;
    at_ = at;
}

bool TapSoundGate::up(double x, double y, rt::Micros at, bool soundsOn) {
    // All three are emptied before any check, so a refused tap can't serve the next pointer-up.
    const auto x0 = std::exchange(x_, std::nullopt);
    const auto y0 = std::exchange(y_, std::nullopt);
    const auto t0 = std::exchange(at_, std::nullopt);
    if (!x0 || !y0 || !t0) return false;
    if (!soundsOn) return false;
    if (at - *t0 >= kMaxPress) return false;
    // A move of 6 and 8 gives 10 and passes; exactly 12 fails.
    return std::hypot(x - *x0, y - *y0) < kMaxTravel;
}

}  // namespace mer
