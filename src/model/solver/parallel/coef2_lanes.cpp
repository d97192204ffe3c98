// COEF2 in vector lanes: the tuned body beside the reference body of coef2.cpp. Each lane does
// the operations of the reference for one node, member or constituent, in the same order, so
// that both give the same bits; the elements of a pass may run on worker threads.
#include "model/solver/parallel/coef2_lanes.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blktim.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/jacobian.hpp"
#include "model/solver/material.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/pass_settings.hpp"
#include "model/solver/point_terms.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

namespace {

// The shape tables of the two rules as SHAPE2D leaves them, for the workers (made once by
// coef2_prepare, which leaves BLKSHP2 alone).
BlkShp2 g_tables[2];
bool g_tables_made = false;

// Point values handed to the source-term routine, static so that no call builds them anew:
// work space of one element on each thread, nothing in them is kept from one element to the next.
thread_local Array1<float, MQL> g_c;
thread_local Array1<float, MQL> g_cb;
thread_local Array1<float, MQL> g_ws;
// The source-term routine's element part, taken once per element.
thread_local WqsrcElement g_src;

// The pass whose elements are being computed (0: none), numbered by coef2_begin_pass. Within a
// pass the inputs of the source terms' element part (the constituents, their rates, couplings
// and factors, the beds of the materials) stay as they are: the pass writes only the elements'
// results and the point values. Set on the calling thread before the workers take elements.
std::atomic<uint64_t> g_pass{0};
uint64_t g_passes = 0;

// The element part of the last element of the current pass on this thread (in g_src), by its
// position code and material, which with those inputs are all it is made from, and, when its
// terms are the same at every point, the words of a point: work space of each thread, of no
// use once its pass has ended.
struct SourceMemo {
    uint64_t pass = 0;
    int32_t b = -1;
    int32_t m = -1;
    bool words = false;  // src, dkr and ws hold a point's words of constituents 1..NQAL
    float src[MQL];
    float dkr[MQL];
    float ws[MQL];
};
thread_local SourceMemo g_memo;

// Vectors of the compiler's vector extension: every lane is an IEEE operation of its own, so a
// lane holds the bits of the same scalar expression.
using d4 = double __attribute__((vector_size(32)));
using f4 = float __attribute__((vector_size(16)));
using f8 = float __attribute__((vector_size(32)));

// Four 4-byte lanes as 8-byte reals and back, each lane converted as a scalar is (the lane-wise
// construction compiles to one conversion of all four). The helpers are always inlined: no call
// passes or returns a vector, so the note on the vector calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
VORDELMAX_BODY d4 widen(const f4& v) { return d4{v[0], v[1], v[2], v[3]}; }
VORDELMAX_BODY f4 narrow(const d4& v) { return f4{float(v[0]), float(v[1]), float(v[2]), float(v[3])}; }

// Vectors read and written at any address of their element type (a copy of their bytes, which
// compiles to one unaligned load or store).
template <class V, class T>
VORDELMAX_BODY V load_lanes(const T* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <class V, class T>
VORDELMAX_BODY void store_lanes(T* p, const V& v) {
    __builtin_memcpy(p, &v, sizeof v);
}
VORDELMAX_BODY d4 load_d4(const double* p) { return load_lanes<d4>(p); }
VORDELMAX_BODY f4 load_f4(const float* p) { return load_lanes<f4>(p); }
VORDELMAX_BODY f8 load_f8(const float* p) { return load_lanes<f8>(p); }
VORDELMAX_BODY void store_d4(double* p, const d4& v) { store_lanes(p, v); }
VORDELMAX_BODY void store_f4(float* p, const f4& v) { store_lanes(p, v); }
VORDELMAX_BODY void store_f8(float* p, const f8& v) { store_lanes(p, v); }

// Lanes of the node values at a point: eight; those of a six-node element past its nodes read
// the unused rows of the shape tables and hold values that nothing reads.
constexpr int32_t NODE_LANES = 8;

// Constituent lanes of an element: at least NQAL, NQG and every member, in fours, so that the
// loops over constituents and members have a fixed length. The lanes past them read the unused
// slots of the node arrays (within MQL) and hold values that nothing reads.
constexpr int32_t FEW_LANES = 8;
constexpr int32_t ALL_LANES = int32_t(MQL);
static_assert(ALL_LANES % 4 == 0);

// What an element's nodes hold, gathered once per element in the lanes the point sums run in.
template <int32_t NC, int32_t L>
struct NodalValues {
    alignas(32) float cn[NC][L];   // concentrations divided by their vertical weights, per constituent
    alignas(32) float cbn[NC][L];  // bed concentrations, per constituent (when a source term reads them)
    alignas(32) double cm[NC][L];  // cn of the members, as 8-byte reals, per member
    alignas(32) float cdm[NC][L];  // time derivatives divided by the weights, per member
    alignas(32) float h4[NC][8];   // depth, bed, the two depth factors, u, v (4-byte sums with N)
    alignas(32) double hx[NC][4];  // depth, bed, u, relative density (8-byte sums with dN/dx)
    alignas(32) double hy[NC][4];  // depth, bed, v, relative density (8-byte sums with dN/dy)
};

// Values at one integration point, each summed over the nodes in node order.
template <int32_t L>
struct PointSums {
    alignas(32) float c[L];    // concentration, per constituent
    alignas(32) float cb[L];   // bed concentration, per constituent (when read)
    alignas(32) double cx[L];  // concentration gradient, per member
    alignas(32) double cy[L];
    alignas(32) float cd[L];   // time derivative, per member
    alignas(32) float h4[8];   // as NodalValues::h4
    alignas(32) double hx[4];  // as NodalValues::hx
    alignas(32) double hy[4];  // as NodalValues::hy
};

// The point sums of the hydrodynamics and the constituents: one sum per lane, in node order.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void point_sums(const NodalValues<NC, L>& v, const float* snp, const double* dnx, const double* dny,
                               bool bed, PointSums<L>& s) {
    f8 h4 = {};
    d4 hx = {};
    d4 hy = {};
    f4 c[L / 4] = {};
    f4 cd[L / 4] = {};
    d4 cx[L / 4] = {};
    d4 cy[L / 4] = {};
    for (int32_t j = 0; j < NC; ++j) {
        const float nj = snp[j];
        const double xj = dnx[j];
        const double yj = dny[j];
        h4 += nj * load_f8(v.h4[j]);
        hx += xj * load_d4(v.hx[j]);
        hy += yj * load_d4(v.hy[j]);
        for (int32_t g = 0; g < L / 4; ++g) {
            c[g] += nj * load_f4(v.cn[j] + 4 * g);
            const d4 cm = load_d4(v.cm[j] + 4 * g);
            cx[g] += xj * cm;
            cy[g] += yj * cm;
            cd[g] += nj * load_f4(v.cdm[j] + 4 * g);
        }
    }
    store_f8(s.h4, h4);
    store_d4(s.hx, hx);
    store_d4(s.hy, hy);
    for (int32_t g = 0; g < L / 4; ++g) {
        store_f4(s.c + 4 * g, c[g]);
        store_f4(s.cd + 4 * g, cd[g]);
        store_d4(s.cx + 4 * g, cx[g]);
        store_d4(s.cy + 4 * g, cy[g]);
    }
    if (!bed) return;
    f4 cb[L / 4] = {};
    for (int32_t j = 0; j < NC; ++j)
        for (int32_t g = 0; g < L / 4; ++g) cb[g] += snp[j] * load_f4(v.cbn[j] + 4 * g);
    for (int32_t g = 0; g < L / 4; ++g) store_f4(s.cb + 4 * g, cb[g]);
}

// The element's nodes, the members of the pass and what its points interpolate, gathered once
// per element (NC nodes, L constituent lanes).
template <int32_t NC, int32_t L>
struct Element {
    int32_t N;
    int32_t m;  // material number
    int32_t node[NC];
    float rho[NC];  // densities relative to node 1
    float x[NC];    // local coordinates, node 1 at the origin
    float y[NC];
    bool density_term;           // the material disperses along the density gradient
    float dmin1;                 // the material's least coefficient along the flow
    bool uses_cb;                // a source term reads the bed values: they are interpolated
    bool in_order;               // the members are constituents 1..NQG
    int32_t member[L];           // members of the pass (0-based constituents)
    alignas(32) float eload[L];  // their element loads (lanes past NQG zero)
    alignas(32) float esrc[L];   // their element sources (lanes past NQG zero)
    NodalValues<NC, L> v;
};

// Shape functions of one point (also as 8-byte reals for the 8-byte terms), their derivatives
// in x and y and the point's weighted area, in node lanes.
struct Point {
    const float* sn;
    alignas(32) double dnx[NODE_LANES];
    alignas(32) double dny[NODE_LANES];
    alignas(32) double snd[NODE_LANES];
    double A;
};

// What the element's points add up, left in `out` at the end: the element's area, the masses,
// the matrix and the right-hand sides.
template <int32_t NC, int32_t L>
struct Sums {
    float area;
    d4 mass[L / 4];
    alignas(32) float em[NC][NODE_LANES];  // em[j][i]: ESTIFM(i + 1, j + 1); lanes i past NC unused
    alignas(32) float fl[L][NODE_LANES];   // fl[K][i]: F(i + 1, K + 1)
    // Values of the members at a point (the lanes past NQG stay zero).
    alignas(32) float cK[L];
    alignas(32) float srcK[L];
    alignas(32) float dkrK[L];
    // The source terms of an earlier point hold at every later point of the element.
    bool sources_held;
};

// The members of the pass, their element loads and sources; whether they are constituents
// 1..NQG in order.
template <int32_t NC, int32_t L>
VORDELMAX_BODY bool gather_members(int32_t nqg, Element<NC, L>& e) {
    const Blkcon& con = BLKCON;
    const Blklod& lod = BLKLOD;
    bool in_order = true;
    for (int32_t K = 0; K < L; ++K) e.eload[K] = e.esrc[K] = 0.0f;
    for (int32_t K = 0; K < nqg; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K + 1));
        e.member[K] = k - 1;
        e.eload[K] = lod.ELLOAD(e.N, k);
        e.esrc[K] = lod.EVOL(e.N, k);
        if (k != K + 1) in_order = false;
    }
    return in_order;
}

// The nodal values: concentrations and time derivatives divided by their vertical weights, the
// hydrodynamics and the bed.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void gather_nodes(int32_t nqg, bool in_order, Element<NC, L>& e) {
    constexpr int32_t G = L / 4;
    const Blknod& nod = BLKNOD;
    NodalValues<NC, L>& v = e.v;
    for (int32_t j = 0; j < NC; ++j) {
        const int32_t n = e.node[j];
        const float* conc = nod.CONC.column(n);
        const float* vdot = nod.VDOT.column(n);
        const float* vw = BLKSAV.VWGT.column(n);
        alignas(32) float cdn[L];
        for (int32_t g = 0; g < G; ++g) {
            const f4 w = load_f4(vw + 4 * g);
            store_f4(v.cn[j] + 4 * g, load_f4(conc + 4 * g) / w);
            store_f4(cdn + 4 * g, load_f4(vdot + 4 * g) / w);
        }
        if (in_order) {
            // The members are constituents 1..NQG: their lanes are those of the constituents.
            for (int32_t g = 0; g < G; ++g) {
                store_d4(v.cm[j] + 4 * g, widen(load_f4(v.cn[j] + 4 * g)));
                store_f4(v.cdm[j] + 4 * g, load_f4(cdn + 4 * g));
            }
        } else {
            for (int32_t K = 0; K < L; ++K) {
                v.cm[j][K] = 0.0;
                v.cdm[j][K] = 0.0f;
            }
            for (int32_t K = 0; K < nqg; ++K) {
                v.cm[j][K] = v.cn[j][e.member[K]];
                v.cdm[j][K] = cdn[e.member[K]];
            }
        }
        if (e.uses_cb) {
            const float* conb = nod.CONB.column(n);
            for (int32_t k = 0; k < L; ++k) v.cbn[j][k] = conb[k];
        }
        const float h4[8] = {nod.DEP(n),    nod.AO(n),     nod.DEPFAC(n), nod.DEPFC2(n),
                             nod.VEL(1, n), nod.VEL(2, n), 0.0f,          0.0f};
        for (int32_t l = 0; l < 8; ++l) v.h4[j][l] = h4[l];
        v.hx[j][0] = v.hy[j][0] = h4[0];
        v.hx[j][1] = v.hy[j][1] = h4[1];
        v.hx[j][2] = h4[4];
        v.hy[j][2] = h4[5];
        v.hx[j][3] = v.hy[j][3] = e.rho[j];
    }
}

// The source terms' element part of element N in g_src: that of the last element of the pass
// on this thread when it has the same position code and material.
VORDELMAX_BODY void source_terms_of(int32_t N) {
    const uint64_t pass = g_pass.load(std::memory_order_relaxed);
    const int32_t b = position_code(BLKNOD.NETYP(N));
    const int32_t m = BLKNOD.IMAT(N) % 100;
    SourceMemo& memo = g_memo;
    if (pass != 0 && memo.pass == pass && memo.b == b && memo.m == m) {
        g_src.N = N;
#ifndef NDEBUG
        WqsrcElement fresh;
        wqsrc_element(N, 0, fresh);
        if (!same_element_terms(fresh, g_src)) {
            std::fprintf(stderr, "source terms held for element %d differ from its own\n", N);
            std::abort();
        }
#endif
        return;
    }
    wqsrc_element(N, 0, g_src);
    memo.pass = pass;
    memo.b = b;
    memo.m = m;
    memo.words = false;
}

// The nodes of element N (which stops without a material type), their local frame, the members
// of the pass and the nodal values in their lanes. When `quiet`, false instead of the stop.
template <int32_t NC, int32_t L>
VORDELMAX_BODY bool gather(int32_t N, const PassSettings& ps, bool quiet, Element<NC, L>& e) {
    e.N = N;
    e.m = material_of(N);
    point_terms::plane_nodes(N, NC, e.node, e.rho, e.x, e.y);
    if (e.m < 1) {
        if (quiet) return false;
        point_terms::no_material_stop(N);
    }
    e.density_term = BLKDEN.DGA(e.m) != 0.0f;
    e.dmin1 = BLKNOD.DMIN(e.m, 1);
    source_terms_of(N);
    e.uses_cb = g_src.uses_cb;
    e.in_order = gather_members(ps.nqg, e);
    gather_nodes(ps.nqg, e.in_order, e);
    return true;
}

// The element's sums cleared, its masses starting from EMASS.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void clear_element(const Element<NC, L>& e, const PassSettings& ps, Sums<NC, L>& s) {
    s = {};
    for (int32_t k = 0; k < ps.nqal; ++k) s.mass[k / 4][k % 4] = BLKLOD.EMASS(e.N, k + 1);
}

// The derivatives of the shape functions in x and y at work-table point p, and the point's
// weighted area.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void point_shape(const Element<NC, L>& e, const BlkShp2& shp, int32_t p, Point& pt) {
    const double* wgt = NC == 6 ? GWT7.data() : GWT9.data();
    const double* sx = shp.SHDX2.column(p);
    const double* se = shp.SHDE2.column(p);
    pt.sn = shp.SHN2.column(p);
    const Jacobian J = jacobian<NC>(sx, se, e.x, e.y);
    const double j11 = J.j11, j12 = J.j12, j21 = J.j21, j22 = J.j22;
    const double det = J.det();
    for (int32_t h = 0; h < NODE_LANES; h += 4) {
        const d4 sxh = load_d4(sx + h);
        const d4 seh = load_d4(se + h);
        store_d4(pt.dnx + h, (j22 * sxh - j12 * seh) / det);
        store_d4(pt.dny + h, (j11 * seh - j21 * sxh) / det);
        store_d4(pt.snd + h, widen(load_f4(pt.sn + h)));
    }
    pt.A = det * wgt[p - 1];
}

// The flow at the point from its sums: depth (at least 0.001), bed, depth factors, velocities
// and their gradients.
template <int32_t L>
VORDELMAX_BODY point_terms::Flow flow_at(const PointSums<L>& s) {
    point_terms::Flow f{s.h4[0], s.h4[1], s.h4[2], s.h4[3], s.h4[4], s.h4[5], s.hx[0],
                        s.hy[0], s.hx[1], s.hy[1], s.hx[2], s.hy[2], s.hx[3], s.hy[3]};
    if (f.H < 0.001f) f.H = 0.001f;
    return f;
}

// The constituents at the point (depth H) handed to the source terms, and their masses added
// into the element's sums.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void conc_at(const Element<NC, L>& e, int32_t nqal, const Point& pt, const PointSums<L>& s, float H,
                            Sums<NC, L>& sums) {
    // Every lane, those past NQAL too (slots of this thread's point values that nothing reads).
    static_assert(L <= int32_t(MQL));
    for (int32_t g = 0; g < L / 4; ++g) store_f4(&g_c(1) + 4 * g, load_f4(s.c + 4 * g));
    for (int32_t g = 0; g < L / 4; ++g) sums.mass[g] += widen(load_f4(s.c + 4 * g)) * pt.A * double(H);
    if (e.uses_cb)
        for (int32_t k = 0; k < L; ++k)
            if (k < nqal) g_cb(k + 1) = s.cb[k];
}

// The diffusion tensor at the point from its coefficients along and across the flow: turned by
// the flow angle, with the dispersion along the density gradient.
template <int32_t NC, int32_t L>
VORDELMAX_BODY point_terms::Tensor tensor_at(const Element<NC, L>& e, const Point& pt, const point_terms::Flow& f,
                                             const point_terms::Diffusion& dc) {
    point_terms::Tensor d = point_terms::turned_tensor(dc);
    if (e.density_term) point_terms::add_density_dispersion(e.m, f.H, f.rx, f.ry, pt.sn, e.node, NC, d);
    return d;
}

// The point's weighted part of the matrix, added into the element's sums; Z the depth below the
// reference surface (for INOTR not 1).
template <int32_t NC, int32_t L>
VORDELMAX_BODY void add_matrix(const PassSettings& ps, const Point& pt, const point_terms::Flow& f,
                               const point_terms::Tensor& d, float q, float Z, Sums<NC, L>& sums) {
    const float H = f.H, U = f.U, V = f.V;
    const float dxx = d.dxx, dyy = d.dyy, dxy = d.dxy;
    const double dH = H, dU = U, dV = V;
    const double dxxd = dxx, dxyd = dxy, dyyd = dyy;
    const float sigma = ps.altm * ps.trans + q - ps.first_rate();
    // Per unknown j: the storage-and-advection part that multiplies N_i, and the diffusive flux
    // D grad N_j that multiplies grad N_i.
    alignas(32) double rowN[NODE_LANES];
    alignas(32) double fx[NODE_LANES];
    alignas(32) double fy[NODE_LANES];
    double scale;
    if (ps.inotr == 1) {
        const double s0 = double(sigma) * H + ps.evapr;
        for (int32_t h = 0; h < NODE_LANES; h += 4) {
            const d4 x4 = load_d4(pt.dnx + h);
            const d4 y4 = load_d4(pt.dny + h);
            store_d4(rowN + h, load_d4(pt.snd + h) * s0 + dH * (dU * x4 + dV * y4));
            store_d4(fx + h, dH * (dxxd * x4 + dxyd * y4));
            store_d4(fy + h, dH * (dxyd * x4 + dyyd * y4));
        }
        scale = pt.A;
    } else {
        const double s0 = double(sigma) * H;
        const double ax = double(U) * H - (dxx * f.bx + dxy * f.by) * H / Z;
        const double ay = double(V) * H - (dxy * f.bx + dyy * f.by) * H / Z;
        for (int32_t h = 0; h < NODE_LANES; h += 4) {
            const d4 x4 = load_d4(pt.dnx + h);
            const d4 y4 = load_d4(pt.dny + h);
            store_d4(rowN + h, load_d4(pt.snd + h) * s0 + ax * x4 + ay * y4);
            store_d4(fx + h, dH * (dxxd * x4 + dxyd * y4));
            store_d4(fy + h, dH * (dxyd * x4 + dyyd * y4));
        }
        scale = pt.A * Z;
    }
    d4 wn[2], wx[2], wy[2];
    for (int32_t r = 0; r < 2; ++r) {
        wn[r] = scale * load_d4(pt.snd + 4 * r);
        wx[r] = scale * load_d4(pt.dnx + 4 * r);
        wy[r] = scale * load_d4(pt.dny + 4 * r);
    }
    for (int32_t j = 0; j < NC; ++j)
        for (int32_t r = 0; r < 2; ++r) {
            float* e = sums.em[j] + 4 * r;
            store_f4(e, narrow(widen(load_f4(e)) + (wn[r] * rowN[j] + wx[r] * fx[j] + wy[r] * fy[j])));
        }
}

// Minus the point's weighted residual of each member, added into the element's sums, the members
// side by side.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void add_rhs(const Element<NC, L>& e, const PassSettings& ps, const Point& pt,
                            const point_terms::Flow& f, const point_terms::Tensor& d, float q, float Z,
                            const PointSums<L>& s, Sums<NC, L>& sums) {
    const Blkcon& con = BLKCON;
    const int32_t nqg = ps.nqg;
    const float H = f.H;
    const double dH = H, dU = f.U, dV = f.V;
    const double dxxd = d.dxx, dxyd = d.dxy, dyyd = d.dyy;
    // The members' point values: in the lanes of the constituents when the members are
    // constituents 1..NQG (the lanes past NQG hold values that nothing reads), else gathered.
    const float* cK = s.c;
    const float* srcK = &con.SRC(1);
    const float* dkrK = &con.DKR(1);
    if (!e.in_order) {
        for (int32_t K = 0; K < nqg; ++K) {
            const int32_t k = e.member[K] + 1;
            sums.cK[K] = g_c(k);
            sums.srcK[K] = con.SRC(k);
            sums.dkrK[K] = con.DKR(k);
        }
        cK = sums.cK;
        srcK = sums.srcK;
        dkrK = sums.dkrK;
    }
    alignas(32) double r0[L];
    alignas(32) double gx[L];
    alignas(32) double gy[L];
    for (int32_t g = 0; g < L / 4; ++g) {
        const d4 c = widen(load_f4(cK + 4 * g));
        const d4 cx = load_d4(s.cx + 4 * g);
        const d4 cy = load_d4(s.cy + 4 * g);
        const d4 dcx = dxxd * cx + dxyd * cy;
        const d4 dcy = dxyd * cx + dyyd * cy;
        const d4 local = widen(load_f4(s.cd + 4 * g)) * double(ps.trans) - widen(load_f4(srcK + 4 * g)) -
                         widen(load_f4(e.eload + 4 * g) / H) + (double(q) - widen(load_f4(dkrK + 4 * g))) * c +
                         dU * cx + dV * cy;
        if (ps.inotr == 1) {
            store_d4(r0 + 4 * g, (local - widen(load_f4(e.esrc + 4 * g))) * dH - c * double(ps.evapr));
            store_d4(gx + 4 * g, dH * dcx);
            store_d4(gy + 4 * g, dH * dcy);
        } else {
            store_d4(r0 + 4 * g, local - (dcx * f.bx + dcy * f.by) / double(Z));
            store_d4(gx + 4 * g, dcx);
            store_d4(gy + 4 * g, dcy);
        }
    }
    const double scale = ps.inotr == 1 ? pt.A : pt.A * Z * H;
    d4 wn[2], wx[2], wy[2];
    for (int32_t r = 0; r < 2; ++r) {
        wn[r] = load_d4(pt.snd + 4 * r);
        wx[r] = load_d4(pt.dnx + 4 * r);
        wy[r] = load_d4(pt.dny + 4 * r);
    }
    for (int32_t K = 0; K < nqg; ++K)
        for (int32_t r = 0; r < 2; ++r) {
            float* fK = sums.fl[K] + 4 * r;
            store_f4(fK, narrow(widen(load_f4(fK)) - scale * (wn[r] * r0[K] + wx[r] * gx[K] + wy[r] * gy[K])));
        }
}

#ifndef NDEBUG
// Whether the source terms held from an earlier point are the words the point's own call
// leaves (which it leaves in their place).
bool sources_same_afresh(const point_terms::Flow& f) {
    Blkcon& con = BLKCON;
    const int32_t n = g_src.nqal;
    float src[MQL], dkr[MQL], ws[MQL];
    for (int32_t k = 1; k <= n; ++k) {
        src[k - 1] = con.SRC(k);
        dkr[k - 1] = con.DKR(k);
        ws[k - 1] = g_ws(k);
    }
    wqsrc_point(g_src, g_c, g_cb, f.U, f.V, f.H, g_ws);
    const std::size_t bytes = 4 * std::size_t(std::max(n, 0));
    return std::memcmp(src, &con.SRC(1), bytes) == 0 && std::memcmp(dkr, &con.DKR(1), bytes) == 0 &&
           std::memcmp(ws, &g_ws(1), bytes) == 0;
}
#endif

// At one point, once the flow, the constituents and the diffusion tensor are known: the sediment
// exchange and the source terms, then the point's part of the matrix (not in MODE 2) and of the
// right-hand sides of the members.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void solve_point(const Element<NC, L>& e, const PassSettings& ps, const Point& pt, const PointSums<L>& s,
                                const point_terms::Flow& f, const point_terms::Tensor& d, Sums<NC, L>& sums) {
    // Sediment exchange at the point, then the sources and rates of every constituent: where
    // they are the words of an earlier point of the element that held them for every point,
    // they are left as they stand.
    point_terms::sediment_exchange(pt.sn, e.node, NC);
    const bool same = same_sources_at(g_src, g_c, f.H);
    SourceMemo& memo = g_memo;
    if (same && sums.sources_held) {
        assert(sources_same_afresh(f));
    } else if (same && memo.words) {
        // Those of an element of the pass before, of the same terms.
        Blkcon& con = BLKCON;
        for (int32_t k = 1; k <= g_src.nqal; ++k) {
            con.SRC(k) = memo.src[k - 1];
            con.DKR(k) = memo.dkr[k - 1];
            g_ws(k) = memo.ws[k - 1];
        }
        sums.sources_held = true;
        assert(sources_same_afresh(f));
    } else {
        wqsrc_point(g_src, g_c, g_cb, f.U, f.V, f.H, g_ws);
        sums.sources_held = same;
        if (same && memo.pass != 0) {
            const Blkcon& con = BLKCON;
            for (int32_t k = 1; k <= g_src.nqal; ++k) {
                memo.src[k - 1] = con.SRC(k);
                memo.dkr[k - 1] = con.DKR(k);
                memo.ws[k - 1] = g_ws(k);
            }
            memo.words = true;
        }
    }

    const float q = point_terms::volume_change(ps, f);
    // The depth below the water surface in the transformed (INOTR not 1) equation.
    const float Z = ps.elev - f.b;
    if (ps.matrix) add_matrix(ps, pt, f, d, q, Z, sums);
    add_rhs(e, ps, pt, f, d, q, Z, s, sums);
}

// A solution pass (MODE 1, 2 or 3) for an element of NC nodes (6 or 8) with L constituent
// lanes: the element's points in turn, then what they add up left in `out`. Fixed loop lengths
// let the compiler unroll the node loops, and the node values, members and constituents of a
// point are worked on side by side, lane by lane; every value keeps its operations, their order
// and precision, so the results are those of the reference body's point-by-point update of the
// global arrays. It writes nothing global but the point values of the source terms (of this
// thread). A condition that stops the run sets `out.stops` when `quiet` (a worker thread), else
// stops.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void coef2_solution(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    out.ncn = NC;
    out.stops = false;
    const PassSettings ps = pass_settings(N, MODE);
    Element<NC, L> e;
    Sums<NC, L> sums;
    if (!gather(N, ps, quiet, e)) {
        out.stops = true;
        return;
    }
    clear_element(e, ps, sums);
    for (int32_t p = 1; p <= point_terms::points_of(NC); ++p) {
        Point pt;
        point_shape(e, shp, p, pt);
        sums.area = float(sums.area + pt.A);
        // The hydrodynamics, the constituents and their gradients, and the diffusion
        // coefficients, of which a low one in water deeper than 0.1 stops the run. (The stop
        // stands in this loop: one handed back from a step costs the loop its speed.)
        PointSums<L> s;
        point_sums<NC, L>(e.v, pt.sn, pt.dnx, pt.dny, e.uses_cb, s);
        const point_terms::Flow f = flow_at(s);
        conc_at(e, ps.nqal, pt, s, f.H, sums);
        const point_terms::Diffusion dc =
            point_terms::diffusion_coefficients(ps.idiff, e.m, NC, e.x, e.y, f.U, f.V, f.H);
        if (std::fabs(dc.difa) < e.dmin1 && f.H > 0.1f) {
            if (quiet) {
                out.stops = true;
                return;
            }
            point_terms::low_diffusion_stop(N, dc.difa, dc.difb);
        }
        solve_point(e, ps, pt, s, f, tensor_at(e, pt, f, dc), sums);
    }
    out.area = sums.area;
    out.matrix = ps.matrix;
    if (ps.matrix)
        for (int32_t j = 0; j < NC; ++j)
            for (int32_t i = 0; i < NC; ++i) out.em[j][i] = sums.em[j][i];
    for (int32_t K = 0; K < ps.nqg; ++K)
        for (int32_t i = 0; i < NC; ++i) out.f[K][i] = sums.fl[K][i];
    for (int32_t k = 0; k < ps.nqal; ++k) out.mass[k] = sums.mass[k / 4][k % 4];
}

// Whether the constituents, the members and their slots fit in FEW_LANES lanes.
bool few_lanes() {
    const Blkcon& con = BLKCON;
    if (BLK1.NQAL > FEW_LANES || con.NQG > FEW_LANES) return false;
    for (int32_t K = 1; K <= con.NQG; ++K)
        if (std::abs(con.IQLST(con.NPS, K)) > FEW_LANES) return false;
    return true;
}

// The body in each compilation (the same bits either way).
VORDELMAX_BODY void coef2_body(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    const bool few = few_lanes();
    if (BLKNOD.NOP(N, 7) == 0) {
        if (few) coef2_solution<6, FEW_LANES>(N, MODE, shp, out, quiet);
        else coef2_solution<6, ALL_LANES>(N, MODE, shp, out, quiet);
    } else {
        if (few) coef2_solution<8, FEW_LANES>(N, MODE, shp, out, quiet);
        else coef2_solution<8, ALL_LANES>(N, MODE, shp, out, quiet);
    }
}

VORDELMAX_WIDE void coef2_wide(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    coef2_body(N, MODE, shp, out, quiet);
}

VORDELMAX_WIDER void coef2_wider(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    coef2_body(N, MODE, shp, out, quiet);
}

void coef2_plain(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    coef2_body(N, MODE, shp, out, quiet);
}

void coef2_run(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    if (tuned::use_wider()) coef2_wider(N, MODE, shp, out, quiet);
    else if (tuned::use_wide()) coef2_wide(N, MODE, shp, out, quiet);
    else coef2_plain(N, MODE, shp, out, quiet);
}

}  // namespace

void coef2_begin_pass() { g_pass.store(++g_passes, std::memory_order_relaxed); }

void coef2_end_pass() { g_pass.store(0, std::memory_order_relaxed); }

void coef2_prepare() {
    if (g_tables_made) return;
    g_tables[0] = shape2d_tables(6, point_terms::points_of(6));
    g_tables[1] = shape2d_tables(8, point_terms::points_of(8));
    g_tables_made = true;
}

const BlkShp2& coef2_worker_tables(int32_t ncn) { return g_tables[ncn == 6 ? 0 : 1]; }

void coef2_compute(int32_t N, int32_t MODE, Coef2Result& out, bool quiet) {
    const int32_t ncn = point_terms::nodes_of(N);
    // The equations the store's scatter looks up, where they wait on memory on this thread.
    rhs_equations(N, ncn, out.eq);
    if (quiet) {
        coef2_run(N, MODE, coef2_worker_tables(ncn), out, true);
        return;
    }
    SHAPE2D(ncn, point_terms::points_of(ncn));
    coef2_run(N, MODE, BLKSHP2, out, false);
}

namespace {

// The element's matrix and right-hand sides of out into ESTIFM and F (NCN of them, or ncn);
// +0 throughout the matrix when out has none.
template <int NCN>
void store_columns(const Coef2Result& out, int32_t ncn) {
    const std::size_t n = std::size_t(NCN > 0 ? NCN : ncn);
    const std::size_t bytes = sizeof(float) * n;
    Blkest& est = BLKEST;
    for (int32_t j = 0; j < (NCN > 0 ? NCN : ncn); ++j) {
        if (out.matrix) std::memcpy(est.ESTIFM.column(j + 1), out.em[j], bytes);
        else std::fill_n(est.ESTIFM.column(j + 1), n, 0.0f);
    }
    const int32_t nqg = BLKCON.NQG;
    for (int32_t K = 0; K < nqg; ++K) std::memcpy(est.F.column(K + 1), out.f[K], bytes);
}

}  // namespace

void coef2_store(int32_t N, const Coef2Result& out, const RhsTarget& rhs) {
    const int32_t ncn = out.ncn;
    // The work tables as this element's own call would have left them.
    SHAPE2D(ncn, point_terms::points_of(ncn));
    // Written only when it changes: the workers read the words beside it.
    if (BLK1.NCN != ncn) BLK1.NCN = ncn;
    BLKNOD.AREA(N) = out.area;
    BLKLOD.AREA2(N) = out.area;
    BLKLOD.EVOL(N, 0) = out.area;
    for (int32_t k = 0; k < BLK1.NQAL; ++k) BLKLOD.EMASS(N, k + 1) = out.mass[k];
    // The usual node counts copy columns of a fixed length.
    switch (ncn) {
        case 8: store_columns<8>(out, ncn); break;
        case 6: store_columns<6>(out, ncn); break;
        default: store_columns<0>(out, ncn); break;
    }
    scatter_rhs(out.eq, rhs, ncn, &out.f[0][0], 8, BLKCON.NQG);
}

void coef2_tuned(int32_t N, int32_t MODE, const RhsTarget& rhs) {
    // One element at a time on the calling thread.
    static Coef2Result out;
    coef2_compute(N, MODE, out, false);
    coef2_store(N, out, rhs);
}

}  // namespace model
