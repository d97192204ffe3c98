/*
 * Checks INPUTD, which reads the boundary, load and evaporation cards of one time step up to
 * ENDSTEP and stores the result in the model's global blocks. The tests start from the
 * two-triangle mesh, set a few block values, queue a card deck, call INPUTD and then compare the
 * blocks, the listing or the console lines. The blocks keep their contents between calls, which
 * lets some tests follow what carries over from one step to the next; the tables that need a fresh
 * state call clear_blocks for each row. A further step in the same deck needs a GETCARD first, and
 * a new deck needs CARDS closed first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/control/boundary_fixture.hpp"
#include "model/control/inputd.hpp"

namespace {

using namespace model;
using namespace boundarytest;

// A boundary card as the station-weights driver writes it: "BN", the node right-justified in
// columns 9-16, eight value fields of "    0.00" with "    1.00" in the fields given.
std::string driver_card(int32_t node, std::vector<int> ones = {}) {
    // The values are appended as fixed eight-column text right after the node field. For example,
    // driver_card(-7, {2}) puts 0.00 in field 1, 1.00 in field 2 and 0.00 in the other six.
    std::string c = card("BN", {std::to_string(node)});
    for (int k = 1; k <= 8; ++k) {
        bool one = false;
        // The fields are numbered from 1. A repeated number changes nothing, and a number outside
        // 1 to 8 matches no field.
        for (int o : ones) one = one || o == k;
        c += one ? "    1.00" : "    0.00";
    }
    return c;
}

// The mesh is laid down after the base set-up, so a test only states how its case differs from the
// two triangles.
class Inputd : public BoundaryTest {
protected:
    void SetUp() override {
        BoundaryTest::SetUp();
        two_triangles();
    }
    // Turns a stop inside INPUTD into a status and a message the test can compare. A status of -1
    // means that INPUTD returned normally; tests that expect no stop mostly call INPUTD directly.
    Outcome run() {
        return outcome_of([] { INPUTD(); });
    }
};

// The block of the second run of a seven-station set (stations at nodes 3, 8, 1, 5, 9, 3, 7):
// five earlier stations with all zeros, then the two group stations; node 3 comes twice and
// its second card holds.
TEST_F(Inputd, DriverBlockHoldsStationNodesWithoutEquations) {
    // Five constituents fit on the card's eight value fields, so no continuation card is due and
    // only fields 1 to 5 are checked below.
    BLK1.NQAL = 5;
    // The minus sign on a node asks for it to be held whatever the flow does. INPUTD must end at
    // ENDSTEP and leave ENDDATA unread, which the CARDID check confirms.
    cards({driver_card(-3), driver_card(-8), driver_card(-1), driver_card(-5), driver_card(-9), driver_card(-3, {1}),
           driver_card(-7, {2}), "ENDSTEP", "ENDDATA"});
    INPUTD();
    EXPECT_EQ(BLKCHR.CARDID, io::fixed("ENDSTEP", 8));

    // Seven cards give six held nodes, because node 3 appears twice.
    const int32_t held[] = {1, 3, 5, 7, 8, 9};
    for (int32_t n = 1; n <= 9; ++n) {
        const bool is_held = std::find(std::begin(held), std::end(held), n) != std::end(held);
        EXPECT_EQ(BLKNOD.NFIX(n), is_held ? 1 : 0) << n;
        EXPECT_EQ(BLKNOD.IFIXBC(n), is_held ? -1 : 0) << n;
        EXPECT_EQ(BLKBED.BCFLAG(n), is_held ? 1 : 0) << n;
        if (is_held) {
            // Equation number 0 marks a node whose value is imposed and which therefore has no
            // unknown to solve for.
            EXPECT_EQ(BLKNOD.NBC(n), 0) << n;
            for (int32_t k = 1; k <= 5; ++k) {
                // Node 3 first gets zeros and then a 1 in field 1, so a 1 here shows that the
                // later card replaces the earlier one. Node 7 has its 1 in field 2.
                const float want = (n == 3 && k == 1) || (n == 7 && k == 2) ? 1.0f : 0.0f;
                EXPECT_EQ(BLKNOD.CONC(k, n), want) << n << " " << k;
            }
        }
    }
    // The free nodes are numbered in node order.
    EXPECT_EQ(BLKNOD.NBC(2), 1);
    // Held nodes are skipped without leaving gaps: nodes 2, 4 and 6 become equations 1, 2 and 3,
    // which makes NSZF 3.
    EXPECT_EQ(BLKNOD.NBC(4), 2);
    EXPECT_EQ(BLKNOD.NBC(6), 3);
    EXPECT_EQ(BLK1.NSZF, 3);
    for (int32_t q = 1; q <= 3; ++q) EXPECT_GT(BLKSOL.LASTEL(q), 0);
    for (int32_t e = 1; e <= 2; ++e) EXPECT_EQ(BLKLOD.ELLOAD(e, 1), 0.0f);

    // The listing is closed before it is read back, so that the comparison sees the complete file
    // on disk.
    io::close(LISTING);
    EXPECT_EQ(testsupport::read_file(dir.path() / listing_name()),
              testsupport::read_file(testsupport::data_path("boundary/driver_block.lst")));
}

// A positive node number stores rule 1, which makes the hold depend on the flow. With no flow the
// node stays free, although its card gave a value.
TEST_F(Inputd, PositiveNodeOnStillWaterIsNotHeld) {
    BLK1.NQAL = 1;
    cards({card("BN", {"3", "2."}), "ENDSTEP"});
    INPUTD();
    EXPECT_EQ(BLKNOD.IFIXBC(3), 1);
    EXPECT_EQ(BLKNOD.NFIX(3), 0);
    // No node is held in this step, so equation numbers equal node numbers and node 3 has equation
    // 3.
    EXPECT_EQ(BLKNOD.NBC(3), 3);  // keeps its equation
    EXPECT_FALSE(contains(listing(), "       3   2.000"));
}

// A step with node cards applies again every node flagged earlier in the run, with its latest
// values, and lists it.
TEST_F(Inputd, NodeCardsReapplyEveryFlaggedNode) {
    BLK1.NQAL = 1;
    // One deck carries two steps. The second names only node 5, so anything that happens to node 1
    // there must come from what the first step stored.
    cards({card("BN", {"-1", "2."}), "ENDSTEP", card("BN", {"-5", "3."}), "ENDSTEP"});
    INPUTD();
    BLKNOD.CONC(1, 1) = 99.0f;  // as the solution would leave it
    // Takes the first step's output out of the way, so that the later listing call returns only
    // what the second step wrote.
    listing();
    // CARDID still holds the first ENDSTEP. INPUTD works from the card already in the buffer, so
    // the next card has to be read before the second call.
    GETCARD(CARDS, BLKCHR.CARDID, BLKCHR.CARDBUF);
    INPUTD();
    EXPECT_EQ(BLKNOD.CONC(1, 1), 2.0f);
    EXPECT_EQ(BLKNOD.CONC(1, 5), 3.0f);
    EXPECT_EQ(BLKNOD.NBC(1), 0);
    EXPECT_EQ(BLKNOD.NBC(5), 0);
    const auto lst = listing();
    EXPECT_TRUE(contains(lst, "       1   2.000"));
    EXPECT_TRUE(contains(lst, "       5   3.000"));
}

TEST_F(Inputd, LoadFileCardsAskForTheFileOnceAndGiveZeros) {
    BLK1.NQAL = 2;
    BLK1.THOURS = 12.0f;
    BLKTIM.DAYOFY = 305.0f;
    // The file is stored under the shortened name, since that is the name INPUTD will open. Its
    // contents do not matter here: the values come out as zero.
    testsupport::write_file(dir.path() / "loads.da", "anything\r\n");
    console_in.str("loads.datXYZ\n");  // only the first eight characters name the file
    // A value other than zero is planted so that the zero found afterwards proves that INPUTD
    // wrote to this entry.
    BLKEST.BCV(3, 1) = 5.0f;
    BLKNOD.IFIXBC(8) = -1;  // as a "BN" card of an earlier step left it
    cards({card("BNQ", {"-3"}), card("BNQ", {"8"}), "ENDSTEP"});
    INPUTD();
    const auto con = console_lines();
    // The indexed checks below need these entries to exist, so a shorter console output ends the
    // test here.
    ASSERT_GE(con.size(), 4u);
    EXPECT_EQ(con[0], "   305.0000       12.00000               2");
    EXPECT_EQ(con[1], " Filename for Water Quality loads missing");
    EXPECT_EQ(con[2], " Enter filename for Quality graphs");
    EXPECT_EQ(con.size(), 4u);  // the second card finds the file open
    // The channel number is stored here when the file is opened. A number already present means no
    // question is asked, as the failure table relies on with 71.
    EXPECT_EQ(BLKTIM.IUGRF, 12);
    EXPECT_EQ(io::channel_name(12), "loads.da");
    // A negative node number is taken by its magnitude; the sign sets no imposition rule, so
    // without flow the node is not held.
    EXPECT_EQ(BLKBED.BCFLAG(3), 1);
    EXPECT_EQ(BLKNOD.IFIXBC(3), 0);
    EXPECT_EQ(BLKNOD.NFIX(3), 0);
    EXPECT_EQ(BLKEST.BCV(3, 1), 0.0f);
    // A "BNQ" card keeps the rule an earlier card set.
    EXPECT_EQ(BLKBED.BCFLAG(8), 1);
    EXPECT_EQ(BLKNOD.IFIXBC(8), -1);
    // The stored rule -1 holds node 8 without flow, even though this card gives the number as
    // positive.
    EXPECT_EQ(BLKNOD.NFIX(8), 1);
}

TEST_F(Inputd, LineCardsApplyTheLineOnlyAndListIt) {
    // Nine constituents are one more than a BN or BC card holds, so each such card needs a
    // continuation. There the node or line field is left blank and constituent 9 stands in the
    // second field.
    BLK1.NQAL = 9;
    BLK1.NCL = 1;
    BLKCCL.LMT(1) = 3;
    BLKCCL.LINE(1, 1) = 8;
    BLKCCL.LINE(1, 2) = 9;
    BLKCCL.LINE(1, 3) = 5;
    cards({card("BN", {"-1", "2."}), card("BN", {"", "9."}), "ENDSTEP", card("BC", {"-1", "4."}),
           card("BC", {"", "7."}), "ENDSTEP"});
    INPUTD();
    EXPECT_EQ(BLKNOD.CONC(1, 1), 2.0f);
    EXPECT_EQ(BLKNOD.CONC(9, 1), 9.0f);
    BLKNOD.CONC(1, 1) = 99.0f;  // as the solution would leave it
    listing();
    GETCARD(CARDS, BLKCHR.CARDID, BLKCHR.CARDBUF);
    INPUTD();
    EXPECT_EQ(BLKNOD.CONC(1, 1), 99.0f);  // not re-applied in a step without node cards
    // The minus sign on the line number works as it does for a node: each of the three nodes on
    // the line gets rule -1, both cards' values and no equation.
    for (int32_t n : {8, 9, 5}) {
        EXPECT_EQ(BLKNOD.IFIXBC(n), -1);
        EXPECT_EQ(BLKNOD.NFIX(n), 1);
        EXPECT_EQ(BLKNOD.CONC(1, n), 4.0f);
        EXPECT_EQ(BLKNOD.CONC(9, n), 7.0f);
        EXPECT_EQ(BLKNOD.NBC(n), 0);
    }
    const auto lst = listing();
    // The nodes are listed in line order, 8, 9, 5, and not sorted. Nine constituents need two
    // tables, one of eight columns and one of a single column. Node 1 is absent because this step
    // has no node cards.
    const std::vector<std::string> want = {
        "",
        "",
        "          *** BOUNDARY CONDITION UPDATE AT TIME =      0.00 HOURS",
        "",
        "",
        " BOUNDARY CONDITION SPECIFIED FOR LINE     1   WITH THE FOLLOWING NODES",
        "",
        "           8      9      5",
        "",
        "    NODEcon1    con2    con3    con4    con5    con6    con7    con8    ",
        "        mg/l    mg/l    mg/l    mg/l    mg/l    mg/l    mg/l    mg/l    ",
        "       8   4.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000",
        "       9   4.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000",
        "       5   4.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000",
        "",
        "    NODEcon9    ",
        "        mg/l    ",
        "       8   7.000",
        "       9   7.000",
        "       5   7.000",
    };
    EXPECT_EQ(lst, want);
}

TEST_F(Inputd, NodeLoadsGoToTheNodesEquation) {
    BLK1.NQAL = 2;
    const struct {
        // INOTR is decided first: the first and third cases both have NDP 0, yet INOTR 1 gives
        // factor 1 where INOTR 0 gives ELEV - AO, which is 2 at node 2. NDP only matters when
        // INOTR is 0.
        int32_t inotr, ndp;
        float factor;
    } cases[] = {
        {1, 0, 1.0f},  // loads as given
        {0, 1, 3.0f},  // times the depth DEP
        {0, 0, 2.0f},  // times ELEV - AO
    };
    for (const auto& c : cases) {
        BLKTIM.INOTR = c.inotr;
        BLK1.NDP = c.ndp;
        BLKNOD.DEP(2) = 3.0f;
        io::close(CARDS);
        // Loads start in the third field. The two cards add up at node 2 whatever the sign of the
        // number: 1.5 + 1 = 2.5 for constituent 1, and -4 plus a blank, read as 0, for constituent
        // 2.
        cards({card("NL", {"-2", "10.", "1.5", "-4."}), card("NL", {"2", "", "1."}), "ENDSTEP"});
        INPUTD();
        // With the depth factor 3 this is 7.5. The right side must start from zero in each call,
        // or the sum of the previous case would still be in it.
        EXPECT_FLOAT_EQ(BLKSOL.R1(BLKNOD.NBC(2), 1), 2.5f * c.factor);
        EXPECT_FLOAT_EQ(BLKSOL.R1(BLKNOD.NBC(2), 2), -4.0f * c.factor);
        const auto lst = listing();
        EXPECT_TRUE(contains(lst, "          ELEMENT LOADS FOR THIS TIME STEP"));
        // The listing shows the card's own numbers, sign included and before the factor, so the
        // same line is expected in all three cases.
        EXPECT_TRUE(contains(lst, "        -2     10.00      1.50     -4.00"));
    }
}

// One DL card and its expected outcome: nest picks the formula, q is the inflow field, and the
// rest are the loads of constituents 1 and 2, the stored inflow and the number of QSS lines.
struct DlCase {
    int32_t nest;
    float q;
    float load1, load2, inflow;
    int qss_lines;
};

TEST_F(Inputd, ElementInflowsAndLoadsByNest) {
    BLK1.NQAL = 2;
    // Element 1 has volume 6; the card carries C = (3, 6).
    const DlCase cases[] = {
        {0, 5.0f, 0.5f, 1.0f, 0.0f, 0},                                      // C / V
        {1, 0.5f, 1.5f, 3.0f, 0.5f, 0},                                      // C (Q V) / V, inflow Q
        {2, 12.0f, 6.0f, 12.0f, 2.0f, 0},                                    // Q C / V, inflow Q / V
        {-1, 0.5f, 1.5f, 3.0f, 0.0f, 0},                                     // the load of 1 without the water
        {-2, 12.0f, 6.0f, 12.0f, 0.0f, 0}, {2, 0.0f, 0.0f, 0.0f, 0.0f, 2},   // one "QSS" line per constituent
        {0, 0.0f, 0.5f, 1.0f, 0.0f, 0},    {1, -2.0f, 0.0f, 0.0f, 0.0f, 2},  // negative inflow listed, then taken as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nest);
        // Console text adds up over the loop, so it is emptied to count only this case's QSS
        // lines.
        console.str("");
        io::close(CARDS);
        // to_string writes six decimals, so 12 becomes nine characters, one more than a card field
        // holds. Cutting to eight drops only a trailing zero.
        const std::string q = std::to_string(c.q);
        cards({card("DL", {"1", "0", std::to_string(c.nest), q.substr(0, 8), "3.", "6."}), "ENDSTEP"});
        INPUTD();
        EXPECT_FLOAT_EQ(BLKLOD.ELLOAD(1, 1), c.load1);
        EXPECT_FLOAT_EQ(BLKLOD.ELLOAD(1, 2), c.load2);
        EXPECT_FLOAT_EQ(BLKLOD.EINFL(1), c.inflow);
        int qss = 0;
        for (const auto& l : console_lines()) qss += l == "    QSS = 0 in INPUTD, Elem =           1" ? 1 : 0;
        EXPECT_EQ(qss, c.qss_lines) << console.str();
        const auto lst = listing();
        // Checked in both directions: the message must appear for a negative inflow and must stay
        // away for zero or positive ones.
        EXPECT_EQ(contains(lst, " Inflow is negative, load will be set to zero "), c.q < 0.0f);
    }
}

TEST_F(Inputd, ElementLoadOfALayerGoesToItsColumnMember) {
    BLK1.NQAL = 1;
    BLK1.NE = BLK1.NEALL = 12;
    BLKLOD.NLAYR(1) = 3;
    // Layer 2 of surface element 1 is element 10 + 2 - 1 = 11, counting from LAYREF. The
    // two-triangle mesh has no such element, so the test supplies its data.
    BLKLOD.LAYREF(1) = 10;
    BLKNOD.IMAT(11) = 1;
    BLKNOD.NCORN(11) = 15;
    BLKLOD.AREA2(11) = 2.0f;
    cards({card("DL", {"1", "2", "0", "", "8."}), "ENDSTEP"});
    INPUTD();
    // With nest 0 the load is C / V, here 8 / 2 = 4. Surface element 1 named on the card must get
    // nothing.
    EXPECT_FLOAT_EQ(BLKLOD.ELLOAD(11, 1), 4.0f);
    EXPECT_EQ(BLKLOD.ELLOAD(1, 1), 0.0f);
    EXPECT_TRUE(contains(listing(), "        11      0.00      8.00"));
}

TEST_F(Inputd, AreaVolumeAndEvaporationCards) {
    BLK1.NQAL = 1;
    // The width is 4.5 / 3 = 1.5. Being below 2, it also triggers the console notice and the
    // record on channel 112 checked below.
    BLKNOD.NETYP(2) = 8;  // a one-dimensional element of top width EVOL(e, 0) / AREA(e)
    BLKNOD.AREA(2) = 3.0f;
    BLKLOD.EVOL(2, 0) = 4.5f;
    // For AL, selector -1 takes every element, 1 takes those of type 1, here both, and 0 takes
    // none, so the 50 must not show up anywhere. Cards that reach the same element add up.
    cards({card("AL", {"-1", "2."}), card("AL", {"1", "1."}), card("AL", {"0", "50."}), card("VL", {"-1", "3."}),
           card("VL", {"1", "5."}), card("EVAP", {"0", "0."}), card("EVAP", {"1", "1.0E-4"}), "ENDSTEP"});
    INPUTD();
    EXPECT_FLOAT_EQ(BLKLOD.ELLOAD(1, 1), 3.0f);  // 2 + 1
    // Area loads on the one-dimensional element are multiplied by its top width: 3 x 1.5 = 4.5.
    EXPECT_FLOAT_EQ(BLKLOD.ELLOAD(2, 1), (2.0f + 1.0f) * 1.5f);
    EXPECT_FLOAT_EQ(BLKLOD.EVOL(1, 1), 8.0f);  // 3 + 5
    EXPECT_FLOAT_EQ(BLKLOD.EVOL(2, 1), 5.0f);  // selector -1 takes two-dimensional elements only
    // Index 0 holds the figure behind the top width and not a load, so load handling must leave it
    // alone.
    EXPECT_EQ(BLKLOD.EVOL(2, 0), 4.5f);
    // The card for type 1 comes after the one for all elements and its rate replaces the zero.
    EXPECT_FLOAT_EQ(BLKLOD.EVAPR(1), 1.0e-4f);
    EXPECT_TRUE(contains(console_lines(), "  J, topwidth < 2 " + std::string(11, ' ') + "2   1.500000"));
    io::close(112);
    // Two AL cards reach element 2, yet the file holds a single record.
    EXPECT_EQ(testsupport::read_file(dir.path() / "fort.112"), "    2    1       1.5\r\n");
    const auto lst = listing();
    EXPECT_TRUE(contains(lst, "Evaporation applied to all elements"));
    EXPECT_TRUE(contains(lst, "          Evaportation =     0.00 in/month         0.0 mm/month"));
    EXPECT_TRUE(contains(lst, "Evaporation applied elem type =    1"));
    // A positive rate is listed as rainfall. The month has 30.5 days: 1.0E-4 x 1000 x 86400 x 30.5
    // = 263520 mm, and dividing by 25.4 gives 10374.80 in.
    EXPECT_TRUE(contains(lst, "          Rainfall     = 10374.80 in/month    263520.0 mm/month"));
    EXPECT_FALSE(contains(lst, "ELEMENT LOADS FOR THIS TIME STEP"));

    // Evaporation is kept from step to step; the other loads are cleared.
    io::close(CARDS);
    // A step without any load card must still clear the loads of the step before.
    cards({"ENDSTEP"});
    INPUTD();
    EXPECT_EQ(BLKLOD.ELLOAD(1, 1), 0.0f);
    EXPECT_EQ(BLKLOD.EVOL(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(BLKLOD.EVAPR(1), 1.0e-4f);
}

TEST_F(Inputd, ContinuationsAfterTheQFormsOnly) {
    BLK1.NQAL = 9;
    // The plain AL card takes no continuation even with nine constituents, while ALQ and VLQ do.
    // ALL and VLL have no selector, so constituent 9 stands in their first field.
    cards({card("AL", {"-1", "1."}), card("ALQ", {"-1", "1."}), card("ALL", {"2.", "", "", "", "", "", "", "", ""}),
           card("VLQ", {"-1"}), card("VLL", {"4."}), "ENDSTEP"});
    INPUTD();
    EXPECT_FLOAT_EQ(BLKLOD.ELLOAD(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(BLKLOD.ELLOAD(1, 9), 2.0f);  // only the "ALQ" card gives constituent 9
    EXPECT_FLOAT_EQ(BLKLOD.EVOL(1, 9), 4.0f);
}

// A card that holds every constituent needs no continuation: the next card is "ENDSTEP".
TEST_F(Inputd, NoContinuationWhileTheCardHoldsEveryConstituent) {
    // Each nqal is exactly what the first card can hold. A card has nine fields: BN uses one for
    // the node and leaves 8, NL uses two and leaves 7, and DL uses four and leaves 5.
    const struct {
        const char* id;
        int32_t nqal;
        const char* field;
    } cases[] = {
        {"BN", 8, "-1"},  {"BC", 8, "1"},   {"NL", 7, "2"}, {"DL", 5, "1"},
        {"ALQ", 8, "-1"}, {"VLQ", 8, "-1"}, {"SN", 8, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Rows must not see blocks filled by the row before, so the mesh and the one-node line
        // that the BC row needs are built anew.
        clear_blocks();
        two_triangles();
        BLK1.NCL = 1;
        BLKCCL.LMT(1) = 1;
        BLKCCL.LINE(1, 1) = 8;
        BLK1.NQAL = c.nqal;
        io::close(CARDS);
        cards({card(c.id, {c.field}), "ENDSTEP"});
        const Outcome stop = run();
        EXPECT_EQ(stop.status, -1) << stop.message;
        EXPECT_EQ(BLKCHR.CARDID, io::fixed("ENDSTEP", 8));
    }
}

// One faulty deck and how INPUTD must end on it. The status is 1 or, for a stop with a number,
// what code_status makes of that number.
struct Failure {
    const char* what;
    int32_t nqal;
    std::vector<std::string> cards;
    int status;
    const char* listing;  // "" when the listing gets no line
    const char* console;  // "" when the console gets no line
};

TEST_F(Inputd, FailureTable) {
    // The missing-continuation rows use one constituent more than the first card holds, such as 8
    // for NL and 6 for DL. Card groups have a fixed order, so a BN after a BNQ is treated like an
    // unknown card. Node limits apply to the magnitude: -100001 is rejected just as 100001 is.
    const Failure cases[] = {
        {"BN continuation missing", 9, {card("BN", {"-1"}), "ENDSTEP"}, 1, "ERROR -- EXPECTING BN LINE   READ ", ""},
        {"BC continuation missing",
         9,
         {card("BC", {"1"}), "ENDSTEP"},
         code_status(7971),
         "ERROR -- EXPECTING BC LINE",
         "STOP in INPUTD - EXPECTING BC LINE"},
        {"NLL missing",
         8,
         {card("NL", {"2"}), "ENDSTEP"},
         code_status(7972),
         "ERROR -- EPECTING LINE NLL",
         "STOP in INPUTD - EXPECTING NLL LINE"},
        {"DLL missing",
         6,
         {card("DL", {"1"}), "ENDSTEP"},
         code_status(7974),
         "ERROR -- EPECTING LINE DLL",
         "STOP in INPUTD - EXPECTING DLL LINE"},
        {"DL layer above the column",
         1,
         {card("DL", {"1", "2"}), "ENDSTEP"},
         1,
         "",
         " IELAYR > No. of Subsurface layers for element "},
        {"DL layer on a non-surface element",
         1,
         {card("DL", {"3", "2"}), "ENDSTEP"},
         code_status(7975),
         "",
         "    3 Not a Surface Element "},
        {"DL element inactive", 1, {card("DL", {"4", "1"}), "ENDSTEP"}, code_status(7976), "", " Element No. =     4"},
        {"NEST out of range",
         1,
         {card("DL", {"1", "1", "3", "1."}), "ENDSTEP"},
         code_status(7977),
         "",
         "STOP in INPUTD - NEST in Element loading not correctly defined"},
        {"ALL missing",
         9,
         {card("ALQ", {"-1"}), "ENDSTEP"},
         code_status(7977),
         "ERROR -- EXPECTING LINE ALL",
         "STOP in INPUTD - EXPECTING LINE ALL"},
        {"VLL missing", 9, {card("VLQ", {"-1"}), "ENDSTEP"}, 1, "", ""},
        {"unknown card",
         1,
         {card("XY"), "ENDSTEP"},
         code_status(7978),
         "ERROR IN TIME STEP DATA NOT AT ENDSTEP",
         "STOP in INPUTD - EXPECTING LINE ENDSTEP"},
        {"BN after BNQ",
         1,
         {card("BNQ", {"1"}), card("BN", {"2"}), "ENDSTEP"},
         code_status(7978),
         "ERROR IN TIME STEP DATA NOT AT ENDSTEP",
         "STOP in INPUTD - EXPECTING LINE ENDSTEP"},
        {"SD card after a group",
         1,
         {card("SN", {"1"}), card("SD"), "ENDSTEP"},
         code_status(7978),
         "ERROR IN TIME STEP DATA NOT AT ENDSTEP",
         "STOP in INPUTD - EXPECTING LINE ENDSTEP"},
        // Numbers that would index outside the model's arrays.
        {"BN node 0",
         1,
         {card("BN", {"0"}), "ENDSTEP"},
         1,
         "ERROR -- BN CARD: NODE NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
        {"BN node above the limit",
         1,
         {card("BN", {"-100001"}), "ENDSTEP"},
         1,
         "ERROR -- BN CARD: NODE NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
        {"BNQ node above the limit",
         1,
         {card("BNQ", {"100001"}), "ENDSTEP"},
         1,
         "ERROR -- BNQ CARD: NODE NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
        {"BC line 0",
         1,
         {card("BC", {"0"}), "ENDSTEP"},
         1,
         "ERROR -- BC CARD: LINE NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
        {"BC line beyond the lines",
         1,
         {card("BCQ", {"-2"}), "ENDSTEP"},
         1,
         "ERROR -- BC CARD: LINE NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
        {"NL node above the limit",
         1,
         {card("NL", {"100001"}), "ENDSTEP"},
         1,
         "ERROR -- NL CARD: NODE NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
        {"NLQ node 0",
         1,
         {card("NLQ", {"0"}), "ENDSTEP"},
         1,
         "ERROR -- NLQ CARD: NODE NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
        {"DL element 0",
         1,
         {card("DL", {"0"}), "ENDSTEP"},
         1,
         "ERROR -- DL CARD: ELEMENT NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
        {"DLQ element above the limit",
         1,
         {card("DLQ", {"45001"}), "ENDSTEP"},
         1,
         "ERROR -- DLQ CARD: ELEMENT NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
        {"DL layer beyond the elements",
         1,
         {card("DL", {"2", "9"}), "ENDSTEP"},
         1,
         "ERROR -- DL CARD: LAYER ELEMENT NUMBER OUT OF RANGE:",
         "STOP in INPUTD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_blocks();
        two_triangles();
        BLK1.NCL = 1;
        BLKCCL.LMT(1) = 1;
        BLKCCL.LINE(1, 1) = 8;
        // One layer makes layer 2 of element 1 too deep.
        BLKLOD.NLAYR(1) = 1;
        // Element 3 has layers enough for its row to pass the depth check and reach the surface
        // check.
        BLKLOD.NLAYR(3) = 2;
        BLKLOD.NLAYR(2) = 9;
        // Layer 9 of element 2 would be element 44999 + 9 - 1 = 45007, beyond the element limit,
        // although the layer count itself allows it.
        BLKLOD.LAYREF(2) = 44999;
        BLKTIM.IUGRF = 71;  // a load file named by the file-control block: no question
        BLK1.NQAL = c.nqal;
        console.str("");
        io::close(CARDS);
        cards(c.cards);
        const Outcome stop = run();
        EXPECT_EQ(stop.status, c.status) << stop.message;
        const auto lst = listing();
        // An empty text in the row skips the check, here and for the console below.
        if (*c.listing) {
            EXPECT_TRUE(contains(lst, c.listing));
        }
        if (*c.console) {
            EXPECT_TRUE(contains(console_lines(), c.console)) << console.str();
        }
    }
}

TEST_F(Inputd, AbnormalTerminationIsATextStopAfterAnError) {
    BLK1.NQAL = 1;
    BLKLOD.NLAYR(1) = 1;
    cards({card("DL", {"1", "2"}), "ENDSTEP"});
    const Outcome stop = run();
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.message, "inputd : Abnormal Termination");
    // The whole console output is compared, blank lines included, so an additional line would also
    // fail the test.
    const std::vector<std::string> want = {"", "", " IELAYR > No. of Subsurface layers for element ",
                                           " IELAYR =   2   IEL =     1", " No. of Layers for Surface Element =   1"};
    EXPECT_EQ(console_lines(), want);
}

}  // namespace
