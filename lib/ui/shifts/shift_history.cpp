/*
 * Shows the ended shifts of a vehicle as a list, and one of them in full. Both views ask the desk
 * for the shifts on each build and compute a fresh report per shift, so they hold no state of
 * their own. The list hands only an id to the detail page, which looks the shift up again and so
 * picks up later changes. Adding items and deleting run as tasks that reach the page through a
 * context reference.
 */
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/shifts/report_figures.h"
#include "lib/core/shifts/work_desk.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/shifts/shift_parts.h"
#include "lib/ui/shifts/shift_views.h"

#include <cmath>

namespace mer {
namespace shift_history_detail {

using Rows = std::vector<tk::WidgetPtr>;

// Fills the unit text with an empty number and trims the gap that leaves, so the column heading
// can carry the bare unit.
QString kmWord(const AppLocalizations& l) { return l.unitKm(QString()).trimmed(); }

// The report of one shift alone, at now.
WorkReport oneShift(const Shift& s, rt::Instant now) {
    // A list of one goes in and its first report comes out; an empty result is replaced by a blank
    // report that still has the shift's currency, so amounts can be formatted.
    const std::vector<WorkReport> reports = workReports({s}, now);
    return reports.empty() ? WorkReport{.currency = s.currency} : reports.front();
}

// Asks, closes the detail page, then deletes. The page goes first so that it is not left
// displaying a shift that no longer exists.
rt::Task<void> deleteShift(tk::ContextRef ref, QString vehicleId, Shift shift) {
    if (!ref) co_return;
    const auto& l = L10nX::l(*ref);
    const bool yes = co_await confirmDialog(*ref, l.shDelete(), l.shDeleteAsk());
    // The page can disappear while the question is open, so the reference is tested again after
    // the wait, even when the answer was yes.
    if (!yes || !ref) co_return;
    // Fetched before the pop, because afterwards the context may no longer be there to ask.
    WorkDesk* desk = workDeskOf(*ref);
    tk::Navigator::pop(*ref);
    if (!desk) co_return;
    co_await desk->deleteShift(std::move(vehicleId), std::move(shift));
}

// Opens the page for one shift by id and waits on the route's task. A context that has already
// gone ends it at once.
rt::Task<void> openDetail(tk::ContextRef ref, QString vehicleId, QString shiftId) {
    if (!ref) co_return;
    auto page = tk::Navigator::push(*ref, tk::pageRoute(std::make_shared<ShiftDetail>(std::move(vehicleId), std::move(shiftId)), QStringLiteral("ShiftDetail")));
    co_await std::move(page);
}

}  // namespace shift_history_detail

// Filters and shortens the list up front, then leaves each row to the builder. The report for a
// row is worked out when that row is built, not for the whole list in advance.
tk::WidgetPtr ShiftHistory::build(tk::BuildContext& ctx) const {
    using namespace shift_history_detail;
    const auto& l = L10nX::l(ctx);
    // The returned facade is not used; the call is there to tie this build to the facade, so that
    // a change in it draws the list anew.
    AppScope::of<GarageFacade>(ctx);
    WorkDesk* desk = workDeskOf(ctx);
    std::vector<Shift> ended;
    // Shifts without an end time are skipped, which leaves out the running one. Each kept shift is
    // moved, which is right only as long as shifts() returns a list of its own and not the desk's
    // storage.
    if (desk)
        for (Shift& s : desk->shifts(vehicleId))
            if (s.endAt) ended.push_back(std::move(s));
    // Reached both without a desk and when no shift has ended yet; the same text covers the two
    // cases.
    if (ended.empty())
        return tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24), .child = tk::Text(l.shNoReport(), {.textAlign = tk::TextAlign::center, .key = "history-empty"})}));
    // Keeps the first kShown entries in the order the desk gives them. Since the filter ran
    // before, a running shift does not use up one of these places.
    if (ended.size() > std::size_t(kShown)) ended.resize(kShown);
    // One time for the whole list, so rows built later while scrolling are reported at the same
    // moment as the first ones.
    const rt::Instant now = ctx.clock().now();
    const tk::ContextRef ref = ctx.ref();
    // The builder runs after this function has returned, so it captures the list, time, reference
    // and vehicle id by value; capturing this or a local by reference would leave it dangling.
    return tk::ListView::builder({.itemCount = int(ended.size()),
                                  .itemBuilder = [ended, now, ref, vehicleId = vehicleId](tk::BuildContext& c, int index) -> tk::WidgetPtr {
                                      // Texts and theme come from the row's own context, not from
                                      // the outer one, which the builder must not hold on to.
                                      const auto& l = L10nX::l(c);
                                      const auto& theme = tk::Theme::of(c);
                                      const Shift& s = ended[std::size_t(index)];
                                      const WorkReport r = oneShift(s, now);
                                      const double pocket = reportPocket(r);
                                      QStringList line{l.shFares(r.fares), fmtWorked(l, r.worked)};
                                      // Whole kilometres are enough here: 84.6 appears as 85. A
                                      // shift without a distance gets no entry, and the join then
                                      // leaves no empty gap.
                                      if (const auto km = s.km()) line << autoIsolate(l.unitKm(fmtPlain(std::round(*km))));
                                      if (s.app) line << *s.app;
                                      tk::TextStyle money = theme.textTheme.titleMedium.merge({.fontWeight = 600});
                                      // A loss stands out in the urgent colour; zero and above
                                      // keep the title colour.
                                      if (pocket < 0) money = money.merge({.color = tk::Color(kShiftUrgent)});
                                      return SectionCard({.child = tk::Row({.spacing = 12,
                                                                            .children = {LeadingTile({.icon = merIcon(shiftModeIcon(s.mode)), .size = 44}),
                                                                                         tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                                                                            .spacing = 2,
                                                                                                                            .children = {tk::Text(fmtDateTime(c, s.startAt), {.style = theme.textTheme.titleSmall}),
                                                                                                                                         tk::Text(line.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodySmall})}})}),
                                                                                         tk::Text(fmtMoney(pocket, s.currency), {.style = money, .key = "shift-pocket-" + s.id})}}),
                                                          .onTap = [ref, vehicleId, id = s.id] {
                                                              // Passes the id instead of this row's copy, so the
                                                              // page shows the shift as the desk has it when
                                                              // opened.
                                                              runWhileMounted(ref, [&] { return openDetail(ref, vehicleId, id); });
                                                          },
                                                          .key = "shift-" + s.id});
                                  },
                                  .itemExtent = 92,
                                  .measureRows = true,
                                  .padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24}});
}

// Looks the shift up by id on each build, then lays out the figures, split, note, items and the
// two entry buttons. An item added through these buttons therefore appears once the page is built
// again.
tk::WidgetPtr ShiftDetail::build(tk::BuildContext& ctx) const {
    using namespace shift_history_detail;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    AppScope::of<GarageFacade>(ctx);
    WorkDesk* desk = workDeskOf(ctx);
    std::optional<Shift> found;
    // The search needs an owned copy, because the list from the desk lives only as long as the
    // loop. It does not stop at a hit, so with equal ids the last one would win.
    if (desk)
        for (Shift& s : desk->shifts(vehicleId))
            if (s.id == shiftId) found = std::move(s);
    // No desk or no such shift, for instance when it has just been deleted: a bare page with a
    // general title is drawn and none of the code below runs on an empty value.
    if (!found) return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.shTitle())}), .body = tk::SizedBox::shrink()});
    // Refers into found, which lives until build() returns. The closures below outlast that, so
    // they copy the shift.
    const Shift& s = *found;
    const WorkReport r = oneShift(s, ctx.clock().now());
    const double pocket = reportPocket(r);
    const tk::ContextRef ref = ctx.ref();
    tk::TextStyle big = theme.textTheme.displaySmall.merge({.fontWeight = 700});
    if (pocket < 0) big = big.merge({.color = tk::Color(kShiftUrgent)});
    const std::optional<double> km = s.km();

    Rows col;
    // The same three columns as on a running shift, but time comes from the report. Distance keeps
    // one decimal here, so the 84.6 that the list rounds to 85 is shown as it is.
    col.push_back(Panel({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                              .mainAxisSize = tk::MainAxisSize::min,
                                              .spacing = 8,
                                              .children = {tk::Text(l.workNet(), {.style = theme.textTheme.bodySmall}),
                                                           tk::FittedText(fmtMoney(pocket, s.currency), {.style = big, .maxLines = 1, .key = "detail-pocket"}),
                                                           tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                    .children = {tk::Expanded({.child = ShiftFigure(fmtWorked(l, r.worked), l.shTime())}),
                                                                                 tk::Expanded({.child = ShiftFigure(km ? ltrIsolate(fmtNumberIn(QStringLiteral("en"), *km, {.maxDecimals = 1, .minDecimals = 1})) : noValueText(),
                                                                                                                    l.shDistance() + QStringLiteral(" (") + kmWord(l) + u')')}),
                                                                                 tk::Expanded({.child = ShiftFigure(l.shFares(r.fares), averageLabel(l, r))})},
                                                                    .key = "detail-figures"})}})}));
    col.push_back(ShiftSplit(r, "detail-split"));
    // A shift ended without a note gets no line, not an empty one.
    if (s.note) col.push_back(tk::Text(*s.note, {.key = "detail-note"}));
    col.push_back(CardTitle({.icon = merIcon(glyph::list), .title = l.shLines()}));
    for (const WorkItem& item : s.items) col.push_back(WorkItemRow(vehicleId, s, item));
    // One factory for both entry buttons; the flag alone tells money in from money out, and no
    // kind is preset, unlike the buttons on the running shift. Each handler owns its copies of the
    // id and shift.
    auto sheet = [ref, v = vehicleId, s](bool income) {
        return [ref, v, s, income] { runWhileMounted(ref, [&] { return showWorkItemSheet(ref, {.vehicleId = v, .shift = s, .income = income}); }); };
    };
    col.push_back(tk::Row({.spacing = 8,
                           .children = {tk::Expanded({.child = tk::FilledButton({.onPressed = sheet(true), .icon = tk::Icon(merIcon(glyph::add_circle)), .child = tk::Text(l.shMoneyIn()), .key = "detail-in"})}),
                                        tk::Expanded({.child = tk::OutlinedButton({.onPressed = sheet(false), .icon = tk::Icon(merIcon(glyph::remove_circle)), .child = tk::Text(l.shMoneyOut())})})}}));
    // The title is the start time, which tells shifts apart better than a general name. The delete
    // button holds a copy of the shift, and deleteShift() asks before anything is removed.
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(fmtDateTime(ctx, s.startAt)),
                                               .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                                                           .onPressed = [ref, v = vehicleId, s] { runWhileMounted(ref, [&] { return deleteShift(ref, v, s); }); },
                                                                           .tooltip = l.shDelete(),
                                                                           .key = "shift-delete"})}}),
                         .body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24},
                                               .children = {tk::MaxWidthBox({.maxWidth = 760,
                                                                             .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 10, .children = std::move(col)})})}})});
}

}  // namespace mer
