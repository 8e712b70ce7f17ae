#!/usr/bin/env bash
# Builds Quillon (the Release build that scripts/run.sh makes, without tests)
# and starts the viewer window on the files named, or an empty window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh >/dev/null
BUILD_DIR=${QUILLON_BUILD_DIR:-build/release}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF \
      -DQUILLON_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target quillon-viewer >/dev/null
exec "$BUILD_DIR/tools/quillon-viewer" "$@"
