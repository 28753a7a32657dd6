#!/usr/bin/env bash
# Configures and builds out of tree, in build/ beside the sources: the preset
# "release" of CMakePresets.json. QEN_JOBS sets the compilers (all processors).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
cmake --preset release ${QEN_CMAKE_ARGS:-}
cmake --build --preset release -j "${QEN_JOBS:-$(nproc)}"
