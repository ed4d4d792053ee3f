#!/usr/bin/env bash
# Installs every Debian package that building, testing and running TAROLOG needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev libgl-dev qt6-svg-dev
  qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  libsimpleini-dev libsqlite3-dev libsodium-dev
  clang libclang-rt-dev
  fonts-liberation2 fontconfig poppler-utils python3
  libxlsxwriter-dev libreoffice-calc-nogui libreoffice-writer-nogui
  strace systemd
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
