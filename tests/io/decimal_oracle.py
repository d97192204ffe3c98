"""Exact decimal reference for output fields of reals: fixed (F w d), exponent (E w d k, with
scale factor k), general (G w d) and the free-format fields of 4-byte (R) and 8-byte (D) reals.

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


def rounded(x, p):
    """|x| rounded to p significant digits: (digit string, decimal exponent of the first)."""
    ctx = Context(prec=p, rounding=ROUND_HALF_UP, Emax=99999, Emin=-99999)
    r = ctx.plus(abs(Decimal(x)))
    return ''.join(str(t) for t in r.as_tuple().digits).ljust(p, '0')[:p], r.adjusted()


def general_fixed(x, digits, e10, w, tail):
    """The fixed part of a general field: the rounded digits placed by their exponent."""
    if e10 < 0:
        body = '0.' + digits
    else:
        body = digits[:e10 + 1] + '.' + digits[e10 + 1:]
    sign = '-' if x < 0 else ''
    return fit(sign + body, w - tail, len(sign) if e10 < 0 else None) + ' ' * tail


def g_field(x, w, d):
    if x == 0:
        return f_field(0.0, w - 4, d - 1) + '    '
    digits, e10 = rounded(x, d)
    if -1 <= e10 <= d - 1:
        return general_fixed(x, digits, e10, w, 4)
    return e_field(x, w, d, 0)


def free_field(x, single):
    w, p, tail, exp3 = (15, 7, 4, False) if single else (24, 15, 5, True)
    if x != 0:
        digits, e10 = rounded(x, p)
        if -1 <= e10 <= p - 1:
            return general_fixed(x, digits, e10, w, tail)
    return e_field(x, w, p, 1, exp3)


def e_field(x, w, d, k, exp3=False):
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
    if exp3:
        ex = 'E%+04d' % expo
    elif abs(expo) <= 99:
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
            if code == 'F':
                text = f_field(x, w, d)
            elif code == 'E':
                text = e_field(x, w, d, k)
            elif code == 'G':
                text = g_field(x, w, d)
            else:
                text = free_field(x, code == 'R')
            out.append('|' + text + '|')
    with open(dst, 'w') as f:
        f.write('\n'.join(out) + '\n')


main()
