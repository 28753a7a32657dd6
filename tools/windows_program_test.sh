#!/usr/bin/env bash
# Tests the Windows build of tools/windows_program.sh under wine64 on a virtual
# screen: the window's tests (the preset windows-x64, CTest), then the gathered
# folder copied to a folder with spaces and Vietnamese letters and
# QuanLyLicense.exe started from elsewhere, its window looked up with xdotool
# and photographed (build-windows/screenshots/). Everything Wine writes goes
# into a prefix under this run's temporary folder, which goes at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows"
folder="$out/QuanLyLicense"
shots="$out/screenshots"
[ -x "$folder/QuanLyLicense.exe" ] || { echo "no $folder/QuanLyLicense.exe: run tools/windows_program.sh --build" >&2; exit 1; }

. "$here/tools/wine_session.sh"
qen_wine_session qen10lic-wine
mkdir -p "$shots"

# The window's tests: those of tests/windows, labelled "window"; they find
# Qt's DLLs (with its plugins beside them) and the mingw runtime through
# Wine's search path, in their environment (cmake/QenWindows.cmake).
step=$SECONDS
(cd "$here" && ctest --preset windows-x64 --timeout 600 -L '^window$')
echo "The window's tests under Wine: $((SECONDS - step)) s"

# The gathered folder, copied where no build is, started from another folder.
step=$SECONDS
place="$run/Thư mục có dấu cách/Quản lý"
mkdir -p "$place" "$run/elsewhere"
cp -r "$folder" "$place/"
exe="$place/QuanLyLicense/QuanLyLicense.exe"

# Waits for a top-level window with exactly this caption; prints its id.
window_named() { # caption, seconds
  local id
  for _ in $(seq $(($2 * 5))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

# The sample maker of the folder makes a master through the folder's Firebird
# kit, under a Vietnamese name (the manifest's UTF-8 code page); Debian's
# isql-fb reads it back here.
master="$run/Mẫu thử/ZAVEZO10.E"
mkdir -p "$(dirname "$master")"
(cd "$run/elsewhere" && "$wine_dir/wine64" "$place/QuanLyLicense/make_sample_db.exe" --out "Z:${master//\//\\}" --units 20 \
  >"$run/sample.log" 2>&1 </dev/null) || { cat "$run/sample.log" >&2; echo "make_sample_db.exe failed" >&2; exit 1; }
units=$(printf 'select count(*) from DMDV;\n' | isql-fb -user SYSDBA -password x -q "$master" 2>&1 | awk 'NF == 1 && $1 ~ /^[0-9]+$/ {print $1}')
[ "$units" = 20 ] || { cat "$run/sample.log" >&2; echo "the master made on Windows holds '$units' units, not 20" >&2; exit 1; }
echo "make_sample_db.exe: a master of 20 units under \"Mẫu thử\", read back by isql-fb"

# The window, from a folder of spaces and Vietnamese letters, started elsewhere.
(cd "$run/elsewhere" && exec "$wine_dir/wine64" "$exe" >"$run/program.log" 2>&1 </dev/null) &
program=$!

id=$(window_named "Quản lý license" 90) || { cat "$run/program.log" >&2; echo "no window \"Quản lý license\"" >&2; exit 1; }
geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: //p')
import -window root "$shots/start.png"
echo "QuanLyLicense.exe: window \"$(xdotool getwindowname "$id")\", $geometry (screenshot: $shots/start.png)"
[ "$geometry" = 916x489 ] || { echo "the window is $geometry, not 916x489" >&2; exit 1; }

# "2. Open" by the keyboard, as an operator would: the source folder's field has
# the focus, Tab leads to the result folder's and on to "2. Open", Enter presses
# it. The master copied into the result folder is the working copy the list
# shows. (xdotool types ASCII reliably; the Vietnamese names are tried above.)
mkdir -p "$run/source"
cp "$master" "$run/source/ZAVEZO10.E"
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }
xdotool windowfocus "$id" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 20 "$(winpath "$run/source")"
xdotool key Tab
xdotool type --delay 20 "$(winpath "$run/result folder")"
xdotool key Tab Return
for _ in $(seq 150); do
  [ -f "$run/result folder/ZAVEZO10.E" ] && break
  sleep 0.2
done
[ -f "$run/result folder/ZAVEZO10.E" ] || { echo "\"2. Open\" made no working copy" >&2; exit 1; }
sleep 3 # the list read and painted
import -window root "$shots/after-open.png"
echo "QuanLyLicense.exe: \"2. Open\" made the working copy (screenshot: $shots/after-open.png)"
# "5. Thoát" by the keyboard: Alt+F4 does what the button does.
xdotool windowfocus "$id" 2>/dev/null || true
xdotool key alt+F4
rc=0
qen_wait_end "$program" 30 || rc=$?
[ "$rc" != 124 ] || { echo "QuanLyLicense.exe did not end within 30 s of Alt+F4" >&2; exit 1; }
[ "$rc" = 0 ] || { echo "QuanLyLicense.exe ended with $rc" >&2; exit 1; }
units=$(printf 'select count(*) from DMDV;\n' | isql-fb -user SYSDBA -password x -q "$run/result folder/ZAVEZO10.E" 2>&1 |
  awk 'NF == 1 && $1 ~ /^[0-9]+$/ {print $1}')
[ "$units" = 20 ] || { echo "the working copy holds '$units' units, not 20" >&2; exit 1; }
cmp -s "$master" "$run/source/ZAVEZO10.E" || { echo "the master changed" >&2; exit 1; }
# Nothing of the engine library was written beside the program.
[ ! -e "$place/QuanLyLicense/IBEScript.dll" ] || { echo "IBEScript.dll was written to disk" >&2; exit 1; }
echo "The gathered program under Wine: $((SECONDS - step)) s"
