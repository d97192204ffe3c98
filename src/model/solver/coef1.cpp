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
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/param.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/diffusion.hpp"
#include "model/solver/ellen1d.hpp"
#include "model/solver/material.hpp"
#include "model/solver/pass_settings.hpp"
#include "model/solver/point_terms.hpp"
#include "model/solver/scatter_rhs.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

namespace {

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

// The element's nodes and what its points interpolate, gathered once per call.
struct Element {
    int32_t N;
    int32_t node[3];
    float L;                   // length along the curve, left by the geometry pass in AREA(N)
    float rhon[3];             // densities relative to node 1, linear along the element
    float x2, x3;              // positions of nodes 2 and 3 on the straight element
    float un[3];               // the nodes' speeds along the element
    int32_t m;                 // material number
    float slopes_a, slopes_b;  // side slopes at the end nodes
};

// The shape functions of point p on the straight element and its weight.
struct Point {
    float l1, l2;  // linear weights of the end nodes
    float sn[3];
    float dnx[3];
    float J;  // derivative of the position
    float a;  // weighted length
};

// What the point interpolates of the flow, the channel and its storage section.
struct Values {
    float U, ux, rx;
    float W, WS, slopes;
    float H, hx, b, bx, PA, PB, q1, q2;
};

// The checks, the clearing and the geometry of every mode: false when the call ends there
// (the geometry pass, MODE 0, and the special codes, which get zero matrix and right-hand sides).
bool enter(int32_t N, int32_t MODE, Element& e) {
    Blknod& nod = BLKNOD;
    Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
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

    e.N = N;
    e.L = nod.AREA(N);
    nod.AREA(N) = 0.0f;
    lod.AREA2(N) = 0.0f;
    lod.EVOL(N, 0) = 0.0f;
    BLK1.NCN = ncn;
    const float rho = float(BLKDEN.DENSR(ne) - BLKDEN.DENSR(n1));
    e.rhon[0] = 0.0f;
    e.rhon[1] = rho / 2.0f;
    e.rhon[2] = rho;
    for (int32_t K = 1; K <= BLKCON.NQG; ++K)
        for (int32_t i = 1; i <= ncn; ++i) est.F(i, K) = 0.0f;
    for (int32_t j = 1; j <= ncn; ++j)
        for (int32_t i = 1; i <= ncn; ++i) est.ESTIFM(i, j) = 0.0f;
    if (imat % 5000 > 900) return false;

    for (int32_t j = 0; j < 3; ++j) {
        e.node[j] = std::abs(nod.NOP(N, j + 1));
        check_node(N, j + 1, e.node[j]);
    }
    const Blkxyz& xyz = BLKXYZ;
    const int32_t* node = e.node;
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
        return false;
    }
    return true;
}

// The element as a straight line along its direction, node 1 at the origin, the mid-node at the
// chord's midpoint; whether each node's flow direction points along the element or against it,
// and its speed along that direction.
void straight_frame(Element& e) {
    const Blknod& nod = BLKNOD;
    const Blkxyz& xyz = BLKXYZ;
    const int32_t* node = e.node;
    const float th = nod.TH(e.N);
    const float cth = std::cos(th);
    const float sth = std::sin(th);
    e.x3 = float(cth * (xyz.CORD(node[2], 1) - xyz.CORD(node[0], 1)) +
                 sth * (xyz.CORD(node[2], 2) - xyz.CORD(node[0], 2)));
    e.x2 = e.x3 / 2.0f;
    for (int32_t j = 0; j < 3; ++j) {
        const int32_t n = node[j];
        const float alfa = nod.ALFA(n);
        const float d = std::fabs(th - alfa);
        const float sign = d <= 1.5708f || d >= 4.71779f ? 1.0f : -1.0f;
        e.un[j] = sign * (std::cos(alfa) * nod.VEL(1, n) + std::sin(alfa) * nod.VEL(2, n));
    }
}

Point point_shape(const Element& e, int32_t p) {
    const Blkgau& gau = BLKGAU;
    Point pt;
    const float s = gau.GPT4(p);
    pt.l1 = 1.0f - s;
    pt.l2 = s;
    const float xp = e.x2 * SHD1D(2, p) + e.x3 * SHD1D(3, p);
    pt.J = xp * e.L / std::fabs(e.x3);
    for (int32_t j = 0; j < 3; ++j) {
        pt.sn[j] = SHN1D(j + 1, p);
        pt.dnx[j] = SHD1D(j + 1, p) / pt.J;
    }
    pt.a = 0.5f * gau.GWT4(p) * std::fabs(pt.J);
    return pt;
}

// The constituents at the point for the source terms.
void conc_at(const Element& e, const Point& pt, int32_t nqal, PointValues& c, PointValues& cb) {
    const Blknod& nod = BLKNOD;
    for (int32_t k = 1; k <= nqal; ++k) {
        float ck = 0.0f;
        float cbk = 0.0f;
        for (int32_t j = 0; j < 3; ++j) {
            const int32_t n = e.node[j];
            ck += pt.sn[j] * nod.CONC(k, n) / BLKSAV.VWGT(k, n);
            cbk += pt.sn[j] * nod.CONB(k, n);
        }
        c(k) = ck;
        cb(k) = cbk;
    }
}

// The flow from the nodes, the end-node data of the channel interpolated linearly.
Values values_at(const Element& e, const Point& pt) {
    const Blknod& nod = BLKNOD;
    const int32_t na = e.node[0];
    const int32_t nb = e.node[2];
    const float l1 = pt.l1, l2 = pt.l2, J = pt.J;
    Values v;
    v.U = 0.0f;
    v.ux = 0.0f;
    v.rx = 0.0f;
    for (int32_t j = 0; j < 3; ++j) {
        v.U += pt.sn[j] * e.un[j];
        v.ux += pt.dnx[j] * e.un[j];
        v.rx += pt.dnx[j] * e.rhon[j];
    }
    v.W = l1 * nod.WIDTH(na) + l2 * nod.WIDTH(nb);
    v.WS = l1 * nod.WIDS(na) + l2 * nod.WIDS(nb);
    v.slopes = l1 * e.slopes_a + l2 * e.slopes_b;
    v.H = (l1 * nod.DEP(na) + l2 * nod.DEP(nb)) * BLK1.ZSCL;
    v.hx = (nod.DEP(nb) - nod.DEP(na)) / J;
    v.b = l1 * nod.AO(na) + l2 * nod.AO(nb);
    v.bx = (nod.AO(nb) - nod.AO(na)) / J;
    v.PA = l1 * nod.P2A(na) + l2 * nod.P2A(nb);
    v.PB = l1 * nod.P2B(na) + l2 * nod.P2B(nb);
    v.q1 = l1 * nod.DEPFAC(na) + l2 * nod.DEPFAC(nb);
    v.q2 = l1 * nod.DEPFC2(na) + l2 * nod.DEPFC2(nb);
    return v;
}

// Diffusion along the channel, with the density-gradient dispersion; a low value is noted.
float diffusion_at(const Element& e, const PassSettings& ps, const Values& v) {
    const int32_t m = e.m;
    float difx = diffusion_along(ps.idiff, m, e.L, v.U);
    if (BLKDEN.DGA(m) != 0.0f) {
        const float D = density_gradient_dispersion(m, v.rx, v.H, std::fabs(v.U));
        difx += D;
    }
    if (std::fabs(difx) < BLKNOD.DMIN(m, 1)) echo_low_diffusion(e.N, difx);
    return difx;
}

// Lateral exchange per unit length.
float lateral_exchange(const Element& e, const PassSettings& ps, const Point& pt, const Values& v, const Section& x) {
    const Blknod& nod = BLKNOD;
    const int32_t na = e.node[0];
    const int32_t nb = e.node[2];
    const float U = v.U, H = v.H, J = pt.J;
    float q = 0.0f;
    if (ps.icnsv == 1) {
        q = U * (((nod.WIDTH(nb) - nod.WIDTH(na)) / J + 0.5f * H * (e.slopes_b - e.slopes_a) / J) * H + x.T * v.hx) +
            v.ux * x.AC + v.q2 * x.T;
    } else {
        if (ps.icnsv == 2) q = x.T * (v.q2 - v.q1);
        if (ps.einfl != 0.0f) q = ps.einfl;
    }
    return q;
}

// The point's part of the matrix, added into ESTIFM; Z the reference depth.
void add_matrix(const PassSettings& ps, const Point& pt, const Values& v, const Section& x, float difx, float q,
                float Z) {
    Blkest& est = BLKEST;
    const float a = pt.a, U = v.U, bx = v.bx;
    const float* sn = pt.sn;
    const float* dnx = pt.dnx;
    const float P = ps.altm * ps.trans - ps.first_rate();
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) {
            float el;
            if (ps.inotr == 1) {
                el = a * (sn[i] * sn[j] * (P * x.A + ps.evapr * x.B + q) + x.AC * (difx * dnx[i] + U * sn[i]) * dnx[j]);
            } else {
                el = a * Z *
                     (sn[i] * sn[j] * (P * x.A + q) +
                      (difx * x.AC * dnx[i] + sn[i] * (U * x.AC - difx * bx * x.AC / Z)) * dnx[j]);
            }
            est.ESTIFM(i + 1, j + 1) += el;
        }
}

// Minus the point's weighted residual of each member, added into F.
void add_rhs(const Element& e, const PassSettings& ps, const Point& pt, const Values& v, const Section& x, float difx,
             float q, float Z, const PointValues& C) {
    const Blknod& nod = BLKNOD;
    const Blkcon& con = BLKCON;
    const Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
    const int32_t N = e.N;
    const float a = pt.a, U = v.U, bx = v.bx;
    const float* sn = pt.sn;
    const float* dnx = pt.dnx;
    for (int32_t K = 1; K <= ps.nqg; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K));
        float cx = 0.0f;
        float cdot = 0.0f;
        for (int32_t j = 0; j < 3; ++j) {
            const int32_t n = e.node[j];
            cx += dnx[j] * nod.CONC(k, n) / BLKSAV.VWGT(k, n);
            cdot += sn[j] * nod.VDOT(k, n) / BLKSAV.VWGT(k, n);
        }
        const float c = C(k);
        const float local = cdot * ps.trans - con.SRC(k) - con.DKR(k) * c;
        const float load = lod.ELLOAD(N, k);
        for (int32_t i = 0; i < 3; ++i) {
            float r;
            if (ps.inotr == 1) {
                r = a * (sn[i] * ((local - lod.EVOL(N, k)) * x.A + (q - ps.evapr * x.B) * c + U * x.AC * cx - load) +
                         dnx[i] * x.AC * difx * cx);
            } else {
                r = sn[i] * ((local * x.A + U * x.AC * cx - load + q * c) * a * Z - x.AC * bx * a * difx * cx) +
                    dnx[i] * difx * a * Z * x.AC * cx;
            }
            est.F(i + 1, K) -= r;
        }
    }
}

// At point p: the point values, the diffusion, the sediment exchange and the source terms, the
// cross-section, then the point's part of the lengths, masses, matrix and right-hand sides.
void solve_point(const Element& e, const PassSettings& ps, int32_t p, PointValues& C, PointValues& CB,
                 PointValues& WS) {
    Blknod& nod = BLKNOD;
    Blklod& lod = BLKLOD;
    const int32_t N = e.N;
    const Point pt = point_shape(e, p);
    nod.AREA(N) += pt.a;
    lod.AREA2(N) += pt.a;
    conc_at(e, pt, ps.nqal, C, CB);
    const Values v = values_at(e, pt);
    const float difx = diffusion_at(e, ps, v);
    point_terms::sediment_exchange(pt.sn, e.node, 3);

    const Section x = cross_section(v.H, v.b, v.W, v.WS, v.slopes, v.PA, v.PB);
    lod.EVOL(N, 0) += pt.a * x.B;
    const float Hm = x.A / x.B;
    // The reference depth that the transformed form divides by, at least 0.001 (a surface at
    // the bed would give 0/0).
    float Z = ps.elev - v.b;
    if (Z < 0.001f) Z = 0.001f;
    for (int32_t k = 1; k <= ps.nqal; ++k) lod.EMASS(N, k) += double(C(k)) * pt.a * x.A;

    WQSRC(C, CB, v.U, 0.0f, Hm, N, WS, 0);
    const float q = lateral_exchange(e, ps, pt, v, x);
    if (ps.matrix) add_matrix(ps, pt, v, x, difx, q, Z);
    add_rhs(e, ps, pt, v, x, difx, q, Z, C);
}

}  // namespace

void COEF1(int32_t& N, int32_t& MODE) {
    Element e;
    if (!enter(N, MODE, e)) return;
    straight_frame(e);
    if (BLKTIM.IDIFF < 0 || BLKTIM.IDIFF > 5) io::stop_text_error(" COEF1 - Diffusion option not defined ");
    // A whole hundred (IMAT 5000 passes LOAD's check) leaves material type 0, which has no
    // diffusion data; the geometry pass and the special codes returned above read none.
    e.m = material_of(N);
    if (e.m < 1) no_diffusion_material("COEF1", N);
    e.slopes_a = BLKNOD.SS1(e.node[0]) + BLKNOD.SS2(e.node[0]);
    e.slopes_b = BLKNOD.SS1(e.node[2]) + BLKNOD.SS2(e.node[2]);
    const PassSettings ps = pass_settings(N, MODE);
    PointValues C, CB, WS;
    for (int32_t p = 1; p <= 4; ++p) solve_point(e, ps, p, C, CB, WS);
    scatter_rhs(N);
}

}  // namespace model
