#!/usr/bin/env python3
"""Reference values of the filter kernel, computed with numpy and scipy.

  filter_refs.py --write FILE   writes the fixture the kernel tests read
  filter_refs.py --check FILE   recomputes it and compares with FILE

Inputs are float32 records written with nine significant digits, so that
the tests read exactly the samples used here.
"""
import math
import sys

import numpy as np
from scipy import ndimage, signal


def f32(values):
    return np.asarray(values, dtype=np.float32)


def butterworth_sections(order, dt, fc):
    # The low-pass cascade: floor(order/2) second-order all-pole sections,
    # one first-order section for an odd order, one shared gain.
    w = math.sin(math.pi * fc * dt)
    p, q, e = [], [], 1.0
    for i in range(1, order // 2 + 1):
        s = math.sin((i - 1) * math.pi / order + math.pi / (2 * order))
        a = w * s
        m = 1 - w * w
        t = (-m + math.sqrt(m * m + 4 * a * a)) / 2
        S = (math.sqrt(t + 1) + math.sqrt(t)) ** 2
        A = 2 * (2 * a * a / t - 1) / S
        B = -1 / S ** 2
        p.append(-A)
        q.append(1 / S ** 2)
        e *= 1 - A - B
    if order % 2:
        l = 2 * w * w - 2 * w * math.sqrt(w * w + 1) + 1
        p.append(-l)
        q.append(0.0)
        e *= 1 - l
    return p, q, e ** (1.0 / len(p))


def cascade(x, p, q, gain):
    # Every section starts from the record's first sample as its two past
    # outputs and feeds the next.
    y = np.asarray(x, dtype=np.float64)
    x0 = float(x[0])
    for pj, qj in zip(p, q):
        b, a = [gain], [1.0, pj, qj]
        zi = signal.lfiltic(b, a, [x0, x0])
        y, _ = signal.lfilter(b, a, y, zi=zi)
    return y


def build():
    out = []
    rng = np.random.default_rng(20261214)

    def put(name, values):
        values = list(values)
        out.append("%s %d" % (name, len(values)))
        out.extend("%.17g" % v if not isinstance(v, tuple) else "%.17g %.17g" % v for v in values)

    # Transform of a record of 1000 samples, filled with the mean to 1024.
    x = f32(3 + rng.normal(size=1000) + np.sin(np.arange(1000) * 0.05))
    put("fft_input", [float(v) for v in x])
    s = np.float32(0)
    for v in x:
        s = np.float32(s + v)
    mean = float(s) / len(x)
    padded = np.concatenate([x.astype(np.float64), np.full(24, mean)])
    spec = np.fft.fft(padded)
    put("fft_spectrum", [(float(c.real), float(c.imag)) for c in spec])

    # Butterworth cascades: coefficients, the cascade over a noisy record,
    # and the amplitude response at 0, fc/2, fc and 2 fc.
    record = f32(np.sin(np.arange(400) * 0.07) + 0.3 * rng.normal(size=400) + 1.5)
    put("bw_input", [float(v) for v in record])
    for order, dt, fc in [(1, 0.001, 40.0), (2, 0.001, 50.0), (5, 0.001, 20.0), (8, 0.01, 3.0)]:
        p, q, gain = butterworth_sections(order, dt, fc)
        tag = "bw_%d" % order
        out.append("%s_case %.17g %.17g" % (tag, dt, fc))
        put(tag + "_p", p)
        put(tag + "_q", q)
        put(tag + "_gain", [gain])
        put(tag + "_output", cascade(record, p, q, gain))
        sos = np.array([[gain, 0, 0, 1, pj, qj] for pj, qj in zip(p, q)])
        freqs = [1e-9, 0.5 * fc, fc, 2 * fc]
        _, h = signal.sosfreqz(sos, worN=freqs, fs=1 / dt)
        put(tag + "_response", [float(abs(v)) for v in h])

    # Centred moving average over 7 samples.
    ma = f32(rng.normal(size=200) + np.linspace(0, 4, 200))
    put("ma_input", [float(v) for v in ma])
    put("ma_output", ndimage.uniform_filter1d(ma.astype(np.float64), size=7, mode="nearest"))
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("--write", "--check"):
        sys.exit(__doc__)
    text = build()
    if sys.argv[1] == "--write":
        with open(sys.argv[2], "w") as f:
            f.write(text)
        return
    with open(sys.argv[2]) as f:
        stored = f.read()
    a, b = stored.split(), text.split()
    if len(a) != len(b):
        sys.exit("the fixture has %d fields, the references %d" % (len(a), len(b)))
    for s, t in zip(a, b):
        if s == t:
            continue
        try:
            u, v = float(s), float(t)
        except ValueError:
            sys.exit("field %r differs from %r" % (s, t))
        if abs(u - v) > 1e-12 * max(1.0, abs(v)):
            sys.exit("value %s differs from the reference %s" % (s, t))


if __name__ == "__main__":
    main()
