// Whole model calls on velocities from a velocity file: a strip with a uniform current along
// it, held at 1 at one end and 0 at the other, against the steady advection-diffusion profile;
// and two calls with the tidal averaging, the second carrying on with the next window.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blknod.hpp"
#include "model/common/tidal.hpp"
#include "model/control/wqmain.hpp"
#include "model/mesh/geomfile.hpp"
#include "test_support.hpp"

namespace {

using namespace model;

constexpr int NX = 10;                         // unit cells along the strip: L = 10
constexpr int COLS = 2 * NX + 1, ROWS = 3;     // nodes along and across (one cell wide)
constexpr int NODES = COLS * ROWS;
constexpr float U = 0.5f, D = 1.0f;            // current and diffusion: Pe = U L / D = 5

int node_at(int i, int j) { return i * ROWS + j + 1; }

// The strip as a geometry file: two 6-node triangles per cell, bed at -2.
std::vector<uint8_t> strip_geometry() {
    GeomFile f;
    f.layout = GeomLayout::Long;
    for (int i = 0; i < COLS; ++i)
        for (int j = 0; j < ROWS; ++j) {
            f.mesh.nodes.push_back({0.5 * i, 0.5 * j, 0.0f, -2.0f});
            f.mesh.widths.push_back({});
        }
    int e = 0;
    for (int c = 0; c < NX; ++c) {
        const int i = 2 * c;
        const std::array<std::array<int32_t, 8>, 2> tri = {{
            {node_at(i, 0), node_at(i + 1, 0), node_at(i + 2, 0), node_at(i + 2, 1), node_at(i + 2, 2),
             node_at(i + 1, 1), 0, 0},
            {node_at(i, 0), node_at(i + 1, 1), node_at(i + 2, 2), node_at(i + 1, 2), node_at(i, 2), node_at(i, 1), 0, 0},
        }};
        for (const auto& nop : tri) {
            GeomElement el;
            el.NOP = nop;
            el.IMAT = 1;
            el.ELORD = ++e;
            f.mesh.elements.push_back(el);
        }
    }
    return encode_geom_raw(f);
}

// Hourly short-layout records with the year from `first` on: record r has the current
// (U + rise r, 0) and depth 2 at every node.
void velocity_file(float first, int count, float rise) {
    std::string bytes;
    for (int r = 0; r < count; ++r) {
        io::ByteWriter w;
        w.r4(first + float(r)).i4(NODES).i4(2003);
        for (int n = 0; n < NODES; ++n) w.r4(U + rise * float(r)).r4(0.0f).r4(2.0f);
        for (int n = 0; n < 2 * NODES; ++n) w.r4(0.0f);
        bytes.append(w.bytes().begin(), w.bytes().end());
    }
    testsupport::write_file("vel.bin", bytes);
}

std::string field(const std::string& s) { return std::string(s.size() < 8 ? 8 - s.size() : 0, ' ') + s; }

// The control file: one steady step of the five tracers, tracer 1 held at 1 at x = 0 and at 0
// at x = L, diffusion option 0 with DIFF1 = D, velocity switch `mband` (short layout) from "vel.bin".
std::string control_file(int mband, const std::string& day, const std::string& hour, bool dgrav) {
    std::string c = "ZQKFIL  noDecay5.zqk\r\nOUTFIL  strip.OUT\r\nINBNGEO strip.bin\r\nOUTBNRESw0.brs\r\n"
                    "VELBNFILvel.bin\r\nENDFIL\r\nTI       velocity strip\r\n";
    c += "C0      " + field("2003") + field(day) + field(hour) + "\r\n";
    c += "C1      " + field("5") + field("0") + field(std::to_string(mband)) + field("0") + field("0") + field("0") +
         field("0") + field("0") + field("1") + "\r\n";
    c += "C2           1.7     1.0     1.0   1.000   1.000   1.000   1.000\r\n";
    c += "C3             3       0       1       1       0       0       1\r\n";
    c += "C4            0.      0.  0000.0     0.0     0.0    0.00\r\n";
    c += "SVWQONLY\r\n";
    c += "DF             1      1.      1.      .1      .5      .5\r\n";
    if (dgrav) c += "DGRAV          0      1.      1.      1.      1.      1.\r\n";
    c += "ENDGEO\r\nIC             0      0.      0.      0.      0.      0.\r\nENDINIT\r\nDT           .00\r\n";
    for (int j = 0; j < ROWS; ++j) {
        c += "BN      " + field(std::to_string(-node_at(0, j))) + "    1.00    0.00    0.00    0.00    0.00\r\n";
        c += "BN      " + field(std::to_string(-node_at(COLS - 1, j))) + "    0.00    0.00    0.00    0.00    0.00\r\n";
    }
    return c + "ENDSTEP\r\nENDDATA\r\n";
}

class VelocityRunTest : public ::testing::Test {
protected:
    testsupport::ScratchDir dir{"velocity_run"};
    std::ostringstream console;
    void SetUp() override {
        dir.enter();
        io::set_console(nullptr, &console);
        std::filesystem::copy_file(testsupport::data_path("driver/noDecay5.zqk"), dir.path() / "noDecay5.zqk");
        const std::vector<uint8_t> geo = strip_geometry();
        testsupport::write_file("strip.bin", std::string(geo.begin(), geo.end()));
        TIDAL = TidalAveraging{};
    }
    void TearDown() override {
        io::close_all();
        io::set_console(nullptr, nullptr);
    }
    void run(const std::string& control) {
        testsupport::write_file("w0.txt", control);
        try {
            WQMAIN();
        } catch (const io::Stop& s) {
            FAIL() << "stopped with " << s.status << " " << s.message << "\n" << console.str().substr(0, 3000);
        }
    }
    // Largest difference of tracer 1 from (e^Pe - e^(Pe x / L)) / (e^Pe - 1).
    static double profile_error() {
        const double L = NX, Pe = double(U) * L / double(D);
        double worst = 0.0;
        for (int i = 0; i < COLS; ++i)
            for (int j = 0; j < ROWS; ++j) {
                const double x = 0.5 * i;
                const double exact = (std::exp(Pe) - std::exp(Pe * x / L)) / (std::exp(Pe) - 1.0);
                worst = std::max(worst, std::fabs(double(BLKNOD.CONC(1, node_at(i, j))) - exact));
            }
        return worst;
    }
};

TEST_F(VelocityRunTest, UniformCurrentFromAModeOneFileGivesTheAdvectionDiffusionProfile) {
    velocity_file(7296.0f, 2, 0.0f);
    run(control_file(101, "305", "00.0", false));
    EXPECT_EQ(BLK1.NP, NODES);
    EXPECT_EQ(BLKNOD.VEL(1, node_at(4, 1)), U);
    EXPECT_EQ(BLKNOD.DEP(node_at(4, 1)), 2.0f);
    const double err = profile_error();
    EXPECT_LT(err, 1e-3) << "largest difference " << err;
    // Without the current the same strip gives the straight line of pure diffusion, far off.
    EXPECT_GT(std::fabs(double(BLKNOD.CONC(1, node_at(NX, 1))) - 0.5), 0.3);
}

TEST_F(VelocityRunTest, SecondModelCallAveragesTheNextWindow) {
    // A current rising by 0.001 per hour; the density-gradient dispersion adds nothing without a
    // density gradient, so the profile stays that of the current of the step.
    velocity_file(7296.0f, 60, 0.001f);
    run(control_file(100, "305", "00.0", true));
    EXPECT_FLOAT_EQ(BLKDEN.UAVG(5), U + 0.001f * 12.0f);   // records 0..24
    EXPECT_EQ(BLKDEN.TIM_LAST, 7320.0f);
    EXPECT_LT(profile_error(), 1e-3);
    // One day and one hour later: the next window, hours 7321 to 7345, appended to "avg.vrs".
    run(control_file(100, "306", "01.0", true));
    EXPECT_EQ(BLKDEN.TIM_FIRST, 7321.0f);
    EXPECT_EQ(BLKDEN.TIM_LAST, 7345.0f);
    EXPECT_FLOAT_EQ(BLKDEN.UAVG(5), U + 0.001f * 37.0f);   // records 25..49
    io::close(125);
    const std::string avg = testsupport::read_file("avg.vrs");
    const std::size_t record = 4 * (3 + 5 * std::size_t(NODES));
    ASSERT_EQ(avg.size(), 2 * record);
    io::ByteReader second(reinterpret_cast<const uint8_t*>(avg.data()) + record, record);
    EXPECT_EQ(second.r4(), 7345.0f);
    EXPECT_EQ(second.i4(), NODES);
    EXPECT_EQ(second.i4(), 2003);
    EXPECT_FLOAT_EQ(second.r4(), U + 0.001f * 37.0f);
}

}  // namespace
