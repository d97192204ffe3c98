#include "model/solver/coef3.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blkshp3.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/diffusion.hpp"
#include "model/solver/material.hpp"
#include "model/solver/richdif.hpp"
#include "model/solver/scatter_rhs.hpp"
#include "model/solver/shape2d.hpp"
#include "model/solver/shape3.hpp"
#include "model/solver/stratification.hpp"
#include "model/solver/water_density.hpp"

namespace model {

namespace {

constexpr int32_t MAXN = 20;   // nodes of the largest element
constexpr int32_t MAXPT = 64;  // points of the largest rule

// An element family: its corner nodes and, for every mid-side node, the two corners of its edge.
struct Family {
    int32_t ncn;
    int32_t points;  // standard rule
    int32_t ncorner;
    int32_t corner[8];
    int32_t nedge;
    int32_t edge[12][3];  // mid-side node, first corner, second corner
};

constexpr Family BRICK{20,
                       27,
                       8,
                       {1, 3, 5, 7, 13, 15, 17, 19},
                       12,
                       {{2, 1, 3},
                        {4, 3, 5},
                        {6, 5, 7},
                        {8, 7, 1},
                        {9, 1, 13},
                        {10, 3, 15},
                        {11, 5, 17},
                        {12, 7, 19},
                        {14, 13, 15},
                        {16, 15, 17},
                        {18, 17, 19},
                        {20, 19, 13}}};
constexpr Family WEDGE{
    15,
    21,
    6,
    {1, 3, 5, 10, 12, 14},
    9,
    {{2, 1, 3}, {4, 3, 5}, {6, 5, 1}, {7, 1, 10}, {8, 3, 12}, {9, 5, 14}, {11, 10, 12}, {13, 12, 14}, {15, 14, 10}}};
constexpr Family PYRAMID{
    13, 27,
    5,  {1, 3, 5, 9, 11},
    8,  {{2, 1, 3}, {4, 3, 5}, {6, 5, 1}, {7, 1, 9}, {8, 3, 11}, {10, 9, 11}, {12, 5, 11}, {13, 5, 9}}};
constexpr Family TETRA{
    10, 21, 4, {1, 3, 5, 10}, 6, {{2, 1, 3}, {4, 3, 5}, {6, 5, 1}, {7, 1, 10}, {8, 3, 10}, {9, 5, 10}}};

const Family& family_of(int32_t ncn) {
    switch (ncn) {
        case 20: return BRICK;
        case 15: return WEDGE;
        case 10: return TETRA;
        default: return PYRAMID;
    }
}

// Gauss-Legendre weights of three and four points, and the layer factors of the cone rules of
// the pyramid and the tetrahedron.
constexpr double GAUSS3[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
constexpr int32_t GAUSS3_NINTHS[3] = {5, 8, 5};
constexpr double GAUSS4[4] = {0.3478548, 0.6521452, 0.6521452, 0.3478548};
constexpr double CONE_LAYER[3] = {0.0299506966, 0.1462462213, 0.1571363211};

// Weights of `rule`, the rule that the element's request selected, in its point order
// (in-layer index fastest). The wedge's 64 weights are those of its rule's construction.
void rule_weights(const Family& fam, const Rule3& rule, double* W) {
    const int32_t count = rule.count;
    if (count == 64) {
        for (int32_t p = 0; p < 64; ++p)
            W[p] = fam.ncn == 15 ? rule.weights[p] : GAUSS4[p % 4] * GAUSS4[(p / 4) % 4] * GAUSS4[p / 16];
        return;
    }
    for (int32_t p = 0; p < count; ++p) {
        switch (fam.ncn) {
            case 20:
                W[p] = double(GAUSS3_NINTHS[p % 3] * GAUSS3_NINTHS[(p / 3) % 3] * GAUSS3_NINTHS[p / 9]) / 729.0;
                break;
            case 15: W[p] = 2.0 * GWT7(p % 7 + 1) * GAUSS3[p / 7]; break;
            case 10: W[p] = GWT7(p % 7 + 1) * CONE_LAYER[p / 7]; break;
            default: {
                const int32_t i = p % 9;
                const double q = i < 4 ? 25.0 / 81.0 : i < 8 ? 40.0 / 81.0 : 64.0 / 81.0;
                W[p] = q * CONE_LAYER[p / 9];
            }
        }
    }
}

// The element's nodes and what the points interpolate, gathered once per call. Velocities are
// turned into the element's frame.
struct Element {
    int32_t N;
    int32_t ncn;
    const Family* fam;
    int32_t node[MAXN];
    float x[MAXN], y[MAXN], z[MAXN];  // local frame, node 1 at the origin
    double zref[MAXN];                // reference elevations
    float c, s;                       // cosine and sine of the element direction
    float dz_el;                      // vertical extent
    float u[MAXN], v[MAXN], w[MAXN];
};

// Shape functions of one point in the element's frame.
struct Point {
    float n[MAXN], nx[MAXN], ny[MAXN], nz[MAXN];
    float l[MAXN], lx[MAXN], ly[MAXN], lz[MAXN];  // corner functions (0 at mid-side nodes)
    float dV;
};

void gather(int32_t N, Element& e) {
    const Blknod& nod = BLKNOD;
    const Blkxyz& xyz = BLKXYZ;
    e.N = N;
    e.ncn = nod.NCORN(N);
    e.fam = &family_of(e.ncn);
    e.c = std::cos(nod.TH(N));
    e.s = std::sin(nod.TH(N));
    for (int32_t k = 0; k < e.ncn; ++k) e.node[k] = std::abs(nod.NOP(N, k + 1));
    const int32_t n1 = e.node[0];
    float zmin = 0.0f, zmax = 0.0f;
    for (int32_t k = 0; k < e.ncn; ++k) {
        const int32_t n = e.node[k];
        const double dx = xyz.CORD(n, 1) - xyz.CORD(n1, 1);
        const double dy = xyz.CORD(n, 2) - xyz.CORD(n1, 2);
        e.x[k] = float(double(e.c) * dx + double(e.s) * dy);
        e.y[k] = float(-double(e.s) * dx + double(e.c) * dy);
        e.z[k] = float(xyz.CORD(n, 3) - xyz.CORD(n1, 3));
        e.zref[k] = xyz.CORD(n, 3);
        zmin = std::min(zmin, e.z[k]);
        zmax = std::max(zmax, e.z[k]);
        const float un = nod.VEL(1, n), vn = nod.VEL(2, n);
        e.u[k] = e.c * un + e.s * vn;
        e.v[k] = -e.s * un + e.c * vn;
        e.w[k] = nod.VEL(3, n);
    }
    e.dz_el = zmax - zmin;
}

// Jacobian of the local frame at work-table point p, its determinant by cofactors and the global
// derivatives; then the corner functions.
void point_shape(const Element& e, int32_t p, double weight, Point& pt) {
    const BlkShp3& sh = BLKSHP3;
    const float* sn = sh.SHN3.column(p);
    const double* d[3] = {sh.SHDX3.column(p), sh.SHDE3.column(p), sh.SHDZ3.column(p)};
    double J[3][3] = {};
    for (int32_t k = 0; k < e.ncn; ++k) {
        for (int32_t r = 0; r < 3; ++r) {
            J[r][0] += d[r][k] * e.x[k];
            J[r][1] += d[r][k] * e.y[k];
            J[r][2] += d[r][k] * e.z[k];
        }
    }
    double cof[3][3];
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = J[r1][c1] * J[r2][c2] - J[r1][c2] * J[r2][c1];
        }
    const double det = J[0][0] * cof[0][0] + J[0][1] * cof[0][1] + J[0][2] * cof[0][2];
    for (int32_t k = 0; k < e.ncn; ++k) {
        pt.n[k] = sn[k];
        pt.nx[k] = float((cof[0][0] * d[0][k] + cof[1][0] * d[1][k] + cof[2][0] * d[2][k]) / det);
        pt.ny[k] = float((cof[0][1] * d[0][k] + cof[1][1] * d[1][k] + cof[2][1] * d[2][k]) / det);
        pt.nz[k] = float((cof[0][2] * d[0][k] + cof[1][2] * d[1][k] + cof[2][2] * d[2][k]) / det);
    }
    pt.dV = float(weight * det);

    // A corner takes its own function and half of each mid-side function of its edges.
    for (int32_t k = 0; k < e.ncn; ++k) pt.l[k] = pt.lx[k] = pt.ly[k] = pt.lz[k] = 0.0f;
    const Family& f = *e.fam;
    for (int32_t c = 0; c < f.ncorner; ++c) {
        const int32_t k = f.corner[c] - 1;
        pt.l[k] = pt.n[k];
        pt.lx[k] = pt.nx[k];
        pt.ly[k] = pt.ny[k];
        pt.lz[k] = pt.nz[k];
    }
    for (int32_t i = 0; i < f.nedge; ++i) {
        const int32_t m = f.edge[i][0] - 1;
        for (int32_t side = 1; side <= 2; ++side) {
            const int32_t k = f.edge[i][side] - 1;
            pt.l[k] += 0.5f * pt.n[m];
            pt.lx[k] += 0.5f * pt.nx[m];
            pt.ly[k] += 0.5f * pt.ny[m];
            pt.lz[k] += 0.5f * pt.nz[m];
        }
    }
}

// Flow angle of the element's diffusion tensor: an angle pointing back is turned round.
float reduce_angle(float a) {
    if (a > 1.5707951f && a < 4.7123852f) a -= 3.1415901f;
    return a;
}

float point_direction(float U, float V) {
    if (U == 0.0f && V == 0.0f) return 0.0f;
    return reduce_angle(std::atan2(V, U));
}

// Direction of the sum of the moving corner nodes' unit velocities in the element's frame.
float node_direction(const Element& e) {
    float rx = 0.0f, ry = 0.0f;
    const Family& f = *e.fam;
    for (int32_t c = 0; c < f.ncorner; ++c) {
        const int32_t k = f.corner[c] - 1;
        const int32_t n = e.node[k];
        const float un = BLKNOD.VEL(1, n), vn = BLKNOD.VEL(2, n);
        const float sk = std::sqrt(un * un + vn * vn);
        if (sk > 0.0f) {
            rx += e.u[k] / sk;
            ry += e.v[k] / sk;
        }
    }
    if (rx == 0.0f && ry == 0.0f) return 0.0f;
    return reduce_angle(std::atan2(ry, rx));
}

// Extent of the element along direction a (node 1 projects to 0).
float extent_along(const Element& e, float a) {
    const float ca = std::cos(a), sa = std::sin(a);
    float lo = 0.0f, hi = 0.0f;
    for (int32_t k = 0; k < e.ncn; ++k) {
        const float p = e.x[k] * ca + e.y[k] * sa;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    return hi - lo;
}

struct Diffusion {
    float difa, difb;
    float dxx, dyy, dxy;
};

[[noreturn]] void undefined_option_stop() {
    io::write_free(io::CONSOLE_OUT, io::Items{"STOP in  COEF3 - Diffusion option not defined "});
    io::stop_code(7521);
}

[[noreturn]] void low_diffusion_stop(int32_t N, float difa, float difb) {
    echo_low_diffusion(N, difa, difb);
    io::write_free(io::CONSOLE_OUT, io::Items{"STOP in  COEF3 - Low Diffusion Value "});
    io::stop_code(7522);
}

// Horizontal diffusion tensor of option `idiff` at a point with velocity (U, V) in the
// element's frame; `node_alpha` is the element's node direction.
Diffusion horizontal_diffusion(const Element& e, int32_t idiff, int32_t m, float U, float V, float node_alpha) {
    const Blknod& nod = BLKNOD;
    const float diff1 = nod.DIFF(m, 1), diff2 = nod.DIFF(m, 2);
    const float dmin1 = nod.DMIN(m, 1), dmin2 = nod.DMIN(m, 2);
    const float vp = std::sqrt(U * U + V * V);
    float alpha = 0.0f;
    float difa = 0.0f, difb = 0.0f;
    switch (idiff) {
        case 0:
            difa = diff1;
            difb = diff2;
            break;
        case 1:
            alpha = point_direction(U, V);
            difa = vp * diff1 * extent_along(e, alpha);
            difb = diff2 * difa;
            break;
        case 2:
        case 3:
        case 5:
            alpha = idiff == 3 ? node_alpha : point_direction(U, V);
            difa = std::max(dmin1, vp * diff1);
            difb = std::max(dmin2, diff2 * difa);
            break;
        case 4:
            alpha = node_alpha;
            difa = std::max(dmin1, extent_along(e, alpha) * diff1 / 3.2808f);
            difb = diff2 * difa;
            break;
        default: undefined_option_stop();
    }
    if (std::fabs(difa) < dmin1) low_diffusion_stop(e.N, difa, difb);
    const float ca = std::cos(alpha), sa = std::sin(alpha);
    return {difa, difb, difa * ca * ca + difb * sa * sa, difa * sa * sa + difb * ca * ca,
            (difa - difb) * std::sin(2.0f * alpha) / 2.0f};
}

// Settling coefficient and sediment source at the point from the corner nodes: sand first,
// replaced by cohesive sediment when there is some.
void sediment_values(const Element& e, const Point& pt) {
    Blkcon& con = BLKCON;
    const Family& f = *e.fam;
    if (con.ISAND > 0) {
        float setv = 0.0f, sedsrc = 0.0f;
        for (int32_t c = 0; c < f.ncorner; ++c) {
            const int32_t k = f.corner[c] - 1;
            const int32_t n = e.node[k];
            const float src = BLKSND.SNDSRC(n), set = BLKSND.SNDSET(n);
            sedsrc += pt.l[k] * src;
            // A node that erodes more than it settles contributes no settling.
            if (src == 0.0f || BLKNOD.CONC(con.ISAND, n) * set + src <= 0.0f) setv += pt.l[k] * set;
        }
        con.SETV = setv;
        con.SEDSRC = sedsrc;
    }
    if (con.ISSED > 0) {
        float setv = 0.0f, sedsrc = 0.0f;
        for (int32_t c = 0; c < f.ncorner; ++c) {
            const int32_t k = f.corner[c] - 1;
            const int32_t n = e.node[k];
            setv += pt.l[k] * BLKSED.VDEPR(n);
            sedsrc += pt.l[k] * (BLKSED.ERATE1(n) + BLKSED.ERATE2(n));
        }
        con.SETV = setv;
        con.SEDSRC = sedsrc;
    }
}

// Values that the corner functions interpolate: the bed, the depth and its rate, the density.
struct Column {
    float a, ax, ay;  // bed elevation and its slopes
    float H, hx, hy;  // depth (at least 0.001) and its slopes
    float hdot;       // rate of change of the depth
    float rho, rhoz;  // density and its vertical gradient
    float Zr;         // reference depth ELEV - a
};

Column column_values(const Element& e, const Point& pt) {
    const Blknod& nod = BLKNOD;
    Column col{};
    for (int32_t k = 0; k < e.ncn; ++k) {
        const int32_t n = e.node[k];
        col.a += pt.l[k] * nod.AO(n);
        col.ax += pt.lx[k] * nod.AO(n);
        col.ay += pt.ly[k] * nod.AO(n);
        col.H += pt.l[k] * nod.DEP(n);
        col.hx += pt.lx[k] * nod.DEP(n);
        col.hy += pt.ly[k] * nod.DEP(n);
        col.hdot += pt.l[k] * nod.DEPFAC(n);
        col.rho += pt.l[k] * nod.RHO(n);
        col.rhoz += pt.lz[k] * nod.RHO(n);
    }
    // A dry column keeps a film of water, as the two-dimensional elements do.
    if (col.H < 0.001f) col.H = 0.001f;
    col.Zr = BLK1.ELEV - col.a;
    return col;
}

// Point values of constituent k: value, its three derivatives and its time derivative.
struct Conc {
    float c, cx, cy, cz, cdot;
};

// The point's velocity in the element's frame and its derivatives.
struct Flow {
    float U, V, W;
    float ux, vy, wz, uz, vz;
};

// Slopes of the point's present elevation and the transformed vertical velocity.
struct Transform {
    float zx, zy, wstar;
};

Transform transform(const Column& col, const Flow& fl, double zp) {
    const float elev = BLK1.ELEV;
    const float Zr = col.Zr, H = col.H, a = col.a;
    Transform t;
    t.zx = float((col.ax * Zr - col.hx * a + (col.ax * H / Zr + col.hx) * zp - col.ax * (elev / Zr) * H) / Zr);
    t.zy = float((col.ay * Zr - col.hy * a + (col.ay * H / Zr + col.hy) * zp - col.ay * (elev / Zr) * H) / Zr);
    t.wstar = float(fl.W * Zr - (zp - a) * col.hdot - fl.U * t.zx * Zr - fl.V * t.zy * Zr);
    return t;
}

// What every member's terms share at one point.
struct PointTerms {
    float dV, H, Zr, q, hx, hy;
    float U, V;
    Transform t;
    Diffusion d;
    float difz;
};

// Minus the weighted residual of member J (constituent k) at one point, added into F(., J).
void add_rhs(const Point& pt, const PointTerms& s, const Conc& C, int32_t k, int32_t J, int32_t ncn,
             const PointValues& ws, float eload) {
    const Blkcon& con = BLKCON;
    const float trans = BLKTIM.TRANS;
    const float dV = s.dV, H = s.H, Zr = s.Zr;
    const Diffusion& d = s.d;
    const float zx = s.t.zx, zy = s.t.zy;
    float A, Bx, By, Bz;
    if (BLKTIM.INOTR == 1) {
        const float hz = H / Zr;
        A = dV * (s.q * C.c - eload) + dV * s.t.wstar * C.cz / Zr +
            dV * hz * (C.cdot * trans - con.SRC(k) - con.DKR(k) * C.c + s.U * C.cx + s.V * C.cy);
        Bx = dV * hz * (d.dxx * C.cx + d.dxy * C.cy);
        By = dV * hz * (d.dxy * C.cx + d.dyy * C.cy);
        Bz = dV * (C.c * ws(k) + s.difz * C.cz);
    } else {
        const float rz = Zr / H;
        const float px = d.dxx * C.cx + d.dxy * C.cy - (d.dxx * zx + d.dxy * zy) * rz * C.cz;
        const float py = d.dxy * C.cx + d.dyy * C.cy - (d.dxy * zx + d.dyy * zy) * rz * C.cz;
        A = dV * (s.t.wstar * C.cz + s.q * C.c + s.hx * px + s.hy * py) +
            dV * H * (C.cdot * trans - con.SRC(k) - con.DKR(k) * C.c - eload * Zr / H + s.U * C.cx + s.V * C.cy);
        Bx = dV * H * px;
        By = dV * H * py;
        const float G = (zx * (d.dxx * zx + d.dxy * zy) + zy * (d.dxy * zx + d.dyy * zy)) * rz;
        Bz = dV * Zr *
             (-(d.dxx * C.cx + d.dxy * C.cy) * zx - (d.dxy * C.cx + d.dyy * C.cy) * zy + (G + s.difz) * C.cz +
              C.c * ws(k));
    }
    Blkest& est = BLKEST;
    for (int32_t i = 0; i < ncn; ++i) est.F(i + 1, J) -= pt.n[i] * A + pt.nx[i] * Bx + pt.ny[i] * By + pt.nz[i] * Bz;
}

// The derivative of the residual terms with respect to every node's value, with the first
// member's rate d1 and settling s1, added into ESTIFM.
void add_matrix(const Point& pt, const PointTerms& s, int32_t ncn, float d1, float s1) {
    const float tdot = BLK1.ALTM * BLKTIM.TRANS;
    const float dV = s.dV, H = s.H, Zr = s.Zr;
    const Diffusion& d = s.d;
    float a[MAXN], b[MAXN], c[MAXN], dz[MAXN];
    if (BLKTIM.INOTR == 1) {
        const float hz = H / Zr;
        for (int32_t j = 0; j < ncn; ++j) {
            a[j] = pt.n[j] * (dV * s.q + dV * hz * (tdot - d1)) + dV * hz * (s.U * pt.nx[j] + s.V * pt.ny[j]) +
                   dV * (s.t.wstar / Zr) * pt.nz[j];
            b[j] = dV * hz * (d.dxx * pt.nx[j] + d.dxy * pt.ny[j]);
            c[j] = dV * hz * (d.dxy * pt.nx[j] + d.dyy * pt.ny[j]);
            dz[j] = dV * (s1 * pt.n[j] + s.difz * pt.nz[j]);
        }
    } else {
        const float zx = s.t.zx, zy = s.t.zy, rz = Zr / H;
        const float ex = d.dxx * zx + d.dxy * zy;
        const float ey = d.dxy * zx + d.dyy * zy;
        const float G = (zx * ex + zy * ey) * rz;
        for (int32_t j = 0; j < ncn; ++j) {
            a[j] = pt.n[j] * (dV * s.q + dV * H * (tdot - d1)) +
                   (dV * (s.hx * d.dxx + s.hy * d.dxy) + dV * H * s.U) * pt.nx[j] +
                   (dV * (s.hx * d.dxy + s.hy * d.dyy) + dV * H * s.V) * pt.ny[j] +
                   dV * (s.t.wstar - s.hx * rz * ex - s.hy * rz * ey) * pt.nz[j];
            b[j] = dV * H * (d.dxx * pt.nx[j] + d.dxy * pt.ny[j]) - dV * Zr * ex * pt.nz[j];
            c[j] = dV * H * (d.dxy * pt.nx[j] + d.dyy * pt.ny[j]) - dV * Zr * ey * pt.nz[j];
            dz[j] = dV * Zr * (s1 * pt.n[j] - ex * pt.nx[j] - ey * pt.ny[j] + (G + s.difz) * pt.nz[j]);
        }
    }
    Blkest& est = BLKEST;
    for (int32_t j = 0; j < ncn; ++j)
        for (int32_t i = 0; i < ncn; ++i)
            est.ESTIFM(i + 1, j + 1) += pt.n[i] * a[j] + pt.nx[i] * b[j] + pt.ny[i] * c[j] + pt.nz[i] * dz[j];
}

Flow point_flow(const Element& e, const Point& pt) {
    Flow f{};
    for (int32_t k = 0; k < e.ncn; ++k) {
        f.U += pt.n[k] * e.u[k];
        f.V += pt.n[k] * e.v[k];
        f.W += pt.n[k] * e.w[k];
        f.ux += pt.nx[k] * e.u[k];
        f.vy += pt.ny[k] * e.v[k];
        f.wz += pt.nz[k] * e.w[k];
        f.uz += pt.nz[k] * e.u[k];
        f.vz += pt.nz[k] * e.v[k];
    }
    return f;
}

Conc point_conc(const Element& e, const Point& pt, int32_t k) {
    Conc c{};
    for (int32_t j = 0; j < e.ncn; ++j) {
        const int32_t n = e.node[j];
        const float v = BLKNOD.CONC(k, n);
        c.c += pt.n[j] * v;
        c.cx += pt.nx[j] * v;
        c.cy += pt.ny[j] * v;
        c.cz += pt.nz[j] * v;
        c.cdot += pt.n[j] * BLKNOD.VDOT(k, n);
    }
    return c;
}

// Vertical diffusion coefficient before its floors: the material's Z coefficient scaled to the
// present depth and reduced by stratification, or under option 4 the nodes' diffusivity from
// the Richardson numbers of the vertical lines, which the lines form with one material's
// coefficient: scaled to the element's own (unless that one is 0).
float vertical_diffusion(const Element& e, const Point& pt, const Column& col, int32_t idiff, int32_t m) {
    if (idiff == 4) {
        float ez = 0.0f;
        for (int32_t k = 0; k < e.ncn; ++k) ez += pt.n[k] * BLKNOD.EZ(e.node[k]);
        const float difz = ez / col.H;
        const float d3 = richdif_coefficient();
        return d3 != 0.0f ? difz * (BLKNOD.DIFF(m, 3) / d3) : difz;
    }
    float f = 1.0f;
    if (idiff < 4 && (BLKCON.ITEMP > 0 || BLKCON.ISALIN > 0)) f = stratification_factor_8(col.rhoz / col.rho);
    return f * BLKNOD.DIFF(m, 3) * col.Zr / col.H;
}

// Matrix and right-hand sides at one point of modes 1 to 3.
void solve_point(const Element& e, const Point& pt, int32_t p, int32_t m, float node_alpha, bool matrix,
                 const WqsrcElement& src, double* mass) {
    Blk1& b1 = BLK1;
    Blkcon& con = BLKCON;
    const Blktim& tim = BLKTIM;
    const Blklod& lod = BLKLOD;
    const int32_t N = e.N;
    const int32_t nqal = b1.NQAL;

    const Flow fl = point_flow(e, pt);
    double zp = 0.0;
    for (int32_t k = 0; k < e.ncn; ++k) zp += double(pt.n[k]) * e.zref[k];
    Conc conc[MQL + 1];
    PointValues C, WS;
    for (int32_t k = 1; k <= nqal; ++k) {
        conc[k] = point_conc(e, pt, k);
        C(k) = conc[k].c;
    }

    PointTerms s;
    s.dV = pt.dV;
    s.U = fl.U;
    s.V = fl.V;
    s.d = horizontal_diffusion(e, tim.IDIFF, m, fl.U, fl.V, node_alpha);
    sediment_values(e, pt);
    const Column col = column_values(e, pt);
    s.H = col.H;
    s.Zr = col.Zr;
    s.hx = col.hx;
    s.hy = col.hy;

    b1.ZDEP = float((double(b1.ELEV) - zp) * col.H / col.Zr);
    for (int32_t k = 1; k <= nqal; ++k) mass[k - 1] += double(C(k)) * pt.dV * col.H / col.Zr;

    wqsrc_point(src, C, C, fl.U, fl.V, col.H, WS);

    s.difz = vertical_diffusion(e, pt, col, tim.IDIFF, m);
    if (con.ISAND > 0) s.difz = std::max(s.difz, 0.2f * std::fabs(WS(con.ISAND)) * col.H);
    s.t = transform(col, fl, zp);

    if (tim.ICNSV == 1) {
        s.q = (fl.ux + fl.vy) * col.H + (fl.wz - fl.uz * s.t.zx - fl.vz * s.t.zy) * col.Zr;
    } else {
        s.q = lod.EINFL(N);
        if (s.q != 0.0f && p == 1) io::write_free(io::CONSOLE_OUT, io::Items{" QIN = ", s.q, lod.ELLOAD(N, 1)});
    }

    // Vertical mixing of at least the transformed vertical flow across the element.
    s.difz = std::max(s.difz, std::fabs(s.t.wstar) * e.dz_el / 150.0f);
    for (int32_t J = 1; J <= con.NQG; ++J) {
        const int32_t k = std::abs(con.IQLST(con.NPS, J));
        add_rhs(pt, s, conc[k], k, J, e.ncn, WS, lod.ELLOAD(N, k));
    }
    if (!matrix) return;
    const int32_t first = con.IQLST(con.NPS, 1);
    const float d1 = first < 0 ? con.DKR(-first) : 0.0f;
    const float s1 = first < 0 ? WS(-first) : 0.0f;
    add_matrix(pt, s, e.ncn, d1, s1);
}

}  // namespace

void COEF3(int32_t& N, int32_t& MODE) {
    Blk1& b1 = BLK1;
    Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
    Element e;
    gather(N, e);
    b1.NCN = e.ncn;
    lod.AREA2(N) = 0.0f;
    for (int32_t k = 0; k < e.ncn; ++k) BLKNOD.RHO(e.node[k]) = water_density(e.node[k]);
    for (int32_t i = 1; i <= e.ncn; ++i) {
        for (int32_t j = 1; j <= e.ncn; ++j) est.ESTIFM(i, j) = 0.0f;
        for (int32_t k = 1; k <= b1.NQAL; ++k) est.F(i, k) = 0.0f;
    }

    const int32_t request = BLKNOD.IMAT(N) > 100 ? 64 : e.fam->points;
    if (request == 64) SHAPE3B(e.ncn, request);
    else SHAPE3A(e.ncn, request);
    const Rule3& rule = shape3_rule(e.ncn, request);
    const int32_t ngp = rule.count;
    double W[MAXPT];
    rule_weights(*e.fam, rule, W);

    const bool solve = MODE != 0;
    const bool matrix = solve && MODE != 2;
    int32_t m = 0;
    float node_alpha = 0.0f;
    WqsrcElement src;
    double mass[MQL] = {};
    if (solve) {
        m = material_of(N);
        if (m < 1) no_diffusion_material("COEF3", N);
        if (BLKTIM.IDIFF == 3 || BLKTIM.IDIFF == 4) node_alpha = node_direction(e);
        wqsrc_element(N, 0, src);
        for (int32_t k = 0; k < b1.NQAL; ++k) mass[k] = lod.EMASS(N, k + 1);
    }

    Point pt;
    for (int32_t p = 1; p <= ngp; ++p) {
        point_shape(e, p, W[p - 1], pt);
        lod.AREA2(N) += pt.dV;
        if (solve) solve_point(e, pt, p, m, node_alpha, matrix, src, mass);
    }
    if (!solve) return;
    for (int32_t k = 0; k < b1.NQAL; ++k) lod.EMASS(N, k + 1) = mass[k];
    scatter_rhs(N);
}

}  // namespace model
