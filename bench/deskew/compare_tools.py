#!/usr/bin/env python3
"""compare_tools.py: a page deskewed file to file by a fresh process, dorvane-host against the
field's usual tool (lept_deskew, Leptonica's pixFindSkewAndDeskew), both run the same way in the
same run: every page of a folder once per round, the tools alternating, and the median wall time
of each page over the rounds; then the medians by kind of page and over all pages.

    compare_tools.py --pages DIR --host PATH --lept PATH [--before PATH] [--rounds N] [--out DIR]

DIR holds the pages (bench_deskew_pages --dir DIR makes its set there). dorvane-host is called
as a script over a folder would call it: SRC DST 12 1 1 (edges and crop), DST in the source's
format. --before adds the column of another dorvane-host (an older build) in the same run."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd):
    t = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t, r.returncode


def kind(name):
    base = os.path.splitext(name)[0]
    for size in ("a5-150", "a4", "letter", "small", "s620"):
        if base.endswith("-" + size):
            return base[: -len(size) - 1], size
    return base, "other"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pages", required=True)
    ap.add_argument("--host", required=True)
    ap.add_argument("--lept", required=True)
    ap.add_argument("--before")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--out")
    a = ap.parse_args()
    out = a.out or tempfile.mkdtemp(prefix="compare-tools-")
    # bench_deskew_pages leaves its outputs beside the pages as out-NAME: those are not pages.
    pages = sorted(f for f in os.listdir(a.pages)
                   if os.path.splitext(f)[1].lower() in (".png", ".tif", ".tiff", ".jpg", ".jpeg") and not f.startswith("out-"))
    tools = (["before"] if a.before else []) + ["ours", "lept"]
    times = {p: {t: [] for t in tools} for p in pages}
    for r in range(a.rounds):
        for p in pages:
            src = os.path.join(a.pages, p)
            ext = os.path.splitext(p)[1]
            order = [("ours", [a.host, src, os.path.join(out, "ours" + ext), "12", "1", "1"]),
                     ("lept", [a.lept, src, os.path.join(out, "lept" + ext)])]
            if a.before:
                order.insert(0, ("before", [a.before, src, os.path.join(out, "before" + ext), "12", "1", "1"]))
            if r % 2:
                order.reverse()
            for tool, cmd in order:
                t, rc = run(cmd)
                if rc != 0:
                    print(f"{tool} failed on {p} (exit {rc})", file=sys.stderr)
                times[p][tool].append(t)
    med = {p: {k: statistics.median(v) * 1000 for k, v in d.items()} for p, d in times.items()}
    head = "".join(f"{t + ' ms':>10}" for t in tools)
    print(f"{'page':22}{head} {'ours/lept':>9}")
    for p in pages:
        cols = "".join(f"{med[p][t]:10.1f}" for t in tools)
        print(f"{p:22}{cols} {med[p]['ours'] / med[p]['lept']:9.2f}")
    groups = {}
    for p in pages:
        tag, size = kind(p)
        groups.setdefault(tag, []).append(p)
        groups.setdefault("size " + size, []).append(p)
    print()
    print(f"{'kind (median of pages)':22}{head} {'ours/lept':>9}")
    for g in sorted(groups) + ["all"]:
        ps = pages if g == "all" else groups[g]
        m = {t: statistics.median(med[p][t] for p in ps) for t in tools}
        cols = "".join(f"{m[t]:10.1f}" for t in tools)
        print(f"{g:22}{cols} {m['ours'] / m['lept']:9.2f}")


if __name__ == "__main__":
    main()
