/*
 * Draws the themed surfaces, indicators and charts that screens are put together from. Each
 * widget's build() reads the colour roles of the current theme, turns them into concrete colours
 * and sizes, and hands these to toolkit boxes or to a custom painter that knows nothing of the
 * theme. Cards animate their shape and colour when the theme changes, while the gauge and the
 * chart animate a number that is passed to a fresh painter on each frame. Painters decide in
 * shouldRepaint() whether a new instance differs from the old one. Glows need room inside the
 * control, so several widgets are laid out larger than their visible shape.
 */
#include "lib/ui/kit/look_parts.h"

#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/glyphs.h"

#include "lib/ui/kit/look_roles.h"
#include "lib/ui/kit/style.h"
#include "toolkit/animation/curves.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/scopes.h"
#include "toolkit/themes/theme_ext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mer {

namespace {

constexpr double kPi = std::numbers::pi;

// A colour at `alpha` laid over `base`, as one opaque colour.
tk::Color over(tk::Color base, tk::Color c, double alpha) { return tk::lerpColor(base, c.withAlpha(255), alpha).withAlpha(255); }

// Either source is enough to switch animation off. Callers then use a duration of zero, so the
// same tween goes straight to its end value.
bool noAnimations(tk::BuildContext& ctx) { return tk::MediaQuery::of(ctx).disableAnimations || tk::Motion::reduced(); }

// Fills the area with the ground colour and lays a glow over it. The glow's colours are already
// mixed with the ground and opaque, and its last stop is the ground itself, so it fades out
// without a visible edge.
class GroundPainter : public tk::CustomPainter {
public:
    GroundPainter(tk::Color ground, tk::Color vivid, bool dark) : ground(ground), vivid(vivid), dark(dark) {}
    void paint(tk::Canvas& c, tk::Size s) const override {
        const QRectF area(0, 0, s.width, s.height);
        c.drawRect(area, tk::Paint::fill(ground));
        // Strength of the glow at its centre and at the middle stop. Dark looks get slightly more:
        // 25% of the vivid colour at the centre, against 20% in light ones.
        const double a0 = dark ? 0.25 : 0.2, a1 = dark ? 0.08 : 0.06;
        tk::Paint glow;
        glow.gradient = tk::Gradient::radial(tk::Alignment{0, -1.15}, 1.05, {over(ground, vivid, a0), over(ground, vivid, a1), ground}, {0, 0.45, 1});
        c.drawRect(area, glow);
    }
    bool shouldRepaint(const tk::CustomPainter& old) const override {
        // The cast is unchecked, here as in the other painters: the old painter has to be of the
        // same class.
        const auto& o = static_cast<const GroundPainter&>(old);
        return o.ground != ground || o.vivid != vivid || o.dark != dark;
    }
    tk::Color ground, vivid;
    bool dark;
};

}  // namespace

MerCardTheme MerCardTheme::of(tk::BuildContext& context) {
    // The copy in the theme wins; without one, a default-constructed card theme is returned, so
    // callers need no null check.
    if (const auto* t = tk::Theme::of(context).extension<MerCardTheme>()) return *t;
    return {};
}

// ------------------------------------------------------------- surfaces

tk::WidgetPtr Ground::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    // The bar overlay follows the look's own dark flag, the same one the painter gets, so system
    // bars and ground change together.
    return SystemBars({.data = overlayFor(r.dark ? tk::Brightness::dark : tk::Brightness::light),
                       .child = tk::CustomPaint({.painter = std::make_shared<GroundPainter>(r.ground, r.vivid, r.dark), .child = args.child})});
}

// Builds the card in three steps: choose the border, choose the gradient, then animate shape and
// colour over 200 ms. The gradient does not pass through the animation; it is captured as computed
// for this build.
tk::WidgetPtr TintCard::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    const std::optional<tk::BorderSide> themed = MerCardTheme::of(context).side;
    std::optional<tk::BorderSide> side = themed;
    // A border from the card theme has priority. Without one, light looks get a thin divider line,
    // and dark looks stay without a border.
    if (!side && !r.dark) side = tk::BorderSide{atAlpha(r.divider, 0.75), 1};
    const tk::ShapeBorder shape = MerStyle::of(context).box(args.radius, side);
    // Stays default-constructed for a card with a themed border or an open side, which then relies
    // on the plain tile colour passed next to it.
    tk::Gradient gradient;
    // The gradient runs over a whole card; a slice does not know the card's height.
    if (!themed && !args.open.any())
        gradient = tk::Gradient::linear(tk::Alignment::topStart(), tk::Alignment::bottomEnd(), {tk::lerpColor(r.tile, r.raised, 0.5), r.tile}, {0, 0.75});
    // The builder runs again on later animation frames, after this build has returned, so it holds
    // a copy of the arguments instead of a reference to the widget.
    const auto a = args;
    return tk::AnimatedValue<tk::AnimatedShapeValue>(
        {.value = {shape, r.tile},
         .duration = rt::milliseconds(200),
         .builder = [a, gradient](tk::BuildContext&, const tk::AnimatedShapeValue& v) -> tk::WidgetPtr {
             // The padding is the box's, or the press feedback's (which covers
             // the whole card): content that keeps clear of the round corners
             // then needs no cutting to them.
             if (a.onTap)
                 return tk::ShapedBox({.shape = v.shape,
                                       .color = v.color,
                                       .gradient = gradient,
                                       .clip = true,
                                       .open = a.open,
                                       .child = tk::ShapedInk({.shape = v.shape, .onTap = a.onTap, .padding = a.padding, .child = a.child})});
             // Without a tap handler there is no ink layer to carry the padding, so the box
             // applies it. Setting it in both places would indent the content twice.
             return tk::ShapedBox(
                 {.shape = v.shape, .color = v.color, .gradient = gradient, .clip = true, .padding = a.padding, .open = a.open, .child = a.child});
         }});
}

// Swaps the usual roles: the loud colour becomes the surface and onLoud the text. The content gets
// these colours through an overridden theme, so ordinary widgets inside stay readable without
// knowing where they are.
tk::WidgetPtr TurnedCard::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    const tk::ShapeBorder shape = MerStyle::of(context).box(28);
    // Both mixes start at the text colour and move towards the surface. With a text channel of 0
    // on a surface of 255, secondary text comes to about 107 and lines to about 219, so lines are
    // much fainter.
    const tk::Color secondary = tk::lerpColor(r.onLoud, r.loud, 0.42);
    const tk::Color lines = tk::lerpColor(r.onLoud, r.loud, 0.86);
    const tk::Color onLoud = r.onLoud;
    const auto a = args;
    // Colours reach the content by three ways: the theme for widgets that read it, the icon theme
    // for icons, and the default text style for texts without a style. The padding sits inside, so
    // the ink added later covers the whole card.
    tk::WidgetPtr inner = tk::ThemeOverride(
        {.apply =
             [onLoud, secondary, lines](tk::ThemeData& t) {
                 t.colorScheme.onSurface = onLoud;
                 t.colorScheme.onSurfaceVariant = secondary;
                 t.colorScheme.outlineVariant = lines;
                 t.textTheme = t.textTheme.apply({.color = onLoud});
                 // Has to follow apply(), which sets onLoud on the text theme and would otherwise
                 // overwrite this dimmer colour.
                 t.textTheme.bodySmall.color = secondary;
             },
         .child = tk::IconTheme({.data = {.color = onLoud},
                                 .child = tk::DefaultTextStyle({.style = {.color = onLoud}, .child = tk::Padding({.padding = a.padding, .child = a.child})})})});
    return tk::AnimatedValue<tk::AnimatedShapeValue>({.value = {shape, r.loud},
                                                      .duration = rt::milliseconds(200),
                                                      .builder = [a, inner](tk::BuildContext&, const tk::AnimatedShapeValue& v) -> tk::WidgetPtr {
                                                          // The content was built once above and is reused on
                                                          // every frame; only the ink and the box around it
                                                          // are made anew with the animated shape.
                                                          tk::WidgetPtr content = inner;
                                                          if (a.onTap) content = tk::ShapedInk({.shape = v.shape, .onTap = a.onTap, .child = content});
                                                          return tk::ShapedBox({.shape = v.shape, .color = v.color, .clip = true, .child = content});
                                                      }});
}

void HairPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    // The stroke is centred on its path, so the path is moved in by half a unit. In an area 100
    // wide it runs from 0.5 to 99.5, which keeps nearly all of the 1.2 wide line inside.
    const QRectF box = QRectF(0, 0, size.width, size.height).adjusted(0.5, 0.5, -0.5, -0.5);
    tk::Paint p = tk::Paint::stroke(hair, 1.2);
    p.gradient = tk::Gradient::linear(tk::Alignment::topCenter(), tk::Alignment::bottomCenter(), {hair, atAlpha(hair, 0.06)});
    // The corner radius of 34 matches the shape in Panel::build(); change both together or the
    // line leaves the panel's edge at the corners.
    canvas.drawRRect(box, 34, p);
}

// The hairline is a foreground painter, so it is drawn over the tinted box and the child. The fill
// is translucent and lets the ground show through.
tk::WidgetPtr Panel::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    return tk::ShapedBox({.shape = tk::ShapeBorder::rounded(34),
                          .gradient = tk::Gradient::linear(tk::Alignment::topCenter(), tk::Alignment::bottomCenter(),
                                                           {atAlpha(r.vivid, r.dark ? 0.16 : 0.1), atAlpha(r.vivid, 0.02)}),
                          .child = tk::CustomPaint({.foregroundPainter = std::make_shared<HairPainter>(r.hair),
                                                    .child = tk::Padding({.padding = args.padding, .child = args.child})})});
}

tk::WidgetPtr InfoTile::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    const auto& text = tk::Theme::of(context).textTheme;
    // `leading` has priority over `icon`. With neither, head stays null but its 24 high slot
    // remains, so labels of neighbouring tiles still line up. A given colour applies to icon and
    // value alike; without it the icon uses accent and the value ink.
    tk::WidgetPtr head;
    if (args.leading)
        head = tk::Align({.alignment = tk::Alignment::centerStart(), .child = args.leading});
    else if (args.icon)
        head = tk::Align({.alignment = tk::Alignment::centerStart(), .child = tk::Icon(*args.icon, {.size = 24, .color = args.color.value_or(r.accent)})});
    return TintCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .mainAxisSize = tk::MainAxisSize::min,
                                          .children = {tk::SizedBox({.height = 24, .child = head}),
                                                       tk::SizedBox({.height = 12}),
                                                       // A long label takes a second line rather than being cut.
                                                       tk::Text(args.label, {.style = text.bodySmall, .maxLines = 2, .overflow = tk::TextOverflow::ellipsis}),
                                                       tk::SizedBox({.height = 2}),
                                                       tk::Text(args.value, {.style = text.titleLarge.merge({.fontSize = 20, .color = args.color.value_or(r.ink)}),
                                                                             .textAlign = tk::TextAlign::start,
                                                                             .maxLines = 1,
                                                                             .overflow = tk::TextOverflow::ellipsis})}}),
                     .onTap = args.onTap,
                     .padding = tk::EdgeInsetsDirectional{.start = 12, .top = 12, .end = 10, .bottom = 12},
                     .radius = 22});
}

namespace {

// The rows of a StatCard, built inside the turned theme.
class StatRows : public tk::StatelessWidget {
public:
    explicit StatRows(std::vector<StatRow> rows) : tk::StatelessWidget(tk::Key()), rows(std::move(rows)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override {
        const auto& theme = tk::Theme::of(context);
        std::vector<tk::WidgetPtr> children;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Dividers go between rows, not around them: three rows get two, and an empty list
            // gives an empty column.
            if (i > 0) children.push_back(tk::Divider({.height = 1}));
            children.push_back(tk::Padding(
                {.padding = tk::EdgeInsets::symmetric(0, 11),
                 .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                   .children = {tk::Expanded(tk::Text(rows[i].label, {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.onSurfaceVariant})})),
                                                tk::SizedBox({.width = 12}),
                                                tk::Expanded(tk::Text(rows[i].value,
                                                                      {.style = theme.textTheme.titleMedium.merge({.fontSize = 17, .color = theme.colorScheme.onSurface}),
                                                                       .textAlign = tk::TextAlign::end}))}})}));
        }
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(children)});
    }
    std::vector<StatRow> rows;
};

}  // namespace

// The rows are a widget of their own because this context lies above the theme that TurnedCard
// overrides. Styles read here would have the outer theme's colours; StatRows reads them further
// down, where onSurface is already onLoud.
tk::WidgetPtr StatCard::build(tk::BuildContext&) const {
    return TurnedCard({.child = std::make_shared<StatRows>(args.rows), .padding = tk::EdgeInsets::symmetric(20, 8)});
}

// ----------------------------------------------------------- indicators

namespace {

// Three sigmas make 21, and the ring's stroke already stands 2 inside its square, so glowRoom()
// comes to 19.
constexpr double kRingGlowSigma = 7;
constexpr double kRingGap = 2;  // between the ring's stroke and its square

}  // namespace

// The blur reaches three sigmas beyond the stroke.
double RingPainter::glowRoom() { return std::ceil(3 * kRingGlowSigma - kRingGap); }

// Draws the full track, then the blurred glow of the arc, then the arc itself, so that the glow
// lies over the track but under the arc.
void RingPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    // A positive side places the ring in a larger area, centred across and `top` down; otherwise
    // the ring takes the whole area. With a side of 100 in an area 142 wide, the square starts at
    // 21.
    const QRectF square = side > 0 ? QRectF((size.width - side) / 2, top, side, side) : QRectF(0, 0, size.width, size.height);
    const double w = 0.115 * std::min(square.width(), square.height());
    // Half the stroke lies outside its path, so the path moves in by that half plus the gap. A
    // square of 100 gives a stroke of 11.5, an inset of 7.75 and an oval 84.5 across.
    const double inset = w / 2 + kRingGap;
    const QRectF box = square.adjusted(inset, inset, -inset, -inset);
    canvas.drawPath(tk::Path().addOval(box), tk::Paint::stroke(track, w, tk::StrokeCap::round));
    const double f = std::min(fraction, 1.0);
    // Written as a negation so that NaN leaves here too, along with zero and negative values. Then
    // just the track is visible.
    if (!(f > 0)) return;
    tk::Path arcPath;
    // Angles are in radians and the start is a quarter turn back, at the top of the ring. A
    // fraction of 0.25 sweeps a quarter turn clockwise and ends at the right.
    arcPath.arcTo(box, -kPi / 2, 2 * kPi * f, true);
    tk::Paint g = tk::Paint::stroke(atAlpha(glow, 0.35), w, tk::StrokeCap::round);
    g.blurSigma = kRingGlowSigma;
    canvas.drawPath(arcPath, g);
    canvas.drawPath(arcPath, tk::Paint::stroke(arc, w, tk::StrokeCap::round));
}

bool RingPainter::shouldRepaint(const tk::CustomPainter& old) const {
    const auto& o = static_cast<const RingPainter&>(old);
    // Lists each value that paint() uses. A new field must be added here as well, or a change to
    // it would not reach the screen.
    return o.fraction != fraction || o.track != track || o.arc != arc || o.glow != glow || o.side != side || o.top != top;
}

QVariantMap RingPainter::parameters() const {
    return {{QStringLiteral("fraction"), fraction},
            {QStringLiteral("track"), track.argb},
            {QStringLiteral("arc"), arc.argb},
            {QStringLiteral("glow"), glow.argb},
            {QStringLiteral("side"), side},
            {QStringLiteral("top"), top}};
}

// Stacks two layers: the animated ring behind, and in front the value, unit and label, moved in by
// the glow's room. Both place the same square, the painter through side and top, the content
// through its padding.
tk::WidgetPtr Gauge::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    const auto& text = tk::Theme::of(context).textTheme;
    // A missing fraction counts as 0 and shows an empty track; 1.3 is cut to 1, so the ring never
    // passes a full turn.
    const double target = std::clamp(args.fraction.value_or(0.0), 0.0, 1.0);
    const rt::Micros duration = noAnimations(context) ? rt::Micros(0) : MerStyle::of(context).time(rt::milliseconds(1100));
    const double size = args.size;
    const tk::Color arc = args.color.value_or(r.loud);
    const tk::Color track = r.raised, glow = r.vivid;
    // The ring is drawn under the whole gauge, which stands `room` in from the
    // sides and the top: its glow spreads there and over the label below.
    const double room = RingPainter::glowRoom();
    tk::WidgetPtr ring = tk::TweenAnimationBuilder<double>(
        {.tween = {0.0, target},
         .duration = duration,
         .curve = tk::curves::easeOutCubic(),
         .builder = [track, arc, glow, size, room](tk::BuildContext&, const double& f) -> tk::WidgetPtr {
             // Each frame gets a new painter with the current fraction. The other values were
             // captured at build time and stay the same throughout the animation.
             return tk::CustomPaint({.painter = std::make_shared<RingPainter>(f, track, arc, glow, size, room)});
         },
         .key = "gauge-ring"});
    std::vector<tk::WidgetPtr> inside{tk::Text(args.value, {.style = text.headlineSmall.merge({.color = r.ink, .height = 1.1}),
                                                            .textAlign = tk::TextAlign::center,
                                                            .maxLines = 1})};
    if (args.unit) inside.push_back(tk::Text(*args.unit, {.style = text.bodySmall.merge({.height = 1.15}), .textAlign = tk::TextAlign::center, .maxLines = 1}));
    // Holds just the texts. For a size of 100 the padding is 19 on each side, while the ring's
    // inner edge lies 13.5 in, which leaves 5.5 between the ring and the text area.
    tk::WidgetPtr square = tk::SizedBox(
        {.width = size,
         .height = size,
         .child = tk::Stack({.children = {tk::Positioned::fill(tk::Padding(
                                                    {.padding = tk::EdgeInsets::all(0.19 * size),
                                                     .child = tk::Center(tk::Column({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                                                                     .mainAxisSize = tk::MainAxisSize::min,
                                                                                     .children = std::move(inside)}))}))}})});
    tk::WidgetPtr whole = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                      .children = {square,
                                                   tk::SizedBox({.height = 8}),
                                                   tk::SizedBox({.width = size + 4,
                                                                 .child = tk::Text(args.label, {.style = text.bodySmall,
                                                                                                .textAlign = tk::TextAlign::center,
                                                                                                .maxLines = 2,
                                                                                                .overflow = tk::TextOverflow::ellipsis})})}});
    // Wrapped before the glow's room is added, so the margin around the gauge is not part of the
    // tap area.
    if (args.onTap) whole = tk::ShapedInk({.shape = tk::ShapeBorder::circle(), .onTap = args.onTap, .child = whole});
    // The ring fills whatever size the padded content gives the stack, so it takes no part in the
    // layout. The order matters: the content comes second and is drawn on top.
    whole = tk::Stack({.children = {tk::Positioned::fill(ring),
                                    tk::Padding({.padding = tk::EdgeInsets{.left = room, .top = room, .right = room}, .child = whole})}});
    // The texts are joined into one label, such as "Load 42 %", and excludeSemantics below keeps
    // the separate texts from being read out again.
    QString label = args.label + u' ' + args.value;
    if (args.unit) label += u' ' + *args.unit;
    return tk::Semantics({.label = label,
                          .button = args.onTap ? std::optional<bool>(true) : std::nullopt,
                          .excludeSemantics = true,
                          .child = whole});
}

namespace {

// The drop glow of an Orb, drawn in the room around it.
class OrbGlowPainter : public tk::CustomPainter {
public:
    OrbGlowPainter(tk::Color glow, double diameter, double spread, double sigma) : glow(glow), diameter(diameter), spread(spread), sigma(sigma) {}
    void paint(tk::Canvas& c, tk::Size s) const override {
        tk::Paint p = tk::Paint::fill(glow);
        p.blurSigma = sigma;
        // The spread enlarges the circle before it is blurred: an orb of 100 with a spread of 2
        // gives a radius of 52.
        c.drawCircle(s.width / 2, s.height / 2, diameter / 2 + spread, p);
    }
    bool shouldRepaint(const tk::CustomPainter& old) const override {
        const auto& o = static_cast<const OrbGlowPainter&>(old);
        return o.glow != glow || o.diameter != diameter || o.spread != spread || o.sigma != sigma;
    }
    tk::Color glow;
    double diameter, spread, sigma;
};

}  // namespace

// The orb takes up more layout space than its size says: the glow's padding is 0.45 of the size on
// each side, so an orb of 100 occupies 190. The glow is painted behind it around the same centre,
// and the tap area stays the round face.
tk::WidgetPtr Orb::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    const double s = args.size;
    const tk::ShapeBorder circle = tk::ShapeBorder::circle();
    // A blur radius as a Gaussian sigma.
    const double sigma = 0.42 * s * 0.57735 + 0.5;
    const tk::Color glow = atAlpha(r.vivid, r.dark ? 0.55 : 0.4);
    tk::WidgetPtr face = tk::SizedBox({.width = s, .height = s, .child = tk::Center(tk::Icon(args.icon, {.size = 0.4 * s, .color = r.onVivid}))});
    // The light centre of the gradient is off the middle, towards the top and one side, and the
    // rim darkens, more strongly in dark looks. Together this makes the flat circle look like a
    // ball.
    tk::WidgetPtr orb = tk::ShapedBox({.shape = circle,
                                       .gradient = tk::Gradient::radial(tk::Alignment{-0.25, -0.4}, 0.95,
                                                                        {tk::lerpColor(r.vivid, tk::colors::white, 0.45), r.vivid,
                                                                         tk::lerpColor(r.vivid, tk::colors::black, r.dark ? 0.38 : 0.16)},
                                                                        {0, 0.5, 1}),
                                       .child = tk::ShapedInk({.shape = circle, .onTap = args.onTap, .child = face})});
    // The glow needs room around the orb: the renderer draws nothing outside a control.
    return tk::Semantics({.label = args.label,
                          .button = true,
                          .excludeSemantics = true,
                          .child = tk::CustomPaint({.painter = std::make_shared<OrbGlowPainter>(glow, s, 0.02 * s, sigma),
                                                    .child = tk::Padding({.padding = tk::EdgeInsets::all(0.45 * s), .child = orb})})});
}

void DiscPainter::paint(tk::Canvas& c, tk::Size s) const {
    // The area has room for the halo: the disc's own square is 1 / 1.25 of it.
    const double cx = s.width / 2, cy = s.height / 2, R = s.shortestSide() / 2 / 1.25;
    tk::Paint halo;
    const tk::Color haloColor = atAlpha(vivid, dark ? 0.45 : 0.3);
    // Holds its full strength up to 0.35 and then fades to zero alpha, so the halo ends softly.
    halo.gradient = tk::Gradient::radial(tk::Alignment::center(), 0.5, {haloColor, haloColor, atAlpha(vivid, 0)}, {0, 0.35, 1});
    c.drawCircle(cx, cy, 1.25 * R, halo);
    tk::Paint disc;
    disc.gradient = tk::Gradient::linear(tk::Alignment::topCenter(), tk::Alignment::bottomCenter(),
                                         {tk::lerpColor(vivid, tk::colors::white, dark ? 0.12 : 0.25), atAlpha(vivid, dark ? 0.72 : 0.8), atAlpha(vivid, 0.04)},
                                         {0, 0.45, 1});
    c.drawCircle(cx, cy, 0.72 * R, disc);
    tk::Paint rim = tk::Paint::stroke(vivid, 1);
    rim.gradient = tk::Gradient::linear(tk::Alignment::topCenter(), tk::Alignment::bottomCenter(), {atAlpha(vivid, 0.75), atAlpha(vivid, 0.05)});
    c.drawCircle(cx, cy, 0.92 * R, rim);
}

bool DiscPainter::shouldRepaint(const tk::CustomPainter& old) const {
    const auto& o = static_cast<const DiscPainter&>(old);
    return o.vivid != vivid || o.dark != dark;
}

// Asks for 1.25 times the size, the same factor that DiscPainter::paint() divides by. If one
// changes, the other must follow, or the disc no longer has the requested size.
tk::WidgetPtr GlowDisc::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    // The halo reaches beyond the disc's square, and nothing is drawn outside a control.
    return tk::CustomPaint({.painter = std::make_shared<DiscPainter>(r.vivid, r.dark), .width = 1.25 * args.size, .height = 1.25 * args.size});
}

// The fill is the ground colour at 35%, so what lies behind the icon is dimmed but still visible.
// The icon is half the ring's size.
tk::WidgetPtr RingIcon::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    return tk::ShapedBox({.shape = tk::ShapeBorder::circle(tk::BorderSide{r.hair, 1}),
                          .color = atAlpha(r.ground, 0.35),
                          .child = tk::SizedBox({.width = args.size,
                                                 .height = args.size,
                                                 .child = tk::Center(tk::Icon(args.icon, {.size = 0.5 * args.size, .color = args.color.value_or(r.title)}))})});
}

tk::WidgetPtr StepDisc::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    // A finished step shows a check in place of its number. The number ignores the user's text
    // scale because the disc stays 28 across and larger digits could outgrow it.
    tk::WidgetPtr mark;
    if (args.done)
        mark = tk::Icon(merIcon(glyph::check), {.size = 18, .color = r.onVivid});
    else
        mark = tk::NoTextScale(tk::Text(QString::number(args.number),
                                        {.style = tk::Theme::of(context).textTheme.bodySmall.merge({.fontWeight = 600, .color = r.onVivid}),
                                         .textAlign = tk::TextAlign::center}));
    return tk::ShapedBox({.shape = tk::ShapeBorder::circle(), .color = r.vivid, .child = tk::SizedBox({.width = 28, .height = 28, .child = tk::Center(mark)})});
}

// --------------------------------------------------------------- charts

QPointF AreaPainter::point(int i, tk::Size size) const {
    const auto& v = *values;
    const double n = double(v.size());
    const double m = *std::max_element(v.begin(), v.end());
    // Scaled so that the largest value reaches 92% of the height at full progress. For values 2
    // and 4 in an area of 200 by 120, the first point has f = 0.46 and lies at (50, 67.4), the
    // second at (150, 16.8). If no value is positive, f is 0 and the points lie on the base line.
    const double f = m > 0 ? v[std::size_t(i)] / m * 0.92 * progress : 0.0;
    return {size.width / n * (i + 0.5), 8 + (size.height - 10) * (1 - f)};
}

std::optional<int> AreaPainter::markerIndex() const {
    if (!values || values->empty()) return std::nullopt;
    const auto it = std::max_element(values->begin(), values->end());  // the first of equal maxima
    // Without a positive value there is no peak to mark, and the chart shows a flat line with no
    // dot.
    if (!(*it > 0)) return std::nullopt;
    return int(it - values->begin());
}

void AreaPainter::paint(tk::Canvas& c, tk::Size s) const {
    const double w = s.width, h = s.height;
    for (int i = 0; i < 4; ++i) {
        // At a height of 120 the lines fall at 8, about 44.7, about 81.3 and 118. The last is
        // where point() puts a zero, so it gets the full divider colour and the others half its
        // opacity.
        const double y = 8 + (h - 10) * i / 3.0;
        c.drawLine(0, y, w, y, tk::Paint::stroke(i == 3 ? colors.divider : atAlpha(colors.divider, 0.5 * colors.divider.opacity()), 1));
    }
    // Comes after the grid, so a chart without data still shows its lines.
    if (!values || values->empty()) return;
    const int n = int(values->size());
    tk::Path line;
    const QPointF first = point(0, s);
    // Points sit in the middle of their slots, so the curve is led level from the left edge to the
    // first one, and likewise from the last one to the right edge.
    line.moveTo(0, first.y());
    line.lineTo(first.x(), first.y());
    QPointF prev = first;
    for (int i = 1; i < n; ++i) {
        const QPointF p = point(i, s);
        const double mid = (prev.x() + p.x()) / 2;
        // The control points share the middle x and keep the heights of the two ends. The curve is
        // therefore level at each point and never rises or falls beyond the two values it joins.
        line.cubicTo(mid, prev.y(), mid, p.y(), p.x(), p.y());
        prev = p;
    }
    line.lineTo(w, prev.y());
    // Copied before it is closed along the bottom, so that the stroke drawn later follows the
    // curve alone and not the outline of the area.
    tk::Path area = line;
    area.lineTo(w, h).lineTo(0, h).close();
    tk::Paint fill;
    fill.gradient = tk::Gradient::linear(tk::Alignment::topCenter(), tk::Alignment::bottomCenter(),
                                         {atAlpha(colors.vivid, colors.dark ? 0.55 : 0.4), atAlpha(colors.vivid, 0)});
    // Filling the whole rectangle under a clip makes the gradient span the full chart height,
    // whatever the curve's height. The clip is undone before the stroke, which would otherwise
    // lose its upper half.
    c.save();
    c.clipPath(area);
    c.drawRect(QRectF(0, 0, w, h), fill);
    c.restore();
    tk::Paint stroke = tk::Paint::stroke(colors.vivid, 3);
    stroke.join = tk::StrokeJoin::round;
    c.drawPath(line, stroke);
    // Drawn last to lie on top of the line. It uses point() too, so the dot rises with the curve
    // during the animation.
    if (const auto mi = markerIndex()) {
        const QPointF p = point(*mi, s);
        c.drawCircle(p.x(), p.y(), 9, tk::Paint::fill(atAlpha(colors.vivid, 0.3)));
        c.drawCircle(p.x(), p.y(), 5, tk::Paint::fill(colors.loud));
    }
}

bool AreaPainter::shouldRepaint(const tk::CustomPainter& old) const {
    const auto& o = static_cast<const AreaPainter&>(old);
    // `values` is compared by pointer, not by content. The list must therefore not be changed in
    // place once a painter holds it; AreaChart makes a new one for each build.
    return o.progress != progress || o.values != values || !(o.colors == colors);
}

QVariantMap AreaPainter::parameters() const {
    QVariantList v;
    if (values)
        for (double x : *values) v.push_back(x);
    return {{QStringLiteral("values"), v}, {QStringLiteral("progress"), progress}};
}

tk::WidgetPtr AreaChart::build(tk::BuildContext& context) const {
    const LookRoles r = lookRoles(context);
    const bool rtl = tk::Directionality::maybeOf(context) == tk::TextDirection::rtl;
    auto values = std::make_shared<std::vector<double>>(args.values);
    // For right-to-left reading the values are mirrored before drawing, so the painter needs no
    // notion of direction. Of equal peaks the marker takes the first one drawn: 1, 3, 3 becomes 3,
    // 3, 1, and the given list's last value is marked.
    if (rtl) std::reverse(values->begin(), values->end());
    std::shared_ptr<const std::vector<double>> drawn = values;
    // Filled by position, so the order here has to match the fields of Colors.
    const AreaPainter::Colors colors{r.divider, r.vivid, r.loud, r.accent, r.ground, r.ink, r.tile, r.dark};
    const rt::Micros duration = noAnimations(context) ? rt::Micros(0) : MerStyle::of(context).time(rt::seconds(1));
    // The progress runs from 0 to 1 and point() multiplies it into each height, so the curve grows
    // out of the base line. All frames share the one list captured by the builder.
    std::vector<tk::WidgetPtr> column{tk::TweenAnimationBuilder<double>(
        {.tween = {0.0, 1.0},
         .duration = duration,
         .curve = tk::curves::easeOutCubic(),
         .builder = [drawn, colors](tk::BuildContext&, const double& p) -> tk::WidgetPtr {
             return tk::CustomPaint({.painter = std::make_shared<AreaPainter>(drawn, colors, p), .height = 120});
         },
         .key = "area-chart-paint"})};
    if (!args.labels.isEmpty()) {
        column.push_back(tk::SizedBox({.height = 6}));
        std::vector<tk::WidgetPtr> labels;
        const auto& style = tk::Theme::of(context).textTheme.bodySmall;
        // Equal shares of the width put each label under its point, provided there are as many
        // labels as values: the middle of slot i is also where point() places value i.
        for (const QString& l : args.labels)
            labels.push_back(tk::Expanded(tk::Text(l, {.style = style, .textAlign = tk::TextAlign::center, .maxLines = 1, .overflow = tk::TextOverflow::ellipsis})));
        column.push_back(tk::Row({.children = std::move(labels)}));
    }
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(column)});
}

}  // namespace mer
