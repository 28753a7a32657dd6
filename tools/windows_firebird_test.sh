#!/usr/bin/env bash
# Proves the Windows Firebird kit (tools/windows_firebird.sh) under wine64: the
# kit's test program (tests/firebird_windows), in a program folder whose name has
# spaces and Vietnamese letters, loads fbclient.dll by name, reads DMDV with its
# blobs from a master made on Linux, deletes a unit, backs up and restores
# through the services, with Firebird's lock and temporary folders in the run's
# own folders; then the script engine library (IBEScript.dll) runs the backup and
# restore scripts of "4. Tạo file" with clientlib=fbclient.dll. Debian's engine on Linux is the peer: the same program built for
# Linux lists the master before and the restored database after, and both
# listings must match what the Windows run read.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows/firebird-test"
start=$SECONDS
. "$here/tools/mingw_tools.sh"
triplet=$(qen_triplet x86_64)

kit=$("$here/tools/windows_firebird.sh" | tail -1)
echo "kit: $kit ($((SECONDS - start)) s)"

# Every DLL of the kit imports only the kit's own and Windows' (Wine's builtins).
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
imports_ok=1
while IFS= read -r file; do
    for dll in $("$triplet-objdump" -p "$file" | awk '/DLL Name:/ {print $3}'); do
        [ -n "$(find "$kit" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
        [ -n "$(find "$system_dlls" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
        echo "${file#"$kit"/} imports $dll, which is neither the kit's nor Windows'" >&2
        imports_ok=0
    done
done < <(find "$kit" -name '*.dll')
[ "$imports_ok" = 1 ] || exit 1

# The Windows programs are targets of the preset windows-x64 (its Qt kit built first).
"$here/tools/windows_qt.sh" >/dev/null
qen_build_tree x86_64 firebird_kit_test engine_scripts_test IBEScript
windows_bin="$(qen_tree x86_64)/bin"
mkdir -p "$out"
g++ -std=c++20 -O1 -Wall -Wextra -I"$here/engine" -o "$out/firebird_kit_test" \
    "$here/tests/firebird_windows/firebird_kit_test.cpp" -ldl
sample_db="$here/build/tools/make_sample_db"
if [ ! -x "$sample_db" ]; then
    cmake -S "$here" -B "$here/build" >/dev/null
    cmake --build "$here/build" --target make_sample_db >/dev/null
fi
echo "test built ($((SECONDS - start)) s)"

run=$(mktemp -d)
cleanup() {
    WINEPREFIX="$run/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
winpath() { echo "Z:${1//\//\\}"; }
export WINEPREFIX="$run/wine" WINEDLLOVERRIDES="winemenubuilder.exe=d" WINEDEBUG=-all
# Wine writes into a home of its own, thrown away with the rest.
. "$here/tools/private_home.sh"
qen_private_home "$run"
export LC_ALL=C.UTF-8 FIREBIRD_LOCK="$run/linux-lock"
mkdir -p "$FIREBIRD_LOCK"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
echo "Wine prefix ready ($((SECONDS - start)) s)"

program="$run/Chương trình thử"
data="$run/Kết quả đơn vị"
mkdir -p "$program" "$data"
cp -r "$kit"/. "$program/"
cp "$windows_bin/firebird_kit_test.exe" "$windows_bin/engine_scripts_test.exe" "$windows_bin/IBEScript.dll" \
    "$program/"
"$sample_db" --out "$data/ZAVEZO10.E" --units 30 --blob-bytes 100000 >/dev/null
"$out/firebird_kit_test" list "$data/ZAVEZO10.E" | sed 's/^rows/master/' >"$run/linux-master.txt"

# The lock and temporary folders the program gives: the user's own.
user_lock="$run/user/lock"
user_tmp="$run/user/tmp"
mkdir -p "$user_lock" "$user_tmp"
fail=0
check() { # what, command...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1" >&2; fail=1; fi
}
set +e
(cd "$program" && FIREBIRD_LOCK=$(winpath "$user_lock") FIREBIRD_TMP=$(winpath "$user_tmp") timeout 300 \
    /usr/lib/wine/wine64 firebird_kit_test.exe work "$(winpath "$data/ZAVEZO10.E")" 17 \
    "$(winpath "$data/ZAVEZO.BK")" "$(winpath "$data/Bản sao nén.E")") >"$run/windows.txt" 2>"$run/windows.err"
rc=$?
set -e
tr -d '\r' <"$run/windows.txt" >"$run/windows.lf"
cat "$run/windows.err"
echo "Windows run: exit $rc ($((SECONDS - start)) s)"
check "the Windows run succeeded" test "$rc" = 0
check "Windows read the Linux master as Debian's engine does" \
    diff <(grep '^master' "$run/windows.lf") "$run/linux-master.txt"
# Firebird on Windows writes the names of files it creates in capitals.
restored=$(find "$data" -maxdepth 1 -iname 'bản sao nén.e' | head -1)
check "the restored database is there" test -n "$restored"
"$out/firebird_kit_test" list "$restored" | sed 's/^rows/restored/' >"$run/linux-restored.txt" || true
check "Debian's engine reads the database restored on Windows as Windows does" \
    diff <(grep '^restored' "$run/windows.lf") "$run/linux-restored.txt"
check "the restored database lacks the deleted unit and holds the others" \
    test "$(wc -l <"$run/linux-restored.txt")" = 29 -a -z "$(grep -P '^restored\t17\t' "$run/linux-restored.txt")"
# The script engine library's backup and restore scripts over the kit, on the
# database the run above left (unit 17 deleted).
set +e
(cd "$program" && FIREBIRD_LOCK=$(winpath "$user_lock") FIREBIRD_TMP=$(winpath "$user_tmp") timeout 300 \
    /usr/lib/wine/wine64 engine_scripts_test.exe "$(winpath "$data/ZAVEZO10.E")" "$(winpath "$data/Sao lưu.BK")" \
    "$(winpath "$data/Nén lại.E")") 2>"$run/scripts.err"
rc=$?
set -e
tr -d '\r' <"$run/scripts.err"
check "IBEScript.dll backed up and restored through fbclient.dll" test "$rc" = 0
compacted=$(find "$data" -maxdepth 1 -iname 'nén lại.e' | head -1)
"$out/firebird_kit_test" list "${compacted:-$data/none}" | sed 's/^rows/restored/' >"$run/linux-compacted.txt" || true
check "Debian's engine finds the scripts' restored database as the units left" \
    diff "$run/linux-compacted.txt" "$run/linux-restored.txt"
check "Firebird's lock files are in the user's folder" test -n "$(ls "$user_lock")"
check "no lock folder in the machine's common place" test ! -e "$WINEPREFIX/drive_c/ProgramData/firebird"

# A kit short of a file: Firebird's message and exit code 1, no crash.
while IFS='|' read -r file expected; do
    mv "$program/$file" "$run/missing"
    set +e
    (cd "$program" && FIREBIRD_LOCK=$(winpath "$user_lock") FIREBIRD_TMP=$(winpath "$user_tmp") timeout 120 \
        /usr/lib/wine/wine64 firebird_kit_test.exe list "$(winpath "$data/ZAVEZO10.E")") >/dev/null 2>"$run/missing.err"
    rc=$?
    set -e
    mv "$run/missing" "$program/$file"
    said=$(tr -d '\r' <"$run/missing.err" | grep '^Firebird: ' || true)
    echo "without $file: exit $rc, ${said:-nothing said}"
    check "without $file the attach fails with Firebird's \"$expected\"" \
        test "$rc" = 1 -a -n "$(grep -F "$expected" <<<"$said")"
done <<'EOF'
plugins/engine12.dll|unavailable database
icuuc72.dll|Could not find acceptable ICU library
EOF

echo "Windows Firebird test: $((SECONDS - start)) s"
exit $fail
