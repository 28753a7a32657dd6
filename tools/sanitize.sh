#!/usr/bin/env bash
# Builds the whole suite with a sanitizer into a build folder of its own and
# runs it headless (the presets asan and tsan of CMakePresets.json, which also
# hold the sanitizers' options below):
#   tools/sanitize.sh address   # AddressSanitizer + UndefinedBehaviorSanitizer, in build-asan/
#   tools/sanitize.sh thread    # ThreadSanitizer, in build-tsan/
# Further arguments go to ctest (e.g. -R FaultLoop). QEN_JOBS sets the build's
# and the tests' parallelism (6).
#
# The embedded engine is Debian's Firebird, not built with a sanitizer; so:
# - leaks are not looked for (detect_leaks=0): Firebird and the toolkit keep
#   memory to the end of the process on purpose;
# - the runtime need not come first (verify_asan_link_order=0): the fault loop
#   and the window tests preload a library of their own into the program;
# - ThreadSanitizer's reports from inside Firebird's libraries and the
#   toolkit's are theirs, not ours, and are suppressed (tools/tsan.supp); a
#   child the toolkit starts (QProcess forks a threaded process) is let live
#   (die_after_fork=0); its lock-order checker is off, as Firebird
#   holds more read locks at once than it can follow, and so are thread
#   leaks, as Firebird leaves threads of its plugins behind; it runs with address
#   randomisation off, which its memory layout needs on kernels with many
#   random bits;
# - Firebird's SIGBUS on a lock file whose device is full is what the fault
#   loop and the full-device tests wait for (the worker's death, reported in
#   one line): AddressSanitizer's own handler would turn it into exit 1, so it
#   is left to the system (handle_sigbus=0).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QEN_JOBS:-6}
kind=${1:-}
case "$kind" in
  address) preset=asan ;;
  thread)  preset=tsan ;;
  *) echo "usage: $0 address|thread [ctest arguments]" >&2; exit 2 ;;
esac
shift

"$here/tools/install_deps.sh"
cd "$here"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"

run=()
[ "$kind" = thread ] && run=(setarch "$(uname -m)" -R)
"${run[@]}" ctest --preset "$preset" -j "$jobs" "$@"
