#!/usr/bin/env bash
# Compiler launcher of the header check (cmake/MerTarget.cmake): a header
# compiled on its own only has to be read, not turned into code, so the
# compile runs with -fsyntax-only (every error and warning of the language is
# still reported; the dependency file is still written) and, when it passes,
# the object file Ninja waits for is written empty.
#   tools/syntax-only.sh <compiler> <argument...> -o <object> ...
set -euo pipefail
out=
prev=
for a in "$@"; do
  [ "$prev" = -o ] && out=$a
  prev=$a
done
if [ -z "$out" ]; then
  echo "syntax-only.sh: no -o <object> in the command" >&2
  exit 2
fi
"$@" -fsyntax-only
: > "$out"
