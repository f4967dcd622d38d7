#include "lib/ui/kit/car_art.h"

#include "lib/core/carart/car_art.h"
#include "toolkit/pictures/pictures.h"

namespace mer {

tk::WidgetPtr CarArt::build(tk::BuildContext& /*ctx*/) const {
    return tk::Directionality(
        {.textDirection = tk::TextDirection::ltr,
         .child = tk::Align({.alignment = tk::Alignment::bottomCenter(),
                             .child = tk::SvgPicture::string(carArtSvg(args.bodyStyle, args.color),
                                                             {.fit = tk::BoxFit::contain, .semanticLabel = args.label})})});
}

}  // namespace mer
