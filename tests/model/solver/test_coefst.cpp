// Surface, bed and side faces: for a uniform concentration the summed right-hand sides and
// matrix are the face's area (or width times length) times the point terms of the source-term
// routine; the area comes from the faces' curved edges in closed form; side faces give nothing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "coef_fixture.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/coefst.hpp"

namespace {

using namespace coeftest;
using XY = std::array<double, 2>;

void coefst(int32_t n, int32_t mode) { model::COEFST(n, mode); }

// Area enclosed by a counter-clockwise loop of quadratic edges, corner, mid-side node, corner,
// ...: the corners' polygon, and per edge from A to B through M the parabolic segment
// -(2/3) (B - A) x (M - (A + B)/2).
double curved_area(const std::vector<XY>& loop) {
    const std::size_t n = loop.size();
    double area = 0.0;
    for (std::size_t i = 0; i < n; i += 2) {
        const XY& a = loop[i];
        const XY& m = loop[i + 1];
        const XY& b = loop[(i + 2) % n];
        area += 0.5 * (a[0] * b[1] - b[0] * a[1]);
        const double dx = m[0] - 0.5 * (a[0] + b[0]), dy = m[1] - 0.5 * (a[1] + b[1]);
        area -= 2.0 / 3.0 * ((b[0] - a[0]) * dy - (b[1] - a[1]) * dx);
    }
    return area;
}

// Face e on nodes 1..n at the plan positions of `loop`, with its material code and type.
void set_face(int32_t e, const std::vector<XY>& loop, int32_t imat, int32_t netyp) {
    std::vector<int32_t> nodes;
    for (std::size_t j = 0; j < loop.size(); ++j) {
        set_node(int32_t(j) + 1, loop[j][0], loop[j][1]);
        nodes.push_back(int32_t(j) + 1);
    }
    set_element(e, nodes, imat);
    BLKNOD.NETYP(e) = netyp;
}

const std::vector<XY> QUAD = {{0, 0},     {1.0, -0.15}, {2, 0.2},    {2.25, 1.0},
                              {2.3, 1.8}, {1.1, 1.75},  {-0.1, 1.5}, {0.05, 0.7}};
const std::vector<XY> TRIANGLE = {{0, 0}, {1.1, 0.1}, {2, 0.3}, {1.15, 1.05}, {0.2, 1.6}, {-0.05, 0.8}};

// One arbitrary constituent whose rate enters the matrix, settling at 0.002 and with a
// benthic source 0.01 at the bed, at 0.6 everywhere; depth 2 over a bed at -3.
void bed_constituent() {
    reset_state(1);
    BLK1.ZSCL = 1.0f;
    BLKCON.IQLST(1, 1) = -1;
    BLK1.RATEQ(1, 1, 1) = 0.002f;
    BLK1.RATEQ(1, 2, 1) = 0.01f;
    for (int32_t n = 1; n <= 8; ++n) {
        BLKNOD.CONC(1, n) = 0.6f;
        BLKNOD.DEP(n) = 2.0f;
        BLKNOD.AO(n) = -3.0f;
    }
}

struct Sums {
    double f = 0.0;
    double k = 0.0;
};

Sums sums(int32_t ncn) {
    Sums s;
    for (int32_t i = 1; i <= ncn; ++i) {
        s.f += BLKEST.F(i, 1);
        for (int32_t j = 1; j <= ncn; ++j) s.k += BLKEST.ESTIFM(i, j);
    }
    return s;
}

TEST(Coefst, BedFaceIntegratesThePointTermsOverItsArea) {
    // At the bed the constituent settles out at WS = 0.002 and gains the benthic source 0.01;
    // its rate is 0: per unit area the residual is (0 - WS) C + SRC, the matrix WS - 0.
    // INOTR other than 1 weighs the face by the reference depth ELEV - b = 3.
    struct Case {
        const char* name;
        const std::vector<XY>* loop;
        int32_t imat;
        int32_t inotr;
    };
    const Case cases[] = {
        {"quadrilateral", &QUAD, 2001, 1},
        {"triangle", &TRIANGLE, 2001, 1},
        {"quadrilateral, 16 points", &QUAD, 2101, 1},
        {"triangle, 16 points", &TRIANGLE, 2101, 1},
        {"quadrilateral, transformed", &QUAD, 2001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bed_constituent();
        BLKTIM.INOTR = c.inotr;
        set_face(1, *c.loop, c.imat, 12);
        const int32_t ncn = int32_t(c.loop->size());
        const double area = curved_area(*c.loop);
        const double weight = area * (c.inotr == 1 ? 1.0 : 3.0);
        coefst(1, 0);
        EXPECT_NEAR(BLKLOD.AREA2(1), area, 1e-6 * area);
        EXPECT_EQ(sums(ncn).f, 0.0);
        coefst(1, 1);
        EXPECT_EQ(BLK1.NCN, ncn);
        EXPECT_NEAR(BLKLOD.AREA2(1), area, 1e-6 * area);
        EXPECT_EQ(BLKLOD.AREA3(1), 0.0f);
        const Sums s = sums(ncn);
        EXPECT_NEAR(s.f, weight * (-0.002 * 0.6 + 0.01), 1e-6 * weight);
        EXPECT_NEAR(s.k, weight * 0.002, 1e-8 * weight);
        double r1 = 0.0;
        for (int32_t n = 1; n <= ncn; ++n) r1 += BLKSOL.R1(n, 1);
        EXPECT_NEAR(r1, s.f, 1e-7);
        coefst(1, 2);
        EXPECT_EQ(sums(ncn).k, 0.0);
        EXPECT_EQ(sums(ncn).f, s.f);
    }
}

TEST(Coefst, SurfaceFaceGivesTheSourceTermsItsPointVelocity) {
    // Oxygen at the surface: the reaeration grows with the speed above 0.5, so the face's terms
    // are those of the point velocity (1.2, 0.4), not of still water.
    const double area = curved_area(QUAD);
    for (float speed_scale : {1.0f, 0.0f}) {
        reset_state(1);
        BLK1.ZSCL = 1.0f;
        BLKCON.ITYPQ(1) = 3;
        BLKCON.IDO = 1;
        BLKCON.IARB(1) = 0;
        BLKCON.IREAER = 0;
        BLKCON.THDOB(3) = BLKCON.THDOB(4) = 1.0f;
        set_face(1, QUAD, 1001, 11);
        for (int32_t n = 1; n <= 8; ++n) {
            BLKNOD.CONC(1, n) = 6.0f;
            BLKNOD.DEP(n) = 2.0f;
            BLKNOD.VEL(1, n) = 1.2f * speed_scale;
            BLKNOD.VEL(2, n) = 0.4f * speed_scale;
        }
        coefst(1, 1);
        model::PointValues C, WS;
        C(1) = 6.0f;
        model::WQSRC(C, C, 1.2f * speed_scale, 0.4f * speed_scale, 2.0f, 1, WS, 0);
        const double point = (BLKCON.DKR(1) - WS(1)) * 6.0 + BLKCON.SRC(1);
        EXPECT_NE(point, 0.0);
        EXPECT_NEAR(sums(8).f, area * point, 1e-5 * std::fabs(area * point)) << speed_scale;
    }
}

TEST(Coefst, SideFacesGiveNothing) {
    // A plane side face returns zeros and no area in every mode; a line side face is measured
    // along its chord but the source terms give side faces no terms.
    for (int32_t mode : {0, 1, 2}) {
        bed_constituent();
        set_face(1, QUAD, 3001, 13);
        BLKSOL.R1(2, 1) = 4.0f;
        coefst(1, mode);
        EXPECT_EQ(BLKLOD.AREA2(1), 0.0f) << mode;
        EXPECT_EQ(sums(8).f, 0.0) << mode;
        EXPECT_EQ(sums(8).k, 0.0) << mode;
        EXPECT_EQ(BLKSOL.R1(2, 1), 4.0f) << mode;
    }
    bed_constituent();
    set_face(1, {{0, 0}, {1.5, 2.0}, {3, 4}}, 3001, 13);
    BLKNOD.NCORN(1) = 3;
    for (int32_t n = 1; n <= 3; ++n) BLKNOD.WIDTH(n) = 2.0f;
    coefst(1, 1);
    EXPECT_NEAR(BLKLOD.AREA2(1), 5.0f, 1e-5f);
    EXPECT_EQ(sums(3).f, 0.0);
    EXPECT_EQ(sums(3).k, 0.0);
}

TEST(Coefst, LineFaceWeighsItsChordByTheChannelWidth) {
    // A bed line face along the chord (0, 0) - (3, 4), its mid-node beside the chord's midpoint:
    // length 5 and direction atan2(4, 3). Width W + (SS1 + SS2) (z - AO) DEP / (ELEV - AO) at
    // the end nodes: 2 at a node on the bed, 2 + 0.5 x 2 = 3 at a node at the reference surface.
    struct Case {
        double z3;  // elevation of the face's last node
        double width;
    };
    for (const Case& c : {Case{-3.0, 2.0}, Case{0.0, 2.5}}) {
        bed_constituent();
        set_face(1, {{0, 0}, {1.26, 2.18}, {3, 4}}, 2001, 2);
        BLKNOD.NCORN(1) = 3;
        for (int32_t n = 1; n <= 3; ++n) {
            BLKNOD.WIDTH(n) = 2.0f;
            BLKNOD.SS1(n) = 0.2f;
            BLKNOD.SS2(n) = 0.3f;
            BLKXYZ.CORD(n, 3) = -3.0;
        }
        BLKXYZ.CORD(3, 3) = c.z3;
        coefst(1, 1);
        EXPECT_NEAR(BLKNOD.TH(1), std::atan2(4.0, 3.0), 1e-6);
        EXPECT_NEAR(BLKLOD.AREA2(1), 5.0, 1e-5);
        EXPECT_EQ(BLK1.NCN, 3);
        const double weight = 5.0 * c.width;  // the mean of the end widths 2 and 2 or 3
        const Sums s = sums(3);
        EXPECT_NEAR(s.f, weight * (-0.002 * 0.6 + 0.01), 1e-6 * weight) << c.z3;
        EXPECT_NEAR(s.k, weight * 0.002, 1e-8 * weight) << c.z3;
    }
}

}  // namespace
