#pragma once
// The theme's style words (shape, background pattern, motion) as the theme
// extension MerStyle, the background pattern painter and the control that
// draws it behind a child, the page-transition wrapper that puts every page
// on the themed ground, and the system bar style of a brightness.
#include "lib/core/catalog/themes.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/theme.h"

#include <QString>
#include <optional>

namespace mer {

struct MerStyle {
    QString shape = QStringLiteral("soft");      // soft, round, sharp, cut, leaf
    QString pattern = QStringLiteral("trace");   // trace, waves, reeds, dunes, bricks, stars, weave, none
    QString motion = QStringLiteral("standard");  // standard, calm, lively

    // The extension of the context's theme; the default style when it has none.
    static MerStyle of(tk::BuildContext& context);
    static MerStyle from(const ThemeDef& def);

    // A nominal duration as this motion plays it (calm x 0.45, lively x 1.15).
    rt::Micros time(rt::Micros nominal) const;
    // Patterns and similar drawings appear progressively (all but calm).
    bool drawsOn() const { return motion != u"calm"; }
    // The background pattern moves on its own (lively only).
    bool ambient() const { return motion == u"lively"; }

    // The outline of a card or box of nominal corner radius `radius`.
    tk::ShapeBorder box(double radius, std::optional<tk::BorderSide> side = std::nullopt) const;
    // The outline of a pill-shaped control (chip, button) of height `height`.
    tk::ShapeBorder pill(double height, std::optional<tk::BorderSide> side = std::nullopt) const;

    bool operator==(const MerStyle&) const = default;
};

// ------------------------------------------------------------- patterns

// hash(k): the fractional part of sin(k * 127.1 + 311.7) * 43758.5453.
double patternHash(double k);
// Rows of the bricks pattern for an area `height` high: round(h / 36) kept to 5..10.
int bricksRows(double height);

// Three S-shaped lines, drawn on with `reveal` (the pattern "trace").
class TraceLinesPainter : public tk::CustomPainter {
public:
    TraceLinesPainter(tk::Color color, double reveal) : color(color), reveal(reveal) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    QVariantMap parameters() const override;
    tk::Color color;
    double reveal;
};

// One of the background patterns at a `reveal` (0..1, how much is drawn) and
// a `phase` (0..1, the position of the 18-second loop).
class PatternPainter : public tk::CustomPainter {
public:
    PatternPainter(QString pattern, tk::Color color, double reveal, double phase, bool radialFade = false)
        : pattern(std::move(pattern)), color(color), reveal(reveal), phase(phase), radialFade(radialFade) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    QVariantMap parameters() const override;

    QString pattern;
    tk::Color color;
    double reveal;
    double phase;
    // Seen through a radial fade: whole within 35% of the radius, gone at the
    // rim of an ellipse that fills the area.
    bool radialFade;

private:
    void paintPattern(tk::Canvas& c, tk::Size s) const;
};

// The theme's background pattern behind `child`, drawn on by `reveal` and,
// for the lively motion, drifting on an 18-second loop.
struct ThemePatternArgs {
    tk::Color color;
    double reveal = 1;
    tk::WidgetPtr child;
    tk::Key key;
};

class ThemePattern : public tk::StatefulWidget {
public:
    static constexpr rt::Micros kLoop = rt::Micros(18'000'000);
    explicit ThemePattern(ThemePatternArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ThemePatternArgs args;
};

// ---------------------------------------------------- page ground, bars

// The page transitions of the app: every page is put on the themed ground
// (Ground) and `inner` animates it; the duration is inner's.
tk::PageTransitionsTheme glowTransitions(tk::PageTransitionsTheme inner = {});

// How the system bars look over an area.
struct SystemBarStyle {
    tk::Color statusBarColor = tk::colors::transparent;
    tk::Color navigationBarColor = tk::colors::transparent;
    tk::Brightness statusBarIconBrightness = tk::Brightness::dark;
    tk::Brightness navigationBarIconBrightness = tk::Brightness::dark;
    tk::Brightness statusBarBrightness = tk::Brightness::light;
    bool navigationBarContrastEnforced = false;
    bool operator==(const SystemBarStyle&) const = default;
};

// Transparent bars whose icons are of the opposite brightness (light icons on
// a dark look).
SystemBarStyle overlayFor(tk::Brightness brightness);

// The bar style that the area below asks for (read by the host where the
// platform has system bars).
class SystemBars : public tk::InheritedData<SystemBarStyle> {
public:
    using InheritedData::InheritedData;
    // The nearest style; none when nothing above asks for one.
    static std::optional<SystemBarStyle> of(tk::BuildContext& context);
};

}  // namespace mer
