// The choice of element routine for an element and the shared helpers of the element routines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "coef3_fixture.hpp"
#include "io/channels.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/diffusion.hpp"
#include "model/solver/stratification.hpp"
#include "test_support.hpp"

namespace {

using namespace coef3test;

TEST(ElementDispatch, ChoosesTheRoutineByMaterialCodeTypeAndMode) {
    struct Case {
        int32_t imat, netyp, mode;
        const char* routine;  // "" when the element is skipped
    };
    const Case cases[] = {
        {0, 16, 1, ""},          {-3, 16, 1, ""},        {1001, 1, 1, "COEFST"}, {4999, 13, 2, "COEFST"},
        {2005, 12, 0, "COEFST"}, {1000, 16, 1, "COEFV"}, {5000, 15, 1, "COEFV"}, {5001, 15, 0, "COEFV"},
        {1, 21, 1, "COEF3"},     {5001, 22, 2, "COEF3"}, {1, 16, 1, "COEF2"},    {899, 16, 2, "COEF2"},
        {101, 16, 0, "COEF2"},   {904, 18, 1, "COEFJ"},  {997, 18, 3, "COEFJ"},  {950, 18, 2, "COEFJ"},
        {950, 18, 0, "COEFV"},   {900, 16, 1, "COEFV"},  {998, 17, 1, "COEFV"},  {903, 17, 1, "COEFV"},
        {904, 17, 1, "COEFV"},   {950, 17, 2, "COEFV"},  {997, 17, 3, "COEFV"},  {1, 6, 1, "COEF1"},
        {950, 8, 1, "COEF1"},    {950, 8, 2, "COEF1"},   {1, 6, 0, "COEF1"},     {950, 8, 0, ""},
        {950, 7, 0, ""},
    };
    for (const Case& c : cases) {
        reset_solid_state();
        unit_triangle();
        // A three-dimensional element gets the nodes of a tetrahedron of volume 1/6.
        if (std::string(c.routine) == "COEF3") set_solid(1, 10, [](const P3& r) { return r; });
        BLKNOD.IMAT(1) = c.imat;
        BLKNOD.NETYP(1) = c.netyp;
        BLK1.NCN = -1;
        BLKLOD.AREA3(1) = -1.0f;
        BLKLOD.EVOL(1, 0) = -1.0f;
        std::ostringstream console;
        io::set_console(nullptr, &console);
        int32_t n = 1, mode = c.mode;
        const int status = testsupport::outcome_of([&] { element_coefs(n, mode); }).status;
        io::set_console(nullptr, nullptr);
        const std::string what =
            "IMAT " + std::to_string(c.imat) + " NETYP " + std::to_string(c.netyp) + " mode " + std::to_string(c.mode);
        const std::string routine = c.routine;
        if (routine.empty()) {
            EXPECT_EQ(status, -1) << what;
            EXPECT_EQ(BLK1.NCN, -1) << what;
        } else if (routine == "COEF2") {
            EXPECT_EQ(status, -1) << what;
            EXPECT_EQ(BLK1.NCN, 6) << what;
            EXPECT_NEAR(BLKNOD.AREA(1), 0.5f, 1e-6f) << what;
        } else if (routine == "COEF3") {
            EXPECT_EQ(status, -1) << what;
            EXPECT_EQ(BLK1.NCN, 10) << what;
            EXPECT_NEAR(BLKLOD.AREA2(1), 1.0f / 6.0f, 1e-6f) << what;
        } else if (routine == "COEFST") {
            // A face integrates its plan area (a side face none) and leaves the element area alone.
            EXPECT_EQ(status, -1) << what;
            EXPECT_EQ(BLK1.NCN, 6) << what;
            EXPECT_NEAR(BLKLOD.AREA2(1), c.imat / 1000 > 2 ? 0.0f : 0.5f, 1e-6f) << what;
            EXPECT_EQ(BLKNOD.AREA(1), 0.0f) << what;
        } else if (routine == "COEFJ") {
            // Plan area into AREA and AREA2 only.
            EXPECT_EQ(status, -1) << what;
            EXPECT_NEAR(BLKNOD.AREA(1), 0.5f, 1e-6f) << what;
            EXPECT_EQ(BLKLOD.EVOL(1, 0), -1.0f) << what;
        } else if (routine == "COEF1") {
            // The triangle's nodes have no channel width: the width check is the first step.
            EXPECT_EQ(status, 7501 % 256) << what;
            EXPECT_NE(console.str().find("STOP in COEF1"), std::string::npos) << what;
        } else if (routine == "COEFV") {
            // A slice clears AREA3 in every mode; the triangle taken as a slice in the solution
            // modes has no horizontal extent and stops there.
            if (status == -1) {
                EXPECT_EQ(BLKLOD.AREA3(1), 0.0f) << what;
                EXPECT_EQ(BLK1.NCN, 6) << what;
            } else {
                EXPECT_EQ(status, 1) << what;
                EXPECT_NE(console.str().find("STOP in COEFV"), std::string::npos) << what;
            }
        } else {
            ADD_FAILURE() << what << ": no check for " << routine;
        }
    }
}

// A special element of five nodes or fewer (NETYP 17) with a junction's material code has no
// junction's node slots: in every solution mode it adds nothing to the matrix or R1, however
// its nodes lie and move.
TEST(ElementDispatch, ShortSpecialElementsWithJunctionCodesContributeNothing) {
    for (int32_t ncorn : {3, 5})
        for (int32_t imat : {904, 950, 997})
            for (int32_t mode : {1, 2, 3}) {
                reset_solid_state(2);
                BLKCON.NQG = 2;
                BLKCON.IQLST(1, 1) = 1;
                BLKCON.IQLST(1, 2) = 2;
                for (int32_t n = 1; n <= 8; ++n) {
                    set_node(n, 10.0 * n, 3.0 * n * n);
                    BLKNOD.DEP(n) = 2.0f + 0.5f * float(n);
                    BLKNOD.VEL(1, n) = 0.3f * float(n);
                    BLKNOD.VEL(2, n) = -0.2f;
                    BLKNOD.CONC(1, n) = float(n);
                    BLKNOD.CONC(2, n) = float(n * n);
                }
                BLKNOD.NOP.fill(0);
                for (int32_t j = 1; j <= ncorn; ++j) BLKNOD.NOP(1, j) = j;
                BLKNOD.IMAT(1) = imat;
                BLKNOD.NETYP(1) = 17;
                BLKNOD.NCORN(1) = ncorn;
                BLKNOD.DIFF(imat, 1) = 2.0f;
                BLKNOD.DIFF(imat, 2) = 0.3f;
                BLKLOD.ELLOAD(1, 1) = 0.5f;
                int32_t n = 1, m = mode;
                element_coefs(n, m);
                const std::string what = "NCORN " + std::to_string(ncorn) + " IMAT " + std::to_string(imat) + " mode " +
                                         std::to_string(mode);
                for (int32_t i = 1; i <= 8; ++i) {
                    for (int32_t K = 1; K <= 2; ++K) {
                        EXPECT_EQ(BLKSOL.R1(i, K), 0.0f) << what << " node " << i;
                        EXPECT_EQ(BLKEST.F(i, K), 0.0f) << what << " node " << i;
                    }
                    for (int32_t j = 1; j <= 8; ++j) EXPECT_EQ(BLKEST.ESTIFM(i, j), 0.0f) << what;
                }
            }
}

TEST(ElementHelpers, FlowAngleKeepsAnAxisForEitherDirection) {
    struct Case {
        float u, v, angle;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, 0.785398f},
        {-1.0f, 1.0f, 2.356194f - 3.14159f},  // reversed into the right half-plane
        {0.0f, 1.0f, 1.570796f - 3.14159f},   // just above the limit 1.570795
        {-1.0f, 0.0f, 3.141593f - 3.14159f},
        {-1.0f, -1.0f, -2.356194f},  // negative angles stay
        {0.0f, -1.0f, -1.570796f},
    };
    for (const Case& c : cases) EXPECT_NEAR(flow_angle(c.u, c.v), c.angle, 2e-6f) << c.u << "," << c.v;
}

TEST(ElementHelpers, StratificationFactor) {
    struct Case {
        float r, factor;
    };
    const Case cases[] = {
        {2.0e-7f, 1.0f},                                          // weakly stratified
        {1.0e-3f, 1.0f},                                          // unstable
        {-1.0e-6f, 1.0f},                                         // x = 3.048e-7 below the threshold
        {-1.0e-3f, float(6.888e-5 * std::pow(0.3048e-3, -0.7))},  // 0.0203..: raised to 0.05
        {-1.0e-5f, float(6.888e-5 * std::pow(3.048e-6, -0.7))},
    };
    for (const Case& c : cases) {
        const float expected = c.factor < 0.05f ? 0.05f : c.factor;
        EXPECT_NEAR(stratification_factor(c.r), expected, 1e-5f * expected) << "r " << c.r;
        EXPECT_NEAR(stratification_factor_8(c.r), expected, 1e-6f * expected) << "r " << c.r;
    }
}

}  // namespace
