#!/usr/bin/env bash
# Installs what is needed, builds, starts the sample service on 127.0.0.1 and
# the program pointed at it, for trying the owner's and the workshop's sides
# by hand. The sample sign-ins are printed first. The program keeps its files
# in a folder of its own (TRY_HOME, else build/try-home), never in the user's
# own; the service keeps what the program writes in sample-data.json there, so
# a new start (of both, or of the service alone, see the README) goes on where
# the last one stopped. The service stops when the program ends.
#   TRY_PORT  the service's port (default: 47380, the same at every start)
#   TRY_HOME  the program's folder; TRY_FRESH=1 empties it first (a fresh sample)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh --target mervane mervane_try_service
BUILD_DIR=${BUILD_DIR:-build}
home=${TRY_HOME:-$BUILD_DIR/try-home}
if [ "${TRY_FRESH:-0}" = 1 ]; then rm -rf "$home"; fi
mkdir -p "$home"
out=$(mktemp)
args=(--data "$home/sample-data.json")
if [ -n "${TRY_PORT:-}" ]; then args+=(--port "$TRY_PORT"); fi
"$BUILD_DIR/tests/support/mervane_try_service" "${args[@]}" >"$out" 2>"$home/service.log" &
service=$!
trap 'kill "$service" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do
  grep -q '^url ' "$out" && break
  kill -0 "$service" 2>/dev/null || { cat "$home/service.log" >&2; exit 1; }
  sleep 0.1
done
url=$(sed -n 's/^url //p' "$out")
case "$url" in
  http://127.0.0.1:*) ;;
  *) echo "the sample service gave no loopback address" >&2; exit 1 ;;
esac
echo "Sample service at $url (requests logged in $home/service.log)"
echo "Sign in as:"
sed -n 's/^sign-in \([a-z]*\) \([^ ]*\) \(.*\)$/  \1: \2, password \3/p' "$out"
MERVANE_SERVER_URL="$url" MERVANE_HOME="$home" "$BUILD_DIR/macos/Runner/mervane" "$@"
