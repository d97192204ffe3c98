"""Exact decimal reference for fixed (Fw.d) and exponent (Ew.d with kP) output fields.

Reads lines "CODE w d k hexbits" (hexbits: the IEEE bits of an 8-byte real, which holds every
4-byte value exactly) and writes the expected field text of each, one per line, between bars.
Rounding: to nearest on the exact binary value, ties away from zero.
"""
import struct
import sys
from decimal import Decimal, Context, ROUND_HALF_UP


def value(hexbits):
    return struct.unpack('<d', struct.pack('<Q', int(hexbits, 16)))[0]


def fit(text, w, optional_zero_at):
    if len(text) > w and optional_zero_at is not None:
        text = text[:optional_zero_at] + text[optional_zero_at + 1:]
    if len(text) > w:
        return '*' * w
    return text.rjust(w)


def f_field(x, w, d):
    q = abs(Decimal(x)).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP,
                                 context=Context(prec=2000, Emax=99999, Emin=-99999))
    s = format(q, 'f')
    if d == 0:
        s += '.'
    sign = '-' if x < 0 else ''
    zero = len(sign) if s.startswith('0.') else None
    return fit(sign + s, w, zero)


def e_field(x, w, d, k):
    p = d + 1 if k > 0 else d + k
    if x == 0:
        digits, e10 = '0' * p, None
    else:
        ctx = Context(prec=p, rounding=ROUND_HALF_UP, Emax=99999, Emin=-99999)
        r = ctx.plus(abs(Decimal(x)))
        digits = ''.join(str(t) for t in r.as_tuple().digits).ljust(p, '0')[:p]
        e10 = r.adjusted()
    expo = 0 if e10 is None else e10 + 1 - k
    if k <= 0:
        mant = '0.' + '0' * (-k) + digits
    else:
        mant = digits[:k] + '.' + digits[k:]
    if abs(expo) <= 99:
        ex = 'E%+03d' % expo
    elif abs(expo) <= 999:
        ex = '%+04d' % expo
    else:
        return '*' * w
    sign = '-' if x < 0 else ''
    zero = len(sign) if k <= 0 else None
    return fit(sign + mant + ex, w, zero)


def main():
    src, dst = sys.argv[1], sys.argv[2]
    out = []
    with open(src) as f:
        for line in f:
            code, w, d, k, bits = line.split()
            w, d, k = int(w), int(d), int(k)
            x = value(bits)
            out.append('|' + (f_field(x, w, d) if code == 'F' else e_field(x, w, d, k)) + '|')
    with open(dst, 'w') as f:
        f.write('\n'.join(out) + '\n')


main()
