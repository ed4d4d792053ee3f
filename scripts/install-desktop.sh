#!/usr/bin/env bash
# Adds TAROLOG to the desktop's application menu of the current user, pointing at this build.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(pwd)/build/bin/tarolog"
[ -x "$bin" ] || { echo "Erst bauen: ./run.sh oder cmake --build build" >&2; exit 1; }
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/48x48/apps"
mkdir -p "$apps" "$icons"
cp src/resources/tarolog.xpm "$icons/tarolog.xpm"
sed "s|^Exec=.*|Exec=$bin|" packaging/tarolog.desktop > "$apps/tarolog.desktop"
echo "Eingetragen: $apps/tarolog.desktop"
