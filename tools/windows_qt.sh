#!/usr/bin/env bash
# Qt 6 for 64-bit Windows (mingw-w64, posix threads), built once from Debian's own
# qt6-base source and kept outside the repository, in a folder named by the version
# and a hash of how it was built; a later run finds it there and only prints it.
#   tools/windows_qt.sh          build if missing; prints the folder on the last line
#   QEN_JOBS=2 tools/windows_qt.sh   with 2 compilers (6 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

version=6.4.2
debian_version=6.4.2+dfsg-10
jobs=${QEN_JOBS:-6}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/qen10lic

# Only Core, Gui, Widgets and Test (the window's tests run under Wine); Qt's own
# copies of the libraries Debian has no mingw build of. Debian's source lacks
# src/3rdparty/wintab (so no tablet events), and with Direct2D off Qt 6.4's Gui
# leaves out the DirectWrite font database that the windows plugin still links,
# unless directwrite3 is off too.
options=(
  -release -shared -nomake examples -nomake tests
  -no-opengl -no-icu -no-dbus
  -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
  -no-feature-xml -no-feature-vulkan
  -no-feature-tabletevent -no-feature-directwrite3
)

# The compilers Qt is built with, as the program's own toolchain names them.
toolchain='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
'

hash=$( { echo "$debian_version"; printf '%s\n' "${options[@]}"; echo "$toolchain"; } | sha256sum | cut -c1-12)
prefix=$cache/qt-$version-mingw-x86_64-$hash
if [ -f "$prefix/.complete" ]; then
  echo "Qt for Windows: $prefix (cached)" >&2
  echo "$prefix"
  exit 0
fi

"$here/tools/install_deps.sh" --windows >&2
# The host's moc, rcc and uic must be the same version as the source.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
[ "$host_version" = "$debian_version" ] ||
  { echo "qt6-base-dev-tools is $host_version, the Windows build needs $debian_version" >&2; exit 1; }

work=$cache/qt-$version-mingw-x86_64-$hash.work
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/src"
started=$SECONDS

# Debian's source, through a sources list of our own: the machine's apt
# configuration and its package lists stay as they are.
cat >"$work/apt/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
apt_options=(
  -o Dir::Etc::SourceList="$work/apt/sources.list"
  -o Dir::Etc::SourceParts="$work/apt/parts"
  -o Dir::State::Lists="$work/apt/lists"
  -o Dir::Cache="$work/apt/cache"
  -o APT::Sandbox::User=root
)
mkdir -p "$work/apt/cache/archives/partial"
apt-get "${apt_options[@]}" -qq update >&2
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source "qt6-base=$debian_version" >&2)
source_dir=$work/src/qt6-base-$version+dfsg
dsc_version=$(sed -n 's/^Version: //p' "$work/src/qt6-base_$debian_version.dsc")
conf_version=$(sed -n 's/^set(QT_REPO_MODULE_VERSION "\(.*\)")/\1/p' "$source_dir/.cmake.conf")
[ "$dsc_version" = "$debian_version" ] && [ "$conf_version" = "$version" ] ||
  { echo "Fetched qt6-base $dsc_version (Qt $conf_version), expected $debian_version" >&2; exit 1; }
echo "Qt for Windows: source $debian_version fetched in $((SECONDS - started)) s" >&2

printf '%s' "$toolchain" >"$work/toolchain.cmake"
mkdir -p "$work/build"
step=$SECONDS
(cd "$work/build" && "$source_dir/configure" -prefix "$prefix" -xplatform win32-g++ \
  -qt-host-path /usr "${options[@]}" -- \
  -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$work/configure.log" 2>&1 ||
  { tail -50 "$work/configure.log" >&2; echo "Qt for Windows: configure failed (log: $work/configure.log)" >&2; exit 1; }
echo "Qt for Windows: configured in $((SECONDS - step)) s" >&2

step=$SECONDS
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
  { grep -B2 -A8 -m5 'error' "$work/build.log" >&2 || tail -50 "$work/build.log" >&2
    echo "Qt for Windows: the build failed (log: $work/build.log)" >&2; exit 1; }
echo "Qt for Windows: built in $((SECONDS - step)) s with $jobs compilers" >&2

# Installed beside, then moved in whole: a run stopped half way never leaves a
# folder that looks complete.
step=$SECONDS
rm -rf "$prefix"
DESTDIR="$work/stage" cmake --install "$work/build" >"$work/install.log" 2>&1
mv "$work/stage$prefix" "$prefix"
{ echo "qt6-base $debian_version"; printf '%s\n' "${options[@]}"; } >"$prefix/.complete"
rm -rf "$work"
echo "Qt for Windows: installed in $((SECONDS - step)) s, $((SECONDS - started)) s in all: $prefix" >&2
echo "$prefix"
