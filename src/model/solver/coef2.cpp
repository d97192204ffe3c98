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
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/input/getcard.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/shape2d.hpp"
#include "model/solver/tuned.hpp"
#include "model/solver/workers.hpp"

namespace model {

namespace {

// Point values handed to the source-term routine, static so that no call builds them anew:
// work space of one element on each thread, nothing in them is kept from one element to the next.
thread_local Array1<float, MQL> g_c;
thread_local Array1<float, MQL> g_cb;
thread_local Array1<float, MQL> g_ws;
// The source-term routine's element part, taken once per element.
thread_local WqsrcElement g_src;

// Along-flow and across-flow diffusion coefficients and the angle of the tensor.
struct Diffusion {
    float difa;
    float difb;
    float angle;
};

// Coefficients of diffusion option `idiff` at a point with velocity (U, V) and depth H.
// x, y: local node coordinates (node 1 at the origin) for the element lengths of options 1 and 4.
VORDELMAX_BODY Diffusion diffusion_coefficients(int32_t idiff, int32_t m, int32_t ncn,
                                                               const float* x, const float* y,
                                                               float U, float V, float H) {
    const float diff1 = BLKNOD.DIFF(m, 1);
    const float diff2 = BLKNOD.DIFF(m, 2);
    const float dmin1 = BLKNOD.DMIN(m, 1);
    const float dmin2 = BLKNOD.DMIN(m, 2);

    // Option 0 (and a negative option, which names none): the coefficients as given.
    if (idiff <= 0) return {diff1, diff2, 0.0f};

    const float a = flow_angle(U, V);
    const float S = std::sqrt(U * U + V * V);
    float difa;
    float dminb = dmin2;
    if (idiff == 1 || idiff == 4 || idiff > 5) {
        // Extent of the element along the flow: corners only for option 1, all nodes otherwise.
        const float c = std::cos(a);
        const float s = std::sin(a);
        const int32_t step = idiff == 1 ? 2 : 1;
        float pmin = 0.0f;
        float pmax = 0.0f;
        for (int32_t j = 0; j < ncn; j += step) {
            const float p = x[j] * c + y[j] * s;
            if (p < pmin) pmin = p;
            if (p > pmax) pmax = p;
        }
        const float len = pmax - pmin;
        difa = idiff == 1 ? S * diff1 * len : diff1 * len / 3.2808f;
        if (dmin1 > difa) difa = dmin1;
    } else if (idiff == 2) {
        // Shallow water scales both minima down with the depth.
        float d1 = dmin1;
        if (H < 0.1f) {
            d1 = dmin1 * (H / 0.1f);
            dminb = dmin2 * (H / 0.1f);
        }
        difa = S * diff1;
        if (d1 > difa) difa = d1;
    } else {
        // Options 3 and 5.
        difa = S * diff1;
        if (dmin1 > difa) difa = dmin1;
    }
    float difb = diff2 * difa;
    if (dminb > difb) difb = dminb;
    return {difa, difb, a};
}

// Material codes that are whole hundreds leave material number 0, which has no diffusion data.
[[noreturn]] void no_material_stop(int32_t N) {
    const std::string error = "ERROR -- element " + std::to_string(N) + " has material code " +
                              std::to_string(BLKNOD.IMAT(N)) + ": material type 0 has no diffusion data";
    for (int32_t ch : {int32_t(io::CONSOLE_OUT), ECHO_CHANNEL}) {
        if (ch == ECHO_CHANNEL && !io::is_open(ch)) continue;
        io::write_line(ch, error);
        io::write_line(ch, "STOP in COEF2");
    }
    io::stop_plain_error();
}

[[noreturn]] void low_diffusion_stop(int32_t N, float difa, float difb) {
    echo_low_diffusion(N, difa, difb);
    io::write_free(io::CONSOLE_OUT, io::Items{"STOP in COEF2 - Low Diffusion Value"});
    io::stop_code(7511);
}

// Vectors of the compiler's vector extension: every lane is an IEEE operation of its own, so a
// lane holds the bits of the same scalar expression. The unaligned forms read and write them at
// any address of their element type.
using d4 = double __attribute__((vector_size(32)));
using f4 = float __attribute__((vector_size(16)));
using f8 = float __attribute__((vector_size(32)));
using d4u = double __attribute__((vector_size(32), aligned(8), may_alias));
using f4u = float __attribute__((vector_size(16), aligned(4), may_alias));
using f8u = float __attribute__((vector_size(32), aligned(4), may_alias));

// Four 4-byte lanes as 8-byte reals and back, each lane converted as a scalar is (the lane-wise
// construction compiles to one conversion of all four). The helpers are always inlined: no call
// passes or returns a vector, so the note on the vector calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
VORDELMAX_BODY d4 widen(const f4& v) { return d4{v[0], v[1], v[2], v[3]}; }
VORDELMAX_BODY f4 narrow(const d4& v) { return f4{float(v[0]), float(v[1]), float(v[2]), float(v[3])}; }

VORDELMAX_BODY const d4u& as_d4(const double* p) { return *reinterpret_cast<const d4u*>(p); }
VORDELMAX_BODY d4u& as_d4(double* p) { return *reinterpret_cast<d4u*>(p); }
VORDELMAX_BODY const f4u& as_f4(const float* p) { return *reinterpret_cast<const f4u*>(p); }
VORDELMAX_BODY f4u& as_f4(float* p) { return *reinterpret_cast<f4u*>(p); }
VORDELMAX_BODY const f8u& as_f8(const float* p) { return *reinterpret_cast<const f8u*>(p); }
VORDELMAX_BODY f8u& as_f8(float* p) { return *reinterpret_cast<f8u*>(p); }

// Lanes of the node values at a point: eight; those of a six-node element past its nodes read
// the unused rows of the shape tables and hold values that nothing reads.
constexpr int32_t NODE_LANES = 8;

// Constituent lanes of an element: at least NQAL, NQG and every member, in fours, so that the
// loops over constituents and members have a fixed length. The lanes past them read the unused
// slots of the node arrays (within MQL) and hold values that nothing reads.
constexpr int32_t FEW_LANES = 8;
constexpr int32_t ALL_LANES = int32_t(MQL);
static_assert(ALL_LANES % 4 == 0);

// What an element's nodes hold, gathered once per element in the lanes the point sums run in.
template <int32_t NC, int32_t L>
struct NodalValues {
    alignas(32) float cn[NC][L];   // concentrations divided by their vertical weights, per constituent
    alignas(32) float cbn[NC][L];  // bed concentrations, per constituent (when a source term reads them)
    alignas(32) double cm[NC][L];  // cn of the members, as 8-byte reals, per member
    alignas(32) float cdm[NC][L];  // time derivatives divided by the weights, per member
    alignas(32) float h4[NC][8];   // depth, bed, the two depth factors, u, v (4-byte sums with N)
    alignas(32) double hx[NC][4];  // depth, bed, u, relative density (8-byte sums with dN/dx)
    alignas(32) double hy[NC][4];  // depth, bed, v, relative density (8-byte sums with dN/dy)
};

// Values at one integration point, each summed over the nodes in node order.
template <int32_t L>
struct PointSums {
    alignas(32) float c[L];    // concentration, per constituent
    alignas(32) float cb[L];   // bed concentration, per constituent (when read)
    alignas(32) double cx[L];  // concentration gradient, per member
    alignas(32) double cy[L];
    alignas(32) float cd[L];   // time derivative, per member
    alignas(32) float h4[8];   // as NodalValues::h4
    alignas(32) double hx[4];  // as NodalValues::hx
    alignas(32) double hy[4];  // as NodalValues::hy
};

// The point sums of the hydrodynamics and the constituents: one sum per lane, in node order.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void point_sums(const NodalValues<NC, L>& v, const float* snp, const double* dnx,
                               const double* dny, bool bed, PointSums<L>& s) {
    f8 h4 = {};
    d4 hx = {};
    d4 hy = {};
    f4 c[L / 4] = {};
    f4 cd[L / 4] = {};
    d4 cx[L / 4] = {};
    d4 cy[L / 4] = {};
    for (int32_t j = 0; j < NC; ++j) {
        const float nj = snp[j];
        const double xj = dnx[j];
        const double yj = dny[j];
        h4 += nj * as_f8(v.h4[j]);
        hx += xj * as_d4(v.hx[j]);
        hy += yj * as_d4(v.hy[j]);
        for (int32_t g = 0; g < L / 4; ++g) {
            c[g] += nj * as_f4(v.cn[j] + 4 * g);
            const d4 cm = as_d4(v.cm[j] + 4 * g);
            cx[g] += xj * cm;
            cy[g] += yj * cm;
            cd[g] += nj * as_f4(v.cdm[j] + 4 * g);
        }
    }
    as_f8(s.h4) = h4;
    as_d4(s.hx) = hx;
    as_d4(s.hy) = hy;
    for (int32_t g = 0; g < L / 4; ++g) {
        as_f4(s.c + 4 * g) = c[g];
        as_f4(s.cd + 4 * g) = cd[g];
        as_d4(s.cx + 4 * g) = cx[g];
        as_d4(s.cy + 4 * g) = cy[g];
    }
    if (!bed) return;
    f4 cb[L / 4] = {};
    for (int32_t j = 0; j < NC; ++j)
        for (int32_t g = 0; g < L / 4; ++g) cb[g] += snp[j] * as_f4(v.cbn[j] + 4 * g);
    for (int32_t g = 0; g < L / 4; ++g) as_f4(s.cb + 4 * g) = cb[g];
}

template <int32_t NC>
constexpr int32_t points_of() { return NC == 6 ? 7 : 9; }

// The shape tables of the 6-node and 8-node rules as SHAPE2D leaves them, for the element
// routines on worker threads (SHAPE2D itself writes BLKSHP2 and runs on the calling thread);
// making them leaves BLKSHP2 alone.
BlkShp2 g_tables[2];
bool g_tables_made = false;

// The geometry pass: the plan area only, from the shape tables shp of the element's rule.
template <int32_t NC>
void coef2_area(int32_t N, const BlkShp2& shp) {
    constexpr int32_t NGP = points_of<NC>();
    const Blkxyz& xyz = BLKXYZ;
    const double* wgt = NC == 6 ? GWT7.data() : GWT9.data();
    float x[NC];
    float y[NC];
    const int32_t n1 = std::abs(BLKNOD.NOP(N, 1));
    for (int32_t j = 0; j < NC; ++j) {
        const int32_t n = std::abs(BLKNOD.NOP(N, j + 1));
        x[j] = float(xyz.CORD(n, 1) - xyz.CORD(n1, 1));
        y[j] = float(xyz.CORD(n, 2) - xyz.CORD(n1, 2));
    }
    float area = 0.0f;
    for (int32_t p = 1; p <= NGP; ++p) {
        const Jacobian J = jacobian<NC>(shp.SHDX2.column(p), shp.SHDE2.column(p), x, y);
        const double det = J.det();
        area = float(area + det * wgt[p - 1]);
    }
    BLKNOD.AREA(N) = area;
    BLKLOD.AREA2(N) = area;
    BLKLOD.EVOL(N, 0) = area;
}

// The body for an element of NC nodes (6 or 8) in a solution pass, with L constituent lanes:
// fixed loop lengths let the compiler unroll the node loops, and the node values, members and
// constituents of a point are worked on side by side, lane by lane. Nodal data are gathered
// once per element, and the matrix, right-hand sides and masses are summed in local arrays and
// left in `out`; every value keeps its operations, their order and precision, so the results are
// those of a point-by-point update of the global arrays. It writes nothing global but the point
// values of the source terms (of this thread). A condition that stops the run sets `out.stops`
// when `quiet` (a worker thread), else stops.
template <int32_t NC, int32_t L>
VORDELMAX_BODY void coef2_element(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    constexpr int32_t NGP = points_of<NC>();
    constexpr int32_t G = L / 4;
    const Blk1& b1 = BLK1;
    const Blknod& nod = BLKNOD;
    Blkcon& con = BLKCON;
    const Blklod& lod = BLKLOD;
    const Blktim& tim = BLKTIM;
    const Blkden& den = BLKDEN;
    const Blkxyz& xyz = BLKXYZ;

    out.ncn = NC;
    out.stops = false;
    const int32_t m = material_of(N);

    int32_t node[NC];
    for (int32_t j = 0; j < NC; ++j) node[j] = std::abs(nod.NOP(N, j + 1));

    // Relative densities and local coordinates, node 1 at the origin.
    float rho[NC];
    float x[NC];
    float y[NC];
    const double x1 = xyz.CORD(node[0], 1);
    const double y1 = xyz.CORD(node[0], 2);
    for (int32_t j = 0; j < NC; ++j) {
        rho[j] = float(den.DENSR(node[j]) - den.DENSR(node[0]));
        x[j] = float(xyz.CORD(node[j], 1) - x1);
        y[j] = float(xyz.CORD(node[j], 2) - y1);
    }

    const int32_t nqg = con.NQG;
    const double* wgt = NC == 6 ? GWT7.data() : GWT9.data();
    const bool matrix = MODE != 2;

    const int32_t nqal = b1.NQAL;
    const int32_t idiff = tim.IDIFF;
    const int32_t inotr = tim.INOTR;
    const int32_t icnsv = tim.ICNSV;
    const float trans = tim.TRANS;
    const float altm = b1.ALTM;
    const float elev = b1.ELEV;
    const float evapr = lod.EVAPR(N);
    const float einfl = lod.EINFL(N);
    if (m < 1) {
        if (quiet) {
            out.stops = true;
            return;
        }
        no_material_stop(N);
    }
    const bool density_term = den.DGA(m) != 0.0f;
    const float dmin1 = nod.DMIN(m, 1);
    const int32_t first = con.IQLST(con.NPS, 1);
    wqsrc_element(N, 0, g_src);
    // The bed values are interpolated only when a source term reads them.
    const bool uses_cb = g_src.uses_cb;

    // Members of the pass (0-based constituents) and their element loads and sources.
    int32_t member[L];
    alignas(32) float eload[L] = {};
    alignas(32) float esrc[L] = {};
    bool in_order = true;
    for (int32_t K = 0; K < nqg; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K + 1));
        member[K] = k - 1;
        eload[K] = lod.ELLOAD(N, k);
        esrc[K] = lod.EVOL(N, k);
        if (k != K + 1) in_order = false;
    }

    // Nodal values: concentrations and time derivatives divided by their vertical weights, the
    // hydrodynamics and the bed.
    NodalValues<NC, L> v;
    for (int32_t j = 0; j < NC; ++j) {
        const int32_t n = node[j];
        const float* conc = nod.CONC.column(n);
        const float* vdot = nod.VDOT.column(n);
        const float* vw = BLKSAV.VWGT.column(n);
        alignas(32) float cdn[L];
        for (int32_t g = 0; g < G; ++g) {
            const f4 w = as_f4(vw + 4 * g);
            as_f4(v.cn[j] + 4 * g) = as_f4(conc + 4 * g) / w;
            as_f4(cdn + 4 * g) = as_f4(vdot + 4 * g) / w;
        }
        if (in_order) {
            // The members are constituents 1..NQG: their lanes are those of the constituents.
            for (int32_t g = 0; g < G; ++g) {
                as_d4(v.cm[j] + 4 * g) = widen(as_f4(v.cn[j] + 4 * g));
                as_f4(v.cdm[j] + 4 * g) = as_f4(cdn + 4 * g);
            }
        } else {
            for (int32_t K = 0; K < L; ++K) {
                v.cm[j][K] = 0.0;
                v.cdm[j][K] = 0.0f;
            }
            for (int32_t K = 0; K < nqg; ++K) {
                v.cm[j][K] = v.cn[j][member[K]];
                v.cdm[j][K] = cdn[member[K]];
            }
        }
        if (uses_cb) {
            const float* conb = nod.CONB.column(n);
            for (int32_t k = 0; k < L; ++k) v.cbn[j][k] = conb[k];
        }
        const float h4[8] = {nod.DEP(n), nod.AO(n), nod.DEPFAC(n), nod.DEPFC2(n),
                             nod.VEL(1, n), nod.VEL(2, n), 0.0f, 0.0f};
        for (int32_t l = 0; l < 8; ++l) v.h4[j][l] = h4[l];
        v.hx[j][0] = v.hy[j][0] = h4[0];
        v.hx[j][1] = v.hy[j][1] = h4[1];
        v.hx[j][2] = h4[4];
        v.hy[j][2] = h4[5];
        v.hx[j][3] = v.hy[j][3] = rho[j];
    }

    float area = 0.0f;
    d4 mass[G] = {};
    for (int32_t k = 0; k < nqal; ++k) mass[k / 4][k % 4] = lod.EMASS(N, k + 1);
    // em[j][i]: ESTIFM(i + 1, j + 1); fl[K][i]: F(i + 1, K + 1); lanes i past NC unused.
    alignas(32) float em[NC][NODE_LANES] = {};
    alignas(32) float fl[L][NODE_LANES] = {};
    // Values of the members at a point (the lanes past NQG stay zero).
    alignas(32) float cK[L] = {};
    alignas(32) float srcK[L] = {};
    alignas(32) float dkrK[L] = {};

    for (int32_t p = 1; p <= NGP; ++p) {
        const float* sn = shp.SHN2.column(p);
        const double* sx = shp.SHDX2.column(p);
        const double* se = shp.SHDE2.column(p);

        const Jacobian J = jacobian<NC>(sx, se, x, y);
        const double j11 = J.j11, j12 = J.j12, j21 = J.j21, j22 = J.j22;
        const double det = J.det();
        // Shape functions (also as 8-byte reals for the 8-byte terms) and their derivatives.
        alignas(32) double dnx[NODE_LANES];
        alignas(32) double dny[NODE_LANES];
        alignas(32) double snd[NODE_LANES];
        for (int32_t h = 0; h < NODE_LANES; h += 4) {
            const d4 sxh = as_d4(sx + h);
            const d4 seh = as_d4(se + h);
            as_d4(dnx + h) = (j22 * sxh - j12 * seh) / det;
            as_d4(dny + h) = (j11 * seh - j21 * sxh) / det;
            as_d4(snd + h) = widen(as_f4(sn + h));
        }
        const double A = det * wgt[p - 1];
        area = float(area + A);

        // Point values of the hydrodynamics, the bed and the constituents.
        PointSums<L> s;
        point_sums<NC, L>(v, sn, dnx, dny, uses_cb, s);
        float H = s.h4[0];
        const float b = s.h4[1], q1 = s.h4[2], q2 = s.h4[3], U = s.h4[4], V = s.h4[5];
        const double hx = s.hx[0], bx = s.hx[1], ux = s.hx[2], rx = s.hx[3];
        const double hy = s.hy[0], by = s.hy[1], vy = s.hy[2], ry = s.hy[3];
        if (H < 0.001f) H = 0.001f;
        // (A loop of fixed length: the compiler stores the lanes in place rather than call a copy.)
        for (int32_t k = 0; k < L; ++k)
            if (k < nqal) g_c(k + 1) = s.c[k];
        for (int32_t g = 0; g < G; ++g)
            mass[g] += widen(as_f4(s.c + 4 * g)) * A * double(H);
        if (uses_cb)
            for (int32_t k = 0; k < L; ++k)
                if (k < nqal) g_cb(k + 1) = s.cb[k];

        // Diffusion tensor.
        const Diffusion dc = diffusion_coefficients(idiff, m, NC, x, y, U, V, H);
        if (std::fabs(dc.difa) < dmin1 && H > 0.1f) {
            if (quiet) {
                out.stops = true;
                return;
            }
            low_diffusion_stop(N, dc.difa, dc.difb);
        }
        // Angle 0 (no flow, or option 0) is the common case: cos 1 and sin 0 exactly.
        const bool turned = dc.angle != 0.0f;
        const float ca = turned ? std::cos(dc.angle) : 1.0f;
        const float sa = turned ? std::sin(dc.angle) : 0.0f;
        float dxx = dc.difa * ca * ca + dc.difb * sa * sa;
        float dyy = dc.difa * sa * sa + dc.difb * ca * ca;
        float dxy = (dc.difa - dc.difb) * 0.5f * (turned ? std::sin(2.0f * dc.angle) : 0.0f);

        if (density_term) {
            // Extra dispersion along the density gradient and a share of it across.
            float hp = H < 15.0f ? H : 15.0f;
            float ubar = 0.0f, vbar = 0.0f;
            for (int32_t j = 0; j < NC; ++j) {
                ubar += sn[j] * den.UAVG(node[j]);
                vbar += sn[j] * den.VAVG(node[j]);
            }
            const float frx = float(rx);
            const float fry = float(ry);
            const float G = std::sqrt(frx * frx + fry * fry);
            const float D = density_gradient_dispersion(m, G, hp, std::sqrt(ubar * ubar + vbar * vbar));
            const float DT = den.DGT(m) * D;
            const float g = flow_angle(frx, fry);
            const float cg = std::cos(g);
            const float sg = std::sin(g);
            dxx += D * cg * cg + DT * sg * sg;
            dyy += DT * cg * cg + D * sg * sg;
            dxy += (D - DT) * 0.5f * std::sin(2.0f * g);
        }

        // Sediment exchange at the point, then the sources and rates of every constituent.
        if (con.ISAND > 0) {
            float setv = 0.0f, sedsrc = 0.0f;
            for (int32_t j = 0; j < NC; ++j) {
                setv += sn[j] * BLKSND.SNDSET(node[j]);
                sedsrc += sn[j] * BLKSND.SNDSRC(node[j]);
            }
            con.SETV = setv;
            con.SEDSRC = sedsrc;
        }
        if (con.ISSED > 0) {
            float setv = 0.0f, sedsrc = 0.0f;
            for (int32_t j = 0; j < NC; ++j) {
                const int32_t n = node[j];
                setv += sn[j] * BLKSED.VDEPR(n);
                sedsrc += sn[j] * (BLKSED.ERATE1(n) + BLKSED.ERATE2(n));
            }
            con.SETV = setv;
            con.SEDSRC = sedsrc;
        }
        wqsrc_point(g_src, g_c, g_cb, U, V, H, g_ws);

        // Volume-change coefficient.
        float q = 0.0f;
        if (icnsv == 1) {
            q = float(ux + vy + q2 / H + (hx * U + hy * V) / H);
        } else {
            if (icnsv == 2) q = (q2 - q1) / H;
            if (einfl != 0.0f) q = einfl / H;
        }

        const double dH = H, dU = U, dV = V;
        const double dxxd = dxx, dxyd = dxy, dyyd = dyy;
        if (matrix) {
            const float dkr1 = first < 0 ? con.DKR(-first) : 0.0f;
            const float sigma = altm * trans + q - dkr1;
            // Per unknown j: the storage-and-advection part that multiplies N_i, and the
            // diffusive flux D grad N_j that multiplies grad N_i.
            alignas(32) double rowN[NODE_LANES];
            alignas(32) double fx[NODE_LANES];
            alignas(32) double fy[NODE_LANES];
            double scale;
            if (inotr == 1) {
                const double s0 = double(sigma) * H + evapr;
                for (int32_t h = 0; h < NODE_LANES; h += 4) {
                    const d4 x4 = as_d4(dnx + h);
                    const d4 y4 = as_d4(dny + h);
                    as_d4(rowN + h) = as_d4(snd + h) * s0 + dH * (dU * x4 + dV * y4);
                    as_d4(fx + h) = dH * (dxxd * x4 + dxyd * y4);
                    as_d4(fy + h) = dH * (dxyd * x4 + dyyd * y4);
                }
                scale = A;
            } else {
                const float Z = elev - b;
                const double s0 = double(sigma) * H;
                const double ax = double(U) * H - (dxx * bx + dxy * by) * H / Z;
                const double ay = double(V) * H - (dxy * bx + dyy * by) * H / Z;
                for (int32_t h = 0; h < NODE_LANES; h += 4) {
                    const d4 x4 = as_d4(dnx + h);
                    const d4 y4 = as_d4(dny + h);
                    as_d4(rowN + h) = as_d4(snd + h) * s0 + ax * x4 + ay * y4;
                    as_d4(fx + h) = dH * (dxxd * x4 + dxyd * y4);
                    as_d4(fy + h) = dH * (dxyd * x4 + dyyd * y4);
                }
                scale = A * Z;
            }
            d4 wn[2], wx[2], wy[2];
            for (int32_t r = 0; r < 2; ++r) {
                wn[r] = scale * as_d4(snd + 4 * r);
                wx[r] = scale * as_d4(dnx + 4 * r);
                wy[r] = scale * as_d4(dny + 4 * r);
            }
            for (int32_t j = 0; j < NC; ++j)
                for (int32_t r = 0; r < 2; ++r) {
                    f4u& e = as_f4(em[j] + 4 * r);
                    e = narrow(widen(e) + (wn[r] * rowN[j] + wx[r] * fx[j] + wy[r] * fy[j]));
                }
        }

        // Right-hand sides: minus the weighted residual of each member, the members side by side.
        for (int32_t K = 0; K < nqg; ++K) {
            const int32_t k = member[K] + 1;
            cK[K] = g_c(k);
            srcK[K] = con.SRC(k);
            dkrK[K] = con.DKR(k);
        }
        alignas(32) double r0[L];
        alignas(32) double gx[L];
        alignas(32) double gy[L];
        const float Z = elev - b;
        for (int32_t g = 0; g < G; ++g) {
            const d4 c = widen(as_f4(cK + 4 * g));
            const d4 cx = as_d4(s.cx + 4 * g);
            const d4 cy = as_d4(s.cy + 4 * g);
            const d4 dcx = dxxd * cx + dxyd * cy;
            const d4 dcy = dxyd * cx + dyyd * cy;
            const d4 local = widen(as_f4(s.cd + 4 * g)) * double(trans) - widen(as_f4(srcK + 4 * g)) -
                             widen(as_f4(eload + 4 * g) / H) + (double(q) - widen(as_f4(dkrK + 4 * g))) * c +
                             dU * cx + dV * cy;
            if (inotr == 1) {
                as_d4(r0 + 4 * g) = (local - widen(as_f4(esrc + 4 * g))) * dH - c * double(evapr);
                as_d4(gx + 4 * g) = dH * dcx;
                as_d4(gy + 4 * g) = dH * dcy;
            } else {
                as_d4(r0 + 4 * g) = local - (dcx * bx + dcy * by) / double(Z);
                as_d4(gx + 4 * g) = dcx;
                as_d4(gy + 4 * g) = dcy;
            }
        }
        const double scale = inotr == 1 ? A : A * Z * H;
        for (int32_t K = 0; K < nqg; ++K)
            for (int32_t r = 0; r < 2; ++r) {
                f4u& f = as_f4(fl[K] + 4 * r);
                f = narrow(widen(f) - scale * (as_d4(snd + 4 * r) * r0[K] + as_d4(dnx + 4 * r) * gx[K] +
                                               as_d4(dny + 4 * r) * gy[K]));
            }
    }

    out.area = area;
    for (int32_t j = 0; j < NC; ++j)
        for (int32_t i = 0; i < NC; ++i) out.em[j][i] = matrix ? em[j][i] : 0.0f;
    for (int32_t K = 0; K < nqg; ++K)
        for (int32_t i = 0; i < NC; ++i) out.f[K][i] = fl[K][i];
    for (int32_t k = 0; k < nqal; ++k) out.mass[k] = mass[k / 4][k % 4];
}

// Whether the constituents, the members and their slots fit in FEW_LANES lanes.
bool few_lanes() {
    const Blkcon& con = BLKCON;
    if (BLK1.NQAL > FEW_LANES || con.NQG > FEW_LANES) return false;
    for (int32_t K = 1; K <= con.NQG; ++K)
        if (std::abs(con.IQLST(con.NPS, K)) > FEW_LANES) return false;
    return true;
}

// The body in each instruction-set variant (the same bits either way).
VORDELMAX_BODY void coef2_body(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    const bool few = few_lanes();
    if (BLKNOD.NOP(N, 7) == 0) {
        if (few)
            coef2_element<6, FEW_LANES>(N, MODE, shp, out, quiet);
        else
            coef2_element<6, ALL_LANES>(N, MODE, shp, out, quiet);
    } else {
        if (few)
            coef2_element<8, FEW_LANES>(N, MODE, shp, out, quiet);
        else
            coef2_element<8, ALL_LANES>(N, MODE, shp, out, quiet);
    }
}

VORDELMAX_WIDE void coef2_wide(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    coef2_body(N, MODE, shp, out, quiet);
}

void coef2_plain(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    coef2_body(N, MODE, shp, out, quiet);
}

void coef2_run(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    if (tuned::use_wide())
        coef2_wide(N, MODE, shp, out, quiet);
    else
        coef2_plain(N, MODE, shp, out, quiet);
}

int32_t nodes_of(int32_t N) { return BLKNOD.NOP(N, 7) == 0 ? 6 : 8; }

}  // namespace

void COEF2(int32_t& N, int32_t& MODE) { coef2_into(N, MODE, r1_target()); }

void coef2_into(int32_t N, int32_t MODE, const RhsTarget& rhs) {
    const int32_t ncn = nodes_of(N);
    BLKNOD.AREA(N) = 0.0f;
    BLKLOD.AREA2(N) = 0.0f;
    BLKLOD.EVOL(N, 0) = 0.0f;
    BLK1.NCN = ncn;
    if (MODE == 0) {
        Blkest& est = BLKEST;
        for (int32_t K = 1; K <= BLKCON.NQG; ++K) std::fill_n(est.F.column(K), ncn, 0.0f);
        for (int32_t j = 1; j <= ncn; ++j) std::fill_n(est.ESTIFM.column(j), ncn, 0.0f);
        SHAPE2D(ncn, ncn == 6 ? points_of<6>() : points_of<8>());
        if (ncn == 6)
            coef2_area<6>(N, BLKSHP2);
        else
            coef2_area<8>(N, BLKSHP2);
        return;
    }
    static Coef2Result out;
    coef2_compute(N, MODE, out, false);
    coef2_store(N, out, rhs);
}

void coef2_prepare() {
    if (g_tables_made) return;
    g_tables[0] = shape2d_tables(6, points_of<6>());
    g_tables[1] = shape2d_tables(8, points_of<8>());
    g_tables_made = true;
}

void coef2_compute(int32_t N, int32_t MODE, Coef2Result& out, bool quiet) {
    const int32_t ncn = nodes_of(N);
    if (quiet) {
        coef2_run(N, MODE, g_tables[ncn == 6 ? 0 : 1], out, true);
        return;
    }
    SHAPE2D(ncn, ncn == 6 ? points_of<6>() : points_of<8>());
    coef2_run(N, MODE, BLKSHP2, out, false);
}

void coef2_store(int32_t N, const Coef2Result& out, const RhsTarget& rhs) {
    const int32_t ncn = out.ncn;
    // The work tables as this element's own call would have left them.
    SHAPE2D(ncn, ncn == 6 ? points_of<6>() : points_of<8>());
    BLK1.NCN = ncn;
    BLKNOD.AREA(N) = out.area;
    BLKLOD.AREA2(N) = out.area;
    BLKLOD.EVOL(N, 0) = out.area;
    for (int32_t k = 0; k < BLK1.NQAL; ++k) BLKLOD.EMASS(N, k + 1) = out.mass[k];
    Blkest& est = BLKEST;
    for (int32_t j = 0; j < ncn; ++j) {
        float* e = est.ESTIFM.column(j + 1);
        for (int32_t i = 0; i < ncn; ++i) e[i] = out.em[j][i];
    }
    const int32_t nqg = BLKCON.NQG;
    for (int32_t K = 0; K < nqg; ++K) {
        float* f = est.F.column(K + 1);
        for (int32_t i = 0; i < ncn; ++i) f[i] = out.f[K][i];
    }
    scatter_rhs(N, rhs);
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
            if (nodes_of(N) == 6)
                coef2_area<6>(N, g_tables[0]);
            else
                coef2_area<8>(N, g_tables[1]);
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
    if (six && eight) {
        if (last == 6)
            SHAPE2D(8, points_of<8>());
        else
            SHAPE2D(6, points_of<6>());
    }
    SHAPE2D(last, last == 6 ? points_of<6>() : points_of<8>());
}

bool coef2_may_run_apart() {
    // The sediment terms hand their point values through SETV and SEDSRC; heat, algae and the
    // later types of work are not known to keep to the point values of their own thread.
    const Blkcon& con = BLKCON;
    if (con.ISAND > 0 || con.ISSED > 0) return false;
    for (int32_t k = 1; k <= BLK1.NQAL; ++k)
        if (con.ITYPQ(k) > 9) return false;
    return true;
}

}  // namespace model
