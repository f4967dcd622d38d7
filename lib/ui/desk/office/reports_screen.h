#pragma once
// The workshop's figures for a span of days, one block per currency, what is
// owed each way, and the bills or money movements exported as CSV files; and
// the two figure controls of the reports (a share bar and a chart of days).
#include "lib/core/desk/office_more.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/tk.h"

#include <QImage>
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

class DayBarsPainter;

// What a chart of days shows, worked out once for a report's days, the first
// time it is asked for (on any one thread: a long span's on a worker): each
// bar's height, each day's tip and the label that lists them. The chart
// keeps its painter (and with it the picture drawn; on the window's thread
// only) while the colour and the direction stay, so a chart built again, or
// scrolled out of a list and back, draws nothing anew.
class DayChart {
public:
    DayChart(std::vector<ReportDay> days, QString currency) : days_(std::move(days)), currency_(std::move(currency)) {}
    // Every day's tip, a line each.
    const QString& label() const;
    // The painter of the chart in `colour`, read in the direction `rtl` gives.
    std::shared_ptr<DayBarsPainter> painter(tk::Color colour, bool rtl) const;

private:
    struct Figures {
        std::vector<double> heights;
        std::vector<QString> tips;
        QString label;
    };
    const Figures& figures() const;
    std::vector<ReportDay> days_;
    QString currency_;
    mutable std::shared_ptr<const Figures> figures_;
    mutable std::shared_ptr<DayBarsPainter> painter_;
};

// A chart 90 high of one bar per day on a common scale (the largest total,
// at least 1); every bar at least 3% high; each with a tooltip of the day and
// its total in `currency`. The chart is one painted view however many days
// it shows (a year is 365 bars); its semantics label lists every day's tip.
class DayBars : public tk::StatelessWidget {
public:
    DayBars(std::vector<ReportDay> days, QString currency, tk::Key key = {})
        : DayBars(std::make_shared<const DayChart>(std::move(days), std::move(currency)), std::move(key)) {}
    // A chart worked out before (once per report).
    explicit DayBars(std::shared_ptr<const DayChart> chart, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), chart(std::move(chart)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    // Each bar's height as a share of the chart's, in the order given.
    static std::vector<double> heights(const std::vector<ReportDay>& days);
    // Each day's tip: the day and its total.
    static std::vector<QString> tips(const std::vector<ReportDay>& days, const QString& currency);
    std::shared_ptr<const DayChart> chart;
};

// The drawing of DayBars: the days side by side from the reading start, each
// in a column of equal width (bars 1 px in from either side of it where it is
// 4 px or wider), rounded at the top. The tooltip at a point is the tip of
// the day whose column it falls in. The picture of the size and pixel ratio
// last painted is kept: a paint of the same draws it as it is.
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
    // The outline of bar `i` in a chart of `size` (empty where its column
    // has no width).
    QPainterPath bar(std::size_t i, tk::Size size) const;
    // The picture last painted, of `size` at `ratio` device pixels a pixel.
    struct Drawn {
        tk::Size size;
        double ratio = 1;
        QImage picture;
    };
    mutable std::shared_ptr<const Drawn> drawn_;
};

}  // namespace mer
