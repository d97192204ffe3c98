// Element matrices and right-hand sides of the two-dimensional horizontal elements.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "coef_fixture.hpp"
#include "element_integrals.hpp"
#include "io/channels.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/coef2.hpp"
#include "test_support.hpp"

namespace {

using namespace coeftest;

void coef2(int32_t n, int32_t mode) { model::COEF2(n, mode); }

float est(int i, int j) { return BLKEST.ESTIFM(i, j); }

// Largest magnitude of the element matrix, for relative tolerances.
double matrix_scale(int ncn) {
    double s = 0.0;
    for (int i = 1; i <= ncn; ++i)
        for (int j = 1; j <= ncn; ++j) s = std::max(s, double(std::fabs(est(i, j))));
    return s;
}

// Expected H (difa Kxx + difb Kyy + u ADVX) against the element matrix.
template <int N>
void expect_matrix(const double (&kxx)[N][N], const double (&kyy)[N][N], double H, double difa, double difb,
                   double u = 0.0, const double (*advx)[8] = nullptr, const std::string& what = "") {
    double scale = 0.0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) scale = std::max(scale, std::fabs(H * (difa * kxx[i][j] + difb * kyy[i][j])));
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            double e = H * (difa * kxx[i][j] + difb * kyy[i][j]);
            if (advx) e += H * u * advx[i][j];
            EXPECT_NEAR(est(i + 1, j + 1), e, 2e-6 * scale) << what << " entry " << i + 1 << "," << j + 1;
        }
}

TEST(Coef2, UnitElementsGiveTheClosedFormDiffusionMatrix) {
    // Steady, zero velocity, depth 2, option 2: DIFA = DMIN1 = 1, DIFB = max(DMIN2, DIFF2 DMIN1) = 0.5.
    reset_state();
    unit_triangle();
    coef2(1, 1);
    EXPECT_EQ(BLK1.NCN, 6);
    EXPECT_NEAR(BLKNOD.AREA(1), 0.5f, 1e-6f);
    expect_matrix(TRI_KXX, TRI_KYY, 2.0, 1.0, 0.5, 0.0, nullptr, "triangle");

    reset_state();
    unit_square();
    coef2(1, 1);
    EXPECT_EQ(BLK1.NCN, 8);
    EXPECT_NEAR(BLKNOD.AREA(1), 1.0f, 1e-6f);
    expect_matrix(SQ_KXX, SQ_KYY, 2.0, 1.0, 0.5, 0.0, nullptr, "square");
}

struct OptionCase {
    int32_t idiff;
    float depth, diff1, diff2, dmin1, dmin2;
    double difa, difb;  // expected coefficients
    float u;            // velocity along x
};

TEST(Coef2, DiffusionOptionsSetTheCoefficients) {
    const OptionCase cases[] = {
        // zero velocity
        {0, 2.0f, 1.5f, 0.7f, 1.0f, 0.5f, 1.5, 0.7, 0.0f},
        {-1, 2.0f, 1.5f, 0.7f, 1.0f, 0.5f, 1.5, 0.7, 0.0f},  // no option named: as given
        {1, 2.0f, 4.0f, 0.7f, 1.0f, 0.5f, 1.0, 0.7, 0.0f},
        {2, 2.0f, 4.0f, 0.2f, 1.0f, 0.5f, 1.0, 0.5, 0.0f},
        {2, 0.05f, 4.0f, 0.2f, 1.0f, 0.5f, 0.5, 0.25, 0.0f},   // shallow: minima scaled by H/0.1
        {2, 0.0f, 4.0f, 0.2f, 1.0f, 0.5f, 0.01, 0.005, 0.0f},  // dry: H = 0.001
        {3, 2.0f, 4.0f, 0.2f, 1.0f, 0.5f, 1.0, 0.5, 0.0f},
        {5, 2.0f, 4.0f, 0.2f, 1.0f, 0.5f, 1.0, 0.5, 0.0f},
        {4, 2.0f, 6.5616f, 0.2f, 1.0f, 0.5f, 2.0, 0.5, 0.0f},  // element length 1 / 3.2808
        {7, 2.0f, 6.5616f, 0.2f, 1.0f, 0.5f, 2.0, 0.5, 0.0f},  // above 5: as 4
        // flow along x at 0.5
        {1, 2.0f, 4.0f, 0.4f, 1.0f, 0.5f, 2.0, 0.8, 0.5f},  // speed x DIFF1 x corner extent 1
        {2, 2.0f, 4.0f, 0.4f, 1.0f, 0.5f, 2.0, 0.8, 0.5f},
        {3, 2.0f, 4.0f, 0.4f, 1.0f, 0.5f, 2.0, 0.8, 0.5f},
        {4, 2.0f, 6.5616f, 0.4f, 1.0f, 0.5f, 2.0, 0.8, 0.5f},
    };
    for (const OptionCase& c : cases) {
        reset_state();
        unit_square();
        BLKTIM.IDIFF = c.idiff;
        BLKNOD.DIFF(1, 1) = c.diff1;
        BLKNOD.DIFF(1, 2) = c.diff2;
        BLKNOD.DMIN(1, 1) = c.dmin1;
        BLKNOD.DMIN(1, 2) = c.dmin2;
        for (int n = 1; n <= 8; ++n) {
            BLKNOD.DEP(n) = c.depth;
            BLKNOD.VEL(1, n) = c.u;
        }
        coef2(1, 1);
        const double H = c.depth < 0.001f ? 0.001 : c.depth;
        expect_matrix(SQ_KXX, SQ_KYY, H, c.difa, c.difb, c.u, SQ_ADVX,
                      "option " + std::to_string(c.idiff) + " depth " + std::to_string(c.depth));
    }
}

TEST(Coef2, OptionsOneAndFourMeasureTheElementAlongTheFlow) {
    // A square whose right side bulges to x = 1.25 at its mid-side node: along a flow in x the
    // corners span 1 (option 1) and all nodes 1.25 (option 4). Each must equal option 3 with
    // DIFF1 scaled to give the same along-flow coefficient.
    auto run = [](int32_t idiff, float diff1) {
        reset_state();
        unit_square();
        set_node(4, 1.25, 0.5);
        BLKTIM.IDIFF = idiff;
        BLKNOD.DIFF(1, 1) = diff1;
        BLKNOD.DIFF(1, 2) = 0.5f;
        BLKNOD.DMIN(1, 1) = 0.01f;
        BLKNOD.DMIN(1, 2) = 0.01f;
        for (int n = 1; n <= 8; ++n) BLKNOD.VEL(1, n) = 0.5f;
        coef2(1, 1);
        std::vector<float> e;
        for (int i = 1; i <= 8; ++i)
            for (int j = 1; j <= 8; ++j) e.push_back(est(i, j));
        return e;
    };
    const std::vector<float> opt1 = run(1, 3.0f);
    const std::vector<float> opt3_1 = run(3, 3.0f * 1.0f);
    const std::vector<float> opt4 = run(4, 3.0f);
    const std::vector<float> opt3_4 = run(3, float(3.0 * 1.25 / 3.2808 / 0.5));
    for (std::size_t i = 0; i < opt1.size(); ++i) {
        EXPECT_NEAR(opt1[i], opt3_1[i], 1e-5f * std::fabs(opt3_1[i]) + 1e-6f) << "option 1 entry " << i;
        EXPECT_NEAR(opt4[i], opt3_4[i], 1e-5f * std::fabs(opt3_4[i]) + 1e-6f) << "option 4 entry " << i;
    }
    EXPECT_GT(std::fabs(opt4[0] - opt1[0]), 1e-3f);  // the two lengths differ
}

TEST(Coef2, SourcesLoadsAndEvaporation) {
    // Unit triangle, no flow: element load L, element source v, evaporation e and a benthic
    // source B of the constituent (SRC = B / H), element inflow w (q = w / H). INOTR 1: matrix
    // H K + (e + w) M, residual -H K c - (w - e) M c + (L + v H + B) int N_i. INOTR 0 on a flat
    // bed (height Z): Z times the plain terms, without the element source and evaporation.
    const double H = 2.0, L = 0.03, v = 0.002, e = 0.004, B = 0.05, Z = 3.0, w = 0.006;
    for (int32_t inotr : {1, 0}) {
        reset_state();
        unit_triangle();
        BLKTIM.INOTR = inotr;
        BLK1.ELEV = float(Z);
        BLKLOD.ELLOAD(1, 1) = float(L);
        BLKLOD.EVOL(1, 1) = float(v);
        BLKLOD.EVAPR(1) = float(e);
        BLKLOD.EINFL(1) = float(w);
        BLK1.RATEQ(1, 2, 1) = float(B);
        double c[6];
        for (int n = 1; n <= 6; ++n) {
            c[n - 1] = 1.0 + 0.3 * n;
            BLKNOD.CONC(1, n) = float(c[n - 1]);
        }
        coef2(1, 1);
        for (int i = 0; i < 6; ++i) {
            double intn = 0.0, kc = 0.0, mc = 0.0;
            for (int j = 0; j < 6; ++j) {
                intn += TRI_MASS[i][j];
                const double k = H * (TRI_KXX[i][j] + 0.5 * TRI_KYY[i][j]);
                kc += k * c[j];
                mc += TRI_MASS[i][j] * c[j];
                const double expected = inotr == 1 ? k + (e + w) * TRI_MASS[i][j] : Z * (k + w * TRI_MASS[i][j]);
                EXPECT_NEAR(est(i + 1, j + 1), expected, 1e-5) << "inotr " << inotr;
            }
            const double f =
                inotr == 1 ? -kc - (w - e) * mc + (L + v * H + B) * intn : Z * (-kc - w * mc + (L + B) * intn);
            EXPECT_NEAR(BLKEST.F(i + 1, 1), f, 1e-5) << "inotr " << inotr << " node " << i + 1;
        }
    }
}

TEST(Coef2, BedExchangeTakesTheBedConcentrationsOnlyWhereThereIsABed) {
    // Unit triangle, no water-column concentration, bed concentrations cb_j. With a bed
    // (thickness > 0) the exchange BEDDIF / H with the bed is a source CB BEDDIF / H, so the
    // residual is BEDDIF * sum_j M_ij cb_j; without a bed the bed values have no effect. Elements
    // with and without a bed alternate, so one element's bed values cannot stand in for another's.
    const double d = 0.01;
    double cb[6];
    for (int32_t thick : {1, 0, 1, 0}) {
        reset_state();
        unit_triangle();
        BLKBED.BEDTHK(1) = float(thick) * 0.5f;
        BLKBED.BEDDIF(1) = float(d);
        for (int n = 1; n <= 6; ++n) {
            cb[n - 1] = (thick ? 1.0 : 7.0) + 0.5 * n;
            BLKNOD.CONB(1, n) = float(cb[n - 1]);
        }
        coef2(1, 1);
        for (int i = 0; i < 6; ++i) {
            double mcb = 0.0;
            for (int j = 0; j < 6; ++j) mcb += TRI_MASS[i][j] * cb[j];
            EXPECT_NEAR(BLKEST.F(i + 1, 1), thick ? d * mcb : 0.0, 1e-6) << "bed " << thick << " node " << i + 1;
        }
    }
}

TEST(Coef2, DensityGradientAddsDispersionAlongAndAcrossTheGradient) {
    struct Case {
        bool along_x;
        float depth, dgmax, uavg;
    };
    const Case cases[] = {{true, 2.0f, 1.0f, 0.0f},
                          {false, 2.0f, 1.0f, 0.0f},
                          {true, 20.0f, 1.0f, 0.0f},   // depth capped at 15 in the dispersion
                          {true, 2.0f, 0.005f, 0.0f},  // capped at DGMAX
                          {true, 2.0f, 1.0f, 5.0f}};   // shear velocity from the tidal mean
    const double g = 1e-4, dga = 0.1, dgb = 0.5, dgt = 0.5, ustar_min = 0.05;
    for (const Case& c : cases) {
        reset_state();
        unit_square();
        BLKDEN.DGA(1) = float(dga);
        BLKDEN.DGB(1) = float(dgb);
        BLKDEN.DGT(1) = float(dgt);
        BLKDEN.DGMAX(1) = c.dgmax;
        BLKDEN.USTAR_MIN(1) = float(ustar_min);
        for (int n = 1; n <= 8; ++n) {
            const double s = c.along_x ? BLKXYZ.CORD(n, 1) : BLKXYZ.CORD(n, 2);
            BLKDEN.DENSR(n) = 1.0 + g * s;
            BLKNOD.DEP(n) = c.depth;
            BLKDEN.UAVG(n) = c.uavg;
        }
        coef2(1, 1);
        const double hp = std::min(15.0, double(c.depth));
        const double ustar = std::max(ustar_min, 0.03 * c.uavg);
        const double ri = g * 9.807 * hp * hp / (ustar * ustar);
        const double D = std::min(double(c.dgmax), ustar * hp * dga * std::pow(ri, dgb));
        const double DT = dgt * D;
        const double along = c.along_x ? 1.0 + D : 1.0 + DT;
        const double across = c.along_x ? 0.5 + DT : 0.5 + D;
        expect_matrix(SQ_KXX, SQ_KYY, c.depth, along, across, 0.0, nullptr,
                      std::string(c.along_x ? "x" : "y") + " depth " + std::to_string(c.depth));
    }
}

// A curved triangle and a distorted quadrilateral with curved sides, on nodes 1..NCN.
void curved_triangle() {
    const double xy[6][2] = {{0.1, 0.2}, {0.8, 0.05}, {1.6, 0.3}, {1.0, 0.9}, {0.4, 1.5}, {0.2, 0.8}};
    for (int j = 0; j < 6; ++j) set_node(j + 1, xy[j][0], xy[j][1]);
    set_element(1, {1, 2, 3, 4, 5, 6});
}
void distorted_quad() {
    const double xy[8][2] = {{0, 0},     {0.9, -0.1}, {2.0, 0.1},  {2.2, 1.0},
                             {2.1, 1.9}, {1.0, 1.7},  {-0.2, 1.6}, {0.05, 0.8}};
    for (int j = 0; j < 8; ++j) set_node(j + 1, xy[j][0], xy[j][1]);
    set_element(1, {1, 2, 3, 4, 5, 6, 7, 8});
}

// Rotates nodes 1..ncn about the origin by theta.
void rotate_nodes(int ncn, double theta) {
    for (int n = 1; n <= ncn; ++n) {
        const double x = BLKXYZ.CORD(n, 1), y = BLKXYZ.CORD(n, 2);
        BLKXYZ.CORD(n, 1) = std::cos(theta) * x - std::sin(theta) * y;
        BLKXYZ.CORD(n, 2) = std::sin(theta) * x + std::cos(theta) * y;
    }
}

TEST(Coef2, TurningElementAndFlowTogetherLeavesTheEquationsUnchanged) {
    // The diffusion tensor follows the flow and the density gradient, so a rotated copy of an
    // element with its velocities and densities rotated alike has the same matrix and residual.
    for (bool tri : {true, false}) {
        for (int32_t idiff : {1, 2, 4}) {
            std::vector<float> base_e, base_f;
            for (double theta : {0.0, 0.7, 1.9, 3.0, -2.4}) {
                reset_state();
                tri ? curved_triangle() : distorted_quad();
                const int ncn = tri ? 6 : 8;
                BLKTIM.IDIFF = idiff;
                BLKNOD.DIFF(1, 1) = 3.0f;
                BLKNOD.DIFF(1, 2) = 0.6f;
                BLKNOD.DMIN(1, 1) = 0.2f;
                BLKNOD.DMIN(1, 2) = 0.1f;
                BLKDEN.DGA(1) = 0.1f;
                BLKDEN.DGB(1) = 0.5f;
                BLKDEN.DGT(1) = 0.3f;
                BLKDEN.DGMAX(1) = 1.0f;
                BLKDEN.USTAR_MIN(1) = 0.05f;
                for (int n = 1; n <= ncn; ++n) {
                    const double x = BLKXYZ.CORD(n, 1), y = BLKXYZ.CORD(n, 2);
                    // flow direction 0.4 rad, density rising towards 1.2 rad, in the base frame
                    const float speed = float(0.3 + 0.1 * x);
                    BLKNOD.VEL(1, n) = float(speed * std::cos(0.4 + theta));
                    BLKNOD.VEL(2, n) = float(speed * std::sin(0.4 + theta));
                    BLKDEN.DENSR(n) = 1.0 + 1e-4 * (std::cos(1.2) * x + std::sin(1.2) * y);
                    BLKNOD.CONC(1, n) = float(1.0 + 0.5 * x - 0.3 * y + 0.2 * x * y);
                }
                rotate_nodes(ncn, theta);
                coef2(1, 1);
                std::vector<float> e, f;
                for (int i = 1; i <= ncn; ++i) {
                    f.push_back(BLKEST.F(i, 1));
                    for (int j = 1; j <= ncn; ++j) e.push_back(est(i, j));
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
                    EXPECT_NEAR(e[i], base_e[i], 1e-4 * se)
                        << (tri ? "triangle" : "quad") << " option " << idiff << " angle " << theta;
                for (std::size_t i = 0; i < f.size(); ++i)
                    EXPECT_NEAR(f[i], base_f[i], 1e-4 * sf)
                        << (tri ? "triangle" : "quad") << " option " << idiff << " angle " << theta;
            }
        }
    }
}

TEST(Coef2, MatrixIsTheLinearisationOfTheResidual) {
    // For terms linear in the concentrations the residual is the matrix times the nodal values,
    // so F = -ESTIFM c for every setting below.
    enum Setting { Flow, Conservative, DepthChange, Inflow, Transformed, Transient, Rate, Density };
    const Setting settings[] = {Flow, Conservative, DepthChange, Inflow, Transformed, Transient, Rate, Density};
    const char* names[] = {"flow", "icnsv 1", "icnsv 2", "inflow", "inotr 0", "transient", "rate", "density"};
    for (bool tri : {true, false}) {
        for (Setting s : settings) {
            reset_state();
            tri ? curved_triangle() : distorted_quad();
            const int ncn = tri ? 6 : 8;
            for (int n = 1; n <= ncn; ++n) {
                const double x = BLKXYZ.CORD(n, 1), y = BLKXYZ.CORD(n, 2);
                BLKNOD.VEL(1, n) = float(0.4 + 0.1 * y);
                BLKNOD.VEL(2, n) = float(-0.2 + 0.15 * x);
                BLKNOD.DEP(n) = float(2.0 + 0.3 * x - 0.2 * y);
                BLKNOD.CONC(1, n) = float(std::sin(1.3 * n) + 2.0);
            }
            switch (s) {
                case Flow: break;
                case Conservative: BLKTIM.ICNSV = 1; break;
                case DepthChange:
                    BLKTIM.ICNSV = 2;
                    for (int n = 1; n <= ncn; ++n) {
                        BLKNOD.DEPFAC(n) = 1e-3f * n;
                        BLKNOD.DEPFC2(n) = 2e-3f;
                    }
                    break;
                case Inflow: BLKLOD.EINFL(1) = 0.01f; break;
                case Transformed:
                    BLKTIM.INOTR = 0;
                    BLK1.ELEV = 3.0f;
                    for (int n = 1; n <= ncn; ++n)
                        BLKNOD.AO(n) = float(-0.5 + 0.2 * BLKXYZ.CORD(n, 1) - 0.1 * BLKXYZ.CORD(n, 2));
                    break;
                case Transient:
                    BLK1.DELT = 100.0f;
                    BLK1.ALTM = 0.02f;
                    BLKTIM.TRANS = 1.0f;
                    for (int n = 1; n <= ncn; ++n) BLKNOD.VDOT(1, n) = 0.02f * BLKNOD.CONC(1, n);
                    break;
                case Rate:
                    BLKCON.IQLST(1, 1) = -1;
                    BLK1.RATEQ(1, 3, 1) = -2e-3f;  // first-order loss through the self-coupling
                    break;
                case Density:
                    BLKDEN.DGA(1) = 0.1f;
                    BLKDEN.DGB(1) = 0.5f;
                    BLKDEN.DGT(1) = 0.3f;
                    BLKDEN.DGMAX(1) = 1.0f;
                    BLKDEN.USTAR_MIN(1) = 0.05f;
                    for (int n = 1; n <= ncn; ++n) BLKDEN.DENSR(n) = 1.0 + 1e-4 * BLKXYZ.CORD(n, 1) * BLKXYZ.CORD(n, 2);
                    break;
            }
            coef2(1, 1);
            const double scale = matrix_scale(ncn) * 3.0;
            for (int i = 1; i <= ncn; ++i) {
                double kc = 0.0;
                for (int j = 1; j <= ncn; ++j) kc += double(est(i, j)) * BLKNOD.CONC(1, j);
                EXPECT_NEAR(BLKEST.F(i, 1), -kc, 1e-5 * scale)
                    << (tri ? "triangle " : "quad ") << names[s] << " row " << i;
            }
        }
    }
}

TEST(Coef2, OnlyTheFlaggedFirstMembersRateEntersTheMatrix) {
    // Two members with their own first-order rates (self-coupled growth slot); the matrix carries
    // the first member's rate only when it is flagged negative, the residuals always both.
    const float r1 = -1e-3f, r2 = -4e-3f;
    for (bool flagged : {false, true}) {
        reset_state(2);
        unit_triangle();
        BLKCON.ICOUPL(2, 2) = 2;
        BLK1.RATEQ(1, 3, 1) = r1;
        BLK1.RATEQ(2, 3, 1) = r2;
        if (flagged) BLKCON.IQLST(1, 1) = -1;
        double c[2][6];
        for (int n = 1; n <= 6; ++n) {
            c[0][n - 1] = 1.0 + 0.1 * n;
            c[1][n - 1] = 2.0 - 0.2 * n * n / 6.0;
            BLKNOD.CONC(1, n) = float(c[0][n - 1]);
            BLKNOD.CONC(2, n) = float(c[1][n - 1]);
        }
        coef2(1, 1);
        const double H = 2.0;
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j) {
                double e = H * (TRI_KXX[i][j] + 0.5 * TRI_KYY[i][j]);
                if (flagged) e -= H * r1 * TRI_MASS[i][j];
                EXPECT_NEAR(est(i + 1, j + 1), e, 2e-6) << (flagged ? "flagged " : "plain ") << i << "," << j;
            }
            for (int K = 0; K < 2; ++K) {
                const double r = K == 0 ? r1 : r2;
                double f = 0.0;
                for (int j = 0; j < 6; ++j)
                    f -= H * (TRI_KXX[i][j] + 0.5 * TRI_KYY[i][j] - r * TRI_MASS[i][j]) * c[K][j];
                EXPECT_NEAR(BLKEST.F(i + 1, K + 1), f, 2e-6) << (flagged ? "flagged " : "plain ") << "member " << K + 1;
            }
        }
    }
}

TEST(Coef2, EachMemberGetsWhatItWouldGetAlone) {
    // Seven, then thirteen constituents (more than eight take the wider set of lanes) with their
    // own fields and vertical weights, members of the pass in a shuffled order: each member's
    // right-hand side and each constituent's mass are bitwise those of a pass of that constituent
    // alone, in slot 1.
    const std::vector<std::vector<int32_t>> orders = {{7, 2, 5, 1, 6, 3, 4},
                                                      {13, 2, 9, 5, 11, 1, 7, 12, 3, 8, 6, 10, 4}};
    auto field = [](int k, int n) { return float(1.0 + 0.37 * k + 0.11 * n * n - 0.05 * k * n); };
    auto weight = [](int k, int n) { return float(0.5 + 0.1 * ((k + n) % 4)); };
    for (const std::vector<int32_t>& order : orders)
        for (bool quad : {false, true}) {
            const int NQ = int(order.size());
            const int ncn = quad ? 8 : 6;
            auto setup = [&](int nqal) {
                reset_state(nqal);
                if (quad) distorted_quad();
                else curved_triangle();
                BLKTIM.TRANS = 1.0f;  // an unsteady step, so the time derivatives count
                for (int n = 1; n <= ncn; ++n) {
                    BLKNOD.DEP(n) = float(1.5 + 0.1 * n);
                    BLKNOD.VEL(1, n) = float(0.02 * n);
                    BLKNOD.VEL(2, n) = float(-0.01 * n);
                }
            };
            setup(NQ);
            for (int K = 1; K <= NQ; ++K) BLKCON.IQLST(1, K) = order[K - 1];
            for (int k = 1; k <= NQ; ++k)
                for (int n = 1; n <= ncn; ++n) {
                    BLKNOD.CONC(k, n) = field(k, n);
                    BLKNOD.VDOT(k, n) = 0.01f * field(k + 1, n);
                    BLKSAV.VWGT(k, n) = weight(k, n);
                }
            coef2(1, 1);
            float together[MQL][8];
            double mass[MQL];
            for (int K = 1; K <= NQ; ++K)
                for (int i = 1; i <= ncn; ++i) together[K - 1][i - 1] = BLKEST.F(i, K);
            for (int k = 1; k <= NQ; ++k) mass[k - 1] = BLKLOD.EMASS(1, k);

            for (int K = 1; K <= NQ; ++K) {
                const int k = order[K - 1];
                setup(1);
                for (int n = 1; n <= ncn; ++n) {
                    BLKNOD.CONC(1, n) = field(k, n);
                    BLKNOD.VDOT(1, n) = 0.01f * field(k + 1, n);
                    BLKSAV.VWGT(1, n) = weight(k, n);
                }
                coef2(1, 1);
                for (int i = 1; i <= ncn; ++i)
                    EXPECT_EQ(together[K - 1][i - 1], BLKEST.F(i, 1))
                        << NQ << " constituents, " << ncn << " nodes, member " << K << ", node " << i;
                EXPECT_EQ(mass[k - 1], BLKLOD.EMASS(1, 1))
                    << NQ << " constituents, " << ncn << " nodes, constituent " << k;
            }
        }
}

TEST(Coef2, ModesGeometryMatrixAndRightHandSideOnly) {
    auto setup = [] {
        reset_state();
        unit_square();
        BLKNOD.NBC(5) = 0;  // node 5 has no equation
        for (int n = 1; n <= 8; ++n) BLKNOD.CONC(1, n) = float(BLKXYZ.CORD(n, 1) + 2 * BLKXYZ.CORD(n, 2));
    };
    // Geometry pass: areas only.
    setup();
    coef2(1, 0);
    EXPECT_NEAR(BLKNOD.AREA(1), 1.0f, 1e-6f);
    EXPECT_NEAR(BLKLOD.AREA2(1), 1.0f, 1e-6f);
    EXPECT_NEAR(BLKLOD.EVOL(1, 0), 1.0f, 1e-6f);
    EXPECT_EQ(BLKLOD.EMASS(1, 1), 0.0);
    for (int q = 0; q <= 8; ++q) EXPECT_EQ(BLKSOL.R1(q, 1), 0.0f);
    EXPECT_EQ(matrix_scale(8), 0.0);

    // Matrix pass.
    setup();
    coef2(1, 1);
    std::vector<float> f1, r1;
    for (int i = 1; i <= 8; ++i) f1.push_back(BLKEST.F(i, 1));
    for (int q = 0; q <= 8; ++q) r1.push_back(BLKSOL.R1(q, 1));
    EXPECT_NEAR(BLKLOD.EMASS(1, 1), 3.0, 1e-6);  // integral of C times depth 2
    EXPECT_GT(matrix_scale(8), 0.0);
    EXPECT_EQ(r1[0], 0.0f);  // nothing collects in row 0
    EXPECT_EQ(r1[5], 0.0f);  // node 5 (no equation) adds nothing
    for (int i = 1; i <= 8; ++i)
        if (i != 5) {
            EXPECT_EQ(r1[i], f1[i - 1]) << "node " << i;
        }
    EXPECT_NE(f1[4], 0.0f);

    // Right-hand side pass, with a time derivative that a steady step must ignore.
    setup();
    for (int n = 1; n <= 8; ++n) BLKNOD.VDOT(1, n) = 1.0e6f;
    BLKEST.ESTIFM.fill(7.0f);
    coef2(1, 2);
    EXPECT_EQ(matrix_scale(8), 0.0);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(BLKEST.F(i, 1), f1[i - 1]) << "node " << i;
    for (int q = 0; q <= 8; ++q) EXPECT_EQ(BLKSOL.R1(q, 1), r1[q]) << "equation " << q;
    EXPECT_NEAR(BLKLOD.EMASS(1, 1), 3.0, 1e-6);
}

TEST(Coef2, TransformedEquationOnASlopingBed) {
    // INOTR 0: weighted by the height Z = ELEV - bed above the bed. Flat bed: the matrix is Z
    // times the plain one. Sloping bed b = beta x + gamma y, field C = x, no flow: the residual is
    // -H [ -DIFA beta int N_i + DIFA int Z dN_i/dx ].
    const float elev = 3.0f;
    reset_state();
    unit_square();
    coef2(1, 1);
    std::vector<float> plain;
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j) plain.push_back(est(i, j));
    reset_state();
    unit_square();
    BLKTIM.INOTR = 0;
    BLK1.ELEV = elev;
    for (int n = 1; n <= 8; ++n) BLKNOD.AO(n) = -1.0f;
    coef2(1, 1);
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j) EXPECT_NEAR(est(i, j), 4.0f * plain[(i - 1) * 8 + (j - 1)], 1e-5f);

    const double beta = 0.3, gamma = -0.2, H = 2.0, difa = 1.0;
    reset_state();
    unit_square();
    BLKTIM.INOTR = 0;
    BLK1.ELEV = elev;
    for (int n = 1; n <= 8; ++n) {
        const double x = BLKXYZ.CORD(n, 1), y = BLKXYZ.CORD(n, 2);
        BLKNOD.AO(n) = float(beta * x + gamma * y);
        BLKNOD.CONC(1, n) = float(x);
    }
    coef2(1, 2);
    for (int i = 0; i < 8; ++i) {
        const double zint = elev * SQ_INT_NX[i] - beta * SQ_INT_X_NX[i] - gamma * SQ_INT_Y_NX[i];
        const double f = -H * (-difa * beta * SQ_INT_N[i] + difa * zint);
        EXPECT_NEAR(BLKEST.F(i + 1, 1), f, 1e-5) << "node " << i + 1;
    }
}

// 5 x 5 lattice of points over [0,2]^2 (spacing 0.5), node number 1 + i + 5 j; the interior
// corner moved and interior mid-side nodes pushed off their sides' midpoints.
int32_t lattice(int i, int j) { return 1 + i + 5 * j; }
void patch_nodes() {
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) set_node(lattice(i, j), 0.5 * i, 0.5 * j);
    set_node(lattice(2, 2), 1.1, 0.9);
    // mid-sides between the moved corner and the patch's side midpoints, bent off the chord
    set_node(lattice(1, 2), 0.55 + 0.04, 0.95 + 0.06);
    set_node(lattice(3, 2), 1.55 - 0.05, 0.95 + 0.03);
    set_node(lattice(2, 1), 1.05 + 0.06, 0.45 - 0.02);
    set_node(lattice(2, 3), 1.05 - 0.03, 1.45 + 0.05);
}

TEST(Coef2, LinearFieldLeavesNoResidualAtInteriorNodes) {
    for (bool tri : {false, true}) {
        reset_state();
        patch_nodes();
        int ne = 0;
        for (int cj = 0; cj < 2; ++cj)
            for (int ci = 0; ci < 2; ++ci) {
                const int i = 2 * ci, j = 2 * cj;
                if (!tri) {
                    set_element(++ne,
                                {lattice(i, j), lattice(i + 1, j), lattice(i + 2, j), lattice(i + 2, j + 1),
                                 lattice(i + 2, j + 2), lattice(i + 1, j + 2), lattice(i, j + 2), lattice(i, j + 1)});
                } else {
                    // two triangles per cell, split along the diagonal through the cell centre
                    set_element(++ne, {lattice(i, j), lattice(i + 1, j), lattice(i + 2, j), lattice(i + 2, j + 1),
                                       lattice(i + 2, j + 2), lattice(i + 1, j + 1)});
                    set_element(++ne, {lattice(i, j), lattice(i + 1, j + 1), lattice(i + 2, j + 2),
                                       lattice(i + 1, j + 2), lattice(i, j + 2), lattice(i, j + 1)});
                }
            }
        BLKTIM.IDIFF = 0;
        BLKNOD.DIFF(1, 1) = 1.3f;
        BLKNOD.DIFF(1, 2) = 0.7f;
        BLKNOD.DMIN(1, 1) = 0.5f;
        for (int n = 1; n <= 25; ++n)
            BLKNOD.CONC(1, n) = float(0.4 + 1.5 * BLKXYZ.CORD(n, 1) - 0.8 * BLKXYZ.CORD(n, 2));
        for (int e = 1; e <= ne; ++e) {
            coef2(e, 1);
            const int ncn = BLK1.NCN;
            const double s = matrix_scale(ncn);
            for (int i = 1; i <= ncn; ++i) {
                double row = 0.0;
                for (int j = 1; j <= ncn; ++j) {
                    row += est(i, j);
                    EXPECT_NEAR(est(i, j), est(j, i), 1e-6 * s) << "element " << e;
                }
                EXPECT_NEAR(row, 0.0, 1e-5 * s) << "element " << e << " row " << i;
            }
        }
        double biggest = 0.0;
        for (int n = 1; n <= 25; ++n) biggest = std::max(biggest, double(std::fabs(BLKSOL.R1(n, 1))));
        ASSERT_GT(biggest, 0.1);
        std::vector<int32_t> interior = {lattice(2, 2), lattice(1, 2), lattice(3, 2), lattice(2, 1), lattice(2, 3)};
        if (tri) interior.insert(interior.end(), {lattice(1, 1), lattice(3, 1), lattice(1, 3), lattice(3, 3)});
        for (int32_t n : interior)
            EXPECT_NEAR(BLKSOL.R1(n, 1), 0.0f, 1e-5 * biggest) << (tri ? "triangles" : "quads") << " node " << n;
    }
}

TEST(Coef2, LowDiffusionStopsInDeepWaterOnly) {
    struct Case {
        float diff1, depth;
        bool stops;
    };
    const Case cases[] = {{0.1f, 2.0f, true}, {0.1f, 0.05f, false}, {-1.5f, 2.0f, false}, {1.0f, 2.0f, false}};
    for (const Case& c : cases) {
        testsupport::ScratchDir dir("coef2-lowdiff");
        dir.enter();
        io::open(ECHO_CHANNEL, "echo.dat");
        std::ostringstream console;
        io::set_console(nullptr, &console);
        reset_state();
        unit_square();
        BLK1.TET = 3.5f;
        BLKTIM.IDIFF = 0;
        BLKNOD.DIFF(1, 1) = c.diff1;
        for (int n = 1; n <= 8; ++n) BLKNOD.DEP(n) = c.depth;
        const int status = testsupport::outcome_of([] { coef2(1, 1); }).status;
        io::set_console(nullptr, nullptr);
        io::close(ECHO_CHANNEL);
        const std::string echo = testsupport::read_file(dir.path() / "echo.dat");
        if (c.stops) {
            EXPECT_EQ(status, testsupport::code_status(7511));
            EXPECT_EQ(echo,
                      "  Low diffusion for Elem     1  Time =       3.50 DIFA =     0.1000  DIFB =     0.2000\r\n");
            EXPECT_NE(console.str().find("STOP in COEF2 - Low Diffusion Value"), std::string::npos);
        } else {
            EXPECT_EQ(status, -1) << "diff1 " << c.diff1 << " depth " << c.depth;
            EXPECT_EQ(echo, "");
        }
    }
}

}  // namespace

TEST(Coef2, MaterialTypeZeroStopsInsteadOfReadingOutsideTheTables) {
    // IMAT 100 leaves material number 0, which has no diffusion row: the geometry pass works,
    // a solve stops with a message naming the element.
    reset_state();
    unit_triangle();
    BLKNOD.IMAT(1) = 100;
    coef2(1, 0);
    EXPECT_NEAR(BLKNOD.AREA(1), 0.5f, 1e-6f);
    std::ostringstream console;
    io::set_console(nullptr, &console);
    const int status = testsupport::outcome_of([] { coef2(1, 1); }).status;
    io::set_console(nullptr, nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_NE(console.str().find("ERROR -- element 1 has material code 100"), std::string::npos) << console.str();
    EXPECT_NE(console.str().find("STOP in COEF2"), std::string::npos);
}

TEST(Coef2, VolumeChangeCoefficientBySwitch) {
    // No flow, constant depth 2 and depth factors Q1, Q2: ICNSV 1 gives q = Q2 / H, 2 gives
    // (Q2 - Q1) / H, others 0; an element inflow w replaces q (q = w / H) except under 1.
    // The matrix gains q H M = (q H) M.
    const double Q1 = 0.002, Q2 = 0.005, w = 0.007;
    struct Case {
        int32_t icnsv;
        bool inflow;
        double qh;
    };
    const Case cases[] = {{0, false, 0.0}, {1, false, Q2}, {2, false, Q2 - Q1},
                          {1, true, Q2},   {2, true, w},   {0, true, w}};
    for (const Case& c : cases) {
        reset_state();
        unit_triangle();
        BLKTIM.ICNSV = c.icnsv;
        if (c.inflow) BLKLOD.EINFL(1) = float(w);
        for (int n = 1; n <= 6; ++n) {
            BLKNOD.DEPFAC(n) = float(Q1);
            BLKNOD.DEPFC2(n) = float(Q2);
        }
        coef2(1, 1);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                EXPECT_NEAR(est(i + 1, j + 1), 2.0 * (TRI_KXX[i][j] + 0.5 * TRI_KYY[i][j]) + c.qh * TRI_MASS[i][j],
                            1e-6)
                    << "icnsv " << c.icnsv << (c.inflow ? " with inflow" : "");
    }
}
