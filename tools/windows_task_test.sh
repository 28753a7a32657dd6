#!/usr/bin/env bash
# The whole task on Windows, end to end, under wine64 on a virtual screen: the
# gathered folder of tools/windows_program.sh (with the Firebird kit), a master
# made on Linux, and by the keyboard as an operator would: "2. Open" into a
# result folder whose name has spaces and Vietnamese letters, "3.1" keeping the
# unit the list starts on, "4. Tạo file", "5. Thoát". Then on Linux: unzip -t
# passes, the package's ZAVEZO10.E read by Debian's engine holds exactly the
# kept unit with its blob, and the master is byte for byte as it was.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows"
folder="$out/QuanLyLicense"
[ -x "$folder/QuanLyLicense.exe" ] || { echo "no $folder/QuanLyLicense.exe: run tools/windows_program.sh --build" >&2; exit 1; }
[ -f "$folder/fbclient.dll" ] || { echo "$folder holds no Firebird kit" >&2; exit 1; }
lister="$out/firebird-test/firebird_kit_test"
sample_db="$here/build/tools/make_sample_db"
[ -x "$lister" ] && [ -x "$sample_db" ] || { echo "run tools/windows_firebird_test.sh first (the Linux lister)" >&2; exit 1; }
start=$SECONDS
"$here/tools/install_deps.sh" --windows

. "$here/tools/wine_session.sh"
qen_wine_session qen10lic-task
export FIREBIRD_LOCK="$run/linux-lock"
mkdir -p "$FIREBIRD_LOCK"
master_dir="$run/Nguồn dữ liệu"
result_dir="$run/Kết quả đơn vị"
mkdir -p "$master_dir"
"$sample_db" --out "$master_dir/ZAVEZO10.E" --units 20 --blob-bytes 50000 >/dev/null
"$lister" list "$master_dir/ZAVEZO10.E" >"$run/master.txt"
sha256sum "$master_dir/ZAVEZO10.E" >"$run/master.sum"

place="$run/Chương trình"
mkdir -p "$place"
cp -r "$folder" "$place/"
echo "ready: $((SECONDS - start)) s"

(cd "$run" && exec "$wine_dir/wine64" "$place/QuanLyLicense/QuanLyLicense.exe" >"$run/program.log" 2>&1 </dev/null) &
program=$!
id=
for _ in $(seq 450); do
    id=$(xdotool search --onlyvisible --name '^Quản lý license$' 2>/dev/null | head -1) || true
    [ -n "$id" ] && break
    sleep 0.2
done
[ -n "$id" ] || { cat "$run/program.log" >&2; echo "no window \"Quản lý license\"" >&2; exit 1; }
winpath() { echo "Z:${1//\//\\}"; }
shots="$out/screenshots-task"
mkdir -p "$shots"
shot() { import -window root "$shots/$1.png" 2>/dev/null || true; }
waitFor() { # seconds, test...
    local n=$(($1 * 5))
    shift
    for _ in $(seq "$n"); do "$@" && return 0; sleep 0.2; done
    return 1
}

# xdotool types ASCII reliably, not Vietnamese letters: the folders go in by
# the clipboard (Wine hands X's to Windows) and Ctrl+V, as an operator's paste.
paste() { # text
    printf '%s' "$1" | xclip -selection clipboard
    sleep 0.5
    xdotool key --clearmodifiers ctrl+a BackSpace ctrl+v
    sleep 0.5
}
xdotool windowfocus "$id" 2>/dev/null || true
paste "$(winpath "$master_dir")"
xdotool key Tab
paste "$(winpath "$result_dir")"
shot typed
xdotool key Tab Return # "2. Open"
waitFor 60 test -f "$result_dir/ZAVEZO10.E" || { shot no-open; cat "$place/QuanLyLicense/firebird.log" >&2 2>/dev/null || true; ls "$run" >&2; echo "\"2. Open\" made no working copy in $result_dir" >&2; exit 1; }
sleep 3 # the list read; the focus goes into the grid, on its first row
shot after-open
echo "2. Open: $((SECONDS - start)) s"
# The buttons clicked where the window definition puts them in the bottom
# panel (whichever control the focus went back to, the list's current row,
# the first, is the selected unit).
panel_height=83 # Panel2 in resources/DERIRE.ui; the buttons 13 px down it, 48 high
click() { # x y, in the window
    xdotool mousemove --window "$id" "$1" "$2" click 1
}
panel_top=$(($(xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: [0-9]*x//p') - panel_height))
click 618 $((panel_top + 37)) # "3.1 Xóa tất trừ đơn vị đã chọn"
sleep 10 # 19 deletions
shot after-3.1
echo "3.1: $((SECONDS - start)) s"
click 789 $((panel_top + 37)) # "4. Tạo file"
waitFor 180 bash -c '[ -f "$1/QEN10LIC.ZIP" ] && [ ! -e "$1/ZAVEZO.BK" ]' _ "$result_dir" ||
    { shot no-package; cat "$place/QuanLyLicense/firebird.log" >&2 2>/dev/null || true; echo "\"4. Tạo file\" left no package" >&2; ls -la "$result_dir" >&2; exit 1; }
sleep 2
echo "4. Tạo file: $((SECONDS - start)) s"
xdotool windowfocus "$id" 2>/dev/null || true
xdotool key alt+F4 # "5. Thoát"
waitFor 30 bash -c '! kill -0 "$1" 2>/dev/null' _ "$program" || { echo "the program did not end" >&2; exit 1; }
wait "$program" || true

fail=0
check() { # what, command...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1" >&2; fail=1; fi
}
check "unzip -t passes" unzip -tq "$result_dir/QEN10LIC.ZIP"
mkdir -p "$run/unpacked"
unzip -q "$result_dir/QEN10LIC.ZIP" -d "$run/unpacked"
check "the package holds ZAVEZO10.E alone" test "$(ls "$run/unpacked")" = ZAVEZO10.E
"$lister" list "$run/unpacked/ZAVEZO10.E" >"$run/packed.txt" || true
cat "$run/packed.txt"
check "the packaged database holds one unit" test "$(wc -l <"$run/packed.txt")" = 1
check "that unit is the master's first, its names and blob unchanged" \
    test "$(head -1 "$run/master.txt")" = "$(cat "$run/packed.txt")"
count=$(printf 'select count(*) from DMDV;\n' | isql-fb -user SYSDBA -q "$run/unpacked/ZAVEZO10.E" 2>&1 |
    awk 'NF == 1 && $1 ~ /^[0-9]+$/ {print $1}')
check "isql-fb counts one unit in the package" test "$count" = 1
check "the master is byte for byte as it was" sha256sum -c --quiet "$run/master.sum"
echo "The whole task under Wine: $((SECONDS - start)) s"
exit $fail
