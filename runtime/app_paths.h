#pragma once
// Where the program keeps its own files and finds its assets.
#include <QString>

namespace rt {

// The application-support folder: $MERVANE_HOME when set and not empty, else the
// platform's per-application data folder. Created when missing; the result is an
// absolute path without a trailing separator.
QString appSupportDir();

// The folder that holds the contents of "assets/": $MERVANE_ASSETS when set and
// not empty; else "assets" beside the program, in the bundle's Resources, or at
// the top of the source tree the program was built in (the nearest folder above
// the program that has both "assets" and "CMakeLists.txt"). Empty when none is
// found. Found at run time, so no build carries a path of its own.
QString assetsDir();

}  // namespace rt
