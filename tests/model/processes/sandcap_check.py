"""Sand transport capacities computed independently in 8-byte reals.

usage: sandcap_check.py < CASES
  Each line: "formula U h n d35 d50 d90 s nu g [d1 d2 ...]" -- formula AW, VR or BR, the speed
  (m/s), depth (m), Manning coefficient, d35, d50, d90 (mm), specific gravity, viscosity (m2/s),
  gravity, and the class diameters (mm) when there are several classes.
Prints per line: the total capacity, the shear velocity and the class capacities scaled to the
total, or "stop N" for the van Rijn grain-size stops. Porosity 0.4 caps every capacity: the
total, each class before the classes are summed, and each scaled class.
"""
import math
import sys


def dimensionless(d, s, g, nu):
    return d * ((s - 1.0) * g) ** (1.0 / 3.0) / nu ** (2.0 / 3.0)


def ackers_white(U, h, n, d, s, g, nu):
    ustar = math.sqrt(g) * n * U / h ** (1.0 / 6.0)
    D = dimensionless(d, s, g, nu)
    if D > 60.0:
        nn, m, A, C = 0.0, 1.5, 0.17, 0.025
    else:
        lg = math.log10(D)
        nn = 1.0 - 0.56 * lg
        m = 9.66 / D + 1.34
        A = 0.23 / math.sqrt(D) + 0.14
        C = 10.0 ** ((2.86 - lg) * lg - 3.53)
    if ustar == 0.0:
        return 0.0, ustar
    # The mobility number: shear velocity and the mean speed on the rough-bed log law.
    fgr = ustar ** nn * (U / (math.sqrt(32.0) * math.log10(10.0 * h / d))) ** (1.0 - nn) / math.sqrt(g * d * (s - 1.0))
    ggr = C * max(0.0, fgr / A - 1.0) ** m
    return d * s * ggr / h * (U / ustar) ** nn, ustar


class Stop(Exception):
    pass


def van_rijn(U, h, n, d, d50, d90, s, g, nu):
    ustar = math.sqrt(g) * n * U / h ** (1.0 / 6.0)
    D = dimensionless(d, s, g, nu)
    if D <= 1.0:
        raise Stop(110)
    if D <= 4.0:
        theta = 0.24 / D
    elif D <= 10.0:
        theta = 0.14 * D ** -0.64
    elif D <= 20.0:
        theta = 0.04 * D ** -0.1
    elif D <= 150.0:
        theta = 0.013 * D ** 0.29
    else:
        theta = 0.055
    if d50 < 1e-4:
        raise Stop(111)
    if d50 < 5e-4:
        k = 0.19 * d50 ** 0.1
    elif d50 < 0.002:
        k = 8.5 * d50 ** 0.6
    else:
        raise Stop(114)
    if U == 0.0:
        return 0.0, ustar
    rho = 1000.0
    tau = rho * g * (n * U / h ** (1.0 / 6.0)) ** 2
    tauc = theta * rho * (s - 1.0) * g * d50
    T = max(0.0, tau / tauc - 1.0)
    qb_coef = 0.053 * T ** 2.1 if T < 3.0 else 0.1 * T ** 1.5
    qb = qb_coef * math.sqrt((s - 1.0) * g) * d50 ** 1.5 / D ** 0.3
    Uc = k * math.log10(4.0 * h / d90)
    Me = max(0.0, U - Uc) / math.sqrt((s - 1.0) * g * d50)
    qs = 0.012 * U * d50 * Me ** 2.4 / D ** 0.6
    return (qb + qs) * s / (U * h), ustar


def brownlie(U, h, n, d, d50, d90, s, g, nu):
    sigma = math.sqrt(d90 / d50) ** (2.0 / 1.29)
    S = (n * U) ** 2 / h ** (4.0 / 3.0)
    if S <= 0.0:
        return 0.0, 0.0
    fg = U / math.sqrt((s - 1.0) * g * d)
    rg = math.sqrt((s - 1.0) * g * d ** 3) / nu
    Y = rg ** -0.6
    tauc = 0.22 * Y + 0.06 * 10.0 ** (-7.7 * Y)
    fg0 = 4.596 * tauc ** 0.5293 / (S ** 0.1405 * sigma ** 0.1606)
    if fg <= fg0:
        return 0.0, 0.0
    return 9002.8e-6 * (fg - fg0) ** 2 * S ** (2.0 / 3.0) * (d / h) ** (1.0 / 3.0), 0.0


def capacity(formula, U, h, n, d, d35, d50, d90, s, g, nu):
    if formula == "AW":
        return ackers_white(U, h, n, d, s, g, nu)
    if formula == "VR":
        return van_rijn(U, h, n, d, d50, d90, s, g, nu)
    return brownlie(U, h, n, d, d50, d90, s, g, nu)


def main():
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        formula = f[0]
        U, h, n, d35, d50, d90, s, nu, g = (float(x) for x in f[1:10])
        classes = [float(x) / 1000.0 for x in f[10:]]
        d35, d50, d90 = d35 / 1000.0, d50 / 1000.0, d90 / 1000.0
        cap = 0.6 * s / (0.4 + 0.6 * s)
        try:
            first = d35 if formula == "AW" else d50
            total, ustar = capacity(formula, U, h, n, first, d35, d50, d90, s, g, nu)
            total = min(cap, total)
            parts = [min(cap, capacity(formula, U, h, n, d, d35, d50, d90, s, g, nu)[0]) for d in classes]
        except Stop as e:
            print("stop %d" % e.args[0])
            continue
        sum_parts = sum(parts)
        parts = [min(cap, p * total / sum_parts) if sum_parts > 0.0 else 0.0 for p in parts]
        print(" ".join("%.10g" % v for v in [total, ustar] + parts))


main()
