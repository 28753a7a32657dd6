#!/usr/bin/env bash
# The whole program for 64-bit Windows: the preset windows-x64 (the one CMake
# tree, cross-built with mingw-w64 against the Qt and Firebird kits of
# tools/windows_qt.sh and tools/windows_firebird.sh, built once, then taken
# from the cache), installed into build-windows/QuanLyLicense/ — the programs,
# their settings file, Qt's DLLs and plugins, the mingw runtime, Firebird's
# embedded kit (packaging/windows/CMakeLists.txt) — a folder that runs from
# anywhere, then tested under wine64 on a virtual screen
# (tools/windows_program_test.sh).
#   tools/windows_program.sh            build, gather and test
#   tools/windows_program.sh --build    build and gather only
# QEN_JOBS sets how many compilers run (4).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows"
folder="$out/QuanLyLicense"
. "$here/tools/mingw_tools.sh"
triplet=$(qen_triplet x86_64)
build=$(qen_tree x86_64)

"$here/tools/install_deps.sh" --windows
mkdir -p "$out"
started=$SECONDS
"$here/tools/windows_qt.sh" >/dev/null
"$here/tools/windows_firebird.sh" >/dev/null
echo "Qt and Firebird for Windows: $((SECONDS - started)) s"

step=$SECONDS
qen_build_tree x86_64
echo "The program for Windows: built in $((SECONDS - step)) s with ${QEN_JOBS:-4} compilers"

# The folder: what the install lays out, stripped; nothing else.
step=$SECONDS
rm -rf "$folder"
cmake --install "$build" --prefix "$folder" --strip >"$out/program-install.log" 2>&1 ||
    { cat "$out/program-install.log" >&2; exit 1; }

# Every library each file imports is in the folder or one of Windows' own
# (those Wine carries as its builtins).
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
missing=0
while IFS= read -r file; do
  for dll in $("$triplet-objdump" -p "$file" | awk '/DLL Name:/ {print $3}'); do
    if [ -n "$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit)" ]; then continue; fi
    if [ -n "$(find "$system_dlls" -maxdepth 1 -iname "$dll" -print -quit)" ]; then continue; fi
    case ${dll,,} in api-ms-win-*) continue ;; esac
    echo "${file#"$folder"/} needs $dll, which the folder lacks" >&2
    missing=1
  done
done < <(find "$folder" -name '*.exe' -o -name '*.dll')
[ "$missing" = 0 ] || exit 1
# Our programs load at a random address with no executable data (the
# hardening of the top-level CMakeLists.txt; a change of toolchain must not lose them).
for program in "$folder"/*.exe; do
  flags=$("$triplet-objdump" -p "$program" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qw "$flag" <<<"$flags" || { echo "${program#"$folder"/} lacks $flag" >&2; exit 1; }
  done
done
echo "Gathered in $((SECONDS - step)) s: $folder ($(du -sh "$folder" | cut -f1), $(find "$folder" -type f | wc -l) files)"

[ "${1:-}" = "--build" ] && exit 0
"$here/tools/windows_program_test.sh"
