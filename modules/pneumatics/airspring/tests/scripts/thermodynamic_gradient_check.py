#!/usr/bin/env python3
"""The block on the ThermodynamicSpringModel sample's air spring, given an
effective-area gradient dAe = 0.05 m2/m, run by zqrun with
--pneumatics=each, against the air spring's equations integrated here on
their own (scipy):

    m h'' = (pb - 101325) (Ae + dAe dh) - Cl h' - m g,        dh = h - H0,
    pb'   = n (R T0 (pb/P0)^e m' - pb (Ae + dAe dh) h') / Vb(h),
    pt'   = -n R T0 (pt/P0)^e m' / Vt,                          e = (n - 1)/n,
    Vb(h) = Vb0 + Ae dh,
    m'    = Ap s sqrt((pb + pt) |pt - pb| / (Kt R T0)),  s = sign(pt - pb),

from rest at H0 with both pressures P0 (m' flows from the tank into the
bellow; h' is the rate of the height, negative in compression).

MODE "sealed" (the sample's pipe, Kt 1e24: no air passes): at every output
point the height within 2e-5 m and the bellow's pressure within 1e-4 of the
integrated ones (the pressure within 1e-9 of the sealed bellow's pb(h) below
at the printed height); the swing's period within 2e-4 of the integrated one
and of
2 pi sqrt(m / k), k = n pe A^2 / Vb - (pe - 101325) dAe at the rest height he
where (pe - 101325) A = m g, pe = pb(he) the sealed bellow's
    pb(h) = P0 (Vb0/Vb)^n exp(-n dAe (dh/Ae - Vb0/Ae^2 ln(Vb/Vb0)))
(the swing is 5 mm deep: its own nonlinearity is 1e-4); the centre of the
swing within 0.05 mm of he.
MODE "joined" (a pipe of diameter 5 mm and Kt 2: the tank's air follows
the bellow's a little late, and the flow damps the swing): the height within
2e-5 m and both pressures within 2e-5 of the integrated at every output
point.
MODE "damped" (a 3000 kg block, sealed, Cl = 2e4 N s/m): it comes to rest at
the sealed bellow's he within 1e-6 m (the sag is 60 mm; without the gradient
in the pressure rate it would rest 1.9 mm higher), and its force carries the
weight (1e-6).

Usage: thermodynamic_gradient_check.py ZQRUN SAMPLE_DIR WORK_DIR MODE
"""
import math
import os
import re
import shutil
import subprocess
import sys

import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import brentq

PATM = 101325.0
RT0 = 84151.0527
G = 9.81
n, Ae, dAe, P0, Vb0, Vt, H0, Lp, D = 1.4, 0.05, 0.05, 501325.0, 0.0125, 0.025, 0.25, 1.0, 0.05
zqrun, sample, work, mode = sys.argv[1:5]
mass, Kt, Cl, tend = 2100.0, 1e24, 0.0, 3.0
if mode == "joined":
    Kt, D, tend = 2.0, 0.005, 3.0
elif mode == "damped":
    mass, Cl, tend = 3000.0, 2e4, 6.0
elif mode != "sealed":
    sys.exit("unknown mode " + mode)
Ap = math.pi / 4 * D * D

# The model, copied and edited.
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
model = os.path.join(work, "ThermodynamicSpringModel")
shutil.copytree(sample, model)
dat = os.path.join(model, "input.dat")
icf = os.path.join(model, "ThermodynamicSpringModel.icf")


def edit(path, pairs):
    text = open(path).read()
    for old, new in pairs:
        if old not in text:
            sys.exit("%s: %r not found" % (path, old))
        text = text.replace(old, new)
    open(path, "w").write(text)


edit(dat, [("asmeffectiveareagradient=0;", "asmeffectiveareagradient=%r;" % dAe),
           ("cnst=(m# 2100#", "cnst=(m# %r#" % mass), ("cnst=(Kt# 1e24#", "cnst=(Kt# %r#" % Kt),
           ("cnst=(Cl# 0#", "cnst=(Cl# %r#" % Cl), ("cnst=(D# 0.05#", "cnst=(D# %r#" % D)])
edit(icf, [("tout    =  3.00000000000000E+0000;", "tout    =  %r;" % tend)])
run = subprocess.run([zqrun, "/b", "--pneumatics=each", model], capture_output=True, text=True)
if run.returncode != 0:
    sys.exit(run.stdout + run.stderr + "\nzqrun failed")


def value(line, name):
    m = re.search(re.escape(name) + r" ([^ ,]+)", line)
    return float(m.group(1))


T, H, PB, PT, F = [], [], [], [], []
t = None
for line in run.stdout.splitlines():
    m = re.match(r"  pneumatics at (t = )?([^:]+):", line)
    if m:
        # "at the end": the last output point again.
        t = float(m.group(2)) if m.group(1) else None
    elif line.startswith("    air spring ") and t is not None:
        T.append(t)
        H.append(value(line, "height"))
        PB.append(value(line, ", pressure"))
        PT.append(value(line, "tank pressure"))
        F.append(value(line, "force"))
T, H, PB, PT, F = map(np.array, (T, H, PB, PT, F))
failures = []
if len(T) < 1000 or T[-1] < tend - 1e-6:
    sys.exit("only %d output points, up to t = %s" % (len(T), T[-1] if len(T) else "-"))


def area(h):
    return Ae + dAe * (h - H0)


def flow(pb, pt):
    s = np.sign(pt - pb)
    return Ap * s * math.sqrt(max(pb + pt, 0.0) * abs(pt - pb) / (Kt * RT0))


def rates(_, y):
    h, v, pb, pt = y
    e = (n - 1) / n
    mdot = flow(pb, pt)
    Vb = Vb0 + Ae * (h - H0)
    return [v, ((pb - PATM) * area(h) - Cl * v - mass * G) / mass,
            n * (RT0 * (pb / P0) ** e * mdot - pb * area(h) * v) / Vb,
            -n * RT0 * (pt / P0) ** e * mdot / Vt]


ref = solve_ivp(rates, (0.0, tend), [H0, 0.0, P0, P0], method="LSODA", t_eval=T, rtol=1e-11, atol=[1e-13, 1e-12, 1e-5, 1e-5])
if not ref.success:
    sys.exit("the reference integration failed: " + ref.message)
Href, PBref, PTref = ref.y[0], ref.y[2], ref.y[3]


# The sealed bellow's pressure at h, and its rest height under the block.
def sealed_pressure(h):
    dh = h - H0
    Vb = Vb0 + Ae * dh
    return P0 * (Vb0 / Vb) ** n * math.exp(-n * dAe * (dh / Ae - Vb0 / Ae ** 2 * math.log(Vb / Vb0)))


he = brentq(lambda h: (sealed_pressure(h) - PATM) * area(h) - mass * G, H0 - 0.2, H0 + 0.1, xtol=1e-14)
pe = sealed_pressure(he)
# The same pressure integrated along the height (d ln pb / dh = -n A / Vb),
# a check on the closed form.
pint = solve_ivp(lambda h, p: [-n * p[0] * area(h) / (Vb0 + Ae * (h - H0))], (H0, he), [P0], rtol=1e-12, atol=1e-6)
if abs(pint.y[0][-1] / pe - 1) > 1e-9:
    failures.append("sealed pressure %.10g against its integral %.10g" % (pe, pint.y[0][-1]))


def crossings(t, x, mid):
    c = []
    for i in range(1, len(x)):
        a, b = x[i - 1] - mid, x[i] - mid
        if a < 0 <= b:
            c.append(t[i - 1] + (t[i] - t[i - 1]) * (-a) / (b - a))
    return c


def period(t, x):
    lo, hi = x[t > 0.2].min(), x[t > 0.2].max()
    c = crossings(t, x, (lo + hi) / 2)
    if len(c) < 3:
        return float("nan"), (lo + hi) / 2
    return (c[-1] - c[0]) / (len(c) - 1), (lo + hi) / 2


dh_max = np.abs(H - Href).max()
dp_max = np.abs(PB / PBref - 1).max()
dt_max = np.abs(PT / PTref - 1).max()
print("%s: %d points; height off the integrated by %.2e m at most, bellow pressure %.2e, tank pressure %.2e"
      % (mode, len(T), dh_max, dp_max, dt_max))
if mode in ("sealed", "joined"):
    tol_h, tol_p = (2e-5, 1e-4) if mode == "sealed" else (2e-5, 2e-5)
    if dh_max > tol_h:
        failures.append("height off by %.3g m" % dh_max)
    if dp_max > tol_p or dt_max > tol_p:
        failures.append("pressures off by %.3g, %.3g" % (dp_max, dt_max))
    if mode == "sealed":
        law = max(abs(pb / sealed_pressure(h) - 1) for h, pb in zip(H, PB))
        print("sealed: bellow pressure off the sealed law at the printed height by %.2e at most" % law)
        if law > 1e-9:
            failures.append("bellow pressure off the sealed law by %.3g" % law)
        Tp, mid = period(T, H)
        Tr, midr = period(T, Href)
        print("sealed: period %.7f s against the integrated %.7f s (%.2e)" % (Tp, Tr, Tp / Tr - 1))
        if not abs(Tp / Tr - 1) < 2e-4:
            failures.append("period %.7g against %.7g" % (Tp, Tr))
        Vb = Vb0 + Ae * (he - H0)
        k = n * pe * area(he) ** 2 / Vb - (pe - PATM) * dAe
        Tk = 2 * math.pi * math.sqrt(mass / k)
        print("sealed: rest height %.7f m, pressure %.3f Pa; small swings' period %.7f s (%.2e); centre %.7f m"
              % (he, pe, Tk, Tp / Tk - 1, mid))
        if not abs(Tp / Tk - 1) < 2e-4:
            failures.append("period %.7g against the rest stiffness's %.7g" % (Tp, Tk))
        if abs(mid - he) > 5e-5:
            failures.append("centre %.7g against %.7g" % (mid, he))
else:
    print("damped: rest at %.7f m against %.7f m (sag %.4f m), pressure %.3f Pa against %.3f Pa, force %.3f N against %.3f N"
          % (H[-1], he, H0 - he, PB[-1], pe, F[-1], mass * G))
    if abs(H[-1] - he) > 1e-6:
        failures.append("rest height %.8g against %.8g" % (H[-1], he))
    if abs(F[-1] / (mass * G) - 1) > 1e-6 or abs(PB[-1] / pe - 1) > 1e-6:
        failures.append("rest force %.8g, pressure %.8g" % (F[-1], PB[-1]))
# The force the program prints is the law's at its printed state.
df = np.abs(F - (PB - PATM) * area(H)).max()
if df > 1e-9 * np.abs(F).max():
    failures.append("force off its pressure by %.3g N" % df)
for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
