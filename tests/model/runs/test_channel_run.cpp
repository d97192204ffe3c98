// Whole model calls on channels of one-dimensional elements, held at 1 at x = 0 and at 0 at
// the far end, against the steady profiles in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/control/wqmain.hpp"
#include "model/runs/model_run_fixture.hpp"

namespace {

using namespace modelrun;

constexpr int NEL = 20;      // elements along the channel
constexpr double DX = 50.0;  // element length: the channel is 1000 m long
constexpr double LENGTH = NEL * DX;

int unlayered(double) { return 0; }

class ChannelRun : public ModelRunTest {
protected:
    Mesh mesh;

    /// One steady step of a conservative tracer on the channel, diffusion option idiff with
    /// DIFF1 = diff, the current u along the channel, both ends held.
    /// layers(x): the layer count of the corner column at x along the channel (0: no layers).
    /// inotr: the no-transform switch; bed_drop: how far the bed falls along the channel.
    template <class... Args>
    void run_channel(Args&&... args) {
        write_channel(std::forward<Args>(args)...);
        outcome = run();
        ASSERT_FALSE(outcome.stopped) << outcome.status << " " << outcome.message << "\n"
                                      << console.str().substr(0, 3000);
    }
    /// The files of that run.
    template <class Layers>
    void write_channel(float width0, float width1, int32_t idiff, double diff, double u, Layers layers,
                       float slopes = 0.0f, int inotr = 1, float bed_drop = 0.0f) {
        mesh = channel_line(NEL, DX, width0, width1);
        for (std::size_t e = 0; e < codes.size() && e < mesh.elements.size(); ++e) mesh.elements[e].imat = codes[e];
        for (Node& n : mesh.nodes) n.ss1 = n.ss2 = slopes / 2.0f;
        for (Node& n : mesh.nodes) n.AO -= bed_drop * float(n.x / LENGTH);
        write_grid(mesh);
        ConstituentFile f = conservative_tracer();
        ControlDeck d;
        std::vector<std::string> c = control_lines(d);
        const auto at = [&c](const std::string& prefix) {
            return std::find_if(c.begin(), c.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        };
        std::vector<std::string> ld;
        for (std::size_t i = 0; i < mesh.nodes.size(); i += 2) {
            const int nl = layers(mesh.nodes[i].x);
            if (nl > 0) {
                std::vector<std::string> f = {std::to_string(i + 1), std::to_string(nl)};
                for (int l = 0; l < nl; ++l) f.push_back("1.");
                ld.push_back(card("LD2", f));
            }
        }
        const std::string ndp = ld.empty() ? "0" : "-1";
        *at("C1") = card("C1", {"1", "0", "-1", "0", "0", ndp, std::to_string(idiff), "0", std::to_string(inotr)});
        c.insert(at("ENDGEO"), ld.begin(), ld.end());
        *at("DF") = card("DF", {"1", field(diff), field(diff), ".1", "1.", "1."});
        *at("IV") = card("IV", {"0", field(u), "0.", "0.", "2."});
        const int32_t last = int32_t(mesh.nodes.size());
        // Held ends: the surface node, or a layered node's whole column (every level given).
        std::vector<std::string> held;
        for (const auto& [n, value] : {std::pair{1, "1."}, std::pair{last, "0."}}) {
            const int nl = layers(mesh.nodes[std::size_t(n - 1)].x);
            if (nl == 0) {
                held.push_back(card("BN", {std::to_string(-n), value}));
                continue;
            }
            held.push_back(card("SN", {std::to_string(n), value}));
            for (int j = 0; j < 2 * nl; ++j) held.push_back(card("SD", {"0", value}));
        }
        c.insert(at("DT") + 1, held.begin(), held.end());
        write_files(constituent_lines(f), c);
    }
    std::vector<int32_t> codes;  ///< material codes of the elements in order (material 1 past its end)
    Outcome outcome;
    /// Records a profile error under `name` with three significant digits.
    void record(const char* name, double err) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3g", err);
        RecordProperty(name, buf);
    }
    /// Largest difference of the tracer from exact(x) over the channel's nodes.
    template <class Exact>
    double error(Exact exact) const {
        double worst = 0.0;
        for (std::size_t i = 0; i < mesh.nodes.size(); ++i)
            worst = std::max(worst, std::fabs(double(model::BLKNOD.CONC(1, long(i) + 1)) - exact(mesh.nodes[i].x)));
        return worst;
    }
};

TEST_F(ChannelRun, StraightChannelGivesTheLinearProfile) {
    run_channel(5.0f, 5.0f, 2, 200.0, 0.0, unlayered);
    const double err = error([](double x) { return 1.0 - x / LENGTH; });
    record("linear_error", err);
    EXPECT_LT(err, 1e-6);
}

TEST_F(ChannelRun, WideningChannelGivesTheLogarithmicProfile) {
    // Section-integrated diffusion: W dC/dx is constant, so C = 1 - ln(W/W0)/ln(W1/W0).
    const double W0 = 2.0, W1 = 6.0;
    run_channel(float(W0), float(W1), 2, 200.0, 0.0, unlayered);
    const double err = error([&](double x) {
        const double W = W0 + (W1 - W0) * x / LENGTH;
        return 1.0 - std::log(W / W0) / std::log(W1 / W0);
    });
    record("widening_error", err);
    EXPECT_LT(err, 1e-4);
    // The straight line of a channel of constant width lies well away from it.
    EXPECT_GT(std::fabs(double(model::BLKNOD.CONC(1, NEL + 1)) - 0.5), 0.05);
}

TEST_F(ChannelRun, UniformCurrentGivesTheExponentialProfile) {
    // U = 0.5, D = 100 over 1000 m: Pe = 5, C = (e^Pe - e^(Pe x/L)) / (e^Pe - 1).
    const double U = 0.5, D = 100.0, Pe = U * LENGTH / D;
    run_channel(4.0f, 4.0f, 0, D, U, unlayered);
    const double err =
        error([&](double x) { return (std::exp(Pe) - std::exp(Pe * x / LENGTH)) / (std::exp(Pe) - 1.0); });
    record("exponential_error", err);
    EXPECT_LT(err, 1e-3);
    EXPECT_GT(std::fabs(double(model::BLKNOD.CONC(1, NEL + 1)) - 0.5), 0.4);
}

// The transformed form weights the channel's equation with the reference depth Z = ELEV - bed
// and corrects its diffusion by the bed slope: over a bed falling from 2 to 6 m below the
// reference surface it has the steady solution of the untransformed form (here the widening
// channel's logarithmic profile with a current), not one shifted by the slope.
TEST_F(ChannelRun, TransformedFormOnASlopingBedHasTheUntransformedSolution) {
    run_channel(2.0f, 6.0f, 0, 100.0, 0.05, unlayered, 0.0f, 1, 4.0f);
    std::vector<double> plain;
    for (std::size_t i = 0; i < mesh.nodes.size(); ++i) plain.push_back(model::BLKNOD.CONC(1, long(i) + 1));
    run_channel(2.0f, 6.0f, 0, 100.0, 0.05, unlayered, 0.0f, 0, 4.0f);
    double worst = 0.0, spread = 0.0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        worst = std::max(worst, std::fabs(double(model::BLKNOD.CONC(1, long(i) + 1)) - plain[i]));
        spread = std::max(spread, std::fabs(plain[i] - (1.0 - mesh.nodes[i].x / LENGTH)));
    }
    record("transformed_difference", worst);
    EXPECT_LT(worst, 1e-4);
    // The profile is far from the straight line the slope term's error would push it towards.
    EXPECT_GT(spread, 0.05);
}

TEST_F(ChannelRun, LayeredTrapezoidalChannelIsLinearAtEverySliceNode) {
    // Bottom width 3, side slopes 0.5 and 1, depth 2: section area 9. Three layers over the
    // first half, two over the second: where the columns change, the third layer's slice has
    // six nodes. Held at both ends (whole columns), the tracer is linear along the channel at
    // every node of every slice, and the slices' width-weighted areas sum to 9 x 1000.
    run_channel(
        3.0f, 3.0f, 2, 200.0, 0.0, [](double x) { return x < LENGTH / 2 ? 3 : 2; }, 1.5f);
    if (IsSkipped()) return;
    double area = 0.0;
    int slices = 0, six = 0;
    double worst = 0.0;
    for (int32_t e = 1; e <= model::BLK1.NE; ++e) {
        if (model::BLKNOD.IMAT(e) / 1000 != 5) continue;
        ++slices;
        if (model::BLKNOD.NCORN(e) == 6) ++six;
        area += model::BLKLOD.AREA2(e);
        for (int j = 1; j <= model::BLKNOD.NCORN(e); ++j) {
            const int32_t n = model::BLKNOD.NOP(e, j);
            const double exact = 1.0 - model::BLKXYZ.CORD(n, 1) / LENGTH;
            worst = std::max(worst, std::fabs(double(model::BLKNOD.CONC(1, n)) - exact));
        }
    }
    EXPECT_EQ(slices, NEL / 2 * 3 + NEL / 2 * 2);
    EXPECT_EQ(six, 1);
    EXPECT_NEAR(area, 9.0 * LENGTH, 1e-4 * 9.0 * LENGTH);
    record("slice_error", worst);
    EXPECT_LT(worst, 1e-5);
}

// The material of an element is its code mod 100. A channel element coded 5000 passes the
// loader's check of the diffusion data but has material type 0, which has none: the run stops
// at the first such element the solve reaches, naming it, instead of reading outside the
// tables. Code 101 is material 1 and gives the linear profile.
TEST_F(ChannelRun, WholeHundredMaterialCodeStopsTheRunNamingTheElement) {
    struct Case {
        const char* what;
        int32_t first, rest;
        bool stops;
    };
    const Case cases[] = {{"first element 5000", 5000, 1, true},
                          {"every element 5000", 5000, 5000, true},
                          {"first element 101", 101, 1, false},
                          {"every element 101", 101, 101, false}};
    for (const Case& c : cases) {
        codes.assign(NEL, c.rest);
        codes[0] = c.first;
        console.str("");
        write_channel(5.0f, 5.0f, 2, 200.0, 0.0, unlayered);
        outcome = run();
        if (!c.stops) {
            EXPECT_FALSE(outcome.stopped) << c.what << ": " << outcome.message << console.str().substr(0, 3000);
            EXPECT_LT(error([](double x) { return 1.0 - x / LENGTH; }), 1e-6) << c.what;
            continue;
        }
        EXPECT_TRUE(outcome.stopped) << c.what;
        EXPECT_EQ(outcome.status, 1) << c.what;
        const std::string error = "ERROR -- element 1 has material code 5000: material type 0 has no diffusion data";
        for (const std::string& text : {console.str(), testsupport::read_file("wq.out")}) {
            EXPECT_NE(text.find(error), std::string::npos) << c.what << ": " << text.substr(0, 3000);
            EXPECT_NE(text.find("STOP in COEF1"), std::string::npos) << c.what;
        }
    }
}

}  // namespace
