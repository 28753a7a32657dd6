#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; only what is missing.
# tools/install_deps.sh --windows adds those of the engine's Windows build.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev
  libfbclient2 firebird3.0-server-core firebird-dev firebird3.0-utils
  zlib1g-dev libminizip-dev
  libboost-dev
  librsvg2-bin
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  fonts-dejavu-core
  xvfb xauth unzip zip pigz
  lintian desktop-file-utils appstream
)

# --- Windows: with --windows, what the Windows builds need: for the script engine
# library (tools/windows_engine.sh) mingw-w64 for both architectures, Wine for its
# tests, GoogleTest's sources, locale sources for a Vietnamese locale; for the file
# layer and the pack tool (tools/windows_files.sh) zlib for mingw-w64, minizip's
# sources (inside binutils-source), 32-bit Wine, and Python's zlib as a CRC peer;
# for Firebird for Windows (tools/windows_firebird.sh) dpkg-dev for apt-get
# source, m4 and ninja for its build, Debian's keyring for its own sources list,
# NSIS for the installer, xdotool to find the window under Wine and xclip
# to paste Vietnamese folder names into it; for Qt and the program
# (tools/windows_qt.sh, tools/windows_program.sh) Qt's translation tools, and
# for the window's tests a screenshot (xwd, ImageMagick's import); icotool (icoutils) for the
# program's Windows icon. rsvg-convert (librsvg2-bin), in the list above, draws the icons from their SVG.
windows=0
if [ "${1:-}" = "--windows" ]; then
  windows=1
  packages+=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    wine64 googletest locales
    libz-mingw-w64-dev binutils-source wine32:i386 python3
    dpkg-dev m4 ninja-build debian-archive-keyring nsis xdotool xclip
    qt6-l10n-tools x11-apps imagemagick icoutils
  )
fi
# --- end Windows ---

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# 32-bit Wine comes from Debian's i386 architecture.
if [ "$windows" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
# Through env, so the variable reaches apt-get under sudo too (sudo drops it).
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
