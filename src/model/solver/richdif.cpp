/*
 * Computes the density of every node, then derives from density and velocity gradients a vertical
 * eddy diffusivity for each vertical line. Densities pass between the two stages through the
 * shared BLKNOD block, so they must be filled first.
 */
#include "model/solver/richdif.hpp"

#include <cstdint>

#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/solver/material.hpp"
#include "model/solver/water_density.hpp"

namespace model {

namespace {

constexpr double GRAVITY = 9.81;

}  // namespace

float richdif_coefficient() {
    const Blknod& nod = BLKNOD;
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        if (nod.IMAT(e) <= 0) continue;
        // Only the last two digits select the material: 203 gives 3, while 200 gives 0 and is
        // refused below.
        const int32_t m = nod.IMAT(e) % 100;
        if (m < 1) no_diffusion_material("RICHDIF", e);
        return nod.DIFF(m, 3);
    }
    return 0.0f;
}

namespace {

// Richardson number at a line node from the differences between its neighbours u (upper) and
// l (lower), scaled by s from the reference column to the present one.
double richardson(int32_t node, int32_t u, int32_t l, double s) {
    const Blknod& nod = BLKNOD;
    const double dz = BLKXYZ.CORD(u, 3) - BLKXYZ.CORD(l, 3);
    if (dz == 0.0) return 0.0;
    const double uz = (nod.VEL(1, u) - nod.VEL(1, l)) / dz * s;
    const double vz = (nod.VEL(2, u) - nod.VEL(2, l)) / dz * s;
    const double rz = (nod.RHO(u) - nod.RHO(l)) / dz * s;
    // Lighter water above makes rz negative and the result positive, i.e. stable. The small
    // constants keep both divisions finite at zero density or zero shear.
    return -(GRAVITY * rz / (nod.RHO(node) + 1e-5)) / (uz * uz + vz * vz + 1e-6);
}

void line(int32_t n, float d3) {
    Blk1& b1 = BLK1;
    Blknod& nod = BLKNOD;
    const float zr = b1.ELEV - nod.AO(n);
    // A dry surface node keeps a film of water.
    const float dep = nod.DEP(n) < 0.001f ? 0.001f : nod.DEP(n);
    // With zr = 10 and dep = 5, s is 2: gradients double, so the Richardson number roughly halves,
    // since shear enters squared.
    const double s = zr / dep;
    const int32_t last = nod.NDEP(n) - 1;
    auto at = [&](int32_t i) { return i == 0 ? n : nod.NBELOW(n) + i; };
    for (int32_t i = 0; i <= last; ++i) {
        // With last = 3, node 0 pairs 0 with 1, node 1 pairs 0 with 2, and node 3 pairs 2 with 3.
        const int32_t upper = at(i == 0 ? 0 : i == last ? last - 1 : i - 1);
        const int32_t lower = at(i == 0 ? 1 : i == last ? last : i + 1);
        const int32_t c = at(i);
        const double ri = richardson(c, upper, lower, s);
        const float zeta = float((BLKXYZ.CORD(c, 3) - nod.AO(n)) / zr);
        const float e0 = (b1.EDDY1 + b1.EDDY2 * zeta + b1.EDDY3 * zeta * zeta) * d3 * zr;
        // Uniform density gives ri = 0 and leaves e0 unchanged; ri = 1 divides it by 38.
        nod.EZ(c) = ri >= 0.0 ? float(e0 / (1.0 + 37.0 * ri * ri)) : 200.0f * e0;
    }
}

}  // namespace

void RICHDIF() {
    Blknod& nod = BLKNOD;
    for (int32_t n = 1; n <= BLK1.NP; ++n) nod.RHO(n) = water_density(n);
    const float d3 = richdif_coefficient();
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n)
        if (nod.NBELOW(n) != 0) line(n, d3);
}

}  // namespace model
