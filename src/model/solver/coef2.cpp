// COEF2 as a plain routine, point by point into the global arrays: the reference body. The
// tuned body (parallel/coef2_lanes.cpp) computes the same values with the same operations in
// the same order, and tests compare the two bit for bit.
#include "model/solver/coef2.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blkxyz.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/jacobian.hpp"
#include "model/solver/material.hpp"
#include "model/solver/parallel/coef2_lanes.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/pass_settings.hpp"
#include "model/solver/point_terms.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

namespace {

using point_terms::Flow;
using point_terms::points_of;
using point_terms::volume_change;

// The element's nodes and what its points interpolate, gathered once per call.
struct Element {
    int32_t N;
    int32_t ncn;
    int32_t m;  // material number
    int32_t node[8];
    float rho[8];  // densities relative to node 1
    float x[8];    // local coordinates, node 1 at the origin
    float y[8];
    // Concentrations, bed concentrations and time derivatives per constituent and node, the
    // first and the last divided by their vertical weights.
    float cn[MQL][8];
    float cbn[MQL][8];
    float cdn[MQL][8];
};

// Shape functions of one point, their derivatives in x and y and the point's weighted area.
struct Point {
    const float* sn;
    double dnx[8];
    double dny[8];
    double A;
};

// The constituents at a point: the values handed to the source terms (and what they leave),
// the gradients and the time derivatives.
struct Conc {
    PointValues c, cb, ws;
    double cx[MQL];
    double cy[MQL];
    float cd[MQL];
};

// The nodes of element N (which stops without a material type), their local frame and the
// nodal values of the constituents.
void gather(int32_t N, Element& e) {
    const Blknod& nod = BLKNOD;
    e.N = N;
    e.ncn = point_terms::nodes_of(N);
    e.m = material_of(N);
    point_terms::plane_nodes(N, e.ncn, e.node, e.rho, e.x, e.y);
    if (e.m < 1) point_terms::no_material_stop(N);
    for (int32_t j = 0; j < e.ncn; ++j)
        for (int32_t k = 1; k <= BLK1.NQAL; ++k) {
            const int32_t n = e.node[j];
            const float w = BLKSAV.VWGT(k, n);
            e.cn[k - 1][j] = nod.CONC(k, n) / w;
            e.cbn[k - 1][j] = nod.CONB(k, n);
            e.cdn[k - 1][j] = nod.VDOT(k, n) / w;
        }
}

// F and ESTIFM cleared over ncn nodes.
void clear_element(int32_t ncn) {
    Blkest& est = BLKEST;
    for (int32_t K = 1; K <= BLKCON.NQG; ++K) std::fill_n(est.F.column(K), ncn, 0.0f);
    for (int32_t j = 1; j <= ncn; ++j) std::fill_n(est.ESTIFM.column(j), ncn, 0.0f);
}

// The derivatives of the shape functions in x and y at work-table point p, and the point's
// weighted area.
void point_shape(const Element& e, const BlkShp2& shp, int32_t p, Point& pt) {
    const double* wgt = e.ncn == 6 ? GWT7.data() : GWT9.data();
    const double* sx = shp.SHDX2.column(p);
    const double* se = shp.SHDE2.column(p);
    pt.sn = shp.SHN2.column(p);
    const Jacobian J = jacobian(sx, se, e.x, e.y, e.ncn);
    const double det = J.det();
    for (int32_t j = 0; j < e.ncn; ++j) {
        pt.dnx[j] = (J.j22 * sx[j] - J.j12 * se[j]) / det;
        pt.dny[j] = (J.j11 * se[j] - J.j21 * sx[j]) / det;
    }
    pt.A = det * wgt[p - 1];
}

Flow flow_at(const Element& e, const Point& pt) {
    const Blknod& nod = BLKNOD;
    const float* sn = pt.sn;
    Flow f{};
    for (int32_t j = 0; j < e.ncn; ++j) {
        const int32_t n = e.node[j];
        f.H += sn[j] * nod.DEP(n);
        f.b += sn[j] * nod.AO(n);
        f.q1 += sn[j] * nod.DEPFAC(n);
        f.q2 += sn[j] * nod.DEPFC2(n);
        f.U += sn[j] * nod.VEL(1, n);
        f.V += sn[j] * nod.VEL(2, n);
        f.hx += pt.dnx[j] * nod.DEP(n);
        f.hy += pt.dny[j] * nod.DEP(n);
        f.bx += pt.dnx[j] * nod.AO(n);
        f.by += pt.dny[j] * nod.AO(n);
        f.ux += pt.dnx[j] * nod.VEL(1, n);
        f.vy += pt.dny[j] * nod.VEL(2, n);
        f.rx += pt.dnx[j] * e.rho[j];
        f.ry += pt.dny[j] * e.rho[j];
    }
    if (f.H < 0.001f) f.H = 0.001f;
    return f;
}

// The constituents at the point (depth H), and their masses added into EMASS.
void conc_at(const Element& e, const Point& pt, float H, Conc& C) {
    const float* sn = pt.sn;
    for (int32_t k = 1; k <= BLK1.NQAL; ++k) {
        float c = 0.0f, cb = 0.0f, d = 0.0f;
        double gx = 0.0, gy = 0.0;
        for (int32_t j = 0; j < e.ncn; ++j) {
            c += sn[j] * e.cn[k - 1][j];
            cb += sn[j] * e.cbn[k - 1][j];
            d += sn[j] * e.cdn[k - 1][j];
            gx += pt.dnx[j] * e.cn[k - 1][j];
            gy += pt.dny[j] * e.cn[k - 1][j];
        }
        C.c(k) = c;
        C.cb(k) = cb;
        C.cd[k - 1] = d;
        C.cx[k - 1] = gx;
        C.cy[k - 1] = gy;
        BLKLOD.EMASS(e.N, k) += double(c) * pt.A * double(H);
    }
}

// The diffusion tensor at the point: along and across the flow, turned by the flow angle, with
// the dispersion along the density gradient. Stops on a low coefficient in water deeper than 0.1.
point_terms::Tensor tensor_at(const Element& e, const PassSettings& ps, const Point& pt, const Flow& f) {
    const int32_t m = e.m;
    const point_terms::Diffusion dc = point_terms::diffusion_coefficients(ps.idiff, m, e.ncn, e.x, e.y, f.U, f.V, f.H);
    if (std::fabs(dc.difa) < BLKNOD.DMIN(m, 1) && f.H > 0.1f) point_terms::low_diffusion_stop(e.N, dc.difa, dc.difb);
    point_terms::Tensor d = point_terms::turned_tensor(dc);
    if (BLKDEN.DGA(m) != 0.0f) point_terms::add_density_dispersion(m, f.H, f.rx, f.ry, pt.sn, e.node, e.ncn, d);
    return d;
}

// The point's weighted part of the matrix, added into ESTIFM; Z the depth below the reference
// surface (for INOTR not 1).
void add_matrix(const Element& e, const PassSettings& ps, const Point& pt, const Flow& f, const point_terms::Tensor& d,
                float q, float Z) {
    const int32_t ncn = e.ncn;
    const float* sn = pt.sn;
    const double* dnx = pt.dnx;
    const double* dny = pt.dny;
    const float H = f.H, U = f.U, V = f.V;
    const float dxx = d.dxx, dyy = d.dyy, dxy = d.dxy;
    const float sigma = ps.altm * ps.trans + q - ps.first_rate();
    // Per unknown j: the storage-and-advection part that multiplies N_i, and the diffusive flux
    // D grad N_j that multiplies grad N_i.
    double rowN[8];
    double fx[8];
    double fy[8];
    double scale;
    if (ps.inotr == 1) {
        const double s0 = double(sigma) * H + ps.evapr;
        for (int32_t j = 0; j < ncn; ++j) rowN[j] = sn[j] * s0 + double(H) * (U * dnx[j] + V * dny[j]);
        scale = pt.A;
    } else {
        const double s0 = double(sigma) * H;
        const double ax = double(U) * H - (dxx * f.bx + dxy * f.by) * H / Z;
        const double ay = double(V) * H - (dxy * f.bx + dyy * f.by) * H / Z;
        for (int32_t j = 0; j < ncn; ++j) rowN[j] = sn[j] * s0 + ax * dnx[j] + ay * dny[j];
        scale = pt.A * Z;
    }
    for (int32_t j = 0; j < ncn; ++j) {
        fx[j] = double(H) * (dxx * dnx[j] + dxy * dny[j]);
        fy[j] = double(H) * (dxy * dnx[j] + dyy * dny[j]);
    }
    Blkest& est = BLKEST;
    for (int32_t j = 0; j < ncn; ++j)
        for (int32_t i = 0; i < ncn; ++i)
            est.ESTIFM(i + 1, j + 1) =
                float(est.ESTIFM(i + 1, j + 1) +
                      ((scale * sn[i]) * rowN[j] + (scale * dnx[i]) * fx[j] + (scale * dny[i]) * fy[j]));
}

// Minus the point's weighted residual of each member, added into F.
void add_rhs(const Element& e, const PassSettings& ps, const Point& pt, const Flow& f, const point_terms::Tensor& d,
             float q, float Z, const Conc& C) {
    const Blkcon& con = BLKCON;
    const Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
    const int32_t N = e.N;
    const float* sn = pt.sn;
    const float H = f.H, U = f.U, V = f.V;
    const float dxx = d.dxx, dyy = d.dyy, dxy = d.dxy;
    for (int32_t K = 1; K <= ps.nqg; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K));
        const double c = C.c(k);
        const double cx = C.cx[k - 1];
        const double cy = C.cy[k - 1];
        const double dcx = dxx * cx + dxy * cy;
        const double dcy = dxy * cx + dyy * cy;
        const double local = double(C.cd[k - 1]) * ps.trans - con.SRC(k) - lod.ELLOAD(N, k) / H +
                             (double(q) - con.DKR(k)) * c + U * cx + V * cy;
        double r0, gx, gy, scale;
        if (ps.inotr == 1) {
            r0 = (local - lod.EVOL(N, k)) * H - c * ps.evapr;
            gx = H * dcx;
            gy = H * dcy;
            scale = pt.A;
        } else {
            r0 = local - (dcx * f.bx + dcy * f.by) / Z;
            gx = dcx;
            gy = dcy;
            scale = pt.A * Z * H;
        }
        for (int32_t i = 0; i < e.ncn; ++i)
            est.F(i + 1, K) = float(est.F(i + 1, K) - scale * (sn[i] * r0 + pt.dnx[i] * gx + pt.dny[i] * gy));
    }
}

// At one point, once the flow, the constituents and the diffusion tensor are known: the sediment
// exchange and the source terms, then the point's part of the matrix (not in MODE 2) and of the
// right-hand sides of the members.
void solve_point(const Element& e, const PassSettings& ps, const Point& pt, const Flow& f, const point_terms::Tensor& d,
                 Conc& C) {
    // Sediment exchange at the point, then the sources and rates of every constituent.
    point_terms::sediment_exchange(pt.sn, e.node, e.ncn);
    WQSRC(C.c, C.cb, f.U, f.V, f.H, e.N, C.ws, 0);

    const float q = volume_change(ps, f);
    // The depth below the water surface in the transformed (INOTR not 1) equation.
    const float Z = ps.elev - f.b;
    if (ps.matrix) add_matrix(e, ps, pt, f, d, q, Z);
    add_rhs(e, ps, pt, f, d, q, Z, C);
}

// A solution pass (MODE 1, 2 or 3): the element's points in turn, then its plan area.
void coef2_solution(int32_t N, int32_t MODE) {
    Element e;
    gather(N, e);
    clear_element(e.ncn);
    SHAPE2D(e.ncn, points_of(e.ncn));
    const PassSettings ps = pass_settings(N, MODE);
    Conc C;
    Point pt;
    float area = 0.0f;
    for (int32_t p = 1; p <= points_of(e.ncn); ++p) {
        point_shape(e, BLKSHP2, p, pt);
        area = float(area + pt.A);
        // The hydrodynamics, the constituents and their gradients (their masses added into
        // EMASS), and the diffusion tensor.
        const Flow f = flow_at(e, pt);
        conc_at(e, pt, f.H, C);
        solve_point(e, ps, pt, f, tensor_at(e, ps, pt, f), C);
    }
    BLKNOD.AREA(N) = area;
    BLKLOD.AREA2(N) = area;
    BLKLOD.EVOL(N, 0) = area;
}

}  // namespace

void COEF2(int32_t& N, int32_t& MODE) { coef2_into(N, MODE, r1_target()); }

void coef2_into(int32_t N, int32_t MODE, const RhsTarget& rhs) {
    const int32_t ncn = point_terms::nodes_of(N);
    BLKNOD.AREA(N) = 0.0f;
    BLKLOD.AREA2(N) = 0.0f;
    BLKLOD.EVOL(N, 0) = 0.0f;
    BLK1.NCN = ncn;
    if (MODE == 0) {
        // The geometry pass: the plan area only, F and ESTIFM cleared.
        clear_element(ncn);
        SHAPE2D(ncn, points_of(ncn));
        coef2_plan_area(N, BLKSHP2);
        return;
    }
    if (tuned::use_tuned()) {
        coef2_tuned(N, MODE, rhs);
        return;
    }
    coef2_solution(N, MODE);
    scatter_rhs(N, rhs);
}

void coef2_plan_area(int32_t N, const BlkShp2& shp) {
    const Blkxyz& xyz = BLKXYZ;
    const int32_t ncn = point_terms::nodes_of(N);
    const double* wgt = ncn == 6 ? GWT7.data() : GWT9.data();
    float x[8];
    float y[8];
    const int32_t n1 = std::abs(BLKNOD.NOP(N, 1));
    for (int32_t j = 0; j < ncn; ++j) {
        const int32_t n = std::abs(BLKNOD.NOP(N, j + 1));
        x[j] = float(xyz.CORD(n, 1) - xyz.CORD(n1, 1));
        y[j] = float(xyz.CORD(n, 2) - xyz.CORD(n1, 2));
    }
    float area = 0.0f;
    for (int32_t p = 1; p <= points_of(ncn); ++p) {
        const Jacobian J = jacobian(shp.SHDX2.column(p), shp.SHDE2.column(p), x, y, ncn);
        area = float(area + J.det() * wgt[p - 1]);
    }
    BLKNOD.AREA(N) = area;
    BLKLOD.AREA2(N) = area;
    BLKLOD.EVOL(N, 0) = area;
}

}  // namespace model
