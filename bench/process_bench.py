#!/usr/bin/env python3
"""Whole-process comparisons of the quillon tool with the tools people know.

Each job runs our command and the peer's in turn (ours, theirs, ours, ...), so
a machine that speeds up or slows down during the run moves both alike; the
table gives the median wall time of each, the median of the pairwise ratios
(ours / theirs: below 1.0 is faster) and each side's largest peak memory.
Short jobs get more pairs than --runs (up to four times as many), since
they swing the most; the pairs column says how many a job had.
Columns of tools that are not installed are left out.

Usage: bench/process_bench.py [--tool build/release/tools/quillon]
           [--open-bench build/release/bench/open_bench]
           [--startup-bench build/release/bench/startup_bench]
           [--docs build/realworld/pdf] [--runs 9] [--work DIR] [--only TEXT] [--each]
The real-world documents are those tests/realworld/fetch.sh fetches; the
1,000-, 5,000- and 10,000-page documents are made here, with and without object
streams (qpdf). "open + page count" is the library opening a document and
counting its pages in a process of its own (open_bench --open-once), next to
pdfinfo, which prints the page count; `info` does that and lists every page,
the outline and the named destinations besides. "viewer: first page shown" is
the viewer's start, from the process's launch to its first page on screen
(startup_bench), next to the tool rendering that page to a file.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures"))
from make_fixtures import write_pdf  # noqa: E402  (the fixtures' own PDF writer)


def run_once(argv):
    """Wall seconds of one run; stdout is discarded."""
    start = time.monotonic()
    proc = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    if proc.returncode != 0:
        err = proc.stderr.decode(errors="replace").strip()
        raise RuntimeError(f"{' '.join(argv)} failed ({proc.returncode}): {err}")
    return wall


def peak_mb(argv):
    """Peak memory (MB) of one run of argv alone. A process forked from this
    script counts the script's own memory from before it replaced itself by
    the program, so the program is started by GNU time, a small process,
    which reports the peak of its child."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".kb") as report:
        subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", report.name] + argv,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        return int(report.read().split()[-1]) / 1024.0


def run_job(argvs, runs):
    """argvs: one command line (or a list of them, run one after another) per
    side. Returns per side the median seconds and the peak MB, and the median
    ratio of each side to the first peer."""
    def lines(side):
        return side if isinstance(side[0], list) else [side]

    def one(side):
        return sum(run_once(argv) for argv in lines(side))

    warm = [one(side) for side in argvs]  # warms the page cache and our data cache
    # A job of a few tens of milliseconds swings by more than the gap being
    # measured on a busy machine: short jobs get more pairs, up to four
    # times as many, for about a second and a half of our side's runs.
    runs = max(runs, min(4 * runs, int(1.5 / max(warm[0], 1e-3))))
    times = [[] for _ in argvs]
    for _ in range(runs):
        for i, side in enumerate(argvs):
            times[i].append(one(side))
    medians = [statistics.median(t) for t in times]
    ratios = [statistics.median(a / b for a, b in zip(times[0], times[i]))
              for i in range(1, len(argvs))]
    peaks = [max(peak_mb(argv) for argv in lines(side)) for side in argvs]
    each = [a / b for a, b in zip(times[0], times[1])] if len(argvs) > 1 else []
    return medians, peaks, ratios, runs, each


def page_count(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def make_pages(path, pages):
    """A document of `pages` pages, each with a line of text in one shared
    font, written plainly (classic cross-reference table)."""
    objs = ["<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [%s] /Count %d >>" % (
                " ".join("%d 0 R" % (4 + 2 * i) for i in range(pages)), pages),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for i in range(pages):
        content = "BT /F1 12 Tf 72 720 Td (Page %d) Tj ET" % (i + 1)
        objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                    "/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i))
        objs.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    write_pdf(path, [body.encode() for body in objs])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", default=os.path.join(root, "build/release/tools/quillon"))
    ap.add_argument("--open-bench", default=os.path.join(root, "build/release/bench/open_bench"))
    ap.add_argument("--startup-bench", default=os.path.join(root, "build/release/bench/startup_bench"))
    ap.add_argument("--docs", default=os.path.join(root, "build/realworld/pdf"))
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--work", default=None)
    ap.add_argument("--only", default=None, help="run only jobs whose name holds this text")
    ap.add_argument("--each", action="store_true",
                    help="after each row, every pair's ratio to the first peer, in run order")
    args = ap.parse_args()

    for needed in ("pdftoppm", "pdftotext", "pdfinfo", "qpdf", "/usr/bin/time"):
        if not shutil.which(needed):
            sys.exit(f"process_bench: {needed} is needed")
    mutool = shutil.which("mutool")
    tool = os.path.abspath(args.tool)
    work = args.work or tempfile.mkdtemp(prefix="quillon-bench-")
    os.makedirs(work, exist_ok=True)
    # The viewer's settings and runtime files go to the work folder, its
    # window to the offscreen platform unless a display is named.
    for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "runtime")):
        os.makedirs(os.path.join(work, sub), mode=0o700, exist_ok=True)
        os.environ[var] = os.path.join(work, sub)
    if not os.environ.get("DISPLAY"):
        os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

    # The real-world documents: the small reference card, the largest manual
    # below 1,000 pages and the first of 1,000 pages or more.
    docs = []
    if os.path.isdir(args.docs):
        for name in sorted(os.listdir(args.docs)):
            if not name.endswith(".pdf") or any(k in name for k in (".objstm", ".lin", ".encrypted")):
                continue
            path = os.path.join(args.docs, name)
            docs.append((page_count(path), name, path))
    docs.sort()
    small = next((d for d in docs if 2 <= d[0] <= 10), None)
    manual = max((d for d in docs if d[0] < 1000), default=None)
    big = next((d for d in docs if d[0] >= 1000), None)
    if not (small and manual and big):
        sys.exit("process_bench: the real-world documents are missing "
                 "(tests/realworld/fetch.sh, or --docs)")

    generated = []
    for pages in (1000, 5000):
        plain = os.path.join(work, f"pages{pages}.pdf")
        objstm = os.path.join(work, f"pages{pages}-objstm.pdf")
        if not os.path.exists(plain):
            raw = os.path.join(work, f"raw{pages}.pdf")
            make_pages(raw, pages)
            subprocess.run(["qpdf", "--object-streams=disable", raw, plain], check=True)
            subprocess.run(["qpdf", "--object-streams=generate", raw, objstm], check=True)
        generated += [(pages, f"{pages} pages", plain), (pages, f"{pages} pages, object streams", objstm)]

    out = os.path.join(work, "out")
    q = tool
    jobs = []  # (job, document, ours, peers: [(name, argv)])
    m = manual[2]
    mname = f"{manual[0]}-page manual"
    jobs.append(("render page 1, 72 dpi", mname, [q, "render", m, "1", "100", out + ".png"],
                 [("pdftoppm", ["pdftoppm", "-singlefile", "-png", "-r", "72", "-f", "1", "-l", "1", m, out])]
                 + ([("mutool", [mutool, "draw", "-q", "-r", "72", "-o", out + "m.png", m, "1"])] if mutool else [])))
    # A tool without page ranges draws the 50 pages in 50 processes.
    ranged = subprocess.run([q, "render", m, "1-1", "100", out + ".png"],
                            capture_output=True).returncode == 0
    fifty = ([q, "render", m, "1-50", "100", out + ".png"] if ranged else
             [[q, "render", m, str(p), "100", out + ".png"] for p in range(1, 51)])
    jobs.append(("render pages 1-50, 72 dpi" + ("" if ranged else " (a process a page)"), mname,
                 fifty,
                 [("pdftoppm", ["pdftoppm", "-png", "-r", "72", "-f", "1", "-l", "50", m, out])]
                 + ([("mutool", [mutool, "draw", "-q", "-r", "72", "-o", out + "m%d.png", m, "1-50"])] if mutool else [])))
    # Printing into a PDF file at 300 dpi (the tool renders each page at the
    # resolution printing computes and hands the bitmap to the PDF writer),
    # next to pdftoppm drawing the same pages at 300 dpi.
    jobs.append(("print pages 1-50, 300 dpi", mname,
                 [q, "print", m, out + "p.pdf", "--pages", "1-%d" % min(50, manual[0]), "--dpi", "300"],
                 [("pdftoppm", ["pdftoppm", "-r", "300", "-f", "1", "-l", "50", m, out + "r"])]))
    for label, doc in (("small", small), ("large", manual)):
        jobs.append((f"text ({label})", f"{doc[0]}-page {'card' if label == 'small' else 'manual'}",
                     [q, "text", doc[2]], [("pdftotext", ["pdftotext", doc[2], "-"])]))
    infos = [(big[0], f"{big[0]}-page manual", big[2])] + generated
    opener = os.path.abspath(args.open_bench)
    if os.access(opener, os.X_OK):
        for pages, name, path in [(manual[0], mname, m)] + infos:
            jobs.append(("open + page count", name, [opener, "--open-once", path, str(pages)],
                         [("pdfinfo", ["pdfinfo", path])]
                         + ([("mutool", [mutool, "pages", path])] if mutool else [])))
    else:
        print(f"# {opener} is not built: no open + page count rows", file=sys.stderr)
    for pages, name, path in infos:
        jobs.append(("info", name, [q, "info", path],
                     [("pdfinfo", ["pdfinfo", path])]
                     + ([("mutool", [mutool, "pages", path])] if mutool else [])))
    # The viewer's start to its first page on screen (startup_bench, built
    # with the benchmarks), next to the tool rendering that page.
    starter = os.path.abspath(args.startup_bench)
    if os.access(starter, os.X_OK):
        for pages, name, path in ((small[0], f"{small[0]}-page card", small[2]),
                                  (manual[0], mname, m), (big[0], f"{big[0]}-page manual", big[2])):
            jobs.append(("viewer: first page shown", name, [starter, path],
                         [("quillon render", [q, "render", path, "1", "100", out + "s.png"])]))
    else:
        print(f"# {starter} is not built: no viewer start rows", file=sys.stderr)
    jobs.append(("save --full", mname, [q, "save", m, out + ".pdf", "--full"],
                 [("qpdf", ["qpdf", m, out + "q.pdf"])]
                 + ([("mutool", [mutool, "clean", m, out + "m.pdf"])] if mutool else [])))

    # Watermarking every page, next to qpdf laying the same stamp over every
    # page (--overlay of a one-page document our tool watermarked): the
    # rows for 1,000, 5,000 and 10,000 pages show how the time grows.
    ten = os.path.join(work, "pages10000.pdf")
    if not os.path.exists(ten):
        raw = os.path.join(work, "raw10000.pdf")
        make_pages(raw, 10000)
        subprocess.run(["qpdf", "--object-streams=disable", raw, ten], check=True)
    one = os.path.join(work, "page1.pdf")
    stamp = os.path.join(work, "stamp.pdf")
    if not os.path.exists(stamp):
        make_pages(one, 1)
        subprocess.run([q, "watermark", one, stamp, "COPY"], check=True, stdout=subprocess.DEVNULL)
    for pages, name, path in [g for g in generated if "object streams" not in g[1]] + [
            (10000, "10000 pages", ten)]:
        jobs.append(("watermark every page", name, [q, "watermark", path, out + "w.pdf", "COPY"],
                     [("qpdf --overlay", ["qpdf", path, "--overlay", stamp, "--repeat=1", "--",
                                          out + "o.pdf"])]))

    peers = ["pdftoppm", "pdftotext", "pdfinfo", "qpdf"] + (["mutool"] if mutool else [])
    print(f"# at least {args.runs} paired runs a job (pairs: how many); median seconds, "
          "ratio = median of ours/theirs pairs, peak MB")
    header = "| job | document | pairs | quillon s | quillon MB | peer | peer s | peer MB | ratio |"
    if mutool:
        header += " mutool s | mutool MB | ratio to mutool |"
    print(header)
    print("|" + "---|" * (header.count("|") - 1))
    for job, doc, ours, peer in jobs:
        if args.only and args.only not in job:
            continue
        medians, peaks, ratios, pairs, each = run_job([ours] + [p[1] for p in peer], args.runs)
        row = (f"| {job} | {doc} | {pairs} | {medians[0]:.3f} | {peaks[0]:.1f} | {peer[0][0]} | "
               f"{medians[1]:.3f} | {peaks[1]:.1f} | {ratios[0]:.2f}x |")
        if mutool:
            row += (f" {medians[2]:.3f} | {peaks[2]:.1f} | {ratios[1]:.2f}x |" if len(peer) > 1
                    else " | | |")
        print(row, flush=True)
        if args.each:
            print("#   each pair: " + " ".join(f"{r:.2f}" for r in each), flush=True)


if __name__ == "__main__":
    main()
