// Layout of the global data blocks: index bases, storage order, shared names, texts and
// the constant tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/common/blocks.hpp"

namespace {

using namespace model;

TEST(Blocks, FirstIndexRunsFastestAndLowerBoundsHold) {
    // A node's constituents lie together: CONC(k, n) is word (k-1) + 20 (n-1).
    EXPECT_EQ(&BLKNOD.CONC(3, 7) - BLKNOD.CONC.data(), 2 + 20 * 6);
    EXPECT_EQ(&BLKNOD.VEL(2, 1) - BLKNOD.VEL.data(), 1);
    EXPECT_EQ(&BLKNOD.NOP(1, 2) - BLKNOD.NOP.data(), long(MEL));
    // Lower bounds of 0: R1 row 0, VDFAC and QPELO column 0, the rate tables' material 0.
    EXPECT_EQ(&BLKSOL.R1(0, 1), BLKSOL.R1.data());
    EXPECT_EQ(&BLKSOL.R1(long(MEQ), 20) - BLKSOL.R1.data(), long((MEQ + 1) * 20 - 1));
    EXPECT_EQ(&BLKNOD.VDFAC(1, 0), BLKNOD.VDFAC.data());
    EXPECT_EQ(&BLKTIM.QPELO(1, 1) - BLKTIM.QPELO.data(), long(MEL));
    EXPECT_EQ(&BLK1.RATEQ(1, 1, 0), BLK1.RATEQ.data());
    EXPECT_EQ(&BLKSP.SPNODE(0), BLKSP.SPNODE.data());
    EXPECT_EQ(&BLKSED.BLTAU(1, 0), BLKSED.BLTAU.data());
    EXPECT_EQ(BLK1.ALGEXT.lower(), 0);
    EXPECT_EQ(BLK1.ALGEXT.upper(), 100);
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
    struct Text { const char* name; const std::string& value; std::size_t length; };
    const Text texts[] = {
        {"TITLE", BLKCHR.TITLE, 80},     {"CNAME(30)", BLKCHR.CNAME(30), 8},
        {"CUNIT(1)", BLKCHR.CUNIT(1), 8}, {"CBNAME(5)", BLKCHR.CBNAME(5), 8},
        {"CARDBUF", BLKCHR.CARDBUF, 72}, {"CARDID", BLKCHR.CARDID, 8},
        {"VELFNM", BLKCON.VELFNM, 64},   {"BUFNAM", BLKBUF.BUFNAM, 9},
        {"BUFNM6", BLKBUF.BUFNM6, 8},    {"BUFPRE", BLKBUF.BUFPRE, 4},
        {"BUFNUM", BLKBUF.BUFNUM, 4},    {"TWSTART", BLKTW.TWSTART, 16},
        {"TWEND", BLKTW.TWEND, 16},      {"DEFNAM(20,3)", BLKCHR.DEFNAM(20, 3), 8},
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
