#!/usr/bin/env bash
# Installs what is missing, builds, makes a sample master database in the
# default source folder when none is there, and starts the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/install_deps.sh"
"$here/tools/build.sh"

master="$HOME/QEN10/ZAVEZO10.E"
if [ ! -e "$master" ]; then
  mkdir -p "$HOME/QEN10"
  "$here/build/tools/make_sample_db" --out "$master" --units 50
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$here/build/src/shell/QuanLyLicense" "$@"
fi
exec "$here/build/src/shell/QuanLyLicense" "$@"
