#!/usr/bin/env bash
# Configures and builds everything into ./build (Ninja, unity build, ccache when present).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} \
    -DCMAKE_UNITY_BUILD=${UNITY:-ON} -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
