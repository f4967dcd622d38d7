#!/usr/bin/env bash
# Compiler and linker launcher for measuring (MER_CPU_LOG, see CMakeLists.txt):
# runs the command and appends "<user s> <system s> <wall s> <output>" to the
# log named first. Processor time does not grow when the machine is shared, so
# the sum over a build estimates its time on a machine of its own.
log=$1
shift
out=-
prev=
for a in "$@"; do
  [ "$prev" = -o ] && out=$a
  prev=$a
done
exec /usr/bin/time -a -o "$log" -f "%U %S %e $out" "$@"
