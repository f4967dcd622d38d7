#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
#   SANITIZE=1   builds into build-san with AddressSanitizer and
#                UndefinedBehaviorSanitizer (and the fuzz targets) and runs the
#                tests there; any sanitizer report fails the test that made it.
#                A test program ends through its normal exit, so the
#                destructors of what lives to the end run under the
#                sanitizers too, and the leak check comes last; leaks of the
#                libraries we use are suppressed by the library function that
#                makes the lost block (tools/lsan.supp), and the faults planted
#                in tests/planted must still be reported
#   CTEST_ARGS   more arguments for ctest, e.g. "-L fuzz" or "-LE fuzz"
#   BUILD_DIR, JOBS, WERROR, FUZZ, ...: see tools/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
export QT_QPA_PLATFORM=offscreen
if [ "${SANITIZE:-0}" = 1 ]; then
  BUILD_DIR=${BUILD_DIR:-build-san}
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_init_order=1:check_initialization_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  # Reports name the code through a symbolizer (Clang's own, else the
  # system's); the suppressions, which name functions, need it.
  for s in /usr/lib/llvm-16/bin/llvm-symbolizer "$(command -v llvm-symbolizer || true)"; do
    if [ -n "$s" ] && [ -x "$s" ]; then export ASAN_SYMBOLIZER_PATH="$s"; break; fi
  done
  # The leak check does not follow __tls_get_addr: on this C library it keeps
  # a bogus range for the thread-local block of a library loaded later
  # (libjpeg's, once the main thread has decoded a picture) and its tracer
  # dies reading it. Such a block is allocated from the heap and reached from
  # the thread's own block, so the check still scans what it points to.
  export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0"
fi
# Every test runs once: a test that fails fails the run.
# shellcheck disable=SC2086
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 300 \
  ${CTEST_ARGS:-}
