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

program="$here/build/src/shell/QuanLyLicense"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi
# No screen here: a virtual one (Xvfb) that nobody sees. Say where the window
# is and how to see or stop it; the screen's key is kept for those who look.
auth=$(mktemp "${TMPDIR:-/tmp}/qen10lic-xauth-XXXXXX")
trap 'rm -f "$auth"' EXIT
xvfb-run -a -f "$auth" -s "-screen 0 1280x800x24" bash -c '
  echo "No display here: \"Quản lý license\" runs on the virtual screen $DISPLAY (Xvfb), which nobody sees."
  echo "  To work with it, start ./tools/run.sh in a desktop session, over ssh -X, or in a VNC session."
  echo "  To look at it from another shell: DISPLAY=$DISPLAY XAUTHORITY=$1 xwd -root | convert xwd:- window.png"
  echo "  To stop it: Ctrl+C here, or kill $$."
  auth=$1
  shift
  exec "$@"' run.sh "$auth" "$program" "$@"
