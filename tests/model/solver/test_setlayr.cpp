#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/common/reset.hpp"
#include "model/solver/elgeom.hpp"
#include "model/solver/setlayr.hpp"
#include "test_support.hpp"

using namespace model;

namespace {

void clear_mesh() {
    BLK1.NQAL = 0;
    BLK1.MAXP = int32_t(MNP);
    BLK1.MAXE = int32_t(MEL);
    BLK1.UNSET = -1.0E20f;
    reset_mesh_arrays();
    BLKNOD.NETYP.fill(0);
}

// A 10 x 10 quadrilateral of eight nodes at (x0, 0).
void quad(int e, int first, double x0, int imat) {
    const double xs[8] = {0, 5, 10, 10, 10, 5, 0, 0};
    const double ys[8] = {0, 0, 0, 5, 10, 10, 10, 5};
    for (int k = 1; k <= 8; ++k) {
        const int n = first + k - 1;
        BLKNOD.NOP(e, k) = n;
        BLKXYZ.CORD(n, 1) = x0 + xs[k - 1];
        BLKXYZ.CORD(n, 2) = ys[k - 1];
    }
    BLKNOD.NCORN(e) = 8;
    BLKNOD.IMAT(e) = imat;
    BLKNOD.NETYP(e) = imat > 900 ? 17 : 16;
}

}  // namespace

// Plan area for the two-dimensional elements of codes 1..900; the others, inactive ones of
// code 0 or below among them, keep what they had.
TEST(Elgeom, AreasOfTheTwoDimensionalElements) {
    clear_mesh();
    quad(1, 1, 0.0, 1);
    quad(2, 9, 20.0, 0);
    quad(3, 17, 40.0, 950);
    quad(4, 25, 60.0, -5);
    BLK1.NE = 4;
    for (int e = 1; e <= 4; ++e) BLKNOD.AREA(e) = 7.0f;
    ELGEOM();
    EXPECT_FLOAT_EQ(BLKNOD.AREA(1), 100.0f);
    EXPECT_FLOAT_EQ(BLKLOD.AREA2(1), 100.0f);
    EXPECT_EQ(BLKNOD.AREA(2), 7.0f);
    EXPECT_EQ(BLKNOD.AREA(3), 7.0f);
    EXPECT_EQ(BLKNOD.AREA(4), 7.0f);  // an inactive code below 0 is passed over like 0
}

// A one-dimensional element gets the direction from its first to its third node.
TEST(Elgeom, DirectionOfTheOneDimensionalElements) {
    clear_mesh();
    const double pts[3][2] = {{1.0, 2.0}, {1.5, 3.0}, {2.0, 4.0}};
    for (int k = 1; k <= 3; ++k) {
        BLKNOD.NOP(1, k) = k;
        BLKXYZ.CORD(k, 1) = pts[k - 1][0];
        BLKXYZ.CORD(k, 2) = pts[k - 1][1];
    }
    BLKNOD.NCORN(1) = 3;
    BLKNOD.IMAT(1) = 2;
    BLKNOD.NETYP(1) = 6;
    BLK1.NE = 1;
    std::ostringstream console;
    io::set_console(nullptr, &console);
    // The one-dimensional element routine may not be part of this build: its stop is let pass.
    testsupport::outcome_of([] { ELGEOM(); });
    EXPECT_FLOAT_EQ(BLKNOD.TH(1), float(std::atan2(2.0, 1.0)));

    // Without a node in slot 3 the element keeps its given angle.
    BLKNOD.NOP(1, 3) = 0;
    BLKNOD.TH(1) = 0.75f;
    testsupport::outcome_of([] { ELGEOM(); });
    io::set_console(nullptr, nullptr);
    EXPECT_EQ(BLKNOD.TH(1), 0.75f);
}

// Column groups in elimination order: a head (surface element) counts itself and the
// volume elements and slices after it; faces are never members; a member before any head
// belongs to none.
TEST(Setlayr, ColumnGroups) {
    clear_mesh();
    BLK1.NE = 10;
    BLK1.NESURF = 3;
    const int netyp[11] = {0, 21, 15, 15, 21, 22, 11, 15, 24, 16, 21};
    const int imat[11] = {0, 1, 5002, 5003, 1, 1, 1001, 5003, 1, 1, 1};
    for (int e = 1; e <= 10; ++e) {
        BLKNOD.NETYP(e) = netyp[e];
        BLKNOD.IMAT(e) = imat[e];
        BLKLOD.LAYREF(e) = 99;
        BLKLOD.NLAYR(e) = 42;
    }
    const int order[10] = {8, 1, 6, 4, 5, 2, 3, 7, 10, 9};
    for (int i = 1; i <= 10; ++i) BLKNOD.ELORD(i) = order[i - 1];
    SETLAYR();
    const int nlayr[11] = {0, 3, 1, 3, 0, 0, 0, 0, 0, 0, 0};
    const int layref[11] = {0, 3, 99, 6, -1, -1, 99, -3, 99, 99, -3};
    for (int e = 1; e <= 10; ++e) {
        EXPECT_EQ(BLKLOD.NLAYR(e), nlayr[e]) << e;
        EXPECT_EQ(BLKLOD.LAYREF(e), layref[e]) << e;
    }
}
