#!/usr/bin/env bash
# Installs the dependencies, builds Quillon and runs the command-line tool on
# the bundled sample document: its digests, its structure and text, page 1
# rendered to a PNG, one continuous view laid out at fit width with its visible
# pages rendered on the render thread, and a copy with a new title saved as an incremental
# update.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR=${QUILLON_BUILD_DIR:-build/release}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target quillon

TOOL="$BUILD_DIR/tools/quillon"
SAMPLE=${1:-resources/samples/sample.pdf}
OUT_DIR=${QUILLON_OUT_DIR:-$BUILD_DIR/out}
mkdir -p "$OUT_DIR"
"$TOOL" digest md5 "$SAMPLE"
"$TOOL" digest sha1 "$SAMPLE"
"$TOOL" info "$SAMPLE"
"$TOOL" text "$SAMPLE" 1
"$TOOL" render "$SAMPLE" 1 100 "$OUT_DIR/page1.png"
echo "page 1 rendered to $OUT_DIR/page1.png"
"$TOOL" view "$SAMPLE" --size 1000x900 --mode 3 --zoom -2
"$TOOL" set-info "$SAMPLE" "$OUT_DIR/retitled.pdf" Title "Saved by Quillon"
"$TOOL" info "$OUT_DIR/retitled.pdf" | grep -i -E "revisions|title" || true
echo "incremental update written to $OUT_DIR/retitled.pdf"
