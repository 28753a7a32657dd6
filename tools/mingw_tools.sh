# Sourced by the Windows scripts: the mingw-w64 tools as cmake/mingw-w64.cmake
# names them (the triplet is spelled there alone), and the build trees of the
# presets windows-x64 and windows-x86 (CMakePresets.json).
qen_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

qen_triplet() { # arch (x86_64, i686)
    local suffix
    suffix=$(sed -n 's/^set(QEN_MINGW_TRIPLET ${QEN_MINGW_ARCH}\(.*\))$/\1/p' "$qen_root/cmake/mingw-w64.cmake")
    [ -n "$suffix" ] || { echo "no QEN_MINGW_TRIPLET in cmake/mingw-w64.cmake" >&2; return 1; }
    echo "$1$suffix"
}

qen_preset() { # arch
    case $1 in
        x86_64) echo windows-x64 ;;
        i686) echo windows-x86 ;;
        *) echo "no Windows preset for $1" >&2; return 1 ;;
    esac
}

qen_tree() { # arch: the preset's build folder
    echo "$qen_root/build-windows/$(qen_preset "$1" | cut -d- -f2)"
}

# Configures the preset's tree (warnings are errors) when it has no cache yet
# or a kit changed, then builds it, or the targets named; the log in
# build-windows/<preset>.log, shown when a step fails.
qen_build_tree() { # arch [target...]
    local arch=$1 preset tree log
    shift
    preset=$(qen_preset "$arch")
    tree=$(qen_tree "$arch")
    log="$qen_root/build-windows/$preset.log"
    mkdir -p "$qen_root/build-windows"
    local kits=""
    if [ "$arch" = x86_64 ]; then
        kits="$("$qen_root/tools/windows_qt.sh" --find 2>/dev/null) $("$qen_root/tools/windows_firebird.sh" --find 2>/dev/null)"
    fi
    # A tree made with other kits is made again: the toolchain cannot change under it.
    if [ -f "$tree/CMakeCache.txt" ] && [ "$(cat "$tree/kits" 2>/dev/null)" != "$kits" ]; then
        rm -rf "$tree"
    fi
    if [ ! -f "$tree/CMakeCache.txt" ]; then
        (cd "$qen_root" && cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON) >"$log" 2>&1 ||
            { cat "$log" >&2; echo "$preset: configure failed" >&2; return 1; }
        echo "$kits" >"$tree/kits"
    fi
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    (cd "$qen_root" && cmake --build --preset "$preset" -j "${QEN_JOBS:-4}" "${targets[@]}") >>"$log" 2>&1 ||
        { grep -B5 -A20 -m3 'error' "$log" >&2 || tail -60 "$log" >&2
          echo "$preset: the build failed (log: $log)" >&2; return 1; }
}
