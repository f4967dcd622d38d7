#pragma once
// Theme additions: light/dark pairs with a mode, nested overrides for a
// subtree, and an animated theme change that blends colours and extensions.
#include "toolkit/animation/controller.h"
#include "toolkit/app.h"
#include "toolkit/theme.h"

namespace tk {

// A light and a dark theme; the mode (or the platform) picks one.
struct ThemePair {
    ThemeData light = ThemeData::light();
    ThemeData dark = ThemeData::dark();
    const ThemeData& resolve(ThemeMode mode, Brightness platform) const {
        if (mode == ThemeMode::dark || (mode == ThemeMode::system && platform == Brightness::dark)) return dark;
        return light;
    }
};

// The surrounding theme changed by `apply` for the subtree below.
struct ThemeOverrideArgs {
    std::function<void(ThemeData&)> apply;
    WidgetPtr child;
    Key key;
};
class ThemeOverride : public StatelessWidget {
public:
    explicit ThemeOverride(ThemeOverrideArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    ThemeOverrideArgs args;
};

struct AnimatedThemeArgs {
    ThemeData data;
    rt::Micros duration = rt::milliseconds(420);
    Curve curve = curves::linear();
    WidgetPtr child;
    Key key;
};

// A Theme that moves to each new theme over `duration`: the colours of the
// scheme and of the text and every extension with lerp() pass through the
// colours in between.
class AnimatedTheme : public StatefulWidget {
public:
    explicit AnimatedTheme(AnimatedThemeArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    AnimatedThemeArgs args;
};

}  // namespace tk
