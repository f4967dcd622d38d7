#pragma once
// Where the program keeps its own files.
#include <QString>

namespace rt {

// The application-support folder: $MERVANE_HOME when set and not empty, else the
// platform's per-application data folder. Created when missing; the result is an
// absolute path without a trailing separator.
QString appSupportDir();

}  // namespace rt
