// Two whole model calls in one process, on a reference grid with the driver's own control and
// constituent files: what the second call starts from, inspected in the blocks after each call.
#include <gtest/gtest.h>

#include <vector>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/runs/reference_run.hpp"

namespace {

using namespace model;

constexpr float MARK = 7.0f;
constexpr int32_t IMARK = 7;

class ModelCalls : public modeltest::ReferenceRunTest {
protected:
    ModelCalls() : ReferenceRunTest("model_calls") {}
};

// Channel variables of files the driver's control file never names.
std::vector<int32_t*> unnamed_channels() {
    return {&BLKMET.IUMET, &BLKTIM.METMODE, &BLK1.IRSTF,   &BLK1.I3DGEO,  &BLK1.O3DGEO, &BLK1.IRSTOUT, &BLK1.IVEL,
            &BLK1.IBC,     &BLK1.O2DGEO,    &BLKTIM.IUGRF, &BLKTIM.LHEAT, &BLK1.IMASS,  &BLKTIM.IPELO, &BLKSP.ISPU};
}

TEST_F(ModelCalls, SecondCallResetsWhatTheFirstLeftAndKeepsTheSolverAndBufferState) {
    const std::vector<int32_t> first_stations = {189, 725, 1787, 2687, 3627};
    const std::vector<int32_t> second_stations = {189, 725, 2000};

    call_model(first_stations);
    const long np = BLK1.NP, ne = BLK1.NE;
    ASSERT_GT(np, 3627);
    ASSERT_LT(np, long(MNP));
    ASSERT_LT(ne, long(MEL));
    ASSERT_EQ(BLK1.NQAL, 5);
    // The first call's files and boundary cards are in the blocks.
    EXPECT_EQ(BLK1.LOUT, 3);
    EXPECT_EQ(BLK1.IGEO, 60);
    EXPECT_EQ(BLK1.IRESU, 64);
    EXPECT_EQ(BLKCHR.IBINRS, 1);
    for (int32_t n : first_stations) {
        EXPECT_EQ(BLKBED.BCFLAG(n), 1) << n;
        EXPECT_NE(BLKNOD.NFIX(n), 0) << n;
    }
    EXPECT_EQ(BLKEST.BCV(1787, 3), 1.0f);
    const int32_t iic = BLK1.IIC;
    const int32_t nmat = BLK1.NMAT;

    // Leftovers no input of the second call writes over: only the start-of-call resets can
    // clear them. Nodes above NP and elements above NE lie outside both calls' mesh.
    for (int32_t* ch : unnamed_channels()) *ch = 99;
    BLK1.UNSET = 0.0f;
    BLK1.MAXP = BLK1.MAXE = BLK1.MAXEQ = BLKTIM.NDF = BLK1.LUNERR = 1;
    BLKTIM.ALPHA = MARK;
    BLKBUF.BUFPRE = "XXXX";
    BLKLAY.LAYFR.fill(MARK);
    BLKCON.CMIN.fill(MARK);
    BLKCON.CPOWER.fill(MARK);
    const long n0 = np + 1, n1 = long(MNP);
    for (long n = n0; n <= n1; ++n) {
        for (auto* a : {&BLKNOD.NBC, &BLKNOD.NFIX, &BLKNOD.NFIX0, &BLKNOD.NDEP, &BLKNOD.NSURF, &BLKNOD.NDWK1,
                        &BLKNOD.NDWK11, &BLKNOD.IFIXBC, &BLKBED.BCFLAG, &BLKSND.SNDFLG, &BLKNOD.NDIST})
            (*a)(n) = IMARK;
        for (auto* a : {&BLKSND.SEDR, &BLKNOD.WIDTH, &BLKNOD.WIDS, &BLKNOD.SS1, &BLKNOD.SS2, &BLKNOD.RHO, &BLKNOD.AO,
                        &BLKNOD.ALFA})
            (*a)(n) = MARK;
        for (long c = 1; c <= 3; ++c) BLKXYZ.CORD(n, c) = MARK;
        for (long v = 1; v <= 6; ++v) BLKNOD.VEL(v, n) = MARK;
        for (long k = 1; k <= long(MQL); ++k) {
            BLKNOD.VDFAC(n, k) = MARK;
            BLKEST.BCV(n, k) = MARK;
            BLKNOD.CONC(k, n) = MARK;
        }
        BLKDEN.DENSR(n) = MARK;
    }
    for (long e = ne + 1; e <= long(MEL); ++e) {
        for (long j = 1; j <= long(MEU); ++j) BLKNOD.NOP(e, j) = IMARK;
        for (long j = 1; j <= 8; ++j) BLKNOD.NOPS(e, j) = IMARK;
        for (auto* a : {&BLKNOD.ELORD, &BLKNOD.NCORN, &BLKNOD.IMAT, &BLKLOD.LAYREF, &BLKLOD.NLAYR}) (*a)(e) = IMARK;
        for (auto* a : {&BLKNOD.TH, &BLKNOD.AREA, &BLKLOD.AREA2, &BLKLOD.EVAPR}) (*a)(e) = MARK;
    }
    // Defaults of the run-control input, for cards the control file does not hold.
    for (auto* a : {&BLKDEN.DGA, &BLKDEN.DGB, &BLKDEN.DGMAX, &BLKDEN.DGT, &BLKDEN.USTAR_MIN}) a->fill(MARK);
    BLK1.NCL = IMARK;
    BLKSP.SPNODE(0) = IMARK;
    BLK1.VMIN = BLK1.VPOWER = MARK;
    // Kept between calls: the solver's saved-step tables and the buffer-file marks.
    BLKSAV.NRECL(long(MSAVST), 20) = IMARK;
    BLKSAV.DTSAV(long(MSAVST)) = MARK;
    BLKSAV.ISVSTP(long(MSAVST)) = IMARK;
    BLKBUF.NBF = 2;
    BLKBUF.IBFDEL(1) = BLKBUF.IBFDEL(2) = 1;

    call_model(second_stations);
    ASSERT_EQ(BLK1.NP, np);
    ASSERT_EQ(BLK1.NE, ne);

    // Set at the start of every call.
    EXPECT_EQ(BLK1.MAXP, int32_t(MNP));
    EXPECT_EQ(BLK1.MAXE, int32_t(MEL));
    EXPECT_EQ(BLK1.MAXEQ, 100000);
    EXPECT_EQ(BLKTIM.NDF, 6);
    EXPECT_EQ(BLKTIM.ALPHA, 2.0f);
    EXPECT_EQ(BLKBUF.BUFPRE, "    ");
    // The equation-count report goes to the console, not to a file "fort.6".
    EXPECT_EQ(BLK1.LUNERR, io::CONSOLE_OUT);
    // Channels: the named files again, every other channel variable back to 0.
    EXPECT_EQ(BLK1.UNSET, -1.0E20f);
    EXPECT_EQ(BLK1.ICTL, 2);
    EXPECT_EQ(BLKTIM.IUZQK, 30);
    EXPECT_EQ(BLK1.LOUT, 3);
    EXPECT_EQ(BLK1.IGEO, 60);
    EXPECT_EQ(BLK1.IRESU, 64);
    EXPECT_EQ(BLK1.IIC, iic);
    // The listing takes the selected-node summaries when no "OUTSPL" file is named.
    for (int32_t* ch : unnamed_channels()) EXPECT_EQ(*ch, ch == &BLKSP.ISPU ? BLK1.LOUT : 0);

    // Boundary marks of a station of the first call only are gone; the second call's are set.
    for (int32_t n : {1787, 2687, 3627}) {
        EXPECT_EQ(BLKBED.BCFLAG(n), 0) << n;
        EXPECT_EQ(BLKNOD.IFIXBC(n), 0) << n;
        EXPECT_EQ(BLKNOD.NFIX(n), 0) << n;
        for (long k = 1; k <= 5; ++k) EXPECT_EQ(BLKEST.BCV(n, k), 0.0f) << n << " " << k;
    }
    for (int32_t n : second_stations) EXPECT_EQ(BLKBED.BCFLAG(n), 1) << n;

    // Arrays outside the mesh: reset over all nodes and elements, the constituent columns only
    // up to the previous call's count; the concentrations are not reset.
    long bad_nodes = 0;
    for (long n = n0; n <= n1; ++n) {
        for (auto* a : {&BLKNOD.NBC, &BLKNOD.NFIX, &BLKNOD.NFIX0, &BLKNOD.NDEP, &BLKNOD.NSURF, &BLKNOD.NDWK1,
                        &BLKNOD.NDWK11, &BLKNOD.IFIXBC, &BLKBED.BCFLAG})
            bad_nodes += (*a)(n) != 0;
        bad_nodes += BLKSND.SNDFLG(n) != 1 || BLKNOD.NDIST(n) != 1;
        for (auto* a : {&BLKSND.SEDR, &BLKNOD.WIDTH, &BLKNOD.WIDS, &BLKNOD.SS1, &BLKNOD.SS2, &BLKNOD.RHO, &BLKNOD.AO,
                        &BLKNOD.ALFA})
            bad_nodes += (*a)(n) != 0.0f;
        bad_nodes += BLKXYZ.CORD(n, 1) != -1.0E20f || BLKXYZ.CORD(n, 2) != -1.0E20f || BLKXYZ.CORD(n, 3) != 0.0;
        for (long v = 1; v <= 6; ++v) bad_nodes += BLKNOD.VEL(v, n) != (v <= 3 ? 0.0f : MARK);
        for (long k = 1; k <= long(MQL); ++k) {
            bad_nodes += BLKNOD.VDFAC(n, k) != (k <= 5 ? 1.0f : MARK);
            bad_nodes += BLKEST.BCV(n, k) != (k <= 5 ? 0.0f : MARK);
            bad_nodes += BLKNOD.CONC(k, n) != MARK;
        }
        bad_nodes += BLKDEN.DENSR(n) != 0.9971262216567993;
    }
    EXPECT_EQ(bad_nodes, 0);
    long bad_elements = 0;
    for (long e = ne + 1; e <= long(MEL); ++e) {
        for (long j = 1; j <= long(MEU); ++j) bad_elements += BLKNOD.NOP(e, j) != 0;
        for (long j = 1; j <= 8; ++j) bad_elements += BLKNOD.NOPS(e, j) != 0;
        for (auto* a : {&BLKNOD.ELORD, &BLKNOD.NCORN, &BLKNOD.IMAT, &BLKLOD.LAYREF, &BLKLOD.NLAYR})
            bad_elements += (*a)(e) != 0;
        for (auto* a : {&BLKNOD.TH, &BLKNOD.AREA, &BLKLOD.AREA2, &BLKLOD.EVAPR}) bad_elements += (*a)(e) != 0.0f;
    }
    EXPECT_EQ(bad_elements, 0);
    EXPECT_EQ(BLKLAY.LAYFR(long(MLAY), long(NALYM)), 1.0f);
    EXPECT_EQ(BLKCON.CMIN(20), 1.0f);
    EXPECT_EQ(BLKCON.CPOWER(20), 1.0f);

    // Run-control defaults; the DF cards give the same highest type again.
    for (auto* a : {&BLKDEN.DGA, &BLKDEN.DGB, &BLKDEN.DGMAX}) EXPECT_EQ((*a)(1), 0.0f);
    for (auto* a : {&BLKDEN.DGT, &BLKDEN.USTAR_MIN}) EXPECT_EQ((*a)(1), 1.0f);
    EXPECT_EQ(BLK1.NCL, 0);
    EXPECT_EQ(BLKSP.SPNODE(0), 0);
    EXPECT_EQ(BLK1.VMIN, 1.0f);
    EXPECT_EQ(BLK1.VPOWER, 1.0f);
    EXPECT_EQ(BLK1.NMAT, nmat);

    // Kept.
    EXPECT_EQ(BLKSAV.NRECL(long(MSAVST), 20), IMARK);
    EXPECT_EQ(BLKSAV.DTSAV(long(MSAVST)), MARK);
    EXPECT_EQ(BLKSAV.ISVSTP(long(MSAVST)), IMARK);
    EXPECT_EQ(BLKBUF.NBF, 2);
    EXPECT_EQ(BLKBUF.IBFDEL(1), 1);
    EXPECT_EQ(BLKBUF.IBFDEL(2), 1);
}

}  // namespace
