#!/usr/bin/env bash
# Installs the dependencies, builds Quillon and runs the command-line tool on
# the bundled sample document: its MD5 and SHA-1 digests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR=${QUILLON_BUILD_DIR:-build/release}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target quillon

SAMPLE=${1:-resources/samples/sample.pdf}
"$BUILD_DIR/quillon" digest md5 "$SAMPLE"
"$BUILD_DIR/quillon" digest sha1 "$SAMPLE"
