// Whole model calls on velocities from a velocity file: a strip with a uniform current along
// it, held at 1 at one end and 0 at the other, against the steady advection-diffusion profile;
// and two calls with the tidal averaging, the second carrying on with the next window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blknod.hpp"
#include "model/common/tidal.hpp"
#include "model/control/wqmain.hpp"
#include "model/runs/model_run_fixture.hpp"
#include "test_support.hpp"

namespace {

using namespace modelrun;

constexpr int NX = 10;               // unit cells along the strip: L = 10, one cell wide
constexpr float U = 0.5f, D = 1.0f;  // current and diffusion: Pe = U L / D = 5

class VelocityRun : public ModelRunTest {
protected:
    Mesh mesh = quad_basin(NX, 1, 1.0, 1.0);
    int32_t nodes() const { return int32_t(mesh.nodes.size()); }

    void SetUp() override {
        ModelRunTest::SetUp();
        write_grid(mesh);
        model::TIDAL = model::TidalAveraging{};
    }
    /// Hourly short-layout records with the year from `first` on: record r has the current
    /// (U + rise r, 0) and depth 2 at every node.
    void velocity_file(float first, int count, float rise) const {
        std::string bytes;
        for (int r = 0; r < count; ++r) {
            io::ByteWriter w;
            w.r4(first + float(r)).i4(nodes()).i4(2003);
            for (int n = 0; n < nodes(); ++n) w.r4(U + rise * float(r)).r4(0.0f).r4(2.0f);
            for (int n = 0; n < 2 * nodes(); ++n) w.r4(0.0f);
            bytes.append(w.bytes().begin(), w.bytes().end());
        }
        testsupport::write_file("vel.bin", bytes);
    }
    /// A conservative tracer in one steady step on "vel.bin" with velocity switch `mband`,
    /// diffusion option 0 with DIFF1 = D, held at 1 at x = 0 and at 0 at x = L.
    void write_run(int32_t mband, int32_t day, float hour, bool dgrav) {
        ConstituentFile f = conservative_tracer();
        ControlDeck d;
        d.day = day;
        d.hour = hour;
        std::vector<std::string> c = control_lines(d);
        const auto at = [&c](const std::string& prefix) {
            return std::find_if(c.begin(), c.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        };
        c.insert(at("ENDFIL"), "VELBNFILvel.bin");
        *at("C1") = card("C1", {"1", "0", std::to_string(mband), "0", "0", "0", "0", "0", "1"});
        *at("DF") = card("DF", {"1", field(D), field(D), ".1", ".5", ".5"});
        if (dgrav) c.insert(at("DF") + 1, card("DGRAV", {"0", "1.", "1.", "1.", "1.", "1."}));
        c.erase(at("IV"));  // no velocity cards: the velocities come from the file
        std::vector<std::string> held;
        for (int32_t n = 1; n <= nodes(); ++n) {
            const double x = mesh.nodes[std::size_t(n - 1)].x;
            if (x == 0.0 || x == double(NX)) held.push_back(card("BN", {std::to_string(-n), x == 0.0 ? "1." : "0."}));
        }
        c.insert(at("DT") + 1, held.begin(), held.end());
        write_files(constituent_lines(f), c);
    }
    /// One model call that leaves the channels as a model call leaves them.
    void call() {
        const testsupport::Outcome o = testsupport::outcome_of([] { model::WQMAIN(); });
        ASSERT_FALSE(o.stopped) << "stopped with " << o.status << " " << o.message << "\n"
                                << console.str().substr(0, 3000);
    }
    /// Largest difference of the tracer from (e^Pe - e^(Pe x / L)) / (e^Pe - 1).
    double profile_error() const {
        const double L = NX, Pe = double(U) * L / double(D);
        double worst = 0.0;
        for (int32_t n = 1; n <= nodes(); ++n) {
            const double x = mesh.nodes[std::size_t(n - 1)].x;
            const double exact = (std::exp(Pe) - std::exp(Pe * x / L)) / (std::exp(Pe) - 1.0);
            worst = std::max(worst, std::fabs(double(model::BLKNOD.CONC(1, n)) - exact));
        }
        return worst;
    }
};

TEST_F(VelocityRun, UniformCurrentFromAModeOneFileGivesTheAdvectionDiffusionProfile) {
    velocity_file(7296.0f, 2, 0.0f);
    write_run(101, 305, 0.0f, false);
    call();
    ASSERT_EQ(model::BLK1.NP, nodes());
    EXPECT_EQ(model::BLKNOD.VEL(1, 7), U);
    EXPECT_EQ(model::BLKNOD.DEP(7), 2.0f);
    const double err = profile_error();
    EXPECT_LT(err, 1e-3);
    RecordProperty("profile_error", std::to_string(err));
    // Without the current the strip would hold the straight line of pure diffusion.
    const double middle = model::BLKNOD.CONC(1, NX + 1);
    EXPECT_GT(std::fabs(middle - 0.5), 0.4);
}

TEST_F(VelocityRun, SecondModelCallAveragesTheNextWindow) {
    // A current rising by 0.001 per hour; the density-gradient dispersion adds nothing without a
    // density gradient, so the profile is that of the step's current.
    velocity_file(7296.0f, 60, 0.001f);
    write_run(100, 305, 0.0f, true);
    call();
    EXPECT_FLOAT_EQ(model::BLKDEN.UAVG(5), U + 0.001f * 12.0f);  // records 0..24
    EXPECT_EQ(model::BLKDEN.TIM_LAST, 7320.0f);
    EXPECT_LT(profile_error(), 1e-3);
    // One day and one hour later: the next window, hours 7321 to 7345, appended to "avg.vrs".
    write_run(100, 306, 1.0f, true);
    call();
    EXPECT_EQ(model::BLKDEN.TIM_FIRST, 7321.0f);
    EXPECT_EQ(model::BLKDEN.TIM_LAST, 7345.0f);
    EXPECT_FLOAT_EQ(model::BLKDEN.UAVG(5), U + 0.001f * 37.0f);  // records 25..49
    io::close(125);
    const std::string avg = testsupport::read_file("avg.vrs");
    const std::size_t record = 4 * (3 + 5 * std::size_t(nodes()));
    ASSERT_EQ(avg.size(), 2 * record);
    io::ByteReader second(reinterpret_cast<const uint8_t*>(avg.data()) + record, record);
    EXPECT_EQ(second.r4(), 7345.0f);
    EXPECT_EQ(second.i4(), nodes());
    EXPECT_EQ(second.i4(), 2003);
    EXPECT_FLOAT_EQ(second.r4(), U + 0.001f * 37.0f);
}

}  // namespace
