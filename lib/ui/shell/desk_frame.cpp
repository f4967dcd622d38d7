/*
 * Lays out the app's outer frame by window width: destinations in a bottom bar on narrow windows,
 * and in a side menu on wider ones, which itself has a narrow and a wide form. Both menus receive
 * the same items, index and tap callback, and neither keeps a selection: a tap hands an index to
 * the owner, and the highlight moves when the frame is built again with a new one. A search
 * action, if given, is bound to keys around the whole frame. The notice page at the end stands
 * apart from the frame.
 */
#include "lib/ui/shell/desk_frame.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/shell/mer_icons.h"
#include "toolkit/shortcuts.h"

#include <algorithm>

namespace mer {

// Both limits are compared with the full window width, not with the room left for the page, and
// both are inclusive: a window exactly kSideMenuFrom wide already has the side menu, and one
// exactly kWideMenuFrom wide has its wide form. The page itself is measured later, after the menu
// has taken its share, and then gets the smaller of that room and kBodyMaxWidth.
tk::WidgetPtr DeskFrame::build(tk::BuildContext& context) const {
    const double width = tk::MediaQuery::of(context).width;
    tk::WidgetPtr frame;
    if (width < kSideMenuFrom) {
        frame = tk::Scaffold({.appBar = args.appBar,
                              .body = args.body,
                              .bottomNavigationBar = MerNavBar({.index = args.index, .onTap = args.onTap, .items = args.items})});
    } else {
        // The menu stands on the start side (the right in right-to-left languages).
        frame = tk::Scaffold(
            {.appBar = args.appBar,
             .body = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                              .children = {DeskSideMenu({.index = args.index,
                                                         .onTap = args.onTap,
                                                         .items = args.items,
                                                         .wide = width >= kWideMenuFrom}),
                                           tk::Expanded(tk::LayoutBuilder([body = args.body](tk::BuildContext&, const tk::BoxConstraints& box) -> tk::WidgetPtr {
                                               // The page takes the room beside the menu up to its
                                               // largest width, whatever its words measure, in
                                               // either reading direction.
                                               return tk::Align({.alignment = tk::Alignment::topCenter(),
                                                                 .child = tk::SizedBox({.width = std::min(box.maxWidth, kBodyMaxWidth), .child = body})});
                                           }))}})});
    }
    // Without a search action the frame is returned bare, so no key is bound to an empty callback.
    // Qt by default swaps the two modifiers on macOS, where Command arrives as ControlModifier and
    // Control as MetaModifier; binding both covers either key.
    if (!args.search) return frame;
    // Ctrl+F, and Cmd+F (the command key), call the search action.
    return tk::Shortcuts({.bindings = {{QKeyCombination(Qt::ControlModifier, Qt::Key_F), args.search},
                                       {QKeyCombination(Qt::MetaModifier, Qt::Key_F), args.search}},
                          .child = frame,
                          .key = "desk-find"});
}

// Makes one cell per item in list order, and a cell's position is the index it reports. An
// args.index outside the list selects no cell. The divider's 1 unit comes out of the fixed menu
// width, so the cells have one less than kWideWidth or kNarrowWidth to share.
tk::WidgetPtr DeskSideMenu::build(tk::BuildContext& context) const {
    const MerLook look = MerLook::of(context);
    std::vector<tk::WidgetPtr> cells;
    for (int i = 0; i < int(args.items.size()); ++i) {
        const MerNavItem& item = args.items[std::size_t(i)];
        const bool selected = i == args.index;
        // A selected cell is filled with the vivid colour, so its icon and label both take the
        // colour meant to stand on it. Otherwise the icon is muted, and the label is muted too in
        // the narrow menu but takes the title colour in the wide one.
        const tk::Color iconColor = selected ? look.onVivid() : look.muted();
        const tk::Color labelColor = selected ? look.onVivid() : (args.wide ? look.title() : look.muted());
        const tk::IconData glyph = selected ? item.selectedIcon : item.icon;
        tk::WidgetPtr content;
        // The wide form sets the label beside the icon and lets it fill the rest of the row, so a
        // long label is cut with an ellipsis at the cell's edge.
        if (args.wide) {
            content = tk::Row({.spacing = 12,
                               .children = {tk::Icon(glyph, {.size = 22, .color = iconColor}),
                                            tk::Expanded(tk::Text(item.label, {.style = {.fontSize = 14, .fontWeight = selected ? 600 : 400, .color = labelColor},
                                                                               .maxLines = 1,
                                                                               .overflow = tk::TextOverflow::ellipsis}))}});
        } else {
            // The narrow form stacks the label under the icon, at 11.5 instead of 14 to suit the
            // smaller width, again on one line with an ellipsis.
            content = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 4,
                                  .children = {tk::Icon(glyph, {.size = 22, .color = iconColor}),
                                               tk::Text(item.label, {.style = {.fontSize = 11.5, .fontWeight = selected ? 600 : 400, .color = labelColor},
                                                                     .textAlign = tk::TextAlign::center,
                                                                     .maxLines = 1,
                                                                     .overflow = tk::TextOverflow::ellipsis})}});
        }
        // An unselected cell keeps the same box with a fully transparent fill, so shape and
        // padding stay equal and selecting a cell does not shift its content.
        tk::WidgetPtr box = tk::ShapedBox({.shape = tk::ShapeBorder::rounded(14),
                                           .color = selected ? look.vivid() : look.vivid().withAlpha(0),
                                           .padding = args.wide ? tk::Insets(tk::EdgeInsets::symmetric(14, 12)) : tk::Insets(tk::EdgeInsets::symmetric(4, 10)),
                                           .child = content});
        // The handler gets copies of the callback and of i: it runs long after the loop, when a
        // reference to either would dangle. An empty callback makes the tap do nothing.
        const auto onTap = args.onTap;
        // The key comes from the item's id, so a cell stays tied to its item if the list is
        // reordered, while the index it reports follows the new position.
        cells.push_back(tk::Semantics({.label = item.label,
                                       .button = true,
                                       .selected = selected,
                                       .child = tk::GestureDetector({.onTap = [onTap, i] {
                                                                         if (onTap) onTap(i);
                                                                     },
                                                                     .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(8, 3), .child = box})}),
                                       .key = "nav-" + item.id}));
    }
    // The divider stands on the menu's end side.
    return tk::SizedBox({.width = args.wide ? kWideWidth : kNarrowWidth,
                         .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                           .children = {tk::Expanded(tk::ListView({.padding = tk::EdgeInsets::symmetric(0, 10), .children = std::move(cells)})),
                                                        tk::SizedBox({.width = 1, .child = tk::ColoredBox(look.divider()), .key = "desk-side-divider"})}})});
}

// Shows the same message whatever the title. The 460 limit lies outside the padding, so the text
// gets at most 460 - 2 * 24 = 412. The column takes only the height it needs, which lets the outer
// Center place icon and text in the middle of the page.
tk::WidgetPtr PhoneOnlyPage::build(tk::BuildContext& context) const {
    const MerLook look = MerLook::of(context);
    const auto& theme = tk::Theme::of(context);
    return tk::Scaffold(
        {.appBar = tk::AppBar({.title = tk::Text(args.title)}),
         .body = tk::Center(tk::ConstrainedBox(
             {.maxWidth = 460,
              .child = tk::Padding({.padding = tk::EdgeInsets::all(24),
                                    .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                                         .spacing = 18,
                                                         .children = {tk::Icon(merIcon(glyph::location_off), {.size = 64, .color = look.muted()}),
                                                                      tk::Text(L10nX::l(context).desktopPhoneOnly(),
                                                                               {.style = theme.textTheme.bodyLarge,
                                                                                .textAlign = tk::TextAlign::center,
                                                                                .key = "phone-only"})}})})}))});
}

}  // namespace mer
