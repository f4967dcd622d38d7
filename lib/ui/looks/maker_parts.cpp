/*
 * Provides the colour sliders, swatches and theme previews for making a theme, and the colour
 * maths behind them. A slider move passes through withHue, withStrength or withBrightness,
 * starting from the colour the widget was built with, and the result goes to the callback. These
 * widgets keep no state, so the caller must rebuild them with the new colour for the thumbs to
 * follow. The previews build theme data from the given theme and put a separate body widget under
 * it, which then reads its colours and shapes from there.
 */
#include "lib/ui/looks/maker_parts.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/look/look.h"
#include "lib/core/records/garage.h"
#include "lib/ui/app/theme.h"
#include "lib/core/carart/car_art.h"
#include "toolkit/pictures/pictures.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/style.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"
#include "toolkit/paint/canvas.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/paint/shapes.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace mer {
namespace {

// The finite test has to come first: std::clamp passes NaN through, as its comparisons are false.
// NaN and both infinities give 0, and 1.3 gives 1.
double unitClamp(double v) { return std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0); }

// Forces full alpha and keeps the other bits: 0x00336699 becomes 0xFF336699.
tk::Color opaqueColour(quint32 c) { return tk::Color(c | 0xFF000000u); }

// The gradient strip under a bar and a thumb in the current colour, laid out
// as the toolkit's slider lays out its track (12 in from each side).
class StripPainter : public tk::CustomPainter {
public:
    StripPainter(std::vector<tk::Color> stops, tk::Color thumb, tk::SliderPaintInfo info)
        : stops(std::move(stops)), thumb(thumb), info(info) {}

    void paint(tk::Canvas& c, tk::Size s) const override {
        const double pad = 12;
        // The lower bound keeps the strip from getting a negative width. A width of 200 gives 12
        // to 188; a width of 20 gives 12 to 12, an empty strip.
        const double x0 = pad, x1 = std::max(pad, s.width - pad);
        const double y = s.height / 2;
        std::vector<tk::Color> colours = stops;
        // The gradient below is fixed from left to right, so in a right-to-left layout the stops
        // themselves are turned round to match the thumb.
        if (info.rtl) std::reverse(colours.begin(), colours.end());  // start to end
        tk::Paint strip;
        strip.gradient = tk::Gradient::linear(tk::Alignment::centerLeft(), tk::Alignment::centerRight(), colours);
        c.drawRRect(QRectF(x0, y - 6, x1 - x0, 12), 6, strip);
        // With a width of 200 and a fraction of 0.25 the thumb sits at 12 + 44 = 56, or at 188 -
        // 44 = 144 from right to left.
        const double at = info.rtl ? x1 - (x1 - x0) * info.fraction : x0 + (x1 - x0) * info.fraction;
        // The order matters: a white disc, its thin dark rim, then the smaller colour disc on top.
        // The white ring of 3 that remains keeps the thumb visible on a strip of the same colour.
        c.drawCircle(at, y, 11, tk::Paint::fill(tk::Color(0xFFFFFFFF)));
        c.drawCircle(at, y, 11, tk::Paint::stroke(tk::Color(0x66000000), 1));
        c.drawCircle(at, y, 8, tk::Paint::fill(thumb));
    }
    bool shouldRepaint(const tk::CustomPainter& old) const override {
        // The cast needs `old` to be a StripPainter as well; it is not checked.
        const auto& o = static_cast<const StripPainter&>(old);
        // Of the slider info only the fraction and the direction are compared, as paint reads
        // nothing else from it.
        return o.stops != stops || o.thumb != thumb || o.info.fraction != info.fraction || o.info.rtl != info.rtl;
    }
    QVariantMap parameters() const override {
        return {{QStringLiteral("fraction"), info.fraction}, {QStringLiteral("thumb"), hexOf(thumb.argb)}};
    }

    std::vector<tk::Color> stops;
    tk::Color thumb;
    tk::SliderPaintInfo info;
};

// One slider row. The stops run from position 0 to position 1, in reading order.
struct Bar {
    QString id;
    QString label;
    double position;
    std::vector<tk::Color> stops;
    // Maps a position from 0 to 1 to a complete colour, not to a single component.
    std::function<quint32(double)> change;
};

tk::WidgetPtr sliderBar(const Bar& bar, quint32 colour, const std::function<void(quint32)>& onChanged) {
    const double pos = unitClamp(bar.position);
    // The slider's closures run after this call has returned, when `bar`, an element of a local
    // list in ColorSliders::build, no longer exists. They therefore hold copies.
    const auto change = bar.change;
    const auto cb = onChanged;
    const auto stops = bar.stops;
    const tk::Color thumb = opaqueColour(colour);
    return tk::Padding(
        {.padding = tk::EdgeInsetsDirectional{.start = 20, .end = 20},
         .child = tk::Row({.children = {
                               tk::SizedBox({.width = 74, .child = tk::Text(bar.label, {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis})}),
                               tk::Expanded(tk::Slider({.value = pos,
                                                        .onChanged = [change, cb](double v) {
                                                            if (cb) cb(change(unitClamp(v)));
                                                        },
                                                        .trackPainter = [stops, thumb](const tk::SliderPaintInfo& info) -> tk::PainterPtr {
                                                            return std::make_shared<StripPainter>(stops, thumb, info);
                                                        },
                                                        .semanticsLabel = bar.label + QLatin1Char(' ') +
                                                                          QString::number(std::lround(pos * 100)) + QLatin1Char('%'),
                                                        .key = QStringLiteral("slider-") + bar.id})),
                           }})});
}

}  // namespace

tk::WidgetPtr wrapRows(std::vector<tk::WidgetPtr> items, double itemWidth, double spacing) {
    return std::make_shared<tk::LayoutBuilder>([items = std::move(items), itemWidth, spacing](tk::BuildContext&, const tk::BoxConstraints& c) {
        // A row of n items takes n * itemWidth + (n - 1) * spacing, so one extra spacing on the
        // available width makes a plain division work. A width of 300 with items of 40 and gaps of
        // 8 gives 308 / 48, so 6 items, which take 280. At least 1 is needed because the loop
        // below steps by this number and would not end with 0. The width must be finite for the
        // conversion to int.
        const int perRow = std::max(1, int((c.maxWidth + spacing) / (itemWidth + spacing)));
        std::vector<tk::WidgetPtr> rows;
        for (std::size_t i = 0; i < items.size(); i += std::size_t(perRow)) {
            // Copied, not moved out of `items`: the builder can run again for another width and
            // needs the full list each time.
            std::vector<tk::WidgetPtr> row(items.begin() + std::ptrdiff_t(i),
                                           items.begin() + std::ptrdiff_t(std::min(items.size(), i + std::size_t(perRow))));
            rows.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start, .spacing = spacing, .children = std::move(row)}));
        }
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .mainAxisSize = tk::MainAxisSize::min, .spacing = spacing,
                           .children = std::move(rows)});
    });
}

// ------------------------------------------------------------------ colour maths

quint32 withHue(quint32 colour, double v) {
    const Hsl c = Hsl::of(colour);
    // Stopping at 359.9 keeps the far end of the slider apart from the start, since 360 is the
    // same hue as 0 and the thumb would jump back. The limits on strength and lightness make the
    // hue visible: a grey, black or white start would otherwise hardly change. A hue move can
    // therefore also alter the other two components.
    return Hsl(unitClamp(v) * 359.9, std::max(c.s, 0.12), std::clamp(c.l, 0.12, 0.92)).argb();
}

quint32 withStrength(quint32 colour, double v) {
    const Hsl c = Hsl::of(colour);
    // The colour travels as plain RGB and is split into hue, strength and lightness again at the
    // next build. A pure grey has no hue to recover, so the strength stops at 0.02 and the hue
    // slider roughly keeps its place.
    return c.at({.s = std::max(unitClamp(v), 0.02)}).argb();
}

quint32 withBrightness(quint32 colour, double v) {
    const Hsl c = Hsl::of(colour);
    // Pure black and pure white carry neither hue nor strength, so the ends are held back: 0 gives
    // 0.06 and 1 gives 0.94.
    return c.at({.l = std::clamp(unitClamp(v), 0.06, 0.94)}).argb();
}

// Answers the dominant colour of the middle of a picture; none when the bytes cannot be decoded or
// the picture is too small to have a middle.
std::optional<quint32> photoColor(const QByteArray& bytes) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) return std::nullopt;
    // A fixed layout of four bytes per pixel, which the offsets and lengths below count on.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width(), h = image.height();
    // Cuts off an eighth at each side, a quarter at the top and a sixth at the bottom. For 800 by
    // 600 that leaves columns 100 to 699 and rows 150 to 499.
    const int x0 = w / 8, x1 = w * 7 / 8;
    const int y0 = h / 4, y1 = h * 5 / 6;
    // Integer division can leave nothing: a picture one pixel wide has x0 = 0 and x1 = 0.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    QByteArray rgba;
    rgba.reserve((x1 - x0) * (y1 - y0) * 4);
    for (int y = y0; y < y1; ++y) {
        // Copied row by row, because the wanted columns are not contiguous in the image;
        // dominantColor gets them as one packed block.
        const auto* line = reinterpret_cast<const char*>(image.constScanLine(y));
        rgba.append(line + x0 * 4, (x1 - x0) * 4);
    }
    return dominantColor(rgba);
}

// The facade is held by reference across the wait, so it must outlive the task. No current car, no
// photo, no bytes and an unreadable picture all give none, and the caller cannot tell them apart.
rt::Task<std::optional<quint32>> carPhotoColor(GarageFacade& app) {
    const auto vehicle = app.currentVehicle();
    if (!vehicle || !vehicle->photoSha) co_return std::nullopt;
    const std::optional<QByteArray> bytes = co_await app.vehiclePhoto(*vehicle);
    if (!bytes) co_return std::nullopt;
    co_return photoColor(*bytes);
}

// ------------------------------------------------------------------ sliders

tk::WidgetPtr ColorSliders::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    // The sliders work on the opaque colour, and this value is what each bar's change function
    // captures as its starting point.
    const quint32 colour = args.colour | 0xFF000000u;
    const Hsl c = Hsl::of(colour);
    std::vector<tk::Color> hues;
    // Seven stops 60 degrees apart; the last, 360, wraps to 0, so the strip ends in the hue it
    // began with. Strength and lightness are fixed here, so this strip looks the same for every
    // colour.
    for (int k = 0; k <= 6; ++k) hues.push_back(Hsl(std::fmod(k * 60.0, 360.0), 0.7, 0.6).argb());
    // The strength and lightness strips are made from the current colour and so follow it.
    // Lightness needs its middle stop, because a straight blend from dark to pale would miss the
    // full colour in between.
    const std::vector<Bar> bars = {
        {QStringLiteral("hue"), l.themeMakerHue(), c.h / 360.0, hues, [colour](double v) { return withHue(colour, v); }},
        {QStringLiteral("sat"), l.themeMakerSat(), c.s,
         {c.at({.s = 0.0}).argb(), c.at({.s = 1.0}).argb()},
         [colour](double v) { return withStrength(colour, v); }},
        {QStringLiteral("light"), l.themeMakerLight(), c.l,
         {c.at({.l = 0.08}).argb(), c.at({.l = 0.5}).argb(), c.at({.l = 0.94}).argb()},
         [colour](double v) { return withBrightness(colour, v); }},
    };
    std::vector<tk::WidgetPtr> rows;
    for (const Bar& bar : bars) rows.push_back(sliderBar(bar, colour, args.onChanged));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = rows});
}

// ------------------------------------------------------------------ swatches

tk::WidgetPtr Swatches::build(tk::BuildContext& context) const {
    const auto& scheme = tk::Theme::of(context).colorScheme;
    std::vector<tk::WidgetPtr> circles;
    for (const quint32 colour : kMakerSwatches) {
        // Compares all 32 bits, alpha included, so the same colour with another alpha is not
        // marked as selected.
        const bool selected = args.selected == colour;
        const QString hex = hexOf(colour);
        const auto pick = args.onPick;
        const tk::BorderSide ring = selected ? tk::BorderSide{scheme.onSurface, 3} : tk::BorderSide{scheme.outlineVariant, 1};
        // The child's own semantics are left out, so a screen reader gets one button labelled with
        // the hex text. The same text ends the key, which keeps the keys distinct as long as the
        // swatches differ.
        circles.push_back(tk::Semantics(
            {.label = hex,
             .button = true,
             .selected = selected,
             .excludeSemantics = true,
             .child = tk::GestureDetector({.onTap = [pick, colour] {
                                               if (pick) pick(colour);
                                           },
                                           .child = tk::Container({.decoration = tk::BoxDecoration{.color = tk::Color(colour),
                                                                                                   .border = ring,
                                                                                                   .shape = tk::BoxShape::circle},
                                                                   .width = 40,
                                                                   .height = 40})}),
             .key = args.keyPrefix + QLatin1Char('-') + hex}));
    }
    // The 40 must match the circles' width above, as wrapRows counts items per row by it and does
    // not measure them.
    return wrapRows(std::move(circles), 40, 8);
}

// ------------------------------------------------------------------ stage

namespace {

// The sample card of a theme. It reads its look and style from the context, so it must stand below
// the Theme that ThemeStage sets; `dark` only goes into the key.
class StageBody : public tk::StatelessWidget {
public:
    StageBody(ThemeDef theme, bool dark, std::optional<QString> bodyStyle)
        : tk::StatelessWidget(tk::Key{}), theme(std::move(theme)), dark(dark), bodyStyle(std::move(bodyStyle)) {}

    tk::WidgetPtr build(tk::BuildContext& context) const override {
        const auto& l = L10nX::l(context);
        const MerLook look = MerLook::of(context);
        const MerStyle style = MerStyle::of(context);
        const auto& text = tk::Theme::of(context).textTheme;
        const auto ar = theme.names.resolve(u"ar");
        // The lookup also answers which language it found, and a name in another language is not
        // used. A missing, foreign or blank name gives way to the general label.
        const QString name = ar && ar->first == u"ar" && !ar->second.trimmed().isEmpty() ? ar->second : l.themeMakerName();

        // The children are painted in order: the pattern, the glow disc over it and the car on
        // top.
        tk::WidgetPtr strip = tk::SizedBox(
            {.height = 92,
             .child = tk::Stack({.children = {
                                     tk::Positioned({.left = 0, .top = 0, .right = 0, .bottom = 0,
                                                     .child = ThemePattern({.color = look.accent().withAlpha(41), .child = tk::SizedBox({})})}),
                                     tk::Center(GlowDisc({.size = 88})),
                                     tk::Positioned({.left = 6, .top = 34, .right = 6, .bottom = 2, .child = carDrawing(l.dashCarDrawing(), look)}),
                                 }})});
        // The pill is given the same 40 as the box inside it, since its outline is worked out from
        // the height.
        tk::WidgetPtr row = tk::Row({.spacing = 8,
                                     .children = {
                                         tk::Expanded(tk::ShapedBox({.shape = style.box(16),
                                                                     .color = look.tile(),
                                                                     .padding = tk::EdgeInsets::symmetric(10, 10),
                                                                     .child = tk::Text(l.themeMakerSample(),
                                                                                       {.style = text.bodySmall.merge({.color = look.ink()}),
                                                                                        .maxLines = 1,
                                                                                        .overflow = tk::TextOverflow::ellipsis})})),
                                         tk::ShapedBox({.shape = style.pill(40),
                                                        .color = look.loud(),
                                                        .child = tk::SizedBox({.height = 40,
                                                                               .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(14, 0),
                                                                                                     .child = tk::Center(tk::Text(
                                                                                                         l.themeMakerSampleButton(),
                                                                                                         {.style = text.labelLarge.merge({.color = look.onLoud()}),
                                                                                                          .maxLines = 1}))})})}),
                                     }});
        // Clipping cuts the ground, the pattern and the glow to the card's outline, which would
        // otherwise run over its corners.
        return tk::ShapedBox(
            {.shape = style.box(24, tk::BorderSide{look.hair(), 1}),
             .color = look.ground(),
             .clip = true,
             .child = Ground({.child = tk::Padding({.padding = tk::EdgeInsets::all(12),
                                                    .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                                         .spacing = 8,
                                                                         .children = {
                                                                             tk::Text(name, {.style = text.titleSmall.merge({.color = look.title()}),
                                                                                             .maxLines = 1,
                                                                                             .overflow = tk::TextOverflow::ellipsis}),
                                                                             strip,
                                                                             row,
                                                                         }})})}),
             .key = QStringLiteral("stage-") + (dark ? QStringLiteral("dark") : QStringLiteral("light"))});
    }

    // The car of the body style in the look's body colour, as large as the
    // area allows (the drawing is 5 by 2), on its bottom edge.
    tk::WidgetPtr carDrawing(const QString& label, const MerLook& look) const {
        // Made once per build, outside the layout builder, so that a change of size only computes
        // new measures.
        const QString svg = carArtSvg(bodyStyle, carBody(look));
        return std::make_shared<tk::LayoutBuilder>([svg, label](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            // The limit is whichever side runs out first. On the stage the height left is 92 - 34
            // - 2 = 56, which allows a width of 140; with only 120 available the car is 120 by 48.
            const double w = std::max(0.0, std::min(c.maxWidth, c.maxHeight * 2.5));
            return tk::Directionality(
                {.textDirection = tk::TextDirection::ltr,
                 .child = tk::Align({.alignment = tk::Alignment::bottomCenter(),
                                     .child = tk::SvgPicture::string(svg, {.width = w, .height = w / 2.5, .semanticLabel = label})})});
        });
    }

    ThemeDef theme;
    bool dark;
    std::optional<QString> bodyStyle;
};

class PreviewBody : public tk::StatelessWidget {
public:
    explicit PreviewBody(QString pattern) : tk::StatelessWidget(tk::Key{}), pattern(std::move(pattern)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override {
        const MerLook look = MerLook::of(context);
        const MerStyle style = MerStyle::of(context);
        // A tile of 84 by 62 that shows the style at a glance: the outline from box, the
        // background pattern, and a small bar shaped by pill. The gradient fades out completely
        // towards the bottom end, where the plain ground shows.
        return tk::ShapedBox(
            {.shape = style.box(18, tk::BorderSide{look.hair(), 1}),
             .color = look.ground(),
             .gradient = tk::Gradient::linear(tk::Alignment::topStart(), tk::Alignment::bottomEnd(),
                                              {look.vivid().withAlpha(110), look.ground().withAlpha(0)}),
             .clip = true,
             .child = tk::SizedBox(
                 {.width = 84,
                  .height = 62,
                  .child = tk::Stack({.children = {
                                          tk::Positioned({.left = 0, .top = 0, .right = 0, .bottom = 0,
                                                          .child = ThemePattern({.color = look.accent().withAlpha(60), .child = tk::SizedBox({})})}),
                                          tk::Positioned({.bottom = 10, .start = 10,
                                                          .child = tk::ShapedBox({.shape = style.pill(14),
                                                                                  .color = look.loud(),
                                                                                  .child = tk::SizedBox({.width = 34, .height = 14})})}),
                                      }})})});
    }
    QString pattern;
};

}  // namespace

tk::WidgetPtr ThemeStage::build(tk::BuildContext& /*context*/) const {
    const ThemePalette& palette = args.dark ? args.theme.dark : args.theme.light;
    // Built from the theme passed in, with its own shape, pattern and motion, so the stage does
    // not depend on the theme the app is running.
    tk::ThemeData data = buildTheme(palette, args.dark ? tk::Brightness::dark : tk::Brightness::light, MerStyle::from(args.theme),
                                    args.theme.highContrast);
    // The body has to be a widget of its own: the context of this build lies above the new Theme,
    // and a look read from it would be that of the surrounding theme.
    return tk::Theme({.data = std::move(data), .child = std::make_shared<StageBody>(args.theme, args.dark, args.bodyStyle)});
}

tk::WidgetPtr StylePreview::build(tk::BuildContext& context) const {
    // Takes the brightness of the surrounding theme, unlike ThemeStage, which is told which of the
    // two to show.
    const bool dark = tk::Theme::of(context).brightness() == tk::Brightness::dark;
    tk::ThemeData data = buildTheme(dark ? args.theme.dark : args.theme.light, dark ? tk::Brightness::dark : tk::Brightness::light,
                                    MerStyle::from(args.theme), args.theme.highContrast);
    // The preview is hidden from screen readers, so the control around it has to carry the label.
    return tk::Semantics({.excludeSemantics = true,
                          .child = tk::Theme({.data = std::move(data), .child = std::make_shared<PreviewBody>(args.theme.pattern)})});
}

}  // namespace mer
