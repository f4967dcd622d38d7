/*
 * Draws the desk's reports page and the two figures on it, a share bar and a chart of days. The
 * state object fetches a report for the chosen span, builds one chart per currency block and swaps
 * report, repair lists and charts in together, so that a rebuild sees one consistent set. A change
 * of span or order first sets the fields that query() reads and then loads again, while a further
 * page of repairs is added to the list already held. The chart's heights and tips are worked out
 * once in a DayChart, and its painter keeps the finished picture for later paints. Long charts are
 * worked out on a worker, which must finish before the report is shown.
 */
#include "lib/ui/desk/office/reports_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/desk/office_calls.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/money/money_labels.h"
#include "lib/ui/desk/office/office_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/look.h"
#include "runtime/clock.h"
#include "runtime/time.h"
#include "runtime/worker.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scopes.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <QPainter>
#include <QPainterPath>
#include <iterator>
#include <utility>
#include <algorithm>
#include <map>
#include <cmath>
#include <numbers>

namespace mer {

// With the percent held to 0..100, the shares p and 100 - p are both non-negative and add up to
// 100, which build() relies on for its flex values.
qint64 ShareBar::clamped(qint64 percent) { return std::clamp<qint64>(percent, 0, 100); }

// Hidden from screen readers because it carries no text of its own; on this page the lines below
// the bar give the same shares in words and numbers.
tk::WidgetPtr ShareBar::build(tk::BuildContext& context) const {
    const MerLook look = MerLook::of(context);
    const qint64 p = clamped(percent);
    // Rounded at the bar's two ends: the reading start and the reading end.
    const bool rtl = tk::Directionality::of(context) == tk::TextDirection::rtl;
    // Corners run clockwise from the top left, so {6, 0, 0, 6} rounds the two left corners and {0,
    // 6, 6, 0} the two right ones.
    const tk::BorderRadius left{6, 0, 0, 6}, right{0, 6, 6, 0}, both = tk::BorderRadius::circular(6);
    auto part = [&](qint64 share, tk::Color colour, bool first) -> tk::WidgetPtr {
        // At 0 or 100 a single part fills the bar and needs both ends rounded. Otherwise the first
        // part lies left in left-to-right reading and right in right-to-left, which is what first
        // != rtl tells: first with rtl gives false, so the right end is rounded.
        const tk::BorderRadius r = p == 0 || p == 100 ? both : first != rtl ? left : right;
        return tk::Expanded({.flex = int(share), .child = tk::DecoratedBox({.decoration = {.color = colour, .borderRadius = r}})});
    };
    std::vector<tk::WidgetPtr> parts;
    // A part with no share is left out rather than added with a flex of 0. A percent of 30 gives
    // parts of flex 30 and 70; 100 gives the first part alone.
    if (p > 0) parts.push_back(part(p, look.accent(), true));
    if (p < 100) parts.push_back(part(100 - p, look.accent2().withOpacity(0.5), false));
    return tk::ExcludeSemantics(tk::SizedBox({.height = 10, .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                              .children = std::move(parts)})}));
}

// The scale starts at 1, so a span whose days are all zero divides by 1 and not by 0. Totals of
// 50, 200 and 0 give a scale of 200 and heights of 0.25, 1.0 and 0.03; a negative total also ends
// at the 0.03 floor.
std::vector<double> DayBars::heights(const std::vector<ReportDay>& days) {
    double scale = 1;
    for (const ReportDay& d : days) scale = std::max(scale, d.total);
    std::vector<double> out;
    out.reserve(days.size());
    for (const ReportDay& d : days) out.push_back(std::clamp(d.total / scale, 0.03, 1.0));
    return out;
}

// The day stands between a left-to-right isolate and its closing mark, so its digits and
// separators keep their order inside right-to-left text. The result has one tip per day in the
// order given, which tooltipAt() needs to index it like the heights.
std::vector<QString> DayBars::tips(const std::vector<ReportDay>& days, const QString& currency) {
    std::vector<QString> out;
    out.reserve(days.size());
    for (const ReportDay& d : days) out.push_back(QStringLiteral(u"\u2066") + d.day + QStringLiteral(u"\u2069: ") + fmtSum(d.total, currency));
    return out;
}

// Fills the cache on first use with no lock around it, so the first call must be over before
// another thread asks. ReportsState::load() keeps to this by awaiting its worker before it hands
// the charts to the view; shorter charts are worked out when they are first built.
const DayChart::Figures& DayChart::figures() const {
    if (!figures_) {
        Figures f{.heights = DayBars::heights(days_), .tips = DayBars::tips(days_, currency_)};
        QStringList lines;
        lines.reserve(qsizetype(f.tips.size()));
        for (const QString& tip : f.tips) lines << tip;
        f.label = lines.join(u'\n');
        // Stored only once heights, tips and label are all complete, and not changed afterwards,
        // so references into it hold as long as the chart does.
        figures_ = std::make_shared<const Figures>(std::move(f));
    }
    return *figures_;
}

const QString& DayChart::label() const { return figures().label; }

// Hands back the same painter until the colour or the direction differs. That keeps the painter's
// stored picture in use, and lets shouldRepaint() answer false at once because old and new are one
// object. A theme change makes a new painter, but the figures are reused.
std::shared_ptr<DayBarsPainter> DayChart::painter(tk::Color colour, bool rtl) const {
    if (!painter_ || painter_->colour != colour || painter_->rtl != rtl)
        painter_ = std::make_shared<DayBarsPainter>(figures().heights, figures().tips, colour, rtl);
    return painter_;
}

// A null chart gives an empty box. The label on the outer node stands for the whole drawing, so a
// screen reader gets each day's tip although the bars are not widgets.
tk::WidgetPtr DayBars::build(tk::BuildContext& context) const {
    if (!chart) return tk::SizedBox({});
    const bool rtl = tk::Directionality::of(context) == tk::TextDirection::rtl;
    return tk::Semantics({.label = chart->label(),
                          .excludeSemantics = true,
                          .child = tk::CustomPaint({.painter = chart->painter(MerLook::of(context).accent(), rtl),
                                                    .height = 90,
                                                    .isComplex = true,
                                                    .key = QStringLiteral("rep-day-paint")}),
                          .key = QStringLiteral("rep-day-bars")});
}

// Both edges are rounded from the same multiples of the slot, so one column's right edge is the
// next one's left edge, with no gap or overlap. Three days over a width of 100 give 0-33, 33-67
// and 67-100; in right-to-left reading day 0 takes 67-100. An index out of range gives an empty
// column.
std::pair<int, int> DayBarsPainter::column(std::size_t i, double width) const {
    const std::size_t n = heights.size();
    if (n == 0 || i >= n) return {0, 0};
    const double slot = width / double(n);
    const std::size_t k = rtl ? n - 1 - i : i;
    return {int(std::lround(double(k) * slot)), int(std::lround(double(k + 1) * slot))};
}

QPainterPath DayBarsPainter::bar(std::size_t i, tk::Size size) const {
    QPainterPath out;
    auto [left, right] = column(i, size.width);
    // The gap between bars is taken only where enough is left: a column of 4 keeps a bar of 2,
    // while one of 3 would shrink to 1 and so stays whole.
    if (right - left >= 4) {
        left += 1;
        right -= 1;
    }
    const double w = right - left;
    // With more days than pixels some columns round to nothing. At 365 days over 300 px a slot is
    // about 0.82, so the third column runs from 2 to 2 and its day gets no bar.
    if (w <= 0) return out;
    const double h = size.height * heights[i];
    const QRectF bar(left, size.height - h, w, h);
    // The radius may not pass half the width or the full height, or the two corner arcs would
    // overlap or reach below the base. A bar 2 wide gets a radius of at most 1.
    const double r = std::min({3.0, w / 2, h});
    // Corners under one pixel would hardly show, so such thin or low bars become plain rectangles;
    // a bar 1 wide has a radius of 0.5 and lands here.
    if (r < 1) {
        out.addRect(bar);
        return out;
    }
    // Rounded at the top only, as the bar stands on the chart's base.
    out.moveTo(bar.left(), bar.bottom());
    out.lineTo(bar.left(), bar.top() + r);
    // Qt measures angles counter-clockwise from three o'clock, so this arc starts at the left
    // (180) and turns clockwise to the top (90). The second arc goes on from the top to the right
    // side (0).
    out.arcTo(QRectF(bar.left(), bar.top(), 2 * r, 2 * r), 180, -90);
    out.lineTo(bar.right() - r, bar.top());
    out.arcTo(QRectF(bar.right() - 2 * r, bar.top(), 2 * r, 2 * r), 90, -90);
    out.lineTo(bar.right(), bar.bottom());
    out.closeSubpath();
    return out;
}

// Joins the same shapes that paint() fills one by one; days whose column has no width add nothing
// to it.
QPainterPath DayBarsPainter::outline(tk::Size size) const {
    QPainterPath out;
    for (std::size_t i = 0; i < heights.size(); ++i) out.addPath(bar(i, size));
    return out;
}

// Renders the bars into an image once and afterwards only copies that image. Colour, heights and
// direction are not compared here, because a painter made by DayChart stands for one set of them.
void DayBarsPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    QPainter& q = canvas.painter();
    // The pixel ratio is part of the cache key, so a window moved to a screen of another density
    // gets a fresh, sharp picture. Without a device the ratio counts as 1.
    const double ratio = q.device() ? q.device()->devicePixelRatioF() : 1.0;
    if (!drawn_ || !(drawn_->size == size) || drawn_->ratio != ratio) {
        // Each bar filled on its own: the raster engine fills a few small
        // outlines at little cost, but one outline of a year's 365 bars some
        // twenty times slower, as its spans no longer fit its working store.
        QImage picture(QSize(int(std::ceil(size.width * ratio)), int(std::ceil(size.height * ratio))), QImage::Format_ARGB32_Premultiplied);
        // The image is sized in device pixels, rounded up so that no edge is cut off. Setting the
        // ratio lets the bars be drawn in the same logical units as column() and bar() use: 300 by
        // 90 at a ratio of 2 is an image of 600 by 180.
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        // The image is null when a side is zero or its memory could not be had, and a QPainter
        // cannot work on it. The null picture is still kept, and the drawing step at the end skips
        // it.
        if (!picture.isNull()) {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing, true);
            const QColor fill(colour.red(), colour.green(), colour.blue(), colour.alpha());
            for (std::size_t i = 0; i < heights.size(); ++i) p.fillPath(bar(i, size), fill);
        }
        drawn_ = std::make_shared<const Drawn>(Drawn{size, ratio, std::move(picture)});
    }
    if (!drawn_->picture.isNull()) q.drawImage(QRectF(0, 0, size.width, size.height), drawn_->picture);
}

// The cast is unchecked, so the old painter must be a DayBarsPainter too. The identity test comes
// first because DayChart usually hands back the same object, and it spares comparing the vectors
// of a long span.
bool DayBarsPainter::shouldRepaint(const tk::CustomPainter& old) const {
    const auto& o = static_cast<const DayBarsPainter&>(old);
    if (&o == this) return false;
    // The tips are what the view tells on hover: a change of them alone is
    // handed to the view as well.
    return o.heights != heights || o.tips != tips || o.colour != colour || o.rtl != rtl;
}

// Finds the day by dividing x by the slot width: at 300 wide with three days, x = 150 falls in
// slot 1. A point outside the chart gives an empty string. The min() guards against a division
// that rounds up to n just inside the right edge, and right-to-left reading mirrors the slot as
// column() does.
QString DayBarsPainter::tooltipAt(tk::Size size, double x, double y) const {
    if (heights.empty() || x < 0 || y < 0 || x >= size.width || y >= size.height || size.width <= 0) return {};
    const std::size_t n = heights.size();
    const std::size_t k = std::min(n - 1, std::size_t(x / (size.width / double(n))));
    const std::size_t i = rtl ? n - 1 - k : k;
    return i < tips.size() ? tips[i] : QString();
}

namespace office_reports {

const QString kDot = QStringLiteral(" · ");
const QString kDash = QStringLiteral(" – ");
const QString kMinus = QStringLiteral(u"\u2212");
// Left-to-right isolate and its closing mark. They must be used as a pair, or the isolate runs on
// to the end of the paragraph.
const QString kLri = QStringLiteral(u"\u2066"), kPdi = QStringLiteral(u"\u2069");

// The number is formatted for English whatever the app's language, and isolated so that the
// percent sign stays to its right in right-to-left text.
QString percentText(qint64 share) { return ltrIsolate(fmtNumberIn(QStringLiteral("en"), share) + u'%'); }
// Puts the minus in front of an already formatted sum, so the amount passed must be positive; the
// callers here test for above zero first.
QString lessText(double amount, const QString& currency) { return ltrIsolate(kMinus + fmtSum(amount, currency)); }

tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 6) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

// From this many days a report's chart is worked out on a worker thread.
constexpr std::size_t kDaysAside = 100;

// Holds the report on show and the choices it was asked with. The repair lists live in jobs_,
// apart from report_, because they grow page by page while the rest of the report stays as it was
// loaded.
class ReportsState : public Loads<ReportsScreen> {
public:
    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("desk.reports"));
    }

    // Nothing on show is touched until the fetch and any worker step are over, so a failure in
    // either leaves the earlier report, lists and charts in place.
    rt::Task<void> load(RunContext run) override {
        const Office office = officeOf(context());
        Report r = co_await office.report(std::move(run), query());
        std::vector<std::shared_ptr<const DayChart>> charts;
        bool longChart = false;
        for (const ReportCurrency& c : r.currencies) {
            // A currency without days still gets an entry, a null one, because charts_ is matched
            // to the report's currencies by index.
            charts.push_back(c.days.empty() ? nullptr : std::make_shared<const DayChart>(c.days, c.currency));
            // One currency with 100 days or more is enough to send all the charts to the worker.
            longChart = longChart || c.days.size() >= kDaysAside;
        }
        if (longChart) {
            // A long span's chart (a year is 365 days, each with its tip) is
            // worked out on a worker thread: on the frame that shows the
            // report it would cost more than all the rest of that frame.
            rt::OnWorker<void> aside{nullptr, [charts] {
                                         // Asking for the label is what fills the chart's cache.
                                         // The captured vector is a copy, but its pointers share
                                         // the very charts that the view will use.
                                         for (const auto& chart : charts)
                                             if (chart) chart->label();
                                     },
                                     {}, {}};
            // Awaited before the charts reach the view, so the window's thread does not read the
            // figures while the worker writes them.
            co_await aside;
        }
        // The report shown before goes on a worker thread: taking apart its
        // thousands of repairs costs about what reading them did.
        auto before = std::make_pair(std::exchange(jobs_, {}), std::exchange(report_, std::nullopt));
        // No suspension lies between emptying the old members and filling them here, so no build
        // can find the page without its report. Since jobs_ was emptied too, a currency that is
        // not in the new report leaves no old list behind.
        setState([&] {
            // The lists must be taken out before the report itself is moved on the next step. A
            // currency that came without a list gets no entry in jobs_, and so no repairs card.
            for (ReportCurrency& c : r.currencies)
                if (c.jobsList) jobs_[c.currency] = std::move(*std::exchange(c.jobsList, std::nullopt));
            report_ = std::move(r);
            charts_ = std::move(charts);
        });
        // By now the members hold the new data, and jobRow() looks its rows up in jobs_ each time,
        // so nothing on the page refers to what is released here.
        rt::releaseOnWorker(std::move(before));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // Exporting needs a loaded report, as the file is named after its first day, and waits
        // while other work runs.
        const bool canExport = report_ && !busy;
        tk::WidgetPtr menu = tk::IconButton({.icon = tk::Icon(merIcon(glyph::file_download)),
                                             .onPressed = canExport ? tk::VoidCallback([this] { run(exportMenu()); }) : tk::VoidCallback(),
                                             .tooltip = l.doExportDocs(),
                                             .key = QStringLiteral("rep-export")});
        // The rows are built only once a report is there, since rows() reads report_ without a
        // check. Until then the page shows the plain body with no rows.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.doReports()), .actions = {menu}}),
                             .body = report_ ? lazyBody(rows(ctx), true, kDeskPageWidth) : body({}, false)});
    }

private:
    // A named span wins over picked dates: with span_ set to "week" both dates go out empty even
    // if from_ and to_ still hold an earlier pick. The same query serves the report, its further
    // pages and the export, so they agree on span and order.
    ApiQuery query() const {
        return Office::span(span_, span_ ? std::nullopt : from_, span_ ? std::nullopt : to_, sort_);
    }
    // Callers set their fields before this, because load() reads them through query() when it
    // starts.
    void reload() {
        start([this](RunContext run) { return load(std::move(run)); }, true);
    }

    // ---- the list

    PageRows rows(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // Requires a loaded report; build() checks that before calling.
        const Report& r = *report_;
        PageRows out;
        out.add(spanChips(ctx));
        out.add(tk::Padding({.padding = tk::EdgeInsets{.top = 12},
                             .child = tk::Text(ltrIsolate(r.from) + kDash + ltrIsolate(r.to), {.style = text.titleMedium, .key = QStringLiteral("rep-span")})}));
        out.add(tk::Text(l.doSpanBefore(ltrIsolate(r.beforeFrom), ltrIsolate(r.beforeTo)), {.style = text.bodySmall}));
        for (std::size_t i = 0; i < r.currencies.size(); ++i) {
            const ReportCurrency& c = r.currencies[i];
            // The chart is found by the currency's position, and a missing entry counts as no
            // chart.
            out.add(currency(ctx, c, i < charts_.size() ? charts_[i] : nullptr));
            if (const auto kept = jobs_.find(c.currency); kept != jobs_.end()) jobsCard(ctx, out, c.currency, kept->second);
        }
        // Sums in different currencies are not added up but listed one to a line. An empty list
        // shows as zero in IQD, so the tile is not left blank.
        auto sums = [](const std::vector<Sum>& list) {
            if (list.empty()) return fmtMoney(0, QStringLiteral("IQD"));
            QStringList lines;
            for (const Sum& s : list) lines << fmtSum(s.amount, s.currency);
            return lines.join(u'\n');
        };
        out.add(TwoUp(std::make_shared<FigureTile>(FigureTileArgs{.label = l.doTheyOwe(), .figure = sums(r.owed), .key = QStringLiteral("rep-owed")}),
                      std::make_shared<FigureTile>(FigureTileArgs{.label = l.doWeOwe(), .figure = sums(r.owe), .key = QStringLiteral("rep-owe")})));
        out.add(tk::Padding({.padding = tk::EdgeInsets{.top = 8}, .child = tk::Text(l.doExportHint(), {.style = text.bodySmall})}));
        return out;
    }

    tk::WidgetPtr spanChips(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        // The first of each pair is the word sent in the query and compared with span_; the second
        // is the translated label.
        const std::vector<std::pair<QString, QString>> spans{{QStringLiteral("today"), l.doSpanToday()},
                                                             {QStringLiteral("week"), l.doSpanWeek()},
                                                             {QStringLiteral("month"), l.doSpanMonth()},
                                                             {QStringLiteral("last"), l.doSpanLast()},
                                                             {QStringLiteral("year"), l.doSpanYear()}};
        std::vector<tk::WidgetPtr> chips;
        // Each callback copies its value, since the list of spans is gone by the time a chip is
        // tapped. While work runs the chips get an empty callback, so a second span cannot be
        // chosen in the middle of a load.
        for (const auto& [value, label] : spans)
            chips.push_back(tk::ChoiceChip({.label = label,
                                            .selected = span_ == value,
                                            .onSelected = busy ? std::function<void(bool)>() : [this, value](bool) { chooseSpan(value); },
                                            .key = QStringLiteral("rep-span-") + value}));
        // This chip does not show as selected. Picked dates leave span_ empty, so none of the
        // named chips is lit either, and the dates in the heading tell which span is on show.
        chips.push_back(tk::ChoiceChip({.label = l.doSpanPick(),
                                        .avatar = tk::Icon(merIcon(glyph::date_range), {.size = 18}),
                                        .selected = false,
                                        .onSelected = busy ? std::function<void(bool)>() : [this](bool) { run(pickDates()); },
                                        .key = QStringLiteral("rep-span-pick")}));
        return tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)});
    }

    // One currency's block.
    std::vector<tk::WidgetPtr> currency(tk::BuildContext& ctx, const ReportCurrency& c, const std::shared_ptr<const DayChart>& chart) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const tk::Color error = theme.colorScheme.error;
        const tk::Color accent = MerLook::of(ctx).accent();
        const QString lang = L10nX::lang(ctx);
        const QString cur = c.currency;
        // The currency code in the key keeps the cards of two blocks apart: USD gives keys
        // starting with "rep-usd-".
        const QString k = QStringLiteral("rep-") + cur.toLower() + u'-';
        auto sum = [&cur](double amount) { return fmtSum(amount, cur); };
        auto count = [&lang](double n) { return fmtNumberIn(lang, n); };
        // Puts the title ahead of the content, so callers pass the lines alone, and builds the
        // card's key from the block's prefix and the given name.
        auto card = [&](const char* name, char32_t icon, const QString& title, std::vector<tk::WidgetPtr> content) {
            content.insert(content.begin(), CardTitle({.icon = merIcon(icon), .title = title}));
            return SectionCard({.child = column(std::move(content)), .key = k + QLatin1StringView(name)});
        };
        auto small = [&text](const QString& s) { return tk::Text(s, {.style = text.bodySmall}); };
        auto noneText = [&] { return tk::Text(l.doNone()); };

        std::vector<tk::WidgetPtr> out;
        // Any currency other than USD gets the IQD heading, although the sums below it use the
        // currency's own code.
        out.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 12},
                                   .child = tk::Text(cur == u"USD" ? l.doInUsd() : l.doInIqd(), {.style = text.titleLarge, .key = k + QStringLiteral("head")})}));
        // The notes appear only where there is something to say: the earlier figure when the
        // report carries one, and the count of blind entries, in the error colour, from 1 upwards.
        out.push_back(TwoUp(
            std::make_shared<FigureTile>(FigureTileArgs{
                .label = l.doSales(),
                .figure = sum(c.sales),
                .below = l.doSalesN(c.count, count(double(c.count)), l.doSalesRepairs(c.jobs, count(double(c.jobs)))),
                .note = c.beforeSales ? std::optional(l.doBeforeWas(sum(*c.beforeSales))) : std::nullopt,
                .key = k + QStringLiteral("sales")}),
            std::make_shared<FigureTile>(FigureTileArgs{.label = l.doGross(),
                                                        .figure = sum(c.gross),
                                                        .below = l.doCostOf(sum(c.cost)),
                                                        .note = c.blind >= 1 ? std::optional(l.doBlindN(count(double(c.blind)))) : std::nullopt,
                                                        .noteColor = error,
                                                        .key = k + QStringLiteral("gross")})));
        // A net of exactly zero counts as good and takes the accent; only a loss turns to the
        // error colour.
        out.push_back(TwoUp(std::make_shared<FigureTile>(FigureTileArgs{.label = l.doSpent(), .figure = sum(c.spent), .key = k + QStringLiteral("spent")}),
                            std::make_shared<FigureTile>(FigureTileArgs{
                                .label = l.doNet(),
                                .figure = sum(c.net),
                                .below = l.doNetHint(),
                                .note = c.beforeNet ? std::optional(l.doBeforeWas(sum(*c.beforeNet))) : std::nullopt,
                                .figureColor = c.net >= 0 ? accent : error,
                                .key = k + QStringLiteral("net")})));

        // Where the sales came from.
        std::vector<tk::WidgetPtr> from{std::make_shared<ShareBar>(c.laborShare),
                                        SumLine({.label = l.doLabor(), .amount = sum(c.labor) + QStringLiteral("  ") + percentText(c.laborShare)}),
                                        SumLine({.label = l.doPartsRest(), .amount = sum(c.parts) + QStringLiteral("  ") + percentText(c.partsShare)})};
        // Discounts and returns get a line only when above zero, so no line reads as minus
        // nothing.
        if (c.off > 0) from.push_back(SumLine({.label = l.doLessDiscounts(), .amount = lessText(c.off, cur)}));
        if (c.back > 0) from.push_back(SumLine({.label = l.doLessReturns(), .amount = lessText(c.back, cur)}));
        from.push_back(small(l.doPartsRestHint()));
        out.push_back(card("from", glyph::show_chart, l.doFromWhat(), std::move(from)));

        // Time in the workshop.
        std::vector<tk::WidgetPtr> turn;
        // A missing average means there is no turnaround to show, and one line says so instead of
        // zeros. The longest time has a fallback of 0 in case the average came without it.
        if (!c.daysAvg) {
            turn.push_back(noneText());
        } else {
            turn.push_back(SumLine({.label = l.doDaysAvg(), .amount = l.doDaysN(count(*c.daysAvg))}));
            turn.push_back(SumLine({.label = l.doDaysMax(), .amount = l.doDaysN(count(c.daysMax.value_or(0)))}));
            turn.push_back(small(l.doTurnaroundHint(count(double(c.jobs)))));
        }
        out.push_back(card("turnaround", glyph::timer, l.doTurnaround(), std::move(turn)));

        // Unlike the other cards, which say that there is nothing, the chart's card is left out
        // when the currency has no days.
        if (chart) out.push_back(card("days", glyph::insert_chart, l.doByDay(), {std::make_shared<DayBars>(chart)}));

        std::vector<tk::WidgetPtr> tech;
        if (c.byTech.empty()) tech.push_back(noneText());
        // Labour without a technician's name is still listed, under a label of its own. The
        // average is added to the line only where the report gives one.
        for (const ReportTech& t : c.byTech) {
            QString line = l.doCarsOut(count(double(t.cars)));
            if (t.days) line += kDot + l.doDaysAvg() + l.labelColon() + l.doDaysN(count(*t.days));
            tech.push_back(SumLine({.label = t.name ? autoIsolate(*t.name) : l.doNoTech(), .amount = sum(t.labor), .strong = true}));
            tech.push_back(small(line));
        }
        out.push_back(card("tech", glyph::person, l.doByTech(), std::move(tech)));

        std::vector<tk::WidgetPtr> top;
        if (c.top.empty()) top.push_back(noneText());
        // Item names may be in either script, so each is isolated by its own direction, while the
        // quantity is held left-to-right inside the translated sentence.
        for (const ReportTop& t : c.top)
            top.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 4),
                                       .child = column({SumLine({.label = autoIsolate(t.name), .amount = sum(t.sales), .strong = true}),
                                                        small(l.doQtyProfit(kLri + count(t.qty) + kPdi, sum(t.profit)))},
                                                       2)}));
        out.push_back(card("top", glyph::star, l.doTop(), std::move(top)));

        std::vector<tk::WidgetPtr> spent;
        if (c.expenses.empty()) spent.push_back(noneText());
        for (const ReportExpense& e : c.expenses) spent.push_back(SumLine({.label = expenseLabel(l, e.category), .amount = sum(e.amount)}));
        out.push_back(card("spent", glyph::payment, l.doSpent(), std::move(spent)));

        out.push_back(card("money", glyph::attach_money, l.doMoneyFlow(),
                           {SumLine({.label = l.doMoneyIn(), .amount = sum(c.moneyIn), .color = accent}),
                            SumLine({.label = l.doMoneyOut(), .amount = sum(c.moneyOut), .color = error}),
                            SumLine({.label = l.doBought(), .amount = sum(c.bought)}),
                            SumLine({.label = l.doPayDraw(), .amount = sum(c.draw)})}));

        return out;
    }

    // The repairs handed back: a card of a row per kept repair, made as it
    // comes into view.
    void jobsCard(tk::BuildContext& ctx, PageRows& out, const QString& cur, const ReportJobs& page) {
        const auto& l = L10nX::l(ctx);
        const QString k = QStringLiteral("rep-") + cur.toLower() + u'-';
        // No value means newest first and is sent as no order at all. The other words go to the
        // service, which does the sorting; the page cannot, as it may hold only the first of the
        // repairs.
        const std::vector<std::pair<std::optional<QString>, QString>> sorts{{std::nullopt, l.doSortNewest()},
                                                                          {QStringLiteral("profit"), l.doSortMost()},
                                                                          {QStringLiteral("loss"), l.doSortLeast()},
                                                                          {QStringLiteral("days"), l.doSortLongest()}};
        std::vector<tk::WidgetPtr> chips;
        for (const auto& [value, label] : sorts)
            chips.push_back(tk::ChoiceChip({.label = label,
                                            .selected = sort_ == value,
                                            .onSelected = busy ? std::function<void(bool)>() : [this, value](bool) { chooseSort(value); },
                                            .key = k + QStringLiteral("sort-") + value.value_or(QStringLiteral("new"))}));
        std::vector<tk::WidgetPtr> tail;
        // The button appears only while the last page fetched says that more follow, and it goes
        // dead while work runs so that the same page is not asked for twice.
        if (page.more)
            tail.push_back(tk::TextButton({.onPressed = busy ? tk::VoidCallback() : [this, cur] { more(cur); },
                                           .child = tk::Text(l.doMore()),
                                           .key = k + QStringLiteral("more")}));
        // Rows are made on demand from the currency and an index, not from a captured list,
        // because a reload may replace the list between this build and the making of a row.
        out.card({.head = {CardTitle({.icon = merIcon(glyph::build), .title = l.doJobsOfSpan()}),
                           tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})},
                  .count = int(page.data.size()),
                  .row = [this, cur](tk::BuildContext& c, int i) { return jobRow(c, cur, i); },
                  .tail = std::move(tail),
                  .spacing = 6,
                  .key = k + QStringLiteral("jobs")});
    }

    // The row count was fixed when the card was built, so the list may since have gone or become
    // shorter. Such a row turns into an empty box instead of reading past the end.
    tk::WidgetPtr jobRow(tk::BuildContext& ctx, const QString& cur, int i) {
        const auto kept = jobs_.find(cur);
        if (kept == jobs_.end() || i >= int(kept->second.data.size())) return tk::SizedBox({});
        const ReportJob& j = kept->second.data[std::size_t(i)];
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const QString lang = L10nX::lang(ctx);
        QString title = kLri + j.no + kPdi;
        if (j.car) title += kDot + autoIsolate(*j.car);
        // Only the details that are present are joined, so no stray dots appear; with none of them
        // the line itself is not made.
        QStringList who;
        if (!j.closedOn.isEmpty()) who << autoIsolate(kLri + j.closedOn + kPdi);
        if (j.name) who << autoIsolate(*j.name);
        if (j.technician) who << autoIsolate(*j.technician);
        // The amount is the repair's profit, in the error colour below zero. The line under it
        // gives the days, total and cost behind that figure.
        std::vector<tk::WidgetPtr> lines{
            SumLine({.label = title, .amount = fmtSum(j.profit, cur), .color = j.profit < 0 ? std::optional(theme.colorScheme.error) : std::nullopt,
                     .strong = true}),
            who.isEmpty() ? tk::WidgetPtr() : tk::WidgetPtr(tk::Text(who.join(kDot), {.style = text.bodySmall})),
            tk::Text(l.doJobFigures(fmtNumberIn(lang, j.days), fmtSum(j.total, cur), fmtSum(j.cost, cur)), {.style = text.bodySmall})};
        if (j.blind) lines.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = Pill({.text = l.doBlind()})}));
        // The tap keeps the repair's id by value, not a reference to the job, whose storage can
        // move when a page is added or go when the list is replaced.
        return tk::InkWell({.onTap = [this, id = j.id] { openRoute(context(), PlaceJobPage{.id = id}); },
                            .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 6), .child = column(std::move(lines), 2)}),
                            .key = QStringLiteral("rep-job-") + QString::number(j.id)});
    }

    // ---- choices

    void chooseSpan(const QString& span) {
        setState([&] { span_ = span; });
        reload();
    }

    // The whole report is loaded again in the new order, which drops any further pages added by
    // more(), so the list starts from the service's first page.
    void chooseSort(const std::optional<QString>& sort) {
        setState([&] { sort_ = sort; });
        reload();
    }

    // Asks for the first day and then the last. Cancelling either one returns before any field is
    // set, so the report and its chosen chip stay as they are.
    rt::Task<void> pickDates() {
        const auto& l = L10nX::l(context());
        // Today comes from the garage's clock and not straight from the system, so the pickers end
        // at the same day as that clock.
        const rt::LocalDate now = rt::localDate(AppScope::read<GarageFacade>(context()).clock().now());
        const QDate today(now.year, now.month, now.day);
        // Turns a report's date into one the picker can open on: text that is not an ISO date, or
        // a day after today, becomes today.
        auto dayOr = [&today](const QString& text) {
            const QDate d = QDate::fromString(text, Qt::ISODate);
            return d.isValid() ? std::min(d, today) : today;
        };
        // The choice reaches back to 1 January six years before: in 2025 that is 1 January 2019. A
        // report starting earlier still opens the picker on that first day.
        const QDate first = QDate(today.year() - 6, 1, 1);
        const QDate startAt = report_ ? std::max(first, dayOr(report_->from)) : today;
        tk::DatePickerArgs a{.initialDate = startAt, .firstDate = first, .lastDate = today, .helpText = l.doSpanPick()};
        const std::optional<QDate> from = co_await tk::showDatePicker(context(), a);
        if (!from) co_return;
        // The first picker ended at today, so *from is not after today and the clamp's bounds are
        // in order. With a report ending 30 June and a start of 10 July picked, the second picker
        // opens on 10 July.
        const QDate endAt = report_ ? std::clamp(dayOr(report_->to), *from, today) : today;
        tk::DatePickerArgs b{.initialDate = endAt, .firstDate = *from, .lastDate = today, .helpText = l.doSpanPick()};
        const std::optional<QDate> to = co_await tk::showDatePicker(context(), b);
        if (!to) co_return;
        // The named span must be cleared along with setting the dates, because query() ignores the
        // dates while a span is set.
        setState([&] {
            span_.reset();
            from_ = from->toString(Qt::ISODate);
            to_ = to->toString(Qt::ISODate);
        });
        reload();
    }

    void more(const QString& cur) {
        // morePage() reads the kept list with at(), which throws for an unknown currency, so a
        // currency without a list stops here.
        if (!jobs_.count(cur)) return;
        start([this, cur](RunContext run) { return morePage(std::move(run), cur); }, true);
    }
    rt::Task<void> morePage(RunContext run, QString cur) {
        const Office office = officeOf(context());
        // Asks with the current span and order, so the new page continues the same list: with page
        // 1 held it asks for page 2.
        ReportJobs next = co_await office.reportJobs(std::move(run), query(), cur, jobs_.at(cur).page + 1);
        // The page number moves on only after a fetch that worked, so a failed one is asked for
        // again on the next tap. Earlier rows keep their index because new ones go to the end.
        setState([&] {
            ReportJobs& kept = jobs_[cur];
            kept.data.insert(kept.data.end(), std::make_move_iterator(next.data.begin()), std::make_move_iterator(next.data.end()));
            kept.page = next.page;
            kept.total = next.total;
            kept.more = next.more;
        });
    }

    // ---- export

    rt::Task<void> exportMenu() {
        const auto& l = L10nX::l(context());
        // The first of each pair is the word the sheet returns, which then goes to the service and
        // into the file's name; the second is the label shown.
        const std::vector<std::pair<QString, QString>> entries{{QStringLiteral("docs"), l.doExportDocs()}, {QStringLiteral("money"), l.doExportMoney()}};
        auto ask = tk::showModalBottomSheet<QString>(
            context(),
            [entries](tk::BuildContext&) -> tk::WidgetPtr {
                std::vector<tk::WidgetPtr> tiles;
                for (const auto& [value, label] : entries)
                    tiles.push_back(tk::Builder([value, label](tk::BuildContext& ctx) -> tk::WidgetPtr {
                        // The inner builder gives each tile a context inside the sheet, so that
                        // the pop closes the sheet and not the page. The reference is checked at
                        // the tap, as the tile may be gone by then.
                        return tk::SizedBox({.height = 48,
                                             .child = tk::ListTile({.title = tk::Text(label),
                                                                    .onTap = [ref = ctx.ref(), value] {
                                                                        if (ref) tk::Navigator::pop<QString>(*ref, value);
                                                                    },
                                                                    .key = QStringLiteral("rep-export-") + value})});
                    }));
                return tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = std::move(tiles)});
            },
            {.showDragHandle = true, .name = QStringLiteral("ReportsExport")});
        const std::optional<QString> what = co_await std::move(ask);
        // Closing the sheet without a choice gives no value. The report is checked again after the
        // wait because exporting() reads its first day without a check.
        if (!what || !report_) co_return;
        start([this, what = *what](RunContext) { return exporting(what); }, true);
    }

    rt::Task<void> exporting(QString what) {
        const Office office = officeOf(context());
        // Both the service and the platform's share call are looked up before the first wait, so
        // the steps after it need nothing more from the context.
        const tk::PlatformServices services = tk::PlatformScope::of(context());
        // Named after the span's first day as the service wrote it, kept to a
        // bare file name whatever that text holds.
        const QString name = QStringLiteral("mervane-") + what + u'-' + tk::safeFileName(report_->from, QString()) + QStringLiteral(".csv");
        // The whole file is held in memory before it is shared, so a failed fetch shares nothing.
        const QByteArray bytes = co_await office.exportReport(query(), what);
        co_await services.share->shareFile(name, bytes, QStringLiteral("text/csv"));
    }

    // Empty until the first load succeeds; build() and exportMenu() test it before using it.
    std::optional<Report> report_;
    // A new page opens on the month. Empty means that the dates picked in from_ and to_ apply.
    std::optional<QString> span_ = QStringLiteral("month");
    // The dates are ISO text and count only while span_ is empty. An empty sort_ means newest
    // first.
    std::optional<QString> from_, to_, sort_;
    // Keyed by currency code, with the pages fetched so far joined into one list and the number of
    // the last page beside it.
    std::map<QString, ReportJobs> jobs_;
    // The day chart of each of the report's currency blocks (none without
    // days), made once per report.
    std::vector<std::shared_ptr<const DayChart>> charts_;
    UsageSlot usage_;
};

}  // namespace office_reports

std::unique_ptr<tk::StateBase> ReportsScreen::createState() const { return std::make_unique<office_reports::ReportsState>(); }

}  // namespace mer
