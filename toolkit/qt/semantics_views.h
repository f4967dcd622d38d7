#pragma once
// How semantic roles reach Qt accessibility.
#include "toolkit/semantics/semantic_node.h"

#include <QAccessible>

namespace tk::qt {

// The Qt role a semantic role is announced as (Client for none: a plain part).
QAccessible::Role accessibleRole(SemanticRole r);

}  // namespace tk::qt
