/*
 * Draws a floating bar with one tappable cell per item and a tinted pill that slides behind the
 * selected glyph. build() clamps the selected index, makes the cells and leaves placing the pill
 * to a layout callback, because pillStart() needs the width the bar really gets. The bar keeps no
 * selection of its own: a tap only reports the cell's position through args.onTap, and the
 * highlight moves when the bar is built again with another index.
 */
#include "lib/ui/guides/guide_spot.h"
#include "lib/ui/shell/nav_bar.h"

#include "lib/ui/kit/look.h"
#include "lib/ui/kit/style.h"
#include "toolkit/animation/curves.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls/layout.h"
#include "toolkit/paint/canvas.h"
#include "toolkit/paint/shapes.h"

#include <algorithm>

namespace mer {

// Centres the pill in its cell. With width 360 and 5 items a cell is 72 wide, so index 2 starts at
// 2 * 72 + (72 - 52) / 2 = 154. In cells narrower than kPillWidth the second term turns negative
// and the pill reaches into the neighbouring cells. The index is not checked here; build() clamps
// it first.
double MerNavBar::pillStart(int index, int count, double width) {
    if (count <= 0) return 0;
    const double cell = width / count;
    return index * cell + (cell - kPillWidth) / 2;
}

namespace {

// Used for both the cells' top padding and the pill's top. Together with the shared kPillHeight
// this keeps the glyph vertically centred in the pill, so the two places must change together.
constexpr double kCellTop = 10;  // the glyph's area starts this far below the bar's top

// Expanded gives the cells equal widths, which pillStart() relies on. The item's id names both the
// guide spot and the key, so two items with the same id would be indistinguishable to either.
tk::WidgetPtr cell(const MerNavItem& item, int i, bool selected, const std::function<void(int)>& onTap,
                   const MerLook& look) {
    const tk::Color fg = selected ? look.title() : look.muted();
    return tk::Expanded(std::make_shared<GuideSpot>("nav-" + item.id, tk::Semantics(
        {.label = item.label,
         .button = true,
         .selected = selected,
         .child = tk::GestureDetector(
             {.onTap = [onTap, i] {
                  if (onTap) onTap(i);
              },
              .child = tk::Padding(
                  {.padding = tk::EdgeInsets{.left = 4, .top = kCellTop, .right = 4},
                   .child = tk::Column(
                       {.mainAxisSize = tk::MainAxisSize::min,
                        .children = {tk::SizedBox({.height = MerNavBar::kPillHeight,
                                                   .child = tk::Center(tk::Icon(selected ? item.selectedIcon : item.icon,
                                                                                {.size = 24, .color = fg}))}),
                                     tk::SizedBox({.height = 2}),
                                     tk::Text(item.label, {.style = {.fontSize = 11.5, .fontWeight = selected ? 600 : 400, .color = fg},
                                                           .textAlign = tk::TextAlign::center,
                                                           .maxLines = 1,
                                                           .overflow = tk::TextOverflow::ellipsis})}})})}),
         .key = "nav-" + item.id})));
}

}  // namespace

tk::WidgetPtr MerNavBar::build(tk::BuildContext& context) const {
    const MerLook look = MerLook::of(context);
    const MerStyle style = MerStyle::of(context);
    const auto& media = tk::MediaQuery::of(context);
    const bool dark = look.dark();
    const int count = int(args.items.size());
    // An index past the end selects the last item and a negative one the first: 7 with 5 items
    // becomes 4. The inner max keeps the upper bound at 0 for an empty list, since std::clamp is
    // undefined when the upper bound is below the lower.
    const int index = std::clamp(args.index, 0, std::max(0, count - 1));
    const rt::Micros slide = media.disableAnimations ? rt::Micros(0) : style.time(rt::milliseconds(280));
    const tk::Color fill = dark ? tk::lerpColor(look.tile(), look.ground(), 0.35) : look.ground();

    std::vector<tk::WidgetPtr> cells;
    for (int i = 0; i < count; ++i) cells.push_back(cell(args.items[std::size_t(i)], i, i == index, args.onTap, look));

    // Captures by value because the callback can run after build() has returned, when its locals
    // are gone.
    auto bar = tk::LayoutBuilder([=](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
        const double target = pillStart(index, count, c.maxWidth);
        // Later children paint over earlier ones, so the pill has to come before the row of cells
        // to stay behind the glyphs.
        return tk::Stack(
            {.children = {
                 tk::AnimatedValue<double>({.value = target,
                                            .duration = slide,
                                            .curve = tk::curves::easeOutCubic(),
                                            .builder = [look](tk::BuildContext&, const double& x) -> tk::WidgetPtr {
                                                return tk::Positioned(
                                                    {.top = kCellTop,
                                                     .start = x,
                                                     .width = kPillWidth,
                                                     .height = kPillHeight,
                                                     .child = tk::ShapedBox({.shape = tk::ShapeBorder::stadium(),
                                                                             .color = look.accent().withAlpha(46)})});
                                            }}),
                 tk::Positioned::fill(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start, .children = cells})),
             }});
    });

    std::vector<tk::BoxShadow> shadows;
    if (!dark) shadows = {tk::BoxShadow{.color = 0x33000000, .blurSigma = 6, .dx = 0, .dy = 3}};
    auto pill = tk::ShapedBox({.shape = style.pill(kHeight), .color = fill, .shadows = shadows,
                               .child = tk::SizedBox({.height = kHeight, .child = bar})});

    // The content under the bar fades into the ground.
    auto fade = tk::Gradient::linear(tk::Alignment::topCenter(), tk::Alignment::bottomCenter(),
                                     {look.ground().withAlpha(0), look.ground().withOpacity(0.92)}, {0, 0.55});
    // The bottom inset is added to the margin, so the bar stays above the system's area while the
    // gradient still covers it. With an inset of 34 the whole is 6 + 70 + 10 + 34 = 120 high, and
    // the fade reaches full strength at 0.55 of that, 66 from the top.
    return tk::ShapedBox(
        {.shape = tk::ShapeBorder::rectangle(),
         .gradient = fade,
         .clip = false,
         .child = tk::Padding({.padding = tk::EdgeInsets{.left = 12, .top = 6, .right = 12, .bottom = 10 + media.padding.bottom},
                               .child = pill})});
}

}  // namespace mer
