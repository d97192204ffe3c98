#!/usr/bin/env python3
"""Writes the example estuary: a mesh description for the geometry-file writer (geomwrite),
a polygon file, a station file and an input file.

The estuary is a curved channel that widens from a narrow river (s = 0) to a broad mouth
(s = 1). Its cells are 8-node quadrilaterals, except on the inner bank of the middle reach
where each cell is split into two 6-node triangles. Elements are numbered along the channel.

With options the same kind of estuary is made at another size (the benchmark's whole run uses
--cells 690 30 --triangles most --polygons 40 3 --stations 99: about 82,000 nodes, 39,000
elements, 120 polygons and 99 stations):
  --cells NS NT      cells along and across the channel (default 80 12); the channel keeps
                     175 m of length per cell along it, and a channel too short for the
                     example's bend (fewer than about 30 cells) bends less, so that its inner
                     bank does not fold over
  --triangles most   split every cell into two triangles except every tenth cell column
                     (default: the inner bank of the middle reach only)
  --polygons R K     R reaches, each cut into K polygons across (default: 14 reaches, the
                     wider nine cut in two)
  --stations N       N stations spread along the channel, named ST01, ST02, ... (default: the
                     twelve named stations of the example)

usage: make_estuary.py OUTDIR [options]
"""
import argparse
import math
import os

NS, NT = 80, 12          # cells along and across the channel
LENGTH = 14000.0         # metres along the centre line
BEND = 1500.0            # metres the centre line swings aside at mid-length
TRIANGLES = "example"    # which cells are split into triangles
POLYGONS = None          # (reaches, polygons across), None for the example's polygons


def centre(s):
    """Centre line point and unit normal at s in [0, 1]."""
    x = LENGTH * s
    y = BEND * math.sin(math.pi * s)
    dx, dy = LENGTH, BEND * math.pi * math.cos(math.pi * s)
    n = math.hypot(dx, dy)
    return x, y, -dy / n, dx / n


def width(s):
    return 300.0 + 2700.0 * s * s


# The lattice maps (s, t) to centre(s) + t width(s) normal(s), t in [-1/2, 1/2]; its Jacobian is
# |centre'| width (1 - t width curvature), so a bank folds over where half the width exceeds the
# radius of the bend. The bend is kept small enough that half the width is nowhere more than
# FOLD_LIMIT times the radius.
FOLD_LIMIT = 0.5


def fold(bend):
    """Largest half width over bend radius along the channel for a bend of `bend` metres."""
    worst = 0.0
    for k in range(2001):
        s = k / 2000
        dx, dy = LENGTH, bend * math.pi * math.cos(math.pi * s)
        ddy = -bend * math.pi * math.pi * math.sin(math.pi * s)
        curvature = abs(dx * ddy) / math.hypot(dx, dy) ** 3
        worst = max(worst, curvature * width(s) / 2)
    return worst


def bend_for_length():
    """The example's bend when the channel is long enough for it, else the largest bend (to a
    millimetre) whose fold() stays within FOLD_LIMIT."""
    if fold(1500.0) <= FOLD_LIMIT:
        return 1500.0
    lo, hi = 0.0, 1500.0
    while hi - lo > 0.001:
        mid = (lo + hi) / 2
        lo, hi = (mid, hi) if fold(mid) <= FOLD_LIMIT else (lo, mid)
    return math.floor(lo * 1000) / 1000


def lattice_point(i, j):
    """Position of lattice point (i, j), i in 0..2NS, j in 0..2NT."""
    s, t = i / (2 * NS), j / (2 * NT) - 0.5
    x, y, nx, ny = centre(s)
    w = width(s)
    return x + nx * t * w, y + ny * t * w


def triangle_cell(ci, cj):
    if TRIANGLES == "most":
        return ci % 10 != 0
    return NS // 3 <= ci < 2 * NS // 3 and cj >= NT // 2


def build():
    elements = []   # (lattice point list, material)
    for ci in range(NS):
        for cj in range(NT):
            i, j = 2 * ci, 2 * cj
            q = [(i, j), (i + 1, j), (i + 2, j), (i + 2, j + 1),
                 (i + 2, j + 2), (i + 1, j + 2), (i, j + 2), (i, j + 1)]
            if triangle_cell(ci, cj):
                c = (i + 1, j + 1)
                elements.append(([q[0], q[1], q[2], q[3], q[4], c], 2))
                elements.append(([q[0], c, q[4], q[5], q[6], q[7]], 2))
            else:
                elements.append((q, 1))
    # Number only the lattice points that elements use, in lattice order along the channel.
    used = sorted({p for pts, _ in elements for p in pts})
    number = {p: k + 1 for k, p in enumerate(used)}
    nodes = [lattice_point(i, j) for i, j in used]
    elems = [([number[p] for p in pts], m) for pts, m in elements]
    return nodes, elems


def plan_area(points):
    """Area that an element's curved sides enclose (negative when its nodes run clockwise):
    each side is the parabola through its corner, mid-side and corner node, and the integral of
    x dy - y dx along it, a cubic in the side's parameter, is exact by Simpson's rule."""
    x0, y0 = points[0]
    p = [(x - x0, y - y0) for x, y in points]
    area = 0.0
    for k in range(0, len(p), 2):
        a, m, b = p[k], p[k + 1], p[(k + 2) % len(p)]
        d = ((b[0] - a[0]) / 2, (b[1] - a[1]) / 2)
        c = (a[0] + b[0] - 2 * m[0], a[1] + b[1] - 2 * m[1])
        cross = lambda u, v: u[0] * v[1] - u[1] * v[0]
        area += cross(a, (d[0] - c[0], d[1] - c[1])) + 4 * cross(m, d) + cross(b, (d[0] + c[0], d[1] + c[1]))
    return area / 6


def polygons():
    """Quadrilaterals covering the estuary: 14 reaches, the wider ones split across."""
    polys = []
    reaches = 14 if POLYGONS is None else POLYGONS[0]
    for r in range(reaches):
        i0, i1 = 2 * NS * r // reaches, 2 * NS * (r + 1) // reaches
        if POLYGONS is None:
            splits = [0, 2 * NT] if r < 5 else [0, NT, 2 * NT]
        else:
            across = POLYGONS[1]
            splits = [2 * NT * k // across for k in range(across + 1)]
        for a, b in zip(splits, splits[1:]):
            ring = []
            for i in range(i0, i1 + 1):
                ring.append(lattice_point(i, a))
            for i in range(i1, i0 - 1, -1):
                ring.append(lattice_point(i, b))
            # Grow the outer ring slightly so that boundary nodes fall inside.
            cx = sum(p[0] for p in ring) / len(ring)
            cy = sum(p[1] for p in ring) / len(ring)
            polys.append([(cx + 1.001 * (x - cx), cy + 1.001 * (y - cy)) for x, y in ring])
    return polys


STATIONS = [  # (s, t, name)
    (0.03, 0.0, "RIVER"), (0.12, 0.1, "BRIDGE"), (0.22, -0.2, "MILL"),
    (0.33, 0.0, "FERRY"), (0.42, 0.3, "MARSH_N"), (0.45, -0.3, "MARSH_S"),
    (0.55, 0.0, "PIER"), (0.64, 0.25, "SHOAL"), (0.72, -0.25, "CREEK"),
    (0.82, 0.0, "BUOY9"), (0.90, 0.3, "HEADLAND"), (0.97, -0.1, "MOUTH"),
]


def spread_stations(n):
    """n stations along the channel, alternating between the banks and the centre line."""
    return [((k + 0.5) / n, (-0.3, 0.0, 0.3)[k % 3], "ST%02d" % (k + 1)) for k in range(n)]


def main(out, stations):
    nodes, elems = build()
    for k, (pts, _) in enumerate(elems, 1):
        area = plan_area([nodes[p - 1] for p in pts])
        if not area > 0:
            raise SystemExit("make_estuary.py: %d x %d cells give element %d a plan area of %g"
                             % (NS, NT, k, area))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "grid.txt"), "w") as f:
        f.write("# example estuary: written by make_estuary.py, turned into grid.bin by geomwrite\n")
        f.write("layout long\nheader ZUMGEN example estuary\nnodes %d\n" % len(nodes))
        for x, y in nodes:
            f.write("%.3f %.3f 0.0 -5.0\n" % (x, y))
        f.write("elements %d\n" % len(elems))
        for k, (pts, m) in enumerate(elems, 1):
            pts = pts + [0] * (8 - len(pts))
            f.write("%s %d 0.0 %d\n" % (" ".join(str(p) for p in pts), m, k))
    with open(os.path.join(out, "poly.txt"), "w") as f:
        polys = polygons()
        f.write("%d\n" % len(polys))
        for k, ring in enumerate(polys, 1):
            f.write("%d  polygon %d\n" % (len(ring), k))
            for v, (x, y) in enumerate(ring, 1):
                f.write("%.3f %.3f %d\n" % (x, y, v))
    with open(os.path.join(out, "sta.txt"), "w") as f:
        f.write("ESTUARY STATIONS   %6d\n" % len(stations))
        for k, (s, t, name) in enumerate(stations, 1):
            x, y, nx, ny = centre(s)
            w = width(s)
            f.write("%d %.2f %.2f %s\n" % (100 + k, x + nx * t * w, y + ny * t * w, name))
    with open(os.path.join(out, "input.txt"), "w") as f:
        f.write("grid.bin\nsta.txt\npoly.txt\nweights.csv\n")
    print("%d nodes, %d elements" % (len(nodes), len(elems)))


if __name__ == "__main__":
    ap = argparse.ArgumentParser(description="Writes an example estuary's input files.")
    ap.add_argument("outdir", nargs="?", default=".")
    ap.add_argument("--cells", nargs=2, type=int, metavar=("NS", "NT"))
    ap.add_argument("--triangles", choices=["example", "most"], default="example")
    ap.add_argument("--polygons", nargs=2, type=int, metavar=("R", "K"))
    ap.add_argument("--stations", type=int)
    a = ap.parse_args()
    if a.cells:
        NS, NT = a.cells
        if NS < 1 or NT < 1:
            ap.error("--cells needs at least one cell along and one across")
        LENGTH = 175.0 * NS
        BEND = bend_for_length()
    TRIANGLES = a.triangles
    POLYGONS = tuple(a.polygons) if a.polygons else None
    main(a.outdir, spread_stations(a.stations) if a.stations else STATIONS)
