#include "model/solver/rowstore.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "model/common/blocks.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/rowstore_work.hpp"
#include "model/solver/solvecache.hpp"

namespace model::rowstore {

namespace {

constexpr std::size_t R1LD = MEQ + 1;  // leading dimension of R1 (rows 0..MEQ)
constexpr float TINY = 1.0e-29f;       // values below this are dropped from the elimination's reduction

// The rows are ROWSTORE_WORK.x. Rows 1..NSZF hold equations; row 0 stays zero (a hole reads it
// with weight zero) and row NSZF + 1 takes the writes that a hole or the pivot would receive in
// a reduction. A row has S lanes: the members 1..NQG and zeros up to a multiple of four.

using v4 = float __attribute__((vector_size(16)));
using v8 = float __attribute__((vector_size(32)));
using u4 = uint32_t __attribute__((vector_size(16)));
using u8 = uint32_t __attribute__((vector_size(32)));

// The vector a row of S lanes is worked in: eight lanes at once where S allows (one AVX2
// operation on the wide path, two of four on the plain one), four otherwise. Every lane sees
// the same IEEE single operations either way.
template <int S>
struct Lanes {
    using type = std::conditional_t<S % 8 == 0, v8, v4>;
    using bits = std::conditional_t<S % 8 == 0, u8, u4>;  // its lanes' words
    static constexpr int W = S % 8 == 0 ? 8 : 4;
    static constexpr int V = S / W;  // vectors per row
};

// Back-substitution on the rows: for each stored equation, newest first, s = - sum of
// ROWP(t) * x(h_t) over the positions t of its stored front, in increasing t, then
// x(e) = s + x(e); every member in its own lane. The elimination stores ROWP as +0 at the pivot
// and at the holes (a hole's header is 0 and reads row 0, which stays zero), so every term is
// taken as stored: the pivot's own term is the 0 * x(e) of the back-substitution on R1, and a
// hole adds +0 * 0. s starts at +0 and a sum of this kind never becomes -0, so subtracting +0
// leaves every s bit for bit as skipping the hole does.
//
// Where the solution is zero over a stretch of the grid, a sum there reads values that are all
// ±0 (in every lane) with finite weights, and the pivot's +0 weight times its own finite value:
// each product is ±0, and +0 minus ±0 is +0 (rounding to nearest), so the sum is the +0 it
// starts as. Such an equation is passed by: its value is +0 plus its own. Whether every value it
// reads is ±0 is told, with no term read, by the count of values not ±0 made by the equations
// of the range it reads. The ranges (SOLVE_CACHE's reads) are made once per buffer, after a
// walk on it has made enough values of ±0 for them to pay.
//
// Each sum is one chain of dependent subtractions, so two equations are summed side by side:
// the one in progress and the next older one, whose terms go along until the first that reads
// the value the first one makes (every other value it reads is final already). When the first
// is done, the second goes on as the one in progress and the next older one joins it. Each sum
// keeps its own terms in its own order.
// Where the back-substitution also writes each value it makes: R1's columns of the nqg members
// for rows 1..nszf (none when r1 is null), and per row its visits, 0, 1 or 2 for more (row 0
// 2 when a row outside 1..nszf was made).
struct Copy {
    float* r1 = nullptr;
    int32_t nqg = 0;
    int32_t nszf = 0;
    uint8_t* seen = nullptr;
};

// The ranges of reads of the stored equations and the count of values made not ±0 (none given:
// every sum is taken term by term).
struct Reads {
    const int32_t* first = nullptr;
    const int32_t* last = nullptr;
    const int32_t* row = nullptr;  // per stored equation, the row it makes
    int32_t* made_nonzero = nullptr;
};

template <int S>
struct BackRows {
    using vec = typename Lanes<S>::type;
    static constexpr int V = Lanes<S>::V;

    // An equation of the walk: its stored front, the next term to add, its sum so far.
    struct Sum {
        const int32_t* h;
        const float* w;
        int len;  // terms
        int t;    // next term
        int p0;   // the pivot's position
        int32_t e;
        int32_t m;  // its index among the stored equations
        vec s[V];
    };

    static int32_t eq_of(int32_t h) { return h < 0 ? -h : h; }
    static const vec* at(const vec* xv, int32_t h) { return xv + std::size_t(eq_of(h)) * V; }

    // Opens stored equation m, whose words end at ipt; returns the word where they start.
    VORDELMAX_BODY static int32_t open(Sum& q, const int32_t* lcolb, const int32_t* lpivb, const int32_t* hdrb,
                                       const float* rowb, int32_t ipt, int32_t m, const Reads& r, bool fetch = true) {
        q.len = lcolb[m - 1];
        q.p0 = lpivb[m - 1] - 1;
        ipt -= q.len;
        q.h = hdrb + ipt;
        q.w = rowb + ipt;
        q.t = 0;
        q.e = r.row ? r.row[m] : eq_of(q.h[q.p0]);
        q.m = m;
        for (int v = 0; v < V; ++v) q.s[v] = vec{};
        // The walk goes down the buffer: fetch the equation's words a few equations ahead
        // (not while it passes sums by, whose words it does not read).
        for (int t = 0; fetch && t < q.len; t += 16) {
            if (ipt - 256 + t >= 0) {
                tuned::prefetch(q.h - 256 + t);
                tuned::prefetch(q.w - 256 + t);
            }
        }
        return ipt;
    }

    // The terms of q before the first that reads equation e's value (its front held e at
    // position hint when no compaction came between).
    static int before(const Sum& q, int32_t e, int hint) {
        if (hint < q.len && eq_of(q.h[hint]) == e) return hint;
        for (int t = 0; t < q.len; ++t)
            if (eq_of(q.h[t]) == e) return t;
        return q.len;
    }

    // The words of a row's lanes, each without its sign.
    VORDELMAX_BODY static uint64_t magnitudes(const vec* xr) {
        using word = typename Lanes<S>::bits;
        word bits, more;
        std::memcpy(&bits, &xr[0], sizeof bits);
        for (int v = 1; v < V; ++v) {
            std::memcpy(&more, &xr[v], sizeof more);
            bits |= more;
        }
        bits <<= 1;
        uint64_t halves[sizeof(vec) / 8];
        std::memcpy(halves, &bits, sizeof bits);
        uint64_t any = 0;
        for (uint64_t h : halves) any |= h;
        return any;
    }

    // Whether every lane of the row is finite.
    VORDELMAX_BODY static bool finite(const vec* xr) {
        using word = typename Lanes<S>::bits;
        const word inf = word{} + 0x7f800000u;
        bool all = true;
        for (int v = 0; v < V; ++v) {
            word bits;
            std::memcpy(&bits, &xr[v], sizeof bits);
            const word exponent = bits & inf;
            for (int l = 0; l < Lanes<S>::W; ++l) all &= exponent[l] != 0x7f800000u;
        }
        return all;
    }

    // Whether q's sum is +0 however far it has gone: every value it reads besides its own is ±0
    // in every lane, with finite weights, and its own is finite.
    VORDELMAX_BODY static bool reads_zeros(const Sum& q, const vec* xv, const Reads& r) {
        const int32_t first = r.first[q.m];
        if (first == 0 || r.made_nonzero[first] != r.made_nonzero[r.last[q.m] + 1]) return false;
        return finite(xv + std::size_t(q.e) * V);
    }

    // q's sum with none of its terms left: what it has added already (as the older of two
    // sums side by side) is +0 too.
    static void pass_by(Sum& q) { q.t = q.len; }

    // The n next terms of a and of b, side by side.
    VORDELMAX_BODY static void add_both(Sum& a, Sum& b, const vec* xv, int n) {
        vec sa[V], sb[V];
        for (int v = 0; v < V; ++v) {
            sa[v] = a.s[v];
            sb[v] = b.s[v];
        }
        const int32_t* __restrict ha = a.h + a.t;
        const float* __restrict wa = a.w + a.t;
        const int32_t* __restrict hb = b.h + b.t;
        const float* __restrict wb = b.w + b.t;
        for (int t = 0; t < n; ++t) {
            const float wat = wa[t], wbt = wb[t];
            const vec* xa = at(xv, ha[t]);
            const vec* xb = at(xv, hb[t]);
            for (int v = 0; v < V; ++v) {
                sa[v] = sa[v] - wat * xa[v];
                sb[v] = sb[v] - wbt * xb[v];
            }
        }
        a.t += n;
        b.t += n;
        for (int v = 0; v < V; ++v) {
            a.s[v] = sa[v];
            b.s[v] = sb[v];
        }
    }

    // The rest of q's terms, then its value, also written to its row of R1 (its nqg members)
    // when `out` is given; `seen` counts the visits of its row.
    VORDELMAX_BODY static void finish(Sum& q, vec* xv, const Copy& out, const Reads& r) {
        vec s[V];
        for (int v = 0; v < V; ++v) s[v] = q.s[v];
        const int32_t* __restrict h = q.h;
        const float* __restrict w = q.w;
        for (int t = q.t; t < q.len; ++t) {
            const float wt = w[t];
            const vec* xr = at(xv, h[t]);
            for (int v = 0; v < V; ++v) s[v] = s[v] - wt * xr[v];
        }
        vec* xe = xv + std::size_t(q.e) * V;
        for (int v = 0; v < V; ++v) xe[v] = s[v] + xe[v];
        if (r.made_nonzero) r.made_nonzero[q.m] = r.made_nonzero[q.m + 1] + (magnitudes(xe) != 0 ? 1 : 0);
        if (out.r1 == nullptr) return;
        if (q.e < 1 || q.e > out.nszf) {
            // A row outside 1..nszf: R1 is left to store.
            out.seen[0] = 2;
            return;
        }
        const float* lanes = reinterpret_cast<const float*>(xe);
        for (int32_t k = 0; k < out.nqg; ++k) out.r1[std::size_t(k) * R1LD + std::size_t(q.e)] = lanes[k];
        uint8_t& n = out.seen[q.e];
        n = uint8_t(n < 2 ? n + 1 : 2);
    }
};

template <int S>
VORDELMAX_BODY int32_t back_rows(const int32_t* __restrict lcolb, const int32_t* __restrict lpivb,
                                 const int32_t* __restrict hdrb, const float* __restrict rowb, float* __restrict x,
                                 int32_t ipt, int32_t m, int32_t steps, const Copy& out, const Reads& r) {
    using B = BackRows<S>;
    typename B::vec* xv = reinterpret_cast<typename B::vec*>(x);
    int32_t left = std::min(steps, m);  // equations m, m - 1, ... still to open
    if (left <= 0) return ipt;
    if (r.made_nonzero) r.made_nonzero[m + 1] = 0;
    typename B::Sum a, b;
    ipt = B::open(a, lcolb, lpivb, hdrb, rowb, ipt, m--, r);
    --left;
    for (;;) {
        // Every value a reads but its own is final.
        if (r.first && B::reads_zeros(a, xv, r)) {
            B::pass_by(a);
            B::finish(a, xv, out, r);
            if (left == 0) break;
            ipt = B::open(a, lcolb, lpivb, hdrb, rowb, ipt, m--, r, false);
            --left;
            continue;
        }
        if (left > 0) {
            ipt = B::open(b, lcolb, lpivb, hdrb, rowb, ipt, m--, r);
            --left;
            B::add_both(a, b, xv, std::min(a.len - a.t, B::before(b, a.e, a.p0)));
            B::finish(a, xv, out, r);
            a = b;
        } else {
            B::finish(a, xv, out, r);
            break;
        }
    }
    return ipt;
}

// One stored equation's reduction of the rows: the pivot row is divided by the pivot, then
// every other position that holds an equation loses quotient times its column entry (the
// pivot and the holes write into the spare row instead).
template <int S>
VORDELMAX_BODY void reduce_rows(float* __restrict x, const int32_t* __restrict h, const float* __restrict c, int lcol,
                                int p0, float piv, int32_t spare) {
    using vec = typename Lanes<S>::type;
    constexpr int V = Lanes<S>::V;
    vec* xv = reinterpret_cast<vec*>(x);
    const int32_t he = h[p0];
    vec* xe = xv + std::size_t(he < 0 ? -he : he) * V;
    vec q[V];
    for (int v = 0; v < V; ++v) {
        q[v] = xe[v] / piv;
        xe[v] = q[v];
    }
    for (int t = 0; t < lcol; ++t) {
        const int32_t ht = h[t];
        const int32_t row = (t == p0 || ht == 0) ? spare : (ht < 0 ? -ht : ht);
        const float ct = c[t];
        vec* xr = xv + std::size_t(row) * V;
        for (int v = 0; v < V; ++v) xr[v] = xr[v] - q[v] * ct;
    }
}

// The same with the small values dropped, as the elimination reduces its right-hand sides: the
// pivot row takes the quotients as they are, the other rows lose the quotients (those below
// 1e-29 in magnitude as 0) times their column entry, and a row whose entry is below 1e-29 is
// left alone. Holes have a zero column entry, so no row but those of equations changes.
template <int S>
VORDELMAX_BODY void reduce_rows_dropping(float* __restrict x, const int32_t* __restrict h, const float* __restrict c,
                                         int lcol, int p0, float piv) {
    using vec = typename Lanes<S>::type;
    constexpr int V = Lanes<S>::V;
    vec* xv = reinterpret_cast<vec*>(x);
    const int32_t he = h[p0];
    vec* xe = xv + std::size_t(he < 0 ? -he : he) * V;
    vec q[V];
    const vec tiny = vec{} + TINY;
    for (int v = 0; v < V; ++v) {
        const vec qv = xe[v] / piv;
        xe[v] = qv;
        const vec mag = qv < 0.0f ? -qv : qv;
        q[v] = mag < tiny ? vec{} : qv;
    }
    for (int t = 0; t < lcol; ++t) {
        const float ct = c[t];
        if (t == p0 || std::fabs(ct) < TINY) continue;
        const int32_t ht = h[t];
        vec* xr = xv + std::size_t(ht < 0 ? -ht : ht) * V;
        for (int v = 0; v < V; ++v) xr[v] = xr[v] - q[v] * ct;
    }
}

int lanes(int32_t nqg) { return std::max(4, (int(nqg) + 3) / 4 * 4); }

// Runs fn with the row width of nqg members as a constant.
template <class Fn>
void with_lanes(int32_t nqg, Fn&& fn) {
    switch (lanes(nqg)) {
        case 4: fn(std::integral_constant<int, 4>{}); break;
        case 8: fn(std::integral_constant<int, 8>{}); break;
        case 12: fn(std::integral_constant<int, 12>{}); break;
        case 16: fn(std::integral_constant<int, 16>{}); break;
        default: fn(std::integral_constant<int, int(MQL)>{}); break;
    }
}

// Words of the buffer the reduction fetches ahead of the equation it reduces.
constexpr int32_t REDUCE_AHEAD = 512;

// Stored equations m0..m1 in turn (the first from word ipt on), each as one reduction with the
// small values kept or dropped; returns the word after the last.
template <int S, bool DROP>
VORDELMAX_BODY int32_t reduce_range(float* x, int32_t m0, int32_t m1, int32_t ipt, int32_t spare) {
    const auto& B = BLKBUF;
    for (int32_t m = m0; m <= m1; ++m) {
        const int lcol = B.LCOLB(m);
        // The walk goes up the buffer, waiting on memory with the hardware's prefetch alone:
        // fetch the headers and columns of the equations a little ahead.
        for (int32_t t = ipt + REDUCE_AHEAD; t < ipt + REDUCE_AHEAD + lcol && t < int32_t(MBUFSZ); t += 16) {
            tuned::prefetch(B.HDRB.data() + t);
            tuned::prefetch(B.COLB.data() + t);
        }
        if constexpr (DROP)
            reduce_rows_dropping<S>(x, B.HDRB.data() + ipt, B.COLB.data() + ipt, lcol, B.LPIVB(m) - 1, B.PIVB(m));
        else reduce_rows<S>(x, B.HDRB.data() + ipt, B.COLB.data() + ipt, lcol, B.LPIVB(m) - 1, B.PIVB(m), spare);
        ipt += lcol;
    }
    return ipt;
}

template <int S, bool DROP>
VORDELMAX_WIDE int32_t reduce_range_wide(float* x, int32_t m0, int32_t m1, int32_t ipt, int32_t spare) {
    return reduce_range<S, DROP>(x, m0, m1, ipt, spare);
}

template <int S, bool DROP>
int32_t reduce_range_plain(float* x, int32_t m0, int32_t m1, int32_t ipt, int32_t spare) {
    return reduce_range<S, DROP>(x, m0, m1, ipt, spare);
}

template <bool DROP>
int32_t reduce_equations(int32_t m0, int32_t m1, int32_t ipt, int32_t nqg, int32_t spare) {
    int32_t end = ipt;
    with_lanes(nqg, [&](auto s) {
        constexpr int S = decltype(s)::value;
        const auto run = tuned::use_wide() ? reduce_range_wide<S, DROP> : reduce_range_plain<S, DROP>;
        end = run(ROWSTORE_WORK.x, m0, m1, ipt, spare);
    });
    return end;
}

template <int S>
VORDELMAX_WIDE int32_t back_rows_wide(const int32_t* lcolb, const int32_t* lpivb, const int32_t* hdrb,
                                      const float* rowb, float* x, int32_t ipt, int32_t m, int32_t steps,
                                      const Copy& out, const Reads& r) {
    return back_rows<S>(lcolb, lpivb, hdrb, rowb, x, ipt, m, steps, out, r);
}

template <int S>
int32_t back_rows_plain(const int32_t* lcolb, const int32_t* lpivb, const int32_t* hdrb, const float* rowb, float* x,
                        int32_t ipt, int32_t m, int32_t steps, const Copy& out, const Reads& r) {
    return back_rows<S>(lcolb, lpivb, hdrb, rowb, x, ipt, m, steps, out, r);
}

// The ranges of reads of the stored equations in the buffer as it is, and the rows they make
// (SolveCache::reads_first): all three empty where the stored equations' words or pivot rows lie
// outside the buffer and the row store.
void make_reads(std::vector<int32_t>& first, std::vector<int32_t>& last, std::vector<int32_t>& made) {
    const auto& B = BLKBUF;
    const int32_t neqb = B.NEQB;
    first.clear();
    last.clear();
    made.clear();
    if (neqb < 1 || neqb > int32_t(MEQ)) return;
    std::vector<int32_t> start(std::size_t(neqb) + 1);
    int32_t ipt = B.IPT;
    for (int32_t m = neqb; m >= 1; --m) {
        ipt -= B.LCOLB(m);
        if (ipt < 0 || B.LPIVB(m) < 1 || B.LPIVB(m) > B.LCOLB(m)) return;
        start[std::size_t(m)] = ipt;
    }
    constexpr int32_t ROWS = int32_t(MEQ) + 2;  // the row store's rows 0..MEQ + 1
    const auto row_of = [](int32_t h) { return h < 0 ? -h : h; };
    // Per row, the equation that makes it: 0 none, -1 more than one.
    std::vector<int32_t> maker(std::size_t(ROWS), 0);
    std::vector<int32_t> rows(std::size_t(neqb) + 2, 0);
    for (int32_t m = 1; m <= neqb; ++m) {
        const int32_t e = row_of(B.HDRB.data()[start[std::size_t(m)] + B.LPIVB(m) - 1]);
        if (e < 1 || e >= ROWS) return;
        rows[std::size_t(m)] = e;
        int32_t& k = maker[std::size_t(e)];
        k = k == 0 ? m : -1;
    }
    first.assign(rows.size(), 0);
    last.assign(rows.size(), 0);
    const auto finite = [](float w) { return (std::bit_cast<uint32_t>(w) & 0x7f800000u) != 0x7f800000u; };
    for (int32_t m = 1; m <= neqb; ++m) {
        const int32_t* h = B.HDRB.data() + start[std::size_t(m)];
        const float* w = B.ROWB.data() + start[std::size_t(m)];
        const int p0 = B.LPIVB(m) - 1;
        bool known = (std::bit_cast<uint32_t>(w[p0]) & 0x7fffffffu) == 0;
        int32_t lo = 0, hi = 0;  // none read yet
        for (int t = 0; known && t < B.LCOLB(m); ++t) {
            const int32_t row = row_of(h[t]);
            known = finite(w[t]);
            if (t == p0 || row == 0) continue;  // its own value; a hole reads row 0
            const int32_t k = row < ROWS ? maker[std::size_t(row)] : 0;
            known = known && k > m;
            lo = lo == 0 ? k : std::min(lo, k);
            hi = std::max(hi, k);
        }
        if (!known) continue;
        first[std::size_t(m)] = lo == 0 ? m + 1 : lo;
        last[std::size_t(m)] = lo == 0 ? m : hi;
    }
    made = std::move(rows);
}

// The reads of the walk from the newest stored equation (the ranges none until a walk on the
// buffer has made enough values of ±0 to pass sums by), kept while the buffer is the same.
Reads reads_of_buffer() {
    auto& c = SOLVE_CACHE;
    const auto& B = BLKBUF;
    if (c.reads_generation != c.buffer_generation || c.reads_neqb != B.NEQB || c.reads_ipt != B.IPT) {
        c.reads_first.clear();
        c.reads_last.clear();
        c.reads_row.clear();
        c.reads_made = c.reads_wanted = false;
        c.reads_generation = c.buffer_generation;
        c.reads_neqb = B.NEQB;
        c.reads_ipt = B.IPT;
    }
    if (c.reads_wanted && !c.reads_made) {
        make_reads(c.reads_first, c.reads_last, c.reads_row);
        c.reads_made = true;
    } else if (c.reads_made) {
#ifndef NDEBUG
        // The ranges made afresh must be those kept.
        std::vector<int32_t> first, last, row;
        make_reads(first, last, row);
        if (first != c.reads_first || last != c.reads_last || row != c.reads_row) {
            std::fprintf(stderr, "kept reads of the stored equations differ from those made afresh\n");
            std::abort();
        }
#endif
    }
    Reads r;
    r.made_nonzero = ROWSTORE_WORK.made_nonzero;
    if (!c.reads_row.empty()) {
        r.first = c.reads_first.data();
        r.last = c.reads_last.data();
        r.row = c.reads_row.data();
    }
    return r;
}

// A walk of `walked` equations without the ranges wants them for the next walk on the buffer
// when at least one value in 16 it made was ±0.
void note_zeros(const Reads& r, int32_t neqb, int32_t walked) {
    if (r.first || walked <= 0) return;
    const int32_t zeros = walked - r.made_nonzero[neqb - walked + 1];
    if (zeros >= walked / 16 && zeros > 0) SOLVE_CACHE.reads_wanted = true;
}

// Runs the back-substitution with the copy `out`. A hole reads row 0: the sums are passed by
// only while it is ±0.
void back_substitute_copying(int32_t nszf, int32_t nqg, const Copy& out) {
    auto& B = BLKBUF;
    with_lanes(nqg, [&](auto s) {
        constexpr int S = decltype(s)::value;
        const auto run = tuned::use_wide() ? back_rows_wide<S> : back_rows_plain<S>;
        const auto* row0 = reinterpret_cast<const typename BackRows<S>::vec*>(ROWSTORE_WORK.x);
        const Reads reads = BackRows<S>::magnitudes(row0) == 0 ? reads_of_buffer() : Reads{};
        const int32_t neqb = B.NEQB;
        B.IPT = run(B.LCOLB.data(), B.LPIVB.data(), B.HDRB.data(), B.ROWB.data(), ROWSTORE_WORK.x, B.IPT, neqb, nszf,
                    out, reads);
        if (reads.made_nonzero) note_zeros(reads, neqb, std::min(nszf, neqb));
    });
}

}  // namespace

void load(int32_t nszf, int32_t nqg) {
    const std::size_t S = std::size_t(lanes(nqg));
    const float* r1 = BLKSOL.R1.data();
    std::fill(ROWSTORE_WORK.x, ROWSTORE_WORK.x + std::size_t(nszf + 2) * S, 0.0f);
    for (int k = 0; k < nqg; ++k) {
        const float* col = r1 + std::size_t(k) * R1LD;
        for (int32_t q = 1; q <= nszf; ++q) ROWSTORE_WORK.x[std::size_t(q) * S + std::size_t(k)] = col[q];
    }
}

void store(int32_t nszf, int32_t nqg) {
    const std::size_t S = std::size_t(lanes(nqg));
    float* r1 = BLKSOL.R1.data();
    for (int k = 0; k < nqg; ++k) {
        float* col = r1 + std::size_t(k) * R1LD;
        for (int32_t q = 1; q <= nszf; ++q) col[q] = ROWSTORE_WORK.x[std::size_t(q) * S + std::size_t(k)];
    }
}

RhsTarget target(int32_t nqg) { return {ROWSTORE_WORK.x, std::size_t(lanes(nqg)), 1}; }

int32_t reduce(int32_t m0, int32_t m1, int32_t ipt, int32_t nszf, int32_t nqg) {
    return reduce_equations<false>(m0, m1, ipt, nqg, nszf + 1);
}

int32_t reduce_dropping(int32_t m0, int32_t m1, int32_t ipt, int32_t nqg) {
    return reduce_equations<true>(m0, m1, ipt, nqg, 0);
}

void back_substitute(int32_t nszf, int32_t nqg) { back_substitute_copying(nszf, nqg, Copy{}); }

void back_substitute_and_store(int32_t nszf, int32_t nqg) {
    if (nszf < 1 || nszf > int32_t(MEQ)) {
        back_substitute(nszf, nqg);
        store(nszf, nqg);
        return;
    }
    // Each value goes to R1 as it is made: when the walk made every row 1..nszf once, those are
    // the values store would copy, and no other row of R1 would change.
    uint8_t* seen = ROWSTORE_WORK.seen;
    std::fill(seen, seen + nszf + 1, uint8_t(0));
    back_substitute_copying(nszf, nqg, Copy{BLKSOL.R1.data(), nqg, nszf, seen});
    bool once = seen[0] == 0;
    for (int32_t q = 1; once && q <= nszf; ++q) once = seen[q] == 1;
    if (!once) store(nszf, nqg);
#ifndef NDEBUG
    // The words of R1 are those of the copy after the walk.
    const std::size_t S = std::size_t(lanes(nqg));
    for (int k = 0; k < nqg; ++k)
        for (int32_t q = 1; q <= nszf; ++q)
            assert(std::bit_cast<uint32_t>(BLKSOL.R1.data()[std::size_t(k) * R1LD + std::size_t(q)]) ==
                   std::bit_cast<uint32_t>(ROWSTORE_WORK.x[std::size_t(q) * S + std::size_t(k)]));
#endif
}

}  // namespace model::rowstore
