#pragma once
// Terms at one integration point that the element routines share, written once for the
// reference body of COEF2 (coef2.cpp), its lane body (parallel/coef2_lanes.cpp) and COEF1: the
// diffusion coefficients of the plane elements and their tensor turned to the flow, the
// density-gradient dispersion, the flow at a point and its volume change, the sediment exchange,
// and the stops they give.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blkxyz.hpp"
#include "model/solver/diffusion.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/pass_settings.hpp"

namespace model::point_terms {

/// Nodes of plane element N: 6 when `NOP`(N, 7) is 0, else 8.
inline int32_t nodes_of(int32_t N) { return BLKNOD.NOP(N, 7) == 0 ? 6 : 8; }

/// Integration points of the rule of a plane element of ncn nodes: 7 for 6 nodes, 9 for 8.
constexpr int32_t points_of(int32_t ncn) { return ncn == 6 ? 7 : 9; }

/// The ncn nodes of plane element N, their densities relative to node 1 (`DENSR`) and their
/// coordinates with node 1 at the origin.
VORDELMAX_BODY void plane_nodes(int32_t N, int32_t ncn, int32_t* node, float* rho, float* x, float* y) {
    const Blkden& den = BLKDEN;
    const Blkxyz& xyz = BLKXYZ;
    for (int32_t j = 0; j < ncn; ++j) node[j] = std::abs(BLKNOD.NOP(N, j + 1));
    const double x1 = xyz.CORD(node[0], 1);
    const double y1 = xyz.CORD(node[0], 2);
    for (int32_t j = 0; j < ncn; ++j) {
        rho[j] = float(den.DENSR(node[j]) - den.DENSR(node[0]));
        x[j] = float(xyz.CORD(node[j], 1) - x1);
        y[j] = float(xyz.CORD(node[j], 2) - y1);
    }
}

/// Along-flow and across-flow diffusion coefficients and the angle of the tensor.
struct Diffusion {
    float difa;
    float difb;
    float angle;
};

/// Coefficients of diffusion option `idiff` of material m at a point with velocity (U, V) and
/// depth H. x, y: local node coordinates of the ncn nodes (node 1 at the origin) for the
/// element lengths of options 1 and 4.
VORDELMAX_BODY Diffusion diffusion_coefficients(int32_t idiff, int32_t m, int32_t ncn, const float* x, const float* y,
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

/// The diffusion tensor in x and y: the coefficients along and across the flow turned by its
/// angle.
struct Tensor {
    float dxx, dyy, dxy;
};
VORDELMAX_BODY Tensor turned_tensor(const Diffusion& dc) {
    // Angle 0 (no flow, or option 0) is the common case: cos 1 and sin 0 exactly.
    const bool turned = dc.angle != 0.0f;
    const float ca = turned ? std::cos(dc.angle) : 1.0f;
    const float sa = turned ? std::sin(dc.angle) : 0.0f;
    return {dc.difa * ca * ca + dc.difb * sa * sa, dc.difa * sa * sa + dc.difb * ca * ca,
            (dc.difa - dc.difb) * 0.5f * (turned ? std::sin(2.0f * dc.angle) : 0.0f)};
}

/// Adds to d the dispersion of material m along the density gradient (rx, ry) at a point of
/// depth H, and a share of it across; sn: the shape functions of the ncn nodes `node` at the
/// point, for the tidally averaged velocities there.
VORDELMAX_BODY void add_density_dispersion(int32_t m, float H, double rx, double ry, const float* sn,
                                           const int32_t* node, int32_t ncn, Tensor& d) {
    const Blkden& den = BLKDEN;
    const float hp = H < 15.0f ? H : 15.0f;
    float ubar = 0.0f, vbar = 0.0f;
    for (int32_t j = 0; j < ncn; ++j) {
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
    d.dxx += D * cg * cg + DT * sg * sg;
    d.dyy += DT * cg * cg + D * sg * sg;
    d.dxy += (D - DT) * 0.5f * std::sin(2.0f * g);
}

/// Depth (at least 0.001), bed, depth factors and velocities at a point of a plane element, with
/// their gradients (rx, ry: of the relative density).
struct Flow {
    float H, b, q1, q2, U, V;
    double hx, hy, bx, by, ux, vy, rx, ry;
};

/// The volume-change coefficient of the pass at a point of flow f.
VORDELMAX_BODY float volume_change(const PassSettings& ps, const Flow& f) {
    const float H = f.H;
    float q = 0.0f;
    if (ps.icnsv == 1) {
        q = float(f.ux + f.vy + f.q2 / H + (f.hx * f.U + f.hy * f.V) / H);
    } else {
        if (ps.icnsv == 2) q = (f.q2 - f.q1) / H;
        if (ps.einfl != 0.0f) q = ps.einfl / H;
    }
    return q;
}

/// The sediment exchange at a point (sn: the shape functions of the ncn nodes `node` there):
/// the settling velocity `SETV` and the source `SEDSRC` of the sand, or of the cohesive
/// sediment, at the point (values of the calling thread).
VORDELMAX_BODY void sediment_exchange(const float* sn, const int32_t* node, int32_t ncn) {
    Blkcon& con = BLKCON;
    if (con.ISAND > 0) {
        float setv = 0.0f, sedsrc = 0.0f;
        for (int32_t j = 0; j < ncn; ++j) {
            setv += sn[j] * BLKSND.SNDSET(node[j]);
            sedsrc += sn[j] * BLKSND.SNDSRC(node[j]);
        }
        con.SETV = setv;
        con.SEDSRC = sedsrc;
    }
    if (con.ISSED > 0) {
        float setv = 0.0f, sedsrc = 0.0f;
        for (int32_t j = 0; j < ncn; ++j) {
            const int32_t n = node[j];
            setv += sn[j] * BLKSED.VDEPR(n);
            sedsrc += sn[j] * (BLKSED.ERATE1(n) + BLKSED.ERATE2(n));
        }
        con.SETV = setv;
        con.SEDSRC = sedsrc;
    }
}

/// Ends the run in COEF2 for element N, whose material code is a whole hundred: material type 0
/// has no diffusion data.
[[noreturn]] void no_material_stop(int32_t N);

/// Ends the run in COEF2 with 7511 for element N, whose along-flow coefficient difa lies below the
/// minimum of its material type in water deeper than 0.1.
[[noreturn]] void low_diffusion_stop(int32_t N, float difa, float difb);

}  // namespace model::point_terms
