/*
 * Lists what the app can do for the current car and which ways lead to the car's own screen. The
 * page keeps no state: each build reads the car, its variant and the catalog afresh and composes
 * the list from top to bottom. Status words from the catalog become a ChipLook, which headLine
 * places beside the card's label. Where there is no variant, fixed entries and texts stand in for
 * the catalog's lists.
 */
#include "lib/ui/pro/capabilities_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/base/localized_text.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <vector>

namespace mer {

namespace caps_impl {

// What a status looks like: its words, its icon and whether the chip is highlighted. Only the
// favourable status of each kind is selected.
struct ChipLook {
    QString text;
    char32_t glyph;
    bool selected;
};

// A status that is not matched reads as unverified, so a new word in the catalog never shows up as
// available.
ChipLook capabilityChip(const AppLocalizations& l, const QString& status) {
    if (status == u"available") return {l.capStatusAvailable(), glyph::check, true};
    if (status == u"requires_link") return {l.capStatusRequiresLink(), glyph::link, false};
    if (status == u"unavailable") return {l.capStatusUnavailable(), glyph::block, false};
    return {l.capStatusUnverified(), glyph::help_outline, false};
}

// Ways to the screen have their own favourable word, verified. The word available from the feature
// list would fall through to unverified here.
ChipLook screenChip(const AppLocalizations& l, const QString& status) {
    if (status == u"verified") return {l.screenStatusVerified(), glyph::check, true};
    if (status == u"not_available") return {l.capStatusUnavailable(), glyph::block, false};
    return {l.capStatusUnverified(), glyph::help_outline, false};
}

// The text of a way to the car screen; an unknown type as it stands.
std::optional<QString> screenTypeText(const AppLocalizations& l, const QString& type) {
    if (type == u"installed_in_car") return l.screenInstalled();
    if (type == u"projected_from_phone") return l.screenProjected();
    if (type == u"car_browser") return l.screenBrowser();
    return std::nullopt;
}

// The rows stretch to the width of the card, while the column itself is only as tall as its rows.
tk::WidgetPtr capsColumn(std::vector<tk::WidgetPtr> children) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 6,
                       .children = std::move(children)});
}

// The label (or an unknown key, left to right) and its state chip on one line.
tk::WidgetPtr headLine(tk::WidgetPtr label, const ChipLook& chip) {
    // The label takes the width that is left beside the chip, so a long label wraps instead of
    // pushing the chip out.
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                    .spacing = 8,
                    .children = {tk::Expanded({.child = std::move(label)}),
                                 TagChip({.label = chip.text, .icon = merIcon(chip.glyph), .selected = chip.selected})}});
}

// A catalog text in the language it resolved to, over the full width.
tk::WidgetPtr localized(const QString& text, const QString& language, const tk::TextStyle& style) {
    // The direction follows the language of the text and not that of the app. An English text in
    // an Arabic interface therefore runs from left to right and starts at the left edge.
    return tk::Directionality({.textDirection = textDirectionOf(language),
                               .child = tk::Text(text, {.style = style, .textAlign = tk::TextAlign::start})});
}

tk::WidgetPtr verifiedLine(const AppLocalizations& l, const QString& lang, const std::optional<QString>& verifiedAt,
                           const tk::TextStyle& small) {
    // Without a date the line says that nothing has been verified yet, so every card states how
    // far it can be relied on.
    return tk::Text(verifiedAt ? l.capVerifiedOn(fmtDayIn(lang, verifiedAt)) : l.capNotVerifiedYet(), {.style = small});
}

class CapabilitiesState : public tk::State<CapabilitiesScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const CatalogBundle& catalog = app.catalog().bundle();
        const std::optional<Vehicle> car = app.currentVehicle();
        // May be null even when there is a car, so every use below tests it first.
        const Variant* variant = app.currentVariant();

        std::vector<tk::WidgetPtr> list;
        // 1. The car's model and variant lines.
        if (car) {
            list.push_back(tk::Text(vehicleModelLine(ctx, catalog, *car), {.style = theme.textTheme.titleLarge, .key = "caps-model"}));
            list.push_back(tk::Text(vehicleVariantLine(ctx, catalog, *car), {.style = theme.textTheme.bodySmall, .key = "caps-variant"}));
        }
        // 2. What the list below stands on.
        if (car && app.isVariantArchived(*car)) {
            list.push_back(tk::Text(l.variantArchivedNote(), {.style = theme.textTheme.titleSmall, .key = "caps-variant-archived"}));
            list.push_back(tk::Text(l.variantArchivedBody(), {.key = "caps-archived-body"}));
        } else {
            list.push_back(tk::Text(variant ? l.capsIntro() : l.capsUnknownVariant(), {.key = "caps-intro"}));
        }
        // 3. One card per feature.
        std::vector<Capability> capabilities;
        // Without a variant two features are still listed as available, the maintenance log and
        // entering a code by hand. Only key and status are set on them, and they pass through the
        // same card code as catalog entries.
        if (variant) {
            capabilities = variant->capabilities;
        } else {
            Capability log;
            log.key = QStringLiteral("maintenance_log");
            log.status = QStringLiteral("available");
            Capability entry;
            entry.key = QStringLiteral("manual_code_entry");
            entry.status = QStringLiteral("available");
            capabilities = {log, entry};
        }
        for (const Capability& c : capabilities) list.push_back(capabilityCard(ctx, c));
        // 4. and 5. The ways to the car's own screen.
        list.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 12, .bottom = 4},
                                    .child = tk::Text(l.screenAccessTitle(), {.style = theme.textTheme.titleMedium,
                                                                               .key = "caps-screen-title"})}));
        // The null test stands first because the second test reads through the pointer. One card
        // then covers both cases, no variant and a variant without any listed way, and points the
        // user to the phone.
        if (!variant || variant->screenAccess.empty()) {
            list.push_back(SectionCard({.child = capsColumn({tk::Text(l.screenInstallUnverified()), tk::Text(l.screenUsePhone())}),
                                        .key = "screen-none"}));
        } else {
            for (const ScreenAccess& s : variant->screenAccess) list.push_back(screenCard(ctx, s, lang));
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.capsTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(list)})});
    }

private:
    // Rows are added only for what the catalog gives, except for the head line and the
    // verification line, which are always there.
    tk::WidgetPtr capabilityCard(tk::BuildContext& ctx, const Capability& c) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        std::vector<tk::WidgetPtr> rows{
            headLine(tk::Text(capabilityLabel(l, c.key), {.style = theme.textTheme.titleSmall}), capabilityChip(l, c.status))};
        // resolve yields a pair of language and text. If the app runs in Arabic and only an
        // English reason is found, the reason is shown from left to right and a further line names
        // English as the language used.
        if (const auto reason = c.reason.resolve(lang)) {
            rows.push_back(localized(reason->second, reason->first, theme.textTheme.bodyMedium));
            if (reason->first != lang)
                rows.push_back(tk::Text(l.translationFallback(languageName(l, reason->first)), {.style = small}));
        }
        rows.push_back(verifiedLine(l, lang, c.verifiedAt, small));
        // Title and address of the source are independent, so either may appear alone. The title
        // is isolated so that its direction doesn't disturb the sentence around it.
        if (c.source && c.source->title) rows.push_back(tk::Text(l.sourceLabel(autoIsolate(*c.source->title)), {.style = small}));
        if (c.source && c.source->url) rows.push_back(LtrText(*c.source->url, {.style = small}));
        // The key comes from the catalog key, for example cap-maintenance_log.
        return SectionCard({.child = capsColumn(std::move(rows)), .key = QStringLiteral("cap-") + c.key});
    }

    tk::WidgetPtr screenCard(tk::BuildContext& ctx, const ScreenAccess& s, const QString& lang) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const auto typeText = screenTypeText(l, s.type);
        // A known type gets translated words, and an unknown one is printed as the raw catalog
        // word from left to right. Both branches are wrapped in WidgetPtr because the conditional
        // needs one common type.
        tk::WidgetPtr label = typeText ? tk::WidgetPtr(tk::Text(*typeText, {.style = theme.textTheme.titleSmall}))
                                       : tk::WidgetPtr(LtrText(s.type, {.style = theme.textTheme.titleSmall}));
        std::vector<tk::WidgetPtr> rows{headLine(std::move(label), screenChip(l, s.status))};
        // The advice to use the phone is added only while installing in the car is an open
        // question. A verified or a ruled-out way already says enough with its chip, whereas an
        // unknown status counts as open.
        if (s.type == u"installed_in_car" && s.status != u"verified" && s.status != u"not_available") {
            rows.push_back(tk::Text(l.screenInstallUnverified()));
            rows.push_back(tk::Text(l.screenUsePhone()));
        }
        if (const auto note = s.note.resolve(lang)) rows.push_back(localized(note->second, note->first, theme.textTheme.bodyMedium));
        rows.push_back(verifiedLine(l, lang, s.verifiedAt, small));
        return SectionCard({.child = capsColumn(std::move(rows)), .key = QStringLiteral("screen-") + s.type});
    }
};

}  // namespace caps_impl

std::unique_ptr<tk::StateBase> CapabilitiesScreen::createState() const { return std::make_unique<caps_impl::CapabilitiesState>(); }

}  // namespace mer
