#pragma once
// The root screen's small rules: which page comes first, and which taps play
// the theme's tap sound.
#include "runtime/instant.h"

#include <QString>
#include <optional>

namespace mer {

enum class FirstScreen { start, home, workshop };

// Not onboarded ("prefs.onboarded" is not "1"): the start screen; else in
// workshop mode ("prefs.shopMode" is "1") with a workshop: the workshop
// shell; else the home shell.
FirstScreen firstScreenOf(const std::optional<QString>& onboarded, const std::optional<QString>& shopMode,
                          bool hasWorkshop);

// Decides at each pointer-up whether the tap plays the tap sound: only a
// pointer that went down here, came up within 350 ms and moved less than 12
// logical pixels, while UI sounds are on.
class TapSoundGate {
public:
    static constexpr rt::Micros kMaxPress = rt::milliseconds(350);
    static constexpr double kMaxTravel = 12;

    void down(double x, double y, rt::Micros at);
    // Forgets the remembered pointer either way.
    bool up(double x, double y, rt::Micros at, bool soundsOn);

private:
    std::optional<double> x_, y_;
    std::optional<rt::Micros> at_;
};

}  // namespace mer
