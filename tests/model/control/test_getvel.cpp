// Velocity cards: per-node and all-node "IV" cards with their implied decimals and scale
// factors, the vertical profile, and the processing every step shares (flow direction, the
// temperature or salinity carried by the hydrodynamic data).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <string>

#include "getvel_fixture.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/control/getvel.hpp"

namespace {

using namespace model;
using namespace input2test;
using getveltest::CONTROL;
using getveltest::GetvelTest;

TEST_F(GetvelTest, PerNodeCardsWithImpliedDecimalsAndScales) {
    BLK1.USCL = 2.0f;
    BLK1.ZSCL = 0.5f;
    cards(
        card("IV", {"1", "150", "0", "0", "400", "1.5", "2", "3"}),
        crlf_text({card("IV", {"2", "0", "1."}), card("IV", {"3", "-100"}), card("IV", {"4", "0", "-1"}), "ENDINIT"}));
    GETVEL();
    // F8.2: 150 without a point is 1.50; a typed point overrides.
    EXPECT_FLOAT_EQ(BLKNOD.VEL(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(BLKNOD.DEP(1), 2.0f);
    EXPECT_FLOAT_EQ(BLKNOD.VEL(4, 1), 1.5f);
    EXPECT_FLOAT_EQ(BLKNOD.VEL(5, 1), 0.02f);
    EXPECT_FLOAT_EQ(BLKNOD.VEL(6, 1), 0.03f);
    EXPECT_FLOAT_EQ(BLKNOD.VEL(2, 2), 1.0f);
    EXPECT_EQ(BLKNOD.DEPFAC(3), 0.0f);
    // Flow directions: east, north, west, south.
    EXPECT_FLOAT_EQ(BLKNOD.ALFA(1), 0.0f);
    EXPECT_FLOAT_EQ(BLKNOD.ALFA(2), std::numbers::pi_v<float> / 2.0f);
    EXPECT_FLOAT_EQ(BLKNOD.ALFA(3), std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(BLKNOD.ALFA(4), -std::numbers::pi_v<float> / 2.0f);
    EXPECT_EQ(BLKCHR.CARDID, "ENDINIT ");
    // Flow with a temperature and a salinity at node 1: both are appended (temperature first),
    // and neither is ever solved.
    EXPECT_EQ(BLK1.NQAL, 4);
    EXPECT_EQ(BLKCON.ITEMP, 3);
    EXPECT_EQ(BLKCHR.CNAME(3), "   TEMP ");
    EXPECT_EQ(BLKCHR.CUNIT(3), "  DEG C ");
    EXPECT_EQ(BLKCON.ISALIN, 4);
    EXPECT_EQ(BLKCHR.CNAME(4), "  SALIN ");
    EXPECT_EQ(BLKCHR.CUNIT(4), "    PPT ");
    EXPECT_EQ(BLKCON.IPASSK(3), 0);
    EXPECT_EQ(BLKCON.IPASSK(4), 0);
    EXPECT_FLOAT_EQ(BLKNOD.CONC(3, 1), 0.02f);
    EXPECT_FLOAT_EQ(BLKNOD.CONC(4, 1), 1.5f);
    EXPECT_FLOAT_EQ(BLKNOD.CONC(4, 2), 0.0f);
    // The cards after the first are read directly: nothing echoed.
    EXPECT_EQ(echo(), "");
}

TEST_F(GetvelTest, AddedConstituentFollowsTheDataOnLaterSteps) {
    cards(card("IV", {"0", "1.", "0", "0", "2.", "5."}), crlf_text({"ENDINIT"}));
    GETVEL();
    ASSERT_EQ(BLKCON.ISALIN, 3);
    EXPECT_EQ(BLKCON.ITEMP, 0);  // the temperature column is zero
    // Later steps only redo the processing; the appended salinity stays in use.
    for (int n = 1; n <= 4; ++n) BLKNOD.VEL(4, n) = 7.0f;
    for (int step = 1; step <= 2; ++step) {
        BLK1.ICYC = step;
        GETVEL();
    }
    EXPECT_EQ(BLK1.NQAL, 3);
    EXPECT_EQ(BLK1.ISAUTO, 1);
    EXPECT_FLOAT_EQ(BLKNOD.CONC(3, 4), 7.0f);
    EXPECT_EQ(BLKNOD.DEP(2), 2.0f);
}

TEST_F(GetvelTest, NoConstituentWithoutFlow) {
    // An earlier run appended a temperature; this run has none and starts afresh.
    BLK1.ITAUTO = 1;
    BLK1.ISAUTO = 1;
    cards(card("IV", {"0", "0", "0", "0", "2.", "5.", "20."}), crlf_text({"ENDINIT"}));
    GETVEL();
    EXPECT_EQ(BLK1.NQAL, 2);
    EXPECT_EQ(BLKCON.ITEMP, 0);
    EXPECT_EQ(BLKCON.ISALIN, 0);
    EXPECT_EQ(BLK1.ITAUTO, 0);
    EXPECT_EQ(BLK1.ISAUTO, 0);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(BLKNOD.ALFA(n), 0.0f);
}

TEST_F(GetvelTest, VerticalProfileAveragesToTheCardValue) {
    one_column();
    const float vmins[] = {0.0f, 0.3f, 0.8f};
    const float powers[] = {1.0f, 1.0f / 7.0f, 2.0f};
    for (float vmin : vmins)
        for (float power : powers) {
            SCOPED_TRACE(std::to_string(vmin) + " " + std::to_string(power));
            BLK1.VMIN = vmin;
            BLK1.VPOWER = power;
            BLK1.ITAUTO = BLK1.ISAUTO = 0;
            BLK1.NQAL = 2;
            cards(card("IV", {"0", "3.", "-1.5", "0.1", "1.", "0", "0", "0"}), crlf_text({"ENDINIT"}));
            GETVEL();
            io::close(CONTROL);
            // Simpson's rule over the column gives back the card's velocity.
            for (int i = 1; i <= 2; ++i) {
                const float given = i == 1 ? 3.0f : -1.5f;
                EXPECT_NEAR(column_mean(i), given, 1e-5f);
            }
            EXPECT_NEAR(BLKNOD.VEL(1, 3) / BLKNOD.VEL(1, 1), vmin, 1e-6f);  // bed value VMIN times the top
            for (int n = 1; n <= 3; ++n) {
                EXPECT_FLOAT_EQ(BLKNOD.VEL(3, n), 0.1f);
                EXPECT_EQ(BLKNOD.DEP(n), 1.0f);
            }
        }
}

TEST_F(GetvelTest, Failures) {
    struct Case {
        const char* name;
        std::string first, rest;
        int mband, ivel, nqal;
        std::string listing, console;
    };
    const Case cases[] = {
        {"IV cards for only some surface nodes", card("IV", {"1"}),
         crlf_text({card("IV", {"2"}), card("IV", {"3"}), "ENDINIT"}), -1, 0, 2, " ERROR LINE IV NOT FOUND\r\n", ""},
        {"no IV card", "ENDINIT", "", -1, 0, 2, " ERROR LINE IV NOT FOUND\r\n", ""},
        {"node above NP", card("IV", {"5"}), crlf_text({"ENDINIT"}), -1, 0, 2, "",
         " ERROR -- IV CARD: NODE NUMBER OUT OF RANGE:           5\n"},
        {"no slot for an appended constituent", card("IV", {"0", "1.", "0", "0", "1.", "1."}), crlf_text({"ENDINIT"}),
         -1, 0, 20, "", " STOP in GETVEL\n"},
        {"velocity mode 0 without a velocity file", "", "", 0, 0, 2,
         " ERROR -- VELOCITY MODE 0 NEEDS A VELOCITY FILE (VELFIL OR VELBNFIL)\r\n STOP in GETVEL\r\n",
         " STOP in GETVEL\n"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        next_case();
        BLK1.MBAND = cs.mband;
        BLK1.IVEL = cs.ivel;
        BLK1.NQAL = cs.nqal;
        BLK1.ICYC = cs.mband < 0 ? 0 : 1;
        cards(cs.first, cs.rest);
        const Outcome s = outcome_of([] { GETVEL(); });
        ASSERT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        if (!cs.listing.empty()) {
            EXPECT_NE(listing().find(cs.listing), std::string::npos);
        }
        if (!cs.console.empty()) {
            EXPECT_NE(console_text().find(cs.console), std::string::npos) << console_text();
        }
    }
}

// Step 3 of a run in mode 2 (short layout), of two passes of which the second saves its
// factorisation every 4 steps.
void mode_two_third_step() {
    BLK1.MBAND = 102;
    BLK1.ICYC = 3;
    BLK1.DELT = 1800.0f;
    BLKCON.NPASS = 2;
    BLKSAV.ISAV(1) = -1;
    BLKSAV.ISAV(2) = 4;
    BLKSAV.ISAVA(1) = 1;
    BLKSAV.ISAVA(2) = 4;
}

TEST_F(GetvelTest, ModeTwoReadsNothingAndRecordsTheSavedStep) {
    mode_two_third_step();
    BLKNOD.VEL(1, 2) = -1.0f;
    BLKNOD.VEL(2, 2) = -1.0f;
    const int32_t ivrec = BLKTIM.IVREC;
    GETVEL();
    EXPECT_EQ(BLKTIM.IVREC, ivrec + 1);
    EXPECT_EQ(BLKSAV.DTSAV(3), 0.5f);
    EXPECT_EQ(BLKSAV.ISVSTP(3), 4);
    EXPECT_FLOAT_EQ(BLKNOD.ALFA(2), -3.0f * std::numbers::pi_v<float> / 4.0f);
    EXPECT_EQ(BLKNOD.ALFA(1), 0.0f);
    EXPECT_EQ(BLKNOD.DEPFAC(1), 9.0f);  // nothing read
}

// A node takes the angle of the node before only when its velocity has the same words: +0 and
// -0 compare equal but give opposite angles against the flow to the west.
TEST_F(GetvelTest, FlowDirectionOfRepeatedVelocities) {
    mode_two_third_step();  // the velocities stay as set here
    const float uv[][2] = {{-1.0f, 0.0f}, {-1.0f, -0.0f}, {-1.0f, -0.0f}, {-1.0f, 0.0f}, {1.0f, 1.0f},
                           {1.0f, 1.0f},  {0.0f, 0.0f},   {-0.0f, 0.0f},  {0.0f, -2.0f}, {1.0f, 1.0f}};
    const int32_t np = int32_t(std::size(uv));
    BLK1.NP = np;
    BLK1.NPSURF = np;
    for (int32_t n = 1; n <= np; ++n) {
        BLKNOD.VEL(1, n) = uv[n - 1][0];
        BLKNOD.VEL(2, n) = uv[n - 1][1];
        BLKNOD.ALFA(n) = 7.0f;
    }
    GETVEL();
    for (int32_t n = 1; n <= np; ++n) {
        const float u = uv[n - 1][0], v = uv[n - 1][1];
        const float expected = (u == 0.0f && v == 0.0f) ? 0.0f : std::atan2(v, u);
        EXPECT_EQ(std::bit_cast<uint32_t>(BLKNOD.ALFA(n)), std::bit_cast<uint32_t>(expected)) << "node " << n;
    }
    EXPECT_FLOAT_EQ(BLKNOD.ALFA(1), std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(BLKNOD.ALFA(2), -std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(BLKNOD.ALFA(4), std::numbers::pi_v<float>);
}

}  // namespace
