#!/usr/bin/env bash
# Installs the dependencies, checks the layering, builds Quillon with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test through
# CTest. Every build here treats a compiler warning as an error
# (QUILLON_WERROR). In CI it also fuzzes the parser, the cross-reference reader
# and the writer for a bounded time first, runs the suites that share data
# between threads under ThreadSanitizer, and builds (without running) the
# Release configuration with its tests and benchmarks, where warnings that
# only the optimiser finds show.
#
# CI has 90 minutes on a machine that may have two cores, so the sanitizer
# builds keep line tables only (-g1: what a sanitizer's report needs), compile
# the suites' own code without the optimiser (the code they test keeps -O2),
# and no target is built twice within a build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The layering (README.md, "Layout"): which layer includes which, and where
# Qt, Poppler and POSIX headers may be included. Checked before anything is
# built, so that a stray include fails at once.
python3 scripts/check-layers.py

BUILD_DIR=${QUILLON_BUILD_DIR:-build/asan}
JOBS=$(nproc)
# One compiler cache for every checkout on this machine: the paths below the
# checkout are hashed relative to it, so a fresh clone reuses what an earlier
# run compiled.
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillon-ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=true
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# What the sanitizer builds share.
SANITIZER_BUILD=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON
                 "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
                 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
                 "-DQUILLON_TEST_COMPILE_OPTIONS=-O0")

# In CI, first the Release configuration with every suite and benchmark, built
# and not run (its suites' list is read when CTest runs, which it never does
# here): GCC finds some faults only when it optimises, and reports them as
# warnings.
if [ "${CI:-}" = "true" ]; then
    cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_WERROR=ON \
          -DQUILLON_BUILD_TESTS=ON -DQUILLON_BUILD_BENCH=ON \
          -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
    cmake --build build/release-check -j "$JOBS"
fi

# Short, bounded fuzzing runs of the parser, the cross-reference reader, the
# writer, what a host hands the page commands and what a page's content
# leaves open, in CI, when clang is available, side by side. They build separately in build/fuzz and work on
# copies of the seed corpora (fuzz/corpus/NAME, with '-' for '_'; the writer
# starts from the cross-reference corpus as well as its own).
if [ "${CI:-}" = "true" ] && command -v clang++ >/dev/null 2>&1; then
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
        -DQUILLON_FUZZ=ON -DQUILLON_WERROR=ON -DQUILLON_BUILD_TESTS=OFF \
        -DQUILLON_BUILD_BENCH=OFF >/dev/null
    cmake --build build/fuzz --target parser_fuzz xref_fuzz writer_fuzz host_input_fuzz \
        content_balance_fuzz -j "$JOBS"
    declare -A fuzzers=()
    for target in parser xref writer host_input content_balance; do
        rm -rf "build/fuzz/corpus-$target" && cp -r "fuzz/corpus/${target//_/-}" "build/fuzz/corpus-$target"
        if [ "$target" = writer ]; then cp fuzz/corpus/xref/* "build/fuzz/corpus-$target/"; fi
        "./build/fuzz/fuzz/${target}_fuzz" -max_total_time=45 -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="build/fuzz/${target}-" \
            "build/fuzz/corpus-$target" 2>"build/fuzz/${target}_fuzz.log" &
        fuzzers[$target]=$!
    done
    for target in parser xref writer host_input content_balance; do
        wait "${fuzzers[$target]}" || { tail -n 60 "build/fuzz/${target}_fuzz.log"; exit 1; }
        tail -n 1 "build/fuzz/${target}_fuzz.log"
    done
fi

# The suites that run threads (the pool of blocks that threads trade;
# rendering while other threads edit; what a page reads on first use, asked
# by two threads at once; the render thread with its views' caches; the page
# canvas it asks to repaint; wrong PINs tried on one seal key at once; the
# control called from a thread that did not make it; the seal dialog's
# fingerprint poller; the print-screen block's thread, woken and joined when
# it ends; the search dialog's search, counting beside the window, and its
# stop), once more under ThreadSanitizer in CI: only their binaries (and
# what they link) are built, in build/tsan, and only their tests run.
if [ "${CI:-}" = "true" ]; then
    # Optimised a step less than the other builds: these suites are short,
    # and the build is most of their cost.
    cmake -S . -B build/tsan "${SANITIZER_BUILD[@]}" -DQUILLON_TSAN=ON \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        -DQUILLON_BUILD_BENCH=OFF >/dev/null
    cmake --build build/tsan --target render_concurrency_tests render_thread_tests \
        ui_canvas_tests base_tests sealkit_concurrency_tests control_thread_tests \
        ui_dialogs_tests ui_window_tests platform_tests -j "$JOBS"
    tsan_suppressions="$PWD/tests/tsan.supp"
    (cd build/tsan && TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$tsan_suppressions} \
        ctest --output-on-failure \
        -R '^((BlockPool|RenderWhileEditing|PageFirstUse|RenderThreadTest|DisplayModelLayoutTest|WorkerRender|DisplayModelSplashTest|DisplayFontsOnce|TViewCanvasTest|PinTriesTest|ControlThreadTest|FingerDialogTest|PrintKeyBlock[A-Za-z]*)[.]|SearchDialogTest[.](TheFirstHitShows|EscCancelAnd))' \
        --timeout 600)
fi

# The benchmarks are built with the Release configuration below (they time
# optimised code), not here.
cmake -S . -B "$BUILD_DIR" "${SANITIZER_BUILD[@]}" -DQUILLON_SANITIZE=ON \
      -DQUILLON_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

# Real-world PDF files for RealWorldTest, in CI only; without network the
# fetch fails and those tests skip.
if [ "${CI:-}" = "true" ]; then
    bash tests/realworld/fetch.sh || echo "test.sh: fetching the real-world PDF files failed" >&2
fi

(cd "$BUILD_DIR" && ctest --output-on-failure -j "$JOBS" --timeout 600)
