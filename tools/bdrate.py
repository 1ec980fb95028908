#!/usr/bin/env python3
"""Bjontegaard delta rate of a test curve against an anchor curve.

Each curve is a list of (rate, PSNR) points, one per QP (usually four). The log of the
rate is interpolated over PSNR by a shape-preserving piecewise cubic (Fritsch-Carlson
monotone Hermite, as MATLAB's and SciPy's pchip) and integrated over the PSNR range both
curves cover; the result is the mean rate difference in per cent (negative: the test
needs fewer bits for the same quality).

    tools/bdrate.py --anchor R:P R:P R:P R:P --test R:P R:P R:P R:P

Rates may be in any unit as long as both curves use the same one. Plain Python (no
numpy), so that it runs with any python3; importable as a module (bd_rate).
"""

import argparse
import math
import sys


class BdRateError(ValueError):
    pass


def _pchip_slopes(xs, ys):
    n = len(xs)
    h = [xs[k + 1] - xs[k] for k in range(n - 1)]
    delta = [(ys[k + 1] - ys[k]) / h[k] for k in range(n - 1)]
    if n == 2:
        return [delta[0], delta[0]]
    d = [0.0] * n
    for k in range(1, n - 1):
        if delta[k - 1] * delta[k] > 0:
            w1 = 2 * h[k] + h[k - 1]
            w2 = h[k] + 2 * h[k - 1]
            d[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k])

    def end_slope(h0, h1, d0, d1):
        s = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
        if s * d0 <= 0:
            return 0.0
        if d0 * d1 < 0 and abs(s) > 3 * abs(d0):
            return 3 * d0
        return s

    d[0] = end_slope(h[0], h[1], delta[0], delta[1])
    d[-1] = end_slope(h[-1], h[-2], delta[-1], delta[-2])
    return d


def _hermite(x0, x1, y0, y1, d0, d1, x):
    h = x1 - x0
    t = (x - x0) / h
    return ((2 * t ** 3 - 3 * t ** 2 + 1) * y0 + (t ** 3 - 2 * t ** 2 + t) * h * d0 +
            (-2 * t ** 3 + 3 * t ** 2) * y1 + (t ** 3 - t ** 2) * h * d1)


def _integral(xs, ys, lo, hi):
    """Integral of the pchip interpolant of (xs, ys) over [lo, hi] within [xs[0], xs[-1]]."""
    d = _pchip_slopes(xs, ys)
    total = 0.0
    for k in range(len(xs) - 1):
        a = max(lo, xs[k])
        b = min(hi, xs[k + 1])
        if b <= a:
            continue
        f = lambda x: _hermite(xs[k], xs[k + 1], ys[k], ys[k + 1], d[k], d[k + 1], x)
        # Simpson's rule is exact for a cubic.
        total += (b - a) / 6 * (f(a) + 4 * f((a + b) / 2) + f(b))
    return total


def _curve(points, name):
    if len(points) < 2:
        raise BdRateError("the %s curve needs at least 2 points, it has %d" % (name, len(points)))
    pts = sorted(points, key=lambda p: p[1])
    for rate, psnr in pts:
        if not rate > 0:
            raise BdRateError("the %s curve has a rate of %g; rates must be positive" % (name, rate))
    for (r0, p0), (r1, p1) in zip(pts, pts[1:]):
        if p1 <= p0:
            raise BdRateError("the %s curve has two points at PSNR %g" % (name, p0))
    return [p for _, p in pts], [math.log(r) for r, _ in pts]


def bd_rate(anchor, test):
    """Mean rate difference of test against anchor in per cent; each a list of (rate, PSNR)."""
    xa, ya = _curve(anchor, "anchor")
    xt, yt = _curve(test, "test")
    lo = max(xa[0], xt[0])
    hi = min(xa[-1], xt[-1])
    if hi <= lo:
        raise BdRateError("the PSNR ranges of the curves do not overlap (anchor %g..%g, test %g..%g)" %
                          (xa[0], xa[-1], xt[0], xt[-1]))
    mean_diff = (_integral(xt, yt, lo, hi) - _integral(xa, ya, lo, hi)) / (hi - lo)
    return (math.exp(mean_diff) - 1) * 100


def _point(text):
    try:
        rate, psnr = text.split(":")
        return float(rate), float(psnr)
    except ValueError:
        raise argparse.ArgumentTypeError("a point is RATE:PSNR, not %r" % text)


def main(argv):
    parser = argparse.ArgumentParser(description="Bjontegaard delta rate (piecewise cubic) in per cent.")
    parser.add_argument("--anchor", nargs="+", type=_point, required=True, metavar="RATE:PSNR")
    parser.add_argument("--test", nargs="+", type=_point, required=True, metavar="RATE:PSNR")
    args = parser.parse_args(argv)
    try:
        print("%.2f" % bd_rate(args.anchor, args.test))
    except BdRateError as e:
        sys.stderr.write("bdrate.py: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
