#!/usr/bin/env bash
# A system update replaces a header that a precompiled header holds, giving
# it the package's time, older than the precompiled header: the next build
# must make the precompiled header again instead of failing.
#   header_update_test.sh <tools/replaced-headers.py> <C++ compiler> <cmake>
set -euo pipefail
fresh=$1 cxx=$2 cmake=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/sys"
cat > "$work/sys/sysdep.h" <<'H'
#pragma once
inline int sysValue() { return 1; }
H
cat > "$work/src/main.cpp" <<'C'
#include <sysdep.h>
int main() { return sysValue() == 2 ? 0 : 1; }
C
cat > "$work/src/CMakeLists.txt" <<C
cmake_minimum_required(VERSION 3.25)
project(pchfresh CXX)
add_executable(app main.cpp)
target_include_directories(app SYSTEM PRIVATE "$work/sys")
target_precompile_headers(app PRIVATE <sysdep.h>)
C
"$cmake" -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" > "$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
python3 "$fresh" "$work/build"
"$cmake" --build "$work/build" > "$work/log" 2>&1 || { cat "$work/log"; exit 1; }
# The update: new contents, dated long before the build.
sleep 1.1
cat > "$work/sys/sysdep.h" <<'H'
#pragma once
inline int sysValue() { return 1 + 1; }
H
touch -d '2001-01-01 00:00:00' "$work/sys/sysdep.h"
# A source edited since: Clang would meet the old precompiled header.
touch "$work/src/main.cpp"
python3 "$fresh" "$work/build"
if ! "$cmake" --build "$work/build" > "$work/log" 2>&1; then
  echo "the build after the update failed:"
  cat "$work/log"
  exit 1
fi
"$work/build/app" || { echo "the program was built from the old header"; exit 1; }
echo "made again after the update"
