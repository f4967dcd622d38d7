#!/usr/bin/env bash
# Configures (when the folder is new or its settings changed) and builds
# everything into ./build: Clang 16, Ninja, unity build, shared precompiled
# headers, ccache when present. The program (build/macos/Runner/mervane) is
# linked from the libraries' objects, not from our shared libraries, which the
# tests and benchmarks link (macos/Runner/CMakeLists.txt).
#   BUILD_DIR  build folder (default build, or build-san with SANITIZE=1; keep
#              it inside the clone for ccache)
#   JOBS       parallel jobs (default: all cores)
#   BUILD_TYPE Release (default: -O2, no debug information), RelWithDebInfo, Debug
#   UNITY      ON (default) or OFF; batches of 32 files (fewer batches make
#              the same template code fewer times: a sixth less compiling
#              than 16)
#   SANITIZE   1: AddressSanitizer and UndefinedBehaviorSanitizer (-O0, line
#              tables only), the fuzz targets, no benchmarks and no header
#              check (the normal build has them), its own folder
#   WERROR     1: warnings are errors (CI)
#   FUZZ       1: also build the fuzz targets (needs Clang)
#   FUZZ_COVERAGE 1 (with SANITIZE=1): the whole program carries the coverage
#              the fuzzer steers by, for fuzzing runs (CI only replays the
#              corpora, which needs none)
#   BENCH_UNOPTIMISED 1: the benchmarks' own code at -O0 (CI, which only
#              compiles them; never measure with it)
#   CPU_LOG    file to which every compile and link appends its processor time
#              (it stays until the folder is configured again without it):
#              sort -n CPU_LOG lists what costs most
# Arguments go to cmake --build, e.g. --target header_check.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SANITIZE:-0}" = 1 ]; then
  BUILD_DIR=${BUILD_DIR:-build-san}
  BUILD_TYPE=${BUILD_TYPE:-Release}
  FUZZ=${FUZZ:-1}
fi
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# The settings above go to CMake; a folder configured with other settings (or
# not at all) is configured again, so WERROR, UNITY, BUILD_TYPE and the rest
# always hold for the build that follows. CPU_LOG counts only when given.
ARGS=(-DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
  -DCMAKE_UNITY_BUILD="${UNITY:-ON}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=32
  -DMER_SANITIZE="$([ "${SANITIZE:-0}" = 1 ] && echo ON || echo OFF)"
  -DMER_WERROR="$([ "${WERROR:-0}" = 1 ] && echo ON || echo OFF)"
  -DMER_FUZZ="$([ "${FUZZ:-0}" = 1 ] && echo ON || echo OFF)"
  -DMER_FUZZ_COVERAGE="$([ "${FUZZ_COVERAGE:-0}" = 1 ] && echo ON || echo OFF)"
  -DMER_BUILD_BENCH="$([ "${SANITIZE:-0}" = 1 ] && echo OFF || echo ON)"
  -DMER_BENCH_UNOPTIMISED="$([ "${BENCH_UNOPTIMISED:-0}" = 1 ] && echo ON || echo OFF)")
SETTINGS="$BUILD_DIR/mer-settings.txt"
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ ! -f "$SETTINGS" ] ||
  [ "$(cat "$SETTINGS")" != "${ARGS[*]}" ] || [ -n "${CPU_LOG:-}" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja "${ARGS[@]}" \
    -DMER_CPU_LOG="$([ -n "${CPU_LOG:-}" ] && realpath -m "$CPU_LOG")"
  echo "${ARGS[*]}" > "$SETTINGS"
fi
# A system update can put in a header older than what was built from it,
# which Ninja does not see (and Clang refuses in a precompiled header):
# what read it is made again.
python3 tools/replaced-headers.py "$BUILD_DIR"
cmake --build "$BUILD_DIR" -j "$JOBS" "$@"
