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
#include "model/common/getcard.hpp"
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

template <int32_t NC>
struct PointRefs {
    const float* snp;
    const double* dnx;
    const double* dny;
    const float (*cn)[MQL];
    const float (*cdn)[MQL];
    const float (*cbn)[MQL];
    float* cpt;
    double* cx;
    double* cy;
    float* cdot;
    float* cbp;
};

// G nodal values: concentrations and time derivatives divided by their vertical weights.
template <int32_t G>
inline void divide_group(const float* conc, const float* vdot, const float* vw, float* cn, float* cdn) {
    for (int32_t q = 0; q < G; ++q) {
        cn[q] = conc[q] / vw[q];
        cdn[q] = vdot[q] / vw[q];
    }
}

// Point values of constituents k0 .. k0 + G - 1 (0-based), each summed over the nodes in node
// order; the bed values only when BED.
template <int32_t NC, int32_t G, bool BED>
VORDELMAX_BODY void point_group(int32_t k0, const PointRefs<NC>& r) {
    float c4[G] = {}, cd4[G] = {}, cb4[G] = {};
    double gx4[G] = {}, gy4[G] = {};
    for (int32_t j = 0; j < NC; ++j) {
        const float nj = r.snp[j];
        const double xj = r.dnx[j];
        const double yj = r.dny[j];
        const float* c = r.cn[j] + k0;
        const float* cd = r.cdn[j] + k0;
        for (int32_t q = 0; q < G; ++q) {
            c4[q] += nj * c[q];
            gx4[q] += xj * c[q];
            gy4[q] += yj * c[q];
            cd4[q] += nj * cd[q];
        }
        if (BED) {
            const float* cb = r.cbn[j] + k0;
            for (int32_t q = 0; q < G; ++q) cb4[q] += nj * cb[q];
        }
    }
    for (int32_t q = 0; q < G; ++q) {
        r.cpt[k0 + q] = c4[q];
        r.cx[k0 + q] = gx4[q];
        r.cy[k0 + q] = gy4[q];
        r.cdot[k0 + q] = cd4[q];
        if (BED) r.cbp[k0 + q] = cb4[q];
    }
}

// Point values of constituents 1..nqal in groups of four, then two, then one.
template <int32_t NC, bool BED>
VORDELMAX_BODY void point_constituents(int32_t nqal, const PointRefs<NC>& r) {
    int32_t k0 = 0;
    for (; k0 + 4 <= nqal; k0 += 4) point_group<NC, 4, BED>(k0, r);
    if (k0 + 2 <= nqal) {
        point_group<NC, 2, BED>(k0, r);
        k0 += 2;
    }
    if (k0 < nqal) point_group<NC, 1, BED>(k0, r);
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

// The body for an element of NC nodes (6 or 8) in a solution pass: fixed loop lengths let the
// compiler unroll the node loops. Nodal data are gathered once per element, and the matrix,
// right-hand sides and masses are summed in local arrays and left in `out`; every sum keeps its
// order and precision, so the results are those of a point-by-point update of the global
// arrays. It writes nothing global but the point values of the source terms (of this thread).
// A condition that stops the run sets `out.stops` when `quiet` (a worker thread), else stops.
template <int32_t NC>
VORDELMAX_BODY void coef2_element(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    constexpr int32_t NGP = points_of<NC>();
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

    // Members of the pass and their element loads and sources.
    int32_t member[MQL];
    float eload[MQL];
    float esrc[MQL];
    for (int32_t K = 1; K <= nqg; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K));
        member[K - 1] = k;
        eload[K - 1] = lod.ELLOAD(N, k);
        esrc[K - 1] = lod.EVOL(N, k);
    }

    // Nodal values: concentrations and time derivatives divided by their vertical weights, the
    // hydrodynamics and the bed.
    float cn[NC][MQL];
    float cdn[NC][MQL];
    float cbn[NC][MQL];
    float dep[NC], ao[NC], dfac[NC], dfc2[NC], un[NC], vn[NC];
    for (int32_t j = 0; j < NC; ++j) {
        const int32_t n = node[j];
        const float* conc = nod.CONC.column(n);
        const float* vdot = nod.VDOT.column(n);
        const float* conb = nod.CONB.column(n);
        const float* vw = BLKSAV.VWGT.column(n);
        // Groups of four, two and one: fixed lengths let the divisions go four at a time.
        int32_t k0 = 0;
        for (; k0 + 4 <= nqal; k0 += 4) divide_group<4>(conc + k0, vdot + k0, vw + k0, cn[j] + k0, cdn[j] + k0);
        if (k0 + 2 <= nqal) {
            divide_group<2>(conc + k0, vdot + k0, vw + k0, cn[j] + k0, cdn[j] + k0);
            k0 += 2;
        }
        if (k0 < nqal) divide_group<1>(conc + k0, vdot + k0, vw + k0, cn[j] + k0, cdn[j] + k0);
        if (uses_cb)
            for (int32_t k = 0; k < nqal; ++k) cbn[j][k] = conb[k];
        dep[j] = nod.DEP(n);
        ao[j] = nod.AO(n);
        dfac[j] = nod.DEPFAC(n);
        dfc2[j] = nod.DEPFC2(n);
        un[j] = nod.VEL(1, n);
        vn[j] = nod.VEL(2, n);
    }

    float area = 0.0f;
    double* mass = out.mass;
    for (int32_t k = 0; k < nqal; ++k) mass[k] = lod.EMASS(N, k + 1);
    float em[NC][NC] = {};   // em[j][i]: ESTIFM(i + 1, j + 1)
    float fl[MQL][NC] = {};  // fl[K - 1][i]: F(i + 1, K)

    for (int32_t p = 1; p <= NGP; ++p) {
        const float* sn = shp.SHN2.column(p);
        const double* sx = shp.SHDX2.column(p);
        const double* se = shp.SHDE2.column(p);

        const Jacobian J = jacobian<NC>(sx, se, x, y);
        const double j11 = J.j11, j12 = J.j12, j21 = J.j21, j22 = J.j22;
        const double det = J.det();
        double dnx[NC];
        double dny[NC];
        float snp[NC];
        double snd[NC];  // the same values as 8-byte reals for the 8-byte terms
        for (int32_t j = 0; j < NC; ++j) {
            dnx[j] = (j22 * sx[j] - j12 * se[j]) / det;
            dny[j] = (j11 * se[j] - j21 * sx[j]) / det;
            snp[j] = sn[j];
            snd[j] = sn[j];
        }
        const double A = det * wgt[p - 1];
        area = float(area + A);

        // Point values of the hydrodynamics and the bed.
        float H = 0.0f, b = 0.0f, q1 = 0.0f, q2 = 0.0f, U = 0.0f, V = 0.0f;
        double hx = 0.0, hy = 0.0, bx = 0.0, by = 0.0, ux = 0.0, vy = 0.0, rx = 0.0, ry = 0.0;
        for (int32_t j = 0; j < NC; ++j) {
            H += snp[j] * dep[j];
            hx += dnx[j] * dep[j];
            hy += dny[j] * dep[j];
            b += snp[j] * ao[j];
            bx += dnx[j] * ao[j];
            by += dny[j] * ao[j];
            q1 += snp[j] * dfac[j];
            q2 += snp[j] * dfc2[j];
            U += snp[j] * un[j];
            V += snp[j] * vn[j];
            ux += dnx[j] * un[j];
            vy += dny[j] * vn[j];
            rx += dnx[j] * rho[j];
            ry += dny[j] * rho[j];
        }
        if (H < 0.001f) H = 0.001f;

        // Point values of the constituents, summed node by node for all constituents at once
        // (each constituent's sum in node order).
        float cpt[MQL];
        float cdot[MQL];
        float cbp[MQL];
        double cx[MQL];
        double cy[MQL];
        const PointRefs<NC> pr{snp, dnx, dny, cn, cdn, cbn, cpt, cx, cy, cdot, cbp};
        if (uses_cb)
            point_constituents<NC, true>(nqal, pr);
        else
            point_constituents<NC, false>(nqal, pr);
        for (int32_t k = 0; k < nqal; ++k) {
            g_c(k + 1) = cpt[k];
            mass[k] += double(cpt[k]) * A * double(H);
        }
        if (uses_cb)
            for (int32_t k = 0; k < nqal; ++k) g_cb(k + 1) = cbp[k];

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
                ubar += snp[j] * den.UAVG(node[j]);
                vbar += snp[j] * den.VAVG(node[j]);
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
                setv += snp[j] * BLKSND.SNDSET(node[j]);
                sedsrc += snp[j] * BLKSND.SNDSRC(node[j]);
            }
            con.SETV = setv;
            con.SEDSRC = sedsrc;
        }
        if (con.ISSED > 0) {
            float setv = 0.0f, sedsrc = 0.0f;
            for (int32_t j = 0; j < NC; ++j) {
                const int32_t n = node[j];
                setv += snp[j] * BLKSED.VDEPR(n);
                sedsrc += snp[j] * (BLKSED.ERATE1(n) + BLKSED.ERATE2(n));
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

        if (matrix) {
            const float dkr1 = first < 0 ? con.DKR(-first) : 0.0f;
            const float sigma = altm * trans + q - dkr1;
            // Per unknown j: the storage-and-advection part that multiplies N_i, and the
            // diffusive flux D grad N_j that multiplies grad N_i.
            double rowN[NC];
            double fx[NC];
            double fy[NC];
            double scale;
            if (inotr == 1) {
                const double s0 = double(sigma) * H + evapr;
                for (int32_t j = 0; j < NC; ++j) {
                    rowN[j] = snd[j] * s0 + double(H) * (U * dnx[j] + V * dny[j]);
                    fx[j] = double(H) * (dxx * dnx[j] + dxy * dny[j]);
                    fy[j] = double(H) * (dxy * dnx[j] + dyy * dny[j]);
                }
                scale = A;
            } else {
                const float Z = elev - b;
                const double s0 = double(sigma) * H;
                const double ax = double(U) * H - (dxx * bx + dxy * by) * H / Z;
                const double ay = double(V) * H - (dxy * bx + dyy * by) * H / Z;
                for (int32_t j = 0; j < NC; ++j) {
                    rowN[j] = snd[j] * s0 + ax * dnx[j] + ay * dny[j];
                    fx[j] = double(H) * (dxx * dnx[j] + dxy * dny[j]);
                    fy[j] = double(H) * (dxy * dnx[j] + dyy * dny[j]);
                }
                scale = A * Z;
            }
            double wn[NC];
            double wx[NC];
            double wy[NC];
            for (int32_t i = 0; i < NC; ++i) {
                wn[i] = scale * snd[i];
                wx[i] = scale * dnx[i];
                wy[i] = scale * dny[i];
            }
            for (int32_t j = 0; j < NC; ++j)
                for (int32_t i = 0; i < NC; ++i)
                    em[j][i] = float(em[j][i] + (wn[i] * rowN[j] + wx[i] * fx[j] + wy[i] * fy[j]));
        }

        // Right-hand sides: minus the weighted residual of each member.
        for (int32_t K = 1; K <= nqg; ++K) {
            const int32_t k = member[K - 1];
            const int32_t k0 = k - 1;
            const double c = g_c(k);
            const double dcx = dxx * cx[k0] + dxy * cy[k0];
            const double dcy = dxy * cx[k0] + dyy * cy[k0];
            double r0;
            double scale;
            double hf;
            const double local = double(cdot[k0]) * trans - con.SRC(k) - eload[K - 1] / H +
                                 (double(q) - con.DKR(k)) * c + U * cx[k0] + V * cy[k0];
            if (inotr == 1) {
                r0 = (local - esrc[K - 1]) * H - c * evapr;
                hf = H;
                scale = A;
            } else {
                const float Z = elev - b;
                r0 = local - (dcx * bx + dcy * by) / Z;
                hf = 1.0;
                scale = A * Z * H;
            }
            const double gx = hf * dcx;
            const double gy = hf * dcy;
            float* f = fl[K - 1];
            for (int32_t i = 0; i < NC; ++i)
                f[i] = float(f[i] - scale * (snd[i] * r0 + dnx[i] * gx + dny[i] * gy));
        }
    }

    out.area = area;
    for (int32_t j = 0; j < NC; ++j)
        for (int32_t i = 0; i < NC; ++i) out.em[j][i] = matrix ? em[j][i] : 0.0f;
    for (int32_t K = 0; K < nqg; ++K)
        for (int32_t i = 0; i < NC; ++i) out.f[K][i] = fl[K][i];
}

// The body in each instruction-set variant (the same bits either way).
VORDELMAX_BODY void coef2_body(int32_t N, int32_t MODE, const BlkShp2& shp, Coef2Result& out, bool quiet) {
    if (BLKNOD.NOP(N, 7) == 0)
        coef2_element<6>(N, MODE, shp, out, quiet);
    else
        coef2_element<8>(N, MODE, shp, out, quiet);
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
