/*
 * Draws the decorative patterns behind content and turns a theme's shape and motion names into
 * borders and durations, with helpers for page transitions and system bars. ThemePatternState
 * reads the MerStyle from the context, runs a looping controller when the style is ambient, and
 * hands its value as phase to a new PatternPainter on each build. The painter clips to its area
 * and picks a paint function by the pattern's name. In those functions reveal draws the pattern in
 * as it goes from 0 to 1, while phase moves the finished picture through one loop. Placement comes
 * from fixed formulas and patternHash(), so repaints with equal values give the same picture.
 */
#include "lib/ui/kit/style.h"

#include "lib/ui/kit/look_parts.h"
#include "toolkit/animation/controller.h"
#include "toolkit/animation/curves.h"
#include "toolkit/scopes.h"
#include "toolkit/widgets.h"

#include <QRectF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace mer {

namespace {

// One full turn in radians; multiplied by phase, it brings a sine back to its start at the end of
// a loop.
constexpr double kTau = 2 * std::numbers::pi;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double easeOutCubic(double t) {
    static const tk::Curve curve = tk::curves::easeOutCubic();
    return curve.transform(t);
}

tk::Paint strokeOf(tk::Color c, double width, tk::StrokeCap cap = tk::StrokeCap::round) {
    tk::Paint p = tk::Paint::stroke(c, width, cap);
    p.join = tk::StrokeJoin::round;
    return p;
}

// Clamping comes before scaling because callers pass products that can exceed 1, as paintStars()
// does. An opacity of 0.5 becomes 128.
tk::Color withAlphaF(tk::Color c, double a) { return c.withAlpha(int(std::lround(clamp01(a) * 255))); }

void paintTrace(tk::Canvas& c, tk::Size s, tk::Color color, double reveal) {
    const double w = s.width, h = s.height;
    const tk::Paint paint = strokeOf(color, 0.05 * h, tk::StrokeCap::butt);
    for (int i = 0; i < 3; ++i) {
        const double b = (0.52 + 0.12 * i) * h;
        tk::Path p;
        // The curves begin and end 2% of the width outside the area, so their butt ends are not
        // seen.
        p.moveTo(-0.02 * w, b + 0.16 * h);
        p.cubicTo(0.2 * w, b + 0.16 * h, 0.26 * w, b - 0.2 * h, 0.52 * w, b - 0.2 * h);
        p.cubicTo(0.74 * w, b - 0.2 * h, 0.8 * w, b - 0.34 * h, 1.02 * w, b - 0.34 * h);
        if (reveal >= 1) {
            c.drawPath(p, paint);
            continue;
        }
        // Each line starts a little after the one before. At reveal 0.5 the three are drawn to
        // 0.65, 0.5 and 0.35 of their length; at 1 the last reaches 1.3 - 0.3 = 1.
        const double f = clamp01(1.3 * reveal - 0.15 * i);
        if (f <= 0) continue;
        c.drawPath(p.trimmed(f), paint);
    }
}

void paintWaves(tk::Canvas& c, tk::Size s, tk::Color color, double reveal, double phase) {
    const double w = s.width, h = s.height;
    const tk::Paint paint = strokeOf(color, 0.032 * h);
    // Wavelengths follow the height once the area is wide, so a wide area shows more waves and not
    // longer ones: 800 by 200 gives a base of 250.
    const double base = std::min(w, 1.25 * h);
    for (int i = 0; i < 4; ++i) {
        const double e = clamp01(1.3 * reveal - 0.1 * i);
        if (e <= 0) continue;
        // Neighbouring waves travel in opposite directions.
        const double sign = i % 2 == 0 ? 1 : -1;
        const double wavelength = base / (1.4 + 0.25 * i);
        tk::Path p;
        bool first = true;
        // The wave is a polyline sampled every 6 px from just outside the left edge; reveal moves
        // its right end.
        for (double x = -4; x <= e * w + 4; x += 6) {
            const double y = (0.05 + 0.012 * i) * h * std::sin(kTau * x / wavelength + kTau * phase * sign + 1.1 * i) +
                             (0.38 + 0.16 * i) * h;
            if (first)
                p.moveTo(x, y);
            else
                p.lineTo(x, y);
            first = false;
        }
        c.drawPath(p, paint);
    }
}

void paintReeds(tk::Canvas& c, tk::Size s, tk::Color color, double reveal, double phase) {
    const double w = s.width, h = s.height;
    const tk::Paint stem = strokeOf(color, 0.022 * h);
    const tk::Paint head = strokeOf(color, 0.05 * h);
    for (int i = 0; i < 11; ++i) {
        // Reeds grow from left to right, each 0.04 later than the last; the eleventh reaches 1.4 -
        // 0.4 = 1 just as reveal does.
        const double raw = clamp01(1.4 * reveal - 0.04 * i);
        if (raw <= 0) continue;
        const double g = easeOutCubic(raw);
        // The hash gives up to half the width either way, but only small parts are used: at most
        // 0.02 of the width for the root and 0.04 for the lean.
        const double jitter = (patternHash(i) - 0.5) * w;
        const double x = (0.09 * i + 0.05) * w + 0.04 * jitter;
        // The offset of 20 takes other hash values than the jitter, so height does not follow
        // position. Full heights lie between 0.36 and 0.8 of the area.
        const double height = (0.36 + 0.44 * patternHash(i + 20)) * h * g;
        const double lean = 0.08 * jitter + 0.012 * w * std::sin(0.9 * i + kTau * phase);
        tk::Path p;
        p.moveTo(x, h + 2);
        // The control point is straight above the root, so the stem leaves the ground upright and
        // bends only towards its tip.
        p.quadraticTo(x, h - 0.55 * height, x + lean, h - height);
        c.drawPath(p, stem);
        // The head is a short thick stroke just under the tip; the factors 0.97 and 0.86 keep it
        // close to the bent stem.
        c.drawLine(x + 0.97 * lean, h - height + 0.03 * h, x + 0.86 * lean, h - height + 0.11 * h, head);
    }
}

void paintDunes(tk::Canvas& c, tk::Size s, tk::Color color, double reveal, double phase) {
    const double w = s.width, h = s.height;
    const double t = easeOutCubic(clamp01(reveal));
    const tk::Paint paint = tk::Paint::fill(color);
    for (int d = 0; d < 3; ++d) {
        // Later layers drift further, up to 0.036 of the width for the third. The outlines extend
        // 0.1 beyond both sides, so the drift never brings their edges into view.
        const double drift = std::sin(2 * d + kTau * phase) * w * 0.012 * (d + 1);
        // Odd layers are mirrored, so that one curve gives different outlines: 0.15 lies at 0.85
        // of the width in the second layer, before drift.
        auto X = [&](double f) { return (d % 2 == 0 ? f * w : (1 - f) * w) + drift; };
        // The layers rise into place from 0.35 of the height below their final levels, which are
        // 0.46, 0.64 and 0.82 from the top.
        const double level = (0.46 + 0.18 * d) * h + (1 - t) * 0.35 * h;
        tk::Path p;
        p.moveTo(X(-0.1), h + 2);
        p.lineTo(X(-0.1), level + 0.1 * h);
        p.cubicTo(X(0.15), level - 0.16 * h, X(0.38), level - 0.16 * h, X(0.55), level + 0.02 * h);
        p.cubicTo(X(0.72), level + 0.18 * h, X(0.9), level - 0.1 * h, X(1.1), level - 0.04 * h);
        p.lineTo(X(1.1), h + 2);
        p.close();
        c.drawPath(p, paint);
    }
}

void paintBricks(tk::Canvas& c, tk::Size s, tk::Color color, double reveal, double phase) {
    const double w = s.width, h = s.height;
    const double a = color.opacity();
    const int n = bricksRows(h);
    const double r = h / n;
    // The gap is also the outline's width, so it is kept at 1 px or more on low rows.
    const double g = std::max(0.06 * r, 1.0);
    const double m = 2.4 * r;
    // The loop is cut into six steps. Each step adds one to the hash index, so the choice of
    // filled bricks moves one brick to the left.
    const int shuffle = int(std::floor(6 * phase));
    for (int i = 0; i < n; ++i) {
        // Rows appear from the bottom up. In a wall of ten the top row gets only 1.5 - 1.08 = 0.42
        // at full reveal, on top of the fade by height below.
        const double v = clamp01(1.5 * reveal - 0.12 * i);
        if (v <= 0) continue;
        const tk::Color rowColor = withAlphaF(color, v * a * (1 - 0.65 * i / n));
        const double y = h - (i + 1) * r + g;
        const double bh = r - 2 * g;
        int k = 0;
        // Odd rows start half a brick to the left, which staggers the joints; the painter's clip
        // cuts off what hangs over.
        for (double x = i % 2 == 0 ? 0 : -m / 2; x < w; x += m, ++k) {
            const QRectF brick(x + g, y, (m - g) - g, bh);
            // Hash values above 0.82 choose the filled bricks, and 31 * i starts each row at
            // another place in the hash sequence.
            if (patternHash(31 * i + k + shuffle) > 0.82)
                c.drawRect(brick, tk::Paint::fill(rowColor));
            else
                c.drawRect(brick, tk::Paint::stroke(rowColor, g, tk::StrokeCap::butt));
        }
    }
}

void paintStars(tk::Canvas& c, tk::Size s, tk::Color color, double reveal, double phase) {
    const double w = s.width, h = s.height;
    const double a = color.opacity();
    for (int i = 0; i < 18; ++i) {
        // The hash spreads the starts between reveal 0 and 0.375; even the latest star is at full
        // size at 1, as 1.6 - 0.6 = 1.
        const double appear = clamp01(1.6 * reveal - 0.6 * patternHash(i));
        if (appear <= 0) continue;
        const double x = patternHash(3 * i + 1) * w;
        const double y = patternHash(3 * i + 2) * 0.92 * h;
        const double size = std::min(h, 190.0) * (0.035 + 0.06 * patternHash(3 * i + 3));
        // The brightness factor swings between 0.1 and 1. Stars twinkle once or twice per loop,
        // and whole cycles are needed for the loop to close without a jump.
        const double q = 0.55 + 0.45 * std::sin(kTau * phase * (1 + (i % 2)) + 1.7 * i);
        // The colour is strengthened because the stars are small: an opacity of 0.1 becomes 0.132
        // to 0.24, and withAlphaF() limits stronger colours to opaque.
        const tk::Color starColor = withAlphaF(color, a * 2.4 * (0.5 * q + 0.5));
        const double v = size * appear * (0.8 + 0.2 * q);
        tk::Path p;
        p.moveTo(x, y - v);
        // Using the centre as control point of all four sides pulls them inwards and gives a star
        // with four sharp points.
        p.quadraticTo(x, y, x + v, y);
        p.quadraticTo(x, y, x, y + v);
        p.quadraticTo(x, y, x - v, y);
        p.quadraticTo(x, y, x, y - v);
        p.close();
        c.drawPath(p, tk::Paint::fill(starColor));
    }
}

void paintWeave(tk::Canvas& c, tk::Size s, tk::Color color, double reveal, double phase) {
    const double w = s.width, h = s.height;
    const double cell = std::min(0.16 * h, 22.0);
    const tk::Paint first = tk::Paint::stroke(color, 0.22 * cell, tk::StrokeCap::butt);
    const tk::Paint second = tk::Paint::stroke(withAlphaF(color, 0.6 * color.opacity()), 0.09 * cell, tk::StrokeCap::butt);
    const double reach = clamp01(1.05 * reveal);
    // A loop shifts the lines by exactly one cell, so its end looks like its start. Starting a
    // height and a cell to the left covers the left edge with slanted lines.
    for (double x = -h - cell + phase * cell; x < w + h; x += cell) {
        // The lines come in order of x, so stopping early reveals the weave from the left. At full
        // reach the limit is w + h, the loop's own end.
        if (x > (2 * h + w) * reach - h) break;
        c.drawLine(x, h, x + h, 0, first);
        c.drawLine(x + cell / 2, 0, x + cell / 2 + h, h, second);
    }
}

}  // namespace

// ------------------------------------------------------------- MerStyle

MerStyle MerStyle::of(tk::BuildContext& context) {
    // A theme without the extension gives the default style, so callers always get a usable value.
    if (const auto* s = tk::Theme::of(context).extension<MerStyle>()) return *s;
    return MerStyle{};
}

MerStyle MerStyle::from(const ThemeDef& def) { return MerStyle{def.shape, def.pattern, def.motion}; }

rt::Micros MerStyle::time(rt::Micros nominal) const {
    // A nominal 200 ms becomes 90 ms when calm and 230 ms when lively; other motion names leave it
    // as it is.
    double f = 1;
    if (motion == u"calm")
        f = 0.45;
    else if (motion == u"lively")
        f = 1.15;
    return rt::Micros(std::llround(double(nominal.count()) * f));
}

tk::ShapeBorder MerStyle::box(double r, std::optional<tk::BorderSide> side) const {
    // For r = 16 the corners are 24 for round, 7.2 for sharp, a bevel of 9.6 for cut, and 23.2 and
    // 4.8 in turn for leaf. Other names keep r itself.
    if (shape == u"round") return tk::ShapeBorder::rounded(1.5 * r, side);
    if (shape == u"sharp") return tk::ShapeBorder::rounded(std::min(0.45 * r, 10.0), side);
    if (shape == u"cut") return tk::ShapeBorder::bevelled(0.6 * r, side);
    if (shape == u"leaf")
        return tk::ShapeBorder::rounded(tk::Radii{.topStart = 1.45 * r, .topEnd = 0.3 * r, .bottomStart = 0.3 * r, .bottomEnd = 1.45 * r},
                                        side);
    return tk::ShapeBorder::rounded(r, side);
}

tk::ShapeBorder MerStyle::pill(double h, std::optional<tk::BorderSide> side) const {
    // Here h is the control's height, not a radius: at 48, sharp gives 11.52 and leaf 24 and 6.72.
    // Round has no case of its own and gets the stadium like other names.
    if (shape == u"sharp") return tk::ShapeBorder::rounded(std::min(0.24 * h, 12.0), side);
    if (shape == u"cut") return tk::ShapeBorder::bevelled(0.22 * h, side);
    if (shape == u"leaf")
        return tk::ShapeBorder::rounded(tk::Radii{.topStart = 0.5 * h, .topEnd = 0.14 * h, .bottomStart = 0.14 * h, .bottomEnd = 0.5 * h},
                                        side);
    return tk::ShapeBorder::stadium(side);
}

// ------------------------------------------------------------- painters

double patternHash(double k) {
    const double v = std::sin(k * 127.1 + 311.7) * 43758.5453;
    return v - std::floor(v);
}

// Aims at rows of about 36 px within limits: a height of 100 gives 5 rows, 200 gives 6 and 600
// gives 10.
int bricksRows(double height) { return std::clamp(int(std::lround(height / 36)), 5, 10); }

void TraceLinesPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    if (reveal <= 0) return;
    paintTrace(canvas, size, color, reveal);
}

bool TraceLinesPainter::shouldRepaint(const tk::CustomPainter& old) const {
    // The cast is unchecked, so old must be a painter of this same type.
    const auto& o = static_cast<const TraceLinesPainter&>(old);
    return o.color != color || o.reveal != reveal;
}

QVariantMap TraceLinesPainter::parameters() const {
    return {{QStringLiteral("color"), color.argb}, {QStringLiteral("reveal"), reveal}};
}

void PatternPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    if (reveal <= 0 || pattern == u"none") return;
    const QRectF area(0, 0, size.width, size.height);
    // The pattern is drawn into a layer of its own, so the mask fades only the pattern and not
    // what the canvas already holds. It is opaque up to 0.35 of the radius and clear at the rim.
    if (radialFade) {
        tk::Gradient mask = tk::Gradient::radial(tk::Alignment::center(), 0.5, {tk::colors::black, tk::colors::black, tk::colors::transparent},
                                                 {0, 0.35, 1});
        mask.stretch = true;
        canvas.saveLayer(area, 1.0, mask);
    } else {
        // Both branches open one canvas level, which the single restore() below closes.
        canvas.save();
    }
    // The paint functions draw past the edges on purpose, so the clip is what keeps them inside
    // the area.
    canvas.clipRect(area);
    paintPattern(canvas, size);
    canvas.restore();
}

void PatternPainter::paintPattern(tk::Canvas& c, tk::Size s) const {
    // A name without a case here is drawn as trace lines; "none" has already returned in paint().
    if (pattern == u"waves")
        paintWaves(c, s, color, reveal, phase);
    else if (pattern == u"reeds")
        paintReeds(c, s, color, reveal, phase);
    else if (pattern == u"dunes")
        paintDunes(c, s, color, reveal, phase);
    else if (pattern == u"bricks")
        paintBricks(c, s, color, reveal, phase);
    else if (pattern == u"stars")
        paintStars(c, s, color, reveal, phase);
    else if (pattern == u"weave")
        paintWeave(c, s, color, reveal, phase);
    else
        TraceLinesPainter(color, reveal).paint(c, s);
}

bool PatternPainter::shouldRepaint(const tk::CustomPainter& old) const {
    const auto& o = static_cast<const PatternPainter&>(old);
    // A new painter is made on each build, so this comparison decides whether the pattern is drawn
    // again; a field that changes the picture must be listed here.
    return o.pattern != pattern || o.color != color || o.reveal != reveal || o.phase != phase || o.radialFade != radialFade;
}

QVariantMap PatternPainter::parameters() const {
    return {{QStringLiteral("pattern"), pattern},
            {QStringLiteral("color"), color.argb},
            {QStringLiteral("reveal"), reveal},
            {QStringLiteral("phase"), phase}};
}

// --------------------------------------------------------- ThemePattern

namespace {

class ThemePatternState : public tk::TickerState<ThemePattern> {
public:
    void didChangeDependencies() override {
        tk::TickerStateBase::didChangeDependencies();
        auto& ctx = context();
        style_ = MerStyle::of(ctx);
        const bool noAnimations = tk::MediaQuery::of(ctx).disableAnimations || tk::Motion::reduced();
        const bool shouldRun = style_.ambient() && !noAnimations;
        // A loop that is already running is left alone, so an unrelated change of dependencies
        // does not send the pattern back to its start.
        if (shouldRun && (!loop_ || !loop_->isAnimating())) {
            // The controller is made on first need; a style that is not ambient never creates one.
            if (!loop_) {
                loop_ = std::make_unique<tk::AnimationController>(*this, tk::AnimationArgs{.duration = ThemePattern::kLoop});
                loop_->addListener([this] { setState(); });
            }
            loop_->repeat();
        } else if (!shouldRun && loop_ && loop_->isAnimating()) {
            loop_->stop();
            // Returning to 0 gives the stopped pattern the same picture as one that never had a
            // controller.
            loop_->setValue(0);
        }
    }

    // The controller was made with this state as its ticker provider, so it is released while the
    // state still exists.
    void dispose() override { loop_.reset(); }

    tk::WidgetPtr build(tk::BuildContext&) override {
        const auto& a = widget().args;
        const double phase = loop_ ? loop_->value() : 0.0;
        // A style that does not draw on shows the whole pattern at once, whatever reveal the
        // widget was given. The last argument turns on the fade towards the rim.
        auto painter = std::make_shared<PatternPainter>(style_.pattern, a.color, style_.drawsOn() ? a.reveal : 1.0, phase, true);
        // The pattern comes first and so lies under the child. Its repaint boundary keeps the
        // loop's repaints apart from the child's drawing.
        return tk::Stack({.fit = tk::StackFit::loose,
                          .children = {tk::Positioned::fill(tk::RepaintBoundary(tk::CustomPaint({.painter = std::move(painter)}),
                                                                                QStringLiteral("pattern-layer"))),
                                       a.child}});
    }

private:
    MerStyle style_;
    std::unique_ptr<tk::AnimationController> loop_;
};

}  // namespace

std::unique_ptr<tk::StateBase> ThemePattern::createState() const { return std::make_unique<ThemePatternState>(); }

// ---------------------------------------------------- page ground, bars

tk::PageTransitionsTheme glowTransitions(tk::PageTransitionsTheme inner) {
    // Only the builder is replaced; the rest of the inner theme is kept.
    tk::PageTransitionsTheme t = inner;
    t.builder = [innerBuilder = inner.builder](tk::BuildContext& ctx, double animation, const tk::WidgetPtr& child) -> tk::WidgetPtr {
        // The ground is put inside the transition, so it moves or fades together with its page.
        // Without an inner builder the page fades.
        tk::WidgetPtr grounded = Ground({.child = child});
        if (innerBuilder) return innerBuilder(ctx, animation, grounded);
        return tk::fadeTransition(ctx, animation, grounded);
    };
    return t;
}

SystemBarStyle overlayFor(tk::Brightness brightness) {
    // Icons take the opposite brightness of the ground to stay readable, while statusBarBrightness
    // below states the ground's own.
    const tk::Brightness icons = brightness == tk::Brightness::dark ? tk::Brightness::light : tk::Brightness::dark;
    return SystemBarStyle{.statusBarIconBrightness = icons,
                          .navigationBarIconBrightness = icons,
                          .statusBarBrightness = brightness,
                          .navigationBarContrastEnforced = false};
}

std::optional<SystemBarStyle> SystemBars::of(tk::BuildContext& context) {
    // With no SystemBars above the context the result is empty, and the caller chooses what to
    // use.
    if (const auto* s = context.dependOn<SystemBars>()) return s->data;
    return std::nullopt;
}

}  // namespace mer
