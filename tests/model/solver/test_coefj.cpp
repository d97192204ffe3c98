// Element matrices and right-hand sides of the two-dimensional junction elements.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coef_fixture.hpp"
#include "element_integrals.hpp"
#include "linearisation.hpp"
#include "model/solver/coefj.hpp"

namespace {

using namespace coeftest;

void coefj(int32_t n, int32_t mode) { model::COEFJ(n, mode); }

constexpr int32_t JUNCTION = 904;

// A junction element: the unit triangle or square with its nodes moved off the straight shape
// (bent sides), its own dispersion data, a current and a depth varying over the element.
int junction(bool quad) {
    quad ? unit_square() : unit_triangle();
    const int ncn = quad ? 8 : 6;
    for (int n = 1; n <= ncn; ++n) {
        const double x = BLKXYZ.CORD(n, 1), y = BLKXYZ.CORD(n, 2);
        set_node(n, 3.0 * x + 0.4 * y + 0.1 * x * y, 2.0 * y - 0.3 * x + 0.05 * x * x);
        BLKNOD.DEP(n) = float(1.5 + 0.3 * x - 0.2 * y);
        BLKNOD.VEL(1, n) = float(0.4 + 0.1 * y);
        BLKNOD.VEL(2, n) = float(-0.2 + 0.15 * x);
    }
    BLKNOD.IMAT(1) = JUNCTION;
    BLKNOD.NETYP(1) = 18;
    BLKNOD.DIFF(JUNCTION, 1) = 2.0f;
    BLKNOD.DIFF(JUNCTION, 2) = 0.3f;
    BLKNOD.DMIN(JUNCTION, 1) = 0.5f;
    BLKNOD.DMIN(JUNCTION, 2) = 0.2f;
    return ncn;
}

std::vector<int32_t> nodes_of(int ncn) {
    std::vector<int32_t> v;
    for (int n = 1; n <= ncn; ++n) v.push_back(n);
    return v;
}

TEST(Coefj, MatrixIsTheLinearisationOfTheResidual) {
    for (bool quad : {false, true})
        for (bool transient : {false, true}) {
            reset_state();
            const int ncn = junction(quad);
            for (int n = 1; n <= ncn; ++n) BLKNOD.CONC(1, n) = float(std::sin(1.3 * n) + 2.0);
            BLKLOD.ELLOAD(1, 1) = 0.3f;
            if (transient) {
                BLK1.DELT = 100.0f;
                BLK1.ALTM = 0.02f;
                BLKTIM.TRANS = 1.0f;
            }
            expect_linearisation([] { coefj(1, 1); }, nodes_of(ncn), 1,
                                 std::string(quad ? "quad" : "triangle") + (transient ? " transient" : " steady"));
        }
}

TEST(Coefj, EachMemberGetsWhatItGetsAlone) {
    // Three members in a shuffled order with fields and rates of their own: each member's
    // right-hand side is bitwise that of a pass of that constituent alone, in slot 1.
    const int32_t order[3] = {3, 1, 2};
    auto field = [](int k, int n) { return float(1.0 + 0.37 * k + 0.11 * n * n - 0.05 * k * n); };
    for (bool quad : {false, true}) {
        auto setup = [&](int nqal) {
            reset_state(nqal);
            const int ncn = junction(quad);
            BLK1.DELT = 50.0f;
            BLK1.ALTM = 0.04f;
            return ncn;
        };
        const int ncn = setup(3);
        for (int K = 1; K <= 3; ++K) BLKCON.IQLST(1, K) = order[K - 1];
        for (int k = 1; k <= 3; ++k) {
            BLKLOD.ELLOAD(1, k) = 0.1f * k;
            for (int n = 1; n <= ncn; ++n) {
                BLKNOD.CONC(k, n) = field(k, n);
                BLKNOD.VDOT(k, n) = 0.01f * field(k + 1, n);
            }
        }
        coefj(1, 1);
        float together[3][8];
        for (int K = 1; K <= 3; ++K)
            for (int i = 1; i <= ncn; ++i) {
                together[K - 1][i - 1] = BLKEST.F(i, K);
                EXPECT_EQ(BLKSOL.R1(i, K), BLKEST.F(i, K)) << "member " << K << " reaches R1";
            }
        for (int K = 1; K <= 3; ++K) {
            const int k = order[K - 1];
            setup(1);
            BLKLOD.ELLOAD(1, 1) = 0.1f * k;
            for (int n = 1; n <= ncn; ++n) {
                BLKNOD.CONC(1, n) = field(k, n);
                BLKNOD.VDOT(1, n) = 0.01f * field(k + 1, n);
            }
            coefj(1, 1);
            for (int i = 1; i <= ncn; ++i)
                EXPECT_EQ(together[K - 1][i - 1], BLKEST.F(i, 1)) << ncn << " nodes, member " << K << ", node " << i;
        }
    }
}

TEST(Coefj, TurningElementAndFlowTogetherLeavesTheEquationsUnchanged) {
    for (bool quad : {false, true}) {
        std::vector<float> base_e, base_f;
        for (double theta : {0.0, 0.7, 2.0, -2.6}) {
            reset_state();
            const int ncn = junction(quad);
            const double c = std::cos(theta), s = std::sin(theta);
            for (int n = 1; n <= ncn; ++n) {
                const double x = BLKXYZ.CORD(n, 1), y = BLKXYZ.CORD(n, 2);
                set_node(n, c * x - s * y, s * x + c * y);
                const double u = BLKNOD.VEL(1, n), v = BLKNOD.VEL(2, n);
                BLKNOD.VEL(1, n) = float(c * u - s * v);
                BLKNOD.VEL(2, n) = float(s * u + c * v);
                BLKNOD.CONC(1, n) = float(1.0 + 0.2 * n);
            }
            coefj(1, 1);
            std::vector<float> e, f;
            for (int i = 1; i <= ncn; ++i) {
                f.push_back(BLKEST.F(i, 1));
                for (int j = 1; j <= ncn; ++j) e.push_back(BLKEST.ESTIFM(i, j));
            }
            if (theta == 0.0) {
                base_e = e;
                base_f = f;
                continue;
            }
            double se = 0.0, sf = 0.0;
            for (float v : base_e) se = std::max(se, double(std::fabs(v)));
            for (float v : base_f) sf = std::max(sf, double(std::fabs(v)));
            for (std::size_t i = 0; i < e.size(); ++i)
                EXPECT_NEAR(e[i], base_e[i], 1e-4 * se) << quad << " angle " << theta;
            for (std::size_t i = 0; i < f.size(); ++i)
                EXPECT_NEAR(f[i], base_f[i], 1e-4 * sf) << quad << " angle " << theta;
        }
    }
}

TEST(Coefj, DispersionDefaultsAndMinimums) {
    // Unit square, depth 2, a current U along x: ESTIFM = 2 (DL Kxx + DT Kyy + U ADVX) with
    // DL = a U and DT = b DL, a and b the DF values or their defaults, the minimums 30 and 5
    // only above a speed of 0.01.
    struct Case {
        float diff1, diff2, U;
        double DL, DT;
    };
    const Case cases[] = {
        {0.05f, 0.3f, 0.5f, 100.0, 30.0},                                     // X diffusion 0.1 or less: 200
        {0.1f, 0.3f, 0.5f, 100.0, 30.0},   {80.0f, 0.005f, 0.5f, 40.0, 8.0},  // Y diffusion 0.01 or less: 0.2
        {80.0f, 0.01f, 0.5f, 40.0, 8.0},   {0.5f, 0.3f, 0.5f, 30.0, 5.0},     // both below their minimums
        {0.05f, 0.005f, 0.005f, 1.0, 0.2},                                    // slow: no minimums
        {0.5f, 0.3f, 0.0f, 0.0, 0.0},                                         // still water: no diffusion at all
    };
    for (const Case& c : cases) {
        reset_state();
        unit_square();
        BLKNOD.IMAT(1) = JUNCTION;
        BLKNOD.DIFF(JUNCTION, 1) = c.diff1;
        BLKNOD.DIFF(JUNCTION, 2) = c.diff2;
        BLKNOD.DMIN(JUNCTION, 1) = 30.0f;
        BLKNOD.DMIN(JUNCTION, 2) = 5.0f;
        for (int n = 1; n <= 8; ++n) BLKNOD.VEL(1, n) = c.U;
        coefj(1, 1);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                const double e = 2.0 * (c.DL * SQ_KXX[i][j] + c.DT * SQ_KYY[i][j] + c.U * SQ_ADVX[i][j]);
                EXPECT_NEAR(BLKEST.ESTIFM(i + 1, j + 1), e, 1e-5 * (1.0 + c.DL))
                    << c.diff1 << " " << c.diff2 << " " << c.U;
            }
    }
}

TEST(Coefj, DryPointKeepsItsLoadFinite) {
    // Depth 0 everywhere: no matrix, and the load enters as it is: F_i = load int N_i.
    reset_state();
    unit_square();
    BLKNOD.IMAT(1) = JUNCTION;
    for (int n = 1; n <= 8; ++n) {
        BLKNOD.DEP(n) = 0.0f;
        BLKNOD.VEL(1, n) = 0.3f;
        BLKNOD.CONC(1, n) = float(n);
    }
    BLKLOD.ELLOAD(1, 1) = 2.0f;
    coefj(1, 1);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_TRUE(std::isfinite(BLKEST.F(i, 1))) << i;
        EXPECT_NEAR(BLKEST.F(i, 1), 2.0 * SQ_INT_N[i - 1], 1e-6) << i;
        for (int j = 1; j <= 8; ++j) EXPECT_EQ(BLKEST.ESTIFM(i, j), 0.0f) << i << "," << j;
    }
    EXPECT_NEAR(BLKNOD.AREA(1), 1.0f, 1e-6f);
    EXPECT_EQ(BLKLOD.AREA2(1), BLKNOD.AREA(1));
}

}  // namespace
