#pragma once
// The one rule of the desk's office records that json_read has no reader
// for: a list whose items all count, the ones that are not texts by their
// text form. Every other member is read through json_read.
#include "runtime/json.h"

#include <QStringList>
#include <string_view>

namespace mer::officeread {

// Every item of the list member as text: strings as they are, others by their
// text form (jStr), null as "null". Null or missing: empty; a value that is
// not a list fails with a FormatError.
QStringList texts(const rt::Json& obj, std::string_view key);

}  // namespace mer::officeread
