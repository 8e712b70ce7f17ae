#!/usr/bin/env python3
"""What checking seals costs next to reading the document at all.

A 10,000-page document (one line of text a page) gets one seal protecting
the whole document, placed by the tool and saved incrementally; then
`quillon seal verify` and `quillon info` of it run in turn (ours, info,
ours, ...) and the table gives each one's median wall time and the median of
the pairwise ratios. The check reads every page's content for the stored
fingerprint and walks the revision before the seal; info opens the document
and lists every page. The aim: the check within 3x info.

Usage: bench/seal_verify_bench.py [--tool build/release/tools/quillon]
           [--pages 10000] [--runs 7] [--work DIR]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from process_bench import make_pages  # noqa: E402  (the same generated pages)


def wall(argv, ok=(0,)):
    start = time.monotonic()
    proc = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    if proc.returncode not in ok:
        sys.exit(f"{' '.join(argv)} failed ({proc.returncode}): {proc.stderr.decode()}")
    return seconds


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", default=os.path.join(root, "build/release/tools/quillon"))
    ap.add_argument("--pages", type=int, default=10000)
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    q = os.path.abspath(args.tool)
    work = args.work or tempfile.mkdtemp(prefix="quillon-seal-bench-")
    os.makedirs(work, exist_ok=True)

    plain = os.path.join(work, f"pages{args.pages}.pdf")
    sealed = os.path.join(work, f"pages{args.pages}-sealed.pdf")
    key = os.path.join(work, "key")
    if not os.path.exists(sealed):
        raw = os.path.join(work, "raw.pdf")
        make_pages(raw, args.pages)
        subprocess.run(["qpdf", "--object-streams=disable", raw, plain], check=True)
        picture = os.path.join(root, "resources", "pictures", "FORMHEADBMP.jpg")
        if not os.path.isdir(key):
            subprocess.run([q, "key", "create", key, "--pin", "bench-pin", "--unit", "Bench",
                            "--user", "Bench", "--seal", f"Seal={picture}"], check=True,
                           stdout=subprocess.DEVNULL)
        subprocess.run([q, "seal", "place", plain, sealed, "--key", key, "--pin", "bench-pin",
                        "--item", "0", "--page", "1", "--at", "300", "400"], check=True,
                       stdout=subprocess.DEVNULL)

    # Unsigned seal: the check answers 2 (intact, not signed).
    verify = [q, "seal", "verify", sealed]
    info = [q, "info", sealed]
    wall(verify, ok=(2,))
    wall(info)
    ours, theirs = [], []
    for _ in range(args.runs):
        ours.append(wall(verify, ok=(2,)))
        theirs.append(wall(info))
    ratio = statistics.median(a / b for a, b in zip(ours, theirs))
    print("| job | document | runs | seal verify s | info s | ratio |")
    print("|---|---|---|---|---|---|")
    print(f"| seal verify vs info | {args.pages} pages, 1 seal | {args.runs} | "
          f"{statistics.median(ours):.3f} | {statistics.median(theirs):.3f} | {ratio:.2f}x |")


if __name__ == "__main__":
    main()
