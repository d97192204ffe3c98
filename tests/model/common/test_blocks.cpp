// The global data blocks: index ranges, columns, shared names, texts and the constant tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/common/blocks.hpp"

namespace {

using namespace model;

// Marks the lowest and the highest entry of an index range and counts the marks in the array's
// storage: both ends are entries of the array itself, distinct from each other.
template <class A, class T>
void expect_ends_inside(A& a, T& lowest, T& highest, const char* name) {
    const T lo = lowest, hi = highest;
    lowest = T(-7);
    highest = T(-9);
    EXPECT_EQ(std::count(a.data(), a.data() + a.size(), T(-7)), 1) << name << ": lowest entry";
    EXPECT_EQ(std::count(a.data(), a.data() + a.size(), T(-9)), 1) << name << ": highest entry";
    lowest = lo;
    highest = hi;
}

TEST(Blocks, IndexRangesWithALowerBoundOfZeroHoldBothEnds) {
    expect_ends_inside(BLKSOL.R1, BLKSOL.R1(0, 1), BLKSOL.R1(long(MEQ), long(MQL)), "R1");
    expect_ends_inside(BLKNOD.VDFAC, BLKNOD.VDFAC(1, 0), BLKNOD.VDFAC(long(MNP), long(MQL)), "VDFAC");
    expect_ends_inside(BLKTIM.QPELO, BLKTIM.QPELO(1, 0), BLKTIM.QPELO(long(MEL), long(MQL)), "QPELO");
    expect_ends_inside(BLK1.RATEQ, BLK1.RATEQ(1, 1, 0), BLK1.RATEQ(long(MQL), 8, long(MMAT)), "RATEQ");
    expect_ends_inside(BLKSP.SPNODE, BLKSP.SPNODE(0), BLKSP.SPNODE(long(MSPN)), "SPNODE");
    expect_ends_inside(BLKSED.BLTAU, BLKSED.BLTAU(1, 0), BLKSED.BLTAU(long(MNP), long(MIBLAY)), "BLTAU");
    expect_ends_inside(BLK1.ALGEXT, BLK1.ALGEXT(0), BLK1.ALGEXT(100), "ALGEXT");
}

// The element routines and the solver take the values of one node, or one member of the pass,
// as a column: CONC.column(n) holds constituents 1..20 of node n, R1.column(k) equations 0..MEQ.
TEST(Blocks, AColumnHoldsTheValuesOfOneNode) {
    for (long k = 1; k <= long(MQL); ++k) BLKNOD.CONC(k, 7) = float(k);
    for (long k = 1; k <= long(MQL); ++k) EXPECT_EQ(BLKNOD.CONC.column(7)[k - 1], float(k)) << k;
    BLKSOL.R1(0, 3) = 1.5f;
    BLKSOL.R1(long(MEQ), 3) = 2.5f;
    EXPECT_EQ(BLKSOL.R1.column(3)[0], 1.5f);
    EXPECT_EQ(BLKSOL.R1.column(3)[MEQ], 2.5f);
    for (long k = 1; k <= long(MQL); ++k) BLKNOD.CONC(k, 7) = 0.0f;
    BLKSOL.R1(0, 3) = BLKSOL.R1(long(MEQ), 3) = 0.0f;
}

TEST(Blocks, SharedNamesAddressOneStorage) {
    BLKXYZ.CORD(17, 3) = 4.5;
    EXPECT_EQ(&BLKXYZ.ZNODE(17), &BLKXYZ.CORD(17, 3));
    EXPECT_EQ(BLKXYZ.ZNODE(17), 4.5);
    BLKNOD.NBOUND(9) = 2.0f;
    EXPECT_EQ(BLKNOD.VDFAC(9, 0), 2.0f);
    BLKBUF.ROWB(MBUFSZ) = 1.5f;
    EXPECT_EQ(detail::BUFFER_STORE.ROWB(MBUFSZ), 1.5f);
    BLKXYZ.CORD(17, 3) = 0.0;
    BLKNOD.VDFAC(9, 0) = 0.0f;
    BLKBUF.ROWB(MBUFSZ) = 0.0f;
}

TEST(Blocks, TextsStartBlankAtTheirDeclaredLength) {
    struct Text {
        const char* name;
        const std::string& value;
        std::size_t length;
    };
    const Text texts[] = {
        {"TITLE", BLKCHR.TITLE, 80},      {"CNAME(30)", BLKCHR.CNAME(30), 8},
        {"CUNIT(1)", BLKCHR.CUNIT(1), 8}, {"CBNAME(5)", BLKCHR.CBNAME(5), 8},
        {"CARDBUF", BLKCHR.CARDBUF, 72},  {"CARDID", BLKCHR.CARDID, 8},
        {"VELFNM", BLKCON.VELFNM, 64},    {"BUFNAM", BLKBUF.BUFNAM, 9},
        {"BUFNM6", BLKBUF.BUFNM6, 8},     {"BUFPRE", BLKBUF.BUFPRE, 4},
        {"BUFNUM", BLKBUF.BUFNUM, 4},     {"TWSTART", BLKTW.TWSTART, 16},
        {"TWEND", BLKTW.TWEND, 16},       {"DEFNAM(20,3)", BLKCHR.DEFNAM(20, 3), 8},
    };
    for (const Text& t : texts) EXPECT_EQ(t.value, std::string(t.length, ' ')) << t.name;
}

TEST(Blocks, ConstantTables) {
    // The 4-point rule (weights halved for 0..1) integrates x^d exactly up to degree 7.
    for (int d = 0; d <= 7; ++d) {
        double sum = 0.0;
        for (long i = 1; i <= 4; ++i) sum += 0.5 * BLKGAU.GWT4(i) * std::pow(BLKGAU.GPT4(i), d);
        EXPECT_NEAR(sum, 1.0 / (d + 1), 2e-7) << "degree " << d;
    }
    EXPECT_EQ(BLKCHR.DEFNAM(1, 1), "    ARB ");
    EXPECT_EQ(BLKCHR.DEFNAM(11, 2), "  DEG C ");
    EXPECT_EQ(BLKCHR.DEFNAM(14, 1), "  SALIN ");
    EXPECT_EQ(BLKCHR.DEFNAM(14, 2), "    PPT ");
    EXPECT_EQ(BLKCHR.DEFNAM(15, 1), "  COLIF ");
    EXPECT_EQ(BLKCHR.DEFNAM(16, 1), "        ");
}

}  // namespace
