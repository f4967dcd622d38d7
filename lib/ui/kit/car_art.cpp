/*
 * Draws a car as an SVG picture sized by one scale factor from the space available, and mixes a
 * body colour out of the current look. A width and height given by the caller go straight into the
 * same sizing lambda that otherwise waits for the layout's constraints.
 */
#include "lib/ui/kit/car_art.h"

#include "lib/core/carart/car_art.h"
#include "lib/ui/kit/look.h"
#include "toolkit/controls/layout.h"
#include "toolkit/pictures/pictures.h"

#include <algorithm>

namespace mer {

quint32 carBody(const MerLook& look) {
    if (look.ground() == tk::Color(0xFF000000u)) return carArtMix(0xFF000000u, 0xFFFFFFFFu, 0.72);
    return carArtMix(look.title().argb, look.ground().argb, 0.30);
}

tk::WidgetPtr CarArt::build(tk::BuildContext& /*ctx*/) const {
    // The drawing is scaled to fit the space it is given (both ways) and
    // stands on its bottom edge.
    const QString svg = carArtSvg(args.bodyStyle, args.color);
    const QString label = args.label;
    const auto fitted = [svg, label](const tk::BoxConstraints& c) -> tk::WidgetPtr {
        constexpr double kWidth = 400, kHeight = 160;
        const bool boundedHeight = c.maxHeight > 0 && c.maxHeight < 1e6;
        // With 200 by 100 to fill, the scale is min(200/400, 100/160) = 0.5, so the picture is 200
        // by 80. A maximum width of zero falls back to scale 1, and a height of 1e6 or more counts
        // as unbounded and sets no limit.
        double scale = c.maxWidth > 0 ? c.maxWidth / kWidth : 1;
        if (boundedHeight) scale = std::min(scale, c.maxHeight / kHeight);
        return tk::Align({.alignment = tk::Alignment::bottomCenter(),
                          .child = tk::SvgPicture::string(svg, {.width = kWidth * scale,
                                                                .height = kHeight * scale,
                                                                .fit = tk::BoxFit::contain,
                                                                .semanticLabel = label})});
    };
    // Both sizes are needed: one alone is ignored and the layout decides.
    if (args.width && args.height)
        return tk::Directionality({.textDirection = tk::TextDirection::ltr,
                                   .child = tk::SizedBox({.width = *args.width, .height = *args.height, .child = fitted({*args.width, *args.height})})});
    return tk::Directionality({.textDirection = tk::TextDirection::ltr,
                               .child = tk::LayoutBuilder([fitted](tk::BuildContext&, const tk::BoxConstraints& c) { return fitted(c); })});
}

}  // namespace mer
