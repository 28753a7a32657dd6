#!/usr/bin/env bash
# "4. Tạo file" of the Windows program under wine64 against the Linux program,
# in one run, on one master, each driven through its window as an operator
# would ("2. Open", then "4."): the time from the click on "4." to the package
# in place and the backup gone, each program in rounds taken in turn.
#   bench/windows/create_package_wine.sh [--units N] [--blob-bytes B] [--rounds R] [--windows FOLDER]...
#     --units       units of the sample master (10000)
#     --blob-bytes  bytes of each unit's DULIEU (65536)
#     --rounds      rounds of each program (3)
#     --windows     a gathered Windows folder to time (build-windows/QuanLyLicense); more than one
#                   compares builds, each beside the Linux program
# Needs the Linux build (tools/build.sh) and the gathered Windows folder
# (tools/windows_program.sh --build).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
units=10000 blob=65536 rounds=3
windows=()
while [ $# -gt 0 ]; do
    case $1 in
    --units) units=$2; shift 2 ;;
    --blob-bytes) blob=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --windows) windows+=("$(cd "$2" && pwd)"); shift 2 ;;
    *) sed -n '2,13s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
done
[ ${#windows[@]} -gt 0 ] || windows=("$here/build-windows/QuanLyLicense")
linux="$here/build/src/shell/QuanLyLicense"
sample_db="$here/build/tools/make_sample_db"
[ -x "$linux" ] && [ -x "$sample_db" ] || { echo "build the Linux program first (tools/build.sh)" >&2; exit 1; }
for w in "${windows[@]}"; do
    [ -x "$w/QuanLyLicense.exe" ] || { echo "no $w/QuanLyLicense.exe" >&2; exit 1; }
done

. "$here/tools/wine_session.sh"
qen_wine_session qen10lic-bench
. "$here/tools/wine_window.sh"
master_dir="$run/master"
mkdir -p "$master_dir"
"$sample_db" --out "$master_dir/ZAVEZO10.E" --units "$units" --blob-bytes "$blob" >/dev/null
echo "master: $units units x $blob bytes, $(du -h "$master_dir/ZAVEZO10.E" | cut -f1); load average $(cut -d' ' -f1-3 /proc/loadavg)"

# The window of a program started by `start` (a command and its arguments):
# the working copy opened in a fresh result folder, then "4." timed in ms.
time_create() { # name, command...
    local result="$run/result-$1"
    rm -rf "$result"
    mkdir -p "$result"
    (cd "$run" && exec "${@:2}" >>"$run/program.log" 2>&1 </dev/null) &
    program=$!
    find_window || { cat "$run/program.log" >&2; echo "no window \"Quản lý license\"" >&2; exit 1; }
    xdotool windowfocus "$id" 2>/dev/null || true
    if [ "$1" = linux ]; then
        paste_folders "$master_dir" "$result"
    else
        paste_folders "$(winpath "$master_dir")" "$(winpath "$result")"
    fi
    xdotool key Tab Return # "2. Open"
    waitFor 300 bash -c '[ -f "$1/ZAVEZO10.E" ] && [ "$(stat -c %s "$1/ZAVEZO10.E")" = "$(stat -c %s "$2")" ]' \
        _ "$result" "$master_dir/ZAVEZO10.E" || { echo "$1: \"2. Open\" made no working copy" >&2; exit 1; }
    sleep 5 # the list read
    local started
    started=$(date +%s%N)
    click 789 $(($(panel_top) + 37)) # "4. Tạo file"
    waitFor 600 bash -c '[ -f "$1/QEN10LIC.ZIP" ] && [ ! -e "$1/ZAVEZO.BK" ]' _ "$result" ||
        { echo "$1: \"4. Tạo file\" left no package" >&2; exit 1; }
    elapsed=$((($(date +%s%N) - started) / 1000000))
    sleep 1
    click 870 $(($(panel_top) + 37)) # "5. Thoát" (no window manager here to take Alt+F4 for the Linux window)
    local rc=0
    qen_wait_end "$program" 60 || rc=$?
    [ "$rc" != 124 ] || { echo "$1: the program did not end on \"5. Thoát\"" >&2; exit 1; }
    unzip -tq "$result/QEN10LIC.ZIP" >/dev/null || { echo "$1: the package does not pass unzip -t" >&2; exit 1; }
    rm -rf "$result"
}

median() { tr -s ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# paste_folders takes paths as given: Linux paths for the Linux window,
# Windows ones for Wine's (winpath).
paste_folders() { # master folder, result folder
    paste "$1"
    xdotool key Tab
    paste "$2"
}

declare -A times
for round in $(seq "$rounds"); do
    time_create linux "$linux"
    times[linux]+="$elapsed "
    echo "round $round: Linux $elapsed ms"
    for i in "${!windows[@]}"; do
        time_create "windows$i" "$wine_dir/wine64" "${windows[$i]}/QuanLyLicense.exe"
        times[windows$i]+="$elapsed "
        echo "round $round: ${windows[$i]} under Wine $elapsed ms"
    done
done
l=$(median <<<"${times[linux]}")
echo "\"4.\", medians of $rounds rounds: Linux $l ms"
for i in "${!windows[@]}"; do
    w=$(median <<<"${times[windows$i]}")
    echo "  ${windows[$i]} under Wine: $w ms, $(awk -v w="$w" -v l="$l" 'BEGIN {printf "%.2f", w / l}')x the Linux program"
done
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
