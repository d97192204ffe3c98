#include "model/solver/elimination.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blocks.hpp"
#include "model/solver/buffiles.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/solvecache.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

namespace {

constexpr int NMAX = int(MFRNT);       // front width; also the leading dimension of EQ
constexpr std::size_t R1LD = MEQ + 1;  // leading dimension of R1 (rows 0..MEQ)
constexpr float PIVMIN = 1.0e-8f;      // smallest pivot magnitude eliminated
constexpr float TINY = 1.0e-29f;       // values below this are dropped from the reduction
constexpr int MAX_HOLES = 20;          // an elimination that leaves one hole more compacts

float drop_tiny(float v) { return std::fabs(v) < TINY ? 0.0f : v; }

// Entry (r, t) of the front, 0-based.
float& eq_at(int r, int t) { return BLKFRN.EQ.data()[std::size_t(r) + std::size_t(t) * NMAX]; }

// The rank-one update of the front: entry (r, t) -= rowp[t] * c[r] for the rows r = lo..hi
// whose mask is set, over the columns t < lcol that hold an equation other than the pivot's.
// Column by column, so that the inner loop runs down contiguous storage. A row whose mask is
// clear keeps its bits: its product is masked to +0 and x - (+0) is x for every x, the sign of
// a zero included. Hole columns hold +0 and stay +0; the pivot column is cleared afterwards.
VORDELMAX_BODY void update_front(float* __restrict eq, const float* __restrict c, const uint32_t* __restrict mask,
                                 const float* __restrict rowp, const int32_t* __restrict lhed, int lcol, int p0, int lo,
                                 int hi) {
    for (int t = 0; t < lcol; ++t) {
        if (lhed[t] == 0 || t == p0) continue;
        const float rp = rowp[t];
        float* __restrict col = eq + std::size_t(t) * NMAX;
        for (int r = lo; r <= hi; ++r) {
            const uint32_t prod = std::bit_cast<uint32_t>(rp * c[r]) & mask[r];
            col[r] = col[r] - std::bit_cast<float>(prod);
        }
    }
}

[[noreturn]] void stop_front_too_wide(int32_t N) {
    static const io::Format nerror("' NERROR =',I5");
    static const io::Format at_elem("10X,'..STOP AT ELEMENT',I10");
    const int ch = io::CONSOLE_OUT;  // LUNERR: the console
    io::write_line(ch, "");
    io::write(ch, nerror, io::Items{int32_t(2)});
    io::write_line(ch, "");
    io::write_line(ch, "NMAX IS NOT SUFFICIENTLY LARGE TO PERMIT ASSEMBLY OF THE NEXT ELEMENT");
    io::write_line(ch, "  INCREASE NMAX OR LOOK FOR ERROR IN ELEMENT ELIMINATION ORDER");
    io::write_line(ch, "");
    io::write_line(ch, "");
    io::write(ch, at_elem, io::Items{N});
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in FRONT ")});
    io::stop_code(7801);
}

// Front position of a new equation: the first hole from position s on, else a new position at
// the end with its row and column cleared. Stops when the front is full.
int32_t new_position(int32_t N, int32_t s, Front& f) {
    for (int32_t r = s; r <= f.lcol; ++r)
        if (BLKFRN.LHED(r) == 0) {
            --f.ishrk;
            return r;
        }
    if (f.lcol == NMAX) stop_front_too_wide(N);
    const int32_t q = ++f.lcol;
    for (int t = 0; t < q; ++t) {
        eq_at(t, q - 1) = 0.0f;
        eq_at(q - 1, t) = 0.0f;
    }
    return q;
}

// The fully summed position of largest diagonal magnitude, the later one of equal magnitudes;
// 0 when no position is fully summed.
int32_t choose_pivot(const Front& f) {
    int32_t lpiv = 0;
    float amax = 0.0f;
    for (int r = 0; r < f.lcol; ++r) {
        if (BLKFRN.LHED.data()[r] >= 0) continue;
        const float d = std::fabs(eq_at(r, r));
        if (lpiv == 0 || d >= amax) {
            lpiv = r + 1;
            amax = d;
        }
    }
    return lpiv;
}

// Appends the pivot equation (LHED of the current front, its row and column: ROWP and COLP
// unless given) to the buffer and returns
// the word where its entries start.
int32_t store_equation(int32_t p, float piv, int lcol, const float* rowp = BLKFRN.ROWP.data(),
                       const float* colp = BLKFRN.COLP.data()) {
    ++SOLVE_CACHE.buffer_generation;
    auto& B = BLKBUF;
    B.NEQB += 1;
    B.LCOLB(B.NEQB) = lcol;
    B.LPIVB(B.NEQB) = p;
    B.PIVB(B.NEQB) = piv;
    const int32_t ipt = B.IPT;
    std::copy_n(BLKFRN.LHED.data(), lcol, B.HDRB.data() + ipt);
    std::copy_n(rowp, lcol, B.ROWB.data() + ipt);
    std::copy_n(colp, lcol, B.COLB.data() + ipt);
    B.IPT += lcol;
    return ipt;
}

// Eliminates the fully summed equation at position p (1-based) with pivot `piv`: the pivot row
// over the pivot into ROWP, the pivot column into COLP, every other row of the front less its
// pivot-column entry times ROWP (entries below 1e-29 dropped), the equation stored in the
// buffer, the right-hand sides reduced with it when `rhs`, and row and column p cleared.
void eliminate(int32_t p, float piv, int lcol, int32_t nqg, bool rhs) {
    float* eq = BLKFRN.EQ.data();
    const int32_t* lhed = BLKFRN.LHED.data();
    float* rowp = BLKFRN.ROWP.data();
    float* colp = BLKFRN.COLP.data();
    const int p0 = p - 1;
    float* pcol = eq + std::size_t(p0) * NMAX;

    // The pivot row is strided in EQ: gather it first, then divide.
    for (int r = 0; r < lcol; ++r) rowp[r] = eq_at(p0, r);
    for (int r = 0; r < lcol; ++r) rowp[r] = rowp[r] / piv;
    float c[NMAX];  // the pivot column without the pivot, small entries dropped
    std::copy_n(pcol, lcol, c);
    std::copy_n(pcol, lcol, colp);
    c[p0] = 0.0f;
    rowp[p0] = 0.0f;
    colp[p0] = piv;
    for (int r = 0; r < lcol; ++r) {
        c[r] = drop_tiny(c[r]);
        rowp[r] = drop_tiny(rowp[r]);
    }
    // The stored pivot row holds +0 at the holes too, whatever the pivot (a hole's entry is +0,
    // but +0 over a NaN pivot is not): the row store's back-substitution takes every stored
    // term as it is, a hole's as +0 times the zero row.
    for (int r = 0; r < lcol; ++r)
        if (lhed[r] == 0) rowp[r] = 0.0f;

    // Only the rows rmin..rmax with a nonzero pivot-column entry change.
    int rmin = lcol, rmax = -1;
    for (int r = 0; r < lcol; ++r)
        if (c[r] != 0.0f) {
            rmin = std::min(rmin, r);
            rmax = r;
        }
    if (rmax >= 0) {
        uint32_t mask[NMAX];
        for (int r = rmin; r <= rmax; ++r) mask[r] = c[r] != 0.0f ? ~0u : 0u;
        update_front(eq, c, mask, rowp, lhed, lcol, p0, rmin, rmax);
    }

    const int32_t ipt = store_equation(p, piv, lcol);
    if (rhs) reduce_rhs_with_stored(BLKBUF.NEQB, ipt, nqg);

    for (int t = 0; t < lcol; ++t) eq_at(p0, t) = 0.0f;
    std::fill(pcol, pcol + lcol, 0.0f);
    BLKFRN.LHED(p) = 0;
}

// Several eliminations in one sweep of the front (the tuned path; under a Reference guard every
// elimination goes through eliminate alone). Each further pivot is chosen, and its row and column
// taken, from the front as the eliminations before it leave it, computed entry by entry; then
// each entry of the front receives the subtractions of the group's pivots in their order, with
// the masks and dropped values of eliminating one at a time, in one pass over the front.

constexpr int MAX_GROUP = 4;  // pivots of one sweep

// A pivot's share of the front update: its column without the pivot, small entries dropped, and
// the rows lo..hi whose entry is not zero, with their masks (hi < 0 when there are none).
// For a finite pivot-row entry the mask is not needed: where c is +0, a product with c of a
// nonnegative entry, and with cn (c with -0 where c is zero) of a negative one, is the +0 the
// mask gives, and elsewhere c and cn hold the same values.
struct PivotShare {
    float c[NMAX];
    float cn[NMAX];
    uint32_t mask[NMAX];
    int lo = 0, hi = -1;
};

// What eliminate makes of the row `prow` (entry t at prow[t * stride]) and column `pcol` of the
// pivot at p0 (0-based): ROWP's entries into rowp, COLP's into colp, and the update's share into
// s. The division is done at every position, as eliminate does, and its result replaced at the
// pivot and the holes.
void prepare_pivot(const float* prow, std::size_t stride, const float* pcol, int p0, float piv, int lcol,
                   const int32_t* lhed, float* __restrict rowp, float* __restrict colp, PivotShare& s) {
    float* __restrict c = s.c;
    for (int r = 0; r < lcol; ++r) rowp[r] = prow[std::size_t(r) * stride] / piv;
    for (int r = 0; r < lcol; ++r) {
        rowp[r] = lhed[r] == 0 ? 0.0f : drop_tiny(rowp[r]);
        colp[r] = pcol[r];
        c[r] = drop_tiny(pcol[r]);
    }
    rowp[p0] = 0.0f;
    colp[p0] = piv;
    c[p0] = 0.0f;
    int lo = 0, hi = lcol - 1;
    while (lo < lcol && c[lo] == 0.0f) ++lo;
    while (hi >= lo && c[hi] == 0.0f) --hi;
    s.lo = hi >= lo ? lo : lcol;
    s.hi = hi >= lo ? hi : -1;
    for (int r = s.lo; r <= s.hi; ++r) {
        s.mask[r] = c[r] != 0.0f ? ~0u : 0u;
        s.cn[r] = c[r] != 0.0f ? c[r] : -0.0f;
    }
}

// Entry x of row r in a column that receives the share s with the pivot-row entry rp: as
// update_front leaves it.
inline float subtracted(float x, const PivotShare& s, float rp, int r) {
    if (r < s.lo || r > s.hi) return x;
    return x - std::bit_cast<float>(std::bit_cast<uint32_t>(rp * s.c[r]) & s.mask[r]);
}

// Rows lo..hi of the share's range in `col` (a copy of a column that receives it) receive its
// subtraction with the pivot-row entry rp.
void subtract_one(float* __restrict col, const PivotShare& s, float rp) {
    const float* __restrict c = s.c;
    const uint32_t* __restrict mask = s.mask;
    for (int r = s.lo; r <= s.hi; ++r)
        col[r] = col[r] - std::bit_cast<float>(std::bit_cast<uint32_t>(rp * c[r]) & mask[r]);
}

// Rows lo..hi of one column receive the subtractions of the N shares in their order, for finite
// pivot-row entries rp: each product with c or cn as the sign of its entry says (PivotShare).
template <int N>
VORDELMAX_BODY void subtract_rows_finite(float* __restrict col, const PivotShare* const* sh, const float* rp, int lo,
                                         int hi) {
    auto pick = [&](int i) { return std::signbit(rp[i]) ? sh[i]->cn : sh[i]->c; };
    const float* __restrict z0 = pick(0);
    const float* __restrict z1 = N > 1 ? pick(1) : z0;
    const float* __restrict z2 = N > 2 ? pick(2) : z0;
    const float* __restrict z3 = N > 3 ? pick(3) : z0;
    const float r0 = rp[0], r1 = N > 1 ? rp[1] : 0.0f, r2 = N > 2 ? rp[2] : 0.0f, r3 = N > 3 ? rp[3] : 0.0f;
    for (int r = lo; r <= hi; ++r) {
        float x = col[r] - r0 * z0[r];
        if constexpr (N > 1) x = x - r1 * z1[r];
        if constexpr (N > 2) x = x - r2 * z2[r];
        if constexpr (N > 3) x = x - r3 * z3[r];
        col[r] = x;
    }
}

// Rows lo..hi of one column receive the subtractions of the N shares in their order.
template <int N>
VORDELMAX_BODY void subtract_rows(float* __restrict col, const PivotShare* const* sh, const float* rp, int lo, int hi) {
    const float* __restrict c0 = sh[0]->c;
    const uint32_t* __restrict m0 = sh[0]->mask;
    const float* __restrict c1 = N > 1 ? sh[1]->c : c0;
    const uint32_t* __restrict m1 = N > 1 ? sh[1]->mask : m0;
    const float* __restrict c2 = N > 2 ? sh[2]->c : c0;
    const uint32_t* __restrict m2 = N > 2 ? sh[2]->mask : m0;
    const float* __restrict c3 = N > 3 ? sh[3]->c : c0;
    const uint32_t* __restrict m3 = N > 3 ? sh[3]->mask : m0;
    const float r0 = rp[0], r1 = N > 1 ? rp[1] : 0.0f, r2 = N > 2 ? rp[2] : 0.0f, r3 = N > 3 ? rp[3] : 0.0f;
    for (int r = lo; r <= hi; ++r) {
        float x = col[r] - std::bit_cast<float>(std::bit_cast<uint32_t>(r0 * c0[r]) & m0[r]);
        if constexpr (N > 1) x = x - std::bit_cast<float>(std::bit_cast<uint32_t>(r1 * c1[r]) & m1[r]);
        if constexpr (N > 2) x = x - std::bit_cast<float>(std::bit_cast<uint32_t>(r2 * c2[r]) & m2[r]);
        if constexpr (N > 3) x = x - std::bit_cast<float>(std::bit_cast<uint32_t>(r3 * c3[r]) & m3[r]);
        col[r] = x;
    }
}

// The rows of the front cut where a share's rows begin or end: in each piece the same shares
// apply, in the group's order.
struct RowPieces {
    int count = 0;
    int lo[2 * MAX_GROUP + 1], hi[2 * MAX_GROUP + 1];
    int n[2 * MAX_GROUP + 1];                 // shares that apply
    int which[2 * MAX_GROUP + 1][MAX_GROUP];  // which, in order
};

RowPieces row_pieces(const PivotShare* const* sh, int k) {
    int cuts[2 * MAX_GROUP];
    int nc = 0;
    for (int i = 0; i < k; ++i)
        if (sh[i]->hi >= 0) {
            cuts[nc++] = sh[i]->lo;
            cuts[nc++] = sh[i]->hi + 1;
        }
    for (int j = 1; j < nc; ++j)  // a handful: insertion
        for (int i = j; i > 0 && cuts[i - 1] > cuts[i]; --i) std::swap(cuts[i - 1], cuts[i]);
    RowPieces p;
    for (int j = 0; j + 1 < nc; ++j) {
        if (cuts[j] == cuts[j + 1]) continue;
        const int lo = cuts[j], hi = cuts[j + 1] - 1;
        int n = 0;
        for (int i = 0; i < k; ++i)
            if (sh[i]->lo <= lo && hi <= sh[i]->hi) p.which[p.count][n++] = i;
        if (n == 0) continue;
        p.lo[p.count] = lo;
        p.hi[p.count] = hi;
        p.n[p.count] = n;
        ++p.count;
    }
    return p;
}

// One piece of rows, over the columns `cols` (those that still hold an equation: the group's own
// positions are holes by now), receives its N shares `w` in the group's order.
template <int N>
VORDELMAX_BODY void update_piece(float* eq, const int* cols, int ncols, const float* const* rowp,
                                 const PivotShare* const* sh, const int* w, int lo, int hi) {
    const PivotShare* s[N];
    const float* rw[N];
    for (int i = 0; i < N; ++i) {
        s[i] = sh[w[i]];
        rw[i] = rowp[w[i]];
    }
    for (int j = 0; j < ncols; ++j) {
        const int t = cols[j];
        float* col = eq + std::size_t(t) * NMAX;
        float rp[N];
        bool finite = true;
        for (int i = 0; i < N; ++i) {
            rp[i] = rw[i][t];
            finite = finite && std::isfinite(rp[i]);
        }
        if (finite) subtract_rows_finite<N>(col, s, rp, lo, hi);
        else subtract_rows<N>(col, s, rp, lo, hi);
    }
}

// The group's update: each piece of rows receives the shares that apply to it.
VORDELMAX_BODY void update_front_group(float* eq, const int32_t* lhed, int lcol, const float* const* rowp,
                                       const PivotShare* const* sh, const RowPieces& p) {
    int cols[NMAX];
    int ncols = 0;
    for (int t = 0; t < lcol; ++t)
        if (lhed[t] != 0) cols[ncols++] = t;
    for (int j = 0; j < p.count; ++j) {
        const int* w = p.which[j];
        switch (p.n[j]) {
            case 1: update_piece<1>(eq, cols, ncols, rowp, sh, w, p.lo[j], p.hi[j]); break;
            case 2: update_piece<2>(eq, cols, ncols, rowp, sh, w, p.lo[j], p.hi[j]); break;
            case 3: update_piece<3>(eq, cols, ncols, rowp, sh, w, p.lo[j], p.hi[j]); break;
            default: update_piece<4>(eq, cols, ncols, rowp, sh, w, p.lo[j], p.hi[j]); break;
        }
    }
}

VORDELMAX_WIDE void update_front_group_wide(float* eq, const int32_t* lhed, int lcol, const float* const* rowp,
                                            const PivotShare* const* sh, const RowPieces& p) {
    update_front_group(eq, lhed, lcol, rowp, sh, p);
}

void update_front_group_plain(float* eq, const int32_t* lhed, int lcol, const float* const* rowp,
                              const PivotShare* const* sh, const RowPieces& p) {
    update_front_group(eq, lhed, lcol, rowp, sh, p);
}

// Eliminates the pivot p (1-based, value piv) and after it, while `more` allows and the
// one-at-a-time elimination would choose a usable pivot next, up to MAX_GROUP - 1 more, with
// all their updates in one sweep. more(i): whether the i-th elimination of the group (0-based)
// leaves neither a full buffer block nor a compaction before the next. Each is stored, its
// right-hand sides reduced, and LPIV and PIVOT left as eliminate leaves them. Returns the count.
template <class More>
int eliminate_group(int32_t p, float piv, int lcol, int32_t nqg, bool rhs, const More& more) {
    float* eq = BLKFRN.EQ.data();
    int32_t* lhed = BLKFRN.LHED.data();
    PivotShare shares[MAX_GROUP];
    float rows[MAX_GROUP - 1][NMAX], cols[MAX_GROUP - 1][NMAX];
    const PivotShare* sh[MAX_GROUP];
    const float* rowp[MAX_GROUP];
    int pos[MAX_GROUP];
    float prow[NMAX], pcol[NMAX];

    int k = 0;
    int p0 = p - 1;
    float pv = piv;
    for (;;) {
        // The pivot at p0 with its row and column as the group's eliminations so far leave them.
        const bool last = k == MAX_GROUP - 1 || !more(k);
        float* rp = last ? BLKFRN.ROWP.data() : rows[k];
        float* cp = last ? BLKFRN.COLP.data() : cols[k];
        if (k == 0) {
            prepare_pivot(eq + p0, NMAX, eq + std::size_t(p0) * NMAX, p0, pv, lcol, lhed, rp, cp, shares[k]);
        } else {
            prepare_pivot(prow, 1, pcol, p0, pv, lcol, lhed, rp, cp, shares[k]);
        }
        sh[k] = &shares[k];
        rowp[k] = rp;
        pos[k] = p0;
        const int32_t ipt = store_equation(p0 + 1, pv, lcol, rp, cp);
        if (rhs) reduce_rhs_with_stored(BLKBUF.NEQB, ipt, nqg);
        lhed[p0] = 0;
        ++k;
        if (last) break;

        // Entry (r, t), for a row r and a column t outside the group, as the group's
        // eliminations leave it: each share where its column received it.
        auto after = [&](int r, int t) {
            float x = eq_at(r, t);
            if (lhed[t] == 0) return x;
            for (int i = 0; i < k; ++i) x = subtracted(x, shares[i], rowp[i][t], r);
            return x;
        };
        // The next choice of choose_pivot on that front.
        int b0 = -1;
        float amax = 0.0f, pb = 0.0f;
        for (int r = 0; r < lcol; ++r) {
            if (lhed[r] >= 0) continue;
            const float v = after(r, r);
            const float d = std::fabs(v);
            if (b0 < 0 || d >= amax) {
                b0 = r;
                amax = d;
                pb = v;
            }
        }
        if (b0 < 0 || std::fabs(pb) < PIVMIN) {
            // The last one stored its row and column in a row of the group: they are ROWP's and
            // COLP's as eliminate leaves them.
            std::copy_n(rowp[k - 1], lcol, BLKFRN.ROWP.data());
            std::copy_n(cols[k - 1], lcol, BLKFRN.COLP.data());
            break;
        }
        BLKFRN.LPIV = b0 + 1;
        BLKFRN.PIVOT = pb;
        // Its row and column, share by share in the group's order (what `after` gives entry by
        // entry); the group's rows and columns are cleared (+0) by then.
        for (int t = 0; t < lcol; ++t) prow[t] = eq_at(b0, t);
        std::copy_n(eq + std::size_t(b0) * NMAX, lcol, pcol);
        for (int i = 0; i < k; ++i) {
            const PivotShare& s = shares[i];
            if (b0 < s.lo || b0 > s.hi) continue;
            const float cb = s.c[b0];
            const uint32_t mb = s.mask[b0];
            const float* ri = rowp[i];
            for (int t = 0; t < lcol; ++t) {
                const float x = prow[t] - std::bit_cast<float>(std::bit_cast<uint32_t>(ri[t] * cb) & mb);
                prow[t] = lhed[t] == 0 ? prow[t] : x;
            }
        }
        for (int i = 0; i < k; ++i) subtract_one(pcol, shares[i], rowp[i][b0]);
        for (int i = 0; i < k; ++i) {
            prow[pos[i]] = 0.0f;
            pcol[pos[i]] = 0.0f;
        }
        p0 = b0;
        pv = pb;
    }

    const RowPieces pieces = row_pieces(sh, k);
    if (tuned::use_wide()) update_front_group_wide(eq, lhed, lcol, rowp, sh, pieces);
    else update_front_group_plain(eq, lhed, lcol, rowp, sh, pieces);
    for (int i = 0; i < k; ++i) {
        for (int t = 0; t < lcol; ++t) eq_at(pos[i], t) = 0.0f;
        std::fill_n(eq + std::size_t(pos[i]) * NMAX, lcol, 0.0f);
    }
    return k;
}

// Moves every occupied front position down to the next free place, keeping the order; the
// rows and columns of EQ move with their equations. Returns the new front width.
int compact_front(int lcol) {
    int32_t* lhed = BLKFRN.LHED.data();
    float* eq = BLKFRN.EQ.data();
    int map[NMAX];
    int live = 0;
    for (int o = 0; o < lcol; ++o)
        if (lhed[o] != 0) map[live++] = o;
    // In place: destination (i, j) never lies after its source (map[i], map[j]), and sources
    // still to be read are never destinations already written.
    for (int j = 0; j < live; ++j) {
        const float* src = eq + std::size_t(map[j]) * NMAX;
        float* dst = eq + std::size_t(j) * NMAX;
        for (int i = 0; i < live; ++i) dst[i] = src[map[i]];
    }
    for (int j = 0; j < live; ++j) {
        lhed[j] = lhed[map[j]];
        BLKSOL.NLOC(std::abs(lhed[j])) = j + 1;
    }
    return live;
}

// Every other row of a stored front whose pivot-column entry is not dropped loses its share of
// the quotients q, for the nqg members (NQ of them when NQ is not 0: a fixed count lets the
// member loop unroll). Each entry of R1 sees one update per stored equation, so the order of
// rows and members does not change its bits.
template <int NQ>
void reduce_rows_of(float* __restrict r1, const int32_t* __restrict h, const float* __restrict c, int lcol, int p0,
                    const float* __restrict q, int32_t nqg) {
    const int members = NQ != 0 ? NQ : nqg;
    for (int t = 0; t < lcol; ++t) {
        if (t == p0) continue;
        const float ct = drop_tiny(c[t]);
        if (ct == 0.0f) continue;
        float* row = r1 + std::abs(h[t]);
        for (int k = 0; k < members; ++k) row[std::size_t(k) * R1LD] = row[std::size_t(k) * R1LD] - q[k] * ct;
    }
}

}  // namespace

int32_t buffer_words() { return std::min<int32_t>(BLKBUF.MBUF, int32_t(MBUFSZ)); }

void set_element_equations(int32_t N) {
    const int ncn = BLK1.NCN;
    for (int j = 1; j <= ncn; ++j) {
        BLKELM.LDST(j) = 0;
        BLKELM.NK(j) = 0;
    }
    for (int j = 1; j <= ncn; ++j) {
        const int32_t node = BLKNOD.NOP(N, j);
        const int32_t e = node == 0 ? 0 : BLKNOD.NBC(node);
        BLKELM.NK(j) = (e != 0 && BLKSOL.LASTEL(e) == N) ? -e : e;
    }
}

void assemble_element(int32_t N, Front& f) {
    const int ncn = BLK1.NCN;
    auto& NK = BLKELM.NK;
    auto& LDST = BLKELM.LDST;
    auto& LHED = BLKFRN.LHED;
    for (int j = 1; j <= ncn; ++j) LDST(j) = 0;

    // Known equations stay where they are (a negative NK marks them fully summed); new ones
    // take the first hole from the search start, which moves to each position taken.
    int32_t s = 1;
    for (int j = 1; j <= ncn; ++j) {
        const int32_t nk = NK(j);
        if (nk == 0) continue;
        const int32_t e = std::abs(nk);
        if (BLKSOL.NLOC(e) != 0) {
            LDST(j) = BLKSOL.NLOC(e);
            if (nk < 0) LHED(LDST(j)) = nk;
            continue;
        }
        const int32_t q = new_position(N, s, f);
        s = q;
        LHED(q) = nk;
        BLKSOL.NLOC(e) = q;
        LDST(j) = q;
    }

    // Equations whose last element this is are fully summed, whatever their sign so far.
    for (int32_t r = 1; r <= f.lcol; ++r) {
        const int32_t h = LHED(r);
        if (h != 0 && BLKSOL.LASTEL(std::abs(h)) == N) LHED(r) = -std::abs(h);
    }
    f.lcmax = std::max(f.lcmax, f.lcol);

    for (int a = 1; a <= ncn; ++a) {
        if (NK(a) == 0) continue;
        for (int b = 1; b <= ncn; ++b) {
            if (NK(b) == 0) continue;
            eq_at(LDST(a) - 1, LDST(b) - 1) += BLKEST.ESTIFM(a, b);
        }
    }
}

int32_t eliminate_summed(Front& f, int32_t nqg, bool rhs, int32_t nps, int32_t& nblk) {
    const int32_t words = buffer_words();
    int32_t done = 0;
    while (f.lcol >= 1) {
        const int32_t lpiv = choose_pivot(f);
        BLKFRN.LPIV = lpiv;
        BLKFRN.PIVOT = lpiv == 0 ? 0.0f : eq_at(lpiv - 1, lpiv - 1);
        if (lpiv == 0 || std::fabs(BLKFRN.PIVOT) < PIVMIN) break;

        if (tuned::use_tuned()) {
            // The i-th elimination of a group (0-based) leaves neither a full block nor a
            // compaction before the next.
            const int32_t ipt0 = BLKBUF.IPT, neqb0 = BLKBUF.NEQB;
            auto more = [&f, ipt0, neqb0, words](int i) {
                return f.ishrk + i < MAX_HOLES && ipt0 + (i + 1) * f.lcol < words - NMAX &&
                       neqb0 + i + 1 < int32_t(MEQ);
            };
            const int k = eliminate_group(lpiv, BLKFRN.PIVOT, f.lcol, nqg, rhs, more);
            done += k - 1;
            f.ishrk += k - 1;
        } else {
            eliminate(lpiv, BLKFRN.PIVOT, f.lcol, nqg, rhs);
        }
        ++done;
        // A full block would have to go to a buffer file.
        if (BLKBUF.IPT >= words - NMAX || BLKBUF.NEQB >= int32_t(MEQ)) XWRT(BLK1.IBUFU, nblk, nps);

        if (f.ishrk >= MAX_HOLES) {
            f.lcol = compact_front(f.lcol);
            f.ishrk = 0;
        } else {
            ++f.ishrk;
        }
    }
    return done;
}

void reduce_rhs_with_stored(int32_t m, int32_t ipt, int32_t nqg) {
    const auto& B = BLKBUF;
    const int lcol = B.LCOLB(m);
    const int p0 = B.LPIVB(m) - 1;
    const float piv = B.PIVB(m);
    const int32_t* h = B.HDRB.data() + ipt;
    const float* c = B.COLB.data() + ipt;
    float* r1 = BLKSOL.R1.data();
    float* qr = BLKELM.QR.data();
    const std::size_t e = std::size_t(std::abs(h[p0]));
    for (int k = 0; k < nqg; ++k) {
        qr[k] = r1[e + std::size_t(k) * R1LD] / piv;
        r1[e + std::size_t(k) * R1LD] = qr[k];
    }
    for (int k = 0; k < nqg; ++k) qr[k] = drop_tiny(qr[k]);
    switch (nqg) {
        case 1: reduce_rows_of<1>(r1, h, c, lcol, p0, qr, 1); break;
        case 2: reduce_rows_of<2>(r1, h, c, lcol, p0, qr, 2); break;
        case 3: reduce_rows_of<3>(r1, h, c, lcol, p0, qr, 3); break;
        case 4: reduce_rows_of<4>(r1, h, c, lcol, p0, qr, 4); break;
        case 5: reduce_rows_of<5>(r1, h, c, lcol, p0, qr, 5); break;
        default: reduce_rows_of<0>(r1, h, c, lcol, p0, qr, nqg); break;
    }
}

void stop_unsatisfied(const Front& f) {
    static const io::Format counts("'   LCOL =',I5,' ISHRK =',I5");
    static const io::Format heads("5I8");
    static const io::Format diag("1P,5E12.4");
    static const io::Format nbc("2I8");
    const int lout = BLK1.LOUT;
    const int32_t lcol = f.lcol;
    io::write_line(lout, "  UNSATISFIED ELIMINATION ERROR STOP");
    io::write(lout, counts, io::Items{lcol, f.ishrk});
    io::write_line(lout, "  CONTENTS OF LHED ARE");
    if (lcol > 0) io::write(lout, heads, io::Items{}.add(BLKFRN.LHED.data(), std::size_t(lcol)));
    io::write_free(io::CONSOLE_OUT, io::Items{BLKFRN.LPIV, BLKFRN.PIVOT});
    io::write_line(lout, "  EQ IS");
    if (lcol > 0) {
        io::Items d;
        for (int32_t r = 1; r <= lcol; ++r) d << BLKFRN.EQ(r, r);
        io::write(lout, diag, d);
    }
    io::write_line(lout, "  NBC ARRAY IS ");
    for (int32_t n = 1; n <= BLK1.NP; ++n) io::write(lout, nbc, io::Items{n, BLKNOD.NBC(n)});
    BUFFILES(1);
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in FRONT - Unsatisfied elimination error ")});
    io::stop_code(7802);
}

}  // namespace model
