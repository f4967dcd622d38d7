/*
 * Draws the first-start cars and the tour's four pictures, sized from the room the parent gives.
 * Each tour picture is a small private widget wrapped in one common frame, which passes it the
 * space left inside the margin. The picture measures that space in a layout builder and derives
 * its sizes from it. The dial and the bars are also driven by a growth value that ends at the full
 * picture, and the dial hands that value to a custom painter. Drawn cars go through one helper
 * that fixes their proportion and direction.
 */
#include "lib/ui/start/tour_art.h"

#include "lib/core/carart/car_art.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/style.h"
#include "toolkit/controls/layout.h"
#include "toolkit/pictures/pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mer {

namespace {

// Mixes two colours channel by channel, alpha included: t = 0 gives `from`, t = 1 gives `to`. A
// channel going from 100 to 200 at t = 0.30 becomes 130.
tk::Color toward(tk::Color from, tk::Color to, double t) {
    // Rounds to the nearest step. The clamp matters for the packing below: a value outside 0 to
    // 255 would spill into the neighbouring channel's bits.
    auto mix = [t](int a, int b) { return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255); };
    // Packed as ARGB, with alpha in the top byte and blue in the lowest.
    return tk::Color((std::uint32_t(mix(from.alpha(), to.alpha())) << 24) | (std::uint32_t(mix(from.red(), to.red())) << 16) |
                     (std::uint32_t(mix(from.green(), to.green())) << 8) | std::uint32_t(mix(from.blue(), to.blue())));
}

// The frame shared by the four pictures: the theme's pattern in the accent
// colour at 12 %, a glow disc 0.96 times the smaller side, and the picture
// with a margin of 14.
class ArtPanel : public tk::StatelessWidget {
public:
    explicit ArtPanel(tk::WidgetPtr child) : child(std::move(child)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const MerLook look = MerLook::of(ctx);
        // A local copy of the pointer, so that the builder captures the picture and not `this`.
        auto picture = child;
        return tk::LayoutBuilder([look, picture](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            // Divided by 1.25 so that the halo, not the bare disc, reaches 0.96 of the smaller
            // side. In a box of 300 x 200 the disc is 153.6 and its halo 192.
            const double disc = 0.96 * std::min(c.maxWidth, c.maxHeight) / 1.25;  // the disc draws its halo around it
            // Children are painted in order: pattern at the back, then the glow, then the picture
            // on top.
            return tk::Stack({.alignment = tk::Alignment::center(),
                              .fit = tk::StackFit::expand,
                              .children = {ThemePattern({.color = look.accent().withOpacity(0.12)}),
                                           tk::Center(GlowDisc({.size = std::max(0.0, disc)})),
                                           tk::Padding({.padding = tk::EdgeInsets::all(14), .child = picture})}});
        });
    }
    tk::WidgetPtr child;
};

// The gauge with the fault code inside its arc. Grow supplies p, which becomes the painter's
// progress, so the ticks light up one after another while the code stands from the first frame.
class DialArt : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const MerLook look = MerLook::of(ctx);
        const tk::TextStyle code = tk::Theme::of(ctx).textTheme.displaySmall.merge({.fontWeight = 600, .color = look.loud()});
        return tk::LayoutBuilder([look, code](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            // The largest box of 1.9 to 1 that fits. With 400 x 150 available the height decides:
            // w = 285 and h = 150. With 190 x 150 the width does: w = 190 and h = 100.
            const double w = std::max(0.0, std::min(c.maxWidth, c.maxHeight * 1.9));
            const double h = w / 1.9;
            return tk::Center(tk::SizedBox(
                {.width = w,
                 .height = h,
                 .child = Grow({.animationKey = QStringLiteral("dial"),
                                .builder = [look, code, w, h](tk::BuildContext&, double p) -> tk::WidgetPtr {
                                    return tk::Stack(
                                        {.fit = tk::StackFit::expand,
                                         .children = {tk::CustomPaint({.painter = std::make_shared<TourDialPainter>(look.ink(), look.loud(), p),
                                                                       .width = w,
                                                                       .height = h,
                                                                       .key = "tour-dial"}),
                                                      tk::Align({.alignment = tk::Alignment{0, 0.75},
                                                                 .child = tk::Text(QStringLiteral("P0301"),
                                                                                   {.style = code,
                                                                                    .textDirection = tk::TextDirection::ltr})})}});
                                }})}));
        });
    }
};

// Six bars that rise together from a common bottom edge. The row aligns its children at the end of
// the cross axis, so a growing height extends a bar upward.
class FiguresArt : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const MerLook look = MerLook::of(ctx);
        return tk::LayoutBuilder([look](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            const double h = c.maxHeight;
            return Grow({.animationKey = QStringLiteral("bars"),
                         .builder = [look, h](tk::BuildContext&, double p) -> tk::WidgetPtr {
                             // Final heights as shares of the available height. The loop below
                             // runs to a literal 6, so adding or removing a bar means changing
                             // both.
                             static constexpr double kHeights[] = {0.45, 0.7, 0.5, 0.95, 0.62, 0.8};
                             std::vector<tk::WidgetPtr> bars;
                             for (int i = 0; i < 6; ++i) {
                                 // Flexible lets the bars become narrower than 34 when the row is
                                 // tight. Bar 3, the tallest, is the one in the loud colour. With
                                 // h = 200 and p = 0.5 it stands at 0.95 * 200 * 0.5 = 95.
                                 bars.push_back(tk::Flexible(
                                     {.child = tk::Padding(
                                          {.padding = tk::EdgeInsets::symmetric(6, 0),
                                           .child = tk::ConstrainedBox(
                                               {.maxWidth = 34,
                                                .child = tk::ShapedBox(
                                                    {.shape = tk::ShapeBorder::rounded(17, tk::BorderSide{look.accent().withOpacity(0.25), 1}),
                                                     .color = i == 3 ? look.loud() : look.raised(),
                                                     .child = tk::SizedBox({.width = 34,
                                                                            .height = kHeights[i] * h * p,
                                                                            .key = QStringLiteral("tour-bar-%1").arg(i)})})})})}));
                             }
                             // Fixed left to right, so the highlighted bar keeps its place in
                             // right-to-left languages.
                             return tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                             .crossAxisAlignment = tk::CrossAxisAlignment::end,
                                             .textDirection = tk::TextDirection::ltr,
                                             .children = std::move(bars)});
                         }});
        });
    }
};

class LinkedArt : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const MerLook look = MerLook::of(ctx);
        return tk::LayoutBuilder([look](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            // The row's own size: a phone glyph 84 square, three dots of 10
            // with 4 around each, and the car 190 x 84.
            const double natural = 84 + 3 * 18 + 190;
            // One factor scales every part, so the row keeps its proportions. The natural width is
            // 328: with 246 x 100 available, the width gives 0.75 and the height about 1.19, so s
            // = 0.75 and the phone is 63 square. The upper limit of 1 keeps the row from growing
            // past its natural size.
            const double s = std::clamp(std::min(c.maxWidth / natural, c.maxHeight / 84), 0.0, 1.0);
            std::vector<tk::WidgetPtr> row{tk::Icon(merIcon(glyph::phone_iphone), {.size = 84 * s, .color = look.loud()})};
            // The number of dots, their size and their padding are all counted in `natural`; a
            // change here has to be made there too, or the row no longer fits its box.
            for (int i = 0; i < 3; ++i) {
                row.push_back(tk::Padding({.padding = tk::EdgeInsets::all(4 * s),
                                           .child = tk::ShapedBox({.shape = tk::ShapeBorder::circle(),
                                                                   .color = look.loud(),
                                                                   .child = tk::SizedBox({.width = 10 * s, .height = 10 * s})})}));
            }
            row.push_back(startCar(QStringLiteral("suv"), startCarColour(look), 190 * s, 84 * s));
            return tk::Center(tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                       .mainAxisSize = tk::MainAxisSize::min,
                                       .textDirection = tk::TextDirection::ltr,
                                       .children = std::move(row)}));
        });
    }
};

class GarageArt : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const MerLook look = MerLook::of(ctx);
        return tk::LayoutBuilder([look](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            // The same 40 is left free by the padding below. Taking it off the height keeps the
            // car inside what remains, and the lower bound of 0 covers a box shorter than the
            // padding.
            const double h = std::max(0.0, c.maxHeight - 40);
            // In a box of 300 x 240 the car gets 300 x 200, is drawn 300 x 120, and sits at the
            // top of that space, 40 below the box's edge.
            return tk::Padding({.padding = tk::EdgeInsets{.top = 40},
                                .child = tk::Align({.alignment = tk::Alignment::topCenter(),
                                                    .child = startCar(QStringLiteral("sedan"), startCarColour(look), c.maxWidth, h)})});
        });
    }
};

}  // namespace

tk::WidgetPtr startCar(const QString& bodyStyle, tk::Color colour, double width, double height) {
    // Scaled into the box whatever room the parent leaves around it.
    const double w = std::max(0.0, std::min(width, height * 2.5));
    return tk::Directionality({.textDirection = tk::TextDirection::ltr,
                               .child = tk::SvgPicture::string(carArtSvg(bodyStyle, colour.argb),
                                                               {.width = w, .height = w / 2.5, .fit = tk::BoxFit::contain})});
}

tk::Color startCarColour(const MerLook& look) {
    if (look.dark()) return toward(look.vivid(), tk::colors::white, 0.72);
    return toward(look.title(), look.vivid(), 0.30);
}

// The 2 leaves room for half of the widest stroke, which is 4, so the round ends of the long ticks
// stay inside the drawing. A size of 285 x 150 gives 140.5.
double TourDialPainter::outerRadius(tk::Size size) { return std::min(size.width / 2, size.height) - 2; }

void TourDialPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    const double r = outerRadius(size);
    // A box too small for the margin gives a radius of zero or less, and nothing is drawn.
    if (r <= 0) return;
    const double cx = size.width / 2;
    const double cy = size.height;  // the centre sits on the bottom edge; y grows upward from it
    for (int i = 0; i < kTicks; ++i) {
        // Ticks 0, 10, 20, 30 and 40 are longer and thicker. Ticks grow inward from the outer
        // radius, so both kinds end on the same arc.
        const bool major = i % 10 == 0;
        const double len = major ? 18 : 11;
        // Runs from pi at tick 0 down to 0 at tick 40, in steps of 4.5 degrees. Tick 10 lies at
        // 135 degrees, on the upper left.
        const double angle = (1.0 - i / 40.0) * std::numbers::pi;
        const double c = std::cos(angle), s = std::sin(angle);
        // Tick 0 is lit even at progress 0. At 0.5 the limit is 11, so ticks 0 to 11 are lit; at 1
        // the light stops at 22, just past the top.
        const tk::Color colour = lit(i) ? loud : ink.withOpacity(0.25);
        canvas.drawLine(cx + (r - len) * c, cy - (r - len) * s, cx + r * c, cy - r * s,
                        tk::Paint::stroke(colour, major ? 4 : 2.5, tk::StrokeCap::round));
    }
}

bool TourDialPainter::shouldRepaint(const tk::CustomPainter& old) const {
    const auto& o = static_cast<const TourDialPainter&>(old);
    // These three values decide everything paint() draws besides the size, so a new field that
    // affects the drawing belongs in this comparison. The cast relies on the old painter being of
    // the same class.
    return o.progress != progress || o.ink != ink || o.loud != loud;
}

QVariantMap TourDialPainter::parameters() const {
    // Exposes the same three inputs by name, the colours as their packed ARGB numbers.
    return {{QStringLiteral("progress"), progress},
            {QStringLiteral("ink"), QVariant::fromValue(ink.argb)},
            {QStringLiteral("loud"), QVariant::fromValue(loud.argb)}};
}

// The frame's margin of 14 on each side comes off first, so for a panel of 320 x 200 the picture
// inside lays itself out in 292 x 172.
tk::WidgetPtr tourDialArt() { return ArtPanel(DialArt()); }
tk::WidgetPtr tourFiguresArt() { return ArtPanel(FiguresArt()); }
tk::WidgetPtr tourLinkedArt() { return ArtPanel(LinkedArt()); }
tk::WidgetPtr tourGarageArt() { return ArtPanel(GarageArt()); }

}  // namespace mer
