#include "model/solver/coefv.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blkshp2.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/input_stop.hpp"
#include "model/input/getcard.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/ellen1d.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

namespace {

// Point values handed to the source-term routine: work space of one element.
PointValues g_c;
PointValues g_ws;

// Mode 0: the direction and curved length of the slice's horizontal side.
void slice_direction(int32_t N) {
    Blknod& nod = BLKNOD;
    const bool bottom = nod.NCORN(N) != 6 || nod.NOP(N, 3) == nod.NOP(N, 1) + 2;
    const int32_t s0 = bottom ? 3 : 1;
    const int32_t a = std::abs(nod.NOP(N, s0));
    const int32_t m = std::abs(nod.NOP(N, s0 + 1));
    const int32_t b = std::abs(nod.NOP(N, s0 + 2));
    const Blkxyz& xyz = BLKXYZ;
    nod.TH(N) = float(std::atan2(xyz.CORD(b, 2) - xyz.CORD(a, 2), xyz.CORD(b, 1) - xyz.CORD(a, 1)));
    nod.AREA(N) = float(curved_length(a, m, b, nod.TH(N)));
}

// Horizontal diffusion coefficient by option (0..4); any other option ends the run.
float horizontal_diffusion(int32_t idiff, int32_t m, float L, float U) {
    const float diff1 = BLKNOD.DIFF(m, 1);
    const float dmin1 = BLKNOD.DMIN(m, 1);
    float d;
    switch (idiff) {
        case 0: return diff1;
        case 1: d = L * diff1 * std::fabs(U); break;
        case 2:
        case 3: d = std::fabs(U) * diff1; break;
        case 4: d = L * diff1 / 3.2808f; break;
        default: io::stop_text_error(" COEFV - Diffusion option not defined ");
    }
    return d > dmin1 ? d : dmin1;
}

// Short-wave heating of the water at depth zdep below the surface, per unit volume and time,
// in the unit system of the meteorological data.
float shortwave_heating(int32_t m, float zdep) {
    const Blktim& tim = BLKTIM;
    const float I = std::exp(-BLKCON.EXTSOL * zdep) * 0.6f * tim.SOLARQ(m);
    const float dt = BLK1.DELT != 0.0f ? BLK1.DELT : 86400.0f;
    if (tim.METSW == 1) return I / (dt * 4178.127f);
    return I / 3.2808f / 62.4f / dt / 1.8f;
}

void note_untransformed() {
    Blktim& tim = BLKTIM;
    if (tim.LVNOTE != 0) return;
    tim.LVNOTE = 1;
    const int lout = BLK1.LOUT;
    if (lout > 0 && io::is_open(lout))
        io::write_line(lout, " COEFV - NO TRANSFORM SWITCH NOT 1: VERTICAL SLICES USE THE UNTRANSFORMED EQUATION");
}

}  // namespace

void COEFV(int32_t& N, int32_t& MODE) {
    Blk1& b1 = BLK1;
    Blknod& nod = BLKNOD;
    Blkcon& con = BLKCON;
    Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
    const Blktim& tim = BLKTIM;
    const BlkShp2& shp = BLKSHP2;
    const Blkxyz& xyz = BLKXYZ;

    const int32_t ncn = nod.NCORN(N);
    b1.NCN = ncn;
    if (MODE == 0) nod.AREA(N) = 0.0f;
    lod.AREA2(N) = 0.0f;
    lod.AREA3(N) = 0.0f;
    const int32_t nqal = b1.NQAL;
    int32_t node[8];
    float B[8];
    for (int32_t j = 0; j < ncn; ++j) {
        const int32_t n = std::abs(nod.NOP(N, j + 1));
        node[j] = n;
        B[j] = node_width(n);
        nod.RHO(n) = water_density(n);
        for (int32_t k = 1; k <= nqal; ++k) est.F(j + 1, k) = 0.0f;
        for (int32_t i = 1; i <= ncn; ++i) est.ESTIFM(j + 1, i) = 0.0f;
    }
    // Special two-dimensional codes (and a whole-hundred 900, which has no material type).
    if (nod.IMAT(N) % 1000 >= 900) return;

    if (MODE == 0) {
        slice_direction(N);
        return;
    }

    // Local frame: x along the slice's direction from node 1, z the elevation above node 1.
    const float th = nod.TH(N);
    const float cth = std::cos(th);
    const float sth = std::sin(th);
    float x[8];
    float z[8];
    for (int32_t j = 0; j < ncn; ++j) {
        const double dx = xyz.CORD(node[j], 1) - xyz.CORD(node[0], 1);
        const double dy = xyz.CORD(node[j], 2) - xyz.CORD(node[0], 2);
        x[j] = float(cth * dx + sth * dy);
        z[j] = float(xyz.ZNODE(node[j]) - xyz.ZNODE(node[0]));
    }
    const bool down_first = nod.NOP(N, 3) == nod.NOP(N, 1) + 2;
    if (ncn == 8) {
        x[3] = x[4] / 2.0f;
        x[7] = x[6] / 2.0f;
    } else if (down_first) {
        x[3] = x[4] / 2.0f;
        x[5] = x[3];
    } else {
        x[1] = x[2] / 2.0f;
        x[5] = x[1];
    }
    if (nod.NETYP(N) == 17) {
        scatter_rhs(N);
        return;
    }
    if (x[4] == 0.0f)
        input_error("COEFV", "SLICE " + std::to_string(N) + " HAS NO HORIZONTAL EXTENT: NODE " +
                                 std::to_string(node[4]) + " LIES ABOVE OR BELOW NODE " + std::to_string(node[0]));
    if (tim.INOTR != 1) note_untransformed();

    const int32_t ngp = nod.IMAT(N) % 5000 < 100 ? (ncn == 6 ? 7 : 9) : 16;
    SHAPE2D(ncn, ngp);
    const double* wgt = ngp == 7 ? GWT7.data() : ngp == 9 ? GWT9.data() : ncn == 6 ? GWT16T.data() : GWT16Q.data();
    const int32_t nc = ncn / 2;

    int32_t m = nod.IMAT(N) % 100;
    if (m > 90) m -= 90;
    const float L = nod.AREA(N);
    const float R = L / std::fabs(x[4]);
    const bool matrix = MODE != 2;
    const int32_t idiff = tim.IDIFF;
    const int32_t icnsv = tim.ICNSV;
    const float trans = tim.TRANS;
    const float altm = b1.ALTM;
    const float elev = b1.ELEV;
    const float einfl = lod.EINFL(N);
    const int32_t nqg = con.NQG;
    const int32_t first = con.IQLST(con.NPS, 1);
    const bool stratified = con.ITEMP > 0 || con.ISALIN > 0;
    float un[8];
    for (int32_t j = 0; j < ncn; ++j) un[j] = cth * nod.VEL(1, node[j]) + sth * nod.VEL(2, node[j]);

    for (int32_t p = 1; p <= ngp; ++p) {
        const float* sn = shp.SHN2.column(p);
        const double* sx = shp.SHDX2.column(p);
        const double* se = shp.SHDE2.column(p);
        const Jacobian J = jacobian(sx, se, x, z, ncn);
        const double j11 = J.j11, j12 = J.j12, j21 = J.j21, j22 = J.j22;
        const double det = J.det();
        float dnx[8];
        float dnz[8];
        for (int32_t j = 0; j < ncn; ++j) {
            dnx[j] = float((j22 * sx[j] - j12 * se[j]) / (R * det));
            dnz[j] = float((j11 * se[j] - j21 * sx[j]) / det);
        }
        const float A = float(wgt[p - 1]) * R * float(det);
        if (A <= 0.0f) {
            static const io::Format amw("A, I5, A, I5");
            if (b1.LOUT > 0 && io::is_open(b1.LOUT))
                io::write(b1.LOUT, amw, io::Items{" AMW IS ZERO OR NEGATIVE FOR ELEMENT", N, "GAUSS NO", p});
        }

        // Point values of the constituents and of the flow, from the nodes.
        float cz1 = 0.0f;
        for (int32_t k = 1; k <= nqal; ++k) {
            float c = 0.0f;
            float cz = 0.0f;
            for (int32_t j = 0; j < ncn; ++j) {
                c += sn[j] * nod.CONC(k, node[j]);
                cz += dnz[j] * nod.CONC(k, node[j]);
            }
            g_c(k) = c;
            if (k == 1) cz1 = cz;
        }
        float U = 0.0f, ux = 0.0f, W = 0.0f, wzv = 0.0f, zp = 0.0f, rho = 0.0f, rz = 0.0f;
        for (int32_t j = 0; j < ncn; ++j) {
            const int32_t n = node[j];
            U += sn[j] * un[j];
            ux += dnx[j] * un[j];
            W += sn[j] * nod.VEL(3, n);
            wzv += dnz[j] * nod.VEL(3, n);
            zp += sn[j] * float(xyz.ZNODE(n));
            rho += sn[j] * nod.RHO(n);
            rz += dnz[j] * nod.RHO(n);
        }
        // Corner values: bed, width, depth, rate of change of the depth.
        float b = 0.0f, bx = 0.0f, w = 0.0f, wx = 0.0f, wz = 0.0f, H = 0.0f, hx = 0.0f, q1 = 0.0f;
        float mc[4];
        for (int32_t c = 1; c <= nc; ++c) {
            const float mv = shp.SHL2(c, p);
            mc[c - 1] = mv;
            if (mv == 0.0f) continue;
            const float mx = float((j22 * shp.SHLX2(c, p) - j12 * shp.SHLE2(c, p)) / det);
            const float mz = float((j11 * shp.SHLE2(c, p) - j21 * shp.SHLX2(c, p)) / det);
            const int32_t n = node[2 * c - 2];
            b += mv * nod.AO(n);
            bx += mx * nod.AO(n);
            w += mv * B[2 * c - 2];
            wx += mx * B[2 * c - 2];
            wz += mz * B[2 * c - 2];
            H += mv * nod.DEP(n);
            hx += mx * nod.DEP(n);
            q1 += mv * nod.DEPFAC(n);
        }
        // The present and reference depths divide the terms: each at least 0.001.
        if (H < 0.001f) H = 0.001f;
        float Zr = elev - b;
        if (Zr < 0.001f) Zr = 0.001f;
        b1.ZDEP = (elev - zp) * H / Zr;
        for (int32_t k = 1; k <= nqal; ++k) lod.EMASS(N, k) += double(g_c(k)) * A * w * H / Zr;

        const float difx = horizontal_diffusion(idiff, m, L, U);

        // Sediment exchange at the point: sand settles where its corner is not eroding.
        if (con.ISAND > 0) {
            const float csand = g_c(con.ISAND);
            float setv = 0.0f, sedsrc = 0.0f;
            for (int32_t c = 1; c <= nc; ++c) {
                if (mc[c - 1] == 0.0f) continue;
                const int32_t n = node[2 * c - 2];
                const float set = BLKSND.SNDSET(n);
                const float src = BLKSND.SNDSRC(n);
                if (src == 0.0f || csand * set + src <= 0.0f) setv += mc[c - 1] * set;
                sedsrc += mc[c - 1] * src;
            }
            con.SETV = setv;
            con.SEDSRC = sedsrc;
        }
        if (con.ISSED > 0) {
            float setv = 0.0f, sedsrc = 0.0f;
            for (int32_t c = 1; c <= nc; ++c) {
                if (mc[c - 1] == 0.0f) continue;
                const int32_t n = node[2 * c - 2];
                setv += mc[c - 1] * BLKSED.VDEPR(n);
                sedsrc += mc[c - 1] * (BLKSED.ERATE1(n) + BLKSED.ERATE2(n));
            }
            con.SETV = setv;
            con.SEDSRC = sedsrc;
        }

        // Vertical diffusion, reduced in stable stratification.
        const float r = rz / rho;
        const float f = idiff == 4 || !stratified ? 1.0f : stratification_factor(r);
        float difz = nod.DIFF(m, 3) * Zr * f / H;
        if (p == 5 && io::is_open(ECHO_CHANNEL))
            io::write_free(ECHO_CHANNEL, io::Items{N, f, r, idiff == 4 ? 0.0f : 1.0f, cz1});

        if (wz < 0.0001f) wz = 0.0f;
        lod.AREA2(N) += A * w;

        WQSRC(g_c, g_c, U, 0.0f, H, N, g_ws, 0);
        if (con.ITEMP > 0 && wz > 0.01f) con.SRC(con.ITEMP) += shortwave_heating(m, b1.ZDEP) * wz / w;
        if (con.ISAND > 0) {
            const float floor = 0.2f * std::fabs(g_ws(con.ISAND)) * H;
            if (floor > difz) difz = floor;
        }

        // Terms of the moving vertical coordinate and the exchange with the sides.
        const float s1 = bx * Zr + hx * (zp - b) + (bx * H / Zr) * (zp - elev);
        const float zx = s1 / Zr;
        const float Wstar = Zr * W - (zp - b) * q1 - U * s1;
        const float q = icnsv == 1 ? (ux * w + U * wx) * H - (wzv * w + W * wz) * Zr * zx : einfl;

        if (matrix) {
            const float dkr1 = first < 0 ? con.DKR(-first) : 0.0f;
            const float ws1 = first < 0 ? g_ws(-first) : 0.0f;
            const float Aw = A * w;
            const float nn = q * Aw + (altm * trans - dkr1) * H * Aw / Zr + A * wz * ws1 / H;
            for (int32_t j = 0; j < ncn; ++j)
                for (int32_t i = 0; i < ncn; ++i)
                    est.ESTIFM(i + 1, j + 1) +=
                        sn[i] * sn[j] * nn + sn[i] * dnx[j] * U * H * Aw / Zr + sn[i] * dnz[j] * Aw * Wstar / Zr +
                        dnx[i] * dnx[j] * H * Aw * difx / Zr + dnz[i] * sn[j] * ws1 * Aw + dnz[i] * dnz[j] * Aw * difz;
        }

        // Right-hand sides: minus the weighted residual of each member.
        for (int32_t K = 1; K <= nqg; ++K) {
            const int32_t k = std::abs(con.IQLST(con.NPS, K));
            float cx = 0.0f, cz = 0.0f, cdot = 0.0f;
            for (int32_t j = 0; j < ncn; ++j) {
                const int32_t n = node[j];
                cx += dnx[j] * nod.CONC(k, n);
                cz += dnz[j] * nod.CONC(k, n);
                cdot += sn[j] * nod.VDOT(k, n);
            }
            const float c = g_c(k);
            const float ws = g_ws(k);
            const float along = ((U * cx - con.DKR(k) * c - con.SRC(k) - lod.ELLOAD(N, k) * Zr / H + cdot * trans) * H +
                                 Wstar * cz + Zr * q * c) *
                                    A * w +
                                (Zr * wz / H) * A * ws * c;
            const float fx = A * w * difx * (H / Zr) * cx;
            const float fz = A * w * (difz * cz + ws * c);
            for (int32_t i = 0; i < ncn; ++i) est.F(i + 1, K) -= sn[i] * along / Zr + dnx[i] * fx + dnz[i] * fz;
        }
    }
    scatter_rhs(N);
}

}  // namespace model
