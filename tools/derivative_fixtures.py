#!/usr/bin/env python3
"""Writes expr/tests/data/derivatives.txt: derivatives of expression texts
at given points, computed by a computer-algebra system (SymPy). Run once when
the table of cases changes; the tests read only the table.

Each line: expression;variable;x;y;z;value (value with 17 significant digits).
"""
import sympy as sp

x, y, z = sp.symbols("x y z", real=True)

CASES = [
    ("x*y", "x", (0.7, -1.3, 2.0)),
    ("x/y", "y", (0.7, -1.3, 2.0)),
    ("y/x", "x", (0.7, -1.3, 2.0)),
    ("3*x^2-2*x+5", "x", (1.25, 0, 0)),
    ("(x+1)*(x-2)*(y+x)", "x", (0.4, 2.5, 0)),
    ("x^3", "x", (-1.7, 0, 0)),
    ("x^2.5", "x", (1.9, 0, 0)),
    ("(x+y)^2", "x", (0.3, 0.9, 0)),
    ("(2*x+y)^3", "x", (0.3, -0.9, 0)),
    ("x^y", "y", (1.8, 0.6, 0)),
    ("x^y", "x", (1.8, 0.6, 0)),
    ("2^x", "x", (0.35, 0, 0)),
    ("(x^2+1)^(y*x)", "x", (0.8, 1.4, 0)),
    ("sin(2*x)", "x", (0.4, 0, 0)),
    ("cos(x*y)*exp(-x)", "x", (0.9, 1.7, 0)),
    ("sqrt(x^2+y^2)", "x", (0.6, 0.8, 0)),
    ("ln(1+x^2)/x", "x", (1.3, 0, 0)),
    ("sqr(sin(x))+sqr(cos(x))", "x", (0.77, 0, 0)),
    ("exp(sin(x))*ln(x)", "x", (2.1, 0, 0)),
    ("arctan(x^2)", "x", (0.8, 0, 0)),
    ("arctan(3*x-1)", "x", (-0.4, 0, 0)),
    ("arcsin(x/2)", "x", (0.9, 0, 0)),
    ("arcsin(x*y)", "y", (0.5, 0.6, 0)),
    ("arccos(x^2)", "x", (0.45, 0, 0)),
    ("arccos(1-x)", "x", (0.3, 0, 0)),
    ("arctan2(y, x)", "x", (-0.6, 0.8, 0)),
    ("arctan2(sin(x), 2*cos(x))", "x", (2.4, 0, 0)),
    ("arctan2(x^2, x+y)", "x", (0.7, -1.5, 0)),
    ("abs(x-y)*z", "x", (0.2, 1.1, 3.0)),
    ("x*y*z-(x+z)/(y-x)", "z", (0.5, 1.5, -0.7)),
    ("1/(1+exp(-x*y))", "x", (0.25, 2.0, 0)),
    ("sqrt(x)*sqrt(x)", "x", (2.3, 0, 0)),
    ("-(x-y)^2/(2*z)", "z", (1.0, 0.3, 0.9)),
    ("exp(x)^2", "x", (0.45, 0, 0)),
]


def to_sympy(text):
    t = text.replace("^", "**")
    env = {
        "x": x, "y": y, "z": z,
        "sin": sp.sin, "cos": sp.cos, "exp": sp.exp, "ln": sp.log, "sqrt": sp.sqrt,
        "sqr": lambda a: a**2, "abs": sp.Abs, "arctan": sp.atan, "arcsin": sp.asin,
        "arccos": sp.acos, "arctan2": sp.atan2, "power": lambda a, b: a**b,
    }
    return eval(t, {"__builtins__": {}}, env)


def main():
    lines = []
    for text, var, (xv, yv, zv) in CASES:
        d = sp.diff(to_sympy(text), {"x": x, "y": y, "z": z}[var])
        value = sp.N(d.subs({x: xv, y: yv, z: zv}), 30)
        lines.append("%s;%s;%r;%r;%r;%s" % (text, var, xv, yv, zv, format(float(value), ".17g")))
    with open("expr/tests/data/derivatives.txt", "w") as f:
        f.write("# expression;variable;x;y;z;derivative (SymPy)\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
