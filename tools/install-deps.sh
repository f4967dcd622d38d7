#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: runs apt-get only when something is missing.
set -euo pipefail
PKGS=(
  build-essential g++ cmake ninja-build ccache pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6sql6-sqlite qt6-qpa-plugins
  qcoro-qt6-dev nlohmann-json3-dev libsqlite3-dev zlib1g-dev libqrencode-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgl-dev libxkbcommon-dev xvfb xauth
  fonts-noto-core fonts-material-design-icons-iconfont
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
