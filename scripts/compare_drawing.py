#!/usr/bin/python3
"""Compares folvex_draw's pages with pdftoppm's.

For each PDF file given (one a line on standard input or as arguments) page 1
and the middle page are drawn at the resolution by both tools, turned grey,
blurred with a Gaussian of sigma 2 pixels (so a glyph edge a pixel off does not
count, a missing glyph, shading or image does) and compared by PSNR. Prints a
table (file, page, PSNR, what folvex_draw said, the documented limit the file
meets) and a summary; --csv writes the table too.

Used by scripts/compare-drawing.sh; needs python3-numpy and python3-pil.
"""
import argparse
import csv
import math
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

GOAL_DB = 28.0


def run(args, timeout):
    try:
        p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return -1, "", "timed out"


def page_count(path):
    rc, out, _ = run(["pdfinfo", path], 60)
    if rc != 0:
        return 0
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else 0


def grey(path):
    img = Image.open(path).convert("RGB")
    a = np.asarray(img, dtype=np.float64)
    return 0.299 * a[:, :, 0] + 0.587 * a[:, :, 1] + 0.114 * a[:, :, 2]


def blur(a, sigma=2.0):
    radius = int(math.ceil(3 * sigma))
    x = np.arange(-radius, radius + 1, dtype=np.float64)
    k = np.exp(-(x * x) / (2 * sigma * sigma))
    k /= k.sum()
    for axis in (0, 1):
        pad = [(0, 0), (0, 0)]
        pad[axis] = (radius, radius)
        p = np.pad(a, pad, mode="edge")
        out = np.zeros_like(a)
        n = a.shape[axis]
        for i, w in enumerate(k):
            out += w * (p[i:i + n, :] if axis == 0 else p[:, i:i + n])
        a = out
    return a


def psnr(a, b):
    mse = float(np.mean((a - b) ** 2))
    return 99.0 if mse <= 1e-10 else 10 * math.log10(255.0 * 255.0 / mse)


def transparency(path, tmp):
    """What of transparency the file uses (its objects uncompressed): soft
    masks, constant alpha below 1, blend modes other than Normal."""
    plain = os.path.join(tmp, "plain.pdf")
    rc, _, _ = run(["qpdf", "--qdf", "--object-streams=disable", "--decode-level=generalized", path, plain], 300)
    if rc not in (0, 3):
        return ""
    with open(plain, "rb") as f:
        text = f.read().decode("latin-1")
    os.remove(plain)
    found = []
    if re.search(r"/SMask\s*(\d+\s+\d+\s+R|<<)", text):
        found.append("soft mask")
    if re.search(r"/(CA|ca)\s+0?\.\d+", text) or re.search(r"/(CA|ca)\s+0(?![.\d])", text):
        found.append("alpha")
    if re.search(r"/BM\s*/(?!Normal|Compatible)\w+", text):
        found.append("blend mode")
    return ", ".join(found)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True, help="folvex_draw")
    ap.add_argument("--dpi", type=int, default=100)
    ap.add_argument("--csv", help="write the table here too")
    ap.add_argument("--keep", help="keep the page images in this folder")
    ap.add_argument("files", nargs="*")
    a = ap.parse_args()
    files = a.files or [l.strip() for l in sys.stdin if l.strip()]
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for path in files:
            n = page_count(path)
            if n == 0:
                rows.append([path, 0, "", "pdfinfo cannot read it", "", ""])
                continue
            limit = transparency(path, tmp)
            pages = sorted({1, (n + 1) // 2})
            for page in pages:
                ours = os.path.join(tmp, "ours.ppm")
                ref = os.path.join(tmp, "ref")
                for f in (ours, ref + ".ppm"):
                    if os.path.exists(f):
                        os.remove(f)
                rc, _, err = run([a.tool, "-r", str(a.dpi), "-p", str(page), path, ours], 300)
                said = "" if rc == 0 else ("exit %d: %s" % (rc, err.strip().replace("\n", "; ")))
                run(["pdftoppm", "-cropbox", "-r", str(a.dpi), "-f", str(page), "-l", str(page), "-singlefile",
                     path, ref], 300)
                if not os.path.exists(ours) or not os.path.exists(ref + ".ppm"):
                    rows.append([path, page, "", said or "no image", limit, ""])
                    continue
                ga, gb = grey(ours), grey(ref + ".ppm")
                if ga.shape != gb.shape:
                    rows.append([path, page, "", "size %s against %s" % (ga.shape, gb.shape), limit, ""])
                    continue
                value = psnr(blur(ga), blur(gb))
                if a.keep:
                    os.makedirs(a.keep, exist_ok=True)
                    stem = re.sub(r"[^A-Za-z0-9]+", "_", path.strip("/"))[-80:] + "-p%d" % page
                    Image.open(ours).save(os.path.join(a.keep, stem + "-ours.png"))
                    Image.open(ref + ".ppm").save(os.path.join(a.keep, stem + "-ref.png"))
                jpx = "-2011" in said
                rows.append([path, page, "%.2f" % value, said, ("JPEG 2000" if jpx else limit), "%d" % n])
    if a.csv:
        with open(a.csv, "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["file", "page", "psnr", "folvex_draw", "documented limit", "pages"])
            w.writerows(rows)
    print("%-70s %5s %7s  %s" % ("file", "page", "PSNR", "notes"))
    for r in rows:
        notes = "; ".join(x for x in (r[3], ("limit: " + r[4]) if r[4] else "") if x)
        print("%-70s %5s %7s  %s" % (r[0][-70:], r[1], r[2] or "-", notes))
    scored = [r for r in rows if r[2]]
    failed = [r for r in rows if not r[2]]
    outside = [r for r in rows if not r[4]]
    good_outside = [r for r in outside if r[2] and float(r[2]) >= GOAL_DB]
    print()
    print("files: %d, pages: %d, compared: %d, not compared: %d" % (len(files), len(rows), len(scored), len(failed)))
    if scored:
        values = sorted(float(r[2]) for r in scored)
        print("PSNR: median %.2f dB, min %.2f dB, pages >= %.0f dB: %d of %d" %
              (values[len(values) // 2], values[0], GOAL_DB, sum(v >= GOAL_DB for v in values), len(values)))
    if outside:
        print("outside the documented limits: %d of %d pages reach %.0f dB (%.1f %%)" %
              (len(good_outside), len(outside), GOAL_DB, 100.0 * len(good_outside) / len(outside)))
    worst = sorted(scored, key=lambda r: float(r[2]))[:10]
    print()
    print("worst ten:")
    for r in worst:
        print("  %7s  %s page %s %s" % (r[2], r[0], r[1], ("(" + r[4] + ")") if r[4] else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
