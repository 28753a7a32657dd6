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
# is and how to see or stop it.
# Xvfb keeps the screen's picture in a file of its own (-fbdir), so looking at
# it needs no screenshot tool.
auth=$(mktemp "${TMPDIR:-/tmp}/qen10lic-xauth-XXXXXX")
screen=$(mktemp -d "${TMPDIR:-/tmp}/qen10lic-screen-XXXXXX")
trap 'rm -f "$auth"; rm -rf "$screen"' EXIT
xvfb-run -a -f "$auth" -s "-screen 0 1280x800x24 -fbdir $screen" bash -c '
  echo "No display here: \"Quản lý license\" runs on the virtual screen $DISPLAY (Xvfb), which nobody sees."
  echo "  To work with it, start ./tools/run.sh in a desktop session, over ssh -X, or in a VNC session."
  echo "  To look at it: cp $2/Xvfb_screen0 window.xwd, a picture of the screen as it is (XWD; GIMP opens it)."
  echo "  To stop it: Ctrl+C here, or kill $$."
  shift 2
  exec "$@"' run.sh "$auth" "$screen" "$program" "$@"
