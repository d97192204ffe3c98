#include "model/solver/coefj.hpp"

#include <cmath>
#include <cstdlib>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkshp2.hpp"
#include "model/common/blkxyz.hpp"
#include "model/solver/diffusion.hpp"
#include "model/solver/jacobian.hpp"
#include "model/solver/scatter_rhs.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

namespace {

// Dispersion tensor of a junction element of material code M at velocity (U, V).
struct Tensor {
    float xx, xy, yy;
};

Tensor junction_dispersion(int32_t M, float U, float V) {
    const Blknod& nod = BLKNOD;
    float a = nod.DIFF(M, 1);
    if (a <= 0.1f) a = 200.0f;
    float b = nod.DIFF(M, 2);
    if (b <= 0.01f) b = 0.2f;
    const float S = std::sqrt(U * U + V * V);
    float dl = a * S;
    float dt = b * dl;
    if (S > 0.01f) {
        if (nod.DMIN(M, 1) > dl) dl = nod.DMIN(M, 1);
        if (nod.DMIN(M, 2) > dt) dt = nod.DMIN(M, 2);
    }
    const float th = flow_angle(U, V);
    const float c = std::cos(th);
    const float s = std::sin(th);
    return {dl * c * c + dt * s * s, (dl - dt) * 0.5f * std::sin(2.0f * th), dt * c * c + dl * s * s};
}

// The nodes of a junction element and their local frame, node 1 at the origin.
struct Element {
    int32_t N;
    int32_t ncn;
    int32_t M;  // material code
    int32_t node[8];
    float x[8];
    float y[8];
};

// Shape functions of one point, their derivatives in x and y and the point's weighted area.
struct Point {
    const float* sn;
    double dnx[8];
    double dny[8];
    double A;
};

// Depth and velocity at a point.
struct Flow {
    float H, U, V;
};

// The nodes of element N, its local frame and material code; its areas cleared and NCN set.
void gather(int32_t N, Element& e) {
    const Blknod& nod = BLKNOD;
    const Blkxyz& xyz = BLKXYZ;
    BLKNOD.AREA(N) = 0.0f;
    BLKLOD.AREA2(N) = 0.0f;
    e.N = N;
    e.ncn = nod.NOP(N, 7) == 0 ? 6 : 8;
    BLK1.NCN = e.ncn;
    for (int32_t j = 0; j < e.ncn; ++j) e.node[j] = std::abs(nod.NOP(N, j + 1));
    for (int32_t j = 0; j < e.ncn; ++j) {
        e.x[j] = float(xyz.CORD(e.node[j], 1) - xyz.CORD(e.node[0], 1));
        e.y[j] = float(xyz.CORD(e.node[j], 2) - xyz.CORD(e.node[0], 2));
    }
    e.M = nod.IMAT(N);
}

// F and ESTIFM cleared over ncn nodes.
void clear_element(int32_t ncn) {
    Blkest& est = BLKEST;
    for (int32_t K = 1; K <= BLKCON.NQG; ++K)
        for (int32_t i = 1; i <= ncn; ++i) est.F(i, K) = 0.0f;
    for (int32_t j = 1; j <= ncn; ++j)
        for (int32_t i = 1; i <= ncn; ++i) est.ESTIFM(i, j) = 0.0f;
}

// The weighted area of work-table point p, and with `derivatives` the derivatives of the shape
// functions in x and y there.
void point_shape(const Element& e, int32_t p, bool derivatives, Point& pt) {
    const BlkShp2& shp = BLKSHP2;
    const double* wgt = e.ncn == 6 ? GWT7.data() : GWT9.data();
    const double* sx = shp.SHDX2.column(p);
    const double* se = shp.SHDE2.column(p);
    pt.sn = shp.SHN2.column(p);
    const Jacobian J = jacobian(sx, se, e.x, e.y, e.ncn);
    const double j11 = J.j11, j12 = J.j12, j21 = J.j21, j22 = J.j22;
    const double det = J.det();
    pt.A = det * wgt[p - 1];
    if (!derivatives) return;
    for (int32_t j = 0; j < e.ncn; ++j) {
        pt.dnx[j] = (j22 * sx[j] - j12 * se[j]) / det;
        pt.dny[j] = (j11 * se[j] - j21 * sx[j]) / det;
    }
}

Flow flow_at(const Element& e, const Point& pt) {
    const Blknod& nod = BLKNOD;
    Flow f{0.0f, 0.0f, 0.0f};
    for (int32_t j = 0; j < e.ncn; ++j) {
        f.H += pt.sn[j] * nod.DEP(e.node[j]);
        f.U += pt.sn[j] * nod.VEL(1, e.node[j]);
        f.V += pt.sn[j] * nod.VEL(2, e.node[j]);
    }
    return f;
}

// The point's weighted part of the matrix (AH: its area times its depth), added into ESTIFM;
// tau 1 in a transient step, else 0.
void add_matrix(const Element& e, const Point& pt, const Flow& f, const Tensor& D, double AH, float tau, float altm) {
    Blkest& est = BLKEST;
    const float* sn = pt.sn;
    const double* dnx = pt.dnx;
    const double* dny = pt.dny;
    const float U = f.U, V = f.V;
    for (int32_t j = 0; j < e.ncn; ++j) {
        const double fx = D.xx * dnx[j] + D.xy * dny[j];
        const double fy = D.xy * dnx[j] + D.yy * dny[j];
        for (int32_t i = 0; i < e.ncn; ++i)
            est.ESTIFM(i + 1, j + 1) =
                float(est.ESTIFM(i + 1, j + 1) + AH * (sn[i] * sn[j] * tau * altm + sn[i] * (U * dnx[j] + V * dny[j]) +
                                                       dnx[i] * fx + dny[i] * fy));
    }
}

// Minus the point's weighted residual of every member, added into F; the load enters as it is,
// so a dry point stays finite.
void add_rhs(const Element& e, const Point& pt, const Flow& f, const Tensor& D, double AH, float tau) {
    const Blknod& nod = BLKNOD;
    const Blkcon& con = BLKCON;
    Blkest& est = BLKEST;
    const float* sn = pt.sn;
    const double* dnx = pt.dnx;
    const double* dny = pt.dny;
    const float U = f.U, V = f.V;
    for (int32_t K = 1; K <= con.NQG; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K));
        double c_x = 0.0, c_y = 0.0, cdot = 0.0;
        for (int32_t j = 0; j < e.ncn; ++j) {
            c_x += dnx[j] * nod.CONC(k, e.node[j]);
            c_y += dny[j] * nod.CONC(k, e.node[j]);
            cdot += sn[j] * nod.VDOT(k, e.node[j]);
        }
        const double fx = D.xx * c_x + D.xy * c_y;
        const double fy = D.xy * c_x + D.yy * c_y;
        const double along = AH * (cdot * tau + U * c_x + V * c_y) - pt.A * BLKLOD.ELLOAD(e.N, k);
        for (int32_t i = 0; i < e.ncn; ++i)
            est.F(i + 1, K) = float(est.F(i + 1, K) - (sn[i] * along + AH * (dnx[i] * fx + dny[i] * fy)));
    }
}

// At one point of a solution pass: the flow and its dispersion, then the point's part of the
// matrix (not in MODE 2) and of the right-hand sides of the members.
void solve_point(const Element& e, const Point& pt, int32_t MODE) {
    const float tau = BLK1.DELT != 0.0f ? 1.0f : 0.0f;
    const Flow f = flow_at(e, pt);
    const Tensor D = junction_dispersion(e.M, f.U, f.V);
    const double AH = pt.A * f.H;
    if (MODE != 2) add_matrix(e, pt, f, D, AH, tau, BLK1.ALTM);
    add_rhs(e, pt, f, D, AH, tau);
}

}  // namespace

void COEFJ(int32_t& N, int32_t& MODE) {
    Element e;
    gather(N, e);
    clear_element(e.ncn);
    const int32_t ngp = e.ncn == 6 ? 7 : 9;
    SHAPE2D(e.ncn, ngp);
    Point pt;
    for (int32_t p = 1; p <= ngp; ++p) {
        point_shape(e, p, MODE != 0, pt);
        BLKNOD.AREA(N) = float(BLKNOD.AREA(N) + pt.A);
        BLKLOD.AREA2(N) = float(BLKLOD.AREA2(N) + pt.A);
        if (MODE != 0) solve_point(e, pt, MODE);
    }
    if (MODE != 0) scatter_rhs(N);
}

}  // namespace model
