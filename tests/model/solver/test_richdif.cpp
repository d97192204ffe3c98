// Vertical eddy diffusivity along a single vertical line: the profile without a density
// gradient, an unstable column, a column with Richardson number 1, a line of two nodes, and the
// guards against a dry surface node and two nodes at one elevation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coef_fixture.hpp"
#include "model/input/densal2.hpp"
#include "model/solver/richdif.hpp"

namespace {

using namespace coeftest;

constexpr float AO = -4.0f;

// Surface node 1 over the line nodes 2..levels at the elevations z (top down, z[0] = ELEV = 0),
// depth `dep`, salinity s and velocity u per node; element 1 of material 1 (DIFF3 0.01), the
// VD card's profile 1 + 0.5 zeta + 0.25 zeta^2.
void column(const std::vector<double>& z, float dep, const std::vector<float>& s, const std::vector<float>& u) {
    reset_state(1);
    const int32_t levels = int32_t(z.size());
    BLK1.NP = levels;
    BLK1.NPSURF = 1;
    BLK1.NE = 2;
    BLK1.EDDY1 = 1.0f;
    BLK1.EDDY2 = 0.5f;
    BLK1.EDDY3 = 0.25f;
    BLKNOD.IMAT(1) = 1;
    BLKNOD.DIFF(1, 3) = 0.01f;
    for (int32_t n = 1; n <= NODES; ++n) {
        BLKNOD.NBELOW(n) = 0;
        BLKNOD.NDEP(n) = 1;
        BLKNOD.EZ(n) = -1.0f;
    }
    BLKNOD.NBELOW(1) = 1;
    BLKNOD.NDEP(1) = levels;
    BLKNOD.AO(1) = AO;
    BLKNOD.DEP(1) = dep;
    BLKCON.ISALIN = s.empty() ? 0 : 1;
    for (int32_t i = 0; i < levels; ++i) {
        BLKXYZ.CORD(i + 1, 3) = z[std::size_t(i)];
        if (!s.empty()) BLKNOD.CONC(1, i + 1) = s[std::size_t(i)];
        if (!u.empty()) BLKNOD.VEL(1, i + 1) = u[std::size_t(i)];
    }
}

// The profile at elevation z: (1 + 0.5 zeta + 0.25 zeta^2) DIFF3 Zr.
double profile(double z, double diff3 = 0.01) {
    const double zr = -AO, zeta = (z - AO) / zr;
    return (1.0 + 0.5 * zeta + 0.25 * zeta * zeta) * diff3 * zr;
}

TEST(Richdif, ProfileWithoutStratification) {
    // Without salinity or temperature every density is 1001.04 and Ri = 0: EZ is the profile.
    const std::vector<double> z = {0.0, -1.0, -2.5, -4.0};
    column(z, 4.0f, {}, {0.5f, 0.4f, 0.2f, 0.0f});
    RICHDIF();
    for (int32_t n = 1; n <= 4; ++n) {
        EXPECT_FLOAT_EQ(BLKNOD.RHO(n), 1001.04f);
        EXPECT_NEAR(BLKNOD.EZ(n), profile(z[std::size_t(n - 1)]), 1e-7) << "node " << n;
    }
    EXPECT_EQ(BLKNOD.EZ(5), -1.0f);  // not on the line
}

TEST(Richdif, UnstableColumnMixes200TimesTheProfile) {
    // Denser water above lighter: Ri < 0 at every node.
    const std::vector<double> z = {0.0, -1.0, -2.0, -3.0, -4.0};
    column(z, 4.0f, {12.0f, 11.0f, 10.0f, 9.0f, 8.0f}, {});
    RICHDIF();
    for (int32_t n = 1; n <= 5; ++n) {
        EXPECT_FLOAT_EQ(BLKNOD.RHO(n), DENSAL2(BLKNOD.CONC(1, n), 2));
        EXPECT_NEAR(BLKNOD.EZ(n), 200.0 * profile(z[std::size_t(n - 1)]), 2e-5) << "node " << n;
    }
}

// Surface velocity over a still bed that gives Ri = 1 at a node whose neighbours u and l are
// nodes iu, il of the column: (du/dz s)^2 + 1e-6 = -9.81 (d rho/dz s) / (rho + 1e-5).
float shear_for_unit_richardson(const std::vector<double>& z, const std::vector<float>& s, int iu, int il, int at,
                                double scale) {
    const double ru = DENSAL2(s[std::size_t(iu)], 2), rl = DENSAL2(s[std::size_t(il)], 2);
    const double ra = DENSAL2(s[std::size_t(at)], 2);
    const double dz = z[std::size_t(iu)] - z[std::size_t(il)];
    const double rz = (float(ru) - float(rl)) / dz * scale;
    const double uz = std::sqrt(-9.81 * rz / (float(ra) + 1e-5) - 1e-6);
    return float(uz * dz / scale);
}

TEST(Richdif, RichardsonNumberOneDividesTheProfileBy38) {
    // A corner line of one layer (surface, mid-height and bed nodes), saltier below, the
    // current falling linearly to the bed; the present depth is half the reference depth, so
    // the gradients along the present column are twice those along the reference one.
    const std::vector<double> z = {0.0, -2.0, -4.0};
    const std::vector<float> s = {10.0f, 10.5f, 11.0f};
    const float du = shear_for_unit_richardson(z, s, 0, 2, 1, 2.0);
    column(z, 2.0f, s, {du, du / 2.0f, 0.0f});
    RICHDIF();
    EXPECT_NEAR(BLKNOD.EZ(2), profile(-2.0) / 38.0, 1e-5 * profile(-2.0));
    // The ends take one-sided differences of the same gradients.
    EXPECT_NEAR(BLKNOD.EZ(1), profile(0.0) / 38.0, 1e-3 * profile(0.0));
    EXPECT_NEAR(BLKNOD.EZ(3), profile(-4.0) / 38.0, 1e-3 * profile(-4.0));
}

TEST(Richdif, LineOfTwoNodesUsesOneDifferenceForBoth) {
    // A mid-side line of one layer: surface and bed node, the gradient between them for both.
    const std::vector<double> z = {0.0, -4.0};
    const std::vector<float> s = {10.0f, 11.0f};
    const float du = shear_for_unit_richardson(z, s, 0, 1, 0, 1.0);
    column(z, 4.0f, s, {du, 0.0f});
    RICHDIF();
    EXPECT_NEAR(BLKNOD.EZ(1), profile(0.0) / 38.0, 1e-5 * profile(0.0));
    // The bed node differs only by its own density in the denominator: Ri = rho_top / rho_bed.
    const double ri = (double(DENSAL2(10.0f, 2)) + 1e-5) / (double(DENSAL2(11.0f, 2)) + 1e-5);
    EXPECT_LT(ri, 0.9995);
    EXPECT_NEAR(BLKNOD.EZ(2), profile(-4.0) / (1.0 + 37.0 * ri * ri), 1e-5 * profile(-4.0));
}

TEST(Richdif, DrySurfaceNodeAndNodesAtOneElevationKeepTheProfile) {
    // Depth 0: the gradients are scaled by Zr / 0.001, not divided by zero. Two nodes at one
    // elevation (the mid-height and bed nodes of a line of zero thickness at the bed) give
    // Ri = 0 for the node between them.
    column({0.0, -2.0, -4.0}, 0.0f, {}, {0.3f, 0.1f, 0.0f});
    RICHDIF();
    for (int32_t n = 1; n <= 3; ++n) EXPECT_NEAR(BLKNOD.EZ(n), profile(BLKXYZ.CORD(n, 3)), 1e-7) << "node " << n;

    column({0.0, -4.0, -4.0}, 4.0f, {10.0f, 11.0f, 11.0f}, {0.3f, 0.0f, 0.0f});
    RICHDIF();
    EXPECT_NEAR(BLKNOD.EZ(3), profile(-4.0), 1e-7);
    EXPECT_TRUE(std::isfinite(BLKNOD.EZ(2)));
}

TEST(Richdif, DiffusionOfTheFirstActiveElement) {
    // Element 1 is inactive (material code 0): the Z coefficient comes from element 2's type.
    const std::vector<double> z = {0.0, -2.0, -4.0};
    column(z, 4.0f, {}, {});
    BLKNOD.IMAT(1) = 0;
    BLKNOD.IMAT(2) = 2;
    BLKNOD.DIFF(2, 3) = 0.03f;
    RICHDIF();
    for (int32_t n = 1; n <= 3; ++n) EXPECT_NEAR(BLKNOD.EZ(n), profile(z[std::size_t(n - 1)], 0.03), 1e-7);
}

TEST(Richdif, MeshWithoutLinesOnlyRefreshesTheDensities) {
    column({0.0, -2.0, -4.0}, 4.0f, {10.0f, 11.0f, 12.0f}, {});
    BLKNOD.NBELOW(1) = 0;
    RICHDIF();
    for (int32_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(BLKNOD.EZ(n), -1.0f);
        EXPECT_FLOAT_EQ(BLKNOD.RHO(n), DENSAL2(BLKNOD.CONC(1, n), 2));
    }
}

}  // namespace
