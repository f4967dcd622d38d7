/*
 * Lays two controls out as a row or a column, chosen from the width on offer and the text scale.
 */
#include "lib/ui/desk/office/office_bits.h"

#include "lib/ui/kit/format.h"
#include "toolkit/controls/layout.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>
#include <limits>

namespace mer {
// Larger text needs more room: at scale 1.5 the limit is 495, so a width of 400 stacks.
bool TwoUp::sideBySide(double width, double textScale) { return !std::isfinite(width) || width >= 330 * textScale; }

tk::WidgetPtr TwoUp::build(tk::BuildContext&) const {
    // The builder runs later, at layout, so it holds its own pointers instead of this.
    tk::WidgetPtr a = first, b = second;
    return tk::LayoutBuilder([a, b](tk::BuildContext& ctx, const tk::BoxConstraints& box) -> tk::WidgetPtr {
        if (sideBySide(box.maxWidth, tk::MediaQuery::of(ctx).textScaleFactor))
            return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                            .spacing = 12,
                            .children = {tk::Expanded(a), tk::Expanded(b)}});
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .children = {a, b}});
    });
}

}  // namespace mer
