#include "lib/ui/kit/car_art.h"

#include "lib/core/carart/car_art.h"
#include "lib/ui/kit/look.h"
#include "toolkit/pictures/pictures.h"

namespace mer {

quint32 carBody(const MerLook& look) {
    if (look.ground() == tk::Color(0xFF000000u)) return carArtMix(0xFF000000u, 0xFFFFFFFFu, 0.72);
    return carArtMix(look.title().argb, look.ground().argb, 0.30);
}

tk::WidgetPtr CarArt::build(tk::BuildContext& /*ctx*/) const {
    return tk::Directionality(
        {.textDirection = tk::TextDirection::ltr,
         .child = tk::Align({.alignment = tk::Alignment::bottomCenter(),
                             .child = tk::SvgPicture::string(carArtSvg(args.bodyStyle, args.color),
                                                             {.fit = tk::BoxFit::contain, .semanticLabel = args.label})})});
}

}  // namespace mer
