/*
 * Feeds short decks of "SN" and "SD" cards to BCS over a mesh set by hand. An "SN" card gives the
 * values of a surface node, and the "SD" cards after it give those of the column nodes below, top
 * down. The tests check the values stored for each node, the listing, the card left in the buffer
 * and the stops. The mesh and NQAL have to be set before BCS runs, as they decide how many cards a
 * group needs.
 */
#include <gtest/gtest.h>

#include "model/control/bcs.hpp"
#include "model/control/boundary_fixture.hpp"

namespace {

using namespace model;
using namespace boundarytest;

using Bcs = BoundaryTest;

// Surface node 1 with a column of two nodes below it (11, 12); node 5 has no column.
void column_mesh() {
    // NDEP counts the nodes of a column with the surface node, and NBELOW is the number just
    // before the first lower one: 10 and 3 give nodes 11 and 12. NP covers the highest of them.
    BLK1.NP = 12;
    BLKNOD.NBELOW(1) = 10;
    BLKNOD.NDEP(1) = 3;
    BLKNOD.NDEP(5) = 1;
}

TEST_F(Bcs, GroupsReadDirectlyWithHundredths) {
    column_mesh();
    BLK1.NQAL = 2;
    // The node field of an "SD" card has no effect: blank and 999 are taken alike, and the cards
    // go to nodes 11 and 12 in turn.
    cards({card("SN", {"1", "150", "2.5"}), card("SD", {"", "100", "1."}), card("SD", {"999", "50", "0"}),
           card("SN", {"5", "7", "300."}), card("SD", {"", "1", "1"}), card("ENDSTEP")});
    BCS();
    // F8.2: a value typed without a point is read as hundredths.
    const struct {
        int32_t node;
        float v1, v2;
    } expected[] = {{1, 1.50f, 2.5f}, {11, 1.00f, 1.0f}, {12, 0.50f, 0.0f}, {5, 0.07f, 300.0f}};
    for (const auto& e : expected) {
        EXPECT_EQ(BLKNOD.NFIX(e.node), 1) << e.node;
        // BCV is indexed by node, then constituent, while CONC takes the constituent first.
        EXPECT_FLOAT_EQ(BLKEST.BCV(e.node, 1), e.v1) << e.node;
        EXPECT_FLOAT_EQ(BLKEST.BCV(e.node, 2), e.v2) << e.node;
        EXPECT_FLOAT_EQ(BLKNOD.CONC(1, e.node), e.v1) << e.node;
        EXPECT_EQ(BLKNOD.VDOT(1, e.node), 0.0f) << e.node;
    }
    // A node without a column forms a group of its own: the next "SD" card ends the section.
    EXPECT_EQ(BLKCHR.CARDID, io::fixed("SD", 8));
    // The cards read here are not echoed.
    io::close(ECHO_CHANNEL);
    const std::string echo = testsupport::read_file(dir.path() / "MESSTORVEQ.DAT");
    EXPECT_NE(echo.find("SN      "), std::string::npos);  // only the first, read by the card reader
    EXPECT_EQ(echo.find("SD      "), std::string::npos);

    const auto lst = listing();
    // The title comes once, but each group gets its own blank line and headings.
    const std::vector<std::string> want = {
        "",
        "",
        " SPECIAL DISTRIBUTION BOUNDARY CONDITIONS",
        "",
        "    NODEcon1    con2    ",
        "        mg/l    mg/l    ",
        "       1   1.500   2.500",
        "      11   1.000   1.000",
        "      12   0.500   0.000",
        "",
        "    NODEcon1    con2    ",
        "        mg/l    mg/l    ",
        "       5   0.070 300.000",
    };
    EXPECT_EQ(lst, want);
}

TEST_F(Bcs, DoesNothingWithoutAnSnCard) {
    BLK1.NQAL = 1;
    cards({card("NL", {"1"}), card("ENDSTEP")});
    BCS();
    EXPECT_EQ(BLKCHR.CARDID, io::fixed("NL", 8));
    EXPECT_TRUE(listing().empty());
}

TEST_F(Bcs, NineConstituentsNeedContinuationsAndDerivativesUseTheStep) {
    column_mesh();
    BLK1.NQAL = 9;
    BLK1.DELT = 100.0f;
    BLKNOD.VOLD(9, 11) = 1.0f;
    // One card holds the node and eight values, so constituent 9 is the first value of a
    // continuation card. Node 11 takes the cards with 2. and 3., node 12 those with 4. and 5.
    cards({card("SN", {"1", "1.", "", "", "", "", "", "", ""}), card("SN", {"", "9."}), card("SD", {"", "2."}),
           card("SD", {"", "3."}), card("SD", {"", "4."}), card("SD", {"", "5."}), card("ENDSTEP")});
    BCS();
    EXPECT_EQ(BLKEST.BCV(1, 9), 9.0f);
    EXPECT_EQ(BLKEST.BCV(11, 1), 2.0f);
    EXPECT_EQ(BLKEST.BCV(11, 9), 3.0f);
    EXPECT_EQ(BLKEST.BCV(12, 9), 5.0f);
    // New value less VOLD, times 2 over DELT: (3 - 1) * 2 / 100 = 0.04.
    EXPECT_FLOAT_EQ(BLKNOD.VDOT(9, 11), (3.0f - 1.0f) * 2.0f / 100.0f);
    EXPECT_EQ(BLKCHR.CARDID, io::fixed("ENDSTEP", 8));
}

struct BcsFailure {
    const char* what;
    int32_t nqal;
    std::vector<std::string> cards;
    const char* listing;
    const char* console;
    int status;
};

TEST_F(Bcs, FailureTable) {
    // With nine constituents each node needs two cards, with two constituents one. Codes 7201 and
    // 7202 are for a missing continuation, 7203 for a missing first "SD" card. A comment card is
    // not skipped inside a group.
    const BcsFailure cases[] = {
        {"SN continuation missing",
         9,
         {card("SN", {"1"}), card("SD"), card("SD"), card("ENDSTEP")},
         "ERROR -- EXPECTING TO READ TYPE SN LINE",
         "STOP in BCS - Error reading type SN line",
         code_status(7201)},
        {"SD continuation missing",
         9,
         {card("SN", {"1"}), card("SN"), card("SD"), card("ENDSTEP")},
         "ERROR -- EXPECTING LINE TYPE SD",
         "STOP in BCS - Error reading type SD line",
         code_status(7202)},
        {"fewer SD cards than column nodes",
         2,
         {card("SN", {"1"}), card("SD"), card("ENDSTEP")},
         "ERROR -- EXPECTING LINE TYPE SD",
         "STOP in BCS - Error reading type SD line",
         code_status(7203)},
        {"comment card where an SD card is due",
         2,
         {card("SN", {"1"}), card("com"), card("SD"), card("SD"), card("ENDSTEP")},
         "ERROR -- EXPECTING LINE TYPE SD",
         "STOP in BCS - Error reading type SD line",
         code_status(7203)},
        {"node number out of range",
         2,
         {card("SN", {"100001"}), card("ENDSTEP")},
         "ERROR -- SN CARD: NODE NUMBER OUT OF RANGE:",
         "STOP in BCS",
         1},
        {"node number zero",
         2,
         {card("SN", {"0"}), card("ENDSTEP")},
         "ERROR -- SN CARD: NODE NUMBER OUT OF RANGE:",
         "STOP in BCS",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The mesh and NQAL are set again after the blocks are cleared, so no row depends on the
        // one before.
        clear_blocks();
        column_mesh();
        console.str("");
        BLK1.NQAL = c.nqal;
        io::close(CARDS);
        cards(c.cards);
        EXPECT_EQ(outcome_of([] { BCS(); }).status, c.status);
        EXPECT_TRUE(contains(listing(), c.listing));
        EXPECT_TRUE(contains(console_lines(), c.console)) << console.str();
    }
}

}  // namespace
