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
#include "model/solver/ellen1d.hpp"
#include "model/solver/jacobian.hpp"
#include "model/solver/material.hpp"
#include "model/solver/node_width.hpp"
#include "model/solver/pass_settings.hpp"
#include "model/solver/scatter_rhs.hpp"
#include "model/solver/shape2d.hpp"
#include "model/solver/stratification.hpp"
#include "model/solver/water_density.hpp"

namespace model {

namespace {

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

// The slice's nodes and what its points interpolate, gathered once per call.
struct Element {
    int32_t N;
    int32_t ncn;
    int32_t node[8];
    float B[8];      // channel widths at the nodes
    float x[8];      // local frame: along the slice's direction from node 1
    float z[8];      // elevation above node 1
    float un[8];     // the nodes' speeds along the slice
    float cth, sth;  // cosine and sine of the direction
    float L;         // the parent's curved length (AREA(N))
    float R;         // L over the slice's straight extent
    int32_t m;       // material number
};

// Shape functions of one point: dN/dx (with R) and dN/dz, and the point's weight.
struct Point {
    const float* sn;
    double j11, j12, j21, j22, det;
    float dnx[8];
    float dnz[8];
    float A;
};

// What the point interpolates of the flow from all nodes.
struct Flow {
    float U, ux, W, wzv, zp, rho, rz;
};

// What the corners interpolate: bed, width, depth (at least 0.001) and its rate; the
// reference depth Zr (at least 0.001).
struct Column {
    float b, bx, w, wx, wz, H, hx, q1;
    float mc[4];  // the corner functions
    float Zr;
};

// The entry of every mode: the nodes' widths and densities, the clearing, the geometry pass
// (MODE 0); false when the call ends there, as for the special codes.
bool enter(int32_t N, int32_t MODE, Element& e) {
    Blknod& nod = BLKNOD;
    Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
    const int32_t ncn = nod.NCORN(N);
    e.N = N;
    e.ncn = ncn;
    BLK1.NCN = ncn;
    if (MODE == 0) nod.AREA(N) = 0.0f;
    lod.AREA2(N) = 0.0f;
    lod.AREA3(N) = 0.0f;
    for (int32_t j = 0; j < ncn; ++j) {
        const int32_t n = std::abs(nod.NOP(N, j + 1));
        e.node[j] = n;
        e.B[j] = node_width(n);
        nod.RHO(n) = water_density(n);
        for (int32_t k = 1; k <= BLK1.NQAL; ++k) est.F(j + 1, k) = 0.0f;
        for (int32_t i = 1; i <= ncn; ++i) est.ESTIFM(j + 1, i) = 0.0f;
    }
    // Special two-dimensional codes (and a whole-hundred 900, which has no material type).
    if (nod.IMAT(N) % 1000 >= 900) return false;
    if (MODE == 0) {
        slice_direction(N);
        return false;
    }
    return true;
}

// Local frame: x along the slice's direction from node 1, z the elevation above node 1; the
// mid-nodes of the horizontal sides at mid-width.
void slice_frame(Element& e) {
    const Blknod& nod = BLKNOD;
    const Blkxyz& xyz = BLKXYZ;
    const int32_t N = e.N;
    const float th = nod.TH(N);
    e.cth = std::cos(th);
    e.sth = std::sin(th);
    float* x = e.x;
    for (int32_t j = 0; j < e.ncn; ++j) {
        const double dx = xyz.CORD(e.node[j], 1) - xyz.CORD(e.node[0], 1);
        const double dy = xyz.CORD(e.node[j], 2) - xyz.CORD(e.node[0], 2);
        x[j] = float(e.cth * dx + e.sth * dy);
        e.z[j] = float(xyz.ZNODE(e.node[j]) - xyz.ZNODE(e.node[0]));
    }
    const bool down_first = nod.NOP(N, 3) == nod.NOP(N, 1) + 2;
    if (e.ncn == 8) {
        x[3] = x[4] / 2.0f;
        x[7] = x[6] / 2.0f;
    } else if (down_first) {
        x[3] = x[4] / 2.0f;
        x[5] = x[3];
    } else {
        x[1] = x[2] / 2.0f;
        x[5] = x[1];
    }
}

void point_shape(const Element& e, const BlkShp2& shp, int32_t p, const double* wgt, Point& pt) {
    const double* sx = shp.SHDX2.column(p);
    const double* se = shp.SHDE2.column(p);
    pt.sn = shp.SHN2.column(p);
    const Jacobian J = jacobian(sx, se, e.x, e.z, e.ncn);
    pt.j11 = J.j11;
    pt.j12 = J.j12;
    pt.j21 = J.j21;
    pt.j22 = J.j22;
    const double det = J.det();
    pt.det = det;
    for (int32_t j = 0; j < e.ncn; ++j) {
        pt.dnx[j] = float((pt.j22 * sx[j] - pt.j12 * se[j]) / (e.R * det));
        pt.dnz[j] = float((pt.j11 * se[j] - pt.j21 * sx[j]) / det);
    }
    pt.A = float(wgt[p - 1]) * e.R * float(det);
    if (pt.A <= 0.0f) {
        static const io::Format amw("A, I5, A, I5");
        if (BLK1.LOUT > 0 && io::is_open(BLK1.LOUT))
            io::write(BLK1.LOUT, amw, io::Items{" AMW IS ZERO OR NEGATIVE FOR ELEMENT", e.N, "GAUSS NO", p});
    }
}

// The constituents at the point for the source terms; returns the vertical gradient of the
// first one.
float conc_at(const Element& e, const Point& pt, int32_t nqal, PointValues& C) {
    const Blknod& nod = BLKNOD;
    float cz1 = 0.0f;
    for (int32_t k = 1; k <= nqal; ++k) {
        float c = 0.0f;
        float cz = 0.0f;
        for (int32_t j = 0; j < e.ncn; ++j) {
            c += pt.sn[j] * nod.CONC(k, e.node[j]);
            cz += pt.dnz[j] * nod.CONC(k, e.node[j]);
        }
        C(k) = c;
        if (k == 1) cz1 = cz;
    }
    return cz1;
}

Flow flow_at(const Element& e, const Point& pt) {
    const Blknod& nod = BLKNOD;
    Flow f{};
    for (int32_t j = 0; j < e.ncn; ++j) {
        const int32_t n = e.node[j];
        f.U += pt.sn[j] * e.un[j];
        f.ux += pt.dnx[j] * e.un[j];
        f.W += pt.sn[j] * nod.VEL(3, n);
        f.wzv += pt.dnz[j] * nod.VEL(3, n);
        f.zp += pt.sn[j] * float(BLKXYZ.ZNODE(n));
        f.rho += pt.sn[j] * nod.RHO(n);
        f.rz += pt.dnz[j] * nod.RHO(n);
    }
    return f;
}

// The corner values at work-table point p (corners whose function is 0 skipped).
Column column_at(const Element& e, const BlkShp2& shp, int32_t p, const Point& pt) {
    const Blknod& nod = BLKNOD;
    Column col{};
    for (int32_t c = 1; c <= e.ncn / 2; ++c) {
        const float mv = shp.SHL2(c, p);
        col.mc[c - 1] = mv;
        if (mv == 0.0f) continue;
        const float mx = float((pt.j22 * shp.SHLX2(c, p) - pt.j12 * shp.SHLE2(c, p)) / pt.det);
        const float mz = float((pt.j11 * shp.SHLE2(c, p) - pt.j21 * shp.SHLX2(c, p)) / pt.det);
        const int32_t n = e.node[2 * c - 2];
        col.b += mv * nod.AO(n);
        col.bx += mx * nod.AO(n);
        col.w += mv * e.B[2 * c - 2];
        col.wx += mx * e.B[2 * c - 2];
        col.wz += mz * e.B[2 * c - 2];
        col.H += mv * nod.DEP(n);
        col.hx += mx * nod.DEP(n);
        col.q1 += mv * nod.DEPFAC(n);
    }
    // The present and reference depths divide the terms: each at least 0.001.
    if (col.H < 0.001f) col.H = 0.001f;
    col.Zr = BLK1.ELEV - col.b;
    if (col.Zr < 0.001f) col.Zr = 0.001f;
    return col;
}

// Sediment exchange at the point from the corners: sand settles where its corner is not
// eroding.
void sediment_at(const Element& e, const Column& col, const PointValues& C) {
    Blkcon& con = BLKCON;
    const int32_t nc = e.ncn / 2;
    if (con.ISAND > 0) {
        const float csand = C(con.ISAND);
        float setv = 0.0f, sedsrc = 0.0f;
        for (int32_t c = 1; c <= nc; ++c) {
            if (col.mc[c - 1] == 0.0f) continue;
            const int32_t n = e.node[2 * c - 2];
            const float set = BLKSND.SNDSET(n);
            const float src = BLKSND.SNDSRC(n);
            if (src == 0.0f || csand * set + src <= 0.0f) setv += col.mc[c - 1] * set;
            sedsrc += col.mc[c - 1] * src;
        }
        con.SETV = setv;
        con.SEDSRC = sedsrc;
    }
    if (con.ISSED > 0) {
        float setv = 0.0f, sedsrc = 0.0f;
        for (int32_t c = 1; c <= nc; ++c) {
            if (col.mc[c - 1] == 0.0f) continue;
            const int32_t n = e.node[2 * c - 2];
            setv += col.mc[c - 1] * BLKSED.VDEPR(n);
            sedsrc += col.mc[c - 1] * (BLKSED.ERATE1(n) + BLKSED.ERATE2(n));
        }
        con.SETV = setv;
        con.SEDSRC = sedsrc;
    }
}

// Vertical diffusion, reduced in stable stratification; at the fifth point the echo file gets
// the factor.
float vertical_diffusion(const Element& e, int32_t idiff, int32_t p, const Flow& fl, const Column& col, float cz1) {
    const bool stratified = BLKCON.ITEMP > 0 || BLKCON.ISALIN > 0;
    const float r = fl.rz / fl.rho;
    const float f = idiff == 4 || !stratified ? 1.0f : stratification_factor(r);
    const float difz = BLKNOD.DIFF(e.m, 3) * col.Zr * f / col.H;
    if (p == 5 && io::is_open(ECHO_CHANNEL))
        io::write_free(ECHO_CHANNEL, io::Items{e.N, f, r, idiff == 4 ? 0.0f : 1.0f, cz1});
    return difz;
}

// What the members' terms share at one point.
struct PointTerms {
    float A, H, Zr, w, wz, U, Wstar, q, difx, difz;
};

// The point's part of the matrix, added into ESTIFM, with the first member's rate and settling
// velocity ws1.
void add_matrix(const Element& e, const PassSettings& ps, const Point& pt, const PointTerms& s, float ws1) {
    Blkest& est = BLKEST;
    const float* sn = pt.sn;
    const float* dnx = pt.dnx;
    const float* dnz = pt.dnz;
    const float A = s.A, H = s.H, Zr = s.Zr, U = s.U;
    const float dkr1 = ps.first_rate();
    const float Aw = A * s.w;
    const float nn = s.q * Aw + (ps.altm * ps.trans - dkr1) * H * Aw / Zr + A * s.wz * ws1 / H;
    for (int32_t j = 0; j < e.ncn; ++j)
        for (int32_t i = 0; i < e.ncn; ++i)
            est.ESTIFM(i + 1, j + 1) += sn[i] * sn[j] * nn + sn[i] * dnx[j] * U * H * Aw / Zr +
                                        sn[i] * dnz[j] * Aw * s.Wstar / Zr + dnx[i] * dnx[j] * H * Aw * s.difx / Zr +
                                        dnz[i] * sn[j] * ws1 * Aw + dnz[i] * dnz[j] * Aw * s.difz;
}

// Minus the point's weighted residual of each member, added into F.
void add_rhs(const Element& e, const PassSettings& ps, const Point& pt, const PointTerms& s, const PointValues& C,
             const PointValues& WS) {
    const Blknod& nod = BLKNOD;
    const Blkcon& con = BLKCON;
    Blkest& est = BLKEST;
    const float A = s.A, H = s.H, Zr = s.Zr, w = s.w, U = s.U, q = s.q;
    for (int32_t K = 1; K <= ps.nqg; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K));
        float cx = 0.0f, cz = 0.0f, cdot = 0.0f;
        for (int32_t j = 0; j < e.ncn; ++j) {
            const int32_t n = e.node[j];
            cx += pt.dnx[j] * nod.CONC(k, n);
            cz += pt.dnz[j] * nod.CONC(k, n);
            cdot += pt.sn[j] * nod.VDOT(k, n);
        }
        const float c = C(k);
        const float ws = WS(k);
        const float along =
            ((U * cx - con.DKR(k) * c - con.SRC(k) - BLKLOD.ELLOAD(e.N, k) * Zr / H + cdot * ps.trans) * H +
             s.Wstar * cz + Zr * q * c) *
                A * w +
            (Zr * s.wz / H) * A * ws * c;
        const float fx = A * w * s.difx * (H / Zr) * cx;
        const float fz = A * w * (s.difz * cz + ws * c);
        for (int32_t i = 0; i < e.ncn; ++i) est.F(i + 1, K) -= pt.sn[i] * along / Zr + pt.dnx[i] * fx + pt.dnz[i] * fz;
    }
}

// At point p: the point values, masses and source terms, the diffusion, the terms of the
// moving vertical coordinate, then the point's part of the matrix and the right-hand sides.
void solve_point(const Element& e, const PassSettings& ps, const BlkShp2& shp, int32_t p, const Point& pt,
                 PointValues& C, PointValues& WS) {
    Blk1& b1 = BLK1;
    Blkcon& con = BLKCON;
    Blklod& lod = BLKLOD;
    const float cz1 = conc_at(e, pt, ps.nqal, C);
    const Flow fl = flow_at(e, pt);
    Column col = column_at(e, shp, p, pt);
    const float H = col.H, Zr = col.Zr, w = col.w, A = pt.A;
    b1.ZDEP = (ps.elev - fl.zp) * H / Zr;
    for (int32_t k = 1; k <= ps.nqal; ++k) lod.EMASS(e.N, k) += double(C(k)) * A * w * H / Zr;

    const float difx = horizontal_diffusion(ps.idiff, e.m, e.L, fl.U);
    sediment_at(e, col, C);
    float difz = vertical_diffusion(e, ps.idiff, p, fl, col, cz1);

    if (col.wz < 0.0001f) col.wz = 0.0f;
    const float wz = col.wz;
    lod.AREA2(e.N) += A * w;

    WQSRC(C, C, fl.U, 0.0f, H, e.N, WS, 0);
    if (con.ITEMP > 0 && wz > 0.01f) con.SRC(con.ITEMP) += shortwave_heating(e.m, b1.ZDEP) * wz / w;
    if (con.ISAND > 0) {
        const float floor = 0.2f * std::fabs(WS(con.ISAND)) * H;
        if (floor > difz) difz = floor;
    }

    // Terms of the moving vertical coordinate and the exchange with the sides.
    const float U = fl.U;
    const float s1 = col.bx * Zr + col.hx * (fl.zp - col.b) + (col.bx * H / Zr) * (fl.zp - ps.elev);
    const float zx = s1 / Zr;
    const float Wstar = Zr * fl.W - (fl.zp - col.b) * col.q1 - U * s1;
    const float q = ps.icnsv == 1 ? (fl.ux * w + U * col.wx) * H - (fl.wzv * w + fl.W * wz) * Zr * zx : ps.einfl;

    const PointTerms s{A, H, Zr, w, wz, U, Wstar, q, difx, difz};
    if (ps.matrix) add_matrix(e, ps, pt, s, ps.first < 0 ? WS(-ps.first) : 0.0f);
    add_rhs(e, ps, pt, s, C, WS);
}

}  // namespace

void COEFV(int32_t& N, int32_t& MODE) {
    const Blknod& nod = BLKNOD;
    Element e;
    if (!enter(N, MODE, e)) return;
    slice_frame(e);
    if (nod.NETYP(N) == 17) {
        scatter_rhs(N);
        return;
    }
    if (e.x[4] == 0.0f)
        input_error("COEFV", "SLICE " + std::to_string(N) + " HAS NO HORIZONTAL EXTENT: NODE " +
                                 std::to_string(e.node[4]) + " LIES ABOVE OR BELOW NODE " + std::to_string(e.node[0]));
    if (BLKTIM.INOTR != 1) note_untransformed();

    const int32_t ncn = e.ncn;
    const int32_t ngp = nod.IMAT(N) % 5000 < 100 ? (ncn == 6 ? 7 : 9) : 16;
    SHAPE2D(ncn, ngp);
    const double* wgt = ngp == 7 ? GWT7.data() : ngp == 9 ? GWT9.data() : ncn == 6 ? GWT16T.data() : GWT16Q.data();

    // A whole hundred has no diffusion data; the geometry pass, the special codes and the
    // slices of type 17 returned above read none.
    e.m = material_of(N);
    if (e.m < 1) no_diffusion_material("COEFV", N);
    if (e.m > 90) e.m -= 90;
    e.L = nod.AREA(N);
    e.R = e.L / std::fabs(e.x[4]);
    const PassSettings ps = pass_settings(N, MODE);
    for (int32_t j = 0; j < ncn; ++j) e.un[j] = e.cth * nod.VEL(1, e.node[j]) + e.sth * nod.VEL(2, e.node[j]);

    PointValues C, WS;
    Point pt;
    for (int32_t p = 1; p <= ngp; ++p) {
        point_shape(e, BLKSHP2, p, wgt, pt);
        solve_point(e, ps, BLKSHP2, p, pt, C, WS);
    }
    scatter_rhs(N);
}

}  // namespace model
