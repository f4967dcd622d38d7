/*
 * Builds the log tab in one of three forms: a prompt when there is no car, a loading block while
 * the log is being read, or the list with its add button. The list goes through PageRows and
 * lazyPage, which make entry cards by index from the shared log vector. Taps start small tasks
 * through runWhileMounted, and these push the records page, an entry's page or the note form. Only
 * an entry's id travels to its page, which looks the entry up again for itself.
 */
#include "lib/ui/carlog/log_tab.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/carlog/log_icons.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/shell/garage.h"
#include "lib/ui/kit/screen_work.h"

namespace mer {
namespace {

// Pushes the service-records page and waits on the task that pushRoute returned, so this task
// lasts as long as that one.
rt::Task<void> openRecords(tk::ContextRef ref) {
    auto page = pushRoute(ref, ServiceRecordsPage{});
    co_await std::move(page);
}

// Takes the id by value: the coroutine's frame then owns it, and it stays valid after the card
// that was tapped has been rebuilt or dropped. A context that is already gone ends the task before
// anything is pushed.
rt::Task<void> openEntry(tk::ContextRef ref, QString id) {
    if (!ref) co_return;
    co_await tk::Navigator::push(*ref, tk::pageRoute(LogEntryScreen(id)));
}

// Without a car: an account first, or a car.
tk::WidgetPtr noCar(tk::BuildContext& ctx, LogFacade& app) {
    // A missing user counts as a guest. The flag changes only the two texts: a guest reads the
    // guest message and its call to action, a known user is told there is no vehicle and offered
    // to add one. The button opens the vehicle picker in both cases. The null type passed to
    // logTypeIcon matches neither named type, so it gives the general document glyph.
    const auto& l = L10nX::l(ctx);
    const auto& user = app.user();
    const bool guest = !user || user->isGuest;
    return tk::Center(tk::Padding(
        {.padding = tk::EdgeInsets::all(24),
         .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                              .children = {tk::Icon(merIcon(logTypeIcon(QString())), {.size = 48, .color = MerLook::of(ctx).muted()}),
                                           tk::SizedBox({.height = 12}),
                                           tk::Text(guest ? l.guestLog() : l.homeNoVehicle(),
                                                    {.style = tk::Theme::of(ctx).textTheme.bodyLarge, .textAlign = tk::TextAlign::center, .key = "log-guest"}),
                                           tk::SizedBox({.height = 16}),
                                           tk::FilledButton({.onPressed = [ref = ctx.ref()] {
                                                                 runWhileMounted(ref, [&] { return openVehiclePicker(ref); });
                                                             },
                                                             .child = tk::Text(guest ? l.guestCta() : l.addVehicle()),
                                                             .key = "log-add-car"})}})}));
}

// One row of the list: an icon tile beside the title and a wrapping line of facts. The facts stand
// in a fixed order of type, code, date and simulation badge, with the code and the badge left out
// when the entry has none. The title is cut after two lines, which bounds its part of the card's
// height. The tap handler copies the id, because the entry reference is only good for this call.
tk::WidgetPtr entryCard(tk::BuildContext& ctx, const LogEntry& e) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    const tk::TextStyle small = text.bodySmall.merge({.color = look.muted()});
    std::vector<tk::WidgetPtr> facts{tk::Text(logTypeLabel(l, e.type), {.style = small})};
    if (e.code) facts.push_back(CodeLabel(*e.code, {.style = text.bodySmall}));
    facts.push_back(tk::Text(fmtDate(ctx, e.occurredAt), {.style = small}));
    if (e.simulated) facts.push_back(SimBadge());
    return SectionCard(
        {.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                           .children = {LeadingTile({.icon = merIcon(logTypeIcon(e.type)), .size = 40}), tk::SizedBox({.width = 12}),
                                        tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                 .children = {tk::Text(e.title, {.style = text.titleMedium, .maxLines = 2,
                                                                                                 .overflow = tk::TextOverflow::ellipsis}),
                                                                              tk::SizedBox({.height = 4}),
                                                                              tk::Wrap({.spacing = 10, .runSpacing = 4,
                                                                                        .crossAxisAlignment = tk::CrossAxisAlignment::center,
                                                                                        .children = std::move(facts)})}}))}}),
         .onTap = [ref = ctx.ref(), id = e.id] {
             runWhileMounted(ref, [&] { return openEntry(ref, id); });
         },
         .key = tk::Key(QStringLiteral("log-") + e.id)});
}

// What an entry's card shows, for keeping the card while it shows the same.
QString entrySignature(const LogEntry& e) {
    // Joins the shown fields with bars. A maintenance entry at 5 microseconds with no code, not
    // simulated and titled Oil gives "maintenance|5||0|Oil". A field newly shown on the card has
    // to be added here too, or a change in it alone leaves the signature equal and the old card in
    // place.
    return e.type + u'|' + QString::number(e.occurredAt.us) + u'|' + e.code.value_or(QString()) + u'|' + (e.simulated ? u'1' : u'0') + u'|' +
           e.title;
}

}  // namespace

tk::WidgetPtr LogTab::build(tk::BuildContext& ctx) const {
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    // This test comes first because the code below dereferences car for the pending count.
    if (!car) return noCar(ctx, app);
    // A long log is read off the window's thread: the tab tells it is
    // loading, and the controller's change brings the rows.
    if (!app.currentLogLoaded())
        return loadingBlock("log-loading");
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);

    PageRows list;
    // The arrow points along the reading direction, so it is marked to be mirrored in
    // right-to-left layouts.
    tk::IconData chevron = merIcon(glyph::chevron_right);
    chevron.matchTextDirection = true;
    list.add(SectionCard({.child = tk::Row({.children = {LeadingTile({.icon = merIcon(glyph::build), .size = 40}), tk::SizedBox({.width = 12}),
                                                               tk::Expanded(tk::Text(l.toolRecords(), {.style = text.titleMedium})),
                                                               tk::Icon(chevron, {.size = 22, .color = look.muted()})}}),
                                .onTap = [ref = ctx.ref()] {
                                    runWhileMounted(ref, [&] { return openRecords(ref); });
                                },
                                .key = "log-open-records"}));
    // Counted for this car alone; at zero the sync row is left out altogether.
    const qsizetype pending = app.logView().pendingCount(car->id);
    if (pending > 0)
        list.add(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 6, .top = 4, .bottom = 4},
                                    .child = tk::Row({.children = {tk::Icon(merIcon(glyph::sync), {.size = 16, .color = look.muted()}), tk::SizedBox({.width = 6}),
                                                                   tk::Expanded(tk::Text(l.logPending(qint64(pending)),
                                                                                         {.style = text.bodySmall.merge({.color = look.muted()})}))}}),
                                    .key = "log-pending"}));
    // Held by the cards, which are made as they come into view: the log's
    // own list, not a copy.
    const std::shared_ptr<const std::vector<LogEntry>> entries = app.currentLog();
    if (entries->empty()) list.add(EmptyState({.icon = merIcon(logTypeIcon(QString())), .message = l.logEmpty(), .key = "log-empty"}));
    // The three callbacks make a card, its key and its signature from the same index into the same
    // vector, so they agree on which entry a row stands for. Each holds its own share of the
    // vector, which keeps it alive after build returns. An empty log adds no rows here and leaves
    // just the message above.
    list.each(
        int(entries->size()), [entries](tk::BuildContext& c, int i) { return entryCard(c, (*entries)[std::size_t(i)]); },
        [entries](int i) { return QStringLiteral("log-") + (*entries)[std::size_t(i)].id; },
        [entries](int i) { return entrySignature((*entries)[std::size_t(i)]); });
    // Room for the add button under the last card.
    list.add(tk::SizedBox({.height = 88}));

    // The refresh handler runs long after this build, so it carries a pointer to the facade and
    // not a reference to a local. The pointer owns nothing: the facade has to outlive the page.
    // The task from syncAll is handed back to the indicator.
    LogFacade* controller = &app;
    return tk::Stack({.fit = tk::StackFit::expand,
                      .children = {tk::RefreshIndicator({.onRefresh = [controller] { return controller->syncAll(); },
                                                         .child = lazyPage(ctx, std::move(list), {.padding = tk::EdgeInsets::symmetric(16, 8)})}),
                                   tk::Positioned({.bottom = 16,
                                                   .end = 16,
                                                   .child = tk::FilledButton({.onPressed = [ref = ctx.ref()] {
                                                                                  runWhileMounted(ref, [&] { return openLogEntryForm(ref); });
                                                                              },
                                                                              .icon = tk::Icon(merIcon(glyph::add), {.size = 20}),
                                                                              .child = tk::Text(l.logAdd()),
                                                                              .key = "log-add"})})}});
}

}  // namespace mer
