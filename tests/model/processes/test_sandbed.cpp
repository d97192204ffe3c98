// Sand exchange with the bed and bed change on small node sets: the relaxation times of each
// case by hand, the bed limit, the bed change of deposition and erosion with its time
// weighting, the listing lines as golden text, and the process phase that runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/processes/procstep.hpp"
#include "model/processes/sandbed.hpp"
#include "test_support.hpp"

namespace {

using namespace model;

constexpr int32_t LISTING = 16;
constexpr int32_t SAND = 1;

class SandBed : public ::testing::Test {
protected:
    testsupport::ScratchDir dir{"sandbed"};

    // Surface nodes 1..np of a two-dimensional mesh, depth 2 m, current 0.5 m/s; the SAND
    // line's CLDEP 10, CLERO 900 and fall velocity 0.02 m/s give the deposition time 1000 s
    // and the erosion time 3600 s; steps of 600 s.
    void SetUp() override {
        dir.enter();
        io::open(LISTING, "lst.txt");
        Blk1& b = BLK1;
        b.LOUT = LISTING;
        b.NPSURF = b.NP = 4;
        b.DELT = 600.0f;
        b.ICYC = 2;
        b.NPRTF = 5;
        b.TET = 6.5f;
        BLKTIM.ALPHA = 2.0f;
        BLKTIM.DAYOFY = 12.0f;
        BLKCHR.TITLE = std::string("Sand bed test") + std::string(67, ' ');
        BLKCON.ISAND = SAND;
        BLKLOD.DSET = 0.05f;
        Blksnd& s = BLKSND;
        s.SGSAND = 2.65f;
        s.SNDW1 = 0.4f;  // as the exchange leaves it
        s.RHOWS = 1000.0f;
        s.CLDEP = 10.0f;
        s.CLERO = 900.0f;
        s.SNDREL(0) = 0.02f;
        s.DSAND(1) = 0.2f;
        s.ISANDC(1) = s.ISANDC(2) = 1;
        Blknod& nod = BLKNOD;
        for (int32_t n = 1; n <= 4; ++n) {
            nod.NDEP(n) = 1;
            nod.NBELOW(n) = 0;
            nod.DEP(n) = 2.0f;
            nod.VEL(1, n) = 0.3f;
            nod.VEL(2, n) = 0.4f;
            nod.CONC(SAND, n) = nod.VOLD(SAND, n) = 40.0f;
            s.SNDREL(n) = 100.0f;
            s.SEDIS(n) = 1.0f;
            s.SEDR(n) = 0.0f;
            s.BEDEL(n) = -2.0f;
            s.SNDSET(n) = s.SNDSRC(n) = -9.0f;
            s.previous_sand_rate(n) = 0.0f;
            BLKSED.USTAR(n) = 0.05f;
        }
    }
    void TearDown() override { io::close_all(); }

    std::string listing() {
        io::close(LISTING);
        return testsupport::read_file(dir.path() / "lst.txt");
    }
    // The net exchange into the water at node n, g/m2/s.
    static float net(int32_t n) { return BLKSND.SNDSET(n) * BLKNOD.CONC(SAND, n) + BLKSND.SNDSRC(n); }
};

TEST_F(SandBed, RelaxationTimeOfEachCase) {
    struct Case {
        const char* name;
        float C, V, delt, ws;
        double want;  // net exchange, g/m2/s
    };
    const Case cases[] = {
        {"below capacity: erosion time", 40.0f, 0.5f, 600.0f, 0.02f, (100.0 - 40.0) * 2.0 / 3600.0},
        {"above capacity: deposition time", 150.0f, 0.5f, 600.0f, 0.02f, (100.0 - 150.0) * 2.0 / 1000.0},
        {"at capacity: no exchange", 100.0f, 0.5f, 600.0f, 0.02f, 0.0},
        {"still water below capacity: the step", 40.0f, 0.0f, 600.0f, 0.02f, (100.0 - 40.0) * 2.0 / 600.0},
        {"erosion time shorter than the step", 40.0f, 5.0f, 600.0f, 0.02f, (100.0 - 40.0) * 2.0 / 600.0},
        {"no fall velocity: deposited in one step", 150.0f, 0.5f, 600.0f, 0.0f, (100.0 - 150.0) * 2.0 / 600.0},
        {"steady, below capacity", 40.0f, 0.5f, 0.0f, 0.02f, (100.0 - 40.0) * 2.0 / 3600.0},
        {"steady, above capacity", 150.0f, 0.5f, 0.0f, 0.02f, (100.0 - 150.0) * 2.0 / 1000.0},
        {"steady, still water", 40.0f, 0.0f, 0.0f, 0.02f, 0.0},
        {"steady, no fall velocity", 150.0f, 0.5f, 0.0f, 0.0f, 0.0},
    };
    for (const Case& c : cases) {
        BLK1.DELT = c.delt;
        BLKSND.SNDREL(0) = c.ws;
        BLKSND.SNDREL(1) = 100.0f;
        BLKNOD.CONC(SAND, 1) = c.C;
        BLKNOD.VEL(1, 1) = c.V;
        BLKNOD.VEL(2, 1) = 0.0f;
        SANDRELX();
        EXPECT_NEAR(net(1), c.want, 2e-6 * std::fabs(c.want) + 1e-9) << c.name;
        EXPECT_LE(BLKSND.SNDSET(1), 0.0f) << c.name;
        EXPECT_EQ(BLKSND.SNDREL(1), 100.0f) << c.name;
    }
    EXPECT_EQ(BLKSND.SNDW1, 0.4f);
}

TEST_F(SandBed, TheBedLimitsErosionAndDryLinesKeepTheirValues) {
    Blksnd& s = BLKSND;
    // Node 1: a bed short of the reserve 0.6 DSAND(1) = 0.12 keeps A' = SEDIS - (C/K)^0.3333
    // 0.12 to supply; node 2: no sand left; node 3: dry (depth at the drying depth); node 4
    // has the bed it needs.
    const double C = 40.0, K = 100.0, f = 600.0 / 3600.0, q = 1590.0 - C / 1000.0;
    const double A = 1.0e-5;
    s.SEDIS(1) = float(A + std::pow(C / K, 0.3333) * 0.12);
    s.SEDIS(2) = 0.0f;
    BLKNOD.DEP(3) = 0.05f;
    SANDRELX();
    const double k1 = C + A * q / (f * (A + 2.0)) * 1000.0;
    ASSERT_LT(k1, K);
    EXPECT_NEAR(s.SNDREL(1), k1, 2e-3 * (k1 - C));
    EXPECT_NEAR(net(1), (s.SNDREL(1) - C) * 2.0 / 3600.0, 1e-7);
    EXPECT_EQ(s.SNDSET(2), 0.0f);
    EXPECT_EQ(s.SNDSRC(2), 0.0f);
    EXPECT_EQ(s.SNDREL(2), 100.0f);
    EXPECT_EQ(s.SNDSET(3), -9.0f);
    EXPECT_EQ(s.SNDSRC(3), -9.0f);
    EXPECT_EQ(s.SNDREL(4), 100.0f);
    EXPECT_NEAR(net(4), (K - C) * 2.0 / 3600.0, 1e-7);
    // A bed that could supply more than the capacity does not raise it.
    s.SEDIS(1) = float(0.01 + std::pow(C / K, 0.3333) * 0.12);
    s.SNDREL(1) = 100.0f;
    SANDRELX();
    EXPECT_EQ(s.SNDREL(1), 100.0f);
    for (int32_t n = 1; n <= 4; ++n) EXPECT_EQ(BLKNOD.ISNDR2(n), s.SNDREL(n)) << n;
    EXPECT_EQ(listing(), " we must be here!\r\n we must be here!\r\n");
}

TEST_F(SandBed, WithoutAnErosionTimeATransientStepRelaxesWithinTheStep) {
    // CLERO = 0: the erosion time is 0, so below capacity the concentration relaxes fully
    // within a transient step (f = 1, T' = DELT). Node 1's bed is short of sand (A' = 1e-5
    // left to supply), so its capacity is lowered to what the bed can give; node 2's bed is
    // ample. A steady step has no time scale and exchanges nothing.
    Blksnd& s = BLKSND;
    s.CLERO = 0.0f;
    const double C = 40.0, K = 100.0, h = 2.0, q = 1590.0 - C / 1000.0, A = 1.0e-5;
    s.SEDIS(1) = float(A + std::pow(C / K, 0.3333) * 0.12);
    for (float delt : {600.0f, 60.0f}) {
        SCOPED_TRACE(delt);
        BLK1.DELT = delt;
        s.SNDREL(1) = s.SNDREL(2) = 100.0f;
        SANDRELX();
        const double k1 = C + A * q / (1.0 * (A + h)) * 1000.0;
        ASSERT_LT(k1, K);
        EXPECT_NEAR(s.SNDREL(1), k1, 2e-3 * (k1 - C));
        EXPECT_NEAR(net(1), (s.SNDREL(1) - C) * h / delt, 1e-6 * (k1 - C) * h / delt);
        EXPECT_LT(net(1), (K - C) * h / delt);
        EXPECT_GT(net(1), 0.0f);
        EXPECT_EQ(s.SNDREL(2), 100.0f);
        EXPECT_NEAR(net(2), (K - C) * h / delt, 1e-6 * (K - C) * h / delt);
    }
    BLK1.DELT = 0.0f;
    SANDRELX();
    for (int32_t n : {1, 2}) {
        EXPECT_EQ(s.SNDSET(n), 0.0f) << n;
        EXPECT_EQ(s.SNDSRC(n), 0.0f) << n;
    }
}

TEST_F(SandBed, LayeredMeshDefaultsToDepositionAndExchangesAtTheBottomNode) {
    // Surface node 1 heads a line of 3 nodes (2, 3, 4 below it: bottom node 4); nodes 2 and 3
    // keep the deposition-only default.
    Blk1& b = BLK1;
    b.NPSURF = 1;
    b.NP = 4;
    BLKNOD.NDEP(1) = 3;
    BLKNOD.NBELOW(1) = 2;
    BLKSND.SNDREL(1) = 5.0f;
    SANDRELX();
    for (int32_t n : {1, 2, 3}) {
        EXPECT_FLOAT_EQ(BLKSND.SNDSET(n), -2.0f / 1000.0f) << n;
        EXPECT_EQ(BLKSND.SNDSRC(n), 0.0f) << n;
    }
    EXPECT_NEAR(net(4), (100.0 - 40.0) * 2.0 / 3600.0, 1e-7);
    EXPECT_EQ(BLKNOD.ISNDR2(1), 100.0f);
}

TEST_F(SandBed, BedChangeOfDepositionAndErosionWithTheTimeWeighting) {
    Blksnd& s = BLKSND;
    const double rhob = 0.6 * 1000.0 * 2.65;
    // Node 1 deposits, node 2 erodes; both had the rates r0 at the last step.
    s.SNDSET(1) = s.SNDSET(2) = -2.0f / 1000.0f;
    s.SNDSRC(1) = 0.0f;
    s.SNDSRC(2) = 0.2f;
    s.previous_sand_rate(1) = -3.0e-5f;
    s.previous_sand_rate(2) = 5.0e-5f;
    s.SNDSET(3) = s.SNDSET(4) = 0.0f;
    s.SNDSRC(3) = s.SNDSRC(4) = 0.0f;
    SANDBED();
    const double r1 = (-0.002 * 40.0) / 2000.0, r2 = (-0.002 * 40.0 + 0.2) / 2000.0;
    const double x1 = 600.0 * (r1 + -3.0e-5) / 2.0, x2 = 600.0 * (r2 + 5.0e-5) / 2.0;
    EXPECT_NEAR(s.SEDR(1), -2.0 * x1 / rhob, 1e-6 * std::fabs(x1));
    EXPECT_NEAR(s.SEDR(2), -2.0 * x2 / (rhob - x2), 1e-6 * std::fabs(x2));
    EXPECT_GT(s.SEDR(1), 0.0f);
    EXPECT_LT(s.SEDR(2), 0.0f);
    EXPECT_FLOAT_EQ(s.BEDEL(1), -2.0f + s.SEDR(1));
    EXPECT_FLOAT_EQ(s.SEDIS(2), 1.0f + s.SEDR(2));
    EXPECT_FLOAT_EQ(BLKNOD.ISNDR1(1), float((r1 + -3.0e-5) / 2.0 * 2.0 / rhob));
    EXPECT_FLOAT_EQ(s.previous_sand_rate(1), float(r1));
    EXPECT_FLOAT_EQ(s.previous_sand_rate(2), float(r2));
    EXPECT_EQ(s.SEDR(3), 0.0f);
}

TEST_F(SandBed, FirstStepWeightsTheExchangeAtItsStart) {
    Blksnd& s = BLKSND;
    BLK1.ICYC = 1;
    BLKNOD.VOLD(SAND, 1) = 60.0f;  // the concentration at the start of the step
    s.SNDSET(1) = -2.0f / 1000.0f;
    s.SNDSRC(1) = 0.0f;
    s.previous_sand_rate(1) = 7.0f;  // left by an earlier run: not used
    SANDBED();
    const double r0 = -0.002 * 60.0 / 2000.0, r1 = -0.002 * 40.0 / 2000.0;
    const double want = -2.0 * 600.0 * (r0 + r1) / 2.0 / 1590.0;
    EXPECT_NEAR(s.SEDR(1), want, 1e-6 * want);
}

TEST_F(SandBed, ListingOfAPrintStepWithADryLineAndADeepDeposit) {
    Blksnd& s = BLKSND;
    BLK1.ICYC = 5;
    BLKNOD.DEP(3) = 0.0f;  // dry: not listed, its values stay finite
    s.SEDR(3) = 0.0f;
    for (int32_t n : {1, 2, 4}) {
        s.SNDSET(n) = -2.0f / 1000.0f;
        s.SNDSRC(n) = 0.0f;
        s.previous_sand_rate(n) = -4.0e-5f;
    }
    s.SNDSRC(2) = 0.3f;
    s.previous_sand_rate(2) = 1.0e-4f;
    // Node 4 deposits more than its 2 m depth: -2 600 (-0.3 - 6) / 2 / 1590 = 2.38 m.
    BLKNOD.CONC(SAND, 4) = 3.0e5f;
    s.previous_sand_rate(4) = -6.0f;
    BLKNOD.ISNDR1(3) = 5.0f;
    s.previous_sand_rate(3) = 5.0f;
    SANDBED();
    EXPECT_EQ(s.SEDR(3), 0.0f);
    EXPECT_EQ(BLKNOD.ISNDR1(3), 0.0f);
    EXPECT_EQ(s.previous_sand_rate(3), 0.0f);
    EXPECT_EQ(listing(), testsupport::read_file(testsupport::data_path("model/sand/sandbed.out")));
}

TEST_F(SandBed, ShallowLinesAreComputedAndListedALineWithoutWaterIsNot) {
    // Nodes 1 and 2 lie at and below the drying depth (0.05 and 0.02 m) but hold water: their
    // bed changes as any other's and they are listed. Node 3 has no water: skipped, not listed.
    Blksnd& s = BLKSND;
    BLK1.ICYC = 5;
    const double rhob = 0.6 * 1000.0 * 2.65;
    const float depth[4] = {0.05f, 0.02f, 0.0f, 2.0f};
    for (int32_t n = 1; n <= 4; ++n) {
        BLKNOD.DEP(n) = depth[n - 1];
        s.SNDSET(n) = -1.0e-4f;
        s.SNDSRC(n) = 0.0f;
        s.previous_sand_rate(n) = -2.0e-6f;
    }
    BLKNOD.ISNDR1(3) = 5.0f;
    s.previous_sand_rate(3) = 5.0f;
    SANDBED();
    for (int32_t n : {1, 2, 4}) {
        const double h = depth[n - 1];
        const double rnew = -1.0e-4 * 40.0 / (h * 1000.0);
        const double R = (rnew + -2.0e-6) / 2.0;
        // Deposition: the bed rises by the mass the water loses over the bed density.
        EXPECT_NEAR(s.SEDR(n), -h * 600.0 * R / rhob, 1e-5 * std::fabs(h * 600.0 * R / rhob)) << n;
        EXPECT_GT(s.SEDR(n), 0.0f) << n;
        EXPECT_NEAR(BLKNOD.ISNDR1(n), R * h / rhob, 1e-5 * std::fabs(R * h / rhob)) << n;
        EXPECT_FLOAT_EQ(s.previous_sand_rate(n), float(rnew)) << n;
    }
    EXPECT_EQ(s.SEDR(3), 0.0f);
    EXPECT_EQ(s.BEDEL(3), -2.0f);
    EXPECT_EQ(BLKNOD.ISNDR1(3), 0.0f);
    EXPECT_EQ(s.previous_sand_rate(3), 0.0f);
    // The table's lines, by node number after the head.
    const std::string lst = listing();
    const std::string head = "    N    E/D(OLD)    E/D(NEW)      DELBED     ELEVB       THICK      USTAR\r\n";
    const std::size_t at = lst.find(head);
    ASSERT_NE(at, std::string::npos);
    std::vector<int> listed;
    std::istringstream table(lst.substr(at + head.size()));
    for (std::string l; std::getline(table, l);) listed.push_back(std::stoi(l.substr(0, 5)));
    EXPECT_EQ(listed, (std::vector<int>{1, 2, 4}));
}

TEST_F(SandBed, AnErosionOfTheWholeBedDensityChangesNothing) {
    // x = DELT R equal to the bed density makes the erosion law -h x / (rhob - x) divide by
    // zero; that step leaves the bed as it is. A time step of 1 s and ALPHA 1: R is this step's rate.
    Blksnd& s = BLKSND;
    const float rhob = (1.0f - 0.4f) * 1000.0f * 2.65f;
    ASSERT_EQ(rhob, 1590.0f);
    BLK1.DELT = 1.0f;
    BLKTIM.ALPHA = 1.0f;
    for (int32_t n = 1; n <= 4; ++n) s.SNDSET(n) = s.SNDSRC(n) = 0.0f;
    s.SNDSRC(1) = rhob * 2.0f * 1000.0f;  // depth 2 m
    s.SNDSRC(2) = 0.5f * rhob * 2.0f * 1000.0f;
    SANDBED();
    EXPECT_EQ(s.SEDR(1), 0.0f);
    EXPECT_EQ(s.BEDEL(1), -2.0f);
    EXPECT_EQ(s.SEDIS(1), 1.0f);
    EXPECT_FLOAT_EQ(BLKNOD.ISNDR1(1), 2.0f);  // the rate itself stands: R h / rhob
    // Half of it erodes 2 (rhob / 2) / (rhob / 2) = 2 m of bed.
    EXPECT_FLOAT_EQ(s.SEDR(2), -2.0f);
}

TEST_F(SandBed, ProcessPhasesRunTheSandRoutines) {
    // A steady step's later iterations relax again; a transient step's do not; the end of a
    // step changes the bed.
    BLK1.ITER = 2;
    for (float delt : {0.0f, 600.0f}) {
        BLK1.DELT = delt;
        BLKSND.SNDSET(1) = -9.0f;
        int32_t one = 1;
        PROCSTEP(one);
        EXPECT_EQ(BLKSND.SNDSET(1) != -9.0f, delt == 0.0f) << delt;
    }
    BLKSND.SNDSET(1) = BLKSND.SNDSRC(1) = 0.0f;
    BLKSND.previous_sand_rate(1) = -1.0e-4f;
    int32_t two = 2;
    PROCSTEP(two);
    EXPECT_GT(BLKSND.SEDR(1), 0.0f);
}

}  // namespace
