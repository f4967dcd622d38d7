#pragma once
// A box filled with a colour with one icon glyph in its middle, the glyph
// sized from the box itself: a share of its shorter side, within limits. The
// placeholder of a picture that has not come (yet): it needs no second build
// once its size is known, since the view sizes the glyph as it is laid out.
#include "toolkit/framework.h"

#include <algorithm>

namespace tk {

struct FillIconArgs {
    IconData icon;
    Color background;  // fills the whole box
    Color color;  // the glyph's
    double fraction = 0.4;  // of the shorter side
    double minSize = 18, maxSize = 72;
    Key key;
    bool operator==(const FillIconArgs& o) const {
        return icon == o.icon && background == o.background && color == o.color && fraction == o.fraction && minSize == o.minSize &&
               maxSize == o.maxSize;
    }
};

class FillIcon : public RenderWidget {
public:
    explicit FillIcon(FillIconArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override { return static_cast<const FillIcon&>(old).args == args; }
    // The glyph's size in a box of `width` by `height`.
    double glyphSize(double width, double height) const {
        return std::clamp(args.fraction * std::min(width, height), args.minSize, std::max(args.minSize, args.maxSize));
    }
    FillIconArgs args;
};

}  // namespace tk
