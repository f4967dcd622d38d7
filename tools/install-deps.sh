#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: when everything is installed it touches nothing; apt-get (and its
# index update) runs only for what is missing.
set -euo pipefail
# llvm-16 brings the symbolizer: the sanitized tests' leak suppressions name
# functions, which a report without it does not show.
PKGS=(
  build-essential g++ clang-16 libclang-rt-16-dev lld-16 llvm-16 cmake ninja-build ccache pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-multimedia-dev qt6-pdf-dev libqt6sql6-sqlite qt6-qpa-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev libsimdjson-dev libsqlite3-dev zlib1g-dev libqrencode-dev libmimalloc-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgl-dev
  tzdata fonts-noto-core fonts-material-design-icons-iconfont
  xvfb xauth poppler-utils
  libx11-dev libxdamage-dev libxfixes-dev libxtst-dev
)
installed=" $(dpkg-query -W -f='${Package}:${db:Status-Status} ' "${PKGS[@]}" 2>/dev/null || true) "
missing=()
for p in "${PKGS[@]}"; do
  [[ "$installed" == *" $p:installed "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages and neither root nor sudo: install them by hand: ${missing[*]}" >&2
    exit 1
  fi
  SUDO=(sudo)
fi
"${SUDO[@]}" apt-get update
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
