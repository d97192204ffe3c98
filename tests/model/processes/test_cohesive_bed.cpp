// The cohesive bed: deposition velocity and the step's deposit, placement in the layers, mass
// and surface erosion with their balances, and the bed tables of the listing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/processes/bedlay.hpp"
#include "model/processes/deprate.hpp"
#include "model/processes/erosion.hpp"
#include "model/processes/sediment_fixture.hpp"

namespace {

using namespace model;
using namespace sedtest;

class BedTest : public SedimentTest {
protected:
    void SetUp() override {
        SedimentTest::SetUp();
        BLKCON.ISSED = 1;
        three_layer_properties();
        BLK1.IIC = -100;
    }
    void TearDown() override {
        BLKCON.ISSED = 0;
        SedimentTest::TearDown();
    }
    static double deposited_mass(int32_t n) {
        double m = 0.0;
        for (int L = 1; L <= BLKSED.NLAYT; ++L) m += double(BLKSED.DRYL(L)) * BLKSED.THKLAY(n, L);
        return m;
    }
    static double consolidated_mass(int32_t n) {
        double m = 0.0;
        for (int L = 1; L <= int(BLKSED.BLTAU(n, 0)); ++L)
            m += (BLKSED.BLDEN(n, L) - 1000.0) * 2650.0 / 1650.0 * BLKSED.BLTHK(n, L);
        return m;
    }
    static void place(int32_t mode) { BEDLAY(mode); }
};

TEST_F(BedTest, DepositionVelocityFallsWithTheShearToNothingAtItsCriticalValue) {
    Blksed& s = BLKSED;
    surface_nodes(4);
    const float tau[4] = {0.0f, 0.05f, 0.1f, 0.3f};
    for (int32_t n = 1; n <= 4; ++n) {
        s.WSNOD(n) = 2.0e-4f;
        s.TAUB(n) = tau[n - 1];
    }
    DEPRATE();
    EXPECT_EQ(s.VDEPR(1), 2.0e-4f);
    EXPECT_FLOAT_EQ(s.VDEPR(2), 1.0e-4f);
    EXPECT_EQ(s.VDEPR(3), 0.0f);
    EXPECT_EQ(s.VDEPR(4), 0.0f);
    // A critical shear of 0: nothing deposits, even in still water.
    s.TAUCD = 0.0f;
    DEPRATE();
    for (int32_t n = 1; n <= 4; ++n) EXPECT_EQ(s.VDEPR(n), 0.0f) << n;
}

TEST_F(BedTest, StepDepositIsTheIntegralOfTheSettlingFluxOverTheStep) {
    Blksed& s = BLKSED;
    const float ws = 2.0e-4f, dt = 3600.0f, C0 = 80.0f, C1 = 60.0f, tc = 0.1f;
    struct Case {
        const char* name;
        float t0, t1;
        double expect;
    };
    // Shear 0 throughout: the trapezoid of ws C. Shear rising linearly from 0 to TAUCD: the
    // integral of ws C (1 - t / dt), C linear, which Simpson's rule gives exactly.
    const double linear = ws * dt / 6.0 * (C0 * 1.0 + 4.0 * 0.5 * (C0 + C1) * 0.5 + C1 * 0.0) / 1000.0;
    const Case cases[] = {
        {"still water", 0.0f, 0.0f, ws * dt * (C0 + C1) / 2.0 / 1000.0},
        {"shear rising to the critical value", 0.0f, tc, linear},
        {"shear above the critical value throughout", 0.2f, 0.3f, 0.0},
    };
    surface_nodes(3, dt);
    for (int32_t n = 1; n <= 3; ++n) {
        s.WSNOD(n) = -ws;  // the sign of the settling velocity does not matter
        s.TAUBI(n) = cases[n - 1].t0;
        s.TAUB(n) = cases[n - 1].t1;
        BLKNOD.VOLD(1, n) = C0;
        BLKNOD.CONC(1, n) = C1;
        s.NLAYN(n) = 1;
    }
    place(2);
    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(cases[n - 1].name);
        EXPECT_NEAR(s.THKLAY(n, 16), cases[n - 1].expect, 1e-6 * cases[0].expect);
        EXPECT_NEAR(deposited_mass(n), cases[n - 1].expect, 1e-6 * cases[0].expect);
        EXPECT_EQ(s.THKLAY(n, 15), 0.0f);
        EXPECT_EQ(s.TAUBI(n), s.TAUB(n));  // the next step starts from this step's end
    }
    // No critical shear: no deposit (and no 0/0); a steady step spreads over one day.
    s.TAUCD = 0.0f;
    s.TAUB(1) = s.TAUBI(1) = 0.0f;
    place(2);
    EXPECT_EQ(s.THKLAY(1, 16), 0.0f);
    s.TAUCD = tc;
    BLK1.DELT = 0.0f;
    place(2);
    EXPECT_NEAR(s.THKLAY(1, 16), ws * 86400.0 * (C0 + C1) / 2.0 / 1000.0, 1e-6);
}

TEST_F(BedTest, DepositsFillTheUpperLayersToTheirThicknessAndSpillIntoTheBottomLayer) {
    Blksed& s = BLKSED;
    const double dw = s.DWTOP;  // each upper layer holds this dry mass when full
    struct Case {
        const char* name;
        double deposit;
        int32_t nlayn;
        double thk1, thk2, thk3;
    };
    const Case cases[] = {
        {"small deposit", 0.25 * dw, 1, 0.25 * s.THKL(1), 0.0, 0.0},
        {"fills layer 1 into layer 2", 1.5 * dw, 2, s.THKL(1), 0.5 * s.THKL(2), 0.0},
        {"large deposit", 5.0 * dw, 3, s.THKL(1), s.THKL(2), 3.0 * dw / s.DRYL(3)},
    };
    surface_nodes(3);
    for (int32_t n = 1; n <= 3; ++n) s.THKLAY(n, 15) = float(cases[n - 1].deposit);
    place(1);
    for (int32_t n = 1; n <= 3; ++n) {
        const Case& c = cases[n - 1];
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(s.THKLAY(n, 1), c.thk1, 1e-9);
        EXPECT_NEAR(s.THKLAY(n, 2), c.thk2, 1e-9);
        EXPECT_NEAR(s.THKLAY(n, 3), c.thk3, 1e-9);
        EXPECT_NEAR(deposited_mass(n), c.deposit, 1e-6 * c.deposit);
        EXPECT_EQ(s.NLAYN(n), c.nlayn);
        EXPECT_FLOAT_EQ(s.BLMAS(n), s.THKLAY(n, 1) + s.THKLAY(n, 2) + s.THKLAY(n, 3));
        for (int L = 1; L <= 3; ++L) EXPECT_EQ(s.THKLAY(n, 7 + L), s.TAUL(L));
        EXPECT_EQ(s.THKLAY(n, 15), 0.0f);
    }
    // A restart bed is taken as it stands: only its total thickness is formed.
    BLK1.IIC = 31;
    s.BLMAS(1) = 0.0f;
    s.THKLAY(1, 15) = 9.0f;
    place(1);
    EXPECT_FLOAT_EQ(s.BLMAS(1), s.THKLAY(1, 1));
    EXPECT_NEAR(s.THKLAY(1, 1), cases[0].thk1, 1e-9);
}

TEST_F(BedTest, MassErosionRemovesTheLayersWhoseCriticalShearIsReachedButNeverTheBottomOne) {
    // Layers' critical shears 0.2, 0.4, 0.6; every node starts with all three layers full.
    Blksed& s = BLKSED;
    const float tau[] = {0.2f, 0.3f, 0.4f, 5.0f};
    const int32_t removed[] = {0, 1, 2, 2};
    surface_nodes(4);
    for (int32_t n = 1; n <= 4; ++n) s.THKLAY(n, 15) = 3.0f * s.DWTOP;
    place(1);
    double before[5];
    float bed[5];
    for (int32_t n = 1; n <= 4; ++n) {
        s.TAUB(n) = tau[n - 1];
        before[n] = deposited_mass(n);
        bed[n] = s.BLMAS(n);
    }
    EROSMASS();
    for (int32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(tau[n - 1]);
        const double lost = before[n] - deposited_mass(n);
        EXPECT_NEAR(lost, removed[n - 1] * s.DWTOP, 1e-6);
        double thinner = 0.0;
        for (int L = 1; L <= 3; ++L) {
            const bool gone = L <= removed[n - 1];
            EXPECT_EQ(s.THKLAY(n, L) == 0.0f, gone) << L;
            EXPECT_EQ(s.THKLAY(n, 7 + L), gone ? 0.0f : s.TAUL(L)) << L;
            if (gone) thinner += s.THKL(L);
        }
        EXPECT_NEAR(bed[n] - s.BLMAS(n), thinner, 1e-7);
        // The source over the step carries the eroded mass into the water.
        EXPECT_NEAR(s.ERATE1(n) * 3600.0 / 1000.0, lost, 1e-6);
    }
}

TEST_F(BedTest, SurfaceErosionThinsTheBottomLayerThenTheConsolidatedBed) {
    Blksed& s = BLKSED;
    // Node 1: an upper layer still holds sediment. Node 2: only the bottom layer, thick.
    // Node 3: a thin bottom layer over two consolidated layers (0.2 mm and 5 mm).
    // Node 4: as node 3, in a steady step.
    surface_nodes(4);
    s.NLAYN.fill(0);
    s.THKLAY(1, 1) = 1.0e-4f;
    s.THKLAY(1, 3) = 0.01f;
    s.THKLAY(2, 3) = 0.01f;
    for (int32_t n : {3, 4}) {
        s.THKLAY(n, 3) = 1.0e-5f;
        s.BLTAU(n, 0) = 2.0f;
        const float den[2] = {1400.0f, 1600.0f}, thk[2] = {0.0002f, 0.005f}, tau[2] = {0.8f, 1.5f},
                    ero[2] = {2e-4f, 1e-4f};
        for (int L = 1; L <= 2; ++L) {
            s.BLDEN(n, L) = den[L - 1];
            s.BLTHK(n, L) = thk[L - 1];
            s.BLTAU(n, L) = tau[L - 1];
            s.BLERO(n, L) = ero[L - 1];
        }
    }
    for (int32_t n = 1; n <= 4; ++n) {
        s.TAUB(n) = 1.2f;
        s.BLMAS(n) = s.THKLAY(n, 1) + s.THKLAY(n, 3);
    }
    double before[5];
    for (int32_t n = 1; n <= 4; ++n) before[n] = deposited_mass(n) + consolidated_mass(n);
    EROSSURF();
    EXPECT_EQ(s.ERATE2(1), 0.0f);
    EXPECT_EQ(s.THKLAY(1, 3), 0.01f);
    // Node 2: (1.2 / 0.6 - 1) 1e-4 kg/m2/s over the hour.
    const double E2 = (1.2 / 0.6 - 1.0) * 1.0e-4 * 3600.0;
    EXPECT_NEAR(before[2] - deposited_mass(2), E2, 1e-6);
    EXPECT_NEAR(s.ERATE2(2), E2 / 3600.0 * 1000.0, 1e-6);
    // Node 3: the bottom layer goes, the rest of its potential erodes the first consolidated
    // layer, which goes too; the second (critical shear 1.5) holds.
    EXPECT_EQ(s.THKLAY(3, 3), 0.0f);
    EXPECT_EQ(s.BLTHK(3, 1), 0.0f);
    EXPECT_EQ(s.BLTHK(3, 2), 0.005f);
    for (int32_t n : {2, 3, 4}) {
        SCOPED_TRACE(n);
        const double lost = before[n] - deposited_mass(n) - consolidated_mass(n);
        EXPECT_NEAR(s.ERATE2(n) * exchange_step() / 1000.0, lost, 1e-6 * (1.0 + lost));
    }
    // A steady step erodes at the rate of one day, not by a division by zero.
    BLK1.DELT = 0.0f;
    s.THKLAY(2, 3) = 0.5f;
    EROSSURF();
    EXPECT_NEAR(s.ERATE2(2), (1.2 / 0.6 - 1.0) * 1.0e-4 * 1000.0, 1e-6);
}

TEST_F(BedTest, BedTablesOfTheListing) {
    Blksed& s = BLKSED;
    surface_nodes(3);
    BLKNOD.AO(1) = -2.0f;
    BLKNOD.AO(2) = BLKNOD.AO(3) = 0.0f;
    s.THKLAY(1, 15) = 0.05f;
    s.THKLAY(2, 15) = 0.5f;
    s.BLTAU(1, 0) = 2.0f;
    s.BLTHK(1, 1) = 0.002f;
    s.BLTHK(1, 2) = 0.01f;
    s.BLTAU(2, 0) = 1.0f;
    s.BLTHK(2, 1) = 0.003f;
    place(1);
    for (int32_t n = 1; n <= 3; ++n) {
        s.TAUB(n) = 0.02f * float(n);
        s.TAUBI(n) = 0.0f;
        s.WSNOD(n) = 1.0e-4f;
        BLKNOD.VOLD(1, n) = 50.0f;
        BLKNOD.CONC(1, n) = 40.0f;
    }
    s.ERATE1(2) = 0.25f;
    s.ERATE2(3) = 0.5f;
    place(2);
    // Not a print step: the title alone.
    BLK1.ICYC = 3;
    BLK1.NPRTF = 2;
    place(2);
    const std::string golden = testsupport::read_file(testsupport::data_path("model/sediment/bedlay.out"));
    EXPECT_EQ(listing(), golden);
}

}  // namespace
