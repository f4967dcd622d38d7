/*
 * Builds the hub page as one scrolling list, from cards about the current car down to the entries
 * that open the tools. DiagnosisHub::build reads the car, its scans, its insights and the centre
 * directory through the DiagnosisFacade, decides which cards have something to show, then appends
 * widgets in display order. The helpers in the unnamed namespace turn one piece of that data into
 * a card or a run of rows and keep no state between calls. Taps go through push, with a context
 * ref and a page held by the tap handler. Without a current car, the cards and entries that depend
 * on one drop out.
 */
#include "lib/ui/diagnosis/diagnosis_hub.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/assistant/ai_records.h"
#include "lib/core/carlog/warranty.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/diagnosis/insights_card.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"

#include <functional>

namespace mer {
namespace {

// Pushes the page and forgets it; the hub follows the controller, not the page.
void push(tk::ContextRef ref, const AnyPage& page) {
    runWhileMounted(ref, [&] { return pushRoute(ref, page); });
}

// Describes one row as plain data, so build can first assemble a list under conditions, and group
// and entry turn it into widgets afterwards.
struct HubEntry {
    // Becomes the widget key after the prefix "hub-", so "live" gives "hub-live". Keep it ASCII,
    // since it is read with fromLatin1, and different from the other entries. The values "scan",
    // "offer" and "last-scan" would repeat keys that the scan panel, the offer card and the
    // last-scan line already use.
    const char* key;
    char32_t icon;
    QString title;
    QString subtitle;
    AnyPage page;
};

// One tool: a round badge, the title over the subtitle, and a chevron.
tk::WidgetPtr entry(tk::BuildContext& ctx, const HubEntry& e) {
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    // The chevron points towards the next page, so it has to follow the text direction and flip in
    // right-to-left languages.
    tk::IconData chevron = merIcon(glyph::chevron_right);
    chevron.matchTextDirection = true;
    // The tap handler runs after build has returned, when the list holding this entry is gone. It
    // therefore captures a context ref and its own copy of the page; capturing the entry by
    // reference would leave it dangling.
    return SectionCard(
        {.child = tk::Row({.children = {LeadingTile({.icon = merIcon(e.icon), .size = 44}), tk::SizedBox({.width = 14}),
                                        tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                 .children = {tk::Text(e.title, {.style = text.titleMedium}),
                                                                              tk::SizedBox({.height = 2}),
                                                                              tk::Text(e.subtitle, {.style = text.bodySmall.merge({.color = look.muted()})})}})),
                                        tk::SizedBox({.width = 8}), tk::Icon(chevron, {.size = 22, .color = look.muted()})}}),
         .onTap = [ref = ctx.ref(), page = e.page] { push(ref, page); },
         .padding = tk::EdgeInsets::symmetric(14, 12),
         .key = tk::Key(QStringLiteral("hub-") + QString::fromLatin1(e.key))});
}

// A group: its heading, then its entries; nothing at all when it has none.
std::vector<tk::WidgetPtr> group(tk::BuildContext& ctx, const char* key, const QString& title, const std::vector<HubEntry>& entries) {
    // Matters for the "ask" group: both of its entries need a car, so without one the list arrives
    // empty and no lone heading is left on the page.
    if (entries.empty()) return {};
    const MerLook look = MerLook::of(ctx);
    std::vector<tk::WidgetPtr> rows;
    // The accent bar and the title are merged into one node with the header role, so a screen
    // reader can treat the group title as a heading.
    rows.push_back(tk::Padding(
        {.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 18, .bottom = 6},
         .child = tk::SemanticNode({.label = title,
                                    .role = tk::SemanticRole::header,
                                    .merge = true,
                                    .child = tk::Row({.children = {tk::Container({.decoration = tk::BoxDecoration{.color = look.accent(),
                                                                                                                  .borderRadius = tk::BorderRadius::circular(2)},
                                                                                  .width = 4,
                                                                                  .height = 18}),
                                                                   tk::SizedBox({.width = 10}),
                                                                   tk::Expanded(tk::Text(title, {.style = tk::Theme::of(ctx).textTheme.titleSmall.merge({.fontWeight = 600})}))}})}),
         .key = tk::Key(QStringLiteral("hub-group-") + QString::fromLatin1(key))}));
    for (const HubEntry& e : entries) rows.push_back(entry(ctx, e));
    return rows;
}

// A part under guarantee whose fault code the last scan shows again.
tk::WidgetPtr claimCard(tk::BuildContext& ctx, const WarrantyClaimOf<SavedScan>& claim) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    // The code is isolated as left-to-right text, so that its letters and digits keep their order
    // inside a right-to-left sentence. A part saved without a shop gets the placeholder text,
    // which keeps the sentence whole.
    const QString body = l.claimBody(ltrIsolate(claim.code), fmtDay(ctx, claim.part.fittedOn), fmtDate(ctx, claim.scan.at),
                                     claim.part.shop.value_or(noValueText()));
    // The card has no tap handler; it only informs. Its key carries the part's id, so claims on
    // different parts stay distinct in the list.
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .children = {CardTitle({.icon = merIcon(glyph::warning), .title = l.claimTitle()}),
                                                          tk::SizedBox({.height = 6}), tk::Text(body, {.style = text.bodyMedium}),
                                                          tk::SizedBox({.height = 6}),
                                                          tk::Text(l.claimNote(), {.style = text.bodySmall.merge({.color = look.muted()})})}}),
                        .key = tk::Key(QStringLiteral("hub-claim-") + claim.part.id)});
}

// An offer of a centre that handles the confirmed fault.
tk::WidgetPtr offerCard(tk::BuildContext& ctx, const ServiceCenter& center) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    const QString lang = L10nX::lang(ctx);
    tk::IconData chevron = merIcon(glyph::chevron_right);
    chevron.matchTextDirection = true;
    const QString name = center.names.of(lang);
    // Reading offers.front() requires a centre with at least one offer, as the call is undefined
    // on an empty list. build keeps this rule by picking a centre only when its offers are not
    // empty. When there are several, the first one is shown, and a tap opens the centre's page
    // rather than the offer. The page is built here with the centre in it, so the handler does not
    // refer back to the parameter.
    return SectionCard(
        {.child = tk::Row({.children = {LeadingTile({.icon = merIcon(glyph::local_offer), .size = 44}), tk::SizedBox({.width = 14}),
                                        tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                 .children = {tk::Text(l.hubOfferTitle(), {.style = text.bodySmall.merge({.color = look.muted()})}),
                                                                              tk::Text(center.offers.front().titles.of(lang), {.style = text.titleMedium}),
                                                                              tk::Text(name, {.style = text.bodySmall})}})),
                                        tk::Icon(chevron, {.size = 22, .color = look.muted()})}}),
         .onTap = [ref = ctx.ref(), page = AnyPage(CenterDetailPage{.center = center})] { push(ref, page); },
         .key = "hub-offer"});
}

// The big button that reads the car through an adapter.
tk::WidgetPtr scanPanel(tk::BuildContext& ctx) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    // The whole panel is one tap target with the key "hub-scan". The orb is left out of the
    // semantics because its label is the same text as the headline below it, which would otherwise
    // be announced twice. Panel's own padding is zero, since the inner Padding already sets the
    // spacing.
    return tk::Padding(
        {.padding = tk::EdgeInsetsDirectional{.top = 8, .bottom = 4},
         .child = tk::GestureDetector(
             {.onTap = [ref = ctx.ref()] { push(ref, ObdPage<ObdMode::scan>{}); },
              .child = Panel({.child = tk::Padding({.padding = tk::EdgeInsets::symmetric(20, 22),
                                                    .child = tk::Column({.children = {
                                                                             tk::Semantics({.excludeSemantics = true,
                                                                                            .child = Orb({.icon = merIcon(glyph::settings_suggest), .label = l.toolObd(), .size = 92})}),
                                                                             tk::SizedBox({.height = 14}),
                                                                             tk::Text(l.toolObd(), {.style = text.headlineSmall, .textAlign = tk::TextAlign::center}),
                                                                             tk::SizedBox({.height = 4}),
                                                                             tk::Text(l.hubScanSub(), {.style = text.bodyMedium.merge({.color = look.muted()}),
                                                                                                       .textAlign = tk::TextAlign::center})}})}),
                              .padding = tk::EdgeInsets::all(0)}),
              .key = "hub-scan"})});
}

}  // namespace

tk::WidgetPtr DiagnosisHub::build(tk::BuildContext& ctx) const {
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);

    // Everything below is read afresh at each build.
    const std::optional<Vehicle> car = app.currentVehicle();
    // No car means an empty list here and for the insights, so the code below tests for emptiness
    // instead of asking about the car again.
    const std::vector<SavedScan> scans = car ? app.scans().scans(car->id) : std::vector<SavedScan>{};
    const std::vector<ScanInsight> insights = car ? app.insightsFor(car->id) : std::vector<ScanInsight>{};
    // Relies on the scans being ordered oldest first, so the last element is the newest. Both this
    // pointer and newestReal point into the local vector, which must stay unchanged while they are
    // in use.
    const SavedScan* newest = scans.empty() ? nullptr : &scans.back();
    // Walks back from the end to the latest scan that was not simulated and stays null if there is
    // none. With a real scan on Monday and a simulated one on Tuesday, newest is Tuesday's and
    // newestReal is Monday's: the last-scan line shows Tuesday, while the offer is worked out from
    // Monday's codes. This keeps a simulated fault from producing an offer of a real centre.
    const SavedScan* newestReal = nullptr;
    for (auto it = scans.rbegin(); it != scans.rend() && !newestReal; ++it)
        if (!it->simulated) newestReal = &*it;
    // Collects the services for the confirmed codes without duplicates, in the order they are
    // first met. If one code maps to services A and B and the next to B and C, the result is A, B,
    // C. It stays empty without a real scan, without confirmed codes, or when the directory knows
    // no service for them, and then no centre is looked up.
    QStringList services;
    const Directory& directory = app.directory().directory();
    if (newestReal)
        for (const QString& code : newestReal->confirmed())
            for (const QString& service : directory.servicesForCode(code))
                if (!services.contains(service)) services << service;
    std::optional<ServiceCenter> offerCenter;
    if (!services.isEmpty())
        for (const RankedCenter& ranked :
             centersOffering(directory, app.origin(), services, makeIdOf(app.catalog().bundle(), app.currentVariant())))
            if (!ranked.center.offers.empty()) {
                // The first centre with an offer wins, so the order returned by centersOffering
                // decides which one is shown; centres without offers are passed over. The centre
                // is copied because the ranked list is a temporary that ends with the loop.
                offerCenter = ranked.center;
                break;
            }

    // The order of the push_back calls from here on is the order on the page, so moving a block
    // moves it on screen too.
    std::vector<tk::WidgetPtr> list;
    // 1. Warranty claims.
    if (car)
        for (const auto& claim : app.claimsFor(car->id)) list.push_back(claimCard(ctx, claim));
    // 2. What changed since earlier scans.
    if (!insights.empty()) {
        // Uses the newest scan even if it was simulated, unlike the offer. The list needs a name
        // because the set is built from a begin and end pair, and both must come from the same
        // container; calling all() twice could hand over iterators of two different lists.
        const QStringList codes = newest ? newest->all() : QStringList{};
        list.push_back(InsightsCard({.insights = insights, .codes = QSet<QString>(codes.begin(), codes.end())}));
    }
    // 3. An offer for the fault.
    if (offerCenter) list.push_back(offerCard(ctx, *offerCenter));
    // 4. When the car was last read.
    if (newest)
        list.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 6},
                                    .child = tk::Text(l.hubLastScan(fmtDateTime(ctx, newest->at)),
                                                      {.style = text.bodySmall.merge({.color = look.muted()}), .key = "hub-last-scan"})}));
    // 5. Read the car.
    list.push_back(scanPanel(ctx));

    // 6. The tools.
    auto add = [&](std::vector<tk::WidgetPtr> rows) {
        // The rows are moved out of the vector that group returned, which this lambda owns as its
        // parameter. An empty group adds nothing.
        for (auto& row : rows) list.push_back(std::move(row));
    };
    std::vector<HubEntry> scanner;
    // Placed first so that, when it applies, it leads the group. The other scanner entries do not
    // depend on any condition, so this group always has a heading.
    if (app.carScansView().center()) scanner.push_back({"center-scan", glyph::build, l.centerTitle(), l.centerSub(), CenterScanPage{}});
    scanner.push_back({"monitor", glyph::devices, l.monTitle(), l.monSub(), MonitorPage{}});
    scanner.push_back({"live", glyph::speed, l.hubLive(), l.hubLiveSub(), ObdPage<ObdMode::live>{}});
    scanner.push_back({"catalyst", glyph::camera_alt, l.catTitle(), l.catSub(), ObdPage<ObdMode::catalyst>{}});
    scanner.push_back({"battery", glyph::battery_full, l.hubBattery(), l.hubBatterySub(), ObdPage<ObdMode::battery>{}});
    add(group(ctx, "scanner", l.hubGroupScanner(), scanner));

    // These entries hold under no condition, so the list is written in place. The temporary vector
    // lives until group returns, which is long enough because entry copies the page it needs.
    add(group(ctx, "pro", l.oxGroup(),
              {{"full", glyph::search, l.oxFull(), l.oxFullSub(), ObdPage<ObdMode::full>{}},
               {"record", glyph::show_chart, l.oxRecord(), l.oxRecordSub(), ObdPage<ObdMode::record>{}},
               {"tests", glyph::verified_user, l.oxTests(), l.oxTestsSub(), ObdPage<ObdMode::tests>{}},
               {"computers", glyph::computer, l.oxComputers(), l.oxComputersSub(), ObdPage<ObdMode::computers>{}}}));

    // A workshop's scan by a code needs no adapter of the owner's own.
    std::vector<HubEntry> noScanner;
    // The visit and outlook entries are left out without a current car. The symptoms, lights and
    // any-car entries remain, so an owner who has not added a car still finds tools here.
    if (car) noScanner.push_back({"visit", glyph::location_on, l.visitTitle(), l.visitSub(), ScanVisitPage{}});
    noScanner.push_back({"symptoms", glyph::image, l.hubSymptoms(), l.hubSymptomsSub(), SymptomPage{}});
    noScanner.push_back({"lights", glyph::lightbulb, l.hubLights(), l.hubLightsSub(), LightsPage{}});
    if (car) noScanner.push_back({"outlook", glyph::assessment, l.outTitle(), l.outSub(), OutlookPage{}});
    noScanner.push_back({"anycar", glyph::directions_car, l.outAnyTitle(), l.outSub(), AnyCarFaultsPage{}});
    add(group(ctx, "no-scanner", l.hubGroupNoScanner(), noScanner));

    std::vector<HubEntry> electric;
    electric.push_back({"wiring", glyph::power, l.wirTitle(), l.wirSub(), WiringPage{}});
    electric.push_back({"circuits", glyph::flash_on, l.cirTitle(), l.cirSub(), CircuitsPage{}});
    // The wiring and circuits pages can be opened without a car; the technical report is offered
    // only for a current one.
    if (car) electric.push_back({"tech", glyph::description, l.techTitle(), l.techSub(), TechReportPage{}});
    add(group(ctx, "electric", l.hubGroupElectric(), electric));

    add(group(ctx, "buy", l.hubGroupBuy(),
              {{"buyer", glyph::shopping_cart, l.buyTitle(), l.buySub(), BuyerPage{}},
               {"repair-ok", glyph::check_circle, l.okTitle(), l.okSub(), RepairOkPage{}},
               {"inspection", glyph::visibility, l.hubInspection(), l.hubInspectionSub(), InspectionPage{}}}));

    std::vector<HubEntry> ask;
    if (car) ask.push_back({"smart", glyph::auto_awesome, l.smartTitle(), l.smartSub(), SmartAssistantPage{}});
    // Needs both a car and available AI access, while the smart assistant above needs only the
    // car. With a car but no access the group therefore shows one entry.
    if (car && app.aiAccess().available) ask.push_back({"ask", glyph::chat, l.hubAsk(), l.hubAskSub(), AiAskPage{}});
    add(group(ctx, "ask", l.hubGroupAsk(), ask));
    list.push_back(tk::SizedBox({.height = 24}));

    // The list is moved into the ListView, so anything to be shown must be appended before this
    // statement.
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.toolDiagnosis())}),
                         .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 8), .children = std::move(list)})});
}

}  // namespace mer
