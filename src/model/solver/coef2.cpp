// COEF2 as a plain routine, point by point into the global arrays: the reference body. The
// tuned body (coef2_lanes.cpp) computes the same values with the same operations in the same
// order, and tests compare the two bit for bit.
#include "model/solver/coef2.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/input/getcard.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/coef2_terms.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/parallel/workers.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

namespace coef2_terms {

void no_material_stop(int32_t N) {
    const std::string error = "ERROR -- element " + std::to_string(N) + " has material code " +
                              std::to_string(BLKNOD.IMAT(N)) + ": material type 0 has no diffusion data";
    for (int32_t ch : {int32_t(io::CONSOLE_OUT), ECHO_CHANNEL}) {
        if (ch == ECHO_CHANNEL && !io::is_open(ch)) continue;
        io::write_line(ch, error);
        io::write_line(ch, "STOP in COEF2");
    }
    io::stop_plain_error();
}

void low_diffusion_stop(int32_t N, float difa, float difb) {
    echo_low_diffusion(N, difa, difb);
    io::write_free(io::CONSOLE_OUT, io::Items{"STOP in COEF2 - Low Diffusion Value"});
    io::stop_code(7511);
}

namespace {
BlkShp2 g_tables[2];
bool g_tables_made = false;
}  // namespace

const BlkShp2& worker_tables(int32_t ncn) { return g_tables[ncn == 6 ? 0 : 1]; }

}  // namespace coef2_terms

namespace {

using coef2_terms::points_of;

// Point values handed to the source-term routine (the reference runs on the calling thread).
Array1<float, MQL> g_c;
Array1<float, MQL> g_cb;
Array1<float, MQL> g_ws;

int32_t nodes_of(int32_t N) { return BLKNOD.NOP(N, 7) == 0 ? 6 : 8; }

// The plan area of element N of ncn nodes from the shape tables shp of its rule, into `AREA`(N),
// `AREA2`(N) and `EVOL`(N, 0).
void plan_area(int32_t N, int32_t ncn, const BlkShp2& shp) {
    const Blkxyz& xyz = BLKXYZ;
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

// The reference body of a solution pass (MODE 1, 2 or 3): at each integration point the
// hydrodynamics, the constituents and their gradients, the diffusion tensor and the source
// terms, then the point's weighted part of the matrix ESTIFM (not in MODE 2), of the
// right-hand sides F of the members of the pass and of the masses EMASS.
void coef2_solution(int32_t N, int32_t MODE) {
    const Blk1& b1 = BLK1;
    const Blknod& nod = BLKNOD;
    Blkcon& con = BLKCON;
    Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
    const Blktim& tim = BLKTIM;
    const Blkden& den = BLKDEN;
    const Blkxyz& xyz = BLKXYZ;

    const int32_t ncn = nodes_of(N);
    const int32_t ngp = points_of(ncn);
    const int32_t m = material_of(N);
    int32_t node[8];
    for (int32_t j = 0; j < ncn; ++j) node[j] = std::abs(nod.NOP(N, j + 1));

    // Relative densities and local coordinates, node 1 at the origin.
    float rho[8];
    float x[8];
    float y[8];
    for (int32_t j = 0; j < ncn; ++j) {
        rho[j] = float(den.DENSR(node[j]) - den.DENSR(node[0]));
        x[j] = float(xyz.CORD(node[j], 1) - xyz.CORD(node[0], 1));
        y[j] = float(xyz.CORD(node[j], 2) - xyz.CORD(node[0], 2));
    }
    if (m < 1) coef2_terms::no_material_stop(N);

    const int32_t nqal = b1.NQAL;
    const int32_t nqg = con.NQG;
    for (int32_t K = 1; K <= nqg; ++K) std::fill_n(est.F.column(K), ncn, 0.0f);
    for (int32_t j = 1; j <= ncn; ++j) std::fill_n(est.ESTIFM.column(j), ncn, 0.0f);
    SHAPE2D(ncn, ngp);
    const BlkShp2& shp = BLKSHP2;
    const double* wgt = ncn == 6 ? GWT7.data() : GWT9.data();
    const float trans = tim.TRANS;
    const float evapr = lod.EVAPR(N);
    const float einfl = lod.EINFL(N);
    float area = 0.0f;

    // Nodal concentrations, bed concentrations and time derivatives, the first and the last
    // divided by their vertical weights.
    float cn[MQL][8];
    float cbn[MQL][8];
    float cdn[MQL][8];
    for (int32_t j = 0; j < ncn; ++j)
        for (int32_t k = 1; k <= nqal; ++k) {
            const float w = BLKSAV.VWGT(k, node[j]);
            cn[k - 1][j] = nod.CONC(k, node[j]) / w;
            cbn[k - 1][j] = nod.CONB(k, node[j]);
            cdn[k - 1][j] = nod.VDOT(k, node[j]) / w;
        }

    for (int32_t p = 1; p <= ngp; ++p) {
        const float* sn = shp.SHN2.column(p);
        const double* sx = shp.SHDX2.column(p);
        const double* se = shp.SHDE2.column(p);

        // Derivatives of the shape functions in x and y, and the point's weighted area.
        const Jacobian J = jacobian(sx, se, x, y, ncn);
        const double det = J.det();
        double dnx[8];
        double dny[8];
        for (int32_t j = 0; j < ncn; ++j) {
            dnx[j] = (J.j22 * sx[j] - J.j12 * se[j]) / det;
            dny[j] = (J.j11 * se[j] - J.j21 * sx[j]) / det;
        }
        const double A = det * wgt[p - 1];
        area = float(area + A);

        // Depth, bed, depth factors and velocities at the point, with their gradients.
        float H = 0.0f, b = 0.0f, q1 = 0.0f, q2 = 0.0f, U = 0.0f, V = 0.0f;
        double hx = 0.0, hy = 0.0, bx = 0.0, by = 0.0, ux = 0.0, vy = 0.0, rx = 0.0, ry = 0.0;
        for (int32_t j = 0; j < ncn; ++j) {
            const int32_t n = node[j];
            H += sn[j] * nod.DEP(n);
            b += sn[j] * nod.AO(n);
            q1 += sn[j] * nod.DEPFAC(n);
            q2 += sn[j] * nod.DEPFC2(n);
            U += sn[j] * nod.VEL(1, n);
            V += sn[j] * nod.VEL(2, n);
            hx += dnx[j] * nod.DEP(n);
            hy += dny[j] * nod.DEP(n);
            bx += dnx[j] * nod.AO(n);
            by += dny[j] * nod.AO(n);
            ux += dnx[j] * nod.VEL(1, n);
            vy += dny[j] * nod.VEL(2, n);
            rx += dnx[j] * rho[j];
            ry += dny[j] * rho[j];
        }
        if (H < 0.001f) H = 0.001f;

        // Concentrations at the point, their gradients and time derivatives; the masses.
        double cx[MQL];
        double cy[MQL];
        float cd[MQL];
        for (int32_t k = 1; k <= nqal; ++k) {
            float c = 0.0f, cb = 0.0f, d = 0.0f;
            double gx = 0.0, gy = 0.0;
            for (int32_t j = 0; j < ncn; ++j) {
                c += sn[j] * cn[k - 1][j];
                cb += sn[j] * cbn[k - 1][j];
                d += sn[j] * cdn[k - 1][j];
                gx += dnx[j] * cn[k - 1][j];
                gy += dny[j] * cn[k - 1][j];
            }
            g_c(k) = c;
            g_cb(k) = cb;
            cd[k - 1] = d;
            cx[k - 1] = gx;
            cy[k - 1] = gy;
            lod.EMASS(N, k) += double(c) * A * double(H);
        }

        // Diffusion tensor: along and across the flow, turned by the flow angle.
        const coef2_terms::Diffusion dc = coef2_terms::diffusion_coefficients(tim.IDIFF, m, ncn, x, y, U, V, H);
        if (std::fabs(dc.difa) < nod.DMIN(m, 1) && H > 0.1f) coef2_terms::low_diffusion_stop(N, dc.difa, dc.difb);
        coef2_terms::Tensor d = coef2_terms::turned_tensor(dc);
        if (den.DGA(m) != 0.0f) coef2_terms::add_density_dispersion(m, H, rx, ry, sn, node, ncn, d);
        const float dxx = d.dxx, dyy = d.dyy, dxy = d.dxy;

        // Sediment exchange at the point, then the sources and rates of every constituent.
        coef2_terms::sediment_exchange(sn, node, ncn);
        WQSRC(g_c, g_cb, U, V, H, N, g_ws, 0);

        // Volume-change coefficient.
        float q = 0.0f;
        if (tim.ICNSV == 1) {
            q = float(ux + vy + q2 / H + (hx * U + hy * V) / H);
        } else {
            if (tim.ICNSV == 2) q = (q2 - q1) / H;
            if (einfl != 0.0f) q = einfl / H;
        }

        // The depth below the water surface in the transformed (INOTR not 1) equation.
        const float Z = b1.ELEV - b;

        if (MODE != 2) {
            const int32_t first = con.IQLST(con.NPS, 1);
            const float dkr1 = first < 0 ? con.DKR(-first) : 0.0f;
            const float sigma = b1.ALTM * trans + q - dkr1;
            // Per unknown j: the storage-and-advection part that multiplies N_i, and the
            // diffusive flux D grad N_j that multiplies grad N_i.
            double rowN[8];
            double fx[8];
            double fy[8];
            double scale;
            if (tim.INOTR == 1) {
                const double s0 = double(sigma) * H + evapr;
                for (int32_t j = 0; j < ncn; ++j) rowN[j] = sn[j] * s0 + double(H) * (U * dnx[j] + V * dny[j]);
                scale = A;
            } else {
                const double s0 = double(sigma) * H;
                const double ax = double(U) * H - (dxx * bx + dxy * by) * H / Z;
                const double ay = double(V) * H - (dxy * bx + dyy * by) * H / Z;
                for (int32_t j = 0; j < ncn; ++j) rowN[j] = sn[j] * s0 + ax * dnx[j] + ay * dny[j];
                scale = A * Z;
            }
            for (int32_t j = 0; j < ncn; ++j) {
                fx[j] = double(H) * (dxx * dnx[j] + dxy * dny[j]);
                fy[j] = double(H) * (dxy * dnx[j] + dyy * dny[j]);
            }
            for (int32_t j = 0; j < ncn; ++j)
                for (int32_t i = 0; i < ncn; ++i)
                    est.ESTIFM(i + 1, j + 1) =
                        float(est.ESTIFM(i + 1, j + 1) +
                              ((scale * sn[i]) * rowN[j] + (scale * dnx[i]) * fx[j] + (scale * dny[i]) * fy[j]));
        }

        // Right-hand sides: minus the weighted residual of each member.
        for (int32_t K = 1; K <= nqg; ++K) {
            const int32_t k = std::abs(con.IQLST(con.NPS, K));
            const double c = g_c(k);
            const double dcx = dxx * cx[k - 1] + dxy * cy[k - 1];
            const double dcy = dxy * cx[k - 1] + dyy * cy[k - 1];
            const double local = double(cd[k - 1]) * trans - con.SRC(k) - lod.ELLOAD(N, k) / H +
                                 (double(q) - con.DKR(k)) * c + U * cx[k - 1] + V * cy[k - 1];
            double r0, gx, gy, scale;
            if (tim.INOTR == 1) {
                r0 = (local - lod.EVOL(N, k)) * H - c * evapr;
                gx = H * dcx;
                gy = H * dcy;
                scale = A;
            } else {
                r0 = local - (dcx * bx + dcy * by) / Z;
                gx = dcx;
                gy = dcy;
                scale = A * Z * H;
            }
            for (int32_t i = 0; i < ncn; ++i)
                est.F(i + 1, K) = float(est.F(i + 1, K) - scale * (sn[i] * r0 + dnx[i] * gx + dny[i] * gy));
        }
    }
    BLKNOD.AREA(N) = area;
    lod.AREA2(N) = area;
    lod.EVOL(N, 0) = area;
}

}  // namespace

void COEF2(int32_t& N, int32_t& MODE) { coef2_into(N, MODE, r1_target()); }

void coef2_into(int32_t N, int32_t MODE, const RhsTarget& rhs) {
    const int32_t ncn = nodes_of(N);
    BLKNOD.AREA(N) = 0.0f;
    BLKLOD.AREA2(N) = 0.0f;
    BLKLOD.EVOL(N, 0) = 0.0f;
    BLK1.NCN = ncn;
    if (MODE == 0) {
        // The geometry pass: the plan area only, F and ESTIFM cleared.
        Blkest& est = BLKEST;
        for (int32_t K = 1; K <= BLKCON.NQG; ++K) std::fill_n(est.F.column(K), ncn, 0.0f);
        for (int32_t j = 1; j <= ncn; ++j) std::fill_n(est.ESTIFM.column(j), ncn, 0.0f);
        SHAPE2D(ncn, points_of(ncn));
        plan_area(N, ncn, BLKSHP2);
        return;
    }
    if (tuned::use_tuned()) {
        static Coef2Result out;
        coef2_compute(N, MODE, out, false);
        coef2_store(N, out, rhs);
        return;
    }
    coef2_solution(N, MODE);
    scatter_rhs(N, rhs);
}

void coef2_prepare() {
    using coef2_terms::g_tables;
    if (coef2_terms::g_tables_made) return;
    g_tables[0] = shape2d_tables(6, points_of(6));
    g_tables[1] = shape2d_tables(8, points_of(8));
    coef2_terms::g_tables_made = true;
}

void coef2_areas(const std::vector<int32_t>& elements) {
    if (elements.empty()) return;
    coef2_prepare();
    // Each element writes only its own areas.
    constexpr std::size_t PIECE = 1024;
    const std::size_t pieces = (elements.size() + PIECE - 1) / PIECE;
    WorkerPool& pool = WorkerPool::instance();
    pool.start(int32_t(pieces), [&elements](int32_t p) {
        const std::size_t lo = std::size_t(p) * PIECE;
        const std::size_t hi = std::min(elements.size(), lo + PIECE);
        for (std::size_t i = lo; i < hi; ++i) {
            const int32_t N = elements[i];
            const int32_t ncn = nodes_of(N);
            plan_area(N, ncn, coef2_terms::worker_tables(ncn));
        }
    });
    pool.wait();
    // What the calls leave besides the areas: the last element's node count, F and ESTIFM
    // cleared over every node count met, and the work tables of the last request over those of
    // the other node count's last one.
    bool six = false, eight = false;
    for (int32_t N : elements) (nodes_of(N) == 6 ? six : eight) = true;
    const int32_t last = nodes_of(elements.back());
    const int32_t most = eight ? 8 : 6;
    BLK1.NCN = last;
    Blkest& est = BLKEST;
    for (int32_t K = 1; K <= BLKCON.NQG; ++K) std::fill_n(est.F.column(K), most, 0.0f);
    for (int32_t j = 1; j <= most; ++j) std::fill_n(est.ESTIFM.column(j), most, 0.0f);
    if (six && eight) SHAPE2D(last == 6 ? 8 : 6, points_of(last == 6 ? 8 : 6));
    SHAPE2D(last, points_of(last));
}

}  // namespace model
