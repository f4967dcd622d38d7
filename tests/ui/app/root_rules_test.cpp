/*
 * Checks two rules of the root as plain tables, without building a widget tree. The first maps two
 * stored preferences and the state of the workshop to the first screen. The second feeds pointer
 * positions and times to a gate that remembers a press until its release and says whether the tap
 * sounds.
 */
#include "lib/ui/app/root_rules.h"

#include <gtest/gtest.h>

using mer::FirstScreen;

TEST(FirstScreen, Table) {
    struct Case {
        std::optional<QString> onboarded, shopMode;
        bool workshop;
        FirstScreen want;
    };
    // The preferences are text and "1" alone means yes: a missing value, "0" and "true" all count
    // as not onboarded.
    const std::optional<QString> none, one = QStringLiteral("1"), zero = QStringLiteral("0");
    for (const Case& c : {Case{none, one, true, FirstScreen::start}, Case{zero, one, true, FirstScreen::start},
                          Case{QStringLiteral("true"), none, false, FirstScreen::start},
                          Case{one, one, true, FirstScreen::workshop}, Case{one, one, false, FirstScreen::home},
                          Case{one, zero, true, FirstScreen::home}, Case{one, none, true, FirstScreen::home},
                          Case{one, none, false, FirstScreen::home}})
        EXPECT_EQ(mer::firstScreenOf(c.onboarded, c.shopMode, c.workshop), c.want)
            << c.onboarded.value_or("-").toStdString() << " " << c.shopMode.value_or("-").toStdString() << " "
            << c.workshop;
}

TEST(TapSound, ShortStillTapsOnlyWhileSoundsAreOn) {
    struct Case {
        const char* what;
        int ms;
        double dx, dy;
        bool soundsOn;
        bool plays;
    };
    for (const Case& c : {Case{"quick tap", 80, 0, 0, true, true}, Case{"349 ms, 11.9 px", 349, 11.9, 0, true, true},
                          Case{"350 ms", 350, 0, 0, true, false}, Case{"12 px", 100, 0, 12, true, false},
                          Case{"diagonal 9,9 (12.7 px)", 100, 9, 9, true, false},
                          Case{"diagonal 8,8 (11.3 px)", 100, 8, 8, true, true},
                          Case{"sounds off", 80, 0, 0, false, false}}) {
        mer::TapSoundGate g;
        // Times and positions start away from zero, so the gate must work with differences.
        // Distance is a straight line: 8,8 gives the root of 128, about 11.3, under 12; 9,9 gives
        // about 12.7, over it.
        g.down(100, 200, rt::milliseconds(1000));
        EXPECT_EQ(g.up(100 + c.dx, 200 + c.dy, rt::milliseconds(1000 + c.ms), c.soundsOn), c.plays) << c.what;
        // The pointer is forgotten at every up.
        EXPECT_FALSE(g.up(100, 200, rt::milliseconds(1000 + c.ms), true)) << c.what;
    }
    mer::TapSoundGate fresh;
    EXPECT_FALSE(fresh.up(0, 0, rt::milliseconds(5), true));
}
