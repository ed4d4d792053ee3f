#!/usr/bin/env bash
# Installs the TAROLOG data server as a systemd user service of the current user and starts it:
# the program goes to ~/.local/bin/, the units to ~/.config/systemd/user/.
#   scripts/install-server-service.sh [PROGRAMM]     (default: build/bin/vazaduvizozid)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-$(pwd)/build/bin/vazaduvizozid}"
[ -x "$bin" ] || { echo "Programm $bin fehlt. Erst bauen: ./run.sh oder cmake --build build" >&2; exit 1; }
command -v systemctl >/dev/null || { echo "systemctl fehlt: ohne systemd den Server mit \"$bin serve\" starten." >&2; exit 1; }
bindir="$HOME/.local/bin"
units="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"
mkdir -p "$bindir" "$units"
# A copy, not a link: a new build or a removed checkout must not change the running server.
# Renamed into place, so a running server's program file is never overwritten while it runs.
install -m 755 "$bin" "$bindir/.vazaduvizozid.neu"
mv -f "$bindir/.vazaduvizozid.neu" "$bindir/vazaduvizozid"
for u in vazaduvizozid.service vazaduvizozid-backup.service vazaduvizozid-backup.timer; do
  install -m 644 "packaging/$u" "$units/$u"
done
systemctl --user daemon-reload
systemctl --user enable --now vazaduvizozid.service
# A running server keeps the old program until it is restarted.
systemctl --user try-restart vazaduvizozid.service
echo "Datenserver als Dienst eingerichtet: systemctl --user status vazaduvizozid"
echo "Tägliche Sicherung einschalten:      systemctl --user enable --now vazaduvizozid-backup.timer"
echo "Ohne Anmeldung weiterlaufen lassen:  loginctl enable-linger $(id -un)"
