#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/control/ec25den.hpp"
#include "model/control/nodavg.hpp"
#include "model/control/sedinit.hpp"
#include "model/control/ustarlog.hpp"

using namespace model;

class Ec25denTest : public ::testing::Test {
protected:
    std::ostringstream console;
    void SetUp() override {
        io::set_console(nullptr, &console);
        SEDINIT();
        BLKDEN.IDENSF = 0;
    }
    void TearDown() override { io::set_console(nullptr, nullptr); }
};

// Conductivity 53793.9 is the standard seawater ratio 1: salinity 35 and density 1.023371.
// A conductivity of 0 or below is reported and taken as 0.01.
TEST_F(Ec25denTest, RelativeDensityFromConductivity) {
    BLK1.NP = 4;
    BLKCON.ISALIN = 2;
    BLKNOD.CONC(2, 1) = 53793.9f;
    BLKNOD.CONC(2, 2) = 0.0f;
    BLKNOD.CONC(2, 3) = -5.0f;
    BLKNOD.CONC(2, 4) = 0.01f;
    BLKDEN.DENSR(5) = 7.0;
    EC25DEN();
    EXPECT_EQ(BLKDEN.IDENSF, 1);
    EXPECT_NEAR(BLKDEN.DENSR(1), 1.023371, 2.0E-6);
    EXPECT_EQ(BLKDEN.DENSR(2), BLKDEN.DENSR(4));
    EXPECT_EQ(BLKDEN.DENSR(3), BLKDEN.DENSR(4));
    EXPECT_NEAR(BLKDEN.DENSR(4), 0.9970470, 1.0E-5);  // salinity about 0: fresh water at 25 deg C
    EXPECT_EQ(BLKDEN.DENSR(5), 7.0);                  // beyond NP
    const std::string out = console.str();
    EXPECT_EQ(out.find("  ec25 < 0 \n  n, ec25            2"), 0u) << out;
    EXPECT_NE(out.find("  ec25 < 0 \n  n, ec25            3"), std::string::npos) << out;
    float S = 0.0f;
    EC25SAL(53793.9f, S);
    EXPECT_NEAR(S, 35.0f, 1.0E-4f);
}

TEST_F(Ec25denTest, NoSalinityConstituent) {
    BLK1.NP = 2;
    BLKCON.ISALIN = 0;
    EC25DEN();
    EXPECT_EQ(BLKDEN.IDENSF, 1);
    EXPECT_EQ(BLKDEN.DENSR(1), 0.9971262216567993);
    EXPECT_EQ(console.str(), "");
}

TEST(WaterProperties, DefaultsOfTheDensityTables) {
    BLKDEN.DGA(45000) = 3.0f;
    BLKDEN.USTAR_MIN(1) = 0.0f;
    BLKDEN.DENSR(100000) = 1.5;
    SEDINIT();
    EXPECT_EQ(BLKDEN.DGA(45000), 0.0f);
    EXPECT_EQ(BLKDEN.DGB(7), 0.0f);
    EXPECT_EQ(BLKDEN.DGMAX(7), 0.0f);
    EXPECT_EQ(BLKDEN.DGT(7), 1.0f);
    EXPECT_EQ(BLKDEN.USTAR_MIN(1), 1.0f);
    EXPECT_EQ(BLKDEN.DENSR(100000), 0.9971262216567993);
}

// The shear velocity of the smooth-wall log law agrees with the law in its usual form,
// U / u* = 5.75 log10(u* H / nu) + 3.25, solved here by bisection; the rough-wall value (a
// roughness of 0.01 m) agrees within 0.2 % with the law in natural logarithms and von Karman's
// constant 0.4, U / u* = 2.5 ln(12.27 H / 0.01).
TEST(WaterProperties, ShearVelocityOfTheLogLaw) {
    const double nu = 1.142E-6;
    for (const auto& [U, H] : {std::pair{1.0f, 5.0f}, std::pair{0.2f, 0.5f}, std::pair{2.0f, 20.0f}}) {
        SCOPED_TRACE(U);
        double lo = 1.0E-5, hi = 1.0;
        for (int i = 0; i < 100; ++i) {
            const double m = (lo + hi) / 2.0;
            (m * (5.75 * std::log10(m * H / nu) + 3.25) < U ? lo : hi) = m;
        }
        float US = 0.0f, US2 = 0.0f;
        USTARLOG(U, H, US, US2);
        EXPECT_NEAR(US, lo, 1.0E-3 * lo);
        const double rough = U / (2.5 * std::log(12.27 * H / 0.01));
        EXPECT_NEAR(US2, rough, 2.0E-3 * rough);
    }
}

// Node averages: only where the weight exceeds 1.0E-4, and only nodes 1..NP.
TEST(WaterProperties, NodeAverages) {
    BLK1.NP = 3;
    const float w[4] = {2.0f, 1.0E-4f, 0.0f, 4.0f};
    for (int n = 1; n <= 4; ++n) {
        BLKCON.AVGN(n) = w[n - 1];
        BLKCON.AVG1(n) = 6.0f;
        BLKCON.AVG2(n) = -1.0f;
    }
    NODAVG();
    EXPECT_EQ(BLKCON.AVG1(1), 3.0f);
    EXPECT_EQ(BLKCON.AVG2(1), -0.5f);
    for (int n = 2; n <= 4; ++n) {
        EXPECT_EQ(BLKCON.AVG1(n), 6.0f) << n;
        EXPECT_EQ(BLKCON.AVG2(n), -1.0f) << n;
    }
}
