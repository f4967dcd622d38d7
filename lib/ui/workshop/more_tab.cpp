// The more tab of the workshop app: one tile per desk page or workshop tool
// the staff member's rights and the place's type allow.
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/records/workshop_links.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/settings/settings_tab.h"
#include "lib/ui/workshop/place_bits.h"
#include "lib/ui/workshop/place_tabs.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace place_more_impl {

// A page of its own around a tab of the owner's shell; its title follows the
// language as the tab does.
rt::Task<void> openTabPage(tk::ContextRef ref, TitleText title, tk::WidgetPtr tab) {
    // The push below dereferences the ref, so an empty one ends the task here.
    if (!ref) co_return;
    auto page = std::make_shared<TitledPage>(TitledPageArgs{.title = std::move(title), .body = std::move(tab)});
    co_await tk::Navigator::push(*ref, tk::pageRoute(std::move(page)));
}

// Runs the tap on a tile. Three keys are handled here because moreTiles gives them no page; other
// tiles go by their page, and one with neither does nothing. The keys must stay equal to those in
// moreTiles, or the tap falls through silently. Both parameters are taken by value, so the
// coroutine keeps them across its waits.
rt::Task<void> openTile(tk::ContextRef ref, MoreTile tile) {
    if (!ref) co_return;
    if (tile.key == u"more-mycar") {
        // Leaving goes through setShopMode, like the shell's app bar button, and pushes no page.
        auto off = AppScope::read<ShopFacade>(*ref).setShopMode(false);
        co_await std::move(off);
    } else if (tile.key == u"more-code") {
        auto shown = openTabPage(ref, [](const AppLocalizations& l) { return l.codeTitle(); }, std::make_shared<CodeTab>());
        co_await std::move(shown);
    } else if (tile.key == u"more-settings") {
        auto shown = openTabPage(ref, [](const AppLocalizations& l) { return l.settingsTitle(); }, std::make_shared<SettingsTab>());
        co_await std::move(shown);
    } else if (tile.page) {
        co_await pushRoute(ref, *tile.page);
    }
}

tk::WidgetPtr tileCard(tk::BuildContext& context, const MoreTile& tile) {
    const auto& text = tk::Theme::of(context).textTheme;
    std::vector<tk::WidgetPtr> lines{tk::Text(tile.title, {.style = text.titleSmall})};
    // Without a sub the column holds the title alone rather than an empty second line.
    if (tile.sub) lines.push_back(tk::Text(*tile.sub, {.style = text.bodySmall}));
    // The tap handler keeps its own copies of the ref and the tile: the tile passed in belongs to
    // the list PlaceMoreTab::build loops over, which is gone by the time anyone taps.
    const tk::ContextRef ref = context.ref();
    tk::IconData chevron = merIcon(glyph::chevron_right);
    // Set on a local copy of the icon; it mirrors the arrow in right-to-left languages, so it
    // keeps pointing along the reading direction.
    chevron.matchTextDirection = true;
    return SectionCard({.child = tk::Row({.spacing = 12,
                                          .children = {LeadingTile({.icon = merIcon(tile.icon)}),
                                                       tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                                .spacing = 2,
                                                                                .children = std::move(lines)})),
                                                       tk::Icon(chevron, {.size = 22})}}),
                        .onTap = [ref, tile] { runWhileMounted(ref, [&] { return openTile(ref, tile); }); },
                        .key = tk::Key(tile.key)});
}

}  // namespace place_more_impl

tk::WidgetPtr PlaceMoreTab::build(tk::BuildContext& context) const {
    const std::optional<MyPlace> place = AppScope::of<ShopFacade>(context).place();
    // Without a place there are no rights to judge tiles by, so the tab stays empty.
    if (!place) return tk::SizedBox({});
    std::vector<tk::WidgetPtr> tiles;
    // The tiles are worked out afresh on each build, so changed rights or texts show at the next
    // one.
    for (const MoreTile& tile : moreTiles(L10nX::l(context), *place)) tiles.push_back(place_more_impl::tileCard(context, tile));
    return tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(tiles), .key = "place-more"});
}

}  // namespace mer
