// Settling velocity, bed shear from the current and wave shear: the settling-law table, the
// shear put back into its log law, still water, the dispersion relation and the caps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/processes/bedshr.hpp"
#include "model/processes/sediment_fixture.hpp"
#include "model/processes/setvel.hpp"
#include "model/processes/waveshr.hpp"

namespace {

using namespace model;
using namespace sedtest;

constexpr double PI = 3.14159265358979323846;

class ShearTest : public SedimentTest {
protected:
    void SetUp() override {
        SedimentTest::SetUp();
        BLKCON.ISSED = 1;
        BLKSED.RHOW = 1000.0f;
    }
    void TearDown() override {
        BLKCON.ISSED = 0;
        SedimentTest::TearDown();
    }
    void current(int32_t n, float u, float v, float depth) {
        BLKNOD.VEL(1, n) = u;
        BLKNOD.VEL(2, n) = v;
        BLKNOD.DEP(n) = depth;
    }
};

TEST_F(ShearTest, SettlingLawsBelowAtAndAboveTheConcentrationBounds) {
    Blksed& s = BLKSED;
    s.WSC1 = 50.0f;
    s.WSW1 = 1.0e-4f;
    s.WSC2 = 400.0f;
    s.WSEXP = 1.5f;
    s.WSK = s.WSW1 / std::pow(s.WSC1, s.WSEXP);
    s.WSW2 = s.WSK * std::pow(s.WSC2, s.WSEXP);
    s.WSCON = 3.0e-5f;
    const float C[] = {0.0f, 49.9f, 50.0f, 100.0f, 400.0f, 400.1f, 2000.0f};
    // W1 below C1; K C^1.5 from C1 to C2 (W1 at C1 from both sides, W2 at C2); W2 above.
    const double expect[] = {1e-4,
                             1e-4,
                             1e-4,
                             1e-4 * std::pow(2.0, 1.5),
                             1e-4 * std::pow(8.0, 1.5),
                             1e-4 * std::pow(8.0, 1.5),
                             1e-4 * std::pow(8.0, 1.5)};
    surface_nodes(7);
    for (int32_t n = 1; n <= 7; ++n) BLKNOD.VOLD(1, n) = C[n - 1];
    s.IWSOPT = 2;
    SETVEL();
    for (int32_t n = 1; n <= 7; ++n) EXPECT_NEAR(s.WSNOD(n), expect[n - 1], 1e-6 * expect[n - 1]) << C[n - 1];
    s.IWSOPT = 1;
    SETVEL();
    for (int32_t n = 1; n <= 7; ++n) EXPECT_EQ(s.WSNOD(n), 3.0e-5f);
}

// A lower bound of 0 with a negative exponent gives K = 0: the law is W1 below 0 and 0 from
// there on, also at a concentration of 0, where C^n is infinite.
TEST_F(ShearTest, SettlingLawWithKOfZeroIsZeroFromItsLowerBoundOn) {
    Blksed& s = BLKSED;
    s.WSC1 = 0.0f;
    s.WSW1 = 1.0e-4f;
    s.WSC2 = 400.0f;
    s.WSEXP = -1.5f;
    s.WSK = 0.0f;
    s.WSW2 = 0.0f;
    s.IWSOPT = 2;
    const float C[] = {-1.0f, 0.0f, 1.0e-30f, 10.0f, 500.0f};
    const float expect[] = {1.0e-4f, 0.0f, 0.0f, 0.0f, 0.0f};
    surface_nodes(5);
    for (int32_t n = 1; n <= 5; ++n) BLKNOD.VOLD(1, n) = C[n - 1];
    SETVEL();
    for (int32_t n = 1; n <= 5; ++n) EXPECT_EQ(s.WSNOD(n), expect[n - 1]) << C[n - 1];
}

TEST_F(ShearTest, RoughBedShearSatisfiesItsLogLawAndStillWaterHasNone) {
    Blksed& s = BLKSED;
    s.ZROUGH = 0.01f;
    s.RHOW = 0.0f;  // taken as 1000
    surface_nodes(5);
    BLK1.ICYC = 1;
    current(1, 0.5f, 0.0f, 2.0f);
    current(2, 0.3f, -0.4f, 10.0f);
    current(3, 1.5f, 0.2f, 0.3f);
    current(4, 0.0f, 0.0f, 2.0f);  // at rest
    current(5, 0.2f, 0.0f, 0.0f);  // moving over no depth
    BEDSHR();
    EXPECT_EQ(s.RHOW, 1000.0f);
    EXPECT_EQ(BLKNOD.DEP(5), 0.001f);
    for (int32_t n : {1, 2, 3, 5}) {
        const double V = std::hypot(BLKNOD.VEL(1, n), BLKNOD.VEL(2, n));
        const double u = s.USTAR(n);
        // Water shallower than the roughness height (node 5's 1 mm) is taken as that height.
        const double h = std::max(double(BLKNOD.DEP(n)), 0.01);
        EXPECT_NEAR(5.75 * u * std::log10(12.27 * h / 0.01), V, 2e-6 * V) << n;
        EXPECT_NEAR(s.TAUB(n), 1000.0 * u * u, 1e-5 * s.TAUB(n)) << n;
        EXPECT_EQ(s.TAUBI(n), s.TAUB(n)) << n;
    }
    EXPECT_EQ(s.TAUB(4), 0.0f);
    EXPECT_EQ(s.USTAR(4), 0.0f);  // the node is its own bottom node
    // After the first step the start-of-step shear is the bed update's.
    BLK1.ICYC = 2;
    s.TAUBI(1) = -1.0f;
    BEDSHR();
    EXPECT_EQ(s.TAUBI(1), -1.0f);
}

TEST_F(ShearTest, RoughLawInWaterShallowerThanItsRoughnessIsThatOfTheRoughnessHeight) {
    // At h = ZROUGH / 12.27 the law divides by log10(1) = 0 and below it turns negative; a depth
    // below ZROUGH is taken as ZROUGH, so the shear there is that of h = ZROUGH. From ZROUGH on
    // nothing changes. Current 0.5 m/s over roughness heights 0.02 and 0.01227 m.
    Blksed& s = BLKSED;
    const double V = 0.5;
    for (const float z : {0.02f, 0.01227f}) {
        SCOPED_TRACE(z);
        s.ZROUGH = z;
        const float depth[] = {z / 20.0f, z / 12.27f, 0.001f, z, 2.0f * z, 1.0f};
        const int32_t N = 6;
        surface_nodes(N);
        for (int32_t n = 1; n <= N; ++n) current(n, 0.5f, 0.0f, depth[n - 1]);
        BEDSHR();
        const double at_roughness = V / (5.75 * std::log10(12.27));
        for (int32_t n = 1; n <= N; ++n) {
            const double h = std::max(double(depth[n - 1]), double(z));
            const double want = V / (5.75 * std::log10(12.27 * h / z));
            EXPECT_TRUE(std::isfinite(s.TAUB(n))) << n;
            EXPECT_GT(s.USTAR(n), 0.0f) << n;
            EXPECT_NEAR(s.USTAR(n), want, 2e-6 * want) << n;
            EXPECT_LE(s.USTAR(n), at_roughness * (1.0 + 2e-6)) << n;
            EXPECT_EQ(BLKNOD.DEP(n), depth[n - 1]) << n;  // the depth itself is left as it is
        }
        // From ZROUGH on, the law as it stands: 2 ZROUGH gives V / (5.75 log10 24.54).
        EXPECT_NEAR(s.USTAR(5), V / (5.75 * std::log10(24.54)), 1e-6);
    }
}

// The root of V = 5.75 u log10(3.32 h u / nu) by bisection.
double smooth_root(double V, double h, double nu) {
    double lo = nu / (3.32 * h) * 1.0000001, hi = V;
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (lo + hi);
        (5.75 * m * std::log10(3.32 * h * m / nu) > V ? hi : lo) = m;
    }
    return 0.5 * (lo + hi);
}

TEST_F(ShearTest, SmoothBedShearMeetsItsLogLawWithinTheIterationTolerance) {
    Blksed& s = BLKSED;
    s.ZROUGH = 0.0f;
    struct Case {
        float u, v, depth, visc;
    };
    const Case cases[] = {{0.2f, 0.0f, 1.0f, 1.0e-6f}, {0.6f, 0.8f, 5.0f, 1.3e-6f}, {2.0f, 0.0f, 20.0f, 1.0e-6f},
                          {0.5f, 0.0f, 0.05f, 0.0f},   {0.0f, 0.0f, 3.0f, 1.0e-6f}, {0.4f, 0.0f, 0.0f, 1.0e-6f}};
    const int32_t N = 6;
    surface_nodes(N);
    for (int32_t n = 1; n <= N; ++n) {
        const Case& c = cases[n - 1];
        current(n, c.u, c.v, c.depth);
        BLKSND.VISCN(n) = c.visc;
    }
    BEDSHR();
    for (int32_t n = 1; n <= N; ++n) {
        const Case& c = cases[n - 1];
        const double V = std::hypot(c.u, c.v);
        // A node without viscosity takes that of water at 15 degrees; a node without depth
        // the depth floor of the rough law.
        const double nu = c.visc > 0.0f ? c.visc : 1.142e-6;
        const double h = c.depth > 0.0f ? c.depth : 0.001;
        const double u = V > 0.0 ? smooth_root(V, h, nu) : 0.0;
        EXPECT_NEAR(s.USTAR(n), u, 1e-3) << n;
        EXPECT_NEAR(s.TAUB(n), 1000.0 * double(s.USTAR(n)) * s.USTAR(n), 1e-5 * (1.0 + s.TAUB(n))) << n;
    }
    EXPECT_EQ(s.TAUB(5), 0.0f);
    EXPECT_EQ(BLKNOD.DEP(6), 0.0f);  // the smooth law does not write the depth
    EXPECT_TRUE(std::isfinite(s.TAUB(6)));
    EXPECT_EQ(listing(), "");

    // A viscosity so large that the law has no positive root: the iteration does not converge,
    // the listing says so and the last iterate is used.
    BLKSND.VISCN(1) = 0.01f;
    current(1, 1.0f, 0.0f, 0.01f);
    BEDSHR();
    EXPECT_EQ(listing(), " SHEAR CALC. DID NOT CONVERGE FOR NODE     1\r\n");
    EXPECT_TRUE(std::isfinite(s.TAUB(1)));
}

TEST_F(ShearTest, RoughLawOnAVerticalLineTakesItsDepthMeanCurrent) {
    // Surface node 1 over nodes 3 and 4 (NBELOW 2, 3 nodes): elevations 0, -1, -3; node 2 alone.
    Blksed& s = BLKSED;
    s.ZROUGH = 0.01f;
    BLK1.NPSURF = 2;
    BLK1.NP = 4;
    BLK1.ICYC = 1;
    BLKNOD.NDEP(1) = 3;
    BLKNOD.NBELOW(1) = 2;
    BLKNOD.NDEP(2) = 1;
    const double z[4] = {0.0, 0.0, -1.0, -3.0};
    const float u[4] = {1.0f, 0.0f, 0.8f, 0.2f};
    for (int32_t n = 1; n <= 4; ++n) {
        BLKXYZ.CORD(n, 3) = z[n - 1];
        current(n, u[n - 1], 0.0f, 3.0f);
    }
    current(2, 0.0f, 0.0f, 3.0f);
    BEDSHR();
    // Trapezoidal mean over 3 m: (1 (1.0 + 0.8) / 2 + 2 (0.8 + 0.2) / 2) / 3 = 0.6333 m/s.
    const double V = (0.9 + 1.0) / 3.0;
    const double ustar = V / (5.75 * std::log10(12.27 * 3.0 / 0.01));
    EXPECT_NEAR(s.USTAR(4), ustar, 1e-6);
    EXPECT_EQ(s.TAUB(4), s.TAUB(1));
    EXPECT_EQ(s.TAUBI(4), s.TAUB(4));
    EXPECT_NEAR(s.TAUB(1), 1000.0 * ustar * ustar, 1e-5);
    EXPECT_EQ(s.TAUB(3), 0.0f);  // a middle node of the line has no bed
}

// The wave length of period T in depth d by bisection on the dispersion relation.
double exact_length(double d, double T) {
    const double g = 9.81, L0 = g * T * T / (2.0 * PI);
    double lo = 1e-6, hi = L0 * 1.01;
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (lo + hi);
        (m - L0 * std::tanh(2.0 * PI * d / m) > 0.0 ? hi : lo) = m;
    }
    return 0.5 * (lo + hi);
}

TEST_F(ShearTest, WaveLengthSatisfiesTheDispersionRelation) {
    struct Case {
        float d, T;
    };
    const Case cases[] = {{0.1f, 1.0f}, {0.5f, 2.0f}, {2.0f, 3.0f}, {5.0f, 4.0f}, {3.0f, 9.0f}, {20.0f, 3.0f}};
    for (const Case& c : cases) {
        const double L = wave_length(c.d, c.T);
        const double residual = L - 9.81 * c.T * c.T / (2.0 * PI) * std::tanh(2.0 * PI * c.d / L);
        EXPECT_LE(std::fabs(residual) / L, 0.05) << c.d << " " << c.T;
        EXPECT_NEAR(L, exact_length(c.d, c.T), 0.05 * L) << c.d << " " << c.T;
    }
}

TEST_F(ShearTest, WaveHeightPeriodAndOrbitalVelocityFollowTheFetchLimitedLaws) {
    // Wind 10 m/s: U_A = 0.71 (4.472222)^1.23 = 4.4813; over 1000 m of fetch in deep water the
    // period is limited by 0.83 U_A = 3.7195 s and the height by 0.02482 U_A^2 = 0.49843 m; the
    // water is deep from 0.11972 (4.47222)^2.46 = 4.769 m on.
    const float UA = wave_stress_factor(10.0f);
    EXPECT_NEAR(UA, 4.4813, 1e-4);
    float H = 0.0f, T = 0.0f;
    WAVEDP(UA, 1000.0f, H, T);
    EXPECT_NEAR(T, 3.7195, 1e-4);
    EXPECT_NEAR(H, 0.49843, 1e-4);
    // Deep water 10 m: the orbital velocity decays with exp(-2 pi d / L0), L0 = g T^2 / 2 pi.
    float ub = 0.0f, fw = 0.0f;
    WAVEBS(10.0f, 1000.0f, 10.0f, 0.01f, 1.0e-6f, ub, fw);
    const double L0 = 9.81 * T * T / (2.0 * PI);
    EXPECT_NEAR(ub, 2.0 * PI / T * 0.5 * H * std::exp(-2.0 * PI * 10.0 / L0), 1e-5);
    // Water 0.1 m deep under a storm over a long fetch: the height is held at 0.78 d.
    WAVESH(50000.0f, 60.0f, 0.1f, H, T);
    ASSERT_GT(H, 0.78f * 0.1f);
    WAVEBS(60.0f, 50000.0f, 0.1f, 0.01f, 1.0e-6f, ub, fw);
    const double L = wave_length(0.1f, T);
    EXPECT_NEAR(ub, 2.0 * PI / T * 0.5 * 0.78 * 0.1 / std::sinh(2.0 * PI * 0.1 / L), 1e-4);
    // No fetch, no waves; a short excursion over a rough bed has the friction factor 0.3.
    WAVEBS(10.0f, 0.0f, 2.0f, 0.01f, 1.0e-6f, ub, fw);
    EXPECT_EQ(ub, 0.0f);
    EXPECT_EQ(fw, 0.3f);
    // A long excursion: the friction factor satisfies f = 1 / (4 log10(3.327 (A / ks) sqrt f))^2
    // to the iteration's 2 %.
    WAVEBS(10.0f, 1000.0f, 2.0f, 0.001f, 1.0e-6f, ub, fw);
    WAVESH(1000.0f, 10.0f, 2.0f, H, T);
    const double a = 0.5 * H / std::sinh(2.0 * PI * 2.0 / wave_length(2.0f, T));
    const double lg = 4.0 * std::log10(3.327 * a / 0.001 * std::sqrt(fw));
    EXPECT_NEAR(fw, 1.0 / (lg * lg), 0.03 * fw);
}

TEST_F(ShearTest, WaveShearKeepsTheLargerWaveAndIsCappedInShallowWater) {
    // Line elements (3 nodes) of material types 1..4. Element 1 (type 1, wind 5) and element 2
    // (type 2, wind 12) share node 3; element 3 (type 3, wind 0.01) has nodes 6..8; element 4
    // (type 4, wind 12) has nodes 9..11 at depths 0.1, 0.05 and 2.5 m.
    Blksed& s = BLKSED;
    s.ZROUGH = 0.0f;
    s.WINDM(1) = 5.0f;
    s.WINDM(2) = 12.0f;
    s.WINDM(3) = 0.01f;
    s.WINDM(4) = 12.0f;
    for (int m = 1; m <= 4; ++m) {
        s.FETCHM(m) = 3000.0f;
        s.MANNM(m) = 0.02f;
    }
    BLK1.NP = 11;
    BLK1.NE = 4;
    const int32_t nodes[4][3] = {{1, 2, 3}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}};
    for (int32_t e = 1; e <= 4; ++e) {
        BLKNOD.IMAT(e) = e;
        BLKNOD.NCORN(e) = 3;
        for (int j = 1; j <= 3; ++j) BLKNOD.NOP(e, j) = nodes[e - 1][j - 1];
    }
    const float depth[11] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.1f, 0.05f, 2.5f};
    for (int32_t n = 1; n <= 11; ++n) {
        BLKNOD.DEP(n) = depth[n - 1];
        BLKSND.VISCN(n) = 1.0e-6f;
        s.TAUB(n) = 0.0f;
    }
    WAVESHR();
    EXPECT_EQ(BLKSND.GRAV, 9.81f);
    EXPECT_GT(s.TAUB(1), 0.0f);
    EXPECT_EQ(s.TAUB(3), s.TAUB(4));  // the shared node keeps the stronger wind's wave
    EXPECT_GT(s.TAUB(4), s.TAUB(1));
    for (int32_t n = 6; n <= 8; ++n) EXPECT_EQ(s.TAUB(n), 0.0f) << n;
    // 1 m of water under the stronger wind: the cap of 0.6 N/m2.
    EXPECT_EQ(s.TAUB(4), 0.6f);
    // 0.05 m is treated as 0.1 m for the waves and scales the shear by 0.5.
    EXPECT_EQ(s.TAUB(9), 0.6f);
    EXPECT_FLOAT_EQ(s.TAUB(10), 0.3f);
    // Deeper than 2 m the shear is not capped.
    EXPECT_GT(s.TAUB(11), 0.6f);
    // The wave shear adds to the current's; at a negative depth (a node fallen dry) it adds
    // nothing, so the bed shear never falls below the current's.
    BLKNOD.DEP(10) = -0.05f;
    for (int32_t n = 1; n <= 11; ++n) s.TAUB(n) = 1.0f;
    WAVESHR();
    EXPECT_FLOAT_EQ(s.TAUB(4), 1.6f);
    EXPECT_FLOAT_EQ(s.TAUB(9), 1.6f);
    EXPECT_EQ(s.TAUB(10), 1.0f);
    BLKNOD.DEP(10) = 0.0f;
    WAVESHR();
    EXPECT_EQ(s.TAUB(10), 1.0f);
}

}  // namespace
