// BEDSHR: shear velocity and bed shear stress from the current by the log laws.
#include "model/processes/bedshr.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blkxyz.hpp"
#include "model/processes/setvel.hpp"

namespace model {

namespace {

constexpr float DEPTH_FLOOR = 0.001f;  // depth taken where a moving bottom node has none

float speed(int32_t n) {
    const float u = BLKNOD.VEL(1, n);
    const float v = BLKNOD.VEL(2, n);
    return std::sqrt(u * u + v * v);
}

/// The speed of the depth-mean current of surface node n's vertical line: its nodes' velocities
/// averaged over their elevations by the trapezoidal rule (a plain mean when the line has no
/// height). The rough law relates this speed, not the bottom node's, to the shear velocity.
float depth_mean_speed(int32_t n) {
    const Blknod& d = BLKNOD;
    const int32_t below = d.NBELOW(n);
    const int32_t count = d.NDEP(n);
    auto node = [&](int32_t i) { return i == 0 ? n : below + i; };
    double su = 0.0, sv = 0.0, height = 0.0, mu = 0.0, mv = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t a = node(i);
        mu += d.VEL(1, a);
        mv += d.VEL(2, a);
        if (i + 1 == count) break;
        const int32_t b = node(i + 1);
        const double dz = std::fabs(BLKXYZ.CORD(a, 3) - BLKXYZ.CORD(b, 3));
        su += dz * 0.5 * (double(d.VEL(1, a)) + d.VEL(1, b));
        sv += dz * 0.5 * (double(d.VEL(2, a)) + d.VEL(2, b));
        height += dz;
    }
    const double u = height > 0.0 ? su / height : mu / count;
    const double v = height > 0.0 ? sv / height : mv / count;
    return float(std::sqrt(u * u + v * v));
}

/// The rough law u* = V / (5.75 log10(12.27 h / ZROUGH)). Water shallower than the roughness
/// height is taken as that height: towards h = ZROUGH / 12.27 the shear grows without bound,
/// and below it the law turns negative.
float rough_ustar(float V, int32_t b) {
    float& dep = BLKNOD.DEP(b);
    if (dep <= 0.0f) dep = DEPTH_FLOOR;
    const float h = std::max(dep, BLKSED.ZROUGH);
    return V / (5.75f * std::log10(12.27f * h / BLKSED.ZROUGH));
}

/// Solves V = 5.75 u log10(3.32 h u / nu) for u by the damped iteration; a listing line names
/// the bottom node b when ten steps do not converge, and the last iterate is used.
float smooth_ustar(float V, float h, float nu, int32_t b) {
    const float A = std::log10(3.32f * h / nu);
    float u = 0.03f * V;
    float u0 = u;
    for (int step = 0; step < 10; ++step) {
        u0 = u > 0.0f ? u : 0.5f * u0;
        const float lg = std::log10(u0);
        u = u0 - ((5.75f * A + 5.75f * lg) * u0 - V) / (5.75f * lg + 5.75f * A + 5.75f);
        if (std::fabs(u - u0) < 0.001f) return u;
    }
    static const io::Format f("A, I5");
    io::write(BLK1.LOUT, f, io::Items{std::string_view(" SHEAR CALC. DID NOT CONVERGE FOR NODE "), b});
    return u;
}

}  // namespace

void BEDSHR() {
    Blksed& s = BLKSED;
    const Blknod& d = BLKNOD;
    if (s.RHOW == 0.0f) s.RHOW = 1000.0f;
    const bool rough = s.ZROUGH > 1.0e-4f;
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
        const int32_t b = bottom_node(n);
        float ustar = 0.0f;
        bool keep_surface = false;  // the rough law at rest leaves USTAR(n) as it was
        if (rough) {
            const float V = d.NDEP(n) < 2 ? speed(b) : depth_mean_speed(n);
            if (V > 0.0f) ustar = rough_ustar(V, b);
            else keep_surface = true;
        } else {
            float nu = BLKSND.VISCN(n);
            if (nu == 0.0f) nu = 1.142e-6f;
            s.VISCW = nu;
            const float V = speed(b);
            const float h = d.DEP(b) > 0.0f ? d.DEP(b) : DEPTH_FLOOR;
            if (V != 0.0f) ustar = smooth_ustar(V, h, nu, b);
        }
        const float tau = s.RHOW * ustar * ustar;
        s.TAUB(b) = tau;
        s.TAUB(n) = tau;
        s.USTAR(b) = ustar;
        if (!keep_surface) s.USTAR(n) = ustar;
        if (BLK1.ICYC == 1) {
            s.TAUBI(b) = tau;
            s.TAUBI(n) = tau;
        }
    }
}

}  // namespace model
