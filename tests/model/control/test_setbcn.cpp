#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/control/bndinfl.hpp"
#include "model/control/boundary_fixture.hpp"
#include "model/control/setbcn.hpp"

namespace {

using namespace model;
using namespace boundarytest;

using Boundary = BoundaryTest;

void set_velocity(int32_t n, double u, double v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    BLKNOD.VEL(1, n) = float(c * u - s * v);
    BLKNOD.VEL(2, n) = float(s * u + c * v);
}

// Net inflow through the boundary edges of the two-triangle mesh, worked out by hand from
// the edge vectors (x_b - x_a) v - (y_b - y_a) u:
//   node 3 (corner on the x-axis): edges 1->3 and 3->8, S = 4v + 6v;
//   node 2 (mid-side of 1->3): S = 4v;
//   node 4 (interior mid-side): +3u and -3u cancel, S = 0;
//   node 8 (corner): edges 3->8 and 8->5, S = 6v + (-6v - 3u);
//   node 1 (corner): edges 5->1 and 1->3, S = (-4v + 3u) + 4v;
//   node 5 (corner): edges 5->1 and 8->5, S = (-4v + 3u) + (-6v - 3u).
struct FluxCase {
    int32_t node;
    double u, v;
    double inflow;  // hand-computed S
};

TEST_F(Boundary, FluxTestHoldsInflowAndFreesOutflowUnderRotation) {
    const FluxCase cases[] = {
        {3, 0.0, 1.0, 10.0}, {3, 0.0, -1.0, -10.0}, {3, 0.7, 0.2, 2.0},   {2, 0.0, 0.5, 2.0},  {2, 0.3, -0.5, -2.0},
        {4, 1.0, 0.0, 0.0},  {4, -0.4, 2.0, 0.0},   {8, -1.0, 0.0, 3.0},  {8, 1.0, 0.0, -3.0}, {8, 0.0, 1.0, 0.0},
        {1, 1.0, 0.0, 3.0},  {1, 0.0, 1.0, 0.0},    {5, 0.0, -1.0, 10.0}, {5, 0.5, 0.3, -3.0},
    };
    for (double angle : {0.0, std::numbers::pi / 6.0, std::numbers::pi / 2.0, 2.5, -1.0}) {
        two_triangles(angle);
        for (const auto& c : cases) {
            BLKNOD.IFIXBC(c.node) = 1;
            set_velocity(c.node, c.u, c.v, angle);
            const int32_t expected = c.inflow > 1.0e-4 ? 1 : 0;
            EXPECT_EQ(BNDINFL(c.node), expected)
                << "node " << c.node << " u " << c.u << " v " << c.v << " angle " << angle;
            set_velocity(c.node, 0.0, 0.0, 0.0);
        }
    }
}

// The side from node 3 to node 5 (mid-side 4) is interior while the second triangle is part of
// the mesh, even when the flux sum skips it (a junction material); it is a boundary side of the
// first triangle once the second is inactive (code 0 or below). At node 3 with u = 2, v = 1 the first triangle
// gives 4v, plus -3u across that side when it is a boundary side.
TEST_F(Boundary, SideSharedWithSkippedElementIsNotABoundary) {
    const struct {
        int32_t imat2;
        double u;
        int32_t expected;
    } cases[] = {
        {950, 2.0, 1},   // S = 4
        {0, 2.0, 0},     // S = 4 - 6
        {0, -2.0, 1},    // S = 4 + 6
        {950, -2.0, 1},  // S = 4
        {-1, 2.0, 0},    // a negative code is inactive as 0 is: S = 4 - 6
        {-1, -2.0, 1},   // S = 4 + 6
    };
    for (const auto& c : cases) {
        two_triangles();
        BLKNOD.IMAT(2) = c.imat2;
        BLKNOD.IFIXBC(3) = 1;
        set_velocity(3, c.u, 1.0, 0.0);
        EXPECT_EQ(BNDINFL(3), c.expected) << c.imat2 << " " << c.u;
    }
}

TEST_F(Boundary, AlwaysHeldNodeIgnoresTheFlowAndZeroFlowFreesTheOthers) {
    two_triangles();
    BLKNOD.IFIXBC(3) = -1;
    set_velocity(3, 0.0, -1.0, 0.0);  // outflow
    EXPECT_EQ(BNDINFL(3), 1);
    BLKNOD.IFIXBC(8) = 1;  // no velocity at all
    EXPECT_EQ(BNDINFL(8), 0);
}

// A quadratic channel element along its direction of numbering, rotated with its flow: the
// upstream end (i = 1) takes inflow, the downstream end (i = 3) outflow.
TEST_F(Boundary, ChannelEndsUpstreamHeldDownstreamFree) {
    for (double angle : {0.0, std::numbers::pi / 2.0, 0.6, std::numbers::pi, -2.0}) {
        clear_blocks();
        BLK1.NP = BLK1.NPSURF = 3;
        BLK1.NE = BLK1.NESURF = 1;
        for (int32_t n = 1; n <= 3; ++n) {
            const double x = 5.0 * (n - 1);
            BLKXYZ.CORD(n, 1) = std::cos(angle) * x;
            BLKXYZ.CORD(n, 2) = std::sin(angle) * x;
            BLKNOD.NSURF(n) = n;
            BLKNOD.DEP(n) = 1.0f;
            BLKNOD.WIDTH(n) = 2.0f;
            BLKNOD.IFIXBC(n) = 1;
            set_velocity(n, 1.0, 0.0, angle);
        }
        set_element(1, 1, 6, {1, 2, 3});
        EXPECT_EQ(BNDINFL(1), 1) << angle;
        EXPECT_EQ(BNDINFL(3), 0) << angle;
        set_velocity(1, -1.0, 0.0, angle);
        set_velocity(3, -1.0, 0.0, angle);
        EXPECT_EQ(BNDINFL(1), 0) << angle;
        EXPECT_EQ(BNDINFL(3), 1) << angle;
    }
}

TEST_F(Boundary, SetbcnHoldsOrFreesTheSurfaceNode) {
    two_triangles();
    BLK1.NQAL = 3;
    BLK1.ICYC = 1;
    BLK1.IIC = 0;  // first step of a run without initial conditions
    for (int32_t k = 1; k <= 3; ++k) {
        BLKEST.BCV(3, k) = float(k);
        BLKEST.BCV(8, k) = 5.0f;
        BLKNOD.CONC(k, 8) = 0.25f;
        BLKNOD.VDOT(k, 3) = 9.0f;
    }
    BLKNOD.IFIXBC(3) = -1;
    BLKNOD.IFIXBC(8) = 1;
    BLKNOD.NFIX(8) = 1;
    SETBCN(3);
    SETBCN(8);
    EXPECT_EQ(BLKNOD.NFIX(3), 1);
    EXPECT_EQ(BLKNOD.NFIX(8), 0);
    for (int32_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(BLKNOD.CONC(k, 3), float(k));
        EXPECT_EQ(BLKNOD.VOLD(k, 3), float(k));
        EXPECT_EQ(BLKNOD.VDOT(k, 3), 0.0f);
        EXPECT_EQ(BLKNOD.CONC(k, 8), 0.25f);  // a free node keeps its computed value
    }
    // Later steps leave the start-of-step values alone; the added temperature is not touched.
    BLK1.ICYC = 2;
    BLK1.ITAUTO = 1;
    BLKEST.BCV(3, 1) = 7.0f;
    BLKEST.BCV(3, 3) = 8.0f;
    SETBCN(3);
    EXPECT_EQ(BLKNOD.CONC(1, 3), 7.0f);
    EXPECT_EQ(BLKNOD.VOLD(1, 3), 1.0f);
    EXPECT_EQ(BLKNOD.CONC(3, 3), 3.0f);
}

// A column of three levels under surface node 1 (nodes 11 and 12), bed at -4, surface at 0.
class Column : public BoundaryTest {
protected:
    void SetUp() override {
        BoundaryTest::SetUp();
        BLK1.NP = 12;
        BLK1.NPSURF = 1;
        BLK1.NQAL = 2;
        BLK1.ELEV = 0.0f;
        BLKNOD.NBELOW(1) = 10;
        BLKNOD.NDEP(1) = 3;
        BLKNOD.NSURF(1) = 1;
        const double z[3] = {0.0, -2.0, -4.0};
        const int32_t nodes[3] = {1, 11, 12};
        for (int i = 0; i < 3; ++i) {
            BLKNOD.AO(nodes[i]) = -4.0f;
            BLKXYZ.CORD(nodes[i], 3) = z[i];
            BLKNOD.IFIXBC(nodes[i]) = -1;
            BLKNOD.NSURF(nodes[i]) = 1;
        }
    }
};

TEST_F(Column, PowerProfileAndNegativeSurfaceValue) {
    BLKCON.CMIN(1) = 0.5f;
    BLKCON.CPOWER(1) = 2.0f;
    BLKEST.BCV(1, 1) = 10.0f;
    BLKEST.BCV(1, 2) = -10.0f;  // magnitude to the whole column, no profile
    SETBCN(1);
    EXPECT_FLOAT_EQ(BLKEST.BCV(11, 1), 6.25f);  // 10 (0.5 + 0.5 * 0.5^2)
    EXPECT_FLOAT_EQ(BLKEST.BCV(12, 1), 5.0f);
    EXPECT_FLOAT_EQ(BLKNOD.CONC(1, 11), 6.25f);
    EXPECT_EQ(BLKNOD.CONC(2, 1), -10.0f);
    EXPECT_EQ(BLKNOD.CONC(2, 11), 10.0f);
    EXPECT_EQ(BLKNOD.CONC(2, 12), 10.0f);
    for (int32_t j : {1, 11, 12}) EXPECT_EQ(BLKNOD.NFIX(j), 1);
}

TEST_F(Column, ColumnDerivativesFollowTheStepLength) {
    BLKEST.BCV(1, 1) = 4.0f;
    BLKNOD.VOLD(1, 11) = 1.0f;
    BLKNOD.VDOTO(1, 11) = 0.5f;
    BLK1.DELT = 3600.0f;
    SETBCN(1);
    // (4 - 1) * 2 / 3600 - 0.5 * (2 - 1)
    EXPECT_FLOAT_EQ(BLKNOD.VDOT(1, 11), 3.0f * 2.0f / 3600.0f - 0.5f);
    BLK1.DELT = 0.0f;
    SETBCN(1);
    EXPECT_EQ(BLKNOD.VDOT(1, 11), 0.0f);
    EXPECT_EQ(BLKNOD.VDOT(1, 1), 0.0f);
}

TEST_F(Column, ColumnNodeWithoutInflowIsFreed) {
    // Under a surface node given with a positive number every node takes the flow test: the
    // surface node and the bed node (which looks at the flow of the node above it) have none;
    // node 11 is held by a value of its own.
    BLKNOD.IFIXBC(1) = 1;
    BLKNOD.IFIXBC(12) = 0;
    BLKNOD.NFIX(12) = 1;
    BLKEST.BCV(1, 1) = 4.0f;
    SETBCN(1);
    EXPECT_EQ(BLKNOD.NFIX(1), 0);
    EXPECT_EQ(BLKNOD.NFIX(11), 1);
    EXPECT_EQ(BLKNOD.NFIX(12), 0);
}

TEST_F(Column, ColumnOfAnAlwaysHeldSurfaceNodeIsHeldWithIt) {
    // No card gives the column nodes values of their own (IFIXBC 0) and nothing flows: the
    // column follows its surface node, held whatever the flow (-1) or free by the flow test (1).
    BLKNOD.IFIXBC(11) = 0;
    BLKNOD.IFIXBC(12) = 0;
    BLKEST.BCV(1, 1) = 4.0f;
    for (const int32_t fix : {-1, 1}) {
        SCOPED_TRACE(fix);
        BLKNOD.IFIXBC(1) = fix;
        for (int32_t j : {1, 11, 12}) {
            BLKNOD.NFIX(j) = 1 - (fix == -1 ? 1 : 0);
            BLKNOD.CONC(1, j) = 0.5f;
        }
        SETBCN(1);
        const int32_t held = fix == -1 ? 1 : 0;
        for (int32_t j : {1, 11, 12}) {
            EXPECT_EQ(BLKNOD.NFIX(j), held) << j;
            EXPECT_EQ(BLKNOD.CONC(1, j), held ? 4.0f : 0.5f) << j;
        }
    }
}

}  // namespace
