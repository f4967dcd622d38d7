#pragma once
// What the current car is expected to cost over the next twelve months:
// services, papers to renew and fuel or charging, with where each amount
// comes from.
#include "toolkit/paint/custom_paint.h"
#include "toolkit/tk.h"

#include <QRectF>
#include <cstddef>
#include <optional>
#include <vector>

namespace mer {

class YearPlanScreen : public tk::StatelessWidget {
public:
    explicit YearPlanScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// The drawing of the plan's month bars, one painted view: the months side by
// side from the reading start in columns of equal width 4 apart, each bar
// standing on the base at its share of the height, rounded by 4; the peak
// month in the full colour, the others at 45% of it.
class YearBarsPainter : public tk::CustomPainter {
public:
    static constexpr double kGap = 4, kRadius = 4;
    YearBarsPainter(std::vector<double> shares, std::optional<std::size_t> peak, tk::Color colour, bool rtl)
        : shares(std::move(shares)), peak(peak), colour(colour), rtl(rtl) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    // Month `i`'s bar in a chart of `size` (empty past the last month).
    QRectF bar(std::size_t i, tk::Size size) const;
    // Month `i`'s colour.
    tk::Color colourOf(std::size_t i) const;
    std::vector<double> shares;  // each month's bar over the chart's height, 0 to 1
    std::optional<std::size_t> peak;
    tk::Color colour;
    bool rtl;
};

}  // namespace mer
