#include "lib/ui/carlog/log_tab.h"

#include "lib/controller/facades/app_facade.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/carlog/log_icons.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/shell/garage.h"
#include "lib/ui/kit/screen_work.h"

namespace mer {
namespace {

rt::Task<void> openRecords(tk::ContextRef ref) {
    auto page = pushRoute(ref, ServiceRecordsPage{});
    co_await std::move(page);
}

rt::Task<void> openEntry(tk::ContextRef ref, QString id) {
    if (!ref) co_return;
    auto page = tk::Navigator::push(*ref, tk::pageRoute(LogEntryScreen(id)));
    co_await std::move(page);
}

// Without a car: an account first, or a car.
tk::WidgetPtr noCar(tk::BuildContext& ctx, AppFacade& app) {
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

}  // namespace

tk::WidgetPtr LogTab::build(tk::BuildContext& ctx) const {
    AppFacade& app = AppScope::of<AppFacade>(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car) return noCar(ctx, app);
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);

    std::vector<tk::WidgetPtr> list;
    tk::IconData chevron = merIcon(0xE5CC);
    chevron.matchTextDirection = true;
    list.push_back(SectionCard({.child = tk::Row({.children = {LeadingTile({.icon = merIcon(0xE869), .size = 40}), tk::SizedBox({.width = 12}),
                                                               tk::Expanded(tk::Text(l.toolRecords(), {.style = text.titleMedium})),
                                                               tk::Icon(chevron, {.size = 22, .color = look.muted()})}}),
                                .onTap = [ref = ctx.ref()] {
                                    runWhileMounted(ref, [&] { return openRecords(ref); });
                                },
                                .key = "log-open-records"}));
    const qsizetype pending = app.log().pendingCount(car->id);
    if (pending > 0)
        list.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 6, .top = 4, .bottom = 4},
                                    .child = tk::Row({.children = {tk::Icon(merIcon(0xE627), {.size = 16, .color = look.muted()}), tk::SizedBox({.width = 6}),
                                                                   tk::Expanded(tk::Text(l.logPending(qint64(pending)),
                                                                                         {.style = text.bodySmall.merge({.color = look.muted()})}))}}),
                                    .key = "log-pending"}));
    const std::vector<LogEntry> entries = app.currentLog();
    if (entries.empty()) list.push_back(EmptyState({.icon = merIcon(logTypeIcon(QString())), .message = l.logEmpty(), .key = "log-empty"}));
    for (const LogEntry& e : entries) list.push_back(entryCard(ctx, e));
    // Room for the add button under the last card.
    list.push_back(tk::SizedBox({.height = 88}));

    AppFacade* controller = &app;
    return tk::Stack({.fit = tk::StackFit::expand,
                      .children = {tk::RefreshIndicator({.onRefresh = [controller] { return controller->syncAll(); },
                                                         .child = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 8),
                                                                                .alwaysScrollable = true,
                                                                                .children = std::move(list)})}),
                                   tk::Positioned({.bottom = 16,
                                                   .end = 16,
                                                   .child = tk::FilledButton({.onPressed = [ref = ctx.ref()] {
                                                                                  runWhileMounted(ref, [&] { return openLogEntryForm(ref); });
                                                                              },
                                                                              .icon = tk::Icon(merIcon(0xE145), {.size = 20}),
                                                                              .child = tk::Text(l.logAdd()),
                                                                              .key = "log-add"})})}});
}

}  // namespace mer
