#pragma once
// Where the program keeps its own files and finds its assets.
#include <QString>

namespace rt {

// The application-support folder: $MERVANE_HOME when set and not empty, else the
// platform's per-application data folder. Created when missing, for the user
// alone (0700; the platform's folder is also narrowed to that when it exists);
// the result is an absolute path without a trailing separator.
QString appSupportDir();

// Creates `dir` (and missing parents) when missing and leaves it readable and
// writable by the user alone (0700). False when it cannot be created.
bool makePrivateDir(const QString& dir);
// Narrows an existing file to the user alone (0600). False when that fails.
bool makePrivateFile(const QString& path);

// The folder that holds the contents of "assets/": $MERVANE_ASSETS when set and
// not empty; else "assets" beside the program, in the bundle's Resources, or at
// the top of the source tree the program was built in (the nearest folder above
// the program that has both "assets" and "CMakeLists.txt"). Empty when none is
// found. Found at run time, so no build carries a path of its own.
QString assetsDir();

}  // namespace rt
