#!/usr/bin/env bash
# Builds Firebird 3 embedded for Windows x86-64 from Debian's source packages
# firebird3.0, icu and libtommath with mingw-w64 (posix), and keeps the kit in
# the cache, outside the repository, under a name made of the versions and of
# everything that shapes the build (our patches, the CMake project, the
# configuration, the compiler). A second run finds it there in a moment.
#   tools/windows_firebird.sh          build unless cached; the last line is the kit's folder
#   tools/windows_firebird.sh --into DIR   the same, then the kit copied into DIR
#                                      (a program's gathered folder: fbclient.dll beside the .exe)
#   tools/windows_firebird.sh --find   the cached kit's folder, or a failure when there is none
# The cache is $QEN_KIT_CACHE, by default ${XDG_CACHE_HOME:-~/.cache}/qen10lic.
# The kit: fbclient.dll, firebird.conf, firebird.msg, ib_util.dll, the ICU DLLs
# (icuuc72, icuin72, icudt72), the mingw runtime DLLs they load,
# plugins/engine12.dll, intl/fbintl.dll with intl/fbintl.conf, and the licences.
# Programs are built against Debian's firebird-dev headers (the same version).
# QEN_JOBS (at most 6) sets the compilers run side by side.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
recipe="$here/tools/windows_firebird"

# The upstream versions the recipe (patches, file lists) is made for; Debian's
# revisions of each are taken as they come (the newest the archive has), and
# the kit is named by what was built. Another upstream version stops the build.
fb_version=3.0.11.33637
icu_version=72.1
tommath_version=1.2.0
icu_major=${icu_version%%.*}

jobs=${QEN_JOBS:-6}
[ "$jobs" -gt 6 ] && jobs=6
cxx=x86_64-w64-mingw32-g++-posix

into=
find_only=0
if [ "${1:-}" = "--find" ]; then
    find_only=1
elif [ "${1:-}" = "--into" ]; then
    into=${2:?"--into needs a folder"}
    [ -d "$into" ] || { echo "$into is no folder" >&2; exit 1; }
fi
deliver() { # kit folder
    if [ -n "$into" ]; then
        cp -r "$1"/. "$into/"
        rm -f "$into/.complete"
    fi
    echo "$1"
}

recipe_key=$( {
    echo "firebird $fb_version icu $icu_version libtommath $tommath_version"
    "$cxx" --version | head -1
    cat "$recipe"/patches/*.patch "$recipe"/CMakeLists.txt "$recipe"/firebird.conf
    cat "$here"/cmake/mingw-w64-x86_64.cmake "$here"/cmake/mingw-w64.cmake
    # The build steps below, not this header nor any comment.
    sed -n '/^# --- build ---/,$p' "$0" | grep -v '^ *#'
} | sha256sum | cut -c1-12)
cache_root=${QEN_KIT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qen10lic}
# firebird-<the three Debian versions built>-mingw-x86_64-<recipe>: the newest complete one.
kit_glob="firebird-$fb_version[.+-]*_icu-$icu_version[+-]*_libtommath-$tommath_version[+-]*-mingw-x86_64-$recipe_key"
cached=$(ls -td "$cache_root"/$kit_glob/.complete 2>/dev/null | head -1 || true)
if [ -n "$cached" ]; then
    echo "Firebird for Windows: cached" >&2
    deliver "$(dirname "$cached")"
    exit 0
fi
if [ "$find_only" = 1 ]; then
    echo "no Firebird $fb_version kit for Windows in $cache_root (recipe $recipe_key): run tools/windows_firebird.sh" >&2
    exit 1
fi
"$here/tools/install_deps.sh" --windows >&2

# The build's programs (Wine above all) write into a home of their own from
# here on; the cache above is where the user keeps it. Outside the build
# steps, so that it changes no kit's key.
rm -rf "$here/build-windows/firebird-home"
. "$here/tools/private_home.sh"
qen_private_home "$here/build-windows/firebird-home"

# --- build ---
work="$here/build-windows/firebird"
mkdir -p "$work"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
step_start=$SECONDS
step() { # name: prints the step about to start, with the time taken so far
    echo "Firebird for Windows: $1 ($((SECONDS - step_start)) s so far)" >&2
}

# Debian's sources through a sources list of our own: the machine's apt
# configuration is left as it is.
step "fetching the sources"
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
# As root apt hands downloads to its own user, who cannot write our folders.
[ "$(id -u)" = 0 ] && apt_options+=(-o "APT::Sandbox::User=root")
sources="$work/sources"
if [ ! -f "$sources/.fetched" ]; then
    rm -rf "$sources"
    mkdir -p "$sources"
    apt-get "${apt_options[@]}" -qq update
    (cd "$sources" && apt-get "${apt_options[@]}" -qq source firebird3.0 icu libtommath >/dev/null)
    touch "$sources/.fetched"
fi
# The versions fetched, each of the upstream version the recipe is for.
debian_version() { # source package
    sed -n 's/^Version: //p' "$(ls "$sources/$1"_*.dsc | head -1)"
}
upstream() { # a Debian version's upstream part, without epoch, repack suffix and revision
    local v=${1#*:}
    v=${v%-*}
    echo "${v%%[+~]*}"
}
fb_debian=$(debian_version firebird3.0)
icu_debian=$(debian_version icu)
tommath_debian=$(debian_version libtommath)
for pair in "firebird3.0|$fb_debian|$fb_version" "icu|$icu_debian|$icu_version" "libtommath|$tommath_debian|$tommath_version"; do
    IFS='|' read -r package got wanted <<<"$pair"
    got_upstream=$(upstream "$got")
    [ "$got_upstream" = "$wanted" ] || [ "${got_upstream%.ds*}" = "$wanted" ] ||
        { echo "Debian's $package is now $got; the recipe is for $wanted (see README: a new upstream version)" >&2
          rm -rf "$sources"; exit 1; }
done
fb_dir=$(basename "$(find "$sources" -mindepth 1 -maxdepth 1 -type d -name 'firebird3.0-*' | head -1)")
icu_dir=icu-$icu_version
tommath_dir=libtommath-$tommath_version
kit="$cache_root/firebird-${fb_debian}_icu-${icu_debian}_libtommath-${tommath_debian}-mingw-x86_64-$recipe_key"
echo "Firebird for Windows: building $fb_debian with ICU $icu_debian and libtommath $tommath_debian" >&2

# A fresh copy of Firebird's tree with our patches, then what Debian's tree
# lacks and the build generates: the parser, the interfaces, ids.h, the
# metadata and message databases and the preprocessed .epp files.
step "preparing Firebird's tree"
fb="$work/fb"
rm -rf "$fb"
cp -a "$sources/$fb_dir" "$fb"
for p in "$recipe"/patches/*.patch; do
    patch -s -p1 -d "$fb" <"$p"
done
make -s -C "$fb/extern/btyacc" CC=gcc >/dev/null 2>&1
g++ -O1 -w -o "$work/cloop" "$fb"/extern/cloop/src/cloop/*.cpp
"$work/cloop" "$fb/src/include/firebird/FirebirdInterface.idl" c++ "$fb/src/include/firebird/IdlFbInterfaces.h" \
    IDL_FB_INTERFACES_H Firebird I
gen="$fb/gen"
mkdir -p "$gen/dbs"
(cd "$gen" && m4 ../src/misc/ids.m) >"$fb/src/include/gen/ids.h"
(
    cd "$gen"
    sed -n '/%type .*/p' <../src/dsql/parse.y >types.y
    sed 's/%type .*//' <../src/dsql/parse.y >y.y
    ../extern/btyacc/btyacc -l -d -S ../src/dsql/btyacc_fb.ske y.y >/dev/null 2>&1
    mv y_tab.c ../src/dsql/parse.cpp
    mv y_tab.h ../src/include/gen/parse.h
    rm -f y.y types.y
)
# Debian's isql-fb and gpre, embedded, with a lock folder of this run's own.
export FIREBIRD_LOCK="$scratch/lock"
mkdir -p "$FIREBIRD_LOCK"
(
    cd "$gen/dbs"
    isql-fb -q -user SYSDBA -i ../../src/dbs/metadata.sql
    ln -s metadata.fdb yachts.lnk
    ln -s metadata.fdb ODS.RDB
    echo "create database 'msg.fdb';" | isql-fb -q -user SYSDBA
    for sql in msg facilities2 locales sqlstates history2 messages2 symbols2 system_errors2 transmsgs.fr_FR2 \
        transmsgs.de_DE2; do
        isql-fb -q -user SYSDBA -i "../../src/msgs/$sql.sql" msg.fdb
    done
)
preprocess() { # flags..., then the .epp files under src/, without extension
    local flags=() f
    while [ "$1" != -- ]; do flags+=("$1"); shift; done
    shift
    for f in "$@"; do
        mkdir -p "$gen/$(dirname "$f")"
        gpre "${flags[@]}" "$fb/src/$f.epp" "$gen/$f.cpp" -b "$gen/dbs/" >/dev/null
    done
}
preprocess -m -z -n -- alice/alice_meta burp/backup burp/restore burp/OdsDetection yvalve/array yvalve/blob \
    utilities/gstat/dba msgs/build_file
preprocess -n -z -gds_cxx -ids -- dsql/metd dsql/DdlNodes dsql/PackageNodes jrd/dfw jrd/dpm jrd/dyn_util jrd/fun \
    jrd/grant jrd/ini jrd/met jrd/scl jrd/Function
unset FIREBIRD_LOCK

# ICU cross-builds with a build of itself for this machine, whose tools make
# its data library.
step "building ICU"
icu_src="$sources/$icu_dir/source"
icu_common=(--disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex)
host_stamp="$work/icu-host/.built-$icu_debian"
if [ ! -f "$host_stamp" ]; then
    rm -rf "$work/icu-host"
    mkdir -p "$work/icu-host"
    (cd "$work/icu-host" && CC=gcc CXX=g++ "$icu_src/configure" "${icu_common[@]}" >configure.log 2>&1 &&
        make -j"$jobs" >make.log 2>&1) || { tail -30 "$work/icu-host/"*.log >&2; exit 1; }
    touch "$host_stamp"
fi
rm -rf "$work/icu-win"
mkdir -p "$work/icu-win"
(cd "$work/icu-win" && CC=x86_64-w64-mingw32-gcc-posix CXX="$cxx" CFLAGS=-O2 CXXFLAGS=-O2 "$icu_src/configure" \
    --host=x86_64-w64-mingw32 --with-cross-build="$work/icu-host" --prefix=/ --disable-tools "${icu_common[@]}" \
    >configure.log 2>&1 && make -j"$jobs" >make.log 2>&1 && make install DESTDIR="$work/icu-win/inst" >install.log 2>&1) ||
    { tail -30 "$work/icu-win/"*.log >&2; exit 1; }

step "building Firebird"
build="$work/build"
rm -rf "$build"
cmake -S "$recipe" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DFB_SOURCE="$fb" -DFB_TOMMATH_SOURCE="$sources/$tommath_dir" -DFB_ICU_INCLUDE="$work/icu-win/inst/include" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1 || { grep -B5 -A20 -m3 "error" "$work/build.log" >&2; exit 1; }

step "gathering the kit"
out="$kit.part"
rm -rf "$out"
mkdir -p "$out/plugins" "$out/intl"
strip_into() { # file, folder
    x86_64-w64-mingw32-strip --strip-unneeded -o "$2/$(basename "$1")" "$1"
}
strip_into "$build/fbclient.dll" "$out"
strip_into "$build/ib_util.dll" "$out"
strip_into "$build/plugins/engine12.dll" "$out/plugins"
strip_into "$build/intl/fbintl.dll" "$out/intl"
for lib in icuuc icuin icudt; do
    strip_into "$work/icu-win/inst/bin/$lib$icu_major.dll" "$out"
done
runtime=$(dirname "$("$cxx" -print-file-name=libstdc++-6.dll)")
for lib in "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll; do
    strip_into "$lib" "$out"
done
cp "$recipe/firebird.conf" "$out/"
cp "$fb/builds/install/misc/fbintl.conf" "$out/intl/"
cp "$fb/builds/install/misc/IDPLicense.txt" "$fb/builds/install/misc/IPLicense.txt" "$out/"
cp "$sources/$icu_dir/LICENSE" "$out/ICU-LICENSE.txt"

# firebird.msg, the engine's message texts, made by Firebird's own build_msg
# from the message database: run under Wine with the kit just built.
step "making firebird.msg under Wine"
cp "$build/build_msg.exe" "$out/"
winpath() { echo "Z:${1//\//\\}"; }
export WINEPREFIX="$scratch/wine" WINEDLLOVERRIDES="winemenubuilder.exe=d" WINEDEBUG=-all
mkdir -p "$scratch/wine-lock" "$scratch/wine-tmp"
cp "$gen/dbs/msg.fdb" "$scratch/msg.fdb"
(cd "$out" && FIREBIRD_LOCK=$(winpath "$scratch/wine-lock") FIREBIRD_TMP=$(winpath "$scratch/wine-tmp") \
    timeout 300 /usr/lib/wine/wine64 build_msg.exe -d "$(winpath "$scratch/msg.fdb")" \
    -f "$(winpath "$out/firebird.msg")" >"$work/build_msg.log" 2>&1) || { cat "$work/build_msg.log" >&2; exit 1; }
/usr/lib/wine/wineserver -k || true
rm -f "$out/build_msg.exe" "$out/firebird.log"
# build_msg reports no failure of its own; Debian's file, made from the same
# message database on Linux, is the peer.
cmp "$out/firebird.msg" /usr/lib/x86_64-linux-gnu/firebird/3.0/firebird.msg ||
    { echo "firebird.msg differs from Debian's" >&2; exit 1; }

touch "$out/.complete"
rm -rf "$kit"
mv "$out" "$kit"
step "done: $(du -sh "$kit" | cut -f1)"
deliver "$kit"
