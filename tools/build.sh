#!/usr/bin/env bash
# Configures and builds out of tree, in build/ beside the sources.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QEN_CMAKE_ARGS:-}
cmake --build "$here/build" -j "$(nproc)"
