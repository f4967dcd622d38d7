#include "lib/ui/owner/event_detail_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/vehicle_feed.h"
#include "lib/core/base/json_read.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/explanation_views.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/viewers.h"

#include <cmath>

namespace mer {
namespace owner_event_detail {

using Rows = std::vector<tk::WidgetPtr>;

// Where the event points into an imported document: its attachment and page.
struct DocumentSpot {
    QString attachmentId;
    std::optional<QString> pageText;  // the page as given, for the position line
    std::optional<int> page;          // only a whole number opens the viewer on a page
};

QString jsonText(const rt::Json& value) {
    if (value.is_number_float()) return QString::number(jReal(value).value_or(0));
    return jTextOrJson(value);
}

std::optional<DocumentSpot> documentSpot(const CarEvent& e) {
    if (!e.readings || !e.readings->is_object()) return std::nullopt;
    const auto doc = e.readings->find("document");
    if (doc == e.readings->end() || !doc->is_object()) return std::nullopt;
    const auto att = doc->find("attachmentId");
    if (att == doc->end() || att->is_null()) return std::nullopt;
    DocumentSpot spot{.attachmentId = jsonText(*att), .pageText = std::nullopt, .page = std::nullopt};
    const auto page = doc->find("page");
    if (page != doc->end() && !page->is_null()) {
        spot.pageText = jsonText(*page);
        spot.page = jIntAs<int>(*page, RealAs::whole);
    }
    return spot;
}

rt::Task<void> saveAndTell(tk::ContextRef ref, HomeFacade* app, CarEvent event) {
    const std::optional<LogEntry> kept = co_await app->saveEventToLog(std::move(event));
    if (!ref || !kept) co_return;
    showSnack(*ref, ownerDoneText(L10nX::l(*ref), app->online(), L10nX::l(*ref).savedSnack()));
}

tk::WidgetPtr notFound(const QString& title, const QString& text) {
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}),
                         .body = tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24),
                                                         .child = tk::Text(text, {.textAlign = tk::TextAlign::center, .key = "event-not-found"})}))});
}

// The card that stands where an explanation would: why there is none, and
// the event's own text when it has one.
tk::WidgetPtr withoutExplanation(tk::BuildContext& ctx, const CarEvent& e) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    // A code the service gave no explain result for reads as one without a
    // reference, not as an alert without a code.
    std::optional<QString> result = QStringLiteral("none");
    if (e.code) result = e.explainResult == u"none" ? std::nullopt : std::optional<QString>(e.explainResult);
    Rows col{NoExplanationView({.result = result, .aiState = std::nullopt})};
    if (e.code) col.push_back(NearestCenterCard({.code = *e.code, .definitionId = std::nullopt, .urgency = QStringLiteral("info")}));
    if (e.rawText && !e.rawText->isEmpty()) {
        col.push_back(tk::Text(l.explOriginal(), {.style = text.titleSmall}));
        col.push_back(tk::Text(*e.rawText, {.style = text.bodyLarge, .key = "event-raw-text"}));
    }
    col.push_back(tk::Text(l.explDisclaimer(), {.style = text.bodySmall.merge({.color = look.muted()})}));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 10, .children = std::move(col)});
}

tk::WidgetPtr originCard(tk::BuildContext& ctx, const CarEvent& e, bool explained, const QString& vehicleId, OwnerLogOps* owner) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    Rows col{tk::Text(l.explOrigin(), {.style = text.titleSmall.merge({.fontWeight = 600})}),
             LabeledValue({.label = l.explOrigin(), .value = tk::Text(originLabel(l, e.origin))})};
    if (explained && e.rawText && !e.rawText->isEmpty())
        col.push_back(LabeledValue({.label = l.explOriginal(), .value = tk::Text(*e.rawText)}));
    if (e.codeKind) col.push_back(LabeledValue({.label = l.labelKind(), .value = tk::Text(kindLabel(l, e.codeKind))}));
    if (e.suffix) col.push_back(LabeledValue({.label = l.labelSuffix(), .value = CodeLabel(*e.suffix)}));
    if (e.ecu) col.push_back(LabeledValue({.label = l.labelEcu(), .value = LtrText(*e.ecu)}));
    if (e.codeStatus) col.push_back(LabeledValue({.label = l.labelCodeStatus(), .value = tk::Text(codeStatusLabel(l, *e.codeStatus))}));
    col.push_back(LabeledValue({.label = l.labelMeasuredAt(),
                                .value = tk::Text(fmtDateTime(ctx, e.measuredAt ? e.measuredAt : e.receivedAt), {.key = "event-measured-at"})}));
    if (const std::optional<DocumentSpot> spot = documentSpot(e)) {
        if (spot->pageText) col.push_back(tk::Text(l.impDocPosition(ltrIsolate(*spot->pageText)), {.key = "event-document-page"}));
        const auto ref = ctx.ref();
        AttachmentLink link;
        if (owner) link = [owner](QString v, QString a) { return owner->attachmentUrl(std::move(v), std::move(a)); };
        col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                 .child = tk::TextButton({.onPressed = [ref, vehicleId, att = spot->attachmentId, page = spot->page, link] {
                                                              runWhileMounted(ref, [&] { return openAttachment(*ref, vehicleId, att, page, link); });
                                                          },
                                                          .icon = tk::Icon(merIcon(glyph::open_in_new), {.size = 18}),
                                                          .child = tk::Text(l.impOpenOriginal()),
                                                          .key = "event-open-document"})}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)}),
                        .key = "event-origin"});
}

}  // namespace owner_event_detail

tk::WidgetPtr EventDetailScreen::build(tk::BuildContext& ctx) const {
    using namespace owner_event_detail;
    HomeFacade& app = AppScope::of<HomeFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);

    const std::optional<Vehicle> car = app.currentVehicle();
    const VehicleFeed* feed = car ? &app.feed(car->id) : nullptr;
    const CarEvent* found = nullptr;
    if (feed)
        for (const CarEvent& e : feed->events)
            if (e.id == args.eventId) found = &e;  // the last of several sharing the id
    if (!found) return notFound(l.eventTitle(), l.errNotFound());
    const CarEvent& e = *found;

    const std::optional<Explanation> explanation = app.explanationFor(e);
    const bool saved = app.isEventSaved(e);
    const bool cleared = feed->isCleared(e.id);
    OwnerLogOps* owner = &AppScope::of<LogFacade>(ctx).ownerLog();

    Rows list;
    Rows chips;
    if (e.simulated) chips.push_back(SimBadge());
    chips.push_back(TagChip({.label = originLabel(l, e.origin), .icon = merIcon(glyph::input)}));
    list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 6, .children = std::move(chips)}));
    if (e.code)
        list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = CodeLabel(*e.code, {.style = text.headlineSmall, .key = "event-code"})}));
    if (cleared)
        list.push_back(tk::Row({.spacing = 8,
                                .children = {tk::Icon(merIcon(glyph::check_circle), {.size = 20, .color = look.accent()}),
                                             tk::Expanded(tk::Text(l.eventCleared()))},
                                .key = "event-cleared"}));
    if (e.code) list.push_back(LikelyFaultsCard({.codes = {*e.code}, .symptoms = {}, .lamps = {}}));
    list.push_back(SectionCard({.child = explanation ? tk::WidgetPtr(ExplanationView({.explanation = *explanation, .forShop = false}))
                                                     : withoutExplanation(ctx, e),
                                .key = "event-explanation"}));
    list.push_back(originCard(ctx, e, explanation.has_value(), car->id, owner));

    const auto ref = ctx.ref();
    HomeFacade* a = &app;
    tk::VoidCallback save;
    if (!saved) save = [ref, a, event = e] { runWhileMounted(ref, [&] { return saveAndTell(ref, a, event); }); };
    list.push_back(tk::FilledButton({.onPressed = std::move(save),
                                     .icon = tk::Icon(merIcon(saved ? glyph::check : glyph::save), {.size = 18}),
                                     .child = tk::Text(saved ? l.savedToLog() : l.saveToLog()),
                                     .key = "save-to-log"}));
    list.push_back(tk::SizedBox({.height = 24}));

    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.eventTitle())}),
                         .body = tk::SingleChildScrollView({.padding = tk::EdgeInsets::all(16),
                                                            .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                 .spacing = 12,
                                                                                 .children = std::move(list)})})});
}

}  // namespace mer
