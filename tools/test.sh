#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless:
# once as this shell's locale says, then once more with no locale at all
# (LANG and every LC_ variable removed, as in a container or a minimal
# install), where non-ASCII paths must work all the same.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/install_deps.sh"
"$here/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "$here"
# A failure in the first run does not skip the second: both are reported.
failed=0
ctest --preset release -j "${QEN_JOBS:-$(nproc)}" || failed=1

unset_locale=(-u LANG -u LANGUAGE)
for v in $(compgen -e); do
  case "$v" in LC_*) unset_locale+=(-u "$v") ;; esac
done
echo "Once more without any locale in the environment:"
env "${unset_locale[@]}" ctest --preset release -j "${QEN_JOBS:-$(nproc)}" || failed=1
[ "$failed" = 0 ] || { echo "The test suite failed (see above; both runs were made)." >&2; exit 1; }
