// Whole model runs carrying sand in a closed basin with a uniform current: the concentration
// relaxes towards the Ackers-White capacity (evaluated outside the model) as the trapezoidal
// step predicts, the water gains what the bed loses, a concentration at capacity exchanges
// nothing, and a dry node keeps finite bed values in the results file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/runs/model_run_fixture.hpp"
#include "test_support.hpp"

namespace {

using namespace modelrun;

// The Ackers-White capacity of U = 1 m/s, h = 2 m, n = 0.02, d35 = 0.18 mm, s = 2.65 at
// 20 degrees C, from sandcap_check.py, in ppm.
constexpr double CAPACITY = 299.5523448;
constexpr double H = 2.0;
constexpr double TE = 900.0 * H / 1.0;  // erosion time CLERO h / V, s
constexpr double DT = 900.0;            // steps of a quarter hour
constexpr double RHOB = 0.6 * 1000.0 * 2.65;
constexpr int NODES = 21;  // of the basin of 2 x 2 quadrilaterals

// Node arrays of one sand-layout record: u, v, depth, X3, the concentration, SEDR, ISNDR1,
// ISNDR2 (the count word does not count X3).
enum Array { U, V, DEPTH, X3, CONC, SEDR, ISNDR1, ISNDR2, ARRAYS };

std::vector<std::vector<std::vector<float>>> sand_records(const std::string& bytes) {
    std::vector<std::vector<std::vector<float>>> out;
    std::size_t at = 0;
    auto word = [&](auto& v) {
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
    };
    while (at + 16 <= bytes.size()) {
        float t;
        int32_t count, np, year;
        word(t);
        word(count);
        word(np);
        word(year);
        EXPECT_EQ(count, ARRAYS - 1);
        if (count != ARRAYS - 1 || bytes.size() - at < 4u * ARRAYS * std::size_t(np)) break;
        std::vector<std::vector<float>> r(ARRAYS, std::vector<float>(std::size_t(np)));
        for (auto& a : r)
            for (float& v : a) word(v);
        out.push_back(r);
    }
    EXPECT_EQ(at, bytes.size());
    return out;
}

class SandRun : public ModelRunTest {
protected:
    void SetUp() override {
        ModelRunTest::SetUp();
        write_grid(quad_basin(2, 2, 10.0, 10.0));
    }
    // Ackers-White sand of 0.2 mm (d35 0.18 mm), CLDEP 10, CLERO 900, fall velocity 0.02 m/s
    // and the bed Manning coefficient 0.02 in columns 81-88; a bed of 1 m of sand; five steps
    // from the concentration c0 with its own initial rate; a current of 1 m/s; node 1 dry
    // when asked.
    std::vector<std::vector<std::vector<float>>> run_sand(double c0, bool dry = false) {
        ConstituentFile f;
        f.types = {13};
        f.pass = {-1};
        f.global = {card("SAND2", {"", ".18", ".2", ".4", "1"}),
                    card("SAND", {"", ".2", ".2", "1.", "2.65", "1.", "10.", "900.", ".02", ".02"})};
        ControlDeck d;
        d.ic = {c0};
        d.it = {(CAPACITY - c0) / TE};
        d.is = {1.0};
        d.depth = H;
        d.steps = std::vector<double>(5, DT / 3600.0);
        std::vector<std::string> lines = control_lines(d);
        for (auto l = lines.begin(); l != lines.end(); ++l)
            if (l->rfind("IV", 0) == 0) {
                *l = card("IV", {"0", "1.", "0.", "0.", field(H)});
                if (dry) {
                    // One card per node; node 1 has no water.
                    std::vector<std::string> iv;
                    for (int n = 1; n <= NODES; ++n)
                        iv.push_back(card("IV", {std::to_string(n), "1.", "0.", "0.", n == 1 ? "0." : field(H)}));
                    l = lines.erase(l);
                    lines.insert(l, iv.begin(), iv.end());
                }
                break;
            }
        write_files(constituent_lines(f), lines);
        const Outcome o = run();
        EXPECT_FALSE(o.stopped) << o.status << " " << o.message << "\n" << console.str();
        return sand_records(testsupport::read_file(dir.path() / "w0.brs"));
    }
};

TEST_F(SandRun, ClearWaterRelaxesTowardsTheCapacityAndTheBedSuppliesIt) {
    const auto rec = run_sand(0.0);
    ASSERT_EQ(rec.size(), 5u);
    // Below capacity with T' = T_e: dC/dt = (K - C) / T_e, and the trapezoidal step of dt
    // multiplies K - C by (1 - dt / 2 T_e) / (1 + dt / 2 T_e) = 0.6.
    const double ratio = (1.0 - DT / (2.0 * TE)) / (1.0 + DT / (2.0 * TE));
    double worst_relax = 0.0, worst_mass = 0.0;
    for (std::size_t s = 0; s < rec.size(); ++s) {
        const double want = CAPACITY * (1.0 - std::pow(ratio, double(s + 1)));
        for (std::size_t n = 0; n < rec[s][CONC].size(); ++n) {
            const double C = rec[s][CONC][n];
            worst_relax = std::max(worst_relax, std::fabs(C - want) / CAPACITY);
            EXPECT_NEAR(rec[s][ISNDR2][n], CAPACITY, 3e-4 * CAPACITY) << s << " " << n;
            // The water's gain, kg/m2, against the bed's loss: its lowering times the bed density.
            const double gain = H * C / 1000.0, loss = -double(rec[s][SEDR][n]) * RHOB;
            worst_mass = std::max(worst_mass, std::fabs(gain - loss) / gain);
        }
    }
    EXPECT_LT(worst_relax, 2e-4);
    EXPECT_LT(worst_mass, 2e-4);
    RecordProperty("relaxation_error", std::to_string(worst_relax));
    RecordProperty("water_bed_mass_error", std::to_string(worst_mass));
    // The last step's rate as a thickness per second: the mean of the two exchange rates.
    const double c4 = rec[3][CONC][0], c5 = rec[4][CONC][0];
    const double rate = ((CAPACITY - c4) + (CAPACITY - c5)) / 2.0 * H / TE / (H * 1000.0);
    EXPECT_NEAR(rec[4][ISNDR1][0], rate * H / RHOB, 1e-3 * rate * H / RHOB);
}

TEST_F(SandRun, AtCapacityNothingIsExchanged) {
    const auto rec = run_sand(CAPACITY);
    ASSERT_EQ(rec.size(), 5u);
    for (const auto& r : rec)
        for (std::size_t n = 0; n < r[CONC].size(); ++n) {
            // Against 180 ppm and 0.23 mm of bed in the clear-water run: the float rounding of
            // the capacity alone.
            EXPECT_NEAR(r[CONC][n], CAPACITY, 0.05) << n;
            EXPECT_NEAR(r[SEDR][n], 0.0, 5e-8) << n;
        }
}

TEST_F(SandRun, ADryNodeKeepsFiniteBedValues) {
    const auto rec = run_sand(0.0, true);
    ASSERT_EQ(rec.size(), 5u);
    for (const auto& r : rec) {
        EXPECT_EQ(r[DEPTH][0], 0.0f);
        EXPECT_EQ(r[SEDR][0], 0.0f);
        for (int a : {CONC, SEDR, ISNDR1, ISNDR2})
            for (float v : r[std::size_t(a)]) EXPECT_TRUE(std::isfinite(v)) << a;
        EXPECT_LT(r[SEDR][5], 0.0f);  // a wet node's bed is eroded
    }
}

}  // namespace
