#pragma once
// The one rule of the desk's office records that the JSON view has no
// reader for: a list whose items all count, the ones that are not texts by
// their text form. Every other member is read through the view.
#include "lib/core/base/json_view.h"

#include <QStringList>

namespace mer::officeread {

// Every item of a list as text: strings as they are, others by their text
// form (jStr), null as "null". Anything but a list gives none (the strict
// list by key, JsonView::listAt, fails on a value that is not one).
QStringList texts(JsonView list);

}  // namespace mer::officeread
