// Element matrices and right-hand sides of the three-dimensional elements: volumes of every
// rule, the matrix as the derivative of the right-hand sides in both forms of the equation,
// mode 2 against mode 1, pure diffusion, the diffusion options and their stops, the
// stratification factor, the vertical diffusivity of option 4, masses and the inflow line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "coef3_fixture.hpp"
#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/input/densal2.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/coef3.hpp"
#include "test_support.hpp"

namespace {

using namespace coef3test;

void coef3(int32_t n, int32_t mode) { model::COEF3(n, mode); }

using Matrix = std::vector<std::vector<double>>;

Matrix matrix(int32_t ncn) {
    Matrix m(std::size_t(ncn), std::vector<double>(std::size_t(ncn), 0.0));
    for (int32_t i = 0; i < ncn; ++i)
        for (int32_t j = 0; j < ncn; ++j) m[std::size_t(i)][std::size_t(j)] = BLKEST.ESTIFM(i + 1, j + 1);
    return m;
}

double largest(const Matrix& m) {
    double s = 0.0;
    for (const auto& row : m)
        for (double v : row) s = std::max(s, std::fabs(v));
    return s;
}

std::vector<float> rhs(int32_t ncn, int32_t member = 1) {
    std::vector<float> f;
    for (int32_t i = 1; i <= ncn; ++i) f.push_back(BLKEST.F(i, member));
    return f;
}

// A point of the element's nodes as the linearisation and mode tests see it: moving water over
// a sloping bed with a changing depth, in a transient step, every node with its own values.
void moving_water(int32_t ncn, int32_t inotr) {
    reset_solid_state(1);
    set_solid(1, ncn, distorted);
    BLK1.ELEV = 0.5f;
    BLK1.DELT = 600.0f;
    BLK1.ALTM = 2.0f / 600.0f;
    BLKTIM.TRANS = 1.0f;
    BLKTIM.INOTR = inotr;
    BLKTIM.ICNSV = 1;
    BLKNOD.DIFF(1, 3) = 0.01f;
    for (int32_t n = 1; n <= ncn; ++n) {
        const double x = BLKXYZ.CORD(n, 1), y = BLKXYZ.CORD(n, 2), z = BLKXYZ.CORD(n, 3);
        BLKNOD.VEL(1, n) = float(0.4 + 0.1 * x - 0.05 * y + 0.02 * z);
        BLKNOD.VEL(2, n) = float(-0.2 + 0.03 * x + 0.08 * y);
        BLKNOD.VEL(3, n) = float(0.001 * x - 0.002 * z);
        BLKNOD.DEP(n) = float(2.5 + 0.2 * x - 0.1 * y);
        BLKNOD.AO(n) = float(-2.4 + 0.1 * x + 0.05 * y);
        BLKNOD.DEPFAC(n) = float(1e-4 * (1.0 + x));
        BLKNOD.CONC(1, n) = float(0.3 + 0.05 * n + 0.1 * std::sin(double(n)));
        BLKNOD.VDOT(1, n) = float(1e-4 * std::cos(double(n)));
    }
}

TEST(Coef3, GeometryPassGivesTheVolumeOfEveryRule) {
    // A shear of unit determinant keeps the reference volume, which is the sum of the rule's
    // weights; an affine map of determinant 3 triples it. Material codes above 100 take the
    // 64-point rules (the pyramid and tetrahedron their own rules). Mode 0 touches nothing else.
    const auto shear = [](const P3& r) { return P3{r[0] + 0.3 * r[1], r[1], r[2] + 0.2 * r[0]}; };
    const auto scaled = [](const P3& r) { return P3{2.0 * r[0] + 0.5 * r[2], 1.5 * r[1], r[2] + 0.1 * r[1]}; };
    for (int32_t ncn : FAMILIES)
        for (int32_t imat : {1, 101}) {
            SCOPED_TRACE(std::string(family_name(ncn)) + " IMAT " + std::to_string(imat));
            reset_solid_state(1);
            set_solid(1, ncn, shear, imat);
            BLKSOL.R1(3, 1) = 7.0f;
            BLKLOD.EMASS(1, 1) = 5.0;
            coef3(1, 0);
            EXPECT_EQ(BLK1.NCN, ncn);
            EXPECT_NEAR(BLKLOD.AREA2(1), reference_volume(ncn), 2e-6 * reference_volume(ncn));
            EXPECT_EQ(largest(matrix(ncn)), 0.0);
            for (float f : rhs(ncn)) EXPECT_EQ(f, 0.0f);
            EXPECT_EQ(BLKSOL.R1(3, 1), 7.0f);
            EXPECT_EQ(BLKLOD.EMASS(1, 1), 5.0);
            EXPECT_FLOAT_EQ(BLKNOD.RHO(1), 1001.04f);
            set_solid(1, ncn, scaled, imat);
            coef3(1, 0);
            EXPECT_NEAR(BLKLOD.AREA2(1), 3.0 * reference_volume(ncn), 6e-6 * reference_volume(ncn));
        }
}

TEST(Coef3, MatrixIsTheDerivativeOfTheRightHandSides) {
    // F(C + d e_j) - F(C) = -ESTIFM(., j) d, with VDOT moved as the main routine moves it
    // (ALTM d). Both forms, every family, distorted elements in moving water; the second run
    // flags the member's rate for the matrix and gives it a decay and a settling velocity.
    for (int32_t ncn : FAMILIES)
        for (int32_t inotr : {1, 0})
            for (bool rated : {false, true}) {
                SCOPED_TRACE(std::string(family_name(ncn)) + " INOTR " + std::to_string(inotr) +
                             (rated ? " with rate and settling" : " conservative"));
                moving_water(ncn, inotr);
                if (rated) {
                    BLKCON.IQLST(1, 1) = -1;
                    BLK1.RATEQ(1, 1, 1) = 2e-4f;   // settling velocity
                    BLK1.RATEQ(1, 3, 1) = -1e-3f;  // decay: coupling to itself
                }
                coef3(1, 1);
                const Matrix K = matrix(ncn);
                const std::vector<float> f0 = rhs(ncn);
                double scale = largest(K);
                for (float f : f0) scale = std::max(scale, double(std::fabs(f)));
                const float d = 0.5f;
                for (int32_t j = 1; j <= ncn; ++j) {
                    BLKNOD.CONC(1, j) += d;
                    BLKNOD.VDOT(1, j) += BLK1.ALTM * d;
                    coef3(1, 2);
                    BLKNOD.CONC(1, j) -= d;
                    BLKNOD.VDOT(1, j) -= BLK1.ALTM * d;
                    const std::vector<float> f1 = rhs(ncn);
                    for (int32_t i = 0; i < ncn; ++i)
                        EXPECT_NEAR(double(f1[std::size_t(i)]) - f0[std::size_t(i)],
                                    -K[std::size_t(i)][std::size_t(j - 1)] * d, 2e-5 * scale)
                            << "row " << i + 1 << " column " << j;
                }
            }
}

TEST(Coef3, ModeTwoGivesTheRightHandSidesOfModeOneBitForBit) {
    for (int32_t ncn : FAMILIES)
        for (int32_t inotr : {1, 0}) {
            SCOPED_TRACE(std::string(family_name(ncn)) + " INOTR " + std::to_string(inotr));
            moving_water(ncn, inotr);
            coef3(1, 1);
            const std::vector<float> f1 = rhs(ncn);
            std::vector<float> r1;
            for (int32_t n = 1; n <= ncn; ++n) r1.push_back(BLKSOL.R1(n, 1));
            const double mass1 = BLKLOD.EMASS(1, 1);
            for (int32_t n = 1; n <= ncn; ++n) BLKSOL.R1(n, 1) = 0.0f;
            BLKLOD.EMASS(1, 1) = 0.0;
            coef3(1, 2);
            EXPECT_EQ(std::memcmp(f1.data(), rhs(ncn).data(), f1.size() * sizeof(float)), 0);
            for (int32_t n = 1; n <= ncn; ++n) EXPECT_EQ(BLKSOL.R1(n, 1), r1[std::size_t(n - 1)]) << "node " << n;
            EXPECT_EQ(BLKLOD.EMASS(1, 1), mass1);
            EXPECT_EQ(largest(matrix(ncn)), 0.0);
        }
}

TEST(Coef3, PureDiffusionIsSymmetricWithRowsSummingToZero) {
    // Still water in a steady step: both forms give a symmetric matrix whose rows sum to zero,
    // and a uniform concentration has no right-hand side. The depth differs from the reference
    // depth, so the horizontal terms carry H / Zr.
    for (int32_t ncn : FAMILIES)
        for (int32_t inotr : {1, 0}) {
            SCOPED_TRACE(std::string(family_name(ncn)) + " INOTR " + std::to_string(inotr));
            reset_solid_state(1);
            set_solid(1, ncn, distorted);
            BLKTIM.INOTR = inotr;
            BLK1.ELEV = 1.0f;
            BLKNOD.DIFF(1, 3) = 0.05f;
            for (int32_t n = 1; n <= ncn; ++n) {
                BLKNOD.AO(n) = -2.0f;
                BLKNOD.DEP(n) = 2.5f;
                BLKNOD.CONC(1, n) = 0.7f;
            }
            coef3(1, 1);
            const Matrix K = matrix(ncn);
            const double scale = largest(K);
            EXPECT_GT(scale, 0.1);
            for (int32_t i = 0; i < ncn; ++i) {
                double sum = 0.0;
                for (int32_t j = 0; j < ncn; ++j) {
                    sum += K[std::size_t(i)][std::size_t(j)];
                    EXPECT_NEAR(K[std::size_t(i)][std::size_t(j)], K[std::size_t(j)][std::size_t(i)], 1e-6 * scale);
                }
                EXPECT_NEAR(sum, 0.0, 2e-6 * scale) << "row " << i + 1;
                EXPECT_NEAR(BLKEST.F(i + 1, 1), 0.0, 1e-6 * scale) << "row " << i + 1;
            }
        }
}

// An axis-aligned brick 2 long in x, 1 wide, 1 high, over a flat bed, depth = reference depth.
void aligned_brick(float u, float v) {
    reset_solid_state(1);
    set_solid(1, 20, [](const P3& r) { return P3{1.0 + r[0], 0.5 + 0.5 * r[1], -0.5 + 0.5 * r[2]}; });
    BLK1.ELEV = 0.0f;
    BLKNOD.DIFF(1, 3) = 0.05f;
    for (int32_t n = 1; n <= 20; ++n) {
        BLKNOD.AO(n) = -1.0f;
        BLKNOD.DEP(n) = 1.0f;
        BLKNOD.VEL(1, n) = u;
        BLKNOD.VEL(2, n) = v;
    }
}

TEST(Coef3, DiffusionOptionsSetTheTensorAlongTheFlow) {
    // Each option's matrix equals option 0's with DIFF1 = Dxx and DIFF2 = Dyy of the expected
    // along-flow and across-flow coefficients (DIFA along the flow, DIFB across it). Element
    // extents: 2 along x, 1 along y.
    struct Case {
        int32_t idiff;
        float u, v;
        double dxx, dyy;
    };
    const float D1 = 0.4f, D2 = 0.3f, M1 = 0.6f, M2 = 0.25f;
    const Case cases[] = {
        // still water
        {2, 0.0f, 0.0f, M1, std::max(M2, D2 * M1)},
        {3, 0.0f, 0.0f, M1, std::max(M2, D2 * M1)},
        {5, 0.0f, 0.0f, M1, std::max(M2, D2 * M1)},
        {4, 0.0f, 0.0f, std::max(M1, 2.0f * 8.0f / 3.2808f), D2 * 2.0f * 8.0f / 3.2808f},  // DIFF1 8 below
        // flow along x at 2.5
        {1, 2.5f, 0.0f, 2.5 * D1 * 2.0, D2 * 2.5 * D1 * 2.0},
        {2, 2.5f, 0.0f, 2.5 * D1, std::max(M2, D2 * 2.5f * D1)},
        {3, 2.5f, 0.0f, 2.5 * D1, std::max(M2, D2 * 2.5f * D1)},
        {5, 2.5f, 0.0f, 2.5 * D1, std::max(M2, D2 * 2.5f * D1)},
        // flow along y at 2.5: the along-flow coefficient goes to Dyy, the extent is 1
        {1, 0.0f, 2.5f, D2 * 2.5 * D1 * 1.0, 2.5 * D1 * 1.0},
        {2, 0.0f, 2.5f, std::max(M2, D2 * 2.5f * D1), 2.5 * D1},
        {3, 0.0f, -2.5f, std::max(M2, D2 * 2.5f * D1), 2.5 * D1},
        {4, 0.0f, 2.5f, D2 * 8.0 / 3.2808, 8.0 / 3.2808},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.idiff) + " velocity " + std::to_string(c.u) + "," +
                     std::to_string(c.v));
        aligned_brick(c.u, c.v);
        BLKTIM.IDIFF = c.idiff;
        BLKNOD.DIFF(1, 1) = c.idiff == 4 ? 8.0f : D1;
        BLKNOD.DIFF(1, 2) = D2;
        BLKNOD.DMIN(1, 1) = M1;
        BLKNOD.DMIN(1, 2) = M2;
        if (c.idiff == 1) BLKNOD.DMIN(1, 1) = 0.0f;
        // Option 4's vertical diffusivity of the nodes, as the lines give it without stratification.
        if (c.idiff == 4)
            for (int32_t n = 1; n <= 20; ++n) BLKNOD.EZ(n) = 0.05f;
        coef3(1, 1);
        const Matrix K = matrix(20);

        aligned_brick(c.u, c.v);
        BLKTIM.IDIFF = 0;
        BLKNOD.DIFF(1, 1) = float(c.dxx);
        BLKNOD.DIFF(1, 2) = float(c.dyy);
        BLKNOD.DMIN(1, 1) = 0.0f;
        coef3(1, 1);
        const Matrix E = matrix(20);
        const double scale = largest(E);
        for (int32_t i = 0; i < 20; ++i)
            for (int32_t j = 0; j < 20; ++j)
                EXPECT_NEAR(K[std::size_t(i)][std::size_t(j)], E[std::size_t(i)][std::size_t(j)], 2e-5 * scale)
                    << i + 1 << "," << j + 1;
    }
}

TEST(Coef3, ATurnedElementWithItsDirectionGivesTheSameMatrix) {
    // The element and its flow turned by 0.6 in plan, with TH = 0.6, against the aligned one:
    // the frame follows the element, so every option builds the same matrix.
    for (int32_t idiff : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE("option " + std::to_string(idiff));
        const double a = 0.6;
        auto run = [idiff](bool turned, double a) {
            aligned_brick(1.5f, 0.4f);
            if (turned) {
                for (int32_t n = 1; n <= 20; ++n) {
                    const double x = BLKXYZ.CORD(n, 1), y = BLKXYZ.CORD(n, 2);
                    BLKXYZ.CORD(n, 1) = std::cos(a) * x - std::sin(a) * y;
                    BLKXYZ.CORD(n, 2) = std::sin(a) * x + std::cos(a) * y;
                    BLKNOD.VEL(1, n) = float(std::cos(a) * 1.5 - std::sin(a) * 0.4);
                    BLKNOD.VEL(2, n) = float(std::sin(a) * 1.5 + std::cos(a) * 0.4);
                }
                BLKNOD.TH(1) = float(a);
            }
            BLKTIM.IDIFF = idiff;
            BLKNOD.DIFF(1, 1) = 0.4f;
            BLKNOD.DIFF(1, 2) = 0.3f;
            BLKNOD.DMIN(1, 1) = 0.1f;
            BLKNOD.DMIN(1, 2) = 0.05f;
            coef3(1, 1);
            return matrix(20);
        };
        const Matrix K0 = run(false, a);
        const Matrix K1 = run(true, a);
        const double scale = largest(K0);
        for (int32_t i = 0; i < 20; ++i)
            for (int32_t j = 0; j < 20; ++j)
                EXPECT_NEAR(K1[std::size_t(i)][std::size_t(j)], K0[std::size_t(i)][std::size_t(j)], 2e-5 * scale);
    }
}

struct StopOutcome {
    int status = -1;
    std::string console;
    std::string echo;
};

StopOutcome run_to_stop() {
    testsupport::ScratchDir dir("coef3-stop");
    dir.enter();
    io::open(ECHO_CHANNEL, "echo.dat");
    std::ostringstream console;
    io::set_console(nullptr, &console);
    StopOutcome o;
    try {
        coef3(1, 1);
    } catch (const io::Stop& s) {
        o.status = s.status;
    }
    io::set_console(nullptr, nullptr);
    io::close(ECHO_CHANNEL);
    o.console = console.str();
    o.echo = testsupport::read_file(dir.path() / "echo.dat");
    return o;
}

TEST(Coef3, OptionsOutsideTheTableAndLowDiffusionStop) {
    for (int32_t idiff : {6, -1}) {
        aligned_brick(0.0f, 0.0f);
        BLKTIM.IDIFF = idiff;
        const StopOutcome o = run_to_stop();
        EXPECT_EQ(o.status, 7521 % 256) << idiff;
        EXPECT_EQ(o.console, " STOP in  COEF3 - Diffusion option not defined \n") << idiff;
        EXPECT_EQ(o.echo, "");
    }
    // Option 1 in still water has no lower bound: the coefficient 0 is below DMIN1 = 0.6. So is
    // a DF card's DIFF1 below its minimum under option 0.
    struct Case {
        int32_t idiff;
        float diff1;
        const char* line;
    };
    const Case cases[] = {
        {1, 0.4f, "  Low diffusion for Elem     1  Time =       3.50 DIFA =     0.0000  DIFB =     0.0000\r\n"},
        {0, 0.5f, "  Low diffusion for Elem     1  Time =       3.50 DIFA =     0.5000  DIFB =     0.3000\r\n"},
    };
    for (const Case& c : cases) {
        aligned_brick(0.0f, 0.0f);
        BLK1.TET = 3.5f;
        BLKTIM.IDIFF = c.idiff;
        BLKNOD.DIFF(1, 1) = c.diff1;
        BLKNOD.DIFF(1, 2) = 0.3f;
        BLKNOD.DMIN(1, 1) = 0.6f;
        const StopOutcome o = run_to_stop();
        EXPECT_EQ(o.status, 7522 % 256) << c.idiff;
        EXPECT_EQ(o.console, " STOP in  COEF3 - Low Diffusion Value \n") << c.idiff;
        EXPECT_EQ(o.echo, c.line);
    }
}

// Vertical diffusion alone (no horizontal coefficients) in a brick 10 high over a bed at -10,
// with a salinity constituent whose values fall from s_bed at the bed to s_top at the surface.
Matrix vertical_matrix(int32_t idiff, bool salinity, float s_bed, float s_top) {
    reset_solid_state(2);
    set_solid(1, 20, [](const P3& r) { return P3{r[0], r[1], -5.0 + 5.0 * r[2]}; });
    BLKCON.NQG = 1;
    BLKCON.ITYPQ(2) = 14;
    BLKCON.ISALIN = salinity ? 2 : 0;
    BLKTIM.IDIFF = idiff;
    for (int32_t m = 1; m <= 2; ++m) BLKNOD.DIFF(1, m) = BLKNOD.DMIN(1, m) = 0.0f;
    BLKNOD.DIFF(1, 3) = 0.02f;
    for (int32_t n = 1; n <= 20; ++n) {
        BLKNOD.AO(n) = -10.0f;
        BLKNOD.DEP(n) = 10.0f;
        const double zeta = (BLKXYZ.CORD(n, 3) + 10.0) / 10.0;
        BLKNOD.CONC(2, n) = float(s_bed + (s_top - s_bed) * zeta);
    }
    coef3(1, 1);
    return matrix(20);
}

TEST(Coef3, StratificationFactorScalesTheVerticalDiffusion) {
    // r = (d rho/dz) / rho from the densities of the two salinities over the 10 m column; the
    // factor is 1 for r >= 2e-7, else with x = -0.3048 r: max(0.05, 6.888e-5 x^-0.7) when
    // x > 1.1335e-6, else 1. Options 4 and 5 take no factor.
    const Matrix plain = vertical_matrix(2, false, 0.0f, 0.0f);
    const double scale = largest(plain);
    struct Case {
        int32_t idiff;
        float s_bed, s_top;
    };
    const Case cases[] = {
        {2, 10.0f, 10.5f},    // fresher below: unstable, 1
        {2, 10.0f, 9.9564f},  // x about 1e-6, below 1.1335e-6: 1
        {2, 10.0f, 9.565f},   // x about 1e-5: 0.22
        {0, 10.0f, 9.0f},     // x about 2.3e-5: 0.12
        {3, 10.0f, 5.0f},     // strongly stable: 0.05
        {5, 10.0f, 5.0f},     // option 5: no factor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.idiff) + " salinity " + std::to_string(c.s_bed) + " to " +
                     std::to_string(c.s_top));
        const Matrix K = vertical_matrix(c.idiff, true, c.s_bed, c.s_top);
        const double rho_bed = DENSAL2(c.s_bed, 2), rho_top = DENSAL2(c.s_top, 2);
        const double r = (rho_top - rho_bed) / 10.0 / (0.5 * (rho_top + rho_bed));
        double f = 1.0;
        const double x = -0.3048 * r;
        if (c.idiff < 4 && r < 2e-7 && x > 1.1335e-6) f = std::max(0.05, 6.888e-5 * std::pow(x, -0.7));
        for (int32_t i = 0; i < 20; ++i)
            for (int32_t j = 0; j < 20; ++j)
                EXPECT_NEAR(K[std::size_t(i)][std::size_t(j)], f * plain[std::size_t(i)][std::size_t(j)],
                            1e-3 * scale * f)
                    << "r " << r << " factor " << f;
    }
}

TEST(Coef3, OptionFourTakesTheVerticalDiffusivityOfTheNodes) {
    // Without stratification the lines' diffusivity is DIFF3 Zr at every node, and option 4
    // then gives option 5's vertical coefficient DIFF3 Zr / H; three times that diffusivity
    // triples it.
    auto run = [](int32_t idiff, float diff3, float ez) {
        aligned_brick(0.0f, 0.0f);
        for (int32_t n = 1; n <= 20; ++n) BLKNOD.DEP(n) = 1.6f;
        BLKTIM.IDIFF = idiff;
        BLKNOD.DIFF(1, 1) = 0.1f;  // option 4: 2 x 0.1 / 3.2808 stays below DMIN1
        BLKNOD.DIFF(1, 2) = 0.3f;
        BLKNOD.DMIN(1, 1) = 0.5f;
        BLKNOD.DMIN(1, 2) = 0.0f;
        BLKNOD.DIFF(1, 3) = diff3;
        for (int32_t n = 1; n <= 20; ++n) BLKNOD.EZ(n) = ez;
        coef3(1, 1);
        return matrix(20);
    };
    const float zr = 1.0f;
    for (float k : {1.0f, 3.0f}) {
        const Matrix K4 = run(4, 0.0f, k * 0.05f * zr);
        const Matrix K5 = run(5, k * 0.05f, 0.0f);
        const double scale = largest(K5);
        for (int32_t i = 0; i < 20; ++i)
            for (int32_t j = 0; j < 20; ++j)
                EXPECT_NEAR(K4[std::size_t(i)][std::size_t(j)], K5[std::size_t(i)][std::size_t(j)], 2e-6 * scale) << k;
    }
}

TEST(Coef3, OptionFourTakesTheElementsOwnMaterialCoefficient) {
    // The lines' diffusivity is formed with the coefficient of the first active element
    // (material 1, DIFF3 0.05): unstratified it is 0.05 Zr. A brick of material 2 (DIFF3 0.25)
    // then gets its own DIFF3 Zr / H under option 4, as under option 5, not material 1's.
    auto run = [](int32_t idiff) {
        aligned_brick(0.0f, 0.0f);
        for (int32_t j = 1; j <= 20; ++j) BLKNOD.NOP(2, j) = BLKNOD.NOP(1, j);
        BLKNOD.IMAT(2) = 2;
        BLKNOD.NCORN(2) = 20;
        BLKNOD.NETYP(2) = 21;
        BLKTIM.IDIFF = idiff;
        for (int32_t m : {1, 2}) {
            BLKNOD.DIFF(m, 1) = 0.1f;  // option 4: 2 x 0.1 / 3.2808 stays below DMIN1
            BLKNOD.DIFF(m, 2) = 0.3f;
            BLKNOD.DMIN(m, 1) = 0.5f;
            BLKNOD.DMIN(m, 2) = 0.0f;
        }
        BLKNOD.DIFF(1, 3) = 0.05f;
        BLKNOD.DIFF(2, 3) = 0.25f;
        for (int32_t n = 1; n <= 20; ++n) BLKNOD.EZ(n) = 0.05f * 1.0f;
        coef3(2, 1);
        return matrix(20);
    };
    const Matrix K4 = run(4);
    const Matrix K5 = run(5);
    const double scale = largest(K5);
    for (int32_t i = 0; i < 20; ++i)
        for (int32_t j = 0; j < 20; ++j)
            EXPECT_NEAR(K4[std::size_t(i)][std::size_t(j)], K5[std::size_t(i)][std::size_t(j)], 2e-6 * scale)
                << i + 1 << "," << j + 1;
}

TEST(Coef3, ShearedFlowOverASlopingBedKeepsAUniformConcentration) {
    // A brick over a bed falling along x, its present depth 1.3 times the reference depth, in a
    // horizontal current that grows with the present elevation: u = 0.2 + 0.1 z. The current
    // has no divergence, so under the continuity switch a uniform concentration has no residual
    // in either form; the transformed slopes of the present elevations carry the whole balance
    // (without them, or with their sign turned, the volume change is 2 u_z z_x Zr).
    const double ratio = 1.3;
    const auto bed = [](double x) { return -1.0 - 0.25 * x; };
    for (int32_t inotr : {1, 0}) {
        reset_solid_state(1);
        set_solid(1, 20, [&](const P3& r) {
            const double x = 1.0 + r[0];
            return P3{x, 0.5 + 0.5 * r[1], bed(x) + 0.5 * (r[2] + 1.0) * (0.0 - bed(x))};
        });
        BLK1.ELEV = 0.0f;
        BLKTIM.INOTR = inotr;
        BLKTIM.ICNSV = 1;
        BLKTIM.IDIFF = 0;
        BLKNOD.DIFF(1, 1) = 1.0f;
        BLKNOD.DIFF(1, 2) = 1.0f;
        BLKNOD.DIFF(1, 3) = 0.05f;
        BLKNOD.DMIN(1, 1) = 0.0f;
        double largest_q = 0.0;
        for (int32_t n = 1; n <= 20; ++n) {
            const double x = BLKXYZ.CORD(n, 1), z = BLKXYZ.CORD(n, 3), a = bed(x);
            BLKNOD.AO(n) = float(a);
            BLKNOD.DEP(n) = float(ratio * (0.0 - a));
            const double zp = a + (z - a) * ratio;  // the node's present elevation
            BLKNOD.VEL(1, n) = float(0.2 + 0.1 * zp);
            BLKNOD.CONC(1, n) = 2.0f;
            // The term a wrong slope would leave: 2 u_z z_x Zr, with u_z = 0.1 ratio along the
            // reference column and z_x = -0.25 (1 - ratio).
            largest_q = std::max(largest_q, std::fabs(2.0 * 0.1 * ratio * -0.25 * (1.0 - ratio) * (0.0 - a)));
        }
        coef3(1, 1);
        double worst = 0.0;
        for (int32_t i = 1; i <= 20; ++i) worst = std::max(worst, double(std::fabs(BLKEST.F(i, 1))));
        // Far below what a thousandth of that term would leave.
        EXPECT_LT(worst, 1e-3 * largest_q * 2.0) << "inotr " << inotr;
        EXPECT_GT(largest_q, 0.01);
    }
}

TEST(Coef3, MassesOnThePresentDepthAndADryColumn) {
    // EMASS adds C dV H / Zr: uniform C = 0.8 in a brick of volume 2 (Zr 1) holds 0.8 x 2 x H.
    // A dry column keeps a depth of 0.001: its vertical coefficient stays finite, and so do the
    // right-hand sides of both forms.
    for (int32_t inotr : {1, 0})
        for (float dep : {1.5f, 0.0f}) {
            aligned_brick(0.0f, 0.0f);
            BLKTIM.INOTR = inotr;
            for (int32_t n = 1; n <= 20; ++n) BLKNOD.DEP(n) = dep;
            for (int32_t n = 1; n <= 20; ++n) BLKNOD.CONC(1, n) = 0.8f;
            coef3(1, 1);
            const double H = dep < 0.001f ? 0.001 : dep;
            EXPECT_NEAR(BLKLOD.EMASS(1, 1), 0.8 * 2.0 * H, 1e-5 * H) << dep;
            for (int32_t i = 1; i <= 20; ++i) EXPECT_TRUE(std::isfinite(BLKEST.F(i, 1))) << dep << " node " << i;
        }
}

double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }
double sym(int n) { return n % 2 == 1 ? 0.0 : 2.0 / (n + 1); }

// Integral of xi^a eta^b zeta^c over the family's reference element, in closed form.
double moment(int32_t ncn, int a, int b, int c) {
    switch (ncn) {
        case 20: return sym(a) * sym(b) * sym(c);
        case 15: return sym(b) * factorial(a) * factorial(b + 1) / factorial(a + b + 2) * sym(c);
        case 13: return sym(b) * sym(c) * factorial(a) * factorial(b + c + 2) / factorial(a + b + c + 3);
        default: return factorial(a) * factorial(b) * factorial(c) / factorial(a + b + c + 3);
    }
}

TEST(Coef3, CornerFunctionsInterpolateALinearDepth) {
    // On an affine element (determinant 3.01) a depth linear in the local coordinates is
    // interpolated exactly from the corner nodes: with C = 1 + 0.5 eta and
    // H = 1 + 0.2 xi + 0.3 eta + 0.1 zeta over Zr = 2, the mass is 3.01 / 2 times the integral of
    // their product over the reference element.
    const auto affine = [](const P3& r) {
        return P3{1.0 + 2.0 * r[0] + 0.5 * r[2], 0.5 + 1.5 * r[1] + 0.2 * r[0], -1.0 + r[2] + 0.1 * r[1]};
    };
    for (int32_t ncn : FAMILIES) {
        SCOPED_TRACE(family_name(ncn));
        reset_solid_state(1);
        set_solid(1, ncn, affine);
        const std::vector<P3> ref = reference_nodes(ncn);
        for (int32_t n = 1; n <= ncn; ++n) {
            const P3& r = ref[std::size_t(n - 1)];
            BLKNOD.AO(n) = -2.0f;
            BLKNOD.CONC(1, n) = float(1.0 + 0.5 * r[1]);
            BLKNOD.DEP(n) = float(1.0 + 0.2 * r[0] + 0.3 * r[1] + 0.1 * r[2]);
        }
        coef3(1, 1);
        const auto M = [ncn](int a, int b, int c) { return moment(ncn, a, b, c); };
        const double product = M(0, 0, 0) + 0.2 * M(1, 0, 0) + 0.8 * M(0, 1, 0) + 0.1 * M(0, 0, 1) + 0.1 * M(1, 1, 0) +
                               0.15 * M(0, 2, 0) + 0.05 * M(0, 1, 1);
        const double expected = 3.01 / 2.0 * product;
        EXPECT_NEAR(BLKLOD.EMASS(1, 1), expected, 2e-6 * expected);
    }
}

TEST(Coef3, ANodeWithoutAnEquationReceivesNothing) {
    aligned_brick(0.0f, 0.0f);
    BLKNOD.NBC(5) = 0;
    BLKNOD.CONC(1, 5) = 0.2f;
    coef3(1, 1);
    EXPECT_NE(BLKEST.F(5, 1), 0.0f);
    EXPECT_NE(BLKEST.F(6, 1), 0.0f);
    EXPECT_EQ(BLKSOL.R1(0, 1), 0.0f);
    EXPECT_EQ(BLKSOL.R1(5, 1), 0.0f);
    EXPECT_EQ(BLKSOL.R1(6, 1), BLKEST.F(6, 1));
}

TEST(Coef3, ElementInflowLineOncePerElementAndCall) {
    for (float einfl : {0.25f, 0.0f}) {
        aligned_brick(0.0f, 0.0f);
        BLKLOD.EINFL(1) = einfl;
        BLKLOD.ELLOAD(1, 1) = 0.5f;
        std::ostringstream console;
        io::set_console(nullptr, &console);
        coef3(1, 1);
        coef3(1, 2);
        io::set_console(nullptr, nullptr);
        std::size_t lines = 0;
        for (std::size_t at = console.str().find("QIN ="); at != std::string::npos;
             at = console.str().find("QIN =", at + 1))
            ++lines;
        EXPECT_EQ(lines, einfl != 0.0f ? 2u : 0u) << console.str();
        if (einfl != 0.0f) {
            EXPECT_EQ(console.str().rfind("  QIN = ", 0), 0u) << console.str();
        }
    }
}

}  // namespace
