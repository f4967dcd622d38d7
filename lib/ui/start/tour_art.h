#pragma once
// The four pictures at the top of the welcome tour's pages, drawn from the
// colour roles of the active look: a dial lighting up beside a fault code,
// rising bars, a phone linked to a car, and the car in its garage.
#include "lib/ui/kit/look.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/tk.h"

namespace mer {

// The colour in which the first-start pages paint drawn cars: on a dark look
// its vivid colour taken 72 % toward white, else its title colour taken 30 %
// toward its vivid colour.
tk::Color startCarColour(const MerLook& look);

// A drawn car of `bodyStyle` scaled into `width` x `height` (kept in
// proportion, left to right in every language).
tk::WidgetPtr startCar(const QString& bodyStyle, tk::Color colour, double width, double height);

// The half-circle gauge of the first tour page: 41 ticks from the left end
// (tick 0) over the top (tick 20) to the right end (tick 40); the ticks up to
// 22 x progress are lit in the loud colour.
class TourDialPainter : public tk::CustomPainter {
public:
    static constexpr int kTicks = 41;
    TourDialPainter(tk::Color ink, tk::Color loud, double progress) : ink(ink), loud(loud), progress(progress) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    QVariantMap parameters() const override;

    // Whether tick `i` is lit at this progress.
    bool lit(int i) const { return i <= 22.0 * progress; }
    // The outer radius for a drawing of `size`: the smaller of half the width
    // and the height, less 2.
    static double outerRadius(tk::Size size);

    tk::Color ink, loud;
    double progress;
};

// The pictures of tour pages 0 to 3, each in the shared art frame.
tk::WidgetPtr tourDialArt();
tk::WidgetPtr tourFiguresArt();
tk::WidgetPtr tourLinkedArt();
tk::WidgetPtr tourGarageArt();

}  // namespace mer
