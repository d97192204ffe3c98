// Continuity lines: completion with mid-side nodes, the flow integration against analytic
// flows (straight lines, rotated meshes, reversed lines, channel sections, layered faces), the
// table, the limits, and a line boundary card in a whole run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "model/control/boundary_fixture.hpp"
#include "model/control/contchk.hpp"
#include "model/runs/run_fixture.hpp"

namespace {

using namespace model;
using namespace boundarytest;

class Contchk : public BoundaryTest {
protected:
    void SetUp() override {
        BoundaryTest::SetUp();
        BLKLOD.DSET = 0.0f;
    }
    void line(int32_t L, const std::vector<int32_t>& corners) {
        BLK1.NCL = std::max(BLK1.NCL, L);
        for (int32_t j = 1; j <= int32_t(MCCLN); ++j) BLKCCL.LINE(L, j) = 0;
        for (std::size_t i = 0; i < corners.size(); ++i) BLKCCL.LINE(L, long(i) + 1) = corners[i];
        BLKCCL.LMT(L) = int32_t(corners.size());
    }
    std::vector<int32_t> positions(int32_t L) const {
        std::vector<int32_t> p;
        for (int32_t j = 1; j <= BLKCCL.LMT(L); ++j) p.push_back(BLKCCL.LINE(L, j));
        return p;
    }
    // Uniform velocity (u, v) at every node.
    void uniform_flow(float u, float v) {
        for (int32_t n = 1; n <= int32_t(MNP); ++n) {
            BLKNOD.VEL(1, n) = u;
            BLKNOD.VEL(2, n) = v;
        }
    }
    // The rows of the table: line, total, X flow, Y flow and percent, read back from the listing.
    struct Row {
        int32_t line;
        float total, x, y, percent;
    };
    std::vector<Row> table() {
        std::vector<Row> rows;
        for (const std::string& l : listing()) {
            Row r{};
            if (l.size() == 69 &&
                std::sscanf(l.c_str(), "%d %f %f %f %f", &r.line, &r.total, &r.x, &r.y, &r.percent) == 5)
                rows.push_back(r);
        }
        return rows;
    }
};

// Each pair of consecutive corners gets the mid-side node of the first active element with a
// side joining them, in either direction; the corners stand at the odd positions.
TEST_F(Contchk, CompletionOfTheLines) {
    struct Element {
        int32_t imat;
        std::vector<int32_t> nodes;
    };
    struct Case {
        const char* name;
        std::vector<Element> elements;
        std::vector<int32_t> corners, completed;
    };
    const Element t1{1, {10, 15, 20, 21, 40, 41}}, t2{1, {20, 25, 30, 31, 40, 21}};
    const std::vector<Case> cases = {
        {"two triangles", {t1, t2}, {10, 20, 30}, {10, 15, 20, 25, 30}},
        {"reversed line", {t1, t2}, {30, 20, 10}, {30, 25, 20, 15, 10}},
        {"first element wins", {{1, {20, 17, 10, 18, 50, 19}}, t1, t2}, {10, 20, 30}, {10, 17, 20, 25, 30}},
        {"first element wins, other order",
         {t1, {1, {20, 17, 10, 18, 50, 19}}, t2},
         {10, 20, 30},
         {10, 15, 20, 25, 30}},
        {"inactive element skipped", {{0, {20, 17, 10, 18, 50, 19}}, t1, t2}, {10, 20, 30}, {10, 15, 20, 25, 30}},
        {"negative code skipped", {{-4, {20, 17, 10, 18, 50, 19}}, t1, t2}, {10, 20, 30}, {10, 15, 20, 25, 30}},
        {"quadrilateral, closing side", {{1, {10, 11, 12, 13, 14, 15, 20, 16}}}, {10, 20}, {10, 16, 20}},
        {"nine-node element as eight", {{1, {10, 11, 12, 13, 14, 15, 20, 16, 99}}}, {20, 10}, {20, 16, 10}},
        {"three-node line", {{1, {10, 15, 20}}}, {10, 20}, {10, 15, 20}},
        {"no element joins the corners", {t1}, {10, 20, 30}, {10, 15, 20, 0, 30}},
        {"one node", {t1}, {20}, {20}},
        {"no nodes", {t1}, {}, {}},
    };
    for (const Case& c : cases) {
        clear_blocks();
        BLKLOD.DSET = 0.0f;
        BLK1.NE = int32_t(c.elements.size());
        for (std::size_t e = 0; e < c.elements.size(); ++e)
            set_element(int32_t(e) + 1, c.elements[e].imat, 16, c.elements[e].nodes);
        line(1, c.corners);
        CONTCHK();
        EXPECT_EQ(positions(1), c.completed) << c.name;
        EXPECT_EQ(BLKCCL.LMT(1), 2 * int32_t(c.corners.size()) - 1) << c.name;
    }
    EXPECT_TRUE(
        contains(console_lines(), " WARNING -- CONTINUITY LINE   1: NO ELEMENT SIDE JOINS NODES     20 AND     30"));
    EXPECT_TRUE(contains(listing(), " WARNING -- CONTINUITY LINE   1: NO ELEMENT SIDE JOINS NODES     20 AND     30"));
}

// A uniform flow (u, v) at depth h across a straight line from its first to its last node
// carries h (u dy - v dx) over the line: the same after mesh and flow are rotated by 30
// degrees, the opposite when the line runs the other way. Line 2 (along the shared side)
// gives its share of line 1 in percent.
TEST_F(Contchk, UniformFlowAcrossStraightLines) {
    const float u = 0.3f, v = -0.4f, h = 2.0f;
    struct Case {
        const char* name;
        double angle;
        std::vector<int32_t> line1;
        float sign;
    };
    for (const Case& c :
         {Case{"along x", 0.0, {1, 3, 8}, 1.0f}, Case{"rotated 30 degrees", std::numbers::pi / 6.0, {1, 3, 8}, 1.0f},
          Case{"reversed", 0.0, {8, 3, 1}, -1.0f}}) {
        clear_blocks();
        BLKLOD.DSET = 0.0f;
        listing();
        two_triangles(c.angle);
        const float cs = float(std::cos(c.angle)), sn = float(std::sin(c.angle));
        uniform_flow(cs * u - sn * v, sn * u + cs * v);
        line(1, c.line1);
        line(2, {3, 5});
        CONTCHK();
        EXPECT_EQ(positions(1),
                  c.sign > 0 ? std::vector<int32_t>({1, 2, 3, 7, 8}) : std::vector<int32_t>({8, 7, 3, 2, 1}));
        EXPECT_EQ(positions(2), std::vector<int32_t>({3, 4, 5}));
        const std::vector<Row> rows = table();
        ASSERT_EQ(rows.size(), 2u) << c.name;
        const float line1 = c.sign * h * (u * 0.0f - v * 10.0f), line2 = h * (u * 3.0f - v * 0.0f);
        EXPECT_NEAR(rows[0].total, line1, 1e-5f) << c.name;
        EXPECT_NEAR(rows[1].total, line2, 1e-5f) << c.name;
        EXPECT_NEAR(rows[0].percent, 100.0f, 0.05f) << c.name;
        EXPECT_NEAR(rows[1].percent, 100.0f * line2 / line1, 0.05f) << c.name;
        if (c.angle == 0.0 && c.sign > 0) {
            EXPECT_EQ(rows[0].x, 0.0f);
            EXPECT_NEAR(rows[0].y, -line1, 1e-5f);
        }
    }
}

// The table as written: heading, one row per line; before any velocity the flows are zero, the
// reference becomes 1 and every percentage is 0.0. A line end at the drying depth or less
// leaves its side out.
TEST_F(Contchk, TableLayoutZeroFlowsAndDrySides) {
    two_triangles();
    line(1, {1, 3, 8});
    line(2, {3, 5});
    CONTCHK();
    const std::vector<std::string> want = {
        "",
        "",
        "          CONTINUITY CHECKS",
        "",
        "          LINE          TOTAL         X FLOW         Y FLOW   PERCENT",
        "             1      0.000E+00      0.000E+00      0.000E+00       0.0",
        "             2      0.000E+00      0.000E+00      0.000E+00       0.0",
    };
    EXPECT_EQ(listing(), want);

    line(1, {1, 3, 8});
    line(2, {3, 5});
    uniform_flow(0.0f, -0.5f);
    BLKLOD.DSET = 2.0f;    // every node's depth of 2 counts as dry
    BLKNOD.DEP(8) = 2.5f;  // one wet end is not enough
    CONTCHK();
    const std::vector<Row> rows = table();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].total, 0.0f);
    BLKLOD.DSET = 0.0f;
    BLKNOD.DEP(8) = 2.0f;
    line(1, {1, 3, 8});
    CONTCHK();
    EXPECT_NEAR(table()[0].total, 10.0f, 1e-5f);
}

// No lines: nothing is written and nothing changes.
TEST_F(Contchk, NoLinesDoNothing) {
    two_triangles();
    BLK1.NCL = 0;
    BLKCCL.LMT(1) = 2;
    BLKCCL.LINE(1, 1) = 1;
    BLKCCL.LINE(1, 2) = 3;
    CONTCHK();
    EXPECT_EQ(BLKCCL.LMT(1), 2);
    EXPECT_EQ(BLKCCL.LINE(1, 2), 3);
    EXPECT_TRUE(listing().empty());
}

// A single-node line: the trapezoidal section of a one-dimensional node (depth 2, bottom width
// 10, side slopes 1 and 1, speed 5: 2/2 (20 + 2 x 2) x 5 = 120), or the layers below a layered
// node with the speed along its flow direction.
TEST_F(Contchk, SingleNodeSections) {
    two_triangles();
    BLKNOD.NDEP(3) = 1;
    BLKNOD.WIDTH(3) = 10.0f;
    BLKNOD.SS1(3) = BLKNOD.SS2(3) = 1.0f;
    BLKNOD.VEL(1, 3) = 3.0f;
    BLKNOD.VEL(2, 3) = 4.0f;
    line(1, {3});
    CONTCHK();
    std::vector<Row> rows = table();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].total, 120.0f);
    EXPECT_EQ(rows[0].x, 120.0f);
    EXPECT_EQ(rows[0].y, 0.0f);
    EXPECT_EQ(rows[0].percent, 100.0f);

    // Layered: node 3 over the levels 0, -0.5, -1, -1.5, -2 (nodes 3, 51..54), bed at -2,
    // reference elevation 0, depth 3 (scale 1.5), width 4, flow direction 30 degrees and a
    // velocity of speed 2 along it: 4 x 3 x 2 = 24.
    BLK1.ELEV = 0.0f;
    BLKNOD.AO(3) = -2.0f;
    BLKNOD.DEP(3) = 3.0f;
    BLKNOD.NDEP(3) = 5;
    BLKNOD.NBELOW(3) = 50;
    BLKNOD.WIDTH(3) = 4.0f;
    BLKNOD.ALFA(3) = float(std::numbers::pi / 6.0);
    for (int32_t j : {3, 51, 52, 53, 54}) {
        BLKXYZ.CORD(j, 3) = j == 3 ? 0.0 : -0.5 * (j - 50);
        BLKNOD.VEL(1, j) = 2.0f * std::cos(BLKNOD.ALFA(3));
        BLKNOD.VEL(2, j) = 2.0f * std::sin(BLKNOD.ALFA(3));
    }
    line(1, {3});
    CONTCHK();
    rows = table();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].total, 24.0f, 1e-5f);
}

// A layered side: the vertical face below it, quadrilateral layers where both corner lines
// have them, closed by a triangle. With a uniform velocity the flow is u times the face's area
// per unit length along y (the mean of the two depths, for straight layer lines) times dy.
TEST_F(Contchk, LayeredSidesIntegrateTheVerticalFace) {
    struct Case {
        const char* name;
        int32_t na, nb;  // levels below corners 3 and 5
        float ha, hb;    // depths
        float area;      // face area per unit length of the side
    };
    for (const Case& c : {Case{"two layers each", 5, 5, 2.0f, 2.0f, 2.0f}, Case{"a deeper", 5, 3, 2.0f, 1.0f, 1.5f},
                          Case{"b deeper", 3, 5, 1.0f, 2.0f, 1.5f}, Case{"b unlayered", 3, 1, 1.0f, 0.0f, 0.5f}}) {
        clear_blocks();
        BLKLOD.DSET = 0.0f;
        listing();
        two_triangles();
        BLK1.ELEV = 0.0f;
        // Side 3-4-5 along x = 0 from y = 0 to y = 3; node lines below 3 (base 30), 4 (40), 5 (50).
        const auto column = [](int32_t top, int32_t base, int32_t levels, float depth, int32_t step) {
            BLKNOD.NDEP(top) = levels;
            BLKNOD.NBELOW(top) = base;
            BLKNOD.AO(top) = -depth;
            BLKNOD.DEP(top) = depth;
            BLKXYZ.CORD(top, 3) = 0.0;
            const double dz = levels > 1 ? depth / double(levels - 1) * step : 0.0;
            for (int32_t j = 1; j < levels; ++j) BLKXYZ.CORD(base + j, 3) = -dz * j / step;
        };
        column(3, 30, c.na, c.ha, 1);
        column(5, 50, c.nb, c.hb, 1);
        // The mid-side line holds only the layer boundaries: 0, -1, -2, ...
        const int32_t mid_levels = (std::max(c.na, c.nb) + 1) / 2;
        BLKNOD.NDEP(4) = mid_levels;
        BLKNOD.NBELOW(4) = 40;
        for (int32_t j = 1; j < mid_levels; ++j) BLKXYZ.CORD(40 + j, 3) = -double(j);
        uniform_flow(0.7f, 0.0f);
        line(1, {3, 5});
        CONTCHK();
        const std::vector<Row> rows = table();
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_NEAR(rows[0].x, 0.7f * c.area * 3.0f, 1e-5f) << c.name;
        EXPECT_EQ(rows[0].y, 0.0f) << c.name;
    }
}

// 48 corners fill the 95 positions; a 49th would run past the table: the run stops.
TEST_F(Contchk, LongestLine) {
    two_triangles();
    std::vector<int32_t> corners(48, 3);
    line(1, corners);
    CONTCHK();
    EXPECT_EQ(BLKCCL.LMT(1), 95);
    corners.push_back(3);
    line(1, corners);
    const Outcome stop = outcome_of([] { CONTCHK(); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.status, 0);
    EXPECT_TRUE(
        contains(console_lines(), " ERROR -- CONTINUITY LINE 1: CORNERS (AT MOST 48) OUT OF RANGE:          49"));
    EXPECT_TRUE(contains(console_lines(), " STOP in CONTCHK"));
    EXPECT_EQ(BLKCCL.LMT(1), 49);  // nothing was changed
}

// A whole run on the small grid with a continuity line along its lower edge (corners 1, 3, 5)
// and a "BC" card on it: the completed line's mid-side nodes 2 and 4 are held too.
class ContchkRun : public runtest::ModelRunTest {};

TEST_F(ContchkRun, LineBoundaryCardHoldsTheCompletedMidSideNodes) {
    driver_files({6, 8, 11, 13, 15});
    control.insert(control.begin() + long(find("ENDGEO")), "CC1            1       3       5");
    control.insert(control.begin() + long(find("ENDSTEP")), "BC            -1    0.50    0.25    0.50    0.25    0.50");
    const runtest::Outcome o = run();
    ASSERT_FALSE(o.stopped) << o.message << console.str();
    EXPECT_EQ(BLKCCL.LMT(1), 5);
    const std::string b = file("w0.brs");
    ASSERT_EQ(b.size(), 16u + 20u * 15u);
    for (int32_t n = 1; n <= 5; ++n) {
        EXPECT_EQ(BLKNOD.NFIX(n), 1) << n;
        EXPECT_EQ(BLKNOD.IFIXBC(n), -1) << n;
        for (int k = 0; k < 5; ++k) {
            float c;
            std::memcpy(&c, b.data() + 16 + 4 * (15 * k + n - 1), 4);
            EXPECT_EQ(c, k % 2 == 0 ? 0.5f : 0.25f) << "node " << n << " tracer " << k + 1;
        }
    }
    const std::string l = listing();
    EXPECT_NE(l.find("          CONTINUITY CHECKS\r\n\r\n"
                     "          LINE          TOTAL         X FLOW         Y FLOW   PERCENT\r\n"
                     "             1      0.000E+00      0.000E+00      0.000E+00       0.0\r\n"),
              std::string::npos);
    EXPECT_NE(l.find(" BOUNDARY CONDITION SPECIFIED FOR LINE     1   WITH THE FOLLOWING NODES\r\n\r\n"
                     "           1      2      3      4      5\r\n"),
              std::string::npos);
}

}  // namespace
