#!/usr/bin/env python3
"""Writes the example estuary: a mesh description for the geometry-file writer (geomwrite),
a polygon file, a station file and an input file.

The estuary is a curved channel that widens from a narrow river (s = 0) to a broad mouth
(s = 1). Its cells are 8-node quadrilaterals, except on the inner bank of the middle reach
where each cell is split into two 6-node triangles. Elements are numbered along the channel.

usage: make_estuary.py OUTDIR
"""
import math
import os
import sys

NS, NT = 80, 12          # cells along and across the channel
LENGTH = 14000.0         # metres along the centre line


def centre(s):
    """Centre line point and unit normal at s in [0, 1]."""
    x = LENGTH * s
    y = 1500.0 * math.sin(math.pi * s)
    dx, dy = LENGTH, 1500.0 * math.pi * math.cos(math.pi * s)
    n = math.hypot(dx, dy)
    return x, y, -dy / n, dx / n


def width(s):
    return 300.0 + 2700.0 * s * s


def lattice_point(i, j):
    """Position of lattice point (i, j), i in 0..2NS, j in 0..2NT."""
    s, t = i / (2 * NS), j / (2 * NT) - 0.5
    x, y, nx, ny = centre(s)
    w = width(s)
    return x + nx * t * w, y + ny * t * w


def triangle_cell(ci, cj):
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


def polygons():
    """Quadrilaterals covering the estuary: 14 reaches, the wider ones split across."""
    polys = []
    reaches = 14
    for r in range(reaches):
        i0, i1 = 2 * NS * r // reaches, 2 * NS * (r + 1) // reaches
        splits = [0, 2 * NT] if r < 5 else [0, NT, 2 * NT]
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


def main(out):
    nodes, elems = build()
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
        f.write("ESTUARY STATIONS   %6d\n" % len(STATIONS))
        for k, (s, t, name) in enumerate(STATIONS, 1):
            x, y, nx, ny = centre(s)
            w = width(s)
            f.write("%d %.2f %.2f %s\n" % (100 + k, x + nx * t * w, y + ny * t * w, name))
    with open(os.path.join(out, "input.txt"), "w") as f:
        f.write("grid.bin\nsta.txt\npoly.txt\nweights.csv\n")
    print("%d nodes, %d elements" % (len(nodes), len(elems)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
