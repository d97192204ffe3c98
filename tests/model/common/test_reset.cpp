// Reset rules between model calls: after a first call has filled the blocks, the resets leave
// exactly what carries over.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/common/reset.hpp"
#include "test_support.hpp"

namespace {

using namespace model;

// The mark differs from every default checked below (0, 1, -1.0E20), so an element still equal to
// it was not written by a reset. 7 is exact in float, which lets the checks compare with == and
// !=.
constexpr float MARK = 7.0f;
constexpr int32_t IMARK = 7;

// What a finished first call leaves behind: every touched member holds a mark.
void fill_as_after_a_call(int32_t nqal) {
    // The count decides how many constituent columns get their defaults. The two limits are set to
    // the full dimensions, so the checks may cover whole arrays; a test that wants a smaller range
    // lowers them after this call.
    BLK1.NQAL = nqal;
    BLK1.MAXP = int32_t(MNP);
    BLK1.MAXE = int32_t(MEL);
    BLKLAY.LAYFR.fill(MARK);
    BLKNOD.VDFAC.fill(MARK);
    BLKEST.BCV.fill(MARK);
    BLKXYZ.CORD.fill(MARK);
    // The braced list needs pointers of one type, so arrays of another type or shape are filled in
    // statements of their own.
    for (auto* a : {&BLKNOD.NBC, &BLKNOD.NFIX, &BLKNOD.NFIX0, &BLKNOD.NDEP, &BLKNOD.NSURF, &BLKNOD.NDWK1,
                    &BLKNOD.NDWK11, &BLKNOD.IFIXBC, &BLKBED.BCFLAG, &BLKSND.SNDFLG, &BLKNOD.NBELOW, &BLKNOD.NDIST})
        a->fill(IMARK);
    for (auto* a : {&BLKSND.SEDR, &BLKNOD.WIDTH, &BLKNOD.WIDS, &BLKNOD.SS1, &BLKNOD.SS2, &BLKNOD.RHO, &BLKNOD.AO,
                    &BLKNOD.ALFA, &BLKNOD.DEP})
        a->fill(MARK);
    BLKNOD.VEL.fill(MARK);
    BLKNOD.CONC.fill(MARK);
    BLKNOD.NOP.fill(IMARK);
    BLKNOD.NOPS.fill(IMARK);
    for (auto* a : {&BLKNOD.ELORD, &BLKNOD.NCORN, &BLKNOD.IMAT, &BLKLOD.LAYREF, &BLKLOD.NLAYR, &BLKNOD.NETYP})
        a->fill(IMARK);
    for (auto* a : {&BLKNOD.TH, &BLKNOD.AREA, &BLKLOD.AREA2, &BLKLOD.EVAPR, &BLKLOD.AREA3}) a->fill(MARK);
    BLKCON.CMIN.fill(MARK);
    BLKCON.CPOWER.fill(MARK);
    BLKSAV.NRECL.fill(IMARK);
    BLKSAV.DTSAV.fill(MARK);
    BLKBUF.NBF = 3;
    BLKBUF.IBFDEL.fill(1);
    BLKSND.NSCLS = 4;
    BLKDEN.DENSR.fill(1.5);
    BLK1.UNSET = 0.0f;
    // 99 differs from 0 and also from the 2 and 30 that ICTL and IUZQK must get, so no channel can
    // pass by keeping its old value.
    for (int32_t* ch :
         {&BLK1.ICTL,   &BLK1.LOUT,    &BLKMET.IUMET, &BLKTIM.METMODE, &BLK1.IRSTF,   &BLKTIM.IUZQK,  &BLK1.IGEO,
          &BLK1.I3DGEO, &BLK1.O3DGEO,  &BLK1.IIC,     &BLK1.IRSTOUT,   &BLK1.IRESU,   &BLK1.IVEL,     &BLK1.IBC,
          &BLK1.O2DGEO, &BLKTIM.IUGRF, &BLKTIM.LHEAT, &BLK1.IMASS,     &BLKTIM.IPELO, &BLKCHR.IBINRS, &BLKSP.ISPU})
        *ch = 99;
}

// Counts over the flat storage, whatever the array's index shape, and gives one number instead of
// a failure per element. The comparison is by value: -0.0 counts as equal to 0.0f, and NaN counts
// as different from everything.
template <class A, class T>
long count_not(const A& a, T value) {
    long bad = 0;
    for (std::size_t i = 0; i < a.size(); ++i) bad += a.data()[i] != value;
    return bad;
}

TEST(Reset, SecondCallResetsTheListedMembersAndKeepsTheRest) {
    fill_as_after_a_call(3);
    reset_file_channels();
    reset_mesh_arrays();

    // Channels and switches.
    EXPECT_EQ(BLK1.UNSET, -1.0E20f);
    EXPECT_EQ(BLK1.ICTL, 2);
    EXPECT_EQ(BLKTIM.IUZQK, 30);
    for (int32_t ch : {BLK1.LOUT, BLKMET.IUMET, BLKTIM.METMODE, BLK1.IRSTF, BLK1.IGEO, BLK1.I3DGEO, BLK1.O3DGEO,
                       BLK1.IIC, BLK1.IRSTOUT, BLK1.IRESU, BLK1.IVEL, BLK1.IBC, BLK1.O2DGEO, BLKTIM.IUGRF, BLKTIM.LHEAT,
                       BLK1.IMASS, BLKTIM.IPELO, BLKCHR.IBINRS, BLKSP.ISPU})
        EXPECT_EQ(ch, 0);

    // Arrays with their defaults, over every node and element.
    EXPECT_EQ(count_not(BLKLAY.LAYFR, 1.0f), 0);
    // NBELOW and NDIST were marked in the same loop as these but are missing here on purpose: they
    // carry over and are checked further down, as are DEP, NETYP and AREA3.
    for (auto* a : {&BLKNOD.NBC, &BLKNOD.NFIX, &BLKNOD.NFIX0, &BLKNOD.NDEP, &BLKNOD.NSURF, &BLKNOD.NDWK1,
                    &BLKNOD.NDWK11, &BLKNOD.IFIXBC, &BLKBED.BCFLAG})
        EXPECT_EQ(count_not(*a, 0), 0);
    EXPECT_EQ(count_not(BLKSND.SNDFLG, 1), 0);
    for (auto* a :
         {&BLKSND.SEDR, &BLKNOD.WIDTH, &BLKNOD.WIDS, &BLKNOD.SS1, &BLKNOD.SS2, &BLKNOD.RHO, &BLKNOD.AO, &BLKNOD.ALFA})
        EXPECT_EQ(count_not(*a, 0.0f), 0);
    EXPECT_EQ(count_not(BLKNOD.NOP, 0), 0);
    EXPECT_EQ(count_not(BLKNOD.NOPS, 0), 0);
    for (auto* a : {&BLKNOD.ELORD, &BLKNOD.NCORN, &BLKNOD.IMAT, &BLKLOD.LAYREF, &BLKLOD.NLAYR})
        EXPECT_EQ(count_not(*a, 0), 0);
    for (auto* a : {&BLKNOD.TH, &BLKNOD.AREA, &BLKLOD.AREA2, &BLKLOD.EVAPR}) EXPECT_EQ(count_not(*a, 0.0f), 0);
    EXPECT_EQ(count_not(BLKCON.CMIN, 1.0f), 0);
    EXPECT_EQ(count_not(BLKCON.CPOWER, 1.0f), 0);

    // Per node: coordinates, the first three hydrodynamic values, the constituent columns
    // 1..NQAL of VDFAC and BCV; the other columns keep their values (VDFAC's column 0 is
    // the boundary-node mark of the run-control input).
    long bad = 0;
    // One counter serves all nodes, so a broken reset gives a single failure and not thousands.
    // With NQAL = 3, columns 1 to 3 of VDFAC must be 1.0 while column 0 and columns 4 to 20 still
    // hold 7.0.
    for (long n = 1; n <= long(MNP); ++n) {
        bad += BLKXYZ.CORD(n, 1) != -1.0E20f || BLKXYZ.CORD(n, 2) != -1.0E20f || BLKXYZ.ZNODE(n) != 0.0;
        for (long v = 1; v <= 6; ++v) bad += BLKNOD.VEL(v, n) != (v <= 3 ? 0.0f : MARK);
        for (long k = 0; k <= 20; ++k) bad += BLKNOD.VDFAC(n, k) != (k >= 1 && k <= 3 ? 1.0f : MARK);
        for (long k = 1; k <= 20; ++k) bad += BLKEST.BCV(n, k) != (k <= 3 ? 0.0f : MARK);
    }
    EXPECT_EQ(bad, 0);

    // Not reset: solution, columns, element types, saved-step tables, buffer marks, sand
    // classes, density (the run-control input's own default).
    EXPECT_EQ(count_not(BLKNOD.CONC, MARK), 0);
    EXPECT_EQ(count_not(BLKNOD.DEP, MARK), 0);
    EXPECT_EQ(count_not(BLKNOD.NBELOW, IMARK), 0);
    EXPECT_EQ(count_not(BLKNOD.NETYP, IMARK), 0);
    EXPECT_EQ(count_not(BLKNOD.NDIST, IMARK), 0);
    EXPECT_EQ(count_not(BLKLOD.AREA3, MARK), 0);
    EXPECT_EQ(count_not(BLKSAV.NRECL, IMARK), 0);
    EXPECT_EQ(count_not(BLKSAV.DTSAV, MARK), 0);
    EXPECT_EQ(count_not(BLKBUF.IBFDEL, 1), 0);
    EXPECT_EQ(BLKBUF.NBF, 3);
    EXPECT_EQ(BLKSND.NSCLS, 4);
    EXPECT_EQ(count_not(BLKDEN.DENSR, 1.5), 0);
}

// With NQAL = 0 the range 1..NQAL is empty, so both tables keep every mark. The BCFLAG check shows
// that the remaining arrays are reset all the same.
TEST(Reset, FirstCallPresetsNoConstituentColumn) {
    fill_as_after_a_call(0);
    reset_file_channels();
    reset_mesh_arrays();
    EXPECT_EQ(count_not(BLKNOD.VDFAC, MARK), 0);
    EXPECT_EQ(count_not(BLKEST.BCV, MARK), 0);
    EXPECT_EQ(count_not(BLKBED.BCFLAG, 0), 0);
}

// A table left as it is where it holds its default already must still get the default's own
// bits where it holds a value equal to it (-0.0) or no number (NaN), across block ends.
TEST(Reset, DefaultsAreSetBitForBit) {
    // This first pass brings the tables to their defaults, so the second one meets tables that
    // differ only in the few elements planted in between.
    fill_as_after_a_call(1);
    reset_file_channels();
    reset_mesh_arrays();
    BLKNOD.WIDTH(1024) = -0.0f;
    BLKNOD.WIDTH(1025) = -0.0f;
    // NaN is unequal even to itself, and the last node also covers the tail of the table.
    BLKNOD.AO(int32_t(MNP)) = std::nanf("");
    BLKXYZ.CORD(7, 3) = -0.0;
    // The nearest float above 1.0 must not pass for the default; column 1 is the only one within
    // NQAL = 1.
    BLKNOD.VDFAC(3000, 1) = std::nextafter(1.0f, 2.0f);
    BLKSED.TAUB(1) = -0.0f;
    reset_mesh_arrays();
    reset_sediment_bed(int32_t(MNP));
    // The sign bit is tested because -0.0f == 0.0f holds, so an equality check would pass without
    // any reset.
    EXPECT_FALSE(std::signbit(BLKNOD.WIDTH(1024)));
    EXPECT_FALSE(std::signbit(BLKNOD.WIDTH(1025)));
    EXPECT_EQ(BLKNOD.AO(int32_t(MNP)), 0.0f);
    EXPECT_FALSE(std::signbit(BLKXYZ.CORD(7, 3)));
    EXPECT_EQ(BLKNOD.VDFAC(3000, 1), 1.0f);
    EXPECT_FALSE(std::signbit(BLKSED.TAUB(1)));
    EXPECT_EQ(count_not(BLKNOD.WIDTH, 0.0f), 0);
}

TEST(Reset, LimitsBelowTheDimensionsResetOnlyTheirRange) {
    // 20 is the largest count accepted; the next test shows 21 being refused.
    fill_as_after_a_call(20);
    // Lowered only after the fill, which sets both limits to the full dimensions.
    BLK1.MAXP = 10;
    BLK1.MAXE = 5;
    reset_file_channels();
    reset_mesh_arrays();
    // Each pair looks at the last index inside the limit and the first one beyond it: node 10 is
    // reset, node 11 keeps its mark.
    EXPECT_EQ(BLKNOD.NBC(10), 0);
    EXPECT_EQ(BLKNOD.NBC(11), IMARK);
    EXPECT_EQ(BLKEST.BCV(10, 20), 0.0f);
    EXPECT_EQ(BLKEST.BCV(11, 20), MARK);
    EXPECT_EQ(BLKNOD.NOP(5, 20), 0);
    EXPECT_EQ(BLKNOD.NOP(6, 1), IMARK);
    // LAYFR gets its default throughout, even with the lowered limits.
    EXPECT_EQ(count_not(BLKLAY.LAYFR, 1.0f), 0);
}

TEST(Reset, CountsOutsideTheBlocksStopWithAMessage) {
    struct Case {
        int32_t nqal, maxp, maxe;
        const char* named;
    };
    // Each case puts one count just outside its range and keeps the other two valid, so the
    // message must come from that count.
    const Case cases[] = {
        {21, int32_t(MNP), int32_t(MEL), "NUMBER OF CONSTITUENTS"},
        {-1, int32_t(MNP), int32_t(MEL), "NUMBER OF CONSTITUENTS"},
        {3, int32_t(MNP) + 1, int32_t(MEL), "MAXP"},
        {3, int32_t(MNP), int32_t(MEL) + 1, "MAXE"},
    };
    for (const Case& c : cases) {
        BLK1.NQAL = c.nqal;
        BLK1.MAXP = c.maxp;
        BLK1.MAXE = c.maxe;
        // Marked afresh for each case, as this test does not call the fill.
        BLKNOD.NBC(1) = IMARK;
        std::istringstream in;
        std::ostringstream out;
        io::set_console(&in, &out);
        const int status = testsupport::outcome_of([] { reset_mesh_arrays(); }).status;
        // The streams live for one pass of the loop, so the console must let go of them before
        // they are destroyed.
        io::set_console(nullptr, nullptr);
        EXPECT_EQ(status, 1) << c.named;
        EXPECT_NE(out.str().find("ERROR -- "), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(c.named), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("STOP in FILE"), std::string::npos) << out.str();
        // All counts must be checked before the first write: even a bad MAXE, which limits
        // elements, has to leave this node array untouched.
        EXPECT_EQ(BLKNOD.NBC(1), IMARK) << "nothing reset before the stop";
    }
}

}  // namespace
