"""Independent decoder of the model's results and restart files for the tests.

usage: results_check.py FILE KIND LAYOUT NP NQAL FRAMED [EXTRA...]
       results_check.py --batch JOBS   (one line of the arguments above per file; one
                                        result line per job, in order)
  KIND    results | restart
  LAYOUT  sand | sediment | conc | default
  FRAMED  1 when every write is a framed record (4-byte count before and after)
  EXTRA   results/sediment: NLAYT; results/conc: NBEDQ followed by the bed-coupled
          constituents (1-based); restart/sediment: none
Node values follow the fill rules of the C++ test (fill_blocks). Prints "OK" or the first
mismatch.
"""
import struct
import sys


def vel(c, n):
    return {1: 0.5 + n, 2: -float(n)}[c]


def dep(n):
    return 10.0 + 0.25 * n


def x3(n):
    return 3.0 * n


def conc(k, n):
    return k * 1000.0 + 0.5 * n


def vdot(k, n):
    return -(k + 0.25 * n)


def conb(k, n):
    return k * 100.0 + n


def vdotb(k, n):
    return float(k + n)


def thklay(n, l):
    return l + 0.25 * n


def nlayn(n):
    return n % 3


def nbl(n):
    return n % 2 + 1


def bl(kind, n, l):
    return {"thk": 0.5 * l, "den": 1000.0 + l, "tau": 0.25 * n, "ero": 2.0 * l + n}[kind]


class Reader:
    def __init__(self, data, framed):
        self.data = data
        self.pos = 0
        self.framed = framed
        self.end = None

    def begin(self):
        if self.framed:
            (n,) = struct.unpack_from("<i", self.data, self.pos)
            self.pos += 4
            self.end = self.pos + n

    def finish(self):
        if self.framed:
            if self.pos != self.end:
                raise ValueError("record holds %d bytes more than read" % (self.end - self.pos))
            (n,) = struct.unpack_from("<i", self.data, self.pos)
            self.pos += 4

    def f(self):
        (v,) = struct.unpack_from("<f", self.data, self.pos)
        self.pos += 4
        return v

    def i(self):
        (v,) = struct.unpack_from("<i", self.data, self.pos)
        self.pos += 4
        return v


def expect(what, got, want):
    if isinstance(want, float):
        same = struct.pack("<f", want) == struct.pack("<f", got)
    else:
        same = got == want
    if not same:
        raise ValueError("%s: got %r, want %r" % (what, got, want))


def check_frames(data):
    pos = 0
    while pos < len(data):
        (n,) = struct.unpack_from("<i", data, pos)
        (m,) = struct.unpack_from("<i", data, pos + 4 + n)
        if n != m:
            raise ValueError("frame counts %d and %d differ at %d" % (n, m, pos))
        pos += 8 + n
    if pos != len(data):
        raise ValueError("frames overrun the file")


def node_array(r, name, fn, np):
    for n in range(1, np + 1):
        expect("%s(%d)" % (name, n), r.f(), float(fn(n)))


def results(r, layout, np, nqal, extra):
    r.begin()
    expect("T", r.f(), 1234.5)
    counts = {"sand": nqal + 6, "default": nqal + 3}
    if layout == "sediment":
        counts["sediment"] = nqal + int(extra[0]) + 5
    if layout == "conc":
        counts["conc"] = nqal + int(extra[0])
    expect("count", r.i(), counts[layout])
    expect("NP", r.i(), np)
    expect("IYR", r.i(), 1999)
    if layout != "conc":
        node_array(r, "u", lambda n: vel(1, n), np)
        node_array(r, "v", lambda n: vel(2, n), np)
        node_array(r, "depth", dep, np)
        node_array(r, "X3", x3, np)
    for k in range(1, nqal + 1):
        node_array(r, "CONC%d" % k, lambda n: conc(k, n), np)
    if layout == "sand":
        node_array(r, "SEDR", lambda n: 7.0 * n, np)
        node_array(r, "ISNDR1", lambda n: 8.0 * n, np)
        node_array(r, "ISNDR2", lambda n: 9.0 * n, np)
    if layout == "sediment":
        nlayt = int(extra[0])
        node_array(r, "TAUB", lambda n: 0.5 * n, np)
        node_array(r, "total", lambda n: sum(thklay(n, l) for l in range(1, nlayt + 1)), np)
        for l in range(1, nlayt + 1):
            node_array(r, "THKLAY%d" % l, lambda n: thklay(n, l), np)
    r.finish()
    if layout == "conc":
        for k in [int(x) for x in extra[1:]]:
            r.begin()
            node_array(r, "CONB%d" % k, lambda n: conb(k, n), np)
            r.finish()


def restart(r, layout, np, nqal):
    r.begin()
    expect("T", r.f(), 1234.5)
    expect("NP", r.i(), np)
    expect("NQAL", r.i(), nqal + 1 if layout == "sand" else nqal)
    for n in range(1, np + 1):
        for k in range(1, nqal + 1):
            expect("CONC", r.f(), conc(k, n))
            expect("VDOT", r.f(), vdot(k, n))
        if layout == "sand":
            expect("SEDIS", r.f(), 6.0 * n)
            expect("SEDR", r.f(), 7.0 * n)
    if layout == "sediment":
        for n in range(1, np + 1):
            expect("NLAYN", r.i(), nlayn(n))
            for l in range(1, nlayn(n) + 1):
                expect("THKLAY", r.f(), thklay(n, l))
                expect("THKLAY+7", r.f(), thklay(n, l + 7))
        for n in range(1, np + 1):
            expect("bed count", r.i(), nbl(n))
            for l in range(1, nbl(n) + 1):
                for kind in ("thk", "den", "tau", "ero"):
                    expect(kind, r.f(), bl(kind, n, l))
    if layout == "default":
        for n in range(1, np + 1):
            for k in range(1, nqal + 1):
                expect("CONB", r.f(), conb(k, n))
                expect("VDOTB", r.f(), vdotb(k, n))


def check(args):
    path, kind, layout, np, nqal, framed = args[0:6]
    extra = args[6:]
    data = open(path, "rb").read()
    framed = framed == "1"
    r = Reader(data, framed)
    try:
        if framed:
            check_frames(data)
        if kind == "results":
            results(r, layout, int(np), int(nqal), extra)
        else:
            restart(r, layout, int(np), int(nqal))
        if r.pos != len(data):
            raise ValueError("%d bytes left over" % (len(data) - r.pos))
    except (ValueError, struct.error) as e:
        return "MISMATCH %s" % e
    return "OK"


def main():
    if sys.argv[1] == "--batch":
        with open(sys.argv[2]) as jobs:
            for line in jobs:
                print(check(line.split()))
    else:
        print(check(sys.argv[1:]))


main()
