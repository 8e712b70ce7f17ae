#!/usr/bin/env python3
"""`quillon find` through a long document against `pdftotext | grep`.

The goal: on 1,000 pages, `quillon find` takes at most 1.2 times the wall
time of pdftotext piped into grep, and stays under 100 MB of peak memory.
The search reads each page's text once and lets it go, and draws nothing;
this bench says whether it holds, in a table like process_bench.py's (paired
runs, medians, the median of the ratios, peak memory through GNU time).

The 1,000-page document is made here: every page 40 lines of text in one
shared font, the word searched for on a few lines of each page. --doc adds
another document (a real manual) with its own word.

Usage: bench/find_bench.py [--tool build/release/tools/quillon] [--runs 9]
           [--work DIR] [--doc FILE WORD]
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures"))
from make_fixtures import write_pdf  # noqa: E402  (the fixtures' own PDF writer)
from process_bench import run_job  # noqa: E402

WORDS = ("the reader turns each page of the manual and the search looks for words "
         "that stand in its lines while the window keeps painting").split()

# The goal on 1,000 pages.
MAX_RATIO = 1.2
MAX_PEAK_MB = 100.0


def make_manual(path, pages):
    """pages pages of 40 lines of words; "needle" on lines 7, 21 and 33."""
    font = pages * 2 + 3
    objs = ["<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [%s] /Count %d >>" % (
                " ".join("%d 0 R" % (3 + 2 * i) for i in range(pages)), pages)]
    for p in range(pages):
        lines = []
        for k in range(40):
            words = [WORDS[(p * 7 + k * 3 + j) % len(WORDS)] for j in range(11)]
            if k in (7, 21, 33):
                words[5] = "needle"
            text = " ".join(words)
            lines.append("BT /F1 10 Tf 56 %d Td (%s) Tj ET" % (740 - 17 * k, text))
        content = "\n".join(lines)
        objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                    "/Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R >>" % (font, 4 + 2 * p))
        objs.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    objs.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    write_pdf(path, [body.encode() for body in objs])


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", default=os.path.join(root, "build/release/tools/quillon"))
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--work", default=None)
    ap.add_argument("--doc", nargs=2, metavar=("FILE", "WORD"), default=None)
    args = ap.parse_args()
    for needed in ("pdftotext", "grep", "/usr/bin/time"):
        if not shutil.which(needed):
            sys.exit(f"find_bench: {needed} is needed")
    tool = os.path.abspath(args.tool)
    work = args.work or tempfile.mkdtemp(prefix="quillon-find-bench-")
    os.makedirs(work, exist_ok=True)
    manual = os.path.join(work, "manual1000.pdf")
    if not os.path.exists(manual):
        make_manual(manual, 1000)
    docs = [("1000 pages", manual, "needle", True)]
    if args.doc:
        docs.append((os.path.basename(args.doc[0]), os.path.abspath(args.doc[0]), args.doc[1], False))

    print(f"# at least {args.runs} paired runs; median seconds, ratio = median of ours/theirs "
          f"pairs, peak MB; goal on 1,000 pages: ratio <= {MAX_RATIO}, peak < {MAX_PEAK_MB:.0f} MB")
    print("| document | word | pairs | quillon find s | MB | pdftotext + grep s | MB | ratio | goal |")
    print("|---|---|---|---|---|---|---|---|---|")
    met = True
    for name, path, word, judged in docs:
        ours = [tool, "find", path, word]
        theirs = ["sh", "-c", 'pdftotext "$0" - | grep -c -i -F -- "$1"', path, word]
        medians, peaks, ratios, pairs = run_job([ours, theirs], args.runs)
        goal = ""
        if judged:
            ok = ratios[0] <= MAX_RATIO and peaks[0] < MAX_PEAK_MB
            met = met and ok
            goal = "met" if ok else "missed"
        print(f"| {name} | {word} | {pairs} | {medians[0]:.3f} | {peaks[0]:.1f} | "
              f"{medians[1]:.3f} | {peaks[1]:.1f} | {ratios[0]:.2f}x | {goal} |", flush=True)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
