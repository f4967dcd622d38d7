/*
 * Two error boxes render alike when widget name and message match.
 */
#include "toolkit/error_box.h"
#include "toolkit/render_equal.h"

namespace tk {

bool ErrorBox::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &ErrorBox::widget, &ErrorBox::message); }

}  // namespace tk
