#!/usr/bin/env bash
# Runs the phases of CI one after the other and prints the wall time of each
# as it ends (.ci/run runs this):
#   header check   configuring, the precompiled headers it uses and every
#                  header of ours compiled on its own (the target header_check)
#   build          the rest of the normal build: the libraries, the program,
#                  the tests and the benchmarks (unity, Release, -Werror)
#   suite          bash tools/test.sh: every test but the fuzz runs
#   san build      the sanitized build (build-san)
#   san suite      every test again under the sanitizers
#   fuzz           each fuzz target once over its corpus (sanitized)
# The first failing phase ends the run. The table of all phases goes to
# build-san/ci-times.txt; with QUIET_LAST=1 (CI) nothing is printed after the
# last phase, so CTest's summary is the last output.
#
# CPU=1 also reports each phase's processor time (on a machine shared with
# others, wall time says little): half of it estimates the phase's wall time
# on 2 cores. For a cold build: fresh build folders and CCACHE_DISABLE=1.
# Which objects cost most: CPU_LOG (see tools/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
export WERROR=1
JOBS=${JOBS:-$(nproc)}
export JOBS
CPU=${CPU:-0}
TABLE=$(mktemp)
trap 'rm -f "$TABLE"' EXIT

fmt() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# phase <name> <last: 0|1> <command...>
phase() {
  local name=$1 last=$2
  shift 2
  local start=$SECONDS cpu_file
  cpu_file=$(mktemp)
  if [ "$CPU" = 1 ]; then
    /usr/bin/time -o "$cpu_file" -f '%U %S' "$@"
  else
    "$@"
  fi
  local wall=$((SECONDS - start)) line
  line=$(printf '%-13s wall %7s' "$name" "$(fmt $wall)")
  if [ "$CPU" = 1 ]; then
    local cpu
    cpu=$(awk '{printf "%d", $1 + $2}' "$cpu_file")
    line+=$(printf '   cpu %7s   2-core estimate %7s' "$(fmt "$cpu")" "$(fmt $((cpu / 2)))")
  fi
  rm -f "$cpu_file"
  echo "$line" >> "$TABLE"
  mkdir -p build-san
  cp "$TABLE" build-san/ci-times.txt
  if [ "$last" = 0 ] || [ "${QUIET_LAST:-0}" != 1 ]; then
    echo "ci-times: $line"
  fi
  if [ "$last" = 1 ] && [ "${QUIET_LAST:-0}" != 1 ]; then
    echo "ci-times: all phases"
    cat "$TABLE"
  fi
}

# Eight test suites of a program share one process (cmake/MerSuitesAtTestTime.cmake):
# a process start costs a third of a second under the sanitizers, more than
# most suites, and there are hundreds of suites.
export MER_SUITES_PER_TEST=${MER_SUITES_PER_TEST:-8}
# The benchmarks are compiled, never run, here: their own code needs no
# optimiser (tools/build.sh).
export BENCH_UNOPTIMISED=${BENCH_UNOPTIMISED:-1}
bash tools/install-deps.sh
# The normal build: configure, then the header check, then the rest.
phase "header check" 0 bash tools/build.sh --target header_check
phase "build" 0 bash tools/build.sh
CTEST_ARGS="-LE fuzz" phase "suite" 0 bash tools/test.sh
# The sanitized build; the suite again, then the fuzz targets over their corpora.
SANITIZE=1 phase "san build" 0 bash tools/build.sh
# CTest starts the tests it knows to be longest first (from the times it keeps
# in Testing/Temporary), so no long test is left alone at the end; the normal
# suite's times, under the same test names, stand in for the sanitized run's.
if [ -f build/Testing/Temporary/CTestCostData.txt ] && [ ! -f build-san/Testing/Temporary/CTestCostData.txt ]; then
  mkdir -p build-san/Testing/Temporary
  cp build/Testing/Temporary/CTestCostData.txt build-san/Testing/Temporary/
fi
SANITIZE=1 CTEST_ARGS="-LE fuzz" phase "san suite" 0 bash tools/test.sh
SANITIZE=1 CTEST_ARGS="-L fuzz --no-tests=error" phase "fuzz" 1 bash tools/test.sh
