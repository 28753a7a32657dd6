#!/usr/bin/env bash
# The pack tool against an independent reader: unzip -t checks each entry's
# CRC, unzip -p gives back its bytes, unzip -Zv shows method, flags and sizes;
# for the large file, Python's zlib works out the source's CRC apart.
#   pack_test.sh PACK [RUNNER] [--large]
# RUNNER runs a Windows build (wine64); its paths are then given as Z:...
# --large adds a sparse file over 4 GiB, which needs Zip64. With
# QEN_WINE_REMOVABLE naming the folder behind Wine's drive R:, set up as a
# floppy drive, a package written there must begin with the split marker.
# With QEN_PACK_REFERENCE naming the Linux build of the tool, both must write
# the same bytes for the same file.
set -euo pipefail
pack=$1
runner=${2:-}
large=${3:-}
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir="$work/thư mục đích"
mkdir -p "$dir"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# A path as the program under test takes it.
arg() { if [ -n "$runner" ]; then echo "Z:$1"; else echo "$1"; fi; }
run_pack() { $runner "$pack" "$@"; }

# pack SOURCE OUTPUT, then the package read back; expected method: deflated or stored.
check_package() { # label source output method [--crc] [--marker]
    local label=$1 source=$2 output=$3 method=$4 listing marker='PK\x03\x04'
    [ "${6:-}" = --marker ] && marker=PK00
    local target
    target=$(arg "$output")
    [ -n "${QEN_WINE_REMOVABLE:-}" ] && [[ $output == "$QEN_WINE_REMOVABLE"/* ]] &&
        target="R:${output#"$QEN_WINE_REMOVABLE"}"
    if ! run_pack "$(arg "$source")" "$target" >"$work/out" 2>"$work/err"; then
        fail "$label: exit $?: $(cat "$work/err")"; return
    fi
    [ -e "$output.part" ] && fail "$label: $output.part left behind"
    cmp -s <(head -c 4 "$output") <(printf "$marker") || fail "$label: does not begin with $marker"
    unzip -tq "$output" >/dev/null || fail "$label: unzip -t"
    [ "$(unzip -Z1 "$output")" = "ZAVEZO10.E" ] || fail "$label: entries: $(unzip -Z1 "$output")"
    listing=$(unzip -Zv "$output")
    if [ "${5:-}" = --crc ]; then
        # unzip -t proved the data inflates to the listed size and CRC; the
        # source's own CRC, worked out apart, must be that one.
        local crc
        crc=$(/usr/bin/python3 -c 'import sys, zlib
c = 0
with open(sys.argv[1], "rb") as f:
    while b := f.read(1 << 22):
        c = zlib.crc32(b, c)
print("%08x" % c)' "$source")
        grep -q "32-bit CRC value (hex):.*$crc" <<<"$listing" || fail "$label: the CRC is not the source's $crc"
    else
        cmp -s <(unzip -p "$output" ZAVEZO10.E) "$source" || fail "$label: the bytes read back differ"
    fi
    grep -q "compression method:.*$method" <<<"$listing" || fail "$label: not $method"
    if [ "$method" = deflated ]; then
        grep -q "compression sub-type (deflation):.*superfast" <<<"$listing" || fail "$label: not level 1's flags"
    fi
    grep -q "uncompressed size:.*$(stat -c %s "$source") bytes" <<<"$listing" || fail "$label: size"
    echo "$label: $(grep -E 'compression method|32-bit CRC|uncompressed size|version of encoding' <<<"$listing" |
        sed 's/^ *//; s/  */ /g' | tr '\n' ';')"
}

# Every line ending, Ctrl+Z and NUL, in Vietnamese text over several blocks.
text="$work/nguồn/ZAVEZO10.E"
mkdir -p "$(dirname "$text")"
for i in $(seq 1 60000); do printf 'đơn vị %d\r\ncơ quan\n\x1a\0\r' "$i"; done >"$text"
check_package "LF and CR bytes" "$text" "$dir/QEN10LIC.ZIP" deflated
if [ -n "${QEN_PACK_REFERENCE:-}" ]; then
    "$QEN_PACK_REFERENCE" "$text" "$work/reference.zip" || fail "the reference tool failed"
    cmp -s "$work/reference.zip" "$dir/QEN10LIC.ZIP" || fail "not the bytes the Linux build writes"
fi
# An existing package is replaced as a whole.
check_package "over an old package" "$text" "$dir/QEN10LIC.ZIP" deflated

noise="$work/nhiễu/ZAVEZO10.E"
mkdir -p "$(dirname "$noise")"
head -c 300000 /dev/urandom >"$noise"
check_package "incompressible" "$noise" "$dir/NOISE.ZIP" stored

if [ -n "${QEN_WINE_REMOVABLE:-}" ]; then
    mkdir -p "$QEN_WINE_REMOVABLE/thẻ nhớ"
    check_package "on a removable drive" "$text" "$QEN_WINE_REMOVABLE/thẻ nhớ/QEN10LIC.ZIP" deflated "" --marker
fi

# Refusals: a non-zero exit, a message, and nothing made or changed.
expect_refusal() { # label code pattern args...
    local label=$1 code=$2 pattern=$3 status=0
    shift 3
    run_pack "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq "$code" ] || fail "$label: exit $status, not $code"
    grep -q "$pattern" "$work/err" || fail "$label: message: $(cat "$work/err")"
}
expect_refusal "missing source" 1 "Không đọc được file" "$(arg "$work/không có")" "$(arg "$dir/MISSING.ZIP")"
[ -e "$dir/MISSING.ZIP" ] && fail "missing source: a package was made"
before=$(sha256sum <"$text")
expect_refusal "the source as output" 1 "chính là file nguồn" "$(arg "$text")" "$(arg "$work/nguồn/../nguồn/ZAVEZO10.E")"
[ "$(sha256sum <"$text")" = "$before" ] || fail "the source as output: the source changed"
expect_refusal "a folder as output" 1 "Không phải là file" "$(arg "$text")" "$(arg "$dir")"
expect_refusal "one argument" 2 "Cách dùng" "$(arg "$text")"

if [ "$large" = --large ]; then
    # Sparse: 4 GiB and a bit, with line feeds and carriage returns at both ends and past 4 GiB.
    big="$work/lớn/ZAVEZO10.E"
    mkdir -p "$(dirname "$big")"
    truncate -s $(((4 << 30) + (3 << 20))) "$big"
    printf 'đầu\n\r\n' | dd of="$big" conv=notrunc status=none
    printf 'giữa\r\n\n' | dd of="$big" bs=1 seek=$(((4 << 30) + 12345)) conv=notrunc status=none
    printf 'cuối\n' | dd of="$big" bs=1 seek=$(((4 << 30) + (3 << 20) - 6)) conv=notrunc status=none
    started=$(date +%s)
    check_package "over 4 GiB" "$big" "$dir/LARGE.ZIP" deflated --crc
    # Read whole first: grep -q stopping early would end unzip by SIGPIPE, a failure under pipefail.
    listing=$(unzip -Zv "$dir/LARGE.ZIP")
    grep -q "minimum software version required to extract:.*4.5" <<<"$listing" ||
        fail "over 4 GiB: no Zip64 version"
    echo "over 4 GiB: $(($(date +%s) - started)) s"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "pack tool: all checks passed"
