#pragma once
// The drawn side view of a car in a body colour: the fallback picture of the
// home card, the leading picture of the picker's model tiles, the car of the
// start and theme screens. Always laid out left to right, so the car faces
// the same way in every language. Fills the space it is given, scaled to fit
// it both ways and standing on its bottom edge.
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

class MerLook;

// The colour of a drawn car body in a look: a dark look's black taken 72 % of
// the way toward white, else the title colour taken 30 % toward the ground.
quint32 carBody(const MerLook& look);

struct CarArtArgs {
    std::optional<QString> bodyStyle;  // "sedan", "suv", ...; others draw the sedan
    quint32 color = 0xFF9AA3B5;        // the body colour, ARGB
    QString label;                     // for assistive technology; may be empty
    // The space it is given, when the caller knows it: drawn at once at its
    // size, not first at the window's (which a list of tiles pays per tile).
    std::optional<double> width, height;
    tk::Key key;
};

class CarArt : public tk::StatelessWidget {
public:
    explicit CarArt(CarArtArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override;
    CarArtArgs args;
};

}  // namespace mer
