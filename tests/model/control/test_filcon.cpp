// Time-step cards: DT with the optional SV and RS cards, the switch to the alternate card file,
// the listing lines and the stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input2_fixture.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blksav.hpp"
#include "model/control/filcon.hpp"

namespace {

using namespace model;
using namespace input2test;

// ICTL and LIN start at CONTROL. A test that needs the second file opens it on ALTERNATE and puts
// that number into IBC; 0 there means that no such file was named.
constexpr int CONTROL = 2;
constexpr int ALTERNATE = 61;

// SetUp runs once for a whole table, so the loops call next_case to get fresh outputs and starting
// values for each row.
class FilconTest : public Input2Test {
protected:
    void SetUp() override {
        Input2Test::SetUp();
        init_blocks();
    }
    void init_blocks() {
        BLK1.ICTL = CONTROL;
        BLK1.LIN = CONTROL;
        BLK1.IBC = 0;
        BLKCON.NPASS = 3;
        // No card in these tests gives 99, so an entry that still holds it was not written. The
        // "no passes" row relies on this.
        BLKSAV.ISAV.fill(99);
        BLKSAV.IRESL.fill(99);
        BLKSAV.ISAVA.fill(99);
        BLKSAV.ISVCLR.fill(99);
        BLKSAV.DTSAV.fill(0.0f);
    }
    void next_case() {
        open_outputs();
        init_blocks();
    }
};

TEST_F(FilconTest, StepCardTable) {
    struct Case {
        const char* name;
        int npass;
        std::vector<std::string> cards;
        // The card gives hours and DELT is in seconds: 0.25 becomes 900. A "1" without a point is
        // one whole hour, 3600, not a hundredth.
        float delt;
        // One value for each pass, and the length of isav sets how many entries are compared. The
        // "no passes" row has one value too, to show that entry 1 is untouched.
        std::vector<int> isav, iresl, isvclr;
        std::string left;     // id left in the buffer
        // Left empty, the listing is not compared.
        std::string listing;  // the whole listing
    };
    // Without an "RS" card the listing ends with an ISAV and an IRESL line. An "SV" card adds its
    // own ISAV line before them, so "SV alone" has that line twice, while "RS alone" shows just
    // the IRESL line.
    const std::string dt0 = "     DELTA T                   0.000\r\n     FRONT CONTROL SWITCH      \r\n";
    // Without an "SV" card ISAV is -1, and without an "RS" card IRESL is 0. ISVCLR is 1 where ISAV
    // is negative and 0 otherwise: ISAV 1, -1, 5 gives 0, 1, 0. FILCON has to read one card too
    // many to learn that the optional cards are over, and that card's id stays in CARDID for the
    // next reader.
    const Case cases[] = {
        {"driver's steady step",
         3,
         {card("DT", {".00"}), card("BN", {"-3"})},
         0.0f,
         {-1, -1, -1},
         {0, 0, 0},
         {1, 1, 1},
         "BN      ",
         dt0 + "     ISAV    -1   -1   -1\r\n     IRESL    0    0    0\r\n"},
        {"hours without a point", 1, {card("DT", {"1"}), "ENDSTEP"}, 3600.0f, {-1}, {0}, {1}, "ENDSTEP ", ""},
        {"decimals typed", 1, {card("DT", {"0.25"}), "ENDSTEP"}, 900.0f, {-1}, {0}, {1}, "ENDSTEP ", ""},
        {"SV alone",
         3,
         {card("DT", {"2"}), card("SV", {"1", "-1", "5"}), "BN"},
         7200.0f,
         {1, -1, 5},
         {0, 0, 0},
         {0, 1, 0},
         "BN      ",
         "     DELTA T                   2.000\r\n     FRONT CONTROL SWITCH      \r\n"
         "     ISAV     1   -1    5\r\n     ISAV     1   -1    5\r\n     IRESL    0    0    0\r\n"},
        {"SV then RS",
         2,
         {card("DT", {"2"}), card("SV", {"1", "-1"}), card("RS", {"4", "5"}), "BN"},
         7200.0f,
         {1, -1},
         {4, 5},
         {0, 1},
         "BN      ",
         ""},
        {"RS alone",
         2,
         {card("DT", {"2"}), card("RS", {"4", "-1"}), "BN"},
         7200.0f,
         {-1, -1},
         {4, -1},
         {1, 1},
         "BN      ",
         "     DELTA T                   2.000\r\n     FRONT CONTROL SWITCH      \r\n"
         "     IRESL    4   -1\r\n"},
        {"no passes", 0, {card("DT", {"3"}), card("SV", {"1"}), "BN"}, 10800.0f, {99}, {99}, {99}, "BN      ", ""},
        {"comments skipped",
         1,
         {"com", card("DT", {"1"}), "", card("SV", {"2"}), "Com x", "BN"},
         3600.0f,
         {2},
         {0},
         {0},
         "BN      ",
         ""},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        next_case();
        BLKCON.NPASS = cs.npass;
        std::string text;
        for (const std::string& c : cs.cards) text += crlf_text({c});
        open_input(CONTROL, "w0.txt", text);
        FILCON();
        EXPECT_EQ(BLK1.DELT, cs.delt);
        for (std::size_t k = 1; k <= cs.isav.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(BLKSAV.ISAV(long(k)), cs.isav[k - 1]);
            EXPECT_EQ(BLKSAV.IRESL(long(k)), cs.iresl[k - 1]);
            EXPECT_EQ(BLKSAV.ISVCLR(long(k)), cs.isvclr[k - 1]);
            if (cs.npass > 0) {
                // ISAVA is ISAV without its sign, so -1 is stored as 1.
                EXPECT_EQ(BLKSAV.ISAVA(long(k)), std::abs(cs.isav[k - 1]));
            }
        }
        EXPECT_EQ(BLKCHR.CARDID, cs.left);
        if (!cs.listing.empty()) {
            EXPECT_EQ(listing(), cs.listing);
        }
    }
}

TEST_F(FilconTest, ReuseOfASavedFactorisation) {
    BLKCON.NPASS = 1;
    // DTSAV is in hours like the "DT" card, not in seconds like DELT. Solution 4 can be used again
    // because its 0.5 equals the step of the card below.
    BLKSAV.DTSAV(4) = 0.5f;
    open_input(CONTROL, "w0.txt", crlf_text({card("DT", {"0.5"}), card("SV", {"0"}), card("RS", {"4"}), "BN"}));
    FILCON();
    // ISAV 0 asks for a saved solution instead of a new one, and IRESL says which: here number 4.
    EXPECT_EQ(BLKSAV.ISAV(1), 0);
    EXPECT_EQ(BLKSAV.ISVCLR(1), 0);
    EXPECT_EQ(BLKSAV.ISAVA(1), 0);
    EXPECT_EQ(BLKSAV.IRESL(1), 4);
    const std::string lst = listing();
    EXPECT_NE(lst.find(" RESOLUTION USING SOLUTION NUMBER     4\r\n                  DELTA T =      0.500\r\n"),
              std::string::npos)
        << lst;
}

TEST_F(FilconTest, AlternateCardFile) {
    BLKCON.NPASS = 1;
    // An "END" card where "DT" is due sends FILCON to the file on channel IBC, and LIN keeps that
    // channel for later calls.
    open_input(CONTROL, "w0.txt", crlf_text({"ENDDATA"}));
    open_input(ALTERNATE, "bc.txt", crlf_text({"com", card("DT", {"1"}), "BN", card("DT", {"2"}), "BN"}));
    BLK1.IBC = ALTERNATE;
    FILCON();
    EXPECT_EQ(BLK1.LIN, ALTERNATE);
    EXPECT_EQ(BLK1.DELT, 3600.0f);
    // The next step goes on in the alternate file.
    FILCON();
    // The first call already took the "BN" card that ended its step, so the second call starts at
    // the "DT" card of 2 hours.
    EXPECT_EQ(BLK1.DELT, 7200.0f);
    EXPECT_EQ(BLKCHR.CARDID, "BN      ");
}

TEST_F(FilconTest, Failures) {
    struct Case {
        const char* name;
        std::string control, alternate;
        bool has_alternate;
        // Goes into DTSAV(2), the solution named by the row with another step length.
        float dtsav;
        // 0 marks the row where the card reader itself stops at the end of the file, with status
        // 24 and no code of FILCON.
        int code;
        std::string console, listing;
    };
    // Code 7604 covers an IRESL of 0, which is what a missing "RS" card leaves, as well as one
    // past the table, 24001. In the 7605 row the card says 1 hour but solution 2 was saved with
    // 0.5.
    const Case cases[] = {
        {"END without an alternate file", crlf_text({"ENDDATA"}), "", false, 0, 7603,
         " STOP in FILCON - NO ALTERNATE INPUT FILE SPECIFIED", ""},
        {"alternate file starts with END", crlf_text({"END"}), crlf_text({"ENDSTEP"}), true, 0, 7602,
         " STOP in FILCON - ERROR NO DATA IN ALTERNATE FILED", ""},
        {"no DT card", crlf_text({"BN             1"}), "", false, 0, 7601, " STOP in FILCON - EXPECTED A DT LINE READ",
         " ERROR -- EXPECTED A DT LINE READ BN\r\n"},
        {"reuse without a step", crlf_text({card("DT", {"1"}), card("SV", {"0"}), "BN"}), "", false, 0, 7604,
         " STOP in FILCON - IRESL not defined",
         " ****ERROR*****\r\n ISAV = 0  AND IRESL =    0\r\n IRESL MUST DEFINE A PREVIOUSLY SAVED SOLUTION\r\n"
         " EXECUTION TERMINATED\r\n"},
        {"reuse of a step beyond the saved-step table",
         crlf_text({card("DT", {"1"}), card("SV", {"0"}), card("RS", {"24001"}), "BN"}), "", false, 0, 7604,
         " STOP in FILCON - IRESL not defined", " ISAV = 0  AND IRESL =24001\r\n"},
        {"reuse with another step length", crlf_text({card("DT", {"1"}), card("SV", {"0"}), card("RS", {"2"}), "BN"}),
         "", false, 0.5f, 7605, " Error stop - Inconsistent DELT, delta,delt",
         " Error stop - Inconsistent DELT, delta,delt\r\n"},
        {"control file ends", crlf_text({card("DT", {"1"})}), "", false, 0, 0, "", ""},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // Has to come before the files are opened and IBC is set, since it closes every channel
        // and puts IBC back to 0.
        next_case();
        BLKCON.NPASS = 1;
        BLKSAV.DTSAV(2) = cs.dtsav;
        open_input(CONTROL, "w0.txt", cs.control);
        if (cs.has_alternate) {
            open_input(ALTERNATE, "bc.txt", cs.alternate);
            BLK1.IBC = ALTERNATE;
        }
        const Outcome s = outcome_of([] { FILCON(); });
        ASSERT_TRUE(s.stopped);
        if (cs.code == 0) {
            EXPECT_EQ(s.status, 24);
            continue;
        }
        // The stop carries the code as its message, while the exit status is what code_status
        // makes of it.
        EXPECT_EQ(s.message, std::to_string(cs.code));
        EXPECT_EQ(s.status, code_status(cs.code));
        EXPECT_NE(console_text().find(cs.console + "\n"), std::string::npos) << console_text();
        if (!cs.listing.empty()) {
            EXPECT_NE(listing().find(cs.listing), std::string::npos);
        }
    }
}

}  // namespace
