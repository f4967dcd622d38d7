#pragma once
// Where the tests find the source tree and the build tree, found at run time so
// that no test program carries an absolute path of its own (compiler cache hits
// in any clone).
#include <QString>

namespace mtest {

// The top of the source tree: $MER_SOURCE_DIR when set; else the one the build
// tree was configured from (its CMakeCache.txt says); else the nearest folder
// above the test program that holds "CMakeLists.txt" and "runtime/".
QString sourceDir();
// sourceDir() + "/" + relative.
QString sourcePath(const QString& relative);
// The top of the build tree: the nearest folder above the test program that
// holds "CMakeCache.txt".
QString buildDir();

}  // namespace mtest
