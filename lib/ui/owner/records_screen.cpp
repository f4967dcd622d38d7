/*
 * Builds the list of the current car's service records and the detail page of one record. Both
 * take the car from LogFacade, hold back behind a loading block until its records are in, then
 * read them through OwnerLogOps. A tap on a card leads to the detail page, or to the duplicate
 * question when the record has a parked duplicate. The work behind taps goes through
 * runWhileMounted with a ContextRef, and the coroutines here test that reference again after an
 * await, because the page may have closed meanwhile.
 */
#include "lib/ui/owner/records_screen.h"

#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/owner/forms/record_form_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/viewers.h"
#include "lib/ui/settings/settings_pages.h"
#include "toolkit/controls/layout.h"

namespace mer {
namespace owner_records_screen {

using Rows = std::vector<tk::WidgetPtr>;

// The language code is compared exactly: "ar" and "ckb" get the maintenance log title, and any
// other code gets the records title. The loading, empty and filled states of the list all take
// their title from here, so it doesn't change as the data arrives.
QString pageTitle(tk::BuildContext& ctx) {
    const auto& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    return lang == u"ar" || lang == u"ckb" ? l.capMaintenanceLog() : l.toolRecords();
}

// Returned as a pointer so that the row builder and the button callbacks can capture it by value
// and use it after build has returned.
OwnerLogOps* ownerOf(LogFacade& app) { return &app.ownerLog(); }

// Builds the small chips that tell where a record came from and what state it is in. The list card
// passes withCategory as false because its own line of details already names the category; the
// detail page passes true. The workshop or owner chip is there for every record, while the
// corrected and simulated chips depend on the record.
tk::WidgetPtr sourceChips(tk::BuildContext& ctx, const ServiceRecord& r, bool withCategory) {
    const auto& l = L10nX::l(ctx);
    Rows chips{r.byWorkshop() ? TagChip({.label = l.recByWorkshop(), .icon = merIcon(glyph::verified), .selected = true})
                              : TagChip({.label = l.recByOwner(), .icon = merIcon(glyph::person), .selected = false})};
    if (withCategory) chips.push_back(TagChip({.label = categoryLabel(l, r.category)}));
    if (!r.corrections.empty()) chips.push_back(TagChip({.label = l.recCorrected(), .icon = merIcon(glyph::edit)}));
    if (r.simulated) chips.push_back(SimBadge());
    return tk::Wrap({.spacing = 6, .runSpacing = 6, .children = std::move(chips)});
}

// One card of the list. The closures copy the ids they need out of r, since r is a reference into
// the list and a tap comes long after this call.
tk::WidgetPtr recordCard(tk::BuildContext& ctx, OwnerLogOps& owner, const ServiceRecord& r) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    // Looked up once while the card is built and then captured, so the notice on the card and the
    // action of its tap agree with each other.
    const bool waiting = owner.recordsView().duplicateOf(r.vehicleId, r.id).has_value();
    Rows heading{LeadingTile({.icon = merIcon(glyph::build), .size = 40}),
                 tk::Expanded(tk::Text(r.title, {.style = theme.textTheme.titleMedium}))};
    // A record without an amount leaves the space empty here; the detail page says so in words
    // instead.
    if (r.totalAmount) heading.push_back(tk::Text(fmtMoney(r.totalAmount->toDouble(), r.currency), {.style = theme.textTheme.titleMedium}));
    // Category and day are always present, odometer and workshop join when known. A record with
    // neither reads "category · day", with no stray separator, because the join works on the parts
    // that were added.
    QStringList meta{categoryLabel(l, r.category), fmtDay(ctx, r.performedOn)};
    if (r.odometerKm) meta << l.unitKm(fmtNumber(ctx, *r.odometerKm));
    if (r.workshopName && !r.workshopName->isEmpty()) meta << *r.workshopName;
    Rows body{tk::Row({.spacing = 12, .children = std::move(heading)}),
              tk::Text(meta.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodySmall}),
              sourceChips(ctx, r, false)};
    if (waiting)
        body.push_back(tk::Row({.spacing = 8,
                                .children = {tk::Icon(merIcon(glyph::content_copy), {.size = 18}),
                                             tk::Expanded(tk::Text(l.recDupWaiting(), {.key = tk::Key(QStringLiteral("record-dup-") + r.id)}))}}));
    const auto ref = ctx.ref();
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(body)}),
                        .onTap = [ref, waiting, vehicleId = r.vehicleId, id = r.id] {
                            if (!ref) return;
                            // A parked duplicate has to be settled first: the tap asks about it
                            // and returns, so the detail page can't be opened from this card while
                            // the duplicate is waiting.
                            if (waiting) {
                                runWhileMounted(ref, [&] { return askDuplicate(ref, vehicleId, id); });
                                return;
                            }
                            // The detail page gets the id alone and looks the record up itself, so
                            // it shows what the store holds at the time it builds, not what this
                            // card was built from.
                            runWhileMounted(ref, [&] { return pushPage(ref, std::make_shared<RecordDetailScreen>(id)); });
                        },
                        .key = tk::Key(QStringLiteral("record-") + r.id)});
}

// A whole page with one centred text, for the cases where there is nothing to list or show: no car
// on the list page, no car or an unknown id on the detail page.
tk::WidgetPtr centred(tk::BuildContext& ctx, const QString& title, const QString& text) {
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}),
                         .body = tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24),
                                                         .child = tk::Text(text, {.textAlign = tk::TextAlign::center, .key = "records-empty-page"})}))});
    (void)ctx;
}

}  // namespace owner_records_screen

// The checks run in a fixed order: first the car, then its records, then the sums. What follows
// relies on all three, so a new use of the records or figures belongs below the loading return.
tk::WidgetPtr RecordsScreen::build(tk::BuildContext& ctx) const {
    using namespace owner_records_screen;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    OwnerLogOps* owner = ownerOf(app);
    if (!car || !owner) return centred(ctx, pageTitle(ctx), l.homeNoVehicle());
    // The car's records are read off the window's thread the first time, and
    // their sums over a long list worked out there: the page shows it is
    // loading until both are in.
    tk::WidgetPtr loading = carLogLoading(app, car->id, {CarLogPart::records});
    // Asked once the records themselves are in; until then the block from carLogLoading stands.
    // Both waits end in the same scaffold below.
    if (!loading && !owner->recordFiguresReady(car->id)) loading = loadingBlock(QStringLiteral("carlog-loading"));
    if (loading) return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(pageTitle(ctx))}), .body = std::move(loading)});

    // The store's own list, shared and never changed: held by the rows, which
    // are made as they come into view.
    const std::shared_ptr<const std::vector<ServiceRecord>> records = owner->recordsView().snapshot(car->id);
    const qsizetype pending = owner->recordsView().pendingCount(car->id);
    // Read after recordFiguresReady has answered yes, so the sums over a long list aren't asked
    // for here before they are worked out.
    const auto& totals = owner->recordFigures(car->id).totals;
    const auto ref = ctx.ref();
    // Shared by the floating button and the empty state, so both open the form the same way. It
    // holds the context reference by value and can outlive this build.
    const auto add = [ref] { runWhileMounted(ref, [&] { return openRecordForm(ref); }); };

    Rows rows;
    // With no sums the whole card is left out, rather than showing a title and a note with nothing
    // between them.
    if (!totals.empty()) {
        Rows lines{CardTitle({.icon = merIcon(glyph::payments), .title = l.recTotalsTitle()})};
        // One line for each currency, as sums in different currencies can't be added up. Records
        // of 100 and 50 in one currency and 30 in another give two lines, 150 and 30.
        for (const auto& [currency, sum] : totals) lines.push_back(tk::Text(fmtMoney(sum.toDouble(), currency), {.style = theme.textTheme.titleMedium}));
        lines.push_back(tk::Text(l.recTotalsNote(), {.style = theme.textTheme.bodySmall}));
        rows.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(lines)}),
                                    .key = "record-totals"}));
    }
    if (pending > 0)
        rows.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(4, 6),
                                    .child = tk::Row({.spacing = 8,
                                                      .children = {tk::Icon(merIcon(glyph::sync), {.size = 18}),
                                                                   tk::Expanded(tk::Text(l.logPending(qint64(pending)), {.key = "record-pending"}))}})}));
    // The empty state goes in with the fixed rows. The record rows added below then number zero,
    // so nothing follows it but the closing gap.
    if (records->empty())
        rows.push_back(EmptyState({.icon = merIcon(glyph::receipt_long), .message = l.recEmpty(), .actionLabel = l.recAdd(), .onAction = add, .key = "records-empty"}));
    // Order matters here: the pieces appear on the page in the order they are added, first the
    // fixed rows, then the records, then the gap at the end.
    PageRows page;
    page.add(std::move(rows));
    // The closure holds its own share of the list, so the index stays valid for rows made later,
    // even if the store has moved on to a newer list. The count is taken from that same list, so i
    // runs from 0 to size - 1.
    page.each(int(records->size()), [owner, records](tk::BuildContext& c, int i) { return recordCard(c, *owner, (*records)[std::size_t(i)]); });
    page.add(tk::SizedBox({.height = 72}));

    // A plain pointer for the refresh callback, which runs after this function's locals are gone.
    // The facade has to outlive the page.
    LogFacade* a = &app;
    return tk::Scaffold(
        {.appBar = tk::AppBar({.title = tk::Text(pageTitle(ctx)),
                               .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::receipt_long)),
                                                           .onPressed = [ref] {
                                                               runWhileMounted(ref, [&]() -> rt::Task<void> {
                                                                   // The coroutine lambda captures nothing and takes
                                                                   // the reference as a parameter. Parameters are
                                                                   // copied into the coroutine's frame, while captures
                                                                   // would live in the lambda object, which is gone
                                                                   // once the call has returned and the coroutine is
                                                                   // suspended.
                                                                   return [](tk::ContextRef r) -> rt::Task<void> {
                                                                       const bool ok = co_await needAccount(r);
                                                                       // The account question can take as long as the user
                                                                       // likes, so besides its answer the page itself is
                                                                       // checked before anything is pushed from it.
                                                                       if (!ok || !r) co_return;
                                                                       auto page = pushRoute(r, BillPage{});
                                                                       co_await std::move(page);
                                                                   }(ref);
                                                               });
                                                           },
                                                           .tooltip = l.sbTitle(),
                                                           .key = "rec-bill"})}}),
         .body = tk::RefreshIndicator({.onRefresh = [a] { return a->syncAll(); },
                                       .child = lazyPage(ctx, std::move(page), {.padding = tk::EdgeInsets{.left = 16, .top = 16, .right = 16, .bottom = kFloatingButtonRoom}, .key = "records-list"})}),
         .floatingActionButton = tk::FilledButton({.onPressed = add, .icon = tk::Icon(merIcon(glyph::add)), .child = tk::Text(l.recAdd()), .key = "record-add"})});
}

// The record is looked up again at each build by recordId within the current car. If the car has
// changed or the record is gone, the page turns into the not found text.
tk::WidgetPtr RecordDetailScreen::build(tk::BuildContext& ctx) const {
    using namespace owner_records_screen;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    OwnerLogOps* owner = ownerOf(app);
    // Without a car there is nothing to load, so this step is skipped and the lookup below ends in
    // not found.
    if (car)
        if (tk::WidgetPtr loading = carLogLoading(app, car->id, {CarLogPart::records}))
            return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.recDetail())}), .body = std::move(loading)});
    const std::optional<ServiceRecord> found = car && owner ? owner->recordsView().byId(car->id, recordId) : std::nullopt;
    if (!found) return centred(ctx, l.recDetail(), l.errNotFound());
    const ServiceRecord r = *found;

    // Gives the small line under a field that tells where its value came from. The key must match
    // the one stored in fieldSources exactly, and the first match wins.
    const auto sourceOf = [&](const char* field) -> tk::WidgetPtr {
        for (const auto& [key, source] : r.fieldSources) {
            if (key != QLatin1String(field)) continue;
            QString text = fieldSourceLabel(l, source.origin);
            // The page position is added for values read by OCR when a page is known. A value from
            // "ocr" with page 2 reads as the source label, a dot and the position text for 2;
            // other origins show the label alone, even with a page set.
            if (source.origin == u"ocr" && source.page) text += QStringLiteral(" · ") + l.impDocPosition(ltrIsolate(QString::number(*source.page)));
            return tk::Text(text, {.style = theme.textTheme.bodySmall.merge({.color = theme.colorScheme.outline})});
        }
        // A field with no stored source gets an empty widget, so callers can add the result
        // without testing it.
        return tk::SizedBox::shrink();
    };
    Rows fields{tk::Text(l.recFieldSources(), {.style = theme.textTheme.bodySmall})};
    // Adds two rows, the labelled value and its source line. The one key picks both the label and
    // the source, so the pair can't drift apart.
    const auto field = [&](const char* key, tk::WidgetPtr value) {
        fields.push_back(LabeledValue({.label = recordFieldLabel(l, QString::fromLatin1(key)), .value = std::move(value)}));
        fields.push_back(sourceOf(key));
    };
    field("performedOn", tk::Text(fmtDay(ctx, r.performedOn)));
    if (r.odometerKm) field("odometerKm", tk::Text(l.unitKm(fmtNumber(ctx, *r.odometerKm))));
    if (r.workshopName && !r.workshopName->isEmpty()) field("workshopName", tk::Text(*r.workshopName));
    // Shown even when there is no amount, unlike the optional fields around it, so the reader can
    // tell a missing amount from an overlooked one.
    field("totalAmount", tk::Text(r.totalAmount ? fmtMoney(r.totalAmount->toDouble(), r.currency) : l.recNoAmount(), {.style = theme.textTheme.titleMedium}));
    if (r.notes && !r.notes->isEmpty()) field("notes", tk::Text(*r.notes));

    Rows rows{sourceChips(ctx, r, true), tk::Text(r.title, {.style = theme.textTheme.titleLarge, .key = "record-title"}), sourceOf("title"),
              SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 4, .children = std::move(fields)})})};
    if (!r.items.empty()) {
        Rows items{tk::Text(l.recItems(), {.style = theme.textTheme.titleSmall})};
        for (const RecordItem& item : r.items) {
            QString text = item.name;
            // A quantity of one goes without saying: a quantity of 4 adds "× 4" to the name, while
            // 1 or no quantity leaves the name as it is.
            if (item.quantity && item.quantity->toDouble() != 1.0) text += QStringLiteral(" × ") + ltrIsolate(fmtPlain(item.quantity->toDouble()));
            // Exactly "labor" is labelled as labour; any other kind is shown as a part.
            Rows row{TagChip({.label = item.kind == u"labor" ? l.wsLabor() : l.wsPart()}), tk::Expanded(tk::Text(text))};
            if (item.amount) {
                QString amount = fmtPlain(item.amount->toDouble());
                // Items are shown in the record's currency. Number and currency are joined first
                // and isolated as one run, so right-to-left text around them doesn't swap their
                // order.
                if (r.currency && !r.currency->isEmpty()) amount += u' ' + *r.currency;
                row.push_back(tk::Text(ltrIsolate(amount)));
            }
            items.push_back(tk::Row({.spacing = 8, .children = std::move(row)}));
        }
        rows.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(items)})}));
    }
    const auto ref = ctx.ref();
    if (r.attachmentId)
        rows.push_back(tk::OutlinedButton({.onPressed = [ref, owner, vehicleId = r.vehicleId, att = *r.attachmentId] {
                                               // The viewer is handed a way to ask for the
                                               // attachment's address instead of the address
                                               // itself, and the closure carries the owner pointer
                                               // by value.
                                               AttachmentLink link = [owner](QString v, QString a) { return owner->attachmentUrl(std::move(v), std::move(a)); };
                                               runWhileMounted(ref, [&] { return openAttachment(*ref, vehicleId, att, std::nullopt, link); });
                                           },
                                           .icon = tk::Icon(merIcon(glyph::receipt_long), {.size = 18}),
                                           .child = tk::Text(l.recOpenAttachment()),
                                           .key = "record-attachment"}));
    LogFacade* a = &app;
    return tk::Scaffold(
        {.appBar = tk::AppBar({.title = tk::Text(l.recDetail()),
                               .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::edit)),
                                                           .onPressed = [ref] { runWhileMounted(ref, [&] { return openRecordForm(ref); }); },
                                                           .tooltip = l.recEdit(),
                                                           .key = "record-edit"}),
                                           tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                                           .onPressed = [ref, a, r] {
                                                               runWhileMounted(ref, [&]() -> rt::Task<void> {
                                                                   // Everything needed after the question is passed by
                                                                   // value, so the coroutine doesn't depend on this
                                                                   // build or on the button still being there.
                                                                   return [](tk::ContextRef c, LogFacade* app, QString vehicleId, QString id) -> rt::Task<void> {
                                                                       if (!c) co_return;
                                                                       const auto& l = L10nX::l(*c);
                                                                       const bool yes = co_await confirmDialog(*c, l.delete_(), l.logDeleteConfirm());
                                                                       // A closed page counts as a no here: the deletion
                                                                       // needs both the answer and a live page.
                                                                       if (!yes || !c) co_return;
                                                                       co_await app->ownerLog().deleteRecord(vehicleId, id);
                                                                       // Reached once the deletion has finished without
                                                                       // throwing, so a failed one leaves the page open.
                                                                       // The reference is tested again because the user may
                                                                       // have left during the wait, and a pop would then
                                                                       // close some other page.
                                                                       if (c) tk::Navigator::pop(*c);
                                                                   }(ref, a, r.vehicleId, r.id);
                                                               });
                                                           },
                                                           .tooltip = l.delete_(),
                                                           .key = "record-delete"})}}),
         .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows), .key = "record-detail"})});
}

}  // namespace mer
