/*
 * Compares a KeyHandler's args with the old widget's through sameMembers.
 */
#include "toolkit/controls/input.h"
#include "toolkit/render_equal.h"

namespace tk {

bool KeyHandler::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &KeyHandler::args); }

}  // namespace tk
