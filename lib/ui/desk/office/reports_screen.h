#pragma once
// The workshop's figures for a span of days, one block per currency, what is
// owed each way, and the bills or money movements exported as CSV files; and
// the two figure controls of the reports (a share bar and a chart of days).
#include "lib/core/desk/office_more.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/tk.h"

#include <QPainterPath>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace mer {

class ReportsScreen : public tk::StatefulWidget {
public:
    explicit ReportsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// A bar 10 high split at `percent` (clamped to 0..100): the accent part at the
// reading start, the rest in the second accent at half opacity.
class ShareBar : public tk::StatelessWidget {
public:
    explicit ShareBar(qint64 percent, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), percent(percent) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    // The first part's share, 0 to 100.
    static qint64 clamped(qint64 percent);
    qint64 percent;
};

// A chart 90 high of one bar per day on a common scale (the largest total,
// at least 1); every bar at least 3% high; each with a tooltip of the day and
// its total in `currency`. The chart is one painted view however many days
// it shows (a year is 365 bars); its semantics label lists every day's tip.
class DayBars : public tk::StatelessWidget {
public:
    DayBars(std::vector<ReportDay> days, QString currency, tk::Key key = {})
        : tk::StatelessWidget(std::move(key)), days(std::move(days)), currency(std::move(currency)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    // Each bar's height as a share of the chart's, in the order given.
    static std::vector<double> heights(const std::vector<ReportDay>& days);
    // Each day's tip: the day and its total.
    static std::vector<QString> tips(const std::vector<ReportDay>& days, const QString& currency);
    std::vector<ReportDay> days;
    QString currency;
};

// The drawing of DayBars: the days side by side from the reading start, each
// in a column of equal width (bars 1 px in from either side of it where it is
// 4 px or wider), rounded at the top. The tooltip at a point is the tip of
// the day whose column it falls in.
class DayBarsPainter : public tk::CustomPainter {
public:
    DayBarsPainter(std::vector<double> heights, std::vector<QString> tips, tk::Color colour, bool rtl)
        : heights(std::move(heights)), tips(std::move(tips)), colour(colour), rtl(rtl) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    QString tooltipAt(tk::Size size, double x, double y) const override;
    // The column of day `i` across a chart `width` wide, in whole pixels:
    // [left, right).
    std::pair<int, int> column(std::size_t i, double width) const;
    // Every bar of a chart of `size`, as one outline.
    QPainterPath outline(tk::Size size) const;
    std::vector<double> heights;
    std::vector<QString> tips;
    tk::Color colour;
    bool rtl;

private:
    // The outline of the size last painted.
    struct Drawn {
        tk::Size size;
        QPainterPath bars;
    };
    mutable std::shared_ptr<const Drawn> drawn_;
};

}  // namespace mer
