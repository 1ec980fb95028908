#!/usr/bin/python3
"""Bjontegaard delta rate of a test against an anchor, from VexEncoder logs.

    bdrate.py ANCHOR_LOG... -- TEST_LOG...
Each log is one VexEncoder run (standard output) at one QP; the rate and PSNR come from its
SUMMARY line (bit rate in kbit/s, Y, U, V and YUV PSNR). Prints the BD-rate of Y and of the
YUV PSNR in percent: negative means the test needs fewer bits for the same quality. The
fit is the usual one: log10(rate) as a cubic polynomial of PSNR, integrated over the PSNR
range both curves cover.
"""
import re
import sys

import numpy as np


def summary(path):
    text = open(path).read()
    m = re.search(r"SUMMARY -+\s*\n\s*Total Frames.*\n\s*(\d+)\s+a\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+"
                  r"([\d.]+)", text)
    if not m:
        sys.exit(f"No SUMMARY line in \"{path}\"")
    frames, rate, y, u, v, yuv = m.groups()
    return float(rate), float(y), float(yuv)


def bd_rate(anchor, test):
    """anchor, test: lists of (rate, psnr) with at least 4 points each."""
    ra, pa = np.log10([r for r, _ in anchor]), np.array([p for _, p in anchor])
    rt, pt = np.log10([r for r, _ in test]), np.array([p for _, p in test])
    fa, ft = np.polyfit(pa, ra, 3), np.polyfit(pt, rt, 3)
    lo, hi = max(pa.min(), pt.min()), min(pa.max(), pt.max())
    if hi <= lo:
        return float("nan")
    ia, it = np.polyint(fa), np.polyint(ft)
    avg_a = (np.polyval(ia, hi) - np.polyval(ia, lo)) / (hi - lo)
    avg_t = (np.polyval(it, hi) - np.polyval(it, lo)) / (hi - lo)
    return (10 ** (avg_t - avg_a) - 1) * 100


def main():
    if "--" not in sys.argv:
        sys.exit("Usage: bdrate.py ANCHOR_LOG... -- TEST_LOG...")
    cut = sys.argv.index("--")
    anchor = [summary(p) for p in sys.argv[1:cut]]
    test = [summary(p) for p in sys.argv[cut + 1:]]
    if len(anchor) < 4 or len(test) < 4:
        sys.exit("Need at least 4 runs (QPs) on each side")
    for name, idx in (("Y", 1), ("YUV", 2)):
        print(f"BD-rate {name}: {bd_rate([(r[0], r[idx]) for r in anchor], [(r[0], r[idx]) for r in test]):+.2f} %")
    for (ra, ya, _), (rt, yt, _) in zip(anchor, test):
        print(f"  anchor {ra:10.3f} kbps {ya:7.3f} dB   test {rt:10.3f} kbps {yt:7.3f} dB")


if __name__ == "__main__":
    main()
