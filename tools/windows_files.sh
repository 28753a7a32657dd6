#!/usr/bin/env bash
# Builds the layers without Qt or Firebird for Windows with mingw-w64 — the
# platform layer, the package core over zlib and minizip, and the pack tool
# qen10lic-pack.exe — for x86-64 and i686 (the presets windows-x64 and
# windows-x86, in build-windows/x64 and build-windows/x86), then
# runs their tests under Wine: 64-bit programs with wine64, 32-bit ones with
# Wine's 32-bit loader; the pack tool's packages, among them one of a sparse
# file over 4 GiB, are read back by unzip here. The loader of libraries from
# memory is tested with the script engine library of each architecture, a
# target of the same tree.
#   tools/windows_files.sh            build and test
#   tools/windows_files.sh --build    build only
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows"
wine_dir=/usr/lib/wine
. "$here/tools/mingw_tools.sh"
files_targets=(platform_test child_process_test child_helper memory_library_test memory_library_fixture
    archive_core_test qen10lic_pack memory_library_bench folder_lock_holder IBEScript)
files_tests='^(platform_test|child_process_test|memory_library_test|archive_core_test|pack_tool)$'

"$here/tools/install_deps.sh" --windows
qen_build_tree x86_64 "${files_targets[@]}"
qen_build_tree i686 "${files_targets[@]}"
[ "${1:-}" = "--build" ] && exit 0

for loader in wine64 wine; do
    [ -x "$wine_dir/$loader" ] || { echo "$wine_dir/$loader is missing (Debian packages wine64, wine32:i386)" >&2; exit 1; }
done
# A prefix of its own, thrown away afterwards; one server for all tests, which
# neither it nor Wine's services may keep the test runner's output open.
prefix=$(mktemp -d)
export WINEPREFIX="$prefix/wine" WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe,mscoree,mshtml=d"
# Wine and the tests write into a home of their own, thrown away with the prefix.
. "$here/tools/private_home.sh"
qen_private_home "$prefix"
cleanup() {
    "$wine_dir/wineserver64" -k 2>/dev/null || true
    WINEPREFIX="$prefix/wine-2" "$wine_dir/wineserver64" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
"$wine_dir/wine64" wineboot -i >/dev/null 2>&1 </dev/null
# Drive R: as a floppy drive, so that GetDriveTypeW calls it removable; Wine reads
# its drives when its server starts.
export QEN_WINE_REMOVABLE="$prefix/removable"
mkdir -p "$QEN_WINE_REMOVABLE"
ln -s "$QEN_WINE_REMOVABLE" "$WINEPREFIX/dosdevices/r:"
"$wine_dir/wine64" reg add 'HKLM\Software\Wine\Drives' /v r: /d floppy /f >/dev/null 2>&1 </dev/null
"$wine_dir/wineserver64" -k
timeout 60 "$wine_dir/wineserver64" -w
"$wine_dir/wineserver64" -p >/dev/null 2>&1 </dev/null
# Wine's services again, started here so that they hold no test's output open.
"$wine_dir/wine64" wineboot >/dev/null 2>&1 </dev/null
# The Linux build of the pack tool, when there, must write the same bytes.
[ -x "$here/build/tools/pack/qen10lic-pack" ] && export QEN_PACK_REFERENCE="$here/build/tools/pack/qen10lic-pack"
for arch in x86_64 i686; do
    echo "--- $arch under Wine"
    (cd "$here" && ctest --preset "$(qen_preset "$arch")" -j 3 --timeout 900 -R "$files_tests")
done

# The folder lock from two prefixes, each with a server of its own, as two
# Windows sessions or two machines on one share would take it: the second is
# refused while the first holds the folder, and takes it once the first has
# been killed. Wine enforces no sharing between servers; the byte lock meets
# the other server's on the host's file.
echo "--- the folder lock from two Wine prefixes"
holder="$(qen_tree x86_64)/bin-layers/folder_lock_holder.exe"
other="$prefix/wine-2"
mkdir -p "$other" "$prefix/locked folder"
WINEPREFIX="$other" "$wine_dir/wine64" wineboot -i >/dev/null 2>&1 </dev/null
locked="Z:${prefix//\//\\}\\locked folder" # the holder's arguments are ANSI
mkfifo "$prefix/hold"
"$wine_dir/wine64" "$holder" "$locked" <"$prefix/hold" >"$prefix/first.out" 2>/dev/null &
first=$!
exec 7>"$prefix/hold"
for _ in $(seq 100); do grep -q . "$prefix/first.out" && break; sleep 0.2; done
[ "$(tr -d '\r' <"$prefix/first.out")" = held ] || { echo "the first prefix did not take the lock: $(cat "$prefix/first.out")" >&2; exit 1; }
says=$(WINEPREFIX="$other" "$wine_dir/wine64" "$holder" "$locked" </dev/null 2>/dev/null | tr -d '\r')
[ "$says" = busy ] || { echo "the second prefix, while the first holds the lock, says '$says'" >&2; exit 1; }
kill -KILL "$first"
wait "$first" 2>/dev/null || true
exec 7>&-
# The first server lets go of a dead process's locks as it notices the death.
for _ in $(seq 20); do
    says=$(WINEPREFIX="$other" "$wine_dir/wine64" "$holder" "$locked" </dev/null 2>/dev/null | tr -d '\r')
    [ "$says" = held ] && break
    sleep 0.5
done
[ "$says" = held ] || { echo "the second prefix, the first holder killed, says '$says'" >&2; exit 1; }
WINEPREFIX="$other" "$wine_dir/wineserver64" -k 2>/dev/null || true
echo "ok: the second prefix was refused while the first held the folder, and took it once the first was killed"
