#include "model/solver/rowstore.hpp"

#include <algorithm>

#include "model/common/blocks.hpp"
#include "model/solver/tuned.hpp"

namespace model::rowstore {

namespace {

constexpr std::size_t R1LD = MEQ + 1;  // leading dimension of R1 (rows 0..MEQ)
constexpr int MAX_LANES = int(MQL);

// Rows 1..NSZF hold equations; row 0 stays zero (a hole reads it with weight zero) and row
// NSZF + 1 takes the writes that a hole or the pivot would receive in a reduction. A row has
// S lanes: the members 1..NQG and zeros up to a multiple of four.
alignas(64) float g_x[(MEQ + 2) * MQL];

using v4 = float __attribute__((vector_size(16)));

int lanes(int32_t nqg) { return std::max(4, (int(nqg) + 3) / 4 * 4); }

// Back-substitution on the rows: for each stored equation, newest first, s = - sum of
// ROWP(t) * x(h_t) over the positions t that hold an equation, in increasing t (the pivot's
// own term with ROWP(p) = 0 included), then x(e) = s + x(e); every member in its own lane.
// A hole adds the term 0 * 0 of row 0: s starts at +0 and a sum of this kind never becomes
// -0, so subtracting +0 leaves every s bit for bit as skipping the hole does.
template <int S>
VORDELMAX_BODY int32_t back_rows(const int32_t* __restrict lcolb, const int32_t* __restrict lpivb,
                                 const int32_t* __restrict hdrb, const float* __restrict rowb,
                                 float* __restrict x, int32_t ipt, int32_t m, int32_t steps) {
    constexpr int V = S / 4;
    v4* xv = reinterpret_cast<v4*>(x);
    for (int32_t step = 1; step <= steps && m >= 1; ++step, --m) {
        const int lcol = lcolb[m - 1];
        const int p0 = lpivb[m - 1] - 1;
        ipt -= lcol;
        const int32_t* h = hdrb + ipt;
        const float* w = rowb + ipt;
        // The walk goes down the buffer: fetch the equations a few steps ahead.
        for (int t = 0; t < lcol; t += 16) {
            if (ipt - 256 + t >= 0) {
                tuned::prefetch(h - 256 + t);
                tuned::prefetch(w - 256 + t);
            }
        }
        v4 s[V];
        for (int v = 0; v < V; ++v) s[v] = v4{0.0f, 0.0f, 0.0f, 0.0f};
        for (int t = 0; t < lcol; ++t) {
            const int32_t ht = h[t];
            const float wt = (t == p0 || ht == 0) ? 0.0f : w[t];
            const v4* xr = xv + std::size_t(ht < 0 ? -ht : ht) * V;
            for (int v = 0; v < V; ++v) s[v] = s[v] - wt * xr[v];
        }
        const int32_t he = h[p0];
        v4* xe = xv + std::size_t(he < 0 ? -he : he) * V;
        for (int v = 0; v < V; ++v) xe[v] = s[v] + xe[v];
    }
    return ipt;
}

// One stored equation's reduction of the rows: the pivot row is divided by the pivot, then
// every other position that holds an equation loses quotient times its column entry (the
// pivot and the holes write into the spare row instead).
template <int S>
VORDELMAX_BODY void reduce_rows(float* __restrict x, const int32_t* __restrict h, const float* __restrict c,
                                int lcol, int p0, float piv, int32_t spare) {
    constexpr int V = S / 4;
    v4* xv = reinterpret_cast<v4*>(x);
    const int32_t he = h[p0];
    v4* xe = xv + std::size_t(he < 0 ? -he : he) * V;
    v4 q[V];
    for (int v = 0; v < V; ++v) {
        q[v] = xe[v] / piv;
        xe[v] = q[v];
    }
    for (int t = 0; t < lcol; ++t) {
        const int32_t ht = h[t];
        const int32_t row = (t == p0 || ht == 0) ? spare : (ht < 0 ? -ht : ht);
        const float ct = c[t];
        v4* xr = xv + std::size_t(row) * V;
        for (int v = 0; v < V; ++v) xr[v] = xr[v] - q[v] * ct;
    }
}

template <int S>
VORDELMAX_WIDE int32_t back_rows_wide(const int32_t* lcolb, const int32_t* lpivb, const int32_t* hdrb,
                                      const float* rowb, float* x, int32_t ipt, int32_t m, int32_t steps) {
    return back_rows<S>(lcolb, lpivb, hdrb, rowb, x, ipt, m, steps);
}

template <int S>
int32_t back_rows_plain(const int32_t* lcolb, const int32_t* lpivb, const int32_t* hdrb, const float* rowb,
                        float* x, int32_t ipt, int32_t m, int32_t steps) {
    return back_rows<S>(lcolb, lpivb, hdrb, rowb, x, ipt, m, steps);
}

template <int S>
VORDELMAX_WIDE void reduce_rows_wide(float* x, const int32_t* h, const float* c, int lcol, int p0, float piv,
                                     int32_t spare) {
    reduce_rows<S>(x, h, c, lcol, p0, piv, spare);
}

template <int S>
void reduce_rows_plain(float* x, const int32_t* h, const float* c, int lcol, int p0, float piv, int32_t spare) {
    reduce_rows<S>(x, h, c, lcol, p0, piv, spare);
}

// The back-substitution for S lanes, in the variant the processor runs.
template <int S>
int32_t back_rows_for(int32_t nszf) {
    const auto& B = BLKBUF;
    const auto run = tuned::use_wide() ? back_rows_wide<S> : back_rows_plain<S>;
    return run(B.LCOLB.data(), B.LPIVB.data(), B.HDRB.data(), B.ROWB.data(), g_x, B.IPT, B.NEQB, nszf);
}

template <int S>
void reduce_rows_for(int32_t m, int32_t ipt, int32_t nszf) {
    const auto& B = BLKBUF;
    const auto run = tuned::use_wide() ? reduce_rows_wide<S> : reduce_rows_plain<S>;
    run(g_x, B.HDRB.data() + ipt, B.COLB.data() + ipt, B.LCOLB(m), B.LPIVB(m) - 1, B.PIVB(m), nszf + 1);
}

}  // namespace

void load(int32_t nszf, int32_t nqg) {
    const std::size_t S = std::size_t(lanes(nqg));
    const float* r1 = BLKSOL.R1.data();
    std::fill(g_x, g_x + std::size_t(nszf + 2) * S, 0.0f);
    for (int k = 0; k < nqg; ++k) {
        const float* col = r1 + std::size_t(k) * R1LD;
        for (int32_t q = 1; q <= nszf; ++q) g_x[std::size_t(q) * S + std::size_t(k)] = col[q];
    }
}

void store(int32_t nszf, int32_t nqg) {
    const std::size_t S = std::size_t(lanes(nqg));
    float* r1 = BLKSOL.R1.data();
    for (int k = 0; k < nqg; ++k) {
        float* col = r1 + std::size_t(k) * R1LD;
        for (int32_t q = 1; q <= nszf; ++q) col[q] = g_x[std::size_t(q) * S + std::size_t(k)];
    }
}

void reduce(int32_t m, int32_t ipt, int32_t nszf, int32_t nqg) {
    switch (lanes(nqg)) {
    case 4: reduce_rows_for<4>(m, ipt, nszf); break;
    case 8: reduce_rows_for<8>(m, ipt, nszf); break;
    case 12: reduce_rows_for<12>(m, ipt, nszf); break;
    case 16: reduce_rows_for<16>(m, ipt, nszf); break;
    default: reduce_rows_for<MAX_LANES>(m, ipt, nszf); break;
    }
}

void back_substitute(int32_t nszf, int32_t nqg) {
    auto& B = BLKBUF;
    switch (lanes(nqg)) {
    case 4: B.IPT = back_rows_for<4>(nszf); break;
    case 8: B.IPT = back_rows_for<8>(nszf); break;
    case 12: B.IPT = back_rows_for<12>(nszf); break;
    case 16: B.IPT = back_rows_for<16>(nszf); break;
    default: B.IPT = back_rows_for<MAX_LANES>(nszf); break;
    }
}

}  // namespace model::rowstore
