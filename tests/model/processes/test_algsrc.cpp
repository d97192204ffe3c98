// Algae and coliform terms at one point: the light limitation against a numerical depth
// integral, the nutrient limits and uptake (nitrogen and phosphorus balanced at the point), and
// the coliform decay in the dark and in light; the guarded forms give no NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blktim.hpp"
#include "wqsrc_fixture.hpp"

namespace {

using namespace model;
using wqsrctest::call;
using wqsrctest::Out;
using wqsrctest::values;

// Simpson's rule over [0, H] with 2000 intervals.
double depth_mean(const std::function<double(double)>& g, double H) {
    const int n = 2000;
    const double h = H / n;
    double s = g(0.0) + g(H);
    for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * g(i * h);
    return s * h / 3.0 / H;
}

// Light of the step: SOLARQ of element type 1 over a step of DELT seconds (metric), the day
// length of a steady step.
void light(float solarq, float delt, float daylen = 14.69f) {
    BLKTIM.METSW = 1;
    BLKTIM.SOLARQ(1) = solarq;
    BLKTIM.DAYLEN = daylen;
    BLK1.DELT = delt;
}

// Algae alone (or with the given nutrient types after it): maximum growth MU, no respiration,
// no settling, light half-saturation 0.5.
constexpr float MU = 1e-5f;
void algae(std::initializer_list<int32_t> types, int32_t netyp) {
    wqsrctest::setup(types, netyp);
    BLK1.RATEQ(1, 1, 1) = MU;
    Blkcon& con = BLKCON;
    con.XKL = 0.5f;
    con.XKN = 0.1f;
    con.XKP = 0.02f;
    con.ALPH0 = 1.0f;
    con.EXTALG.fill(0.0f);
    con.THALG.fill(1.0f);
    con.ALPHA14(1) = 0.08f;
    con.ALPHA14(2) = 0.012f;
    con.ALPHA14(3) = 1.6f;
    con.ALPHA14(4) = 2.0f;
    con.PREFN = 0.0f;
    BLK1.ALGEXT(1) = 0.0f;
    BLK1.ZDEP = 0.0f;
}

TEST(Algsrc, ColumnLightLimitIsTheDepthMeanOfTheLimitAtEachDepth) {
    // I = 4320 / 3600 = 1.2 kJ/m2/s at the surface, depth 2 m; lambda H from 0 to 20.
    const double I = 1.2, K = 0.5, H = 2.0;
    for (double lambda : {0.0, 1e-6, 0.01, 0.25, 1.0, 4.0, 10.0}) {
        algae({10}, 16);
        light(4320.0f, 3600.0f);
        BLKCON.EXTALG(1) = float(lambda);
        const Out o = call(values({1.0f}), values({0.0f}), float(H));
        const double want =
            depth_mean([&](double z) { return I * std::exp(-lambda * z) / (K + I * std::exp(-lambda * z)); }, H);
        EXPECT_NEAR(o.dkr[0] / MU, want, 2e-5) << "lambda H = " << lambda * H;
    }
    // The element type's extinction with self-shading, linear and to the power 2/3.
    algae({10}, 16);
    light(4320.0f, 3600.0f);
    BLK1.ALGEXT(1) = 0.3f;
    BLKCON.EXTALG(2) = 0.02f;
    BLKCON.EXTALG(3) = 0.05f;
    const double A = 8.0, lambda = 0.3 + 0.02 * A + 0.05 * std::pow(A, 2.0 / 3.0);
    Out o = call(values({float(A)}), values({0.0f}), float(H));
    EXPECT_NEAR(o.dkr[0] / MU,
                depth_mean([&](double z) { return I * std::exp(-lambda * z) / (K + I * std::exp(-lambda * z)); }, H),
                2e-5);
    // A negative algae value: the 2/3 power takes 0, no NaN.
    o = call(values({-1.0f}), values({0.0f}), float(H));
    EXPECT_TRUE(std::isfinite(o.dkr[0]));
    // Inside the column the limit at the point's depth.
    algae({10}, 21);
    light(4320.0f, 3600.0f);
    BLKCON.EXTALG(1) = 0.5f;
    BLK1.ZDEP = 1.5f;
    o = call(values({1.0f}), values({0.0f}), float(H));
    const double Iz = I * std::exp(-0.75);
    EXPECT_NEAR(o.dkr[0] / MU, Iz / (K + Iz), 1e-5);
}

TEST(Algsrc, ASteadyStepSpreadsTheDayOverItsDaylightAndPolarNightHasNoLight) {
    // The day's energy over 14.69 hours of daylight, the limit scaled by 14.69 / 24.
    algae({10}, 16);
    const float daylen = 14.69f;
    light(1.2f * daylen * 3600.0f, 0.0f, daylen);
    Out o = call(values({1.0f}), values({0.0f}), 2.0f);
    EXPECT_NEAR(o.dkr[0] / MU, 1.2 / 1.7 * daylen / 24.0, 1e-5);
    // Polar night: no daylight, no energy, no growth (and no NaN).
    light(0.0f, 0.0f, 0.0f);
    for (int32_t netyp : {16, 21}) {
        algae({10}, netyp);
        light(0.0f, 0.0f, 0.0f);
        o = call(values({1.0f}), values({0.0f}), 2.0f);
        EXPECT_EQ(o.dkr[0], 0.0f) << netyp;
    }
}

TEST(Algsrc, NutrientLimitsAndUptakeKeepNitrogenAndPhosphorusBalancedAtThePoint) {
    // Types: 10 ALGAE, 4 ORGN, 5 NH3, 7 NO3, 8 ORGP, 9 PO4, 3 DO; respiration 2e-6.
    struct Case {
        const char* name;
        std::initializer_list<int32_t> types;
        std::initializer_list<float> C;  // in type order
        double fn;                       // expected nitrogen limit
        double from_nh3;                 // share of the nitrogen uptake taken from NH3
    };
    const Case cases[] = {
        {"NH3 and NO3, no preference: all from NO3",
         {10, 4, 5, 7, 8, 9, 3},
         {2, 1, 0.3f, 0.5f, 0.1f, 0.2f, 8},
         0.8 / 0.9,
         0.0},
        {"NO3 absent in value: all from NH3",
         {10, 4, 5, 7, 8, 9, 3},
         {2, 1, 0.3f, 0.0f, 0.1f, 0.2f, 8},
         0.3 / 0.4,
         1.0},
        {"only NH3", {10, 4, 5, 8, 9, 3}, {2, 1, 0.3f, 0.1f, 0.2f, 8}, 0.3 / 0.4, 1.0},
        {"NH3 present at zero: no growth", {10, 4, 5, 8, 9, 3}, {2, 1, 0.0f, 0.1f, 0.2f, 8}, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        algae(c.types, 16);
        light(4320.0f, 3600.0f);
        BLK1.RATEQ(1, 2, 1) = 2e-6f;
        const PointValues C = values(c.C);
        const Out o = call(C, C, 2.0f);
        const Blkcon& con = BLKCON;
        const double A = C(1);
        const double fp = 0.2 / 0.22;
        const double fl = 1.2 / 1.7;  // no extinction: I / (XKL + I)
        const double mu = fl * MU * std::min(c.fn, fp);
        const double rho = 2e-6;
        EXPECT_NEAR(o.dkr[0], mu - rho, 1e-5 * MU);
        auto src = [&](int32_t pos) { return pos > 0 ? double(o.src[pos - 1]) : 0.0; };
        // Nitrogen: what the algae gain (0.08 of their growth less respiration) the others lose.
        const double n_change = src(con.IORGN) + src(con.INH3) + src(con.INO3) + 0.08 * o.dkr[0] * A;
        EXPECT_NEAR(n_change, 0.0, 1e-6 * 0.08 * MU * A);
        EXPECT_NEAR(src(con.INH3), -c.from_nh3 * 0.08 * mu * A, 1e-5 * 0.08 * MU * A);
        EXPECT_FALSE(std::isnan(src(con.INO3)));
        const double p_change = src(con.IORGP) + src(con.IPO4) + 0.012 * o.dkr[0] * A;
        EXPECT_NEAR(p_change, 0.0, 1e-6 * 0.012 * MU * A);
        EXPECT_NEAR(src(con.IDO), (mu * 1.6 - rho * 2.0) * A, 1e-5 * MU * A);
    }
    // Settling: a velocity at the bed face and inside the column, a loss over the column.
    algae({10}, 12);
    BLK1.RATEQ(1, 3, 1) = 1e-5f;
    Out o = call(values({1.0f}), values({0.0f}), 2.0f);
    EXPECT_FLOAT_EQ(o.ws[0], 1e-5f);
    EXPECT_EQ(o.dkr[0], 0.0f);
    algae({10}, 16);
    BLK1.RATEQ(1, 1, 1) = 0.0f;
    BLK1.RATEQ(1, 3, 1) = 1e-5f;
    o = call(values({1.0f}), values({0.0f}), 2.0f);
    EXPECT_FLOAT_EQ(o.dkr[0], -0.5e-5f);
    EXPECT_EQ(o.ws[0], 0.0f);
}

// Coliforms alone: T90 10 hours in the dark, light coefficient COLLIT.
void coliforms(int32_t netyp, float collit, float exttyp) {
    wqsrctest::setup({15}, netyp);
    BLKCON.THCOL.fill(1.0f);
    BLKCON.EXTSOL = 0.0f;
    BLK1.T90DARK(1) = 10.0f;
    BLK1.COLLIT(1) = collit;
    BLK1.EXTTYP(1) = exttyp;
    BLK1.ZDEP = 0.0f;
}

TEST(Coliforms, DecayInTheDarkByTheT90TimeAndFasterInLight) {
    const double dark = 2.3026 / 10.0 / 3600.0;
    // Night: dark decay only, in the column and inside it; none at faces.
    for (int32_t netyp : {16, 21, 11, 12}) {
        coliforms(netyp, 5.0f, 0.5f);
        light(0.0f, 3600.0f);
        const Out o = call(values({100.0f}), values({0.0f}), 2.0f);
        const bool volume = netyp == 16 || netyp == 21;
        EXPECT_NEAR(o.dkr[0], volume ? -dark : 0.0, 1e-6 * dark) << netyp;
    }
    // A T90 of 0.1 hours or less means no dark decay.
    coliforms(16, 0.0f, 0.0f);
    BLK1.T90DARK(1) = 0.1f;
    light(0.0f, 3600.0f);
    EXPECT_EQ(call(values({100.0f}), values({0.0f}), 2.0f).dkr[0], 0.0f);

    // Light: I = SOLARQ / DELT x 3600 / 1000 = 1.8 MJ/m2/h at the surface; the column takes the
    // depth mean of I(z)^0.7, which is I^0.7 without extinction.
    const double I = 1.8, H = 2.0;
    for (float lambda : {0.0f, 0.4f, 3.0f}) {
        coliforms(16, 5.0f, lambda);
        if (lambda == 0.0f) BLK1.EXTTYP(1) = 0.0f;  // and EXTSOL 0: no extinction at all
        light(1800.0f, 3600.0f);
        const Out o = call(values({100.0f}), values({0.0f}), float(H));
        const double Ibar = depth_mean([&](double z) { return std::pow(I * std::exp(-lambda * z), 0.7); }, H);
        EXPECT_NEAR(-o.dkr[0], dark + 2.3026 * Ibar / 5.0 / 3600.0, 1e-5 * dark) << lambda;
    }
    coliforms(21, 5.0f, 0.4f);
    BLK1.ZDEP = 1.0f;
    light(1800.0f, 3600.0f);
    const Out o = call(values({100.0f}), values({0.0f}), float(H));
    EXPECT_NEAR(-o.dkr[0], dark + 2.3026 * std::pow(I * std::exp(-0.4), 0.7) / 5.0 / 3600.0, 1e-5 * dark);

    // Settling R(1): a velocity at the bed face, a loss over the column.
    coliforms(12, 5.0f, 0.4f);
    BLK1.RATEQ(1, 1, 1) = 2e-5f;
    EXPECT_FLOAT_EQ(call(values({100.0f}), values({0.0f}), 2.0f).ws[0], 2e-5f);
    coliforms(16, 0.0f, 0.4f);
    BLK1.RATEQ(1, 1, 1) = 2e-5f;
    light(0.0f, 3600.0f);
    EXPECT_NEAR(call(values({100.0f}), values({0.0f}), 2.0f).dkr[0], -1e-5 - dark, 1e-6 * dark);
}

}  // namespace
