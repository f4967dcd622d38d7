#!/usr/bin/env bash
# Runs a few test suites of one GoogleTest program in one process (CTest's
# test for a group of suites, cmake/MerSuitesAtTestTime.cmake):
#   tools/suite-group.sh <program> <suite...>
# The suites are meant to run each in a process of its own, as a developer
# runs them (ctest -R '^Suite'); sharing one saves the starts. When the group
# fails, each suite runs again in a process of its own and that decides: a
# suite that fails alone fails the test, with its output. The group's output
# stays in the log above, marked, so a suite that only fails after another
# one is seen.
# Ends like the program: 0 passed, 77 every test skipped itself, else failed.
set -uo pipefail
exe=$1
shift
filter=
for s in "$@"; do
  filter+="${filter:+:}$s.*"
done
"$exe" "--gtest_filter=$filter"
rc=$?
if [ "$rc" = 0 ] || [ "$rc" = 77 ] || [ $# = 1 ]; then
  exit "$rc"
fi
echo "suite-group: the group ended with $rc; each of its suites again, alone"
passed=0
for s in "$@"; do
  "$exe" "--gtest_filter=$s.*"
  r=$?
  case $r in
    0) passed=1 ;;
    77) ;;
    *)
      echo "suite-group: $s fails alone too (exit $r)"
      exit "$r"
      ;;
  esac
done
echo "suite-group: every suite passed alone; the group's failure above came from sharing a process"
if [ "$passed" = 0 ]; then
  exit 77
fi
exit 0
