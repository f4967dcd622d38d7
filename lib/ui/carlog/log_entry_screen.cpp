/*
 * Builds the page of one log entry from its id: build looks the id up in the current car's log, so
 * the page keeps no copy of the entry between builds. The loading and not-found states return
 * early with a scaffold of their own. The delete button starts deleteEntry, which asks, deletes
 * through LogFacade and pops the page. That task tests its context reference again after each
 * wait, since the page can go away meanwhile.
 */
#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/carlog/log_icons.h"
#include "lib/ui/carlog/log_tab.h"
#include "lib/ui/diagnosis/explanation_views.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/screen_work.h"

namespace mer {
namespace {

// Asks first; deletes only when confirmed, then closes the page if it is still shown.
rt::Task<void> deleteEntry(tk::ContextRef ref, QString id) {
    if (!ref) co_return;
    const auto& l = L10nX::l(*ref);
    const bool confirmed = co_await confirmDialog(*ref, l.delete_(), l.logDeleteConfirm());
    // The page may have gone while the dialog was open, so the reference is tested again before it
    // is dereferenced to find the facade.
    if (!confirmed || !ref) co_return;
    LogFacade& app = AppScope::read<LogFacade>(*ref);
    co_await app.deleteLogEntry(id);
    // A page that closed during the wait has nothing left to pop; the deletion itself does not
    // depend on it.
    if (ref) tk::Navigator::pop(*ref);
}

}  // namespace

tk::WidgetPtr LogEntryScreen::build(tk::BuildContext& ctx) const {
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    if (car)
        if (tk::WidgetPtr loading = carLogLoading(app, car->id, {CarLogPart::log}))
            return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.logEntryTitle())}), .body = std::move(loading)});
    // Having no car and having an id the log does not hold both give an empty optional, and so
    // lead to the same not-found page.
    const std::optional<LogEntry> entry = car ? app.logView().byId(car->id, entryId) : std::nullopt;
    if (!entry)
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.logEntryTitle())}),
                             .body = tk::Center(tk::Text(l.errNotFound(), {.key = "log-not-found"}))});

    const auto& text = tk::Theme::of(ctx).textTheme;
    std::optional<Explanation> explanation;
    // Two things must hold for an explanation: the entry names a definition, and the catalog
    // bundle has it. Otherwise the optional stays empty and the entry's own body can be shown
    // instead.
    if (entry->definitionId)
        if (const CodeDefinition* definition = app.catalog().bundle().definition(*entry->definitionId))
            explanation = Explanation::fromDefinition(*definition, L10nX::lang(ctx));

    std::vector<tk::WidgetPtr> list;
    std::vector<tk::WidgetPtr> marks{TagChip({.label = logTypeLabel(l, entry->type), .icon = merIcon(logTypeIcon(entry->type))})};
    if (entry->simulated) marks.push_back(SimBadge());
    list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 6, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(marks)}));
    if (entry->code) {
        list.push_back(tk::SizedBox({.height = 10}));
        list.push_back(CodeLabel(*entry->code, {.style = text.headlineSmall}));
    }
    list.push_back(tk::SizedBox({.height = 8}));
    list.push_back(tk::Text(entry->title, {.style = text.titleLarge, .key = "log-entry-title"}));
    list.push_back(tk::SizedBox({.height = 10}));
    list.push_back(LabeledValue({.label = l.logFieldDate(), .value = tk::Text(fmtDateTime(ctx, entry->occurredAt))}));
    list.push_back(LabeledValue({.label = l.explOrigin(), .value = tk::Text(originLabel(l, entry->origin))}));
    if (entry->codeKind) list.push_back(LabeledValue({.label = l.labelKind(), .value = tk::Text(kindLabel(l, entry->codeKind))}));
    // The catalog's text wins: an entry with both an explanation and a body shows only the
    // explanation. A body of nothing but spaces adds no card.
    if (explanation) {
        list.push_back(SectionCard({.child = ExplanationView({.explanation = *explanation}), .key = "log-explanation"}));
    } else if (entry->body && !entry->body->trimmed().isEmpty()) {
        list.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                     .children = {tk::Text(*entry->body, {.style = text.bodyLarge})}}),
                                    .key = "log-body"}));
    }
    list.push_back(tk::SizedBox({.height = 24}));

    // Copied out because the tap handler runs after build has returned, when the local entry is
    // gone.
    const QString id = entry->id;
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.logEntryTitle()),
                                               .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                                                           .onPressed = [ref = ctx.ref(), id] {
                                                                               runWhileMounted(ref, [&] { return deleteEntry(ref, id); });
                                                                           },
                                                                           .tooltip = l.delete_(),
                                                                           .key = "log-delete"})}}),
                         .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(list)})});
}

}  // namespace mer
