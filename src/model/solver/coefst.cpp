/*
 * Integrates the exchange terms over a surface, bed or side face into the element matrix and
 * right-hand sides held in BLKEST. COEFST clears that storage, gathers the face's nodes and
 * prepares the source terms once, then hands over to the line or the plane routine. These loop
 * over the integration points, sum the face integral in AREA2 and, outside MODE 0, call
 * face_point, which adds one point's share to F and ESTIFM. scatter_rhs comes last because it
 * needs the finished F.
 */
#include "model/solver/coefst.hpp"

#include <cmath>
#include <cstdlib>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blkgau.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blkshp2.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/jacobian.hpp"
#include "model/solver/node_width.hpp"
#include "model/solver/scatter_rhs.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

namespace {

constexpr int32_t MAXN = 8;

// Node numbers are held without sign and indexed from 0, whereas F and ESTIFM count from 1, hence
// the i + 1 in the loops. A line face fills only the first three slots.
struct Face {
    int32_t N;
    int32_t ncn;
    int32_t node[MAXN];
    bool bed;
};

// Exchange terms at one point with shape-function values n and face weight a: the point values,
// the sediment values, the source terms, then the right-hand sides and the matrix.
void face_point(const Face& f, const float* n, float a, float H, bool matrix, const WqsrcElement& src) {
    Blkcon& con = BLKCON;
    const Blknod& nod = BLKNOD;
    const int32_t nqal = BLK1.NQAL;
    PointValues C, CB, WS;
    float u = 0.0f, v = 0.0f;
    for (int32_t k = 1; k <= nqal; ++k) C(k) = CB(k) = 0.0f;
    for (int32_t j = 0; j < f.ncn; ++j) {
        const int32_t nj = f.node[j];
        for (int32_t k = 1; k <= nqal; ++k) {
            C(k) += n[j] * nod.CONC(k, nj);
            CB(k) += n[j] * nod.CONB(k, nj);
        }
        u += n[j] * nod.VEL(1, nj);
        v += n[j] * nod.VEL(2, nj);
    }
    if (con.ISAND > 0) {
        float setv = 0.0f, sedsrc = 0.0f;
        for (int32_t j = 0; j < f.ncn; ++j) {
            setv += n[j] * BLKSND.SNDSET(f.node[j]);
            sedsrc += n[j] * BLKSND.SNDSRC(f.node[j]);
        }
        con.SETV = setv;
        con.SEDSRC = sedsrc;
    }
    if (con.ISSED > 0) {
        float setv = 0.0f, sedsrc = 0.0f;
        for (int32_t j = 0; j < f.ncn; ++j) {
            const int32_t nj = f.node[j];
            setv += n[j] * BLKSED.VDEPR(nj);
            sedsrc += n[j] * (BLKSED.ERATE1(nj) + BLKSED.ERATE2(nj));
        }
        con.SETV = setv;
        con.SEDSRC = sedsrc;
    }
    // A bed face passes CB as the second set of concentrations, yet the rate and settling terms
    // below still multiply C.
    wqsrc_point(src, C, f.bed ? CB : C, u, v, H, WS);

    Blkest& est = BLKEST;
    for (int32_t K = 1; K <= con.NQG; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K));
        // With a = 2, DKR = -0.1, WS = 0.3, C = 10 and SRC = 1, r = 2 * (-0.4 * 10 + 1) = -6,
        // which the shape functions share out among the nodes.
        const float r = a * ((con.DKR(k) - WS(k)) * C(k) + con.SRC(k));
        for (int32_t i = 0; i < f.ncn; ++i) est.F(i + 1, K) += n[i] * r;
    }
    const int32_t first = con.IQLST(con.NPS, 1);
    // A negative first entry marks a rate that belongs in the matrix; the abs above strips that
    // mark to get the constituent's index. Otherwise ESTIFM keeps its zeros.
    if (!matrix || first >= 0) return;
    // Minus the derivative of r with respect to C: the numbers above give 2 * (0.3 + 0.1) = 0.8. A
    // change to the rate or settling term in r needs the matching change here.
    const float sigma = a * (WS(-first) - con.DKR(-first));
    for (int32_t j = 0; j < f.ncn; ++j)
        for (int32_t i = 0; i < f.ncn; ++i) est.ESTIFM(i + 1, j + 1) += n[i] * n[j] * sigma;
}

// A 3-node line face: four points along the chord, weighted by the channel width.
void line_face(const Face& f, int32_t MODE, const WqsrcElement& src) {
    const Blknod& nod = BLKNOD;
    const Blkxyz& xyz = BLKXYZ;
    const int32_t n1 = f.node[0], n3 = f.node[2];
    const double dx3 = xyz.CORD(n3, 1) - xyz.CORD(n1, 1);
    const double dy3 = xyz.CORD(n3, 2) - xyz.CORD(n1, 2);
    const float th = float(std::atan2(dy3, dx3));
    BLKNOD.TH(f.N) = th;
    const float c = std::cos(th), s = std::sin(th);
    // Positions are measured along the chord from node 1, whose own position is 0 and so drops out
    // of the length sum. An end node offset by (3, 4) gives x3 = 5.
    const float x2 =
        float(c * (xyz.CORD(f.node[1], 1) - xyz.CORD(n1, 1)) + s * (xyz.CORD(f.node[1], 2) - xyz.CORD(n1, 2)));
    const float x3 = float(c * dx3 + s * dy3);
    const float b1 = node_width(n1), b3 = node_width(n3);
    for (int32_t p = 1; p <= 4; ++p) {
        // The mid-node as it lies: the chord's length scale, no arc-length correction.
        const float len = (x2 * SHD1D(2, p) + x3 * SHD1D(3, p)) * 0.5f * BLKGAU.GWT4(p);
        // Sums length alone; the width and the reference depth enter only the weight passed to
        // face_point.
        BLKLOD.AREA2(f.N) += len;
        if (MODE == 0) continue;
        const float sp = BLKGAU.GPT4(p);
        float w = (1.0f - sp) * b1 + sp * b3;
        const float H = BLK1.ZSCL * ((1.0f - sp) * nod.DEP(n1) + sp * nod.DEP(n3));
        if (BLKTIM.INOTR != 1) w *= BLK1.ELEV - ((1.0f - sp) * nod.AO(n1) + sp * nod.AO(n3));
        const float n[3] = {SHN1D(1, p), SHN1D(2, p), SHN1D(3, p)};
        face_point(f, n, w * len, H, MODE != 2, src);
    }
}

// A 6- or 8-node surface or bed face: the plane rule of its code over its plan area.
void plane_face(const Face& f, int32_t MODE, const WqsrcElement& src) {
    const Blknod& nod = BLKNOD;
    const Blkxyz& xyz = BLKXYZ;
    const int32_t ncn = f.ncn;
    // Code 2050 leaves 50 and takes 7 or 9 points; 2150 leaves 150 and takes 16. The weight table
    // must belong to the same rule that SHAPE2D tabulates.
    const int32_t ngp = nod.IMAT(f.N) % 1000 < 100 ? (ncn == 6 ? 7 : 9) : 16;
    const double* wgt = ngp == 7 ? GWT7.data() : ngp == 9 ? GWT9.data() : ncn == 6 ? GWT16T.data() : GWT16Q.data();
    SHAPE2D(ncn, ngp);
    const BlkShp2& shp = BLKSHP2;
    float x[MAXN], y[MAXN];
    const int32_t n1 = f.node[0];
    for (int32_t j = 0; j < ncn; ++j) {
        x[j] = float(xyz.CORD(f.node[j], 1) - xyz.CORD(n1, 1));
        y[j] = float(xyz.CORD(f.node[j], 2) - xyz.CORD(n1, 2));
    }
    const float l13 = std::sqrt(x[2] * x[2] + y[2] * y[2]);
    const float l35 = std::sqrt((x[4] - x[2]) * (x[4] - x[2]) + (y[4] - y[2]) * (y[4] - y[2]));
    // The longer of the sides 1-3 and 3-5 scales the degeneracy test: lengths 30 and 50 give a
    // limit of 0.0001 * 50 = 0.005.
    const float lf = l13 > l35 ? l13 : l35;
    for (int32_t p = 1; p <= ngp; ++p) {
        const double* sx = shp.SHDX2.column(p);
        const double* se = shp.SHDE2.column(p);
        const double det = jacobian(sx, se, x, y, ncn).det();
        // A point where the face degenerates to a line carries nothing.
        if (std::fabs(det) < 0.0001 * lf) continue;
        float a = float(det * wgt[p - 1]);
        BLKLOD.AREA2(f.N) += a;
        if (MODE == 0) continue;
        const float* n = shp.SHN2.column(p);
        float H = 0.0f, b = 0.0f;
        for (int32_t j = 0; j < ncn; ++j) {
            H += n[j] * nod.DEP(f.node[j]);
            b += n[j] * nod.AO(f.node[j]);
        }
        H *= BLK1.ZSCL;
        // Applied after AREA2 has taken a, so the reference depth weights the exchange terms but
        // not the stored area.
        if (BLKTIM.INOTR != 1) a *= BLK1.ELEV - b;
        face_point(f, n, a, H, MODE != 2, src);
    }
}

}  // namespace

void COEFST(int32_t& N, int32_t& MODE) {
    Blk1& b1 = BLK1;
    Blklod& lod = BLKLOD;
    Blkest& est = BLKEST;
    lod.AREA2(N) = 0.0f;
    lod.AREA3(N) = 0.0f;
    Face f;
    f.N = N;
    f.ncn = BLKNOD.NCORN(N);
    b1.NCN = f.ncn;
    for (int32_t j = 1; j <= f.ncn; ++j) {
        // Cleared ahead of the early return below, so that a plane side face leaves zeros and not
        // the previous element's values.
        for (int32_t k = 1; k <= b1.NQAL; ++k) est.F(j, k) = 0.0f;
        for (int32_t i = 1; i <= f.ncn; ++i) est.ESTIFM(i, j) = 0.0f;
    }
    const int32_t kind = BLKNOD.IMAT(N) / 1000;
    if (f.ncn != 3 && kind > 2) return;
    for (int32_t j = 0; j < f.ncn; ++j) f.node[j] = std::abs(BLKNOD.NOP(N, j + 1));
    f.bed = kind == 2;
    WqsrcElement src;
    // MODE 0 can leave src unfilled because both face routines skip to the next point before using
    // it.
    if (MODE != 0) wqsrc_element(N, 0, src);
    if (f.ncn == 3) line_face(f, MODE, src);
    else plane_face(f, MODE, src);
    if (MODE != 0) scatter_rhs(N);
}

}  // namespace model
