"""Writes a velocity file of the hydrodynamic model, independently of the model's reader.

usage: velfile_write.py OUT LAYOUT FRAMING YEAR NP NE T1 [T2 ...]
  LAYOUT  long | short;  FRAMING  framed | raw;  YEAR  a year, or "none" for no year field.
Record r (from 0) at time T holds at node n (from 1) the value 1000 (r + 1) + 10 n + k for
field k: long layout u 1, v 2, depth 3, salinity 4, temperature 5, sixth 6, w 7, rate 8, and
-1 for each of the NE skipped values (NDF is 6); short layout u 1, v 2, depth 3, level 9,
rate 8.
"""
import struct
import sys


def record(layout, year, np_, ne, r, t):
    val = lambda n, k: float(1000 * (r + 1) + 10 * n + k)
    head = [struct.pack("<fi", t, np_)]
    if layout == "long":
        head.append(struct.pack("<ii", 6, ne))
    if year is not None:
        head.append(struct.pack("<i", year))
    body = []
    if layout == "long":
        for n in range(1, np_ + 1):
            body += [val(n, k) for k in (1, 2, 3, 4, 5, 6, 7)]
        body += [-1.0] * ne
    else:
        for n in range(1, np_ + 1):
            body += [val(n, k) for k in (1, 2, 3)]
        body += [val(n, 9) for n in range(1, np_ + 1)]
    body += [val(n, 8) for n in range(1, np_ + 1)]
    return b"".join(head) + struct.pack("<%df" % len(body), *body)


def main():
    out, layout, framing, year, np_, ne = sys.argv[1:7]
    times = [float(t) for t in sys.argv[7:]]
    year = None if year == "none" else int(year)
    with open(out, "wb") as f:
        for r, t in enumerate(times):
            rec = record(layout, year, int(np_), int(ne), r, t)
            if framing == "framed":
                f.write(struct.pack("<i", len(rec)) + rec + struct.pack("<i", len(rec)))
            else:
                f.write(rec)


main()
