// Whole model runs with cohesive sediment: settling in a closed basin at rest against the
// trapezoidal step, water plus bed mass conserved, erosion under wind waves, the sediment
// layouts of the results and restart files, and two model calls that build the same bed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/runs/model_run_fixture.hpp"
#include "test_support.hpp"

namespace {

using namespace modelrun;

std::vector<double> hours(int n, double h) { return std::vector<double>(std::size_t(n), h); }

constexpr double H = 2.0;                         // depth of the basin, m
constexpr double DRY1 = 100.0 * 2650.0 / 1650.0;  // dry densities of the three layers, kg/m3
constexpr double DRY[3] = {DRY1, 2.0 * DRY1, 3.0 * DRY1};

// The sediment layout's X3 array is not counted in its count word.
constexpr int SEDIMENT_LAYOUT = 1;

// Results arrays of the sediment layout with one constituent and three layers.
enum Array { U, V, DEPTH, X3, SSED, TAUB, TOTAL, LAYER1 };

// The sediment lines: settling law 1 at ws, smooth bed, three layers (bulk 1100, 1200 and
// 1300 kg/m3, critical shears tau1..tau3), top layer 1 mm, mineral 2650, bottom-layer erosion
// constant 5e-5 kg/m2/s, and a WAVED line when wind is given.
std::vector<std::string> sediment_lines(double ws, double taucd, const double tau[3], double wind = 0.0) {
    std::vector<std::string> l = {card("CSS1", {"1", field(ws)}), card("CSS2", {"0.", "0."}),
                                  card("CSS3", {"3", field(taucd), "1000.", "1100.", ".001", "2650.", ".00005"})};
    for (int L = 1; L <= 3; ++L)
        l.push_back(card("CSSL", {std::to_string(L), field(tau[L - 1]), field(1000.0 + 100.0 * L)}));
    if (wind > 0.0) l.push_back(card("WAVED", {"1", field(wind), "1000.", ".02"}));
    return l;
}

class SedimentRun : public ModelRunTest {
protected:
    void SetUp() override {
        ModelRunTest::SetUp();
        write_grid(quad_basin(2, 2, 10.0, 10.0));
    }
};

// Every node of array a holds the same value (to float rounding); returns it.
double uniform(const Record& r, std::size_t a) {
    const auto& v = r.values[a];
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    EXPECT_NEAR(*lo, *hi, 1e-6f * std::max(1.0f, std::fabs(*hi))) << "array " << a << " at " << r.time;
    return v[0];
}

double bed_mass(const Record& r) {
    double m = 0.0;
    for (int L = 0; L < 3; ++L) m += DRY[L] * uniform(r, LAYER1 + std::size_t(L));
    return m;
}

ConstituentFile ssed_file(const std::vector<std::string>& lines) {
    ConstituentFile f;
    f.types = {12};
    f.pass = {-1};
    f.global = lines;
    return f;
}

TEST_F(SedimentRun, SettlingInABasinAtRestFollowsTheTrapezoidalStepAndConservesMass) {
    // Still water: no shear, so the whole settling flux ws C deposits. Over a step dt the
    // column decays by (1 - k dt / 2) / (1 + k dt / 2), k = ws / H, and the bed receives the
    // trapezoid ws dt (C0 + C1) / 2.
    const double ws = 2.0e-5, C0 = 500.0, dt = 3600.0, k = ws / H;
    const double tau[3] = {0.2, 0.4, 0.6};
    ControlDeck d;
    d.ic = {C0};
    d.it = {-k * C0};
    d.bed = {card("CB", {"1", "0"}), card("CBD", {"1", "0", "0."})};
    d.depth = H;
    d.steps = hours(24, 1.0);
    const std::vector<Record> rec = run_ok(ssed_file(sediment_lines(ws, 0.1, tau)), d, SEDIMENT_LAYOUT);
    ASSERT_EQ(rec.size(), 24u);
    const double r = (1.0 - k * dt / 2.0) / (1.0 + k * dt / 2.0);
    const double total0 = C0 * H / 1000.0;  // kg/m2
    double worst_decay = 0.0, worst_mass = 0.0;
    for (std::size_t s = 0; s < rec.size(); ++s) {
        EXPECT_EQ(rec[s].count, 1 + 3 + 5);
        const double C = uniform(rec[s], SSED);
        const double predicted = C0 * std::pow(r, double(s + 1));
        worst_decay = std::max(worst_decay, std::fabs(C / predicted - 1.0));
        const double total = C * H / 1000.0 + bed_mass(rec[s]);
        worst_mass = std::max(worst_mass, std::fabs(total / total0 - 1.0));
        EXPECT_EQ(uniform(rec[s], TAUB), 0.0);
        EXPECT_NEAR(uniform(rec[s], TOTAL),
                    uniform(rec[s], LAYER1) + uniform(rec[s], LAYER1 + 1) + uniform(rec[s], LAYER1 + 2), 1e-9);
    }
    EXPECT_LT(worst_decay, 1e-5);
    EXPECT_LT(worst_mass, 1e-5);
    // 0.58 of the 1 kg/m2 settled: layers 1 and 2 full, the rest in the bottom layer.
    const Record& last = rec.back();
    EXPECT_NEAR(uniform(last, LAYER1), 0.001, 1e-7);
    EXPECT_NEAR(uniform(last, LAYER1 + 1), 0.0005, 1e-7);
    EXPECT_GT(uniform(last, LAYER1 + 2), 0.0);
    RecordProperty("settling_decay_error", figure(worst_decay));
    RecordProperty("water_plus_bed_mass_drift", figure(worst_mass));
    const std::string lst = testsupport::read_file(dir.path() / "wq.out");
    EXPECT_NE(lst.find("BED SHEARS AND BED PROFILE"), std::string::npos);
}

TEST_F(SedimentRun, ErosionUnderWindWavesMovesTheBedIntoTheWater) {
    // Wind of 10 m/s over 1000 m of fetch makes waves that shear the bed of the basin at rest
    // (0.6 N/m2, the cap in 2 m of water); with no critical shear for deposition nothing settles
    // back. An initial deposit of 0.5 kg/m2 fills layers 1 and 2 and part of layer 3: mass
    // erosion takes the upper two, surface erosion the rest, all in the first step.
    const double tau[3] = {0.01, 0.02, 0.04};
    ControlDeck d;
    d.ic = {10.0};
    d.bed = {card("CB", {"1", "0"}), card("CBD", {"1", "0", ".5"})};
    d.depth = H;
    d.steps = hours(6, 1.0);
    std::vector<Record> rec = run_ok(ssed_file(sediment_lines(2.0e-5, 0.0, tau, 10.0)), d, SEDIMENT_LAYOUT);
    ASSERT_EQ(rec.size(), 6u);
    const double total0 = 10.0 * H / 1000.0 + 0.5;
    double worst = 0.0;
    for (std::size_t s = 0; s < rec.size(); ++s) {
        EXPECT_FLOAT_EQ(float(uniform(rec[s], TAUB)), 0.6f);
        EXPECT_EQ(bed_mass(rec[s]), 0.0);
        // The step's source enters the water over that step and the next (the trapezoidal
        // step of a source that starts within it): from then on the water holds the bed.
        if (s >= 1) worst = std::max(worst, std::fabs(uniform(rec[s], SSED) * H / 1000.0 / total0 - 1.0));
    }
    EXPECT_LT(worst, 1e-5);

    // A consolidated layer (critical shear 0.3, rate constant 1e-4 kg/m2/s, 1500 kg/m3, 10 mm)
    // eroding at a steady (0.6 / 0.3 - 1) 1e-4 kg/m2/s, the water's start rate matching it.
    const double E = (0.6 / 0.3 - 1.0) * 1.0e-4;
    d.bed = {card("CB", {"1", "0"}), card("CBD", {"1", "1", "0."}), card("CBL", {"1", ".3", ".0001", "1500.", ".01"})};
    d.it = {E * 1000.0 / H};
    d.files = {"OUTBNRSTw0.rst"};
    rec = run_ok(ssed_file(sediment_lines(2.0e-5, 0.0, tau, 10.0)), d, SEDIMENT_LAYOUT);
    ASSERT_EQ(rec.size(), 6u);
    double prev = 10.0, worst_step = 0.0;
    for (const Record& r : rec) {
        const double C = uniform(r, SSED);
        worst_step = std::max(worst_step, std::fabs((C - prev) * H / 1000.0 / (E * 3600.0) - 1.0));
        prev = C;
    }
    EXPECT_LT(worst_step, 1e-4);
    // The restart file holds the consolidated layer at the end: its loss is the water's gain.
    const std::string rst = testsupport::read_file(dir.path() / "w0.rst");
    auto i4 = [&](std::size_t at) {
        int32_t v;
        std::memcpy(&v, rst.data() + at, 4);
        return v;
    };
    auto r4 = [&](std::size_t at) {
        float v;
        std::memcpy(&v, rst.data() + at, 4);
        return v;
    };
    const int32_t np = i4(4);
    ASSERT_EQ(i4(8), 1);
    std::size_t at = 12 + 8 * std::size_t(np);
    for (int32_t n = 1; n <= np; ++n) at += 4 + 8 * std::size_t(i4(at));
    ASSERT_EQ(i4(at), 1);  // node 1's consolidated layer: thickness, density, shear, rate
    const double thk = r4(at + 4);
    EXPECT_EQ(r4(at + 8), 1500.0f);
    const double lost = (0.01 - thk) * 500.0 * 2650.0 / 1650.0;
    const double gained = (rec.back().values[SSED][0] - 10.0) * H / 1000.0;
    EXPECT_NEAR(gained / lost, 1.0, 1e-5);
    EXPECT_NEAR(lost, 6.0 * E * 3600.0, 1e-5 * lost);
    RecordProperty("erosion_balance_error", figure(std::fabs(gained / lost - 1.0)));
}

TEST_F(SedimentRun, TwoModelCallsInOneProcessBuildTheSameBed) {
    // A consolidated bed, an initial deposit and a day of settling: the second call starts
    // from its own cards, not from the first call's bed.
    const double tau[3] = {0.2, 0.4, 0.6};
    ControlDeck d;
    d.ic = {300.0};
    d.it = {-1.0e-5 * 300.0};
    d.bed = {card("CB", {"1", "0"}), card("CBD", {"1", "2", ".1"}), card("CBL", {"1", ".8", ".0002", "1400.", ".002"}),
             card("CBL", {"2", "1.5", ".0001", "1600.", ".01"})};
    d.depth = H;
    d.steps = hours(24, 1.0);
    d.files = {"OUTBNRSTw0.rst"};
    const std::vector<Record> first = run_ok(ssed_file(sediment_lines(2.0e-5, 0.1, tau)), d, SEDIMENT_LAYOUT);
    const std::string results1 = testsupport::read_file(dir.path() / "w0.brs");
    const std::string restart1 = testsupport::read_file(dir.path() / "w0.rst");
    ASSERT_EQ(first.size(), 24u);
    EXPECT_GT(uniform(first.back(), TOTAL), 0.1 / DRY1);
    const std::vector<Record> second = run_ok(ssed_file(sediment_lines(2.0e-5, 0.1, tau)), d, SEDIMENT_LAYOUT);
    EXPECT_EQ(second.size(), 24u);
    EXPECT_TRUE(testsupport::read_file(dir.path() / "w0.brs") == results1);
    EXPECT_TRUE(testsupport::read_file(dir.path() / "w0.rst") == restart1);
}

}  // namespace
