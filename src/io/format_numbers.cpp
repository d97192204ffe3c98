// Numbers written into fixed fields: I, F, E, G and the free-format number fields.
// Rounding is to nearest from the exact binary value, ties away from zero.
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "io/format_impl.hpp"

namespace io {

namespace {

void stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

// Appends `text` right-justified in w columns, or w asterisks when it does not fit.
void justify(std::string& out, std::string_view text, int w) {
    if (static_cast<int>(text.size()) > w) {
        stars(out, w);
        return;
    }
    // One blank-filled field, the text copied into its right end.
    const std::size_t at = out.size();
    out.append(static_cast<std::size_t>(w), ' ');
    std::memcpy(out.data() + at + (static_cast<std::size_t>(w) - text.size()), text.data(), text.size());
}

// Whether ax * 10^k (ax > 0, finite) lies exactly halfway between two integers.
// With ax = M * 2^e, M odd: for k >= 0 the product is M*5^k*2^(e+k), a half-odd-integer
// exactly when e+k = -1; for k < 0 it is M*2^(e+k)/5^-k, which needs e+k = -1 and 5^-k | M.
bool is_tie(double ax, int k) {
    int ex = 0;
    double m = std::frexp(ax, &ex);
    uint64_t M = static_cast<uint64_t>(std::ldexp(m, 53));
    int e = ex - 53;
    if (M == 0) return false;
    int tz = __builtin_ctzll(M);
    M >>= tz;
    e += tz;
    if (e + k != -1) return false;
    if (k >= 0) return true;
    uint64_t p = 1;
    for (int i = 0; i < -k; ++i) {
        if (p > M / 5) return false;
        p *= 5;
    }
    return M % p == 0;
}

// Adds one unit in the last digit of a digit string (a '.' is stepped over); returns true
// when the carry runs off the front (the caller prepends '1').
bool increment(char* b, int n) {
    for (int i = n - 1; i >= 0; --i) {
        if (b[i] == '.') continue;
        if (b[i] == '9') {
            b[i] = '0';
            continue;
        }
        ++b[i];
        return false;
    }
    return true;
}

constexpr int MAXD = 120;  // digits after the point we ever produce

// ax >= 0 finite, rounded to d decimals: digits with a point ("12.50", "0.3"; "7." for d = 0).
// Returns the length written into buf (room for 330 + MAXD characters).
int fixed_digits(double ax, int d, char* buf) {
    char* p = buf + 1;  // room for a carry digit in front
    auto r = std::to_chars(p, p + 330 + MAXD, ax, std::chars_format::fixed, d);
    int n = static_cast<int>(r.ptr - p);
    if (ax > 0.0 && is_tie(ax, d)) {
        // Half-even may have rounded down; take the exact digits and round away from zero.
        r = std::to_chars(p, p + 330 + MAXD, ax, std::chars_format::fixed, d + 1);
        n = static_cast<int>(r.ptr - p) - 1;  // drop the final 5
        if (d == 0) --n;                      // and the point before it
        if (increment(p, n)) {
            *--p = '1';
            ++n;
        }
    }
    if (d == 0) p[n++] = '.';
    if (p != buf) std::memmove(buf, p, static_cast<std::size_t>(n));
    return n;
}

// Powers of five, and the largest odd mantissa whose product with each stays within 2^63.
constexpr uint64_t POW5[] = {1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull, 1953125ull};
constexpr int MAX_FAST_D = int(std::size(POW5)) - 1;
constexpr auto MAX_ODD = [] {
    std::array<uint64_t, std::size(POW5)> m{};
    for (std::size_t d = 0; d < m.size(); ++d) m[d] = (uint64_t(1) << 63) / POW5[d];
    return m;
}();

// |x| * 10^d rounded to an integer (ties away from zero) computed exactly in integers, for
// finite x whose result is below 2^63; false (nothing computed) otherwise. With |x| = M * 2^e,
// M odd, the product is M * 5^d * 2^(e+d): a shift of an exact integer.
bool scaled_units(double x, int d, uint64_t& units) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = int(bits >> 52 & 0x7ff);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    if (biased == 0x7ff) return false;  // NaN or infinity
    if (m == 0 && biased == 0) {
        units = 0;
        return true;
    }
    int e = biased == 0 ? -1074 : biased - 1075;
    if (biased != 0) m |= uint64_t(1) << 52;
    const int tz = __builtin_ctzll(m);
    m >>= tz;
    e += tz;
    if (m > MAX_ODD[std::size_t(d)]) return false;
    const uint64_t a = m * POW5[std::size_t(d)];
    const int s = e + d;
    if (s >= 0) {
        if (s >= 63 || (a >> (63 - s)) != 0) return false;
        units = a << s;
        return true;
    }
    const int sh = -s;
    if (sh >= 64) {
        units = (sh == 64 && (a >> 63) != 0) ? 1 : 0;  // a <= 2^63: below one half, or a tie
        return true;
    }
    const uint64_t half = uint64_t(1) << (sh - 1);
    units = (a >> sh) + ((a & (2 * half - 1)) >= half ? 1 : 0);
    return true;
}

// Appends the field of w columns of units / 10^d with d decimals ("12.50", "0.3"; "7." for
// d = 0) as the exact formatting writes it, a '-' in front when neg. The digits are written
// straight into the blank field from its right end.
void fixed_field_at(char* const f, uint64_t units, int d, bool neg, int w) {
    int room = w;
    if (d + 1 > room) {
        std::memset(f, '*', static_cast<std::size_t>(w));
        return;
    }
    for (int i = 0; i < d; ++i) {
        f[--room] = char('0' + units % 10);
        units /= 10;
    }
    f[--room] = '.';
    const int sign = neg ? 1 : 0;
    if (units == 0) {
        // The zero before the point only where there is room for it.
        if (room >= 1 + sign) f[--room] = '0';
    } else {
        do {
            if (room == 0) {
                std::memset(f, '*', static_cast<std::size_t>(w));
                return;
            }
            f[--room] = char('0' + units % 10);
            units /= 10;
        } while (units != 0);
    }
    if (room < sign) {
        std::memset(f, '*', static_cast<std::size_t>(w));
        return;
    }
    if (neg) f[--room] = '-';
}

void fixed_field(std::string& out, uint64_t units, int d, bool neg, int w) {
    const std::size_t at = out.size();
    out.append(static_cast<std::size_t>(w), ' ');
    fixed_field_at(out.data() + at, units, d, neg, w);
}

// ax >= 0 finite, rounded to p >= 1 significant digits: digits D (p characters, no point) and
// the decimal exponent e10 with ax ~ D1.D2...Dp * 10^e10 (0: all zeros, e10 = 0).
void sig_digits(double ax, int p, char* D, int& e10) {
    if (ax == 0.0) {
        std::memset(D, '0', static_cast<std::size_t>(p));
        e10 = 0;
        return;
    }
    char b[MAXD + 40];
    // Digits of a scientific text "d.ddd...e+xx" (no point when p is 1) and its exponent.
    auto parse = [&b](const char* end, char* out, int digits, int& ex) {
        const char* q = b;
        for (int j = 0; j < digits; ++q)
            if (*q != '.') out[j++] = *q;
        const char* ep = static_cast<const char*>(std::memchr(b, 'e', static_cast<std::size_t>(end - b)));
        std::from_chars(ep + (ep[1] == '+' ? 2 : 1), end, ex);
    };
    auto r = std::to_chars(b, b + sizeof b, ax, std::chars_format::scientific, p - 1);
    parse(r.ptr, D, p, e10);
    if (is_tie(ax, p - 1 - e10)) {
        // Half-even may have rounded down: take the exact digits and the final 5, round away.
        r = std::to_chars(b, b + sizeof b, ax, std::chars_format::scientific, p);
        char E[MAXD + 8];
        parse(r.ptr, E, p + 1, e10);
        std::memcpy(D, E, static_cast<std::size_t>(p));
        if (increment(D, p)) {
            D[0] = '1';
            ++e10;
        }
    }
}

bool special(std::string& out, double x, int w) {
    if (std::isnan(x)) {
        justify(out, "NaN", w);
        return true;
    }
    if (std::isinf(x)) {
        if (w >= 9) justify(out, x < 0 ? "-Infinity" : "Infinity", w);
        else justify(out, x < 0 ? "-Inf" : "Inf", w);
        return true;
    }
    return false;
}

// Exponent form from rounded digits; builds into t, returns length (0 when impossible).
int exp_text(char* t, bool neg, const char* D, int p, int e10, bool zero, int k, int exp_digits, int w) {
    int n = 0;
    if (neg) t[n++] = '-';
    int expo = zero ? 0 : e10 + 1 - k;
    if (k <= 0) {
        // Leading zero only where there is room: decided after the length is known.
        t[n++] = '0';
        t[n++] = '.';
        for (int i = 0; i < -k; ++i) t[n++] = '0';
        std::memcpy(t + n, D, static_cast<std::size_t>(p));
        n += p;
    } else {
        std::memcpy(t + n, D, static_cast<std::size_t>(k));
        n += k;
        t[n++] = '.';
        std::memcpy(t + n, D + k, static_cast<std::size_t>(p - k));
        n += p - k;
    }
    int ae = expo < 0 ? -expo : expo;
    if (exp_digits < 0) {
        if (ae <= 99) {
            t[n++] = 'E';
            t[n++] = expo < 0 ? '-' : '+';
            t[n++] = static_cast<char>('0' + ae / 10);
            t[n++] = static_cast<char>('0' + ae % 10);
        } else if (ae <= 999) {
            t[n++] = expo < 0 ? '-' : '+';
            t[n++] = static_cast<char>('0' + ae / 100);
            t[n++] = static_cast<char>('0' + ae / 10 % 10);
            t[n++] = static_cast<char>('0' + ae % 10);
        } else {
            return 0;
        }
    } else {
        t[n++] = 'E';
        t[n++] = expo < 0 ? '-' : '+';
        char eb[12];
        int en = 0;
        for (int v = ae; en < exp_digits; v /= 10) eb[en++] = static_cast<char>('0' + v % 10);
        int rest = ae;
        for (int i = 0; i < exp_digits; ++i) rest /= 10;
        if (rest != 0) return 0;
        for (int i = en - 1; i >= 0; --i) t[n++] = eb[i];
    }
    if (k <= 0 && n > w) {
        // Drop the optional leading zero.
        int z = neg ? 1 : 0;
        std::memmove(t + z, t + z + 1, static_cast<std::size_t>(n - z - 1));
        --n;
    }
    return n;
}

}  // namespace

void put_int(std::string& out, int64_t v, int w, int m) {
    const std::size_t at = out.size();
    out.append(static_cast<std::size_t>(w), ' ');
    put_int_at(out.data() + at, v, w, m);
}

void put_int_at(char* const f, int64_t v, int w, int m) {
    // The digits are written straight into the blank field from its right end.
    int room = w;
    const auto put = [&](char c) {
        if (room == 0) return false;
        f[--room] = c;
        return true;
    };
    bool fits = true;
    uint64_t a = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    int nd = 0;
    if (!(m == 0 && a == 0)) {
        do {
            fits = put(static_cast<char>('0' + a % 10));
            a /= 10;
            ++nd;
        } while (fits && a != 0);
    }
    for (; fits && m > 0 && nd < m && nd < 24; ++nd) fits = put('0');
    if (fits && v < 0) fits = put('-');
    if (!fits) std::memset(f, '*', static_cast<std::size_t>(w));
}

bool put_fixed_at(char* f, double x, int w, int d) {
    uint64_t units = 0;
    if (d < 0 || d > MAX_FAST_D || !scaled_units(x, d, units)) return false;
    fixed_field_at(f, units, d, x < 0, w);
    return true;
}

void put_fixed(std::string& out, double x, int w, int d) {
    uint64_t units = 0;
    if (d >= 0 && d <= MAX_FAST_D && scaled_units(x, d, units)) {
        fixed_field(out, units, d, x < 0, w);
        return;
    }
    if (special(out, x, w)) return;
    if (d > MAXD) d = MAXD;
    double ax = std::fabs(x);
    if (ax >= 1e300) {
        stars(out, w);
        return;
    }
    char b[2 + 330 + MAXD + 8];
    int z = x < 0 ? 1 : 0;
    if (z) b[0] = '-';
    int n = z + fixed_digits(ax, d, b + z);
    if (n > w && b[z] == '0' && n - 1 <= w) {
        // No room for the zero before the point.
        std::memmove(b + z, b + z + 1, static_cast<std::size_t>(n - z - 1));
        --n;
    }
    justify(out, std::string_view(b, static_cast<std::size_t>(n)), w);
}

void put_exp(std::string& out, double x, int w, int d, int k, int exp_digits) {
    if (special(out, x, w)) return;
    if (d > MAXD) d = MAXD;
    int p = k > 0 ? d + 1 : d + k;
    if (p < 1 || (k > 0 && k > d + 1)) {
        stars(out, w);
        return;
    }
    double ax = std::fabs(x);
    char D[MAXD + 4];
    int e10 = 0;
    sig_digits(ax, p, D, e10);
    char t[MAXD * 2 + 40];
    int n = exp_text(t, x < 0, D, p, e10, ax == 0.0, k, exp_digits, w);
    if (n == 0) {
        stars(out, w);
        return;
    }
    justify(out, std::string_view(t, static_cast<std::size_t>(n)), w);
}

namespace {

// Fixed part of the general form: p significant digits D with exponent e10 in -1..p-1,
// right-justified in w - tail columns, then `tail` blanks.
void general_fixed(std::string& out, bool neg, const char* D, int p, int e10, int w, int tail) {
    char b[MAXD * 2 + 8];
    int n = 0;
    if (neg) b[n++] = '-';
    if (e10 < 0) {
        b[n++] = '0';
        b[n++] = '.';
        std::memcpy(b + n, D, static_cast<std::size_t>(p));
        n += p;
    } else {
        std::memcpy(b + n, D, static_cast<std::size_t>(e10 + 1));
        n += e10 + 1;
        b[n++] = '.';
        std::memcpy(b + n, D + e10 + 1, static_cast<std::size_t>(p - e10 - 1));
        n += p - e10 - 1;
    }
    int fw = w - tail;
    if (fw < 1) {
        stars(out, w);
        return;
    }
    if (n > fw && e10 < 0) {
        int z = neg ? 1 : 0;
        std::memmove(b + z, b + z + 1, static_cast<std::size_t>(n - z - 1));
        --n;
    }
    if (n > fw) {
        stars(out, w);
        return;
    }
    justify(out, std::string_view(b, static_cast<std::size_t>(n)), fw);
    out.append(static_cast<std::size_t>(tail), ' ');
}

}  // namespace

void put_general(std::string& out, double x, int w, int d, int k) {
    if (special(out, x, w)) return;
    if (d > MAXD) d = MAXD;
    double ax = std::fabs(x);
    if (ax == 0.0) {
        // Zero: fixed form with d-1 digits after the point, then 4 blanks.
        if (w < 4) {
            stars(out, w);
            return;
        }
        std::string t;
        put_fixed(t, 0.0, w - 4, d > 0 ? d - 1 : 0);
        out += t;
        out.append(4, ' ');
        return;
    }
    if (d >= 1) {
        char D[MAXD + 4];
        int e10 = 0;
        sig_digits(ax, d, D, e10);
        if (e10 >= -1 && e10 <= d - 1) {
            general_fixed(out, x < 0, D, d, e10, w, 4);
            return;
        }
    }
    put_exp(out, x, w, d, k);
}

namespace {

// A free-format real: with its magnitude rounded to p significant digits from 0.1 up to, but not
// including, 10^p, fixed form right-justified in w - tail columns and `tail` blanks; otherwise
// one digit before the point, p after it and an exponent of exp_digits digits.
void put_free_real(std::string& out, double x, int p, int w, int tail, int exp_digits) {
    if (!std::isfinite(x)) {
        special(out, x, w);
        return;
    }
    double ax = std::fabs(x);
    if (ax != 0.0) {
        char D[MAXD + 4];
        int e10 = 0;
        sig_digits(ax, p, D, e10);
        if (e10 >= -1 && e10 <= p - 1) {
            general_fixed(out, x < 0, D, p, e10, w, tail);
            return;
        }
    }
    put_exp(out, x, w, p, 1, exp_digits);
}

}  // namespace

void put_free_real4(std::string& out, float x) { put_free_real(out, x, 7, 15, 4, 2); }

void put_free_real8(std::string& out, double x) { put_free_real(out, x, 15, 24, 5, 3); }

}  // namespace io
