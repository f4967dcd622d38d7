/*
 * Shows the current car's reminders under a card with its odometer reading, and lets the owner
 * add, finish or dismiss them. The page waits for the car's records and expenses, then hands the
 * stored reminders to an OnlineLoader along with the task that refreshes them. Its builder lays
 * out the odometer card, the notes for a missing plan or an empty list, and one card per reminder
 * in the order given by sorted(). Taps run through runWhileMounted, and a failed close is told in
 * a snack if the page is still there.
 */
#include "lib/ui/owner/reminders_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/carlog/figures/notice_plan.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/owner_cards.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/owner/ask_odometer.h"
#include "lib/ui/owner/forms/record_form_screen.h"
#include "lib/ui/owner/forms/reminder_form.h"
#include "lib/ui/owner/records_screen.h"

#include <cmath>

namespace mer {
namespace owner_reminders_screen {

using Rows = std::vector<tk::WidgetPtr>;

// Works out the line that says when a distance-based reminder is likely to fall due and at what
// daily pace. Each step may have no answer, and the first that has none drops the whole line, so
// no half-filled estimate is shown.
std::optional<QString> estimateText(tk::BuildContext& ctx, OwnerLogOps& owner, const QString& vehicleId, const Reminder& r) {
    // A reminder with no due distance has nothing to project, and one without a baseline has no
    // starting point to count from.
    if (!r.dueKm || r.state == u"no_baseline") return std::nullopt;
    const std::optional<DrivingPace> pace = owner.paceFor(vehicleId);
    if (!pace) return std::nullopt;
    const std::optional<rt::LocalDate> day = estimatedDueDay(*r.dueKm, *pace);
    if (!day) return std::nullopt;
    // The pace is a real number and is shown as whole kilometres. If it has no whole form the
    // estimate is dropped, though the day was found.
    const std::optional<qint64> perDay = realToWhole(pace->kmPerDay);
    if (!perDay) return std::nullopt;
    const auto& l = L10nX::l(ctx);
    return l.remEstimate(fmtCalendarDay(L10nX::lang(ctx), *day), l.unitKm(fmtNumber(ctx, *perDay)));
}

// Closes a reminder as done when the flag is true, or as dismissed when it is false. The ids are
// taken by value because the coroutine outlives the tap that started it.
rt::Task<void> closeReminder(tk::ContextRef ref, OwnerLogOps* owner, QString vehicleId, QString reminderId, bool done) {
    std::exception_ptr failed;
    try {
        co_await owner->closeReminder(vehicleId, reminderId, done);
    } catch (...) {
        // The exception is kept and dealt with after the handler, where success and failure meet
        // in a single check of the page.
        failed = std::current_exception();
    }
    // The page may have closed during the wait. The failure then goes unshown, as there is no live
    // context to show it in.
    if (failed && ref) showSnack(*ref, ownerErrorText(*ref, failed));
}

// One reminder's card. The closures copy the id, key and title out of r, because r refers to an
// element of the list being walked and is gone by the time a button is pressed.
tk::WidgetPtr reminderCard(tk::BuildContext& ctx, OwnerLogOps& owner, const QString& vehicleId, const Reminder& r) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const QString lang = L10nX::lang(ctx);
    Rows rows{tk::Row({.spacing = 8,
                       .children = {tk::Expanded(tk::Text(r.title, {.style = theme.textTheme.titleMedium})),
                                    StateChip({.text = reminderStateLabel(l, r.state), .colour = reminderStateColour(r.state)})}})};
    // Without a baseline there are no due lines to show, so an explanation takes their place. The
    // same state also brings the button further down that lets the owner log the work.
    if (r.state == u"no_baseline") {
        rows.push_back(tk::Text(l.remNoBaselineBody()));
    } else {
        for (const QString& line : reminderDueLines(ctx, r)) rows.push_back(tk::Text(line));
    }
    // The estimate is an extra line: when there is none, the card simply closes up.
    if (const auto estimate = estimateText(ctx, owner, vehicleId, r))
        rows.push_back(tk::Text(*estimate, {.style = theme.textTheme.bodySmall, .key = tk::Key(QStringLiteral("reminder-estimate-") + r.id)}));
    rows.push_back(tk::Text(reminderBasisText(ctx, r), {.style = theme.textTheme.bodySmall}));
    if (r.basis.type == u"plan") {
        // Each part of the plan is optional and the dot is set between those present. A plan of
        // 10,000 km and 12 months with no last date gives two parts and one dot.
        QStringList parts;
        if (r.basis.intervalKm) parts << l.remIntervalKm(l.unitKm(fmtNumberIn(lang, *r.basis.intervalKm)));
        if (r.basis.intervalMonths) parts << l.remIntervalMonths(fmtNumberIn(lang, *r.basis.intervalMonths));
        if (r.basis.lastPerformedOn) parts << l.remBasisLast(fmtDayIn(lang, r.basis.lastPerformedOn));
        rows.push_back(tk::Text(parts.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodySmall}));
    }
    const auto ref = ctx.ref();
    if (r.state == u"no_baseline")
        rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::OutlinedButton({.onPressed = [ref, key = r.key, title = r.title] {
                                                                   // The form opens with the reminder's key as category
                                                                   // and its title filled in, so the new record is
                                                                   // entered under the same category as the reminder it
                                                                   // answers.
                                                                   runWhileMounted(ref, [&] { return openRecordForm(ref, {.initialCategory = key, .initialTitle = title}); });
                                                               },
                                                               .icon = tk::Icon(merIcon(glyph::add), {.size = 18}),
                                                               .child = tk::Text(l.remLogIt()),
                                                               .key = tk::Key(QStringLiteral("reminder-log-") + r.id)})}));
    // The id's prefix decides who may close a reminder by hand: "custom-" ids get the done and
    // dismiss buttons, and other reminders get none. Changing how ids are formed would change
    // which cards have them.
    if (r.id.startsWith(u"custom-")) {
        // A pointer copy for the two callbacks, since the reference parameter ends with this call.
        OwnerLogOps* o = &owner;
        rows.push_back(tk::Row({.spacing = 8,
                                .children = {tk::TextButton({.onPressed = [ref, o, vehicleId, id = r.id] {
                                                                 // Done and dismiss share one coroutine and differ in
                                                                 // the last argument: true here, false for dismiss.
                                                                 runWhileMounted(ref, [&] { return closeReminder(ref, o, vehicleId, id, true); });
                                                             },
                                                             .icon = tk::Icon(merIcon(glyph::check), {.size = 18}),
                                                             .child = tk::Text(l.remDone()),
                                                             .key = tk::Key(QStringLiteral("reminder-done-") + r.id)}),
                                             tk::TextButton({.onPressed = [ref, o, vehicleId, id = r.id] {
                                                                 runWhileMounted(ref, [&] { return closeReminder(ref, o, vehicleId, id, false); });
                                                             },
                                                             .icon = tk::Icon(merIcon(glyph::clear), {.size = 18}),
                                                             .child = tk::Text(l.remDismiss()),
                                                             .key = tk::Key(QStringLiteral("reminder-dismiss-") + r.id)})}}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(rows)}),
                        .key = tk::Key(QStringLiteral("reminder-") + r.id)});
}

}  // namespace owner_reminders_screen

// The page stops early when there is no car, and again while the log is loading. Past those two
// points the car's id is fixed for this build and is copied into every closure that needs it.
tk::WidgetPtr RemindersScreen::build(tk::BuildContext& ctx) const {
    using namespace owner_reminders_screen;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    // The frame for the two early returns. It captures by reference, which is fine as it is called
    // within this build; the full page below is built separately because it also has a floating
    // button.
    auto page = [&](tk::WidgetPtr body) { return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.remTitle())}), .body = std::move(body)}); };
    if (!car)
        return page(tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24), .child = tk::Text(l.homeNoVehicle(), {.textAlign = tk::TextAlign::center})})));
    OwnerLogOps* owner = &app.ownerLog();
    const QString vehicleId = car->id;
    // The estimates of the due days come from the car's records and expenses.
    if (tk::WidgetPtr loading = carLogLoading(app, vehicleId, {CarLogPart::records, CarLogPart::expenses})) return page(std::move(loading));
    // Empty when no reminders are held for this car yet. The builder gets a copy, so what it draws
    // belongs to this build, and refreshed reminders show after the next one.
    const std::optional<RemindersInfo> view = owner->reminders(vehicleId);
    const auto ref = ctx.ref();
    const auto add = [ref] { runWhileMounted(ref, [&] { return showReminderForm(ref); }); };
    return tk::Scaffold(
        {.appBar = tk::AppBar({.title = tk::Text(l.remTitle())}),
         .body = OnlineLoader(
        {.load = [owner, vehicleId]() -> rt::Task<void> {
             // The inner lambda captures nothing and gets the pointer and id as parameters, which
             // are copied into the coroutine's frame. With captures, a suspended refresh would
             // read a lambda object that may already be gone.
             return [](OwnerLogOps* o, QString id) -> rt::Task<void> {
                 co_await o->refreshReminders(id);
             }(owner, vehicleId);
         },
         .hasContent = view.has_value(),
         .cachedAt = owner->fetchedAt(QStringLiteral("reminders"), vehicleId),
         .builder = [owner, vehicleId, view](tk::BuildContext& c) -> tk::WidgetPtr {
             // Text and context reference are taken anew from the builder's own context, since the
             // builder may run after the outer build has returned and its references have ended.
             const auto& l = L10nX::l(c);
             const auto ref = c.ref();
             Rows rows;
             Rows odometer;
             // The reading is shown with the day it was updated. No view and a view without a
             // reading are told the same way, as unknown.
             if (!view || !view->odometerKm) odometer.push_back(tk::Text(l.remOdometerUnknown()));
             else odometer.push_back(tk::Text(l.remOdometerNow(l.unitKm(fmtNumber(c, *view->odometerKm)), fmtDate(c, view->odometerUpdatedAt))));
             // The stale note covers more than a missing reading: 52,000 km with needsOdometer set
             // shows both the reading and the note, while the same reading without the flag shows
             // no note. An unknown reading brings the note as well.
             if (!view || view->needsOdometer || !view->odometerKm)
                 odometer.push_back(tk::Row({.spacing = 8,
                                             .children = {tk::Icon(merIcon(glyph::sync_problem), {.size = 18}),
                                                          tk::Expanded(tk::Text(l.remOdometerStale(), {.key = "reminder-odometer-stale"}))}}));
             odometer.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                           .child = tk::OutlinedButton({.onPressed = [ref] {
                                                                            runWhileMounted(ref, [&]() -> rt::Task<void> {
                                                                                return [](tk::ContextRef r) -> rt::Task<void> {
                                                                                    // The result of the question isn't used here; the
                                                                                    // wrapper turns the call into the void task that the
                                                                                    // callback has to return.
                                                                                    co_await askOdometer(r);
                                                                                }(ref);
                                                                            });
                                                                        },
                                                                        .icon = tk::Icon(merIcon(glyph::speed), {.size = 18}),
                                                                        .child = tk::Text(l.remUpdateOdometer()),
                                                                        .key = "reminder-update-odometer"})}));
             rows.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(odometer)}),
                                         .key = "reminder-odometer"}));
             // Needs a view: before any reminders are held it isn't known whether there is a plan,
             // so nothing is claimed. This note can stand together with the empty state below.
             if (view && !view->hasPlan)
                 rows.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(4, 6),
                                             .child = tk::Row({.spacing = 8,
                                                               .children = {tk::Icon(merIcon(glyph::info), {.size = 18}),
                                                                            tk::Expanded(tk::Text(l.remNoPlan(), {.key = "reminder-no-plan"}))}})}));
             // Having no view yet and having a view with no reminders look the same here. The
             // action opens the same form as the floating button.
             if (!view || view->reminders.empty())
                 rows.push_back(EmptyState({.icon = merIcon(glyph::notifications),
                                            .message = l.remEmpty(),
                                            .actionLabel = l.remAdd(),
                                            .onAction = [ref] { runWhileMounted(ref, [&] { return showReminderForm(ref); }); },
                                            .key = "reminders-empty"}));
             if (view)
                 for (const Reminder& r : view->sorted()) rows.push_back(reminderCard(c, *owner, vehicleId, r));
             return tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 16, .right = 16, .bottom = kFloatingButtonRoom},
                                  .children = std::move(rows),
                                  .key = "reminders-list"});
         },
         .key = tk::Key(QStringLiteral("reminders-") + vehicleId)}),
         .floatingActionButton = tk::FilledButton({.onPressed = add, .icon = tk::Icon(merIcon(glyph::add_alert)), .child = tk::Text(l.remAdd()), .key = "reminder-add"})});
}

}  // namespace mer
