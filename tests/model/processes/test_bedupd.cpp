// The bed update on a hand-built mesh: node shares by element kind, the material ranges, the
// bed-face redirection, bed groups in turn and the steady-step rule.
#include <gtest/gtest.h>

#include <initializer_list>

#include "model/common/blocks.hpp"
#include "model/processes/bedupd.hpp"

namespace {

using namespace model;

void element(int32_t e, int32_t imat, std::initializer_list<int32_t> nodes, float area) {
    Blknod& nod = BLKNOD;
    nod.IMAT(e) = imat;
    nod.NCORN(e) = int32_t(nodes.size());
    for (int32_t j = 1; j <= 20; ++j) nod.NOP(e, j) = 0;
    int32_t j = 0;
    for (int32_t n : nodes) nod.NOP(e, ++j) = n;
    nod.AREA(e) = area;
    BLKLOD.ELWK3(e) = 0;
}

// A 6-node triangle of material 1 (area 30), an 8-node quadrilateral of material 2 (area 50)
// and a line element of material 3 (length 10; widths 3 at node 5, 2 at node 15, none at
// node 14) share node 5; element 5, an excluded junction
// element (area 40), has the bed face element 6 of material 2001 beneath it, which holds node 5
// at its third position and node 22 at its first. Element 4, another junction element, holds
// node 16 alone; node 30 lies on no element. Water 3 and bed 1 at every node, two arbitrary
// constituents without couplings, the first bed-coupled (group 1).
class Bedupd : public ::testing::Test {
protected:
    void SetUp() override {
        BLK1.NP = 30;
        BLK1.NE = 6;
        BLK1.NESURF = 5;
        BLK1.NQAL = 2;
        BLK1.DELT = 3600.0f;
        element(1, 1, {1, 2, 3, 4, 5, 6}, 30.0f);
        element(2, 2, {5, 7, 8, 9, 10, 11, 12, 13}, 50.0f);
        element(3, 3, {5, 14, 15}, 10.0f);
        element(4, 950, {16, 17, 18, 19, 20, 21}, 20.0f);
        element(5, 950, {31, 32, 33, 34, 35, 36}, 40.0f);
        element(6, 2001, {22, 23, 5, 24, 25, 26, 27, 28}, 999.0f);
        BLKLOD.ELWK3(5) = 6;
        BLKNOD.WIDTH.fill(0.0f);
        BLKNOD.WIDTH(5) = 3.0f;
        BLKNOD.WIDTH(15) = 2.0f;
        Blkcon& con = BLKCON;
        for (int32_t* pos : {&con.ITEMP, &con.IDO, &con.ISSED, &con.ISAND, &con.ISALIN, &con.IALG}) *pos = 0;
        con.ITYPQ(1) = con.ITYPQ(2) = 1;
        con.IBEDQ.fill(0);
        con.IBEDM.fill(0);
        con.IBEDQ(1) = con.IBEDM(1) = 1;
        con.ICOUPL(1, 1) = con.ICOUPL(2, 1) = 0;
        BLK1.RATEQ.fill(0.0f);
        BLK1.RATEB.fill(0.0f);
        // Bed thickness and exchange: X = BEDDIF / BEDTHK is 2e-5, 5e-5 and 2e-5 per second.
        const float thk[4] = {0.0f, 0.5f, 0.2f, 1.0f}, dif[4] = {0.0f, 1e-5f, 1e-5f, 2e-5f};
        for (int32_t m = 0; m <= 3; ++m) {
            BLKBED.BEDTHK(m) = thk[m];
            BLKBED.BEDDIF(m) = dif[m];
        }
        for (int32_t n = 1; n <= 36; ++n)
            for (int32_t k = 1; k <= 2; ++k) {
                BLKNOD.CONC(k, n) = 3.0f;
                BLKNOD.CONB(k, n) = 1.0f;
            }
    }
    static float bed(int32_t k, int32_t n) { return BLKNOD.CONB(k, n); }
};

TEST_F(Bedupd, EachNodeMovesByTheAreaAndThicknessWeightedMeanRate) {
    BEDUPD();
    // A node on one element moves by DELT X (C - CB) whatever its share.
    EXPECT_FLOAT_EQ(bed(1, 2), 1.0f + 3600.0f * 2e-5f * 2.0f);   // triangle, mid-side
    EXPECT_FLOAT_EQ(bed(1, 1), 1.0f + 3600.0f * 2e-5f * 2.0f);   // triangle, corner
    EXPECT_FLOAT_EQ(bed(1, 8), 1.0f + 3600.0f * 5e-5f * 2.0f);   // quadrilateral
    EXPECT_FLOAT_EQ(bed(1, 15), 1.0f + 3600.0f * 2e-5f * 2.0f);  // line element
    EXPECT_EQ(bed(1, 14), 1.0f);                                 // a line element's share is its width's: none here
    EXPECT_FLOAT_EQ(bed(1, 22), 1.0f + 3600.0f * 2e-5f * 2.0f);  // bed face under element 5
    // Node 5, by hand: shares w = 30 x 2/9, 50 x 1/6, 3 x 10 x 1/6 and 40 x 1/6 (the area of
    // the surface element 5, not of its bed face); DELT (C - CB) sum(BEDDIF w) / sum(BEDTHK w)
    // = 3600 x 2 x 3.16667e-4 / 13.3333 = 0.171.
    EXPECT_NEAR(bed(1, 5), 1.171f, 2e-6f);
    // Junction elements and nodes on no element keep their bed; so does a constituent without
    // a bed coupling, and the water column is not touched.
    EXPECT_EQ(bed(1, 16), 1.0f);
    EXPECT_EQ(bed(1, 30), 1.0f);
    for (int32_t n : {1, 5, 8, 22}) {
        EXPECT_EQ(bed(2, n), 1.0f);
        EXPECT_EQ(BLKNOD.CONC(1, n), 3.0f);
    }
    EXPECT_EQ(BLKCON.NPS, 2);
}

TEST_F(Bedupd, LaterGroupsSeeTheBedValuesOfEarlierGroups) {
    // Constituent 2 forms group 2 and grows in the bed on constituent 1's bed value at
    // 0.864 per day (1e-5 per second), with no exchange of its own (water = bed).
    BLKCON.IBEDQ(2) = BLKCON.IBEDM(2) = 2;
    BLKCON.ICOUPL(2, 1) = 1;
    BLKCON.ICOUPL(2, 2) = 1;
    for (int32_t m = 0; m <= 3; ++m) BLK1.RATEB(2, 3, m) = 0.864f;
    for (int32_t n = 1; n <= 36; ++n) BLKNOD.CONC(2, n) = 1.0f;
    BEDUPD();
    // Node 8: constituent 1's bed moved to 1.36 first; constituent 2 grows on that.
    EXPECT_FLOAT_EQ(bed(1, 8), 1.36f);
    EXPECT_FLOAT_EQ(bed(2, 8), 1.0f + 3600.0f * 1e-5f * 1.36f);
    EXPECT_EQ(BLKCON.NPS, 3);
}

TEST_F(Bedupd, SteadyStepGivesTheBedTheWaterValues) {
    BLK1.DELT = 0.0f;
    BEDUPD();
    for (int32_t n = 1; n <= 30; ++n) {
        EXPECT_EQ(bed(1, n), 3.0f) << n;
        EXPECT_EQ(bed(2, n), 1.0f) << n;
    }
    EXPECT_EQ(bed(1, 31), 1.0f);  // beyond NP
}

}  // namespace
