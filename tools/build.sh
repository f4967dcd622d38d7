#!/usr/bin/env bash
# Configures (first time only) and builds everything into ./build: Ninja, unity
# build, shared precompiled headers, ccache when present.
#   BUILD_DIR  build folder (default build; keep it inside the clone for ccache)
#   JOBS       parallel jobs (default: all cores)
#   BUILD_TYPE Release (default: -O2, no debug information), RelWithDebInfo, Debug
#   UNITY      ON (default) or OFF
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
    -DCMAKE_UNITY_BUILD="${UNITY:-ON}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
