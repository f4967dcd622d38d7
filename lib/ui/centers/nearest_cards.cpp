/*
 * Builds two cards from the directory that DiagnosisFacade holds: each asks the ranking for
 * centres, takes the first result as the nearest, and sends taps to a centre page or to the centre
 * list. Neither card keeps state, so the ranking runs again with each build and follows the
 * directory, origin and variant of that moment. An empty directory ends both builds before any
 * ranking. Tap handlers capture copies and a ContextRef, because they run after build has
 * returned.
 */
#include "lib/ui/centers/nearest_cards.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/centers/center_parts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/style.h"
#include "toolkit/controls.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/scopes.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>

namespace mer {
namespace nearest_cards_detail {

// The chevron that points onward in the reading direction.
tk::IconData chevron(tk::BuildContext& context) {
    return merIcon(tk::Directionality::of(context) == tk::TextDirection::rtl ? glyph::chevron_left : glyph::chevron_right);
}

}  // namespace nearest_cards_detail

// The column is filled in one of three ways: no ranked centre gives a plain note, a ranked centre
// without an origin asks for a city, and with both the centre is shown with its actions. The title
// above and the towing button below do not depend on which of the three applies.
tk::WidgetPtr NearestCenterCard::build(tk::BuildContext& ctx) const {
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
    const Directory& directory = app.directory().directory();
    if (directory.centers.empty()) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const auto& text = theme.textTheme;
    const MerLook look = MerLook::of(ctx);

    // Stays empty when no definition id was given or the bundle has no such definition;
    // servicesForCode then works from the code and an empty list.
    QStringList ofDefinition;
    if (args.definitionId)
        if (const CodeDefinition* d = app.catalog().bundle().definition(*args.definitionId)) ofDefinition = d->services;
    // The order matters below: the front entry becomes the chip and the service of the full list,
    // while the ranking gets all of them.
    const QStringList wanted = directory.servicesForCode(args.code, ofDefinition);
    const std::optional<Origin> origin = app.origin();
    // The fourth argument, which the centres screen fills with the chosen city's key, is left
    // empty here, so the place comes from the origin alone.
    const std::vector<RankedCenter> ranked = rankCenters(directory, origin, wanted, std::nullopt, makeIdOf(app.catalog().bundle(), app.currentVariant()));
    // Points into ranked, so it is good until build returns and must not be captured by a tap
    // handler.
    const RankedCenter* best = ranked.empty() ? nullptr : &ranked.front();
    // The urgency is tested first, so the walk over the centres happens just for a fault that says
    // stop. It looks at the whole directory and not at ranked, so a truck can be offered even when
    // no centre fits the fault.
    const bool towing = args.urgency == u"stop_safely" &&
                        std::any_of(directory.centers.begin(), directory.centers.end(),
                                    [](const ServiceCenter& c) { return c.services.contains(QStringLiteral("towing")); });
    // A route may name no service at all: no chip then, and the list opens
    // for every service.
    const std::optional<QString> first = wanted.isEmpty() ? std::nullopt : std::optional<QString>(wanted.front());

    std::vector<tk::WidgetPtr> col{tk::Row({.spacing = 8,
                                            .children = {tk::Icon(merIcon(glyph::place), {.size = 20, .color = theme.colorScheme.primary}),
                                                         tk::Expanded(tk::Text(l.nearestTitle(), {.style = text.titleSmall.merge({.fontWeight = 600})}))}})};
    if (first) col.push_back(tk::Row({.children = {ServiceChip({.service = *first, .highlighted = true, .key = "nearest-service"})}}));
    // Handlers capture this in place of ctx and test it before use, since a tap can come when the
    // card is no longer mounted.
    const tk::ContextRef ref = ctx.ref();
    if (!best) {
        col.push_back(tk::Text(l.nearestNone(), {.key = "nearest-none"}));
    } else if (!origin) {
        // Without an origin there is no position to call a centre nearest to, so the ranked result
        // is held back and the origin bar is offered in its place.
        col.push_back(tk::Text(l.nearestPickCity(), {.key = "nearest-pick-city"}));
        col.push_back(OriginBar());
    } else {
        // A copy, because the tap handler below needs the centre after ranked has been destroyed.
        const ServiceCenter c = best->center;
        // The name is the flexible part of its row: a long one is cut after two lines and leaves
        // room for the verified mark beside it.
        std::vector<tk::WidgetPtr> name{tk::Flexible({.child = tk::Text(c.names.of(lang), {.style = text.titleSmall.merge({.fontWeight = 600}),
                                                                                          .maxLines = 2,
                                                                                          .overflow = tk::TextOverflow::ellipsis})})};
        if (c.verified) name.push_back(tk::Icon(merIconFill(glyph::verified), {.size = 16, .color = theme.colorScheme.primary}));
        col.push_back(tk::GestureDetector(
            {.onTap = [ref, c] {
                 if (ref) openCenterPage(*ref, c);
             },
             .child = tk::Row({.spacing = 12,
                               .children = {CenterThumb({.center = c, .size = 52}),
                                            tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                     .spacing = 2,
                                                                     .children = {tk::Row({.spacing = 4, .children = std::move(name)}),
                                                                                  tk::Text(placeLine(l, lang, directory, *best),
                                                                                           {.style = text.bodySmall.merge({.color = look.muted()}),
                                                                                            .maxLines = 1,
                                                                                            .overflow = tk::TextOverflow::ellipsis})}})),
                                            tk::Icon(nearest_cards_detail::chevron(ctx), {.size = 22, .color = look.muted()})}}),
             .key = QStringLiteral("nearest-open-") + QString::number(c.id)}));
        // Tier 2 is the one the centres screen drops once a service is chosen. Here such a centre
        // can still come first, so the card says what it is limited to.
        if (best->tier == 2)
            col.push_back(tk::Text(l.nearestDiagnosticsOnly(), {.style = text.bodySmall, .key = "nearest-diagnostics-only"}));
        col.push_back(CenterActions({.center = c, .prominent = true}));
        // With one ranked centre the card already shows everything, so the button needs at least
        // two. It opens the list for the first wanted service: with two services wanted and five
        // centres ranked, the list is still filtered by the first.
        if (first && ranked.size() >= 2)
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [ref, first] {
                                                                  if (ref) openCentersList(*ref, first);
                                                              },
                                                              .child = tk::Text(l.nearestMore()),
                                                              .key = "nearest-more"})}));
    }
    // Placed after the three-way branch so that a driver who must stop gets this button with no
    // origin and with no matching centre too.
    if (towing)
        col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                 .child = tk::TextButton({.onPressed = [ref] {
                                                              if (ref) openCentersList(*ref, QStringLiteral("towing"));
                                                          },
                                                          .icon = tk::Icon(merIcon(glyph::local_shipping), {.size = 18}),
                                                          .child = tk::Text(l.nearestTowing()),
                                                          .key = "nearest-towing"})}));
    // The gap of 12 above belongs to the card itself, so a caller is left with no stray space when
    // build returns the empty box.
    return tk::Padding({.padding = tk::EdgeInsets{.top = 12},
                        .child = tk::ShapedBox({.shape = MerStyle::of(ctx).box(20),
                                                .color = theme.colorScheme.primary.withOpacity(0.06),
                                                .padding = tk::EdgeInsets::all(14),
                                                .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 10, .children = std::move(col)})}),
                        .key = "nearest-center"});
}

// Every early return gives an empty box, so a caller can place this link without checking services
// or directory first.
tk::WidgetPtr NearestForService::build(tk::BuildContext& ctx) const {
    if (args.services.isEmpty()) return tk::SizedBox::shrink();
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
    const Directory& directory = app.directory().directory();
    if (directory.centers.empty()) return tk::SizedBox::shrink();
    const std::optional<Origin> origin = app.origin();
    // Can be empty although the directory is not, when no centre offers what was asked; the link
    // is then left out.
    const std::vector<RankedCenter> ranked = centersOffering(directory, origin, args.services, makeIdOf(app.catalog().bundle(), app.currentVariant()));
    if (ranked.empty()) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    const auto& theme = tk::Theme::of(ctx);
    // The general wording stands unless an origin is known; a centre is named as nearest just in
    // that case.
    QString line = l.dueFindCenter();
    if (origin) {
        // The name may run in either direction, so it is isolated before the dot and distance are
        // joined to it. A centre "Alfa" with the label "3 km" gives "Alfa · 3 km"; without a label
        // the name stands alone.
        QString place = autoIsolate(ranked.front().center.names.of(lang));
        if (const std::optional<QString> km = distanceLabel(l, ranked.front())) place += QStringLiteral(" · ") + *km;
        line = l.dueNearest(place);
    }
    const tk::ContextRef ref = ctx.ref();
    // The check at the top makes front() valid. The copy serves both the tap handler, which
    // outlives this call, and the widget's key.
    const QString service = args.services.front();
    return tk::GestureDetector(
        {.onTap = [ref, service] {
             if (ref) openCentersList(*ref, service);
         },
         .child = tk::ShapedBox({.shape = MerStyle::of(ctx).box(14),
                                 .color = theme.colorScheme.primary.withOpacity(0.06),
                                 .padding = tk::EdgeInsets::symmetric(12, 10),
                                 .child = tk::Row({.spacing = 8,
                                                   .children = {tk::Icon(merIcon(glyph::place), {.size = 18, .color = theme.colorScheme.primary}),
                                                                tk::Expanded(tk::Text(line, {.maxLines = 2, .overflow = tk::TextOverflow::ellipsis})),
                                                                tk::Icon(nearest_cards_detail::chevron(ctx), {.size = 18, .color = MerLook::of(ctx).muted()})}})}),
         .key = QStringLiteral("due-center-") + service});
}

}  // namespace mer
