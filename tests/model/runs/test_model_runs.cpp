// Whole model runs of reacting and bed-coupled constituents in a closed uniform basin, checked
// against conservation laws, analytic solutions and the saturation formula evaluated outside
// the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/common/blktim.hpp"
#include "model/runs/model_run_fixture.hpp"

namespace {

using namespace modelrun;

// The saturation formula evaluated in 8-byte reals outside the model, at 20 degrees and one
// atmosphere: fresh water and salinity 35.
constexpr double CS_FRESH_20 = 9.11967873624008;
constexpr double CS_SALT35_20 = 7.416621667949916;

constexpr double DAY = 86400.0;

std::vector<double> hours(int n, double h) { return std::vector<double>(std::size_t(n), h); }

class ProcessRun : public ModelRunTest {
protected:
    // 2 x 2 quadrilaterals of 10 m, bed at -2 m, depth 2 m everywhere.
    void SetUp() override {
        ModelRunTest::SetUp();
        write_grid(quad_basin(2, 2, 10.0, 10.0));
    }
};

// Every node of array a holds the same value (to float rounding); returns it.
float uniform(const Record& r, std::size_t a) {
    const auto& v = r.values[a];
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    EXPECT_NEAR(*lo, *hi, 1e-5f * std::max(1.0f, std::fabs(*hi))) << "array " << a << " at " << r.time;
    return v[0];
}

TEST_F(ProcessRun, BedExchangeConservesWaterAndBedMassAndRelaxesAtTheExchangeRate) {
    // One bed-coupled tracer: BEDDIF 1e-6 m/s over a bed 0.5 m thick under 2 m of water. The
    // water loses BEDDIF/H (C - CB), the bed gains BEDDIF/BEDTHK (C - CB): H C + BEDTHK CB stays
    // 20 and C - CB decays at BEDDIF (1/H + 1/BEDTHK) = 2.5e-6 per second.
    const double H = 2.0, thk = 0.5, dif = 1e-6, C0 = 10.0;
    ConstituentFile f;
    f.types = {1};
    f.pass = {-1};
    f.bedm = {1};
    f.global = {card("ARBCON1A", {"bed1", "0"}), card("ARBCON1B", {"1.", "1."})};
    f.element = {card("ARBCON1", {"0.", "0."}), card("BEDDIF", {"1.e-6"}), card("BEDTHK", {".5"})};
    ControlDeck d;
    d.ic = {C0};
    d.it = {dif / H * (0.0 - C0)};
    d.icb = {0.0};
    d.steps = hours(240, 1.0);
    d.save_bed = true;
    const std::vector<Record> rec = run_ok(f, d);
    ASSERT_EQ(rec.size(), 240u);
    const double lambda = dif * (1.0 / H + 1.0 / thk);
    double worst_mass = 0.0, worst_decay = 0.0;
    for (std::size_t s = 0; s < rec.size(); ++s) {
        ASSERT_EQ(rec[s].count, 2);
        const double C = uniform(rec[s], 0), CB = uniform(rec[s], 1);
        const double t = 3600.0 * double(s + 1);
        worst_mass = std::max(worst_mass, std::fabs(H * C + thk * CB - H * C0) / (H * C0));
        worst_decay = std::max(worst_decay, std::fabs((C - CB) / (C0 * std::exp(-lambda * t)) - 1.0));
    }
    // The bed moves with the start-of-step bed value (explicit) while the water is implicit:
    // the mass drifts by at most half a step's exchange, the decay differs by O(lambda dt).
    EXPECT_LT(worst_mass, 1e-3);
    EXPECT_LT(worst_decay, 1e-2);
    // The rate of the decay over the run, from its logarithm.
    const double d_end = rec.back().values[0][0] - rec.back().values[1][0];
    const double rate = std::log(C0 / d_end) / (240 * 3600.0);
    EXPECT_NEAR(rate / lambda, 1.0, 5e-3);
    RecordProperty("decay_rate_ratio", figure(rate / lambda, 5));
    // After 240 hours the exchange has gone most of the way to the common value 20 / 2.5 = 8.
    EXPECT_NEAR(rec.back().values[0][0], 8.0 + 2.0 * std::exp(-lambda * 240 * 3600.0), 0.05);
    RecordProperty("mass_drift", figure(worst_mass));
    RecordProperty("decay_error", figure(worst_decay));
}

TEST_F(ProcessRun, SteadyOxygenReachesSaturationWithoutAndWithSalt) {
    struct Case {
        std::vector<int32_t> types, pass;
        std::vector<double> ic;
        double cs;
    };
    for (const Case& c : {Case{{3}, {-1}, {5.0}, CS_FRESH_20}, Case{{3, 14}, {-1, 0}, {5.0, 35.0}, CS_SALT35_20}}) {
        ConstituentFile f;
        f.types = c.types;
        f.pass = c.pass;
        f.global = {card("REAER", {"2", "2."})};
        f.element = {card("DO", {"0."})};
        ControlDeck d;
        d.nqal = int32_t(c.types.size());
        d.ic = c.ic;
        d.nitn = 5;
        const std::vector<Record> rec = run_ok(f, d);
        ASSERT_EQ(rec.size(), 1u);
        // The model takes the formula in 4-byte reals, where ln Cs0 is the small difference of
        // terms near 800: it loses about 7e-5 of the value (9.11905 against 9.11968).
        for (float v : rec[0].values[0]) EXPECT_NEAR(v, c.cs, 1e-3) << c.types.size();
        RecordProperty("saturation_" + std::to_string(c.types.size()), figure(rec[0].values[0][0], 8));
    }
}

// The saturation formula at T degrees and one atmosphere, fresh water, in 8-byte reals.
double saturation(double T) {
    const double Tk = 273.0 + T;
    return std::exp(-139.3441 + 157570.1 / Tk - 66423080.0 / (Tk * Tk) + 1.2438e10 / (Tk * Tk * Tk) -
                    8.621949e11 / (Tk * Tk * Tk * Tk));
}

TEST_F(ProcessRun, SteadyOxygenTakesTheSaturationOfTheTemperatureOfTheVelocityCard) {
    // The "IV" card carries a temperature (with a slight current, so that the model adds it as
    // a constituent): the reaeration runs at that temperature. Without a DO-BOD line its
    // coefficient is 1; with one, the rate changes but not the steady value.
    // The met values of an earlier model call of the process are kept (no rule resets them);
    // these runs read no met data, so the element type starts from the process's zero pressure,
    // which the saturation takes as one atmosphere.
    model::BLKTIM.ATMPR.fill(0.0f);
    for (const double T : {11.0, 27.5}) {
        std::vector<float> first;
        for (const bool dobod : {false, true}) {
            SCOPED_TRACE(testing::Message() << T << (dobod ? " with DO-BOD" : " without DO-BOD"));
            ConstituentFile f;
            f.types = {3};
            f.pass = {-1};
            f.global = {card("REAER", {"2", "2."})};
            if (dobod) f.global.push_back(card("DO-BOD", {"", "1.047", "1.02", "1.065", "1.024"}));
            f.element = {card("DO", {"0."})};
            ControlDeck d;
            d.ic = {5.0};
            d.nitn = 5;
            std::vector<std::string> c = control_lines(d);
            for (std::string& l : c)
                if (l.rfind("IV", 0) == 0) l = card("IV", {"0", ".01", "0.", "0.", field(d.depth), "0.", field(T)});
            write_files(constituent_lines(f), c);
            const Outcome o = run();
            ASSERT_FALSE(o.stopped) << o.status << " " << o.message << "\n" << console.str().substr(0, 2000);
            const std::vector<Record> rec = results();
            ASSERT_EQ(rec.size(), 1u);
            ASSERT_EQ(rec[0].count, 2);  // DO and the temperature of the velocity card
            EXPECT_EQ(uniform(rec[0], 1), float(T));
            const float v = uniform(rec[0], 0);
            EXPECT_NEAR(v, saturation(T), 1e-3);
            if (first.empty()) first = rec[0].values[0];
            else
                for (std::size_t n = 0; n < first.size(); ++n) EXPECT_NEAR(rec[0].values[0][n], first[n], 1e-5) << n;
            RecordProperty("saturation_" + figure(T) + (dobod ? "_dobod" : ""), figure(v, 8));
        }
    }
}

TEST_F(ProcessRun, OxygenDeficitFollowsStreeterPhelps) {
    // BOD decays at k = 0.3 per day, reaeration K2 = XKLMIN / H = 0.5 per day. With the
    // deficit D = Cs - DO: D(t) = k L0 / (K2 - k) (e^-kt - e^-K2t) + D0 e^-K2t.
    const double k = 0.3 / DAY, K2 = 1.0 / 2.0 / DAY, L0 = 10.0, DO0 = 8.0, D0 = CS_FRESH_20 - DO0;
    ConstituentFile f;
    f.types = {2, 3};
    f.pass = {-1, -2};
    f.global = {card("REAER", {"2", "1."})};
    f.element = {card("BOD", {".3", "0."}), card("DO", {"0."})};
    ControlDeck d;
    d.nqal = 2;
    d.ic = {L0, DO0};
    d.it = {-k * L0, K2 * D0 - k * L0};
    d.steps = hours(72, 1.0);
    const std::vector<Record> rec = run_ok(f, d);
    ASSERT_EQ(rec.size(), 72u);
    double worst = 0.0;
    for (std::size_t s = 0; s < rec.size(); ++s) {
        const double t = 3600.0 * double(s + 1);
        const double L = uniform(rec[s], 0), DO = uniform(rec[s], 1);
        EXPECT_NEAR(L, L0 * std::exp(-k * t), 1e-3 * L0) << t;
        const double want = k * L0 / (K2 - k) * (std::exp(-k * t) - std::exp(-K2 * t)) + D0 * std::exp(-K2 * t);
        worst = std::max(worst, std::fabs((CS_FRESH_20 - DO) / want - 1.0));
    }
    EXPECT_LT(worst, 0.005);
    RecordProperty("deficit_error", figure(worst));
}

TEST_F(ProcessRun, NitrogenAndPhosphorusChainsConserveTheirTotals) {
    // ORGN -> NH3 -> NO2 -> NO3 with oxygen-limited nitrification, and ORGP -> PO4, without
    // settling, benthic sources or PO4 decay.
    ConstituentFile f;
    f.types = {4, 5, 6, 7, 3, 8, 9};
    f.pass = {-1, -2, -3, -4, -5, -6, -7};
    f.global = {card("NITRO", {"", "3.43", "1.14", "1.", "1.", "1.", "1.", "1.", ".6"}), card("REAER", {"2", "1."})};
    f.element = {card("ORG-N", {".2", "0."}), card("NH3", {".3", "0."}), card("NO2", {".5"}),
                 card("NO3", {"0."}),         card("DO", {"0."}),        card("ORG-P", {".1", "0."}),
                 card("PO4", {"0.", "0."})};
    ControlDeck d;
    d.nqal = 7;
    d.ic = {4.0, 1.0, 0.2, 0.5, 8.0, 0.3, 0.05};
    d.steps = hours(120, 1.0);
    const std::vector<Record> rec = run_ok(f, d);
    ASSERT_EQ(rec.size(), 120u);
    double worst_n = 0.0, worst_p = 0.0;
    for (const Record& r : rec) {
        const double n = double(uniform(r, 0)) + uniform(r, 1) + uniform(r, 2) + uniform(r, 3);
        const double p = double(uniform(r, 5)) + uniform(r, 6);
        worst_n = std::max(worst_n, std::fabs(n / 5.7 - 1.0));
        worst_p = std::max(worst_p, std::fabs(p / 0.35 - 1.0));
    }
    EXPECT_LT(worst_n, 1e-5);
    EXPECT_LT(worst_p, 1e-5);
    // The chains did move: organic nitrogen largely gone, nitrate up fourfold, organic phosphorus down by 40 %.
    EXPECT_LT(rec.back().values[0][0], 1.5f);
    EXPECT_GT(rec.back().values[3][0], 1.5f);
    EXPECT_LT(rec.back().values[5][0], 0.2f);
    // Nitrification used oxygen: below its start although reaeration works towards 9.12.
    EXPECT_LT(rec.back().values[4][0], 8.0f);
    RecordProperty("nitrogen_drift", figure(worst_n));
    RecordProperty("phosphorus_drift", figure(worst_p));
}

TEST_F(ProcessRun, ElementTypesAbove100ReadTheRatesOfTheirTypeModulo100) {
    // Element 2 has material 101 (a DF card for it makes NMAT 101): the constituent file is read
    // and both elements decay BOD at the rate of type 1.
    write_grid([] {
        Mesh m = quad_basin(2, 1, 10.0, 10.0);
        m.elements[1].imat = 101;
        return m;
    }());
    const double k = 0.3 / DAY, L0 = 10.0;
    ConstituentFile f;
    f.types = {2};
    f.pass = {-1};
    f.element = {card("BOD", {".3", "0."})};
    ControlDeck d;
    d.materials = {1, 101};
    d.ic = {L0};
    d.it = {-k * L0};
    d.steps = hours(24, 1.0);
    const std::vector<Record> rec = run_ok(f, d);
    ASSERT_EQ(rec.size(), 24u);
    for (float v : rec.back().values[0]) EXPECT_NEAR(v, L0 * std::exp(-0.3), 1e-3);
}

}  // namespace
