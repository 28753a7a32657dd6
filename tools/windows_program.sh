#!/usr/bin/env bash
# The whole program for 64-bit Windows: builds it with mingw-w64 against the Qt
# of tools/windows_qt.sh (built once, then taken from the cache), gathers it
# into build-windows/QuanLyLicense/ — the programs, their settings file, Qt's
# DLLs and plugins, the mingw runtime, Firebird's embedded kit — a folder that
# runs from anywhere, then
# tests it under wine64 on a virtual screen (tools/windows_program_test.sh).
#   tools/windows_program.sh            build, gather and test
#   tools/windows_program.sh --build    build and gather only
# QEN_JOBS sets how many compilers run (6).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows"
build="$out/program"
folder="$out/QuanLyLicense"
jobs=${QEN_JOBS:-6}
triplet=x86_64-w64-mingw32

"$here/tools/install_deps.sh" --windows
mkdir -p "$out"
started=$SECONDS
qt=$("$here/tools/windows_qt.sh" | tail -1)
echo "Qt for Windows: $((SECONDS - started)) s"

step=$SECONDS
# A build tree made with another Qt is made again: the toolchain cannot change under it.
if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/qt-prefix" 2>/dev/null)" != "$qt" ]; then
  rm -rf "$build"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  "$qt/bin/qt-cmake" -S "$here/src/windows/program" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/cmake/mingw-w64-$(cut -d- -f1 <<<"$triplet").cmake" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$out/program-configure.log" 2>&1 ||
    { cat "$out/program-configure.log" >&2; exit 1; }
  echo "$qt" >"$build/qt-prefix"
fi
# The grid's tests run beside Firebird's kit (tests/windows/CMakeLists.txt).
mkdir -p "$build/firebird-bin"
"$here/tools/windows_firebird.sh" --into "$build/firebird-bin" >/dev/null
cmake --build "$build" -j "$jobs" >"$out/program-build.log" 2>&1 ||
  { grep -B5 -A20 -m3 'error' "$out/program-build.log" >&2 || tail -60 "$out/program-build.log" >&2
    echo "the Windows build failed (log: $out/program-build.log)" >&2; exit 1; }
echo "The program for Windows: built in $((SECONDS - step)) s with $jobs compilers"

# The folder: every program with what it loads, stripped; nothing else.
step=$SECONDS
rm -rf "$folder"
mkdir -p "$folder/platforms" "$folder/styles"
for exe in QuanLyLicense qen10lic-unit-worker make_sample_db qen10lic-pack; do
  cp "$build/bin/$exe.exe" "$folder/"
done
# The file's first line names its place; the one in resources/ names Linux's.
{
  echo '; Settings of the Quản lý license tool on Windows: this file beside QuanLyLicense.exe, or'
  echo '; %ProgramData%\qen10lic\qen10lic.ini (a box at start names the one read when something is wrong in it).'
  tail -n +2 "$here/resources/qen10lic.ini"
} >"$folder/qen10lic.ini"
for dll in Qt6Core Qt6Gui Qt6Widgets; do
  cp "$qt/bin/$dll.dll" "$folder/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
runtime=$(dirname "$("$triplet-g++-posix" -print-file-name=libstdc++-6.dll)")
cp "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" "/usr/$triplet/lib/libwinpthread-1.dll" "$folder/"
find "$folder" -name '*.exe' -o -name '*.dll' | xargs "$triplet-strip" --strip-unneeded
# Firebird 3 embedded (tools/windows_firebird.sh: built once, then from the cache):
# fbclient.dll beside the programs, its engine, ICU and configuration.
"$here/tools/windows_firebird.sh" --into "$folder" | tail -1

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
# Our programs load at a random address with no executable data (mingw's
# linker sets both by default; a change of toolchain must not lose them).
for program in "$folder"/*.exe; do
  flags=$("$triplet-objdump" -p "$program" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qw "$flag" <<<"$flags" || { echo "${program#"$folder"/} lacks $flag" >&2; exit 1; }
  done
done
echo "Gathered in $((SECONDS - step)) s: $folder ($(du -sh "$folder" | cut -f1), $(find "$folder" -type f | wc -l) files)"

[ "${1:-}" = "--build" ] && exit 0
"$here/tools/windows_program_test.sh"
