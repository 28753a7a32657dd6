#!/usr/bin/env bash
# The whole task on Windows, end to end, under wine64 on a virtual screen: the
# gathered folder of tools/windows_program.sh (with the Firebird kit), a master
# made on Linux, and by the keyboard as an operator would: "2. Open" into a
# result folder whose name has spaces and Vietnamese letters, "3.1" keeping the
# unit the list starts on, "4. Tạo file", "5. Thoát". Then on Linux: unzip -t
# passes, the package's ZAVEZO10.E read by Debian's engine holds exactly the
# kept unit with its blob, and the master is byte for byte as it was.
# Then the batch, in a second start of the program: packages for the 20 units,
# each as the manual way makes it; a worker killed mid-unit failing its unit
# alone; the program killed (SIGKILL) during a batch leaving no worker behind.
# All of it with a library planted under every name Firebird has looked for
# its ICU by (and the kit's own names) in the folder the program starts from
# and in a folder on PATH: none may be loaded, and nothing may be written
# into the program's folder. All of it beside processes named as the program
# and its worker that are not this run's (as another run's, or the
# operator's own window, would be): they are never waited for, looked at or
# ended, and still run at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows"
. "$here/tools/mingw_tools.sh"
triplet=$(qen_triplet x86_64)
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
# The strangers: in another prefix, named as ours.
for stranger in 'C:\Program Files\QuanLyLicense\QuanLyLicense.exe' 'C:\Program Files\QuanLyLicense\qen10lic-unit-worker.exe'; do
    WINEPREFIX="$run/another-prefix" bash -c 'exec -a "$1" sleep 100000' _ "$stranger" &
    qen_session_pids+=($!)
done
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

. "$here/tools/wine_window.sh"
shots="$out/screenshots-task"

# The planted libraries: ICU's names for versions 3.0 to 79.19 in the three
# spellings Firebird tries (icuuc7, icuuc7_2, icuuc72 for 7.2), and the names
# of the kit's own libraries. Each, loaded, leaves a mark in $marks.
marks="$run/planted-marks"
on_path="$run/on-path"
mkdir -p "$marks" "$on_path"
"$triplet-gcc" -O2 -Wall -Wextra -Werror -shared -nostdlib -Wl,-e,DllMain -o "$run/planted.dll" \
    "$here/tests/windows/planted_library.c" -lkernel32
python3 - "$run/planted.dll" "$run" "$on_path" <<'EOF'
import os, sys
names = {"fbclient", "fbintl", "engine12", "ib_util", "icudt72"}
for lib in ("icuuc", "icuin"):
    for major in range(3, 80):
        names.add(f"{lib}{major}")
        for minor in range(20):
            names.update({f"{lib}{major}_{minor}", f"{lib}{major}{minor}"})
for folder in sys.argv[2:]:
    for name in names:
        os.link(sys.argv[1], os.path.join(folder, name + ".dll"))
print(f"planted: {len(names)} names, in the start folder and on PATH")
EOF
export QEN_PLANTED_MARKS
QEN_PLANTED_MARKS=$(winpath "$marks")
export WINEPATH
WINEPATH=$(winpath "$on_path")
find "$place/QuanLyLicense" -printf '%P\n' | sort >"$run/folder-before.txt"
qen_start_window "$place/QuanLyLicense/QuanLyLicense.exe"
paste_folders "$master_dir" "$result_dir"
shot typed
xdotool key Tab Return # "2. Open"
waitFor 60 test -f "$result_dir/ZAVEZO10.E" || { shot no-open; cat "$WINEPREFIX"/drive_c/users/*/AppData/Local/qen10lic/qen10lic-firebird/firebird.log >&2 2>/dev/null || true; ls "$run" >&2; echo "\"2. Open\" made no working copy in $result_dir" >&2; exit 1; }
sleep 3 # the list read; the focus goes into the grid, on its first row
shot after-open
echo "2. Open: $((SECONDS - start)) s"
# The buttons clicked where the window definition puts them in the bottom
# panel (whichever control the focus went back to, the list's current row,
# the first, is the selected unit).
panel_top=$(panel_top)
click 618 $((panel_top + 37)) # "3.1 Xóa tất trừ đơn vị đã chọn"
sleep 10 # 19 deletions
shot after-3.1
echo "3.1: $((SECONDS - start)) s"
click 789 $((panel_top + 37)) # "4. Tạo file"
waitFor 180 bash -c '[ -f "$1/QEN10LIC.ZIP" ] && [ ! -e "$1/ZAVEZO.BK" ]' _ "$result_dir" ||
    { shot no-package; cat "$WINEPREFIX"/drive_c/users/*/AppData/Local/qen10lic/qen10lic-firebird/firebird.log >&2 2>/dev/null || true; echo "\"4. Tạo file\" left no package" >&2; ls -la "$result_dir" >&2; exit 1; }
sleep 2
echo "4. Tạo file: $((SECONDS - start)) s"
quit_window # "5. Thoát"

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

# --- the batch ---
# What a package holds besides its unit's row, by Debian's engine: its tables
# and THAMSO; the row itself by the lister, as the master's listing has it.
rest_of() { # database
    printf 'set heading off;\nselect count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0;\nselect * from THAMSO order by MA;\n' |
        isql-fb -user SYSDBA -q "$1" 2>&1 | tr -s ' \n' ' '
}
manual_rest=$(rest_of "$run/unpacked/ZAVEZO10.E")
workers() { qen_processes_of 'qen10lic-unit-worker.exe'; }
no_workers() { test -z "$(workers)"; }
some_worker() { test -n "$(workers)"; }
# Ctrl+Shift+T, its question answered Ok; back when the batch's scratch folder is there.
start_batch() { # result folder
    xdotool windowfocus "$id" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+shift+t
    sleep 2
    xdotool key Return
    waitFor 60 test -d "$1/.qen10lic-tam" || { shot no-batch; echo "no batch started in $1" >&2; exit 1; }
}
# The batch's end: its scratch folder gone.
batch_end() { # result folder, seconds
    waitFor "$2" bash -c '! test -e "$1/.qen10lic-tam"' _ "$1" || { shot batch-hangs; echo "the batch in $1 did not end" >&2; exit 1; }
    sleep 1
}
# The unit folders of a batch that hold a package, in $made, each checked against the master.
packages_made() { # result folder, where the unpacked copies go
    local tt
    made=0
    mkdir -p "$2"
    for package in "$1"/*/QEN10LIC.ZIP; do
        [ -f "$package" ] || continue
        tt=$(basename "$(dirname "$package")")
        made=$((made + 1))
        unzip -tq "$package" >/dev/null || { echo "FAILED: unzip -t of $package" >&2; fail=1; continue; }
        unzip -qo "$package" -d "$2/$tt"
        [ "$("$lister" list "$2/$tt/ZAVEZO10.E")" = "$(awk -F'\t' -v tt="$tt" '$2 == tt' "$run/master.txt")" ] ||
            { echo "FAILED: the package of $tt does not hold exactly unit $tt as the master has it" >&2; fail=1; }
        [ "$(rest_of "$2/$tt/ZAVEZO10.E")" = "$manual_rest" ] ||
            { echo "FAILED: the package of $tt differs from the manual way's beyond its unit" >&2; fail=1; }
    done
}
to_result_field() { # folder
    click 300 $(($(panel_top) + 50)) # txtPath, in the bottom panel
    paste "$(winpath "$1")"
}

batch_dir="$run/Kết quả lô"
mkdir -p "$batch_dir" "$run/Lô hai" "$run/Lô ba"
qen_start_window "$place/QuanLyLicense/QuanLyLicense.exe"
paste_folders "$master_dir" "$batch_dir"
xdotool key Tab Return # "2. Open"
waitFor 60 test -f "$batch_dir/ZAVEZO10.E" || { shot no-open-batch; echo "\"2. Open\" made no working copy in $batch_dir" >&2; exit 1; }
sleep 3
step=$SECONDS
start_batch "$batch_dir"
batch_end "$batch_dir" 600
packages_made "$batch_dir" "$run/batch"
check "the batch made a package for each of the 20 units (got $made)" test "$made" = 20
first=$(head -1 "$run/master.txt" | cut -f2)
check "the first unit's package is the manual way's" \
    test "$("$lister" list "$run/batch/$first/ZAVEZO10.E")" = "$(cat "$run/packed.txt")"
echo "The batch of 20 units: $((SECONDS - step)) s"

# A worker killed while it makes its unit: that unit fails, the others are made.
to_result_field "$run/Lô hai"
start_batch "$run/Lô hai"
# Once the first unit is in place the others are under way, each in a worker.
waitFor 120 bash -c 'ls "$1"/*/QEN10LIC.ZIP' _ "$run/Lô hai" >/dev/null 2>&1 || { echo "no first unit" >&2; exit 1; }
waitFor 10 some_worker || { echo "no worker seen" >&2; exit 1; }
kill -KILL "$(workers | head -1)"
batch_end "$run/Lô hai" 600
packages_made "$run/Lô hai" "$run/hai"
check "a worker killed mid-unit fails its unit alone (19 of 20 made, got $made)" test "$made" = 19
check "nothing is left of the failed unit" \
    test "$(find "$run/Lô hai" -mindepth 1 -maxdepth 1 ! -name ZAVEZO10.E | wc -l)" = 19

# The program killed during a batch: the job object takes its workers with it.
to_result_field "$run/Lô ba"
start_batch "$run/Lô ba"
waitFor 60 some_worker || { echo "no worker seen" >&2; exit 1; }
kill -KILL "$program"
# A worker lives on for unit after unit until its batch ends it: one that
# outlived its parent would still be seen.
killed=$(date +%s%N)
waitFor 10 no_workers || true
gone=$((($(date +%s%N) - killed) / 1000000))
rc=0
qen_wait_end "$program" 10 || rc=$?
[ "$rc" != 124 ] || { echo "the program killed still runs" >&2; exit 1; }
check "a SIGKILL of the program leaves no worker (the last gone after $gone ms)" test "$gone" -lt 700

# The Windows session ending during a batch (a logoff): the program stops it as
# a close does (the units under way finish, no new one starts) and ends.
mkdir -p "$run/Lô bốn"
qen_start_window "$place/QuanLyLicense/QuanLyLicense.exe"
paste_folders "$master_dir" "$batch_dir"
xdotool key Tab Return # "2. Open", on the working copy there
sleep 5
to_result_field "$run/Lô bốn"
start_batch "$run/Lô bốn"
waitFor 120 bash -c 'ls "$1"/*/QEN10LIC.ZIP' _ "$run/Lô bốn" >/dev/null 2>&1 || { echo "no first unit" >&2; exit 1; }
asked=$(date +%s%N)
"$wine_dir/wine64" wineboot --end-session >"$run/wineboot.log" 2>&1 </dev/null &
waitFor 30 bash -c '! test -e "$1/.qen10lic-tam"' _ "$run/Lô bốn" || true
stopped=$((($(date +%s%N) - asked) / 1000000))
waitFor 30 bash -c '! kill -0 "$1" 2>/dev/null' _ "$program" || true
ended=$((($(date +%s%N) - asked) / 1000000))
echo "session end: the batch's scratch folder gone after $stopped ms, the program after $ended ms"
check "the session's end ends the program during a batch" bash -c '! kill -0 "$1" 2>/dev/null' _ "$program"
qen_wait_end "$program" 10 || true # its end checked above
check "no worker is left after the session's end" waitFor 10 no_workers
packages_made "$run/Lô bốn" "$run/bon"
check "the batch stopped: fewer than 20 units made, each whole ($made)" test "$made" -lt 20
check "nothing of the units not made is left" \
    test "$(find "$run/Lô bốn" -mindepth 1 -maxdepth 1 | wc -l)" = "$made"
check "the master is still byte for byte as it was" sha256sum -c --quiet "$run/master.sum"
check "no planted library was loaded (marks: $(ls "$marks" | tr '\n' ' '))" test -z "$(ls "$marks")"
find "$place/QuanLyLicense" -printf '%P\n' | sort >"$run/folder-after.txt"
check "nothing was written into the program's folder ($(comm -13 "$run/folder-before.txt" "$run/folder-after.txt" | tr '\n' ' '))" \
    cmp -s "$run/folder-before.txt" "$run/folder-after.txt"
engine_log=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/qen10lic/qen10lic-firebird/firebird.log 2>/dev/null || true)
echo "Firebird's log: ${engine_log:-none written}"
for pid in "${qen_session_pids[@]}"; do
    check "a process named as ours but not this run's still runs ($(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null))" kill -0 "$pid"
done
echo "The whole task and the batch under Wine: $((SECONDS - start)) s"
exit $fail
