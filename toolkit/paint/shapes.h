#pragma once
// Outlines of boxes and controls: rounded rectangles with per-corner radii
// (start/end follow the text direction), bevelled (cut-corner) rectangles,
// stadiums and circles, with an optional border side. ShapedBox paints one
// behind its child and clips the child to it; ShapedInk adds press feedback.
#include "toolkit/paint/canvas.h"
#include "toolkit/framework.h"
#include "toolkit/widgets.h"

namespace tk {

// Corner radii by start/end; left/right ones win when set.
struct Radii {
    double topStart = 0, topEnd = 0, bottomStart = 0, bottomEnd = 0;
    static Radii all(double r) { return {r, r, r, r}; }
    // Top-left, top-right, bottom-right, bottom-left for a direction.
    std::array<double, 4> resolve(TextDirection d) const;
    Radii lerp(const Radii& o, double t) const;
    bool operator==(const Radii&) const = default;
};

// The edges past which a box's outline goes on: the box shows a slice of a
// taller one (the rows of one card, each a row of a lazy list). At an open
// edge it draws no corner and no border.
struct OpenEdges {
    bool top = false, bottom = false;
    bool any() const { return top || bottom; }
    bool operator==(const OpenEdges&) const = default;
};

struct ShapeBorder {
    enum class Kind { rectangle, rounded, bevelled, stadium, circle };
    Kind kind = Kind::rectangle;
    Radii radii;  // rounded: corner radii; bevelled: the cut of each corner
    std::optional<BorderSide> side;

    static ShapeBorder rectangle(std::optional<BorderSide> side = {}) { return {Kind::rectangle, {}, side}; }
    static ShapeBorder rounded(double r, std::optional<BorderSide> side = {}) { return {Kind::rounded, Radii::all(r), side}; }
    static ShapeBorder rounded(Radii r, std::optional<BorderSide> side = {}) { return {Kind::rounded, r, side}; }
    static ShapeBorder bevelled(double cut, std::optional<BorderSide> side = {}) { return {Kind::bevelled, Radii::all(cut), side}; }
    static ShapeBorder bevelled(Radii cuts, std::optional<BorderSide> side = {}) { return {Kind::bevelled, cuts, side}; }
    static ShapeBorder stadium(std::optional<BorderSide> side = {}) { return {Kind::stadium, {}, side}; }
    static ShapeBorder circle(std::optional<BorderSide> side = {}) { return {Kind::circle, {}, side}; }

    // The outline of `box` in the direction `d`.
    Path outerPath(const QRectF& box, TextDirection d) const;
    // The box whose outline a slice `box` shows: reaching past its open
    // edges far enough that no corner and no border falls inside it.
    QRectF openBox(const QRectF& box, OpenEdges open) const;
    // Animates between two shapes; different kinds switch half way, radii and
    // sides blend.
    ShapeBorder lerp(const ShapeBorder& to, double t) const;
    bool operator==(const ShapeBorder&) const = default;
};

struct BoxShadow {
    Color color = 0x33000000;
    double blurSigma = 4;
    double dx = 0, dy = 2;
    bool operator==(const BoxShadow&) const = default;
};

struct ShapedBoxArgs {
    ShapeBorder shape;
    std::optional<Color> color;
    Gradient gradient;  // painted over the colour
    std::vector<BoxShadow> shadows;
    bool clip = true;  // the child is cut to the outline
    Insets padding;
    OpenEdges open;  // a slice of a taller box
    WidgetPtr child;
    Key key;
};

class ShapedBox : public SingleChildRenderWidget {
public:
    explicit ShapedBox(ShapedBoxArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    ShapedBoxArgs args;
};

enum class PressFeedback { highlight, ripple, none };

struct ShapedInkArgs {
    ShapeBorder shape;
    VoidCallback onTap;
    VoidCallback onLongPress;
    PressFeedback feedback = PressFeedback::ripple;
    std::optional<Color> splashColor;  // the theme's on-surface at 12% when none
    Insets padding;  // round the child; the press still covers the whole shape
    WidgetPtr child;
    Key key;
};

// Takes taps and shows a highlight or a ripple clipped to `shape` while pressed.
class ShapedInk : public SingleChildRenderWidget {
public:
    explicit ShapedInk(ShapedInkArgs a) : SingleChildRenderWidget(a.key, a.child), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    void addDependencies(Element& e) const override;
    TapTarget tapTarget() const override {
        if (!args.onTap && !args.onLongPress) return {};
        return {true, args.onTap, args.onLongPress};
    }
    Color splash(Element& e) const;
    ShapedInkArgs args;
};

}  // namespace tk
