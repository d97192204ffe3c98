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

}  // namespace

void COEFJ(int32_t& N, int32_t& MODE) {
    Blknod& nod = BLKNOD;
    Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
    const Blkcon& con = BLKCON;
    const BlkShp2& shp = BLKSHP2;
    const Blkxyz& xyz = BLKXYZ;

    nod.AREA(N) = 0.0f;
    lod.AREA2(N) = 0.0f;
    const int32_t ncn = nod.NOP(N, 7) == 0 ? 6 : 8;
    BLK1.NCN = ncn;
    const int32_t nqg = con.NQG;
    for (int32_t K = 1; K <= nqg; ++K)
        for (int32_t i = 1; i <= ncn; ++i) est.F(i, K) = 0.0f;
    for (int32_t j = 1; j <= ncn; ++j)
        for (int32_t i = 1; i <= ncn; ++i) est.ESTIFM(i, j) = 0.0f;
    const int32_t ngp = ncn == 6 ? 7 : 9;
    SHAPE2D(ncn, ngp);
    const double* wgt = ncn == 6 ? GWT7.data() : GWT9.data();

    int32_t node[8];
    float x[8];
    float y[8];
    for (int32_t j = 0; j < ncn; ++j) node[j] = std::abs(nod.NOP(N, j + 1));
    for (int32_t j = 0; j < ncn; ++j) {
        x[j] = float(xyz.CORD(node[j], 1) - xyz.CORD(node[0], 1));
        y[j] = float(xyz.CORD(node[j], 2) - xyz.CORD(node[0], 2));
    }

    const int32_t M = nod.IMAT(N);
    const float tau = BLK1.DELT != 0.0f ? 1.0f : 0.0f;
    const float altm = BLK1.ALTM;
    for (int32_t p = 1; p <= ngp; ++p) {
        const float* sn = shp.SHN2.column(p);
        const double* sx = shp.SHDX2.column(p);
        const double* se = shp.SHDE2.column(p);
        const Jacobian J = jacobian(sx, se, x, y, ncn);
        const double j11 = J.j11, j12 = J.j12, j21 = J.j21, j22 = J.j22;
        const double det = J.det();
        const double A = det * wgt[p - 1];
        nod.AREA(N) = float(nod.AREA(N) + A);
        lod.AREA2(N) = float(lod.AREA2(N) + A);
        if (MODE == 0) continue;
        double dnx[8];
        double dny[8];
        for (int32_t j = 0; j < ncn; ++j) {
            dnx[j] = (j22 * sx[j] - j12 * se[j]) / det;
            dny[j] = (j11 * se[j] - j21 * sx[j]) / det;
        }
        float H = 0.0f, U = 0.0f, V = 0.0f;
        for (int32_t j = 0; j < ncn; ++j) {
            H += sn[j] * nod.DEP(node[j]);
            U += sn[j] * nod.VEL(1, node[j]);
            V += sn[j] * nod.VEL(2, node[j]);
        }
        const Tensor D = junction_dispersion(M, U, V);
        const double AH = A * H;

        if (MODE != 2) {
            for (int32_t j = 0; j < ncn; ++j) {
                const double fx = D.xx * dnx[j] + D.xy * dny[j];
                const double fy = D.xy * dnx[j] + D.yy * dny[j];
                for (int32_t i = 0; i < ncn; ++i)
                    est.ESTIFM(i + 1, j + 1) =
                        float(est.ESTIFM(i + 1, j + 1) +
                              AH * (sn[i] * sn[j] * tau * altm + sn[i] * (U * dnx[j] + V * dny[j]) + dnx[i] * fx +
                                    dny[i] * fy));
            }
        }

        // Right-hand side of every member; the load enters as it is, so a dry point stays finite.
        for (int32_t K = 1; K <= nqg; ++K) {
            const int32_t k = std::abs(con.IQLST(con.NPS, K));
            double c_x = 0.0, c_y = 0.0, cdot = 0.0;
            for (int32_t j = 0; j < ncn; ++j) {
                c_x += dnx[j] * nod.CONC(k, node[j]);
                c_y += dny[j] * nod.CONC(k, node[j]);
                cdot += sn[j] * nod.VDOT(k, node[j]);
            }
            const double fx = D.xx * c_x + D.xy * c_y;
            const double fy = D.xy * c_x + D.yy * c_y;
            const double along = AH * (cdot * tau + U * c_x + V * c_y) - A * lod.ELLOAD(N, k);
            for (int32_t i = 0; i < ncn; ++i)
                est.F(i + 1, K) = float(est.F(i + 1, K) - (sn[i] * along + AH * (dnx[i] * fx + dny[i] * fy)));
        }
    }
    if (MODE != 0) scatter_rhs(N);
}

}  // namespace model
