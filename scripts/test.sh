#!/usr/bin/env bash
# Installs the dependencies, builds Quillon with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest. In CI it also
# fuzzes the parser for a bounded time first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${QUILLON_BUILD_DIR:-build/asan}
JOBS=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# A short, bounded fuzzing run of the parser in CI, when clang is available.
# It builds separately in build/fuzz and works on a copy of the seed corpus.
if [ "${CI:-}" = "true" ] && command -v clang++ >/dev/null 2>&1; then
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUILLON_FUZZ=ON -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF >/dev/null
    cmake --build build/fuzz --target parser_fuzz -j "$JOBS"
    rm -rf build/fuzz/corpus-parser && cp -r fuzz/corpus/parser build/fuzz/corpus-parser
    ./build/fuzz/fuzz/parser_fuzz -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
        build/fuzz/corpus-parser 2>build/fuzz/parser_fuzz.log \
        || { tail -n 60 build/fuzz/parser_fuzz.log; exit 1; }
    tail -n 2 build/fuzz/parser_fuzz.log
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUILLON_SANITIZE=ON -DQUILLON_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" --timeout 600
