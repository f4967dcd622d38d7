#!/usr/bin/env bash
# The header check (mer_check_headers in cmake/MerTarget.cmake) on a small
# library of its own: a header that leans on an include it does not make
# fails the check, wherever it stands in the chains of first includes that
# the check reads in one file, and headers that include what they use pass.
#   header_check_test.sh <source folder> <C++ compiler> <cmake>
set -euo pipefail
top=$1 cxx=$2 cmake=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/lib" "$work/src/cmake" "$work/src/tools"
cp "$top/cmake/MerTarget.cmake" "$work/src/cmake/"
cp "$top/tools/syntax-only.sh" "$work/src/tools/"
cat > "$work/src/CMakeLists.txt" <<'C'
cmake_minimum_required(VERSION 3.25)
project(headers CXX)
set(CMAKE_CXX_STANDARD 20)
set(MER_CHECK_HEADERS ON)
include(cmake/MerTarget.cmake)
file(GLOB files lib/*.h lib/*.cpp)
add_library(lib OBJECT ${files})
mer_setup(lib NO_PCH)
mer_header_checks()
C
echo 'int libValue() { return 1; }' > "$work/src/lib/lib.cpp"
# write <base.h's includes> <mid.h's includes> <side.h's includes>: base.h,
# mid.h and top.h, each including the one before on its first line of code
# (after a comment), and side.h, included second by top.h.
write() {
  printf '#pragma once\n%b\nstruct Base { std::string name; };\n' "$1" > "$work/src/lib/base.h"
  printf '#pragma once\n// Parts of a base.\n%b\nstruct Mid { Base base; std::vector<int> parts; };\n' "$2" > "$work/src/lib/mid.h"
  printf '#pragma once\n%b\nstruct Side { std::vector<int> parts; };\n' "$3" > "$work/src/lib/side.h"
  printf '#pragma once\n#include "lib/mid.h"\n#include "lib/side.h"\nstruct Top { Mid mid; Side side; };\n' > "$work/src/lib/top.h"
}
check() {
  rm -rf "$work/build"
  "$cmake" -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" > "$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }
  "$cmake" --build "$work/build" --target header_check > "$work/log" 2>&1
}
fails=0
# expect_failure <header> <what is left out>: after write.
expect_failure() {
  if check; then
    echo "the header check passed $1, which leaves out $2"
    fails=1
  elif ! grep -q "lib/$1" "$work/log"; then
    cat "$work/log"
    echo "the header check failed, but not on $1 (which leaves out $2)"
    fails=1
  fi
}
ok='#include "lib/base.h"\n#include <vector>'
# A header in a chain, checked in the file of the chain's top.
write '' "$ok" '#include <vector>'
expect_failure base.h '<string>'
write '#include <string>' '#include "lib/base.h"' '#include <vector>'
expect_failure mid.h '<vector>'
# A header that includes another of the chain after a line of code: the line
# would see the other header in the chain's file, so the chain stops there.
write '#include <string>' 'struct Early { Base* base; };\n#include "lib/base.h"\n#include <vector>' '#include <vector>'
expect_failure mid.h 'base.h before its first line of code'
# A header included second: what the first brings would hide the fault.
write '#include <string>' "$ok" ''
expect_failure side.h '<vector>'
write '#include <string>' "$ok" '#include <vector>'
if ! check; then
  cat "$work/log"
  echo "the header check failed headers that include what they use"
  fails=1
fi
# The chain base.h, mid.h, top.h is read in one file; side.h has its own.
files=$(cd "$work/build/header_check/lib" && ls)
if [ "$files" != "$(printf 'side.h.cpp\ntop.h.cpp')" ] || [ "$(grep -c include "$work/build/header_check/lib/top.h.cpp")" != 3 ]; then
  echo "the header check's files are not the chains of first includes:"
  head "$work/build/header_check/lib/"*
  fails=1
fi
exit $fails
