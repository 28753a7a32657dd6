#!/usr/bin/env bash
# Qt 6 for 64-bit Windows (mingw-w64, posix threads), built once from Debian's own
# qt6-base source and kept outside the repository, in a folder named by the Debian
# version it was built from and a hash of how it was built; a later run finds it
# there and only prints it.
#   tools/windows_qt.sh          build if missing; prints the folder on the last line
#   tools/windows_qt.sh --find   print the cached folder, fail when there is none
#   QEN_JOBS=2 tools/windows_qt.sh   with 2 compilers (4 by default)
# The cache is $QEN_KIT_CACHE, by default ${XDG_CACHE_HOME:-~/.cache}/qen10lic.
# Debian's updates of the same upstream version (a new revision, a security fix)
# are taken as they come: the newest revision the archive has is built, and the
# kit is named by it. Another upstream version stops the build: see README.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

version=6.4.2
jobs=${QEN_JOBS:-4}
cache=${QEN_KIT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qen10lic}
# The project's own toolchain (cmake/mingw-w64.cmake names the compilers).
toolchain=$here/cmake/mingw-w64-x86_64.cmake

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

recipe=$( { echo "$version"; printf '%s\n' "${options[@]}"; cat "$toolchain" "$here/cmake/mingw-w64.cmake"; } |
  sha256sum | cut -c1-12)
# qt-<Debian version>-mingw-x86_64-<recipe>: the newest complete one of this upstream version.
cached=$(ls -td "$cache"/qt-"$version"[+-]*-mingw-x86_64-"$recipe"/.complete 2>/dev/null | head -1 || true)
if [ -n "$cached" ]; then
  prefix=$(dirname "$cached")
  echo "Qt for Windows: $prefix (cached)" >&2
  echo "$prefix"
  exit 0
fi
if [ "${1:-}" = "--find" ]; then
  echo "no Qt $version for Windows in $cache (recipe $recipe): run tools/windows_qt.sh" >&2
  exit 1
fi

upstream() { # a Debian version's upstream part, without epoch, repack suffix and revision
  local v=${1#*:}
  v=${v%-*}
  echo "${v%%+*}"
}
"$here/tools/install_deps.sh" --windows >&2
# The host's moc, rcc and uic must be of the same Qt as the source.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
[ "$(upstream "$host_version")" = "$version" ] ||
  { echo "qt6-base-dev-tools is $host_version, the Windows build needs Qt $version (see README: a new upstream version)" >&2
    exit 1; }

mkdir -p "$cache"
# A work folder of this run's own (another may build beside it); kept with its
# logs when a step fails.
work=$(mktemp -d "$cache/qt-$version-mingw-x86_64-$recipe.XXXXXX.work")
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/src"
started=$SECONDS

# Debian's source, through a sources list of our own: the machine's apt
# configuration and its package lists stay as they are. The updates and
# security suites bring the newest revision of the release's version.
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$work/apt/sources.list" <<SOURCES
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
SOURCES
apt_options=(
  -o Dir::Etc::SourceList="$work/apt/sources.list"
  -o Dir::Etc::SourceParts="$work/apt/parts"
  -o Dir::State::Lists="$work/apt/lists"
  -o Dir::Cache="$work/apt/cache"
)
# As root apt hands downloads to its own user, who cannot write our folders.
[ "$(id -u)" = 0 ] && apt_options+=(-o APT::Sandbox::User=root)
mkdir -p "$work/apt/cache/archives/partial"
apt-get "${apt_options[@]}" -qq update >&2
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source qt6-base >&2)
dsc=$(ls "$work"/src/qt6-base_*.dsc)
debian_version=$(sed -n 's/^Version: //p' "$dsc")
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
conf_version=$(sed -n 's/^set(QT_REPO_MODULE_VERSION "\(.*\)")/\1/p' "$source_dir/.cmake.conf")
[ "$(upstream "$debian_version")" = "$version" ] && [ "$conf_version" = "$version" ] ||
  { echo "Debian's qt6-base is now $debian_version (Qt $conf_version); this script builds Qt $version" \
      "(see README: a new upstream version)" >&2; exit 1; }
echo "Qt for Windows: source $debian_version fetched in $((SECONDS - started)) s" >&2
prefix=$cache/qt-$debian_version-mingw-x86_64-$recipe

mkdir -p "$work/build"
step=$SECONDS
(cd "$work/build" && "$source_dir/configure" -prefix "$prefix" -xplatform win32-g++ \
  -qt-host-path /usr "${options[@]}" -- \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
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
