// Point-level terms of the oxygen, BOD, nitrogen and phosphorus branches of the point-source
// routine, against values computed by hand or with the published formulas outside the model.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "io/channels.hpp"
#include "test_support.hpp"
#include "wqsrc_fixture.hpp"

namespace {

using namespace wqsrctest;

constexpr float DAY = 86400.0f;
// The saturation formula in 8-byte reals: (T, S, P) = (20, 0, 1), (20, 35, 1), (25, 0, 1),
// (25, 0, 0.5), (25, 35, 0.5).
constexpr double CS_20 = 9.119678736240079;
constexpr double CS_20_S35 = 7.416621667949917;
constexpr double CS_25 = 8.28643411996245;
constexpr double CS_25_P05 = 4.012062849489636;
constexpr double CS_25_S35_P05 = 3.287349655987565;

// Relative tolerance of a value the model takes in 4-byte reals.
void expect_rel(double got, double want, double rel, const std::string& what) {
    EXPECT_NEAR(got, want, rel * std::fabs(want) + 1e-30) << what;
}

TEST(Kinetics, BodDecayIsLimitedAtLowOxygenAndNeverTurnsIntoGrowth) {
    // BOD 4 mg/l decaying at 0.3 per day; no reaeration, so the DO source is the BOD's use.
    const float k = 0.3f / DAY;
    struct Case {
        float DO;
        float c;  // decay rate the point gets
    };
    const Case cases[] = {{5.0f, k}, {2.0f, k}, {1.0f, 0.5f * k}, {0.0f, 0.0f}, {-0.5f, 0.0f}};
    for (int32_t netyp : {16, 21}) {  // the whole column, inside the column
        for (const Case& c : cases) {
            setup({2, 3}, netyp);
            BLK1.RATEQ(1, 1, 1) = k;
            const Out o = call(values({4.0f, c.DO}), values({}), 2.0f);
            const std::string what = "NETYP " + std::to_string(netyp) + " DO " + std::to_string(c.DO);
            EXPECT_FLOAT_EQ(o.dkr[0], -c.c) << what;
            EXPECT_FLOAT_EQ(o.src[1], -c.c * 4.0f) << what;
            EXPECT_EQ(o.ws[0], 0.0f) << what;
        }
    }
    // Without a DO constituent nothing limits the decay; at a bed face there is none.
    setup({2}, 16);
    BLK1.RATEQ(1, 1, 1) = k;
    EXPECT_FLOAT_EQ(call(values({4.0f}), values({}), 2.0f).dkr[0], -k);
    setup({2, 3}, 12);
    BLK1.RATEQ(1, 1, 1) = k;
    const Out o = call(values({4.0f, 5.0f}), values({}), 2.0f);
    EXPECT_EQ(o.dkr[0], 0.0f);
    EXPECT_EQ(o.src[1], 0.0f);
}

TEST(Kinetics, ReaerationAndSedimentDemandByPosition) {
    // Option 2, XKLMIN 2 m/day, depth 2.5 m, sediment demand e: a transfer velocity at a surface
    // face, a rate over the depth in a depth-averaged element, the demand at the bed.
    const float H = 2.5f, e = 5e-6f;
    const double K2v = 2.0 / 86400.0, K2r = K2v / H;
    struct Case {
        int32_t netyp;
        double dkr, src;
    };
    const Case cases[] = {
        {1, -K2v, K2v * CS_20},
        {11, -K2v, K2v * CS_20},  // surface faces
        {12, 0.0, -e},
        {2, 0.0, -e},  // bed faces
        {16, -K2r, K2r * CS_20 - e / H},
        {6, -K2r, K2r * CS_20 - e / H},  // the whole column
        {21, 0.0, 0.0},
        {15, 0.0, 0.0},  // inside the column
        {13, 0.0, 0.0},  // a side face
    };
    for (const Case& c : cases) {
        setup({3}, c.netyp);
        BLKCON.XKLMIN = 2.0f;
        BLK1.RATEQ(1, 1, 1) = e;
        const Out o = call(values({6.0f}), values({}), H);
        const std::string what = "NETYP " + std::to_string(c.netyp);
        expect_rel(o.dkr[0], c.dkr, 1e-6, what);
        // The saturation in 4-byte reals is 7e-5 below the formula's value.
        EXPECT_NEAR(o.src[0], c.src, 1e-4 * std::fabs(K2v * CS_20)) << what;
        EXPECT_EQ(o.ws[0], 0.0f) << what;
    }
}

TEST(Kinetics, ReaerationOptions) {
    struct Case {
        int32_t ireaer;
        float wind, u, v;
        double K2;
    };
    // Depth 2 m, XKLMIN 0.5 m/day.
    const Case cases[] = {
        {0, 0.0f, 0.6f, 0.8f, 1.8242550578479515e-05},  // speed 1
        {0, 0.0f, 0.1f, 0.2f, 9.319390142981959e-06},   // speed below 0.5 counts as 0.5
        {1, 2.0f, 0.0f, 0.0f, 2.8935185185185184e-06},  // 0.048 W below XKLMIN
        {1, 5.0f, 0.0f, 0.0f, 7.262731481481483e-06},  {1, 20.0f, 0.0f, 0.0f, 0.00010775462962962961},
        {2, 9.0f, 0.0f, 0.0f, 2.8935185185185184e-06}, {3, 0.0f, 0.0f, 0.0f, 2.8935185185185184e-06},
        {3, 4.0f, 0.0f, 0.0f, 4.532407407407407e-06},
    };
    for (const Case& c : cases) {
        setup({3}, 16);
        BLKCON.IREAER = c.ireaer;
        BLKCON.XKLMIN = 0.5f;
        BLKTIM.WIND(1) = c.wind;
        const Out o = call(values({6.0f}), values({}), 2.0f, 0, c.u, c.v);
        expect_rel(o.dkr[0], -c.K2, 2e-6, "IREAER " + std::to_string(c.ireaer) + " W " + std::to_string(c.wind));
    }
}

TEST(Kinetics, UnknownReaerationOptionStopsWhereReaerationActs) {
    for (int32_t ireaer : {4, -1}) {
        for (int32_t netyp : {1, 16, 12, 21}) {
            setup({3}, netyp);
            BLKCON.IREAER = ireaer;
            const testsupport::Outcome o = testsupport::outcome_of([] { call(values({6.0f}), values({}), 2.0f); });
            const bool acts = netyp == 1 || netyp == 16;
            EXPECT_EQ(o.status, acts ? 1 : -1) << ireaer << " " << netyp;
            if (acts) {
                EXPECT_EQ(o.message, " ireaer does not fit available options ");
            }
        }
    }
}

TEST(Kinetics, SaturationFollowsTemperatureSalinityAndPressure) {
    // The saturation is the ratio of source to rate in a depth-averaged element without
    // sediment demand. Slot 2 holds a salinity, slot 3 a temperature where the case has one.
    struct Case {
        const char* name;
        bool temperature;
        float T, S;
        int32_t metsw;
        float atmpr;
        double cs;
    };
    const Case cases[] = {
        {"fresh at 20 without temperature", false, 0.0f, 0.0f, 0, 0.0f, CS_20},
        {"salinity 0.005 counts as fresh", false, 0.0f, 0.005f, 0, 0.0f, CS_20},
        {"salinity 35", false, 0.0f, 35.0f, 0, 0.0f, CS_20_S35},
        {"25 degrees, 1013.25 hPa", true, 25.0f, 0.0f, 1, 1013.25f, CS_25},
        {"25 degrees, 29.53 inches", true, 25.0f, 0.0f, 0, 29.53f, CS_25},
        {"25 degrees, half an atmosphere", true, 25.0f, 0.0f, 1, 506.625f, CS_25_P05},
        {"25 degrees, salt, half an atmosphere", true, 25.0f, 35.0f, 1, 506.625f, CS_25_S35_P05},
        {"no pressure given counts as one atmosphere", true, 25.0f, 0.0f, 1, 0.0f, CS_25},
        {"a pressure without temperature is not used", false, 0.0f, 0.0f, 1, 506.625f, CS_20},
    };
    for (const Case& c : cases) {
        setup({3, 14, 7}, 16);
        if (c.temperature) BLKCON.ITEMP = 3;
        BLKCON.XKLMIN = 1.0f;
        BLKTIM.METSW = c.metsw;
        BLKTIM.ATMPR(1) = c.atmpr;
        const Out o = call(values({6.0f, c.S, c.T}), values({}), 2.0f);
        expect_rel(o.src[0] / -o.dkr[0], c.cs, 1.5e-4, c.name);
    }
    // The reaeration rate carries its temperature factor: 1.024^5 at 25 degrees.
    setup({3, 14, 7}, 16);
    BLKCON.ITEMP = 3;
    BLKCON.XKLMIN = 1.0f;
    BLKCON.THDOB(4) = 1.024f;
    expect_rel(call(values({6.0f, 0.0f, 25.0f}), values({}), 2.0f).dkr[0], -1.0 / 2.0 / 86400.0 * 1.125899906842624,
               1e-5, "temperature factor of reaeration");
}

TEST(Kinetics, NitrificationIsInhibitedAtLowOxygen) {
    // NH3 2 mg/l oxidised at r, NO2 1 mg/l at r2, XKNIT 0.6, ALPH5 3.43, ALPH6 1.14.
    const float r = 0.2f / DAY, r2 = 0.5f / DAY;
    struct Case {
        float DO;
        double limit;
    };
    for (const Case& c :
         {Case{-1.0f, 0.0}, Case{0.0f, 0.0}, Case{1.0f, 0.4511883639059736}, Case{10.0f, 0.9975212478233336}}) {
        setup({5, 6, 7, 3}, 16);
        BLKCON.XKNIT = 0.6f;
        BLKCON.ALPH5 = 3.43f;
        BLKCON.ALPH6 = 1.14f;
        BLK1.RATEQ(1, 1, 1) = r;
        BLK1.RATEQ(2, 1, 1) = r2;
        const Out o = call(values({2.0f, 1.0f, 0.0f, c.DO}), values({}), 2.0f);
        const double c1 = r * c.limit, c2 = r2 * c.limit;
        const std::string what = "DO " + std::to_string(c.DO);
        expect_rel(o.dkr[0], -c1, 1e-6, what);
        expect_rel(o.dkr[1], -c2, 1e-6, what);
        expect_rel(o.src[1], c1 * 2.0, 1e-6, what);
        expect_rel(o.src[2], c2 * 1.0, 1e-6, what);
        expect_rel(o.src[3], -(c1 * 3.43 * 2.0 + c2 * 1.14 * 1.0), 1e-6, what);
    }
    // Without a DO constituent nothing inhibits.
    setup({5, 6}, 16);
    BLK1.RATEQ(1, 1, 1) = r;
    BLK1.RATEQ(2, 1, 1) = r2;
    const Out o = call(values({2.0f, 1.0f}), values({}), 2.0f);
    EXPECT_FLOAT_EQ(o.dkr[0], -r);
    EXPECT_FLOAT_EQ(o.dkr[1], -r2);
}

TEST(Kinetics, NitrogenPhosphorusAndOxygenTermsByPosition) {
    // ORGN 3, NH3 2, NO2 1, NO3 0.5, ORGP 0.4, PO4 0.2, DO 8, BOD 5 at depth 2.5.
    // Rates (per second or m/s): ORGN hydrolysis h and settling wn, NH3 oxidation a and benthic
    // source qn, NO2 oxidation o, ORGP decay p and settling wp, PO4 benthic source qp and decay
    // x, BOD decay d and settling wb. No inhibition (XKNIT large), no reaeration.
    const float h = 1e-6f, wn = 2e-5f, a = 3e-6f, qn = 4e-7f, o2 = 5e-6f, p = 6e-7f, wp = 7e-5f, qp = 8e-8f, x = 9e-7f,
                d = 1.1e-6f, wb = 1.3e-5f, H = 2.5f;
    const PointValues C = values({3.0f, 2.0f, 1.0f, 0.5f, 0.4f, 0.2f, 8.0f, 5.0f});
    auto set_rates = [&](int32_t netyp) {
        setup({4, 5, 6, 7, 8, 9, 3, 2}, netyp);
        BLKCON.XKNIT = 1000.0f;
        BLKCON.ALPH5 = 3.43f;
        BLKCON.ALPH6 = 1.14f;
        BLK1.RATEQ(1, 1, 1) = h;
        BLK1.RATEQ(1, 2, 1) = wn;
        BLK1.RATEQ(2, 1, 1) = a;
        BLK1.RATEQ(2, 2, 1) = qn;
        BLK1.RATEQ(3, 1, 1) = o2;
        BLK1.RATEQ(5, 1, 1) = p;
        BLK1.RATEQ(5, 2, 1) = wp;
        BLK1.RATEQ(6, 1, 1) = qp;
        BLK1.RATEQ(6, 2, 1) = x;
        BLK1.RATEQ(8, 1, 1) = d;
        BLK1.RATEQ(8, 2, 1) = wb;
    };
    struct Expect {
        int32_t netyp;
        double src[8], dkr[8], ws[8];
    };
    const double oxygen = -(a * 3.43 * 2.0 + o2 * 1.14 * 1.0 + d * 5.0);
    const Expect table[] = {
        // inside the column: the chains and the oxygen use, settling as a velocity
        {21,
         {0, h * 3.0, a * 2.0, o2 * 1.0, 0, p * 0.4, oxygen, 0},
         {-h, -a, -o2, 0, -p, -x, 0, -d},
         {wn, 0, 0, 0, wp, 0, 0, wb}},
        // the whole column: settling becomes a loss over the depth, benthic sources enter over it
        {16,
         {0, h * 3.0 + qn / H, a * 2.0, o2 * 1.0, 0, p * 0.4 + qp / H, oxygen, 0},
         {-h - wn / H, -a, -o2, 0, -p - wp / H, -x, 0, -d - wb / H},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        // a bed face: settling velocities and benthic fluxes only
        {12, {0, qn, 0, 0, 0, qp, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {wn, 0, 0, 0, wp, 0, 0, wb}},
        // a surface face: nothing of these types (no reaeration here)
        {1, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Expect& e : table) {
        set_rates(e.netyp);
        const Out out = call(C, values({}), H);
        for (int k = 0; k < 8; ++k) {
            const std::string what = "NETYP " + std::to_string(e.netyp) + " constituent " + std::to_string(k + 1);
            expect_rel(out.src[k], e.src[k], 1e-6, what + " SRC");
            expect_rel(out.dkr[k], e.dkr[k], 1e-6, what + " DKR");
            expect_rel(out.ws[k], e.ws[k], 1e-6, what + " WS");
        }
    }
    // Inside the column the nitrogen chain moves mass without making or losing any, and the
    // phosphorus chain loses only the PO4 decay.
    set_rates(21);
    const Out in = call(C, values({}), H);
    double n = 0.0, phos = 0.0;
    for (int k = 0; k < 4; ++k) n += in.src[k] + double(in.dkr[k]) * C(k + 1);
    for (int k = 4; k < 6; ++k) phos += in.src[k] + double(in.dkr[k]) * C(k + 1);
    EXPECT_NEAR(n, 0.0, 1e-12);
    EXPECT_NEAR(phos, -x * 0.2, 1e-12);
}

TEST(Kinetics, TemperatureFactorsOnlyWhereThePartAppliesThem) {
    // Slot 5 holds the temperature, 25 degrees: each factor theta^5 where it applies.
    setup({4, 5, 9, 1, 7}, 16);
    BLKCON.ITEMP = 5;
    BLKCON.THNIT(1) = 1.05f;  // ORGN hydrolysis
    BLKCON.THNIT(4) = 1.1f;   // NH3 benthic source
    BLKCON.THPHO(3) = 1.07f;  // PO4 benthic source; its decay has no factor
    BLK1.RATEQ(1, 1, 1) = 1e-6f;
    BLK1.RATEQ(2, 2, 1) = 1e-6f;
    BLK1.RATEQ(3, 1, 1) = 1e-6f;
    BLK1.RATEQ(3, 2, 1) = 1e-6f;
    const Out o = call(values({1.0f, 0.0f, 0.0f, 0.0f, 25.0f}), values({}), 2.0f);
    expect_rel(o.dkr[0], -1e-6 * 1.2762815625000004, 1e-5, "ORGN hydrolysis");
    expect_rel(o.src[1], 1e-6 / 2.0 * 1.6105100000000006 + 1e-6 * 1.2762815625000004, 1e-5, "NH3 sources");
    expect_rel(o.src[2], 1e-6 / 2.0 * 1.4025517307000004, 1e-5, "PO4 benthic source");
    EXPECT_FLOAT_EQ(o.dkr[2], -1e-6f);  // PO4 decay

    // The coupled bed growth of a bed-coupled arbitrary constituent carries none (0.864 per day
    // is 1e-5 per second), whatever the temperature.
    BLKCON.THARBC(1, 1) = 1.2f;
    BLKCON.IBEDQ(4) = 1;
    BLKCON.ICOUPL(1, 2) = 4;
    BLKBED.BEDTHK(1) = 0.5f;
    BLKBED.BEDDIF(1) = 1e-6f;
    BLK1.RATEB(4, 3, 1) = 0.864f;
    const Out b = call(values({1.0f, 0.0f, 0.0f, 3.0f, 25.0f}), values({}), 2.0f, 1);
    EXPECT_FLOAT_EQ(b.dkr[3], 1e-5f - 2e-6f);
    EXPECT_FLOAT_EQ(b.src[3], 3.0f * 2e-6f);
}

}  // namespace
