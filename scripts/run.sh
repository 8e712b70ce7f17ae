#!/usr/bin/env bash
# Installs the dependencies, builds Quillon and runs the command-line tool on
# the bundled sample document: its digests, its structure and text, page 1
# rendered to a PNG, one continuous view laid out at fit width with its visible
# pages rendered on the render thread, and a copy with a new title saved as an incremental
# update. Then the sample host drives the control on the same document, kept
# by a document server of our own on 127.0.0.1: it opens it from the server,
# counts its pages and saves it back; and it seals the sample with a seal key
# made for the run, through the seal dialog and a click on the page, and the
# tool checks the sealed copy.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR=${QUILLON_BUILD_DIR:-build/release}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF \
      -DQUILLON_BUILD_BENCH=OFF >/dev/null
# Everything but the tests and benchmarks: the tool, the control's module
# and the sample host.
cmake --build "$BUILD_DIR" -j "$(nproc)"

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

# The sample host registers the control's module in a configuration folder of
# this run's own (the user's registry stays as it was) and runs the example
# script against the document server in its store mode, which starts with
# the sample under the record "sample" and keeps what it is sent.
HOST="$BUILD_DIR/tools/quillon-host"
mkdir -p "$OUT_DIR/config"
XDG_CONFIG_HOME=$(cd "$OUT_DIR/config" && pwd)
export XDG_CONFIG_HOME
"$HOST" --register
coproc SERVER { exec python3 tests/server/docserver.py --store --seed "sample=$SAMPLE" --max-seconds 120; }
read -r PORT <&"${SERVER[0]}" || { echo "run.sh: the document server did not start" >&2; exit 1; }
"$HOST" --offscreen tools/quillon-host/examples/open-save.js \
    "http://127.0.0.1:$PORT/quillon/server" sample
# Its standard input closing stops the server.
exec {SERVER[1]}>&-
wait "$SERVER_PID"

# A seal key of this run's own (PIN 246810), the sample sealed through the
# control as a person does it, and the sealed copy checked: intact, its
# signer not yet in any trust store (exit status 2).
rm -rf "$OUT_DIR/key"
"$TOOL" key create "$OUT_DIR/key" --pin 246810 --unit "Sample Unit" --user "Sample User" \
    --seal "Official=resources/pictures/FORMHEADBMP.jpg" >/dev/null
"$HOST" --offscreen tools/quillon-host/examples/seal.js "$SAMPLE" "$OUT_DIR/sealed.pdf" \
    "$OUT_DIR/key" 246810 sample dialog
"$TOOL" seal verify "$OUT_DIR/sealed.pdf" || [ $? -eq 2 ]
echo "sealed copy written to $OUT_DIR/sealed.pdf"
