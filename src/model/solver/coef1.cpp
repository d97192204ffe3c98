#include "model/solver/coef1.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blkgau.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/param.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/ellen1d.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

namespace {

// Point values handed to the source-term routine: work space of one element.
PointValues g_c;
PointValues g_cb;
PointValues g_ws;

[[noreturn]] void width_missing_stop(int32_t n1, int32_t ne) {
    const int lout = BLK1.LOUT;
    if (lout > 0 && io::is_open(lout)) io::write_free(lout, io::Items{" WIDTH MISSING FOR NODES ", n1, ne});
    io::write_free(io::CONSOLE_OUT, io::Items{"STOP in COEF1 - WIDTH MISSING FOR NODES"});
    io::stop_code(7501);
}

// A node slot that the element needs must hold a node of the mesh.
void check_node(int32_t N, int32_t slot, int32_t n) {
    if (n >= 1 && n <= int32_t(MNP)) return;
    input_error("COEF1", "ELEMENT " + std::to_string(N) + " HAS NO NODE IN SLOT " + std::to_string(slot) + " (" +
                             std::to_string(n) + ")");
}

// Cross-section of the channel and its storage section at a point.
struct Section {
    float T;   // channel top width
    float AC;  // channel area
    float A;   // total area
    float B;   // total surface width
};

// Storage section: none below its base P_A, rectangular of width W_S when the base lies at the
// bed, else a triangle of slope P_B filling out to the width W_S; the surface width grows with
// the triangle up to W_S and stays there (the area is that of the capped section).
Section cross_section(float H, float b, float W, float WS, float slopes, float PA, float PB) {
    float AS = 0.0f;
    float BS = 0.0f;
    if (PA > H + b) {
        AS = 0.0f;
        BS = 0.0f;
    } else if (PA <= b + 0.0001f) {
        AS = H * WS;
        BS = WS;
    } else {
        const float h = H + b - PA;
        BS = PB * h;
        AS = 0.5f * h * BS;
        if (PB > 0.0f && BS > WS) {
            AS -= 0.5f * (BS - WS) * (BS - WS) / PB;
            BS = WS;
        }
    }
    const float T = W + slopes * H;
    const float AC = 0.5f * H * (W + T);
    return {T, AC, AS + AC, BS + T};
}

// Diffusion coefficient along the channel by option `idiff` (0..5), L the element length.
float diffusion_along(int32_t idiff, int32_t m, float L, float U) {
    const float diff1 = BLKNOD.DIFF(m, 1);
    const float dmin1 = BLKNOD.DMIN(m, 1);
    float d = diff1;
    switch (idiff) {
        case 0: return diff1;
        case 1: d = diff1 * L * std::fabs(U); break;
        case 4: d = diff1 * L; break;
        default: d = diff1 * std::fabs(U); break;  // 2, 3 and 5
    }
    return d > dmin1 ? d : dmin1;
}

}  // namespace

void COEF1(int32_t& N, int32_t& MODE) {
    Blk1& b1 = BLK1;
    Blknod& nod = BLKNOD;
    Blkcon& con = BLKCON;
    Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
    const Blktim& tim = BLKTIM;
    const Blkgau& gau = BLKGAU;

    const int32_t imat = nod.IMAT(N);
    int32_t ncn = nod.NCORN(N);
    if (ncn == 5 && imat < 900) ncn = 3;
    const int32_t n1 = std::abs(nod.NOP(N, 1));
    // Junction-type special elements end at their second node.
    const int32_t eslot = imat > 903 && imat < 1000 ? 2 : 3;
    const int32_t ne = std::abs(nod.NOP(N, eslot));
    check_node(N, 1, n1);
    check_node(N, eslot, ne);
    if (nod.WIDTH(n1) <= 0.0f || nod.WIDTH(ne) <= 0.0f) width_missing_stop(n1, ne);

    const float L = nod.AREA(N);
    nod.AREA(N) = 0.0f;
    lod.AREA2(N) = 0.0f;
    lod.EVOL(N, 0) = 0.0f;
    b1.NCN = ncn;
    const float rho = float(BLKDEN.DENSR(ne) - BLKDEN.DENSR(n1));
    const float rhon[3] = {0.0f, rho / 2.0f, rho};
    const int32_t nqg = con.NQG;
    for (int32_t K = 1; K <= nqg; ++K)
        for (int32_t i = 1; i <= ncn; ++i) est.F(i, K) = 0.0f;
    for (int32_t j = 1; j <= ncn; ++j)
        for (int32_t i = 1; i <= ncn; ++i) est.ESTIFM(i, j) = 0.0f;
    if (imat % 5000 > 900) return;

    int32_t node[3];
    for (int32_t j = 0; j < 3; ++j) {
        node[j] = std::abs(nod.NOP(N, j + 1));
        check_node(N, j + 1, node[j]);
    }
    const Blkxyz& xyz = BLKXYZ;
    if (xyz.CORD(node[0], 1) == xyz.CORD(node[2], 1) && xyz.CORD(node[0], 2) == xyz.CORD(node[2], 2))
        input_error("COEF1", "ELEMENT " + std::to_string(N) + " HAS COINCIDENT END NODES " + std::to_string(node[0]) +
                                 " AND " + std::to_string(node[2]));

    if (MODE == 0) {
        // Direction of the chord and the length along the curve through the three nodes.
        nod.TH(N) =
            float(std::atan2(xyz.CORD(node[2], 2) - xyz.CORD(node[0], 2), xyz.CORD(node[2], 1) - xyz.CORD(node[0], 1)));
        const float len = float(curved_length(node[0], node[1], node[2], nod.TH(N)));
        nod.AREA(N) = len;
        lod.AREA2(N) = len;
        return;
    }

    // The element as a straight line along its direction, node 1 at the origin, the mid-node
    // at the chord's midpoint.
    const float th = nod.TH(N);
    const float cth = std::cos(th);
    const float sth = std::sin(th);
    const float x3 = float(cth * (xyz.CORD(node[2], 1) - xyz.CORD(node[0], 1)) +
                           sth * (xyz.CORD(node[2], 2) - xyz.CORD(node[0], 2)));
    const float x2 = x3 / 2.0f;

    // Whether each node's flow direction points along the element or against it, and its speed
    // along that direction.
    float un[3];
    for (int32_t j = 0; j < 3; ++j) {
        const int32_t n = node[j];
        const float alfa = nod.ALFA(n);
        const float d = std::fabs(th - alfa);
        const float sign = d <= 1.5708f || d >= 4.71779f ? 1.0f : -1.0f;
        un[j] = sign * (std::cos(alfa) * nod.VEL(1, n) + std::sin(alfa) * nod.VEL(2, n));
    }

    const int32_t idiff = tim.IDIFF;
    if (idiff < 0 || idiff > 5) io::stop_text_error(" COEF1 - Diffusion option not defined ");
    const int32_t m = material_of(N);
    const int32_t nqal = b1.NQAL;
    const bool matrix = MODE != 2;
    const int32_t inotr = tim.INOTR;
    const int32_t icnsv = tim.ICNSV;
    const float trans = tim.TRANS;
    const float altm = b1.ALTM;
    const float zscl = b1.ZSCL;
    const float evapr = lod.EVAPR(N);
    const float einfl = lod.EINFL(N);
    const float dmin1 = nod.DMIN(m, 1);
    const bool density_term = BLKDEN.DGA(m) != 0.0f;
    const int32_t first = con.IQLST(con.NPS, 1);

    // End-node data of the channel, interpolated linearly along the element.
    const int32_t na = node[0];
    const int32_t nb = node[2];
    const float slopes_a = nod.SS1(na) + nod.SS2(na);
    const float slopes_b = nod.SS1(nb) + nod.SS2(nb);

    for (int32_t p = 1; p <= 4; ++p) {
        const float s = gau.GPT4(p);
        const float l1 = 1.0f - s;
        const float l2 = s;
        const float xp = x2 * SHD1D(2, p) + x3 * SHD1D(3, p);
        const float J = xp * L / std::fabs(x3);
        float sn[3];
        float dnx[3];
        for (int32_t j = 0; j < 3; ++j) {
            sn[j] = SHN1D(j + 1, p);
            dnx[j] = SHD1D(j + 1, p) / J;
        }
        const float a = 0.5f * gau.GWT4(p) * std::fabs(J);
        nod.AREA(N) += a;
        lod.AREA2(N) += a;

        // Point values.
        for (int32_t k = 1; k <= nqal; ++k) {
            float c = 0.0f;
            float cb = 0.0f;
            for (int32_t j = 0; j < 3; ++j) {
                const int32_t n = node[j];
                c += sn[j] * nod.CONC(k, n) / BLKSAV.VWGT(k, n);
                cb += sn[j] * nod.CONB(k, n);
            }
            g_c(k) = c;
            g_cb(k) = cb;
        }
        float U = 0.0f;
        float ux = 0.0f;
        float rx = 0.0f;
        for (int32_t j = 0; j < 3; ++j) {
            U += sn[j] * un[j];
            ux += dnx[j] * un[j];
            rx += dnx[j] * rhon[j];
        }
        const float W = l1 * nod.WIDTH(na) + l2 * nod.WIDTH(nb);
        const float WS = l1 * nod.WIDS(na) + l2 * nod.WIDS(nb);
        const float slopes = l1 * slopes_a + l2 * slopes_b;
        const float H = (l1 * nod.DEP(na) + l2 * nod.DEP(nb)) * zscl;
        const float hx = (nod.DEP(nb) - nod.DEP(na)) / J;
        const float b = l1 * nod.AO(na) + l2 * nod.AO(nb);
        const float bx = (nod.AO(nb) - nod.AO(na)) / J;
        const float PA = l1 * nod.P2A(na) + l2 * nod.P2A(nb);
        const float PB = l1 * nod.P2B(na) + l2 * nod.P2B(nb);
        const float q1 = l1 * nod.DEPFAC(na) + l2 * nod.DEPFAC(nb);
        const float q2 = l1 * nod.DEPFC2(na) + l2 * nod.DEPFC2(nb);

        // Diffusion along the channel, with the density-gradient dispersion.
        float difx = diffusion_along(idiff, m, L, U);
        if (density_term) {
            const float D = density_gradient_dispersion(m, rx, H, std::fabs(U));
            difx += D;
        }
        if (std::fabs(difx) < dmin1) echo_low_diffusion(N, difx);

        // Sediment exchange at the point.
        if (con.ISAND > 0) {
            float setv = 0.0f, sedsrc = 0.0f;
            for (int32_t j = 0; j < 3; ++j) {
                setv += sn[j] * BLKSND.SNDSET(node[j]);
                sedsrc += sn[j] * BLKSND.SNDSRC(node[j]);
            }
            con.SETV = setv;
            con.SEDSRC = sedsrc;
        }
        if (con.ISSED > 0) {
            float setv = 0.0f, sedsrc = 0.0f;
            for (int32_t j = 0; j < 3; ++j) {
                setv += sn[j] * BLKSED.VDEPR(node[j]);
                sedsrc += sn[j] * (BLKSED.ERATE1(node[j]) + BLKSED.ERATE2(node[j]));
            }
            con.SETV = setv;
            con.SEDSRC = sedsrc;
        }

        const Section x = cross_section(H, b, W, WS, slopes, PA, PB);
        lod.EVOL(N, 0) += a * x.B;
        const float Hm = x.A / x.B;
        // The reference depth that the transformed form divides by, at least 0.001 (a surface at
        // the bed would give 0/0).
        float Z = b1.ELEV - b;
        if (Z < 0.001f) Z = 0.001f;
        for (int32_t k = 1; k <= nqal; ++k) lod.EMASS(N, k) += double(g_c(k)) * a * x.A;

        WQSRC(g_c, g_cb, U, 0.0f, Hm, N, g_ws, 0);

        // Lateral exchange per unit length.
        float q = 0.0f;
        if (icnsv == 1) {
            q = U * (((nod.WIDTH(nb) - nod.WIDTH(na)) / J + 0.5f * H * (slopes_b - slopes_a) / J) * H + x.T * hx) +
                ux * x.AC + q2 * x.T;
        } else {
            if (icnsv == 2) q = x.T * (q2 - q1);
            if (einfl != 0.0f) q = einfl;
        }

        if (matrix) {
            const float dkr1 = first < 0 ? con.DKR(-first) : 0.0f;
            const float P = altm * trans - dkr1;
            for (int32_t i = 0; i < 3; ++i)
                for (int32_t j = 0; j < 3; ++j) {
                    float e;
                    if (inotr == 1) {
                        e = a *
                            (sn[i] * sn[j] * (P * x.A + evapr * x.B + q) + x.AC * (difx * dnx[i] + U * sn[i]) * dnx[j]);
                    } else {
                        e = a * Z *
                            (sn[i] * sn[j] * (P * x.A + q) +
                             (difx * x.AC * dnx[i] + sn[i] * (U * x.AC - difx * bx * x.AC / Z)) * dnx[j]);
                    }
                    est.ESTIFM(i + 1, j + 1) += e;
                }
        }

        // Right-hand sides: minus the weighted residual of each member.
        for (int32_t K = 1; K <= nqg; ++K) {
            const int32_t k = std::abs(con.IQLST(con.NPS, K));
            float cx = 0.0f;
            float cdot = 0.0f;
            for (int32_t j = 0; j < 3; ++j) {
                const int32_t n = node[j];
                cx += dnx[j] * nod.CONC(k, n) / BLKSAV.VWGT(k, n);
                cdot += sn[j] * nod.VDOT(k, n) / BLKSAV.VWGT(k, n);
            }
            const float c = g_c(k);
            const float local = cdot * trans - con.SRC(k) - con.DKR(k) * c;
            const float load = lod.ELLOAD(N, k);
            for (int32_t i = 0; i < 3; ++i) {
                float r;
                if (inotr == 1) {
                    r = a * (sn[i] * ((local - lod.EVOL(N, k)) * x.A + (q - evapr * x.B) * c + U * x.AC * cx - load) +
                             dnx[i] * x.AC * difx * cx);
                } else {
                    r = sn[i] * ((local * x.A + U * x.AC * cx - load + q * c) * a * Z - x.AC * bx * a * difx * cx) +
                        dnx[i] * difx * a * Z * x.AC * cx;
                }
                est.F(i + 1, K) -= r;
            }
        }
    }
    scatter_rhs(N);
}

}  // namespace model
