#pragma once
// What COEF2's reference body (coef2.cpp) and its lane body (coef2_lanes.cpp) share: the
// diffusion coefficients at a point, the stops, the integration rules and the shape tables of
// the worker threads.

#include <cmath>
#include <cstdint>

#include "model/common/blknod.hpp"
#include "model/common/blkshp2.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/parallel/tuned.hpp"

namespace model::coef2_terms {

/// Integration points of the rule of an element of ncn nodes: 7 for 6 nodes, 9 for 8.
constexpr int32_t points_of(int32_t ncn) { return ncn == 6 ? 7 : 9; }

/// Along-flow and across-flow diffusion coefficients and the angle of the tensor.
struct Diffusion {
    float difa;
    float difb;
    float angle;
};

/// Coefficients of diffusion option `idiff` of material m at a point with velocity (U, V) and
/// depth H. x, y: local node coordinates of the ncn nodes (node 1 at the origin) for the
/// element lengths of options 1 and 4.
VORDELMAX_BODY Diffusion diffusion_coefficients(int32_t idiff, int32_t m, int32_t ncn, const float* x,
                                                const float* y, float U, float V, float H) {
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

/// Ends the run for element N, whose material code is a whole hundred: material type 0 has no
/// diffusion data.
[[noreturn]] void no_material_stop(int32_t N);

/// Ends the run with 7511 for element N, whose along-flow coefficient difa lies below the
/// minimum of its material type in water deeper than 0.1.
[[noreturn]] void low_diffusion_stop(int32_t N, float difa, float difb);

/// The shape tables of the rule of an element of ncn nodes as SHAPE2D leaves them, for the
/// element routines on worker threads (made by `coef2_prepare`, which leaves BLKSHP2 alone).
const BlkShp2& worker_tables(int32_t ncn);

}  // namespace model::coef2_terms
