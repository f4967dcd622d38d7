/*
 * Decides whether a painter must be painted again, and lets CustomPaint compare its size, flag and
 * both painters, leaving child and key out.
 */
#include "toolkit/paint/custom_paint.h"

#include <typeinfo>

namespace tk {

CustomPainter::~CustomPainter() = default;

bool painterChanged(const PainterPtr& before, const PainterPtr& now) {
    if (before == now) return false;
    if (!before || !now) return true;
    const CustomPainter& b = *before;
    const CustomPainter& n = *now;
    // Overrides of shouldRepaint cast `old` to their own type, so differing types must return
    // before that call.
    if (typeid(b) != typeid(n)) return true;
    return n.shouldRepaint(b);
}

bool CustomPaint::sameRender(const RenderWidget& old) const {
    const auto& o = static_cast<const CustomPaint&>(old).args;
    return o.width == args.width && o.height == args.height && o.isComplex == args.isComplex &&
           !painterChanged(o.painter, args.painter) && !painterChanged(o.foregroundPainter, args.foregroundPainter);
}

}  // namespace tk
