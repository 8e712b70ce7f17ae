#!/usr/bin/env python3
"""What checking seals costs next to reading the document at all.

Two jobs, each run in turn (A, B, A, ...), giving median wall times and the
median of the pairwise ratios:
- A 10,000-page document (one line of text a page) with one seal protecting
  the whole document, placed by the tool and saved incrementally:
  `quillon seal verify` against `quillon info`. The check reads every
  page's content for the stored fingerprint and compares the revision that
  placed the seal with the newest; info opens the document and lists every
  page. The aim: the check within 3x info.
- A 1,000-page document, the whole document protected: fifty seals placed
  in fifty updates against one seal. Every seal is checked against the
  revision that placed it; what revisions share is read once. The aim:
  fifty seals within 2x one.

Usage: bench/seal_verify_bench.py [--tool build/release/tools/quillon]
           [--pages 10000] [--seals 50] [--runs 7] [--work DIR]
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
    ap.add_argument("--seals", type=int, default=50)
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    q = os.path.abspath(args.tool)
    work = args.work or tempfile.mkdtemp(prefix="quillon-seal-bench-")
    os.makedirs(work, exist_ok=True)

    picture = os.path.join(root, "resources", "pictures", "FORMHEADBMP.jpg")
    key = os.path.join(work, "key")
    if not os.path.isdir(key):
        subprocess.run([q, "key", "create", key, "--pin", "bench-pin", "--unit", "Bench",
                        "--user", "Bench", "--seal", f"Seal={picture}"], check=True,
                       stdout=subprocess.DEVNULL)

    def pages(count):
        plain = os.path.join(work, f"pages{count}.pdf")
        if not os.path.exists(plain):
            raw = os.path.join(work, f"raw{count}.pdf")
            make_pages(raw, count)
            subprocess.run(["qpdf", "--object-streams=disable", raw, plain], check=True)
        return plain

    def sealed(source, seals):
        """source with `seals` seals, one update each, on pages 1, 2, ..."""
        out = os.path.join(work, os.path.basename(source)[:-4] + f"-{seals}seals.pdf")
        if os.path.exists(out):
            return out
        current = source
        for i in range(seals):
            step = os.path.join(work, f"step{i}.pdf")
            subprocess.run([q, "seal", "place", current, step, "--key", key, "--pin",
                            "bench-pin", "--item", "0", "--page", str(i + 1), "--at", "300",
                            "400"], check=True, stdout=subprocess.DEVNULL)
            current = step
        os.replace(current, out)
        return out

    def compare(label, document, first, second, names):
        # Unsigned seals: the check answers 2 (intact, not signed).
        ok = lambda argv: (2,) if argv[1] == "seal" else (0,)
        wall(first, ok(first))
        wall(second, ok(second))
        a, b = [], []
        for _ in range(args.runs):
            a.append(wall(first, ok(first)))
            b.append(wall(second, ok(second)))
        ratio = statistics.median(x / y for x, y in zip(a, b))
        print(f"| {label} | {document} | {args.runs} | {names[0]} {statistics.median(a):.3f} | "
              f"{names[1]} {statistics.median(b):.3f} | {ratio:.2f}x |", flush=True)

    print("| job | document | runs | first s | second s | ratio |")
    print("|---|---|---|---|---|---|")
    big = sealed(pages(args.pages), 1)
    compare("seal verify vs info", f"{args.pages} pages, 1 seal", [q, "seal", "verify", big],
            [q, "info", big], ("verify", "info"))
    thousand = pages(1000)
    one, many = sealed(thousand, 1), sealed(thousand, args.seals)
    compare(f"{args.seals} seals vs 1", f"1000 pages, {args.seals} updates",
            [q, "seal", "verify", many], [q, "seal", "verify", one],
            (f"{args.seals} seals", "1 seal"))


if __name__ == "__main__":
    main()
