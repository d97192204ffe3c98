// The heat budget's radiation of a step: day length against the closed form and its symmetry
// between the hemispheres, the polar days, the daily sum of the short wave against the standard
// extraterrestrial formula, the cut of a step at every midnight, and the temperature terms at
// the surface, inside the column and at the bed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkccl.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkmet.hpp"
#include "model/common/blktim.hpp"
#include "model/common/reset.hpp"
#include "model/input/getcard.hpp"
#include "model/processes/radiat.hpp"
#include "model/processes/wqsrc.hpp"
#include "test_support.hpp"
#include "wqsrc_fixture.hpp"

namespace {

using namespace model;

constexpr double PI = 3.14159265358979323846;

// Met values of element type 1 for the whole run: ABSORP, CLOUD, DRYBULB, WETBLB, ATMPR, WIND,
// AE, BE, SOLARRAD, VAPRPRES.
struct Met {
    double v[10] = {0.0, 0.0, 10.0, 8.0, 1013.0, 3.0, 2e-6, 1e-6, -1.0, -1.0};
};

class Radiat : public testsupport::ScratchTest {
protected:
    Radiat() : ScratchTest("radiat") {}

    void SetUp() override {
        ScratchTest::SetUp();
        io::open(ECHO_CHANNEL, "echo.dat");
        io::open(7, "listing.out");
        BLK1.LOUT = 7;
        BLKTIM.LHEAT = 0;
        BLK1.NMAT = 1;
        BLKTIM.METSW = 1;
        BLKCON.ELEVS = 0.0f;
        BLKCON.XLONG = BLKCON.STDMER = -120.0f;
    }
    // A new model call at latitude lat, year, day and hour with constant met values: the time
    // series of the constituent file holds one record.
    void start(double lat, int32_t year, float day, float hour, const Met& met = Met{}) {
        reset_heat_budget();
        io::close(30);
        std::string s = "DATE        1.      0.\r\n               1\r\n        ";
        for (double x : met.v) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%8.6g", x);
            std::string f = buf;
            if (f.find('.') == std::string::npos && f.find('e') == std::string::npos) f = f.substr(1) + ".";
            s += f;
        }
        s += "\r\nENDDATA\r\n";
        testsupport::write_file("series.zqk", s);
        io::open(30, "series.zqk", io::Status::Old);
        BLKTIM.IUZQK = 30;
        BLKTIM.METMODE = 0;
        BLKCON.XLAT = float(lat);
        BLKTIM.IYR = year;
        BLKTIM.DAYOFY = day;
        BLKTIM.HOUR = BLK1.TET = hour;
    }
    // One step of dt hours as the main routine runs it (TET moved on first).
    void step(float dt_hours) {
        BLK1.DELT = dt_hours * 3600.0f;
        BLK1.TET = BLK1.TET + BLK1.DELT / 3600.0f;
        RADIAT();
    }
};

// Day length in hours from the closed form, with the model's declination of the day and its
// degrees-to-radians factor, in 8-byte reals.
double daylength(double lat_deg, double day) {
    const double decl = 0.40928432 * std::cos((172.0 - day) * 0.0172144);
    const double x = -std::tan(lat_deg * 0.01745349) * std::tan(decl);
    return 24.0 / PI * std::acos(std::max(-1.0, std::min(1.0, x)));
}

TEST_F(Radiat, DayLengthIsSymmetricBetweenTheHemispheresAndWholeOrNoneInPolarDayAndNight) {
    start(38.5, 2003, 172.0f, 0.0f);
    step(0.0f);
    EXPECT_NEAR(BLKTIM.DAYLEN, 14.69, 0.005);
    std::printf("[ figure ] day length at 38.5 N on day 172: %.3f h\n", double(BLKTIM.DAYLEN));
    for (double lat : {0.0, 20.0, 38.5, 60.0, 66.0, 72.0, 85.0}) {
        for (float day : {1.0f, 80.0f, 172.0f, 266.0f, 355.0f}) {
            float both = 0.0f;
            for (double sign : {1.0, -1.0}) {
                start(sign * lat, 2003, day, 0.0f);
                step(0.0f);
                // Within a few seconds: near the polar circles the day length is sensitive to
                // the rounding of 4-byte reals.
                EXPECT_NEAR(BLKTIM.DAYLEN, daylength(sign * lat, day), 2e-3) << sign * lat << " " << day;
                EXPECT_FALSE(std::isnan(BLKTIM.SOLARQ(1)) || std::isnan(BLKTIM.ATMLWQ(1))) << sign * lat << " " << day;
                both += BLKTIM.DAYLEN;
            }
            EXPECT_NEAR(both, 24.0f, 2e-4f) << lat << " " << day;
        }
    }
    struct Polar {
        double lat;
        float day;
        float daylen;
    };
    for (const Polar p : {Polar{80.0, 172.0f, 24.0f}, Polar{80.0, 355.0f, 0.0f}, Polar{-80.0, 172.0f, 0.0f},
                          Polar{-80.0, 355.0f, 24.0f}}) {
        start(p.lat, 2003, p.day, 0.0f);
        step(0.0f);
        EXPECT_NEAR(BLKTIM.DAYLEN, p.daylen, 1e-5f) << p.lat << " " << p.day;
        if (p.daylen == 0.0f) {
            EXPECT_EQ(BLKTIM.SOLARQ(1), 0.0f);
        } else {
            EXPECT_GT(BLKTIM.SOLARQ(1), 0.0f);
        }
    }
}

TEST_F(Radiat, HourlyPartsOfADaySumToTheStandardExtraterrestrialDailyShortWave) {
    // Sum over the 24 one-hour parts of a steady step of the extraterrestrial short wave of
    // each part's daylight, against H0 = (24/pi) Isc E0 (cos phi cos d sin ws + ws sin phi sin d),
    // E0 = 1 + 0.033 cos(2 pi n / 365), within 1 % (the distance factors differ by up to 0.2 %,
    // and the equation of time moves the sun's noon off the clock's).
    for (double lat : {0.0, 38.5, -38.5, 60.0, 80.0}) {
        for (float day : {1.0f, 100.0f, 172.0f, 300.0f}) {
            start(lat, 2003, day, 0.0f);
            step(0.0f);
            const SunGeometry& sun = BLKCCL.SUNGEO;
            double sum = 0.0;
            for (int i = 0; i < 24; ++i) {
                const float t1 = float(i), t2 = float(i + 1);
                if (!(t1 < sun.TSS && sun.TSR < t2)) continue;
                const float ub = std::max(t1, sun.TSR) - 12.0f - sun.DLONG + sun.EQT;
                const float ue = std::min(t2, sun.TSS) - 12.0f - sun.DLONG + sun.EQT;
                sum += double(sun.ISC / sun.R2) * sine_altitude_hours(sun.PHI, sun.DECL, ub, ue);
            }
            const double phi = lat * 0.01745349, d = sun.DECL;
            const double ws = std::acos(std::max(-1.0, std::min(1.0, -std::tan(phi) * std::tan(d))));
            const double a = std::cos(phi) * std::cos(d) * std::sin(ws), b = ws * std::sin(phi) * std::sin(d);
            const double H0 = 24.0 / PI * 4870.8 * (1.0 + 0.033 * std::cos(2.0 * PI * day / 365.0)) * (a + b);
            if (H0 == 0.0) {
                EXPECT_EQ(sum, 0.0);
                continue;
            }
            EXPECT_NEAR(sum / H0, 1.0, 0.01) << lat << " " << day;
            // Exactly, with the model's distance factor and its daylight window, which is centred
            // on the clock's noon: the sun's noon lies EQT hours away from it.
            const double shifted = 24.0 / PI * 4870.8 / sun.R2 * (a * std::cos(PI * sun.EQT / 12.0) + b);
            EXPECT_NEAR(sum / shifted, 1.0, 2e-4) << lat << " " << day;
            if (lat == 38.5 && day == 172.0f)
                std::printf(
                    "[ figure ] daily extraterrestrial short wave at 38.5 N, day 172: %.1f (standard %.1f) kJ/m2\n",
                    sum, H0);
        }
    }
}

TEST_F(Radiat, AStepIsCutAtEveryMidnightItPassesAndTheYearWraps) {
    // 50 hours from day 10, 23:00: three midnights; the long wave of constant air over 50 hours.
    start(38.5, 2003, 10.0f, 23.0f);
    step(50.0f);
    EXPECT_EQ(BLKTIM.DAYOFY, 13.0f);
    EXPECT_FLOAT_EQ(BLKTIM.HOUR, 1.0f);
    EXPECT_FLOAT_EQ(BLK1.TET, 1.0f);
    const double lw = 1.8552265e-12 * std::pow(283.0, 6.0);
    EXPECT_NEAR(BLKTIM.ATMLWQ(1) / (50.0 * lw), 1.0, 1e-5);
    EXPECT_GT(BLKTIM.SOLARQ(1), 0.0f);

    // 23:00 to 01:00 over the year end, in a year not divisible by 4 and in one that is.
    struct Case {
        int32_t year;
        float day;
        int32_t year_after;
        float day_after;
    };
    for (const Case c :
         {Case{2003, 365.0f, 2004, 1.0f}, Case{2004, 365.0f, 2004, 366.0f}, Case{2004, 366.0f, 2005, 1.0f}}) {
        start(38.5, c.year, c.day, 23.0f);
        step(2.0f);
        EXPECT_EQ(BLKTIM.IYR, c.year_after) << c.year << " " << c.day;
        EXPECT_EQ(BLKTIM.DAYOFY, c.day_after) << c.year << " " << c.day;
        EXPECT_FLOAT_EQ(BLKTIM.HOUR, 1.0f);
        // The new day's geometry applies after midnight; at night there is no short wave.
        EXPECT_NEAR(BLKTIM.DAYLEN, daylength(38.5, c.day_after), 2e-4);
        EXPECT_EQ(BLKTIM.SOLARQ(1), 0.0f);
        EXPECT_NEAR(BLKTIM.ATMLWQ(1) / (2.0 * lw), 1.0, 1e-5);
    }
}

TEST_F(Radiat, MeasuredShortWaveAndCloudCoverShapeTheEnergyOfThePart) {
    // A measured SOLARRAD of 0 gives no short wave; the long wave grows with the clouds by
    // 1 + 0.17 C^2.
    Met met;
    met.v[8] = 0.0;
    met.v[1] = 1.0;
    start(38.5, 2003, 172.0f, 11.0f, met);
    step(1.0f);
    EXPECT_EQ(BLKTIM.SOLARQ(1), 0.0f);
    EXPECT_NEAR(BLKTIM.ATMLWQ(1) / (1.17 * 1.8552265e-12 * std::pow(283.0, 6.0)), 1.0, 1e-5);
    // A measured rate of 1000 per hour at noon, less the reflection.
    met.v[8] = 1000.0;
    met.v[1] = 0.0;
    start(38.5, 2003, 172.0f, 11.0f, met);
    step(1.0f);
    EXPECT_GT(BLKTIM.SOLARQ(1), 900.0f);
    EXPECT_LT(BLKTIM.SOLARQ(1), 1000.0f);
    // Full cloud cover about halves the computed short wave of a clear sky (cloud factor 0.5,
    // reflectivity class 11).
    start(38.5, 2003, 172.0f, 11.0f);
    step(1.0f);
    const float clear = BLKTIM.SOLARQ(1);
    met.v[8] = -1.0;
    met.v[1] = 1.0;
    start(38.5, 2003, 172.0f, 11.0f, met);
    step(1.0f);
    EXPECT_NEAR(BLKTIM.SOLARQ(1) / clear, 0.5, 0.02);
}

// ---- Temperature terms of the point-source routine ----

// Surface loss (back radiation + evaporation - conduction) per hour at water temperature Tw,
// metric, from the constants of the heat budget, in 8-byte reals.
double surface_loss(double Tw, double ea) {
    const double es = 8.8534 * std::exp(0.054 * Tw) - 2.8345;
    const double Qb = 1.979964e-7 * std::pow(Tw + 273.0, 4.0);
    const double WF = 2e-6 + 1e-6 * 3.0;
    const double L = 2400.0 - 0.9 * Tw;
    const double E = (es - ea) * 998.0 * WF * L;
    const double Hc = (10.0 - Tw) * 998.0 * WF * L * 0.6096;
    return Qb + E - Hc;
}

class Tempsrc : public ::testing::Test {
protected:
    testsupport::ScratchDir dir{"tempsrc"};
    double ea = 0.0;
    void SetUp() override {
        dir.enter();
        BLK1.DELT = 3600.0f;
        BLKCON.EXTSOL = 0.5f;
        BLKTIM.LHEAT = 0;
        ea = 8.8534 * std::exp(0.054 * 8.0) - 2.8345 - 1013.0 * 0.0006606 * 2.0 * (1.0 + 8.0 / 872.78);
    }
    // Constituents of the given types on element 1 of type code netyp, temperature first, and
    // the met values and energies of element type 1.
    void setup(std::initializer_list<int32_t> types, int32_t netyp) {
        wqsrctest::setup(types, netyp);
        BLKCON.ITEMP = 1;
        Blktim& T = BLKTIM;
        T.METSW = 1;
        T.DRYBULB(1) = 10.0f;
        T.WETBLB(1) = 8.0f;
        T.ATMPR(1) = 1013.0f;
        T.WIND(1) = 3.0f;
        T.AE(1) = 2e-6f;
        T.BE(1) = 1e-6f;
        T.VAPRPRES(1) = -1.0f;
        T.SOLARQ(1) = 500.0f;
        T.ATMLWQ(1) = 990.0f;
    }
    void TearDown() override { io::close_all(); }
    // TEMPSRC at a point at T over a bed at TB (bed exchange 0.3 over 1.5 m; none when !bed).
    wqsrctest::Out at(int32_t netyp, float T, float TB, float H, int32_t mode = 0, bool bed = true) {
        setup({11}, netyp);
        BLK1.RATEB(1, 1, 1) = 0.3f;
        BLK1.RATEB(1, 2, 1) = bed ? 1.5f : 0.0f;
        return wqsrctest::call(wqsrctest::values({T}), wqsrctest::values({TB}), H, mode);
    }
};

TEST_F(Tempsrc, SurfaceColumnInteriorAndBedTermsFollowTheHeatBudget) {
    const double T = 20.0, H = 2.0, dt = 3600.0;
    const double dQ = surface_loss(T, ea) - surface_loss(T + 0.5, ea);  // per hour
    const double rel = 2e-4;

    // Whole column: the net exchange over the step linearised about T; over a bed the exchange
    // RATEB(1) / H with the bed temperature 12 besides.
    wqsrctest::Out o = at(16, 20.0f, 12.0f, 2.0f, 0, false);
    const double K = dt * H * 998.0 * 4.1865;
    const double Qn = 500.0 + 990.0 - surface_loss(T, ea);
    EXPECT_NEAR(o.dkr[0], 2.0 * dQ / K, rel * std::fabs(2.0 * dQ / K));
    EXPECT_NEAR(o.src[0] + o.dkr[0] * T, Qn / K, rel * std::fabs(Qn / K));
    const wqsrctest::Out bed = at(16, 20.0f, 12.0f, 2.0f);
    EXPECT_FLOAT_EQ(bed.dkr[0] - o.dkr[0], -0.15f);
    EXPECT_FLOAT_EQ(bed.src[0] - o.src[0], 12.0f * 0.15f);

    // Surface face: a fifth of the short wave, per unit area.
    o = at(11, 20.0f, 12.0f, 2.0f);
    const double K1 = dt * 4178.127;
    EXPECT_NEAR(o.dkr[0], 2.0 * dQ / K1, rel * std::fabs(2.0 * dQ / K1));
    EXPECT_NEAR(o.src[0] + o.dkr[0] * T, (0.2 * 500.0 + 990.0 - surface_loss(T, ea)) / K1, 1e-3 * std::fabs(Qn / K1));

    // Inside the column at 0.5 m: the short wave absorbed there; without extinction the share
    // per metre is 1/H, and a tiny extinction gives nearly the same.
    BLK1.ZDEP = 0.5f;
    struct Case {
        float extsol;
        double per_metre;
    };
    for (const Case c :
         {Case{0.5f, 0.5 / (1.0 - std::exp(-1.0)) * std::exp(-0.25)}, Case{0.0f, 1.0 / H}, Case{1e-7f, 1.0 / H}}) {
        BLKCON.EXTSOL = c.extsol;
        o = at(21, 20.0f, 12.0f, 2.0f);
        const double want = (c.per_metre + std::exp(-1.5)) * 0.6 * 500.0 / (dt * 4178.127);
        EXPECT_NEAR(o.src[0], want, 1e-5 * want) << c.extsol;
        EXPECT_EQ(o.dkr[0], 0.0f);
    }
    // With algae their self-shading; a negative algae value gives no NaN.
    BLKCON.EXTSOL = 0.5f;
    setup({11, 10}, 21);
    BLKCON.EXTALG(1) = 0.3f;
    BLKCON.EXTALG(2) = 0.01f;
    BLKCON.EXTALG(3) = 0.05f;
    BLKCON.ALPH0 = 1.0f;
    o = wqsrctest::call(wqsrctest::values({20.0f, -1.0f}), wqsrctest::values({20.0f, 0.0f}), 2.0f);
    EXPECT_TRUE(std::isfinite(o.src[0]));

    // Bed face: the exchange RATEB(1) / RATEB(2) with the bed; bed mode only when bed-coupled.
    o = at(12, 20.0f, 12.0f, 2.0f);
    EXPECT_FLOAT_EQ(o.src[0], 12.0f * 0.2f);
    EXPECT_FLOAT_EQ(o.dkr[0], -0.2f);
    o = at(16, 20.0f, 12.0f, 2.0f, 1);
    EXPECT_EQ(o.src[0], 0.0f);
    EXPECT_EQ(o.dkr[0], 0.0f);
    setup({11}, 16);
    BLKCON.IBEDQ(1) = 1;
    BLK1.RATEB(1, 1, 1) = 0.3f;
    BLK1.RATEB(1, 2, 1) = 1.5f;
    o = wqsrctest::call(wqsrctest::values({20.0f}), wqsrctest::values({12.0f}), 2.0f, 1);
    EXPECT_FLOAT_EQ(o.src[0], 20.0f * 0.2f);
    EXPECT_FLOAT_EQ(o.dkr[0], -0.2f);

    // A steady step has no temperature terms at all.
    BLK1.DELT = 0.0f;
    for (int32_t netyp : {11, 12, 16, 21}) {
        o = at(netyp, 20.0f, 12.0f, 2.0f);
        EXPECT_EQ(o.src[0], 0.0f) << netyp;
        EXPECT_EQ(o.dkr[0], 0.0f) << netyp;
    }
}

TEST_F(Tempsrc, AWholeHundredHasOnlyTheExchangeWithTheBed) {
    // Material 100 reads type 0, which has no met values: no surface exchange and no short wave,
    // but the whole column and the bed face still exchange with the bed, as type 1 does.
    struct Case {
        int32_t netyp;
        float src, dkr;
    };
    for (const Case c : {Case{16, 12.0f * 0.15f, -0.15f}, Case{6, 12.0f * 0.15f, -0.15f}, Case{12, 12.0f * 0.2f, -0.2f},
                         Case{11, 0.0f, 0.0f}, Case{21, 0.0f, 0.0f}}) {
        setup({11}, c.netyp);
        BLKNOD.IMAT(1) = 100;
        BLK1.RATEB(1, 1, 0) = 0.3f;
        BLK1.RATEB(1, 2, 0) = 1.5f;
        BLK1.ZDEP = 0.5f;
        const wqsrctest::Out o = wqsrctest::call(wqsrctest::values({20.0f}), wqsrctest::values({12.0f}), 2.0f);
        EXPECT_FLOAT_EQ(o.src[0], c.src) << c.netyp;
        EXPECT_FLOAT_EQ(o.dkr[0], c.dkr) << c.netyp;
    }
}

TEST_F(Tempsrc, EnglishUnitsGiveTheRatesOfTheSameStateInMetricUnits) {
    // The same water and air in English units (degrees F, inches of mercury, BTU/ft2, a wind
    // function in ft/h per inch of mercury) give the same rates in degrees C per second (and
    // metres) within the few per cent by which the two sets of constants differ.
    for (int32_t netyp : {16, 11, 21}) {
        BLK1.ZDEP = 0.5f;
        const wqsrctest::Out metric = at(netyp, 20.0f, 12.0f, 2.0f, 0, false);
        Blktim& T = BLKTIM;
        T.METSW = 0;
        T.DRYBULB(1) = 50.0f;
        T.WETBLB(1) = 46.4f;
        T.ATMPR(1) = 1013.0f / 33.864f;
        const float wf = 3.2808f * 33.864f;
        T.AE(1) = 2e-6f * wf;
        T.BE(1) = 1e-6f * wf;
        T.SOLARQ(1) = 500.0f / 11.357f;
        T.ATMLWQ(1) = 990.0f / 11.357f;
        BLK1.RATEB(1, 2, 1) = 0.0f;
        const wqsrctest::Out english = wqsrctest::call(wqsrctest::values({20.0f}), wqsrctest::values({12.0f}), 2.0f);
        const double net_m = metric.src[0] + metric.dkr[0] * 20.0, net_e = english.src[0] + english.dkr[0] * 20.0;
        if (netyp == 21) {
            // Only the short wave absorbed at the point (the English densities and heats are
            // rounded to 0.2 %).
            EXPECT_NEAR(net_e / net_m, 1.0, 0.003);
            continue;
        }
        // The net exchange is a small difference of large terms: compared with the back
        // radiation, 1459 kJ/m2 over the hour.
        const double K = netyp == 16 ? 3600.0 * 2.0 * 4178.127 : 3600.0 * 4178.127;
        EXPECT_NEAR(net_e - net_m, 0.0, 0.03 * 1459.0 / K) << netyp;
        EXPECT_NEAR(english.dkr[0] / metric.dkr[0], 1.0, 0.05) << netyp;
    }
}

TEST_F(Tempsrc, TheDiagnosticLineIsWrittenOncePerElementTypeAndStep) {
    io::open(70, "heat.out");
    BLKTIM.LHEAT = 70;
    BLKTIM.DAYOFY = 172.0f;
    BLK1.TET = 12.5f;
    BLKMET.IHBPRT(1) = 0;
    at(16, 20.0f, 12.0f, 2.0f);
    at(16, 21.0f, 12.0f, 2.0f);
    io::close(70);
    const std::string text = testsupport::read_file("heat.out");
    EXPECT_EQ(text.find("\r\n"), text.size() - 2) << text;
    EXPECT_EQ(text.substr(0, 16), " 172. 12.50    1") << text;
    EXPECT_EQ(text.size(), 5u + 6 + 5 + 36 + 24 + 2);
    // SOLARQ and ATMLWQ per hour, then -Qb at the point's temperature.
    EXPECT_EQ(text.substr(16, 24), "       500.0       990.0");
    char qb[16];
    std::snprintf(qb, sizeof qb, "%12.1f", -1.979964e-7 * std::pow(293.0, 4.0));
    EXPECT_EQ(text.substr(40, 12), qb);
    EXPECT_EQ(BLKMET.IHBPRT(1), 1);
}

}  // namespace
