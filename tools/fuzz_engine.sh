#!/usr/bin/env bash
# Fuzzes the script engine: builds its libFuzzer target with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer (the engine on its own, into build-fuzz/) and runs
# it for a while on the corpus tests/engine/corpus/ (every input a script, run by
# parser, checker and evaluator against the recording backend).
#   tools/fuzz_engine.sh [seconds]      default 60
# New inputs the fuzzer finds go to a scratch folder; the corpus is only read.
# A finding (a crash, a sanitizer report, a leak, an input running over 10 s or
# past 2 GB) fails the run: its input is kept in build-fuzz/findings/ and copied
# into tests/engine/corpus/, where engine_corpus_test runs it from then on.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds]" >&2; exit 2; }
out="$here/build-fuzz"
corpus="$here/tests/engine/corpus"
findings="$out/findings"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

"$here/tools/install_deps.sh" # clang and its sanitizer runtimes
cmake -S "$here/engine" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DIBES_FUZZ=ON >/dev/null
cmake --build "$out" --target ibescript_fuzz -j "$jobs"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf "$findings"
mkdir -p "$findings"
log="$out/fuzz.log"
echo "Fuzzing the script engine for $seconds s (log: $log)"
set +e
# halt_on_error: the first sanitizer report ends the run as a finding.
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$out/ibescript_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$here/engine/fuzz/ibeblock.dict" -artifact_prefix="$findings/" \
    "$scratch" "$corpus" >"$log" 2>&1
rc=$?
set -e

stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
executed=$(stat number_of_executed_units)
added=$(stat new_units_added)
found=$(find "$findings" -type f | sort)
echo "fuzz: ${executed:-?} inputs executed in $seconds s, ${added:-?} new inputs found, $(grep -c . <<<"$found") findings"
if [ "$rc" -ne 0 ] || [ -n "$found" ]; then
    tail -n 40 "$log" >&2
    for f in $found; do
        cp "$f" "$corpus/$(basename "$f")"
        echo "finding kept: $f, copied to tests/engine/corpus/$(basename "$f")" >&2
    done
    echo "fuzz: the fuzzer stopped with code $rc" >&2
    exit 1
fi
