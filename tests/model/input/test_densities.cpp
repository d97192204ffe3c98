// The density functions: fresh water by temperature, water by salinity, and their derivatives.
#include <gtest/gtest.h>

#include "model/input/densal2.hpp"
#include "model/input/dentem.hpp"

namespace {

using namespace model;

// Densities of fresh water by temperature, in both unit systems.
TEST(WaterProperties, DensityOfTemperature) {
    EXPECT_NEAR(DENTEM(20.0f, 2), 999.3f, 0.05f);
    EXPECT_NEAR(DENTEM(4.0f, 2), 1001.0f, 0.05f);
    EXPECT_NEAR(DENTEM(20.0f, 1), DENTEM(20.0f, 2) / 516.0f, 1.0E-6f);
    // Fresh water is densest near 2.5 deg C by this fit: the derivative changes sign there.
    EXPECT_GT(DDENTEM(2.0f, 2), 0.0f);
    EXPECT_LT(DDENTEM(3.0f, 2), 0.0f);
}

// The derivatives agree with central differences of the densities they belong to.
TEST(WaterProperties, DerivativesMatchDifferences) {
    for (float x : {0.0f, 10.0f, 25.0f, 35.0f}) {
        SCOPED_TRACE(x);
        const float h = 0.5f;
        const double dt = (double(DENTEM(x + h, 2)) - double(DENTEM(x - h, 2))) / (2.0 * h);
        EXPECT_NEAR(DDENTEM(x, 2), dt, 2.0E-3);
        const double ds = (double(DENSAL2(x + h, 2)) - double(DENSAL2(x - h, 2))) / (2.0 * h);
        EXPECT_NEAR(DDENSAL(x, 2), ds, 2.0E-3);
    }
    // The linear rule: fresh water 1.94 slugs/ft3 (1001.04 kg/m3 by the model's factor 516),
    // plus a tenth of a percent a unit of salinity.
    EXPECT_FLOAT_EQ(DENSAL(0.0f, 2), 1001.04f);
    EXPECT_FLOAT_EQ(DENSAL(35.0f, 2), 1036.0764f);
}

// The salinity fit in slugs/ft3 agrees with the international equation of state of seawater at
// 20 deg C: 998.2063 kg/m3 for fresh water, 1024.7630 kg/m3 at salinity 35
// (1 slug/ft3 = 515.3788 kg/m3). In the model's units (factor 516) the fit gives, worked out by
// hand, 999.2414 and 1025.8929.
TEST(WaterProperties, SalinityFitMatchesSeawaterAt20Degrees) {
    const double kg_m3 = 515.3788;
    EXPECT_NEAR(DENSAL2(0.0f, 1) * kg_m3, 998.2063, 0.25);
    EXPECT_NEAR(DENSAL2(35.0f, 1) * kg_m3, 1024.7630, 0.25);
    EXPECT_NEAR(DENSAL2(0.0f, 2), 999.2414, 1.0E-3);
    EXPECT_NEAR(DENSAL2(35.0f, 2), 1025.8929, 1.0E-3);
}

}  // namespace
