// Whole model calls on channels of one-dimensional elements, held at 1 at x = 0 and at 0 at
// the far end, against the steady profiles in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/control/wqmain.hpp"
#include "model/model_run_fixture.hpp"

namespace {

using namespace modelrun;

constexpr int NEL = 20;          // elements along the channel
constexpr double DX = 50.0;      // element length: the channel is 1000 m long
constexpr double LENGTH = NEL * DX;

class ChannelRun : public ModelRunTest {
protected:
    Mesh mesh;

    /// One steady step of a conservative tracer on the channel, diffusion option idiff with
    /// DIFF1 = diff, the current u along the channel, both ends held.
    void run_channel(float width0, float width1, int32_t idiff, double diff, double u) {
        mesh = channel_line(NEL, DX, width0, width1);
        write_grid(mesh);
        ConstituentFile f;
        f.types = {1};
        f.pass = {1};
        f.global = {card("ARBCON1A", {"con1", "0"}), card("ARBCON1B", {"1.", "1."})};
        f.element = {card("ARBCON1", {"0.", "0."})};
        ControlDeck d;
        std::vector<std::string> c = control_lines(d);
        const auto at = [&c](const std::string& prefix) {
            return std::find_if(c.begin(), c.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        };
        *at("C1") = card("C1", {"1", "0", "-1", "0", "0", "0", std::to_string(idiff), "0", "1"});
        *at("DF") = card("DF", {"1", field(diff), field(diff), ".1", "1.", "1."});
        *at("IV") = card("IV", {"0", field(u), "0.", "0.", "2."});
        const int32_t last = int32_t(mesh.nodes.size());
        c.insert(at("DT") + 1, {card("BN", {"-1", "1."}), card("BN", {std::to_string(-last), "0."})});
        write_files(constituent_lines(f), c);
        const Outcome o = run();
        ASSERT_FALSE(o.stopped) << o.status << " " << o.message << "\n" << console.str().substr(0, 3000);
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
    run_channel(5.0f, 5.0f, 2, 200.0, 0.0);
    const double err = error([](double x) { return 1.0 - x / LENGTH; });
    RecordProperty("linear_error", std::to_string(err));
    EXPECT_LT(err, 1e-6);
}

TEST_F(ChannelRun, WideningChannelGivesTheLogarithmicProfile) {
    // Section-integrated diffusion: W dC/dx is constant, so C = 1 - ln(W/W0)/ln(W1/W0).
    const double W0 = 2.0, W1 = 6.0;
    run_channel(float(W0), float(W1), 2, 200.0, 0.0);
    const double err = error([&](double x) {
        const double W = W0 + (W1 - W0) * x / LENGTH;
        return 1.0 - std::log(W / W0) / std::log(W1 / W0);
    });
    RecordProperty("widening_error", std::to_string(err));
    EXPECT_LT(err, 1e-4);
    // The straight line of a channel of constant width lies well away from it.
    EXPECT_GT(std::fabs(double(model::BLKNOD.CONC(1, NEL + 1)) - 0.5), 0.05);
}

TEST_F(ChannelRun, UniformCurrentGivesTheExponentialProfile) {
    // U = 0.5, D = 100 over 1000 m: Pe = 5, C = (e^Pe - e^(Pe x/L)) / (e^Pe - 1).
    const double U = 0.5, D = 100.0, Pe = U * LENGTH / D;
    run_channel(4.0f, 4.0f, 0, D, U);
    const double err = error([&](double x) { return (std::exp(Pe) - std::exp(Pe * x / LENGTH)) / (std::exp(Pe) - 1.0); });
    RecordProperty("exponential_error", std::to_string(err));
    EXPECT_LT(err, 1e-3);
    EXPECT_GT(std::fabs(double(model::BLKNOD.CONC(1, NEL + 1)) - 0.5), 0.4);
}

}  // namespace
