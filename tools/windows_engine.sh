#!/usr/bin/env bash
# Builds the script engine library for Windows with mingw-w64, as
# build-windows/x64/bin/IBEScript.dll and build-windows/x86/bin/IBEScript.dll
# (the presets windows-x64 and windows-x86), with the engine's Windows tests,
# then checks both: the exports and calling
# convention of each library are read from the binaries, and the tests of each
# run under Wine (wine64 and the 32-bit wine, in one prefix).
#   tools/windows_engine.sh            build and check
#   tools/windows_engine.sh --build    build only
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows"
. "$here/tools/mingw_tools.sh"
engine_targets=(IBEScript engine_language_test engine_corpus_test engine_code_page_text_test engine_loader_test)

# The exports are exactly the two plain names, the only imports the system's
# own libraries; on 32-bit Windows each plain name leads to a stdcall function,
# named by the compiler with the bytes of its arguments, which it removes
# itself (ret 20, ret 8).
check_library() { # arch
    local arch=$1 dll triplet dump
    dll="$(qen_tree "$1")/bin/IBEScript.dll"
    triplet=$(qen_triplet "$arch")
    dump=$("$triplet-objdump" -p "$dll")
    local exports imports
    exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | awk '/\[/ && NR > 1 {print $NF}' | sort | tr '\n' ' ')
    imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$dump" | sort | tr '\n' ' ')
    echo "$arch: exports: $exports; imports: $imports"
    [ "$exports" = "Connect ExecScriptText2 " ] || { echo "$arch: wrong exports" >&2; return 1; }
    for lib in $imports; do
        case $lib in kernel32.dll | msvcrt.dll | normaliz.dll) ;; *) echo "$arch: imports $lib" >&2; return 1 ;; esac
    done
    if [ "$arch" = i686 ]; then
        local fn bytes
        for fn in ExecScriptText2:20 Connect:8; do
            bytes=${fn#*:}
            fn=${fn%:*}
            local code rets base index rva symbol
            # The plain name leads to the stdcall function.
            base=$(awk '/^ImageBase/ {print $2}' <<<"$dump")
            index=$(sed -n "s/^\s*\[ *\([0-9]*\)\] $fn\$/\1/p" <<<"$dump")
            rva=$(sed -n "s/^\s*\[ *$index\] +base\[ *[0-9]*\] \([0-9a-f]*\) Export RVA/\1/p" <<<"$dump")
            symbol=$("$triplet-nm" "$dll" | awk -v s="_${fn}@${bytes}" '$3 == s {print $1}')
            [ -n "$rva" ] && [ -n "$symbol" ] && [ $((16#$symbol)) -eq $((16#$base + 16#$rva)) ] ||
                { echo "i686: $fn is not exported as _${fn}@${bytes}" >&2; return 1; }
            code=$("$triplet-objdump" -d --disassemble="_${fn}@${bytes}" "$dll")
            rets=$(grep -E '\sret' <<<"$code" | awk '{print $NF}' | sort -u | tr '\n' ' ')
            printf -v want 'ret $0x%x' "$bytes"
            [ "ret $rets" = "$want " ] ||
                { echo "i686: $fn returns with '$rets', not '$want'" >&2; return 1; }
            echo "i686: $fn is _${fn}@${bytes} and ends in $want"
        done
    fi
}

"$here/tools/install_deps.sh" --windows
# Both at once (a third less time than one after the other), each with half
# the compilers and its own log, shown when its build fails.
mkdir -p "$out"
declare -A pid
for arch in x86_64 i686; do
    QEN_JOBS=$(( (${QEN_JOBS:-4} + 1) / 2 )) qen_build_tree "$arch" "${engine_targets[@]}" >"$out/$arch.log" 2>&1 &
    pid[$arch]=$!
done
failed=0
for arch in x86_64 i686; do
    if wait "${pid[$arch]}"; then
        echo "$arch: built (log: $out/$arch.log)"
    else
        cat "$out/$arch.log" >&2
        echo "$arch: the build failed" >&2
        failed=1
    fi
done
[ "$failed" = 0 ] || exit 1
[ "${1:-}" = "--build" ] && exit 0

check_library x86_64
check_library i686

# The tests under Wine, in a prefix of their own that is thrown away afterwards:
# a 64-bit prefix, which runs 32-bit programs too (with wine32).
wine_dir=/usr/lib/wine
[ -x "$wine_dir/wine64" ] || { echo "wine64 is missing (Debian package wine64)" >&2; exit 1; }
[ -x "$wine_dir/wine" ] || { echo "the 32-bit wine is missing (Debian package wine32:i386)" >&2; exit 1; }
prefix=$(mktemp -d)
# No Mono or Gecko to offer, and no debugger: a crashed test must fail.
export WINEPREFIX="$prefix/wine" WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe,mscoree,mshtml=d"
# Wine and the tests write into a home of their own, thrown away with the prefix.
. "$here/tools/private_home.sh"
qen_private_home "$prefix"
cleanup() {
    "$wine_dir/wineserver64" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
# One server for all tests; neither it nor Wine's services may hold the test runner's output open.
mkdir -p "$WINEPREFIX"
"$wine_dir/wineserver64" -p >/dev/null 2>&1 </dev/null
"$wine_dir/wine64" wineboot -i >/dev/null 2>&1 </dev/null
for arch in x86_64 i686; do
    echo "Tests of the $arch engine under Wine:"
    (cd "$here" && ctest --preset "$(qen_preset "$arch")" -j 3 --timeout 120 -R '^engine_')
done
