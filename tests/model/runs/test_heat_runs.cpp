// Whole model runs with the heat budget in a closed uniform basin: night cooling against a hand
// computation from the heat-budget constants and its approach to the equilibrium temperature,
// two model calls each with their own met data and site, coliform decay by its T90 time, and
// nitrogen conserved while algae grow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/common/blktim.hpp"
#include "model/runs/model_run_fixture.hpp"

namespace {

using namespace modelrun;

// The met series of the constituent file: one record for element type 1 that holds for the
// whole run (ABSORP, CLOUD, DRYBULB, WETBLB, ATMPR, WIND, AE, BE, SOLARRAD, VAPRPRES).
struct Air {
    double cloud = 0.5, drybulb = 15.0, wetblb = 12.0, atmpr = 1013.0, wind = 3.0, ae = 2e-6, be = 1e-6;
    double solarrad = 0.0, vaprpres = 12.0;
};
std::vector<std::string> met_series(const Air& a) {
    return {card("DATE", {"1.", "0."}), card("", {"1"}),
            card("", {"0.", field(a.cloud), field(a.drybulb), field(a.wetblb), field(a.atmpr), field(a.wind),
                      field(a.ae), field(a.be), field(a.solarrad), field(a.vaprpres)}),
            "ENDDATA"};
}

// Net heat gain of the water per hour (kJ/m2) at temperature T (degrees C) under the air a,
// without short wave: long wave in, conduction, less back radiation and evaporation; from the
// heat-budget constants in 8-byte reals.
double net_gain(double T, const Air& a) {
    const double lw = (1.0 + 0.17 * a.cloud * a.cloud) * 1.8552265e-12 * std::pow(a.drybulb + 273.0, 6.0);
    const double es = 8.8534 * std::exp(0.054 * T) - 2.8345;
    const double Qb = 1.979964e-7 * std::pow(T + 273.0, 4.0);
    const double WF = a.ae + a.be * a.wind;
    const double L = 2400.0 - 0.9 * T;
    const double E = (es - a.vaprpres) * 998.0 * WF * L;
    const double Hc = (a.drybulb - T) * 998.0 * WF * L * 0.6096;
    return lw + Hc - Qb - E;
}
// Rate of temperature change (degrees per second) of a column of depth H.
double rate(double T, const Air& a, double H) { return net_gain(T, a) / (3600.0 * H * 998.0 * 4.1865); }

// The temperature where the net gain is 0.
double equilibrium(const Air& a) {
    double lo = -20.0, hi = 40.0;
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        (net_gain(mid, a) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

class HeatRun : public ModelRunTest {
protected:
    void SetUp() override {
        ModelRunTest::SetUp();
        write_grid(quad_basin(2, 2, 10.0, 10.0));
    }
    // A solved temperature under constant air, starting at T0 with its rate at the start; the
    // air from the time series of the constituent file, or from the met file when given.
    std::vector<Record> cooling(const Air& a, double T0, double H, const std::vector<double>& steps, double lat = 38.5,
                                const std::vector<std::string>& met_file = {}) {
        ConstituentFile f;
        f.types = {11};
        f.pass = {1};
        f.conv = 1e-6f;
        f.latitude = lat;
        ControlDeck d;
        if (met_file.empty()) {
            f.met = met_series(a);
        } else {
            testsupport::write_file(dir.path() / "air.met", testsupport::crlf_text(met_file));
            d.files = {"METFIL  air.met"};
        }
        d.day = 172;
        d.nitn = 6;
        d.ic = {T0};
        d.it = {rate(T0, a, H)};
        d.depth = H;
        d.steps = steps;
        return run_ok(f, d);
    }
};

TEST_F(HeatRun, NightCoolingMatchesTheHandComputationAndApproachesTheEquilibriumTemperature) {
    // Water at 20 degrees under air of 15 degrees, no short wave; 2 m deep, one hour.
    const Air a;
    const double T0 = 20.0, H = 2.0, dt = 3600.0;
    std::vector<Record> rec = cooling(a, T0, H, {1.0});
    ASSERT_EQ(rec.size(), 1u);
    // The step's change by the trapezoidal rule, with the rate at the end of the step.
    double T1 = T0;
    for (int i = 0; i < 50; ++i) T1 = T0 + dt / 2.0 * (rate(T0, a, H) + rate(T1, a, H));
    const double model = rec[0].values[0][0];
    EXPECT_NEAR(model - T0, T1 - T0, 0.002 * std::fabs(T1 - T0));
    std::printf("[ figure ] first hour of night cooling: %s degrees (hand %s)\n", figure(model - T0, 5).c_str(),
                figure(T1 - T0, 5).c_str());

    // 0.5 m deep for 30 days in 12-hour steps: the temperature falls steadily to where the
    // gains and losses balance.
    const double Te = equilibrium(a);
    rec = cooling(a, T0, 0.5, std::vector<double>(60, 12.0));
    ASSERT_EQ(rec.size(), 60u);
    double before = T0;
    for (const Record& r : rec) {
        const double T = r.values[0][0];
        EXPECT_LE(T, before + 1e-6) << r.time;
        EXPECT_GE(T, Te - 1e-3) << r.time;
        before = T;
    }
    EXPECT_NEAR(rec.back().values[0][0], Te, 0.01);
    std::printf("[ figure ] after 30 days: %s degrees, equilibrium %s\n", figure(rec.back().values[0][0], 5).c_str(),
                figure(Te, 5).c_str());
}

TEST_F(HeatRun, TwoModelCallsEachReadTheirOwnMetDataAndSite) {
    // A first call under air of 15 degrees at 38.5 N, a second under 30 degrees at 38.5 S, and
    // the first again: each call reads its own series and takes its own site.
    Air cold, warm;
    warm.drybulb = 30.0;
    warm.wetblb = 25.0;
    warm.vaprpres = 30.0;
    const std::vector<double> steps(4, 6.0);
    const std::vector<Record> first = cooling(cold, 20.0, 2.0, steps);
    const float daylen_north = model::BLKTIM.DAYLEN;
    const std::vector<Record> second = cooling(warm, 20.0, 2.0, steps, -38.5);
    const float daylen_south = model::BLKTIM.DAYLEN;
    const std::vector<Record> third = cooling(cold, 20.0, 2.0, steps);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    ASSERT_EQ(third.size(), 4u);
    EXPECT_LT(first.back().values[0][0], 20.0f);
    EXPECT_GT(second.back().values[0][0], 20.0f);
    for (std::size_t s = 0; s < first.size(); ++s) EXPECT_EQ(third[s].values, first[s].values) << s;
    EXPECT_NEAR(daylen_north, 14.69f, 0.005f);
    EXPECT_NEAR(daylen_north + daylen_south, 24.0f, 1e-4f);
}

TEST_F(HeatRun, TheMetFileAndTheTimeSeriesGiveTheSameRun) {
    // The same air from a block of the met file: one MET line, held for the whole run.
    const Air a;
    const std::vector<double> steps(3, 2.0);
    const std::vector<Record> series = cooling(a, 20.0, 2.0, steps);
    const std::vector<std::string> met = {
        "air over the basin", card("ET", {"1"}), card("EV", {field(a.ae), field(a.be)}),
        "MET    1" + card("", {"0.", "0.", field(a.cloud), field(a.drybulb), field(a.wetblb), field(a.atmpr),
                               field(a.wind), field(a.solarrad), field(a.vaprpres)})
                         .substr(8),
        "ENDDATA"};
    const std::vector<Record> file = cooling(a, 20.0, 2.0, steps, 38.5, met);
    ASSERT_EQ(series.size(), 3u);
    ASSERT_EQ(file.size(), 3u);
    for (std::size_t s = 0; s < series.size(); ++s) EXPECT_EQ(file[s].values, series[s].values) << s;

    // A block for another element type leaves type 1 without met values: the run stops.
    std::vector<std::string> other = met;
    other[1] = card("ET", {"2"});
    testsupport::write_file(dir.path() / "air.met", testsupport::crlf_text(other));
    const Outcome o = run();
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, testsupport::code_status(900));
    EXPECT_NE(console.str().find("  Met Data not specified for Element Type =            1\n"), std::string::npos);
}

TEST_F(HeatRun, ColiformsInTheDarkFallToATenthInTheirT90Time) {
    // T90 of 10 hours, no light decay (light coefficient 0), steps of a quarter hour.
    ConstituentFile f;
    f.types = {15};
    f.pass = {1};
    f.conv = 1e-6f;
    f.global = {card("COLIF", {"1.", "1."})};
    f.element = {card("COLIF", {"0.", "10.", "0.", "0."})};
    f.met = met_series(Air{});
    ControlDeck d;
    d.day = 172;
    d.hour = 8.0f;
    d.ic = {1000.0};
    d.it = {-1000.0 * 2.3026 / 10.0 / 3600.0};
    d.steps = std::vector<double>(40, 0.25);
    const std::vector<Record> rec = run_ok(f, d);
    ASSERT_EQ(rec.size(), 40u);
    const double left = rec.back().values[0][0] / 1000.0;
    EXPECT_NEAR(left, 0.1, 0.0005);
    std::printf("[ figure ] coliforms left after 10 hours at T90 = 10 h: %s\n", figure(left, 5).c_str());
}

TEST_F(HeatRun, NitrogenIsConservedWhileAlgaeGrowOnAmmoniaAndNitrate) {
    // Algae (8% nitrogen) grow by day on nitrate (with NH3 beside it and no ammonia preference)
    // and respire into organic nitrogen, which hydrolyses to NH3; nothing settles and no
    // nitrogen leaves.
    ConstituentFile f;
    f.types = {10, 4, 5, 7};
    f.pass = {1, 1, 1, 1};
    f.conv = 1e-7f;
    f.global = {card("ALGAE1", {"", "1.", ".08", ".012", "1.6", "2.", "1.", "1.", "1."}),
                card("ALGAE2", {"", ".1", ".05", ".01", ".3", ".01", ".0"}),
                card("NITRO", {"", "3.43", "1.14", "1.", "1.", "1.", "1.", "1.", ".6"})};
    f.element = {card("ALGAE", {"2.", ".2", "0.", "0."}), card("ORG-N", {".1", "0."}), card("NH3", {"0.", "0."})};
    Air day;
    day.cloud = 0.2;
    day.drybulb = 20.0;
    day.wetblb = 15.0;
    day.solarrad = -1.0;
    day.vaprpres = -1.0;
    f.met = met_series(day);
    ControlDeck d;
    d.nqal = 4;
    d.day = 172;
    d.hour = 8.0f;
    d.nitn = 8;
    d.ic = {2.0, 0.5, 0.3, 0.4};
    d.steps = std::vector<double>(8, 1.0);
    const std::vector<Record> rec = run_ok(f, d);
    ASSERT_EQ(rec.size(), 8u);
    auto total = [](const std::vector<float>& c) { return 0.08 * c[0] + c[1] + c[2] + c[3]; };
    const double N0 = total({2.0f, 0.5f, 0.3f, 0.4f});
    double worst = 0.0;
    for (const Record& r : rec) {
        ASSERT_EQ(r.values.size(), 4u);
        const std::vector<float> c = {r.values[0][0], r.values[1][0], r.values[2][0], r.values[3][0]};
        worst = std::max(worst, std::fabs(total(c) - N0) / N0);
    }
    EXPECT_LT(worst, 1e-5);
    // The algae grew on nitrate; ammonia gained from the organic nitrogen.
    EXPECT_GT(rec.back().values[0][0], 2.2f);
    EXPECT_LT(rec.back().values[3][0], 0.4f);
    EXPECT_GT(rec.back().values[2][0], 0.3f);
    std::printf("[ figure ] algae %s -> %s mg/l; nitrogen change at most %s of the total\n", "2",
                figure(rec.back().values[0][0]).c_str(), figure(worst, 2).c_str());
}

TEST_F(HeatRun, AMaterialTypeAbove100WithoutElementsChangesNoByte) {
    // DF cards for types 1 and 101 (NMAT 101), no element of type 101: the met values and
    // energies exist for 100 types, and the results are those of the run with type 1 only.
    const Air a;
    const std::vector<std::string> met = {
        "air over the basin", card("ET", {"1"}), card("EV", {field(a.ae), field(a.be)}),
        "MET    1" + card("", {"0.", "0.", field(a.cloud), field(a.drybulb), field(a.wetblb), field(a.atmpr),
                               field(a.wind), field(a.solarrad), field(a.vaprpres)})
                         .substr(8),
        "ENDDATA"};
    testsupport::write_file(dir.path() / "air.met", testsupport::crlf_text(met));
    std::string brs[2];
    for (int r = 0; r < 2; ++r) {
        ConstituentFile f;
        f.types = {11};
        f.pass = {1};
        f.conv = 1e-6f;
        ControlDeck d;
        d.files = {"METFIL  air.met"};
        d.materials = r == 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{1, 101};
        d.day = 172;
        d.hour = 6.0f;
        d.nitn = 6;
        d.ic = {20.0};
        d.steps = std::vector<double>(4, 1.0);
        ASSERT_EQ(run_ok(f, d).size(), 4u);
        brs[r] = testsupport::read_file(dir.path() / "w0.brs");
    }
    EXPECT_EQ(brs[1].size(), brs[0].size());
    EXPECT_TRUE(brs[1] == brs[0]);
    EXPECT_EQ(model::BLKTIM.DRYBULB(1), float(a.drybulb));
}

TEST_F(HeatRun, ATemperatureThatIsNotANumberStopsTheRunAndKeepsTheEarlierRecords) {
    // A bed temperature coefficient given per day (0.5, as its listing label says) is taken
    // per second: the water of 2 m exchanges with the bed at 0.25 per second, and steps of 36
    // seconds with one iteration overshoot further each step until the values overflow. The
    // run stops at the first step whose temperature is not a number.
    ConstituentFile f;
    f.types = {11};
    f.pass = {1};
    f.conv = 1e-6f;
    f.element = {card("BTEMP", {".5", ".1"})};
    f.met = met_series(Air{});
    ControlDeck d;
    d.day = 172;
    d.nitn = 1;
    d.ic = {20.0};
    d.icb = {10.0};
    d.steps = std::vector<double>(40, 0.01);
    write_files(constituent_lines(f), control_lines(d));
    const Outcome o = run();
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 1);
    const std::string out = console.str();
    const std::string head = " ERROR -- TEMP AT NODE ";
    const std::size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    int node = 0, step = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at + head.size(), "%d IS NOT A NUMBER AFTER STEP %d", &node, &step), 2);
    const std::string line = " ERROR -- TEMP AT NODE " + std::to_string(node) + " IS NOT A NUMBER AFTER STEP " +
                             std::to_string(step) + "\n STOP in WQMAIN\n";
    EXPECT_TRUE(at == 0 || out[at - 1] == '\n');
    EXPECT_EQ(out.substr(at), line);
    // The listing ends with the same two lines (its lines end with CR LF).
    const std::vector<std::string> lst = testsupport::crlf_lines(testsupport::read_file(dir.path() / "wq.out"));
    ASSERT_GE(lst.size(), 2u);
    EXPECT_EQ(lst[lst.size() - 2] + "\n" + lst.back() + "\n", line);
    ASSERT_GE(step, 2);
    ASSERT_LT(step, 40);

    // The records of the steps before it are whole, finite, and those of the same run that ends
    // just before that step.
    const std::string stopped = testsupport::read_file(dir.path() / "w0.brs");
    const std::vector<Record> rec = results();
    ASSERT_EQ(rec.size(), std::size_t(step - 1));
    for (const Record& r : rec)
        for (float v : r.values[0]) EXPECT_TRUE(std::isfinite(v)) << r.time;
    d.steps.resize(std::size_t(step - 1));
    ASSERT_EQ(run_ok(f, d).size(), std::size_t(step - 1));
    EXPECT_TRUE(testsupport::read_file(dir.path() / "w0.brs") == stopped);
    std::printf("[ figure ] stopped at step %d, node %d\n", step, node);
}

}  // namespace
