// Initial conditions: the driver's cards (with the velocity card and the step card after them),
// the uniform and node-by-node card forms, their failures, and restart files written by the
// model's own restart writer read back bit for bit in each layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "input2_fixture.hpp"
#include "io/binary.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/control/filcon.hpp"
#include "model/control/getinit.hpp"
#include "model/control/results.hpp"
#include "model/solver/parallel/tuned.hpp"

namespace {

using namespace model;
using namespace input2test;
using testsupport::read_file;

// Unit numbers of the card file, the restart file read and the restart file written. CONTROL is
// stored in both ICTL and LIN, RESTART_IN goes into IIC to ask for a restart, and RESTART_OUT goes
// into IRSTOUT before a snapshot is written.
constexpr int CONTROL = 2;
constexpr int RESTART_IN = 62;
constexpr int RESTART_OUT = 63;
constexpr int NODES = 6;

// Puts the global model blocks into a known state before each test, then lets the test write a
// card file or a restart file, call GETINIT and compare the blocks with expected values. The
// blocks outlive a test, so whatever a case changes must be set again, either here or by the test
// itself. Tests that loop over a table call next_case for that reason.
class GetinitTest : public Input2Test {
protected:
    void SetUp() override {
        Input2Test::SetUp();
        init_blocks();
    }
    /// A fresh start for the next case of a table.
    void next_case() {
        open_outputs();
        init_blocks();
    }
    void init_blocks() {
        Blk1& b = BLK1;
        b.NP = NODES;
        b.NPSURF = NODES;
        b.NQAL = 5;
        // IIC selects the form of the initial conditions: the tests use -100 for the uniform form,
        // 100 for the node-by-node form and the unit number 62 for a restart file. Uniform is the
        // default here, so the other two forms must set IIC after this call.
        b.IIC = -100;
        b.MBAND = 0;
        b.IVEL = 0;
        // Both card units are the same file, so the step cards behind ENDINIT can be read by
        // FILCON from where GETINIT stopped.
        b.ICTL = CONTROL;
        b.LIN = CONTROL;
        b.IOVF = 0;
        b.ISVWQ = 0;
        b.TET = 0.0f;
        b.USCL = b.VSCL = b.WSCL = b.ZSCL = 1.0f;
        b.VMIN = b.VPOWER = 1.0f;
        BLKCON.ISAND = BLKCON.ISSED = BLKCON.ITEMP = BLKCON.ISALIN = 0;
        BLKCON.NBEDQ = 0;
        BLKCON.NPASS = 1;
        BLKTIM.DAYOFY = 1.0f;
        b.ITAUTO = b.ISAUTO = 0;
        // State of an earlier model call: every value something else than what the cards give.
        for (auto* a : {&BLKNOD.CONC, &BLKNOD.VOLD, &BLKNOD.VDOT, &BLKNOD.VDOTO, &BLKNOD.CONB, &BLKNOD.VOLDB,
                        &BLKNOD.VDOTB, &BLKNOD.VDOTOB})
            a->fill(9.0f);
        // The 9 is a marker that differs from the values the cases expect, so an entry GETINIT
        // fails to write shows up as a mismatch instead of passing as a leftover zero.
        BLKNOD.VEL.fill(9.0f);
        BLKNOD.DEP.fill(9.0f);
        BLKNOD.DEPFAC.fill(9.0f);
        BLKSND.SEDIS.fill(9.0f);
        BLKSND.BEDEL.fill(9.0f);
        // With nothing below and a depth count of 1, each node is a column of its own. The test
        // that spreads values over columns overrides both arrays.
        BLKNOD.NBELOW.fill(0);
        BLKNOD.NDEP.fill(1);
        // The bed reference differs from node to node (-1 to -6), so a bed elevation computed from
        // the wrong node's AO does not match.
        for (int n = 1; n <= NODES; ++n) BLKNOD.AO(n) = -float(n);
    }
    void control(const std::string& text) { open_input(CONTROL, "w0.txt", text); }
    // Opens the given cards and runs GETINIT inside outcome_of, which turns a stop of the model
    // into a status and message that can be checked, so the test program carries on.
    Outcome run_stop(const std::string& text) {
        control(text);
        return outcome_of([] { GETINIT(); });
    }
};

// ---------------------------------------------------------------------------------------------
// The driver's cards.

TEST_F(GetinitTest, DriverImagesSetZeroStateVelocitiesAndASteadyStep) {
    // With MBAND at -1, GETINIT also reads the IV card that follows the IC card. The other tests
    // keep MBAND at 0 and give no velocity cards.
    BLK1.MBAND = -1;
    // The 7 cannot be mistaken for the -1 expected in ISAV(1) after the step cards.
    BLKSAV.ISAV.fill(7);
    control(crlf_text({
        "IC             0      0.      0.      0.      0.      0.",
        "IV             0      0.      0.      0.      2.",
        "ENDINIT",
        "DT           .00",
        "BN            -3    0.00",
    }));
    GETINIT();
    for (int n = 1; n <= NODES; ++n) {
        SCOPED_TRACE(n);
        for (int k = 1; k <= 5; ++k) {
            for (auto* a : {&BLKNOD.CONC, &BLKNOD.VOLD, &BLKNOD.VDOT, &BLKNOD.VDOTO, &BLKNOD.CONB, &BLKNOD.VOLDB,
                            &BLKNOD.VDOTB, &BLKNOD.VDOTOB})
                ASSERT_EQ((*a)(k, n), 0.0f);
        }
        EXPECT_EQ(BLKSND.SEDIS(n), 0.0f);
        // Bed elevation is AO plus the sand on the bed, and the sand is zero here, so AO must come
        // back unchanged.
        EXPECT_EQ(BLKSND.BEDEL(n), BLKNOD.AO(n));
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(BLKNOD.VEL(i, n), 0.0f);
        EXPECT_EQ(BLKNOD.DEP(n), 2.0f);
        EXPECT_EQ(BLKNOD.DEPFAC(n), 0.0f);
        EXPECT_EQ(BLKNOD.ALFA(n), 0.0f);
    }
    EXPECT_EQ(BLK1.NQAL, 5);
    EXPECT_EQ(BLK1.ICYC, 0);
    // GETINIT must stop exactly at ENDINIT. Had it read one card further, FILCON below would miss
    // the DT card.
    EXPECT_EQ(BLKCHR.CARDID, "ENDINIT ");

    // The step card follows and leaves the boundary card in the buffer.
    FILCON();
    EXPECT_EQ(BLK1.DELT, 0.0f);
    EXPECT_EQ(BLKSAV.ISAV(1), -1);
    EXPECT_EQ(BLKSAV.ISVCLR(1), 1);
    EXPECT_EQ(BLKSAV.ISAVA(1), 1);
    EXPECT_EQ(BLKSAV.IRESL(1), 0);
    EXPECT_EQ(BLKCHR.CARDID, "BN      ");
    // The initial-condition cards are read directly: only the step cards reach the echo file.
    EXPECT_EQ(echo(), crlf_text({card("DT", {".00"}) + std::string(64, ' '),
                                 card("BN", {"-3", "0.00"}) + std::string(56, ' ')}));
}

// ---------------------------------------------------------------------------------------------
// Uniform form.

TEST_F(GetinitTest, UniformFormVariants) {
    // One card deck and the state it must give at every node. The vectors hold one entry per
    // constituent, so each needs nqal entries; sand is a single value for the whole mesh.
    struct Case {
        const char* name;
        int nqal;
        int isand;
        int nbedq;
        std::string cards;
        std::vector<float> conc, rate, bed;  // per constituent
        float sand;
    };
    const std::string end = crlf_text({"ENDINIT"});
    // An IC card holds a node field and eight values, so nine constituents need a second card,
    // whose first value goes to constituent 9. Blank fields count as zero, as in the rates case
    // where constituents 2 to 8 stay 0. Node -1 asks for IT cards with rates, while node 0 gives
    // zero rates. Without ICB cards the bed takes the water values; with them it takes its own,
    // here 10 and 19.
    const Case cases[] = {
        {"values and no rates",
         3,
         0,
         0,
         crlf_text({card("IC", {"0", "1", "2", "3"})}) + end,
         {1, 2, 3},
         {0, 0, 0},
         {1, 2, 3},
         0},
        {"continuation carries constituent 9",
         9,
         0,
         0,
         crlf_text({card("IC", {"0", "1", "2", "3", "4", "5", "6", "7", "8"}), card("IC", {"0", "90"})}) + end,
         {1, 2, 3, 4, 5, 6, 7, 8, 90},
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 90},
         0},
        {"negative node asks for rates",
         2,
         0,
         0,
         crlf_text({card("IC", {"-1", "1", "2"}), card("IT", {"0", "0.5", "-0.25"})}) + end,
         {1, 2},
         {0.5f, -0.25f},
         {1, 2},
         0},
        {"rates with continuations",
         9,
         0,
         0,
         crlf_text({card("IC", {"-1", "1"}), card("IC", {"-1", "9"}), card("IT", {"0", "2"}), card("IT", {"0", "3"})}) +
             end,
         {1, 0, 0, 0, 0, 0, 0, 0, 9},
         {2, 0, 0, 0, 0, 0, 0, 0, 3},
         {1, 0, 0, 0, 0, 0, 0, 0, 9},
         0},
        {"sand value",
         2,
         2,
         0,
         crlf_text({card("IC", {"0", "1", "2"}), card("IS", {"0", "0.75"})}) + end,
         {1, 2},
         {0, 0},
         {1, 2},
         0.75f},
        {"bed values, continued, with comments skipped",
         9,
         0,
         1,
         crlf_text({card("IC", {"0", "1"}), card("IC", {"0", "9"}), card("ICB", {"0", "10"}), "com",
                    card("ICB", {"0", "19"}), "", "ENDINIT"}),
         {1, 0, 0, 0, 0, 0, 0, 0, 9},
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {10, 0, 0, 0, 0, 0, 0, 0, 19},
         0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        next_case();
        BLK1.NQAL = cs.nqal;
        BLKCON.ISAND = cs.isand;
        BLKCON.NBEDQ = cs.nbedq;
        control(cs.cards);
        GETINIT();
        io::close(CONTROL);
        EXPECT_EQ(BLKCHR.CARDID, "ENDINIT ");
        for (int n = 1; n <= NODES; ++n)
            for (int k = 1; k <= cs.nqal; ++k) {
                SCOPED_TRACE(std::to_string(n) + " " + std::to_string(k));
                // The old-step arrays must equal the current ones, for the values as well as the
                // rates, in the water and in the bed.
                ASSERT_EQ(BLKNOD.CONC(k, n), cs.conc[k - 1]);
                ASSERT_EQ(BLKNOD.VOLD(k, n), cs.conc[k - 1]);
                ASSERT_EQ(BLKNOD.VDOT(k, n), cs.rate[k - 1]);
                ASSERT_EQ(BLKNOD.VDOTO(k, n), cs.rate[k - 1]);
                ASSERT_EQ(BLKNOD.CONB(k, n), cs.bed[k - 1]);
                ASSERT_EQ(BLKNOD.VOLDB(k, n), cs.bed[k - 1]);
                // Bed rates stay zero even when IT cards give rates for the water, as in the two
                // cases with node -1.
                ASSERT_EQ(BLKNOD.VDOTB(k, n), 0.0f);
                ASSERT_EQ(BLKNOD.VDOTOB(k, n), 0.0f);
            }
        // The sand is uniform, so the last node stands for the mesh: in the sand case its bed
        // elevation is -6 + 0.75 = -5.25.
        EXPECT_EQ(BLKSND.SEDIS(NODES), cs.sand);
        EXPECT_EQ(BLKSND.BEDEL(NODES), BLKNOD.AO(NODES) + cs.sand);
    }
}

// A mesh of more nodes than one piece of the node loops, on one thread and on several: every
// node up to NP gets the card values (and its bed starts empty), the constituent slots past
// NQAL and the nodes past NP keep what they held, on either side of every piece boundary.
TEST_F(GetinitTest, LargeMeshFilledAlikeOnAnyThreadCount) {
    constexpr int32_t NP = 20000;
    const model::ThreadCount several(4);  // whatever the machine has
    for (bool one_thread : {true, false}) {
        for (bool node_form : {false, true}) {
            SCOPED_TRACE(std::string(one_thread ? "one thread" : "several threads") +
                         (node_form ? ", node form" : ", uniform form"));
            // The optional lets the reference object exist only in the one-thread passes; it is
            // destroyed at the end of each pass, before the next one begins.
            std::optional<tuned::Reference> reference;
            if (one_thread) reference.emplace();
            next_case();
            BLK1.NP = BLK1.NPSURF = NP;
            BLK1.NQAL = 3;
            BLK1.IIC = node_form ? 100 : -100;
            // The loop runs one node past NP, so node 20001 holds markers that show whether a loop
            // in GETINIT ran too far. These sediment arrays are not filled by init_blocks and so
            // are set here.
            for (int32_t n = 1; n <= NP + 1; ++n) {
                BLKNOD.AO(n) = -float(n % 7);
                BLKSED.BLTAU(n, 3) = 9.0f;
                BLKSED.THKLAY(n, 17) = 9.0f;
                BLKSED.USTAR(n) = 9.0f;
            }
            const std::string cards =
                node_form ? card("IC", {"8193", "1", "2", "3"}) : card("IC", {"0", "1", "2", "3"});
            control(crlf_text({cards, "ENDINIT"}));
            GETINIT();
            io::close(CONTROL);
            // Mismatches are counted and checked once per pass, because an assertion for each
            // value of 20001 nodes would be slow and would flood the output on failure.
            long bad = 0;
            for (int32_t n = 1; n <= NP + 1; ++n) {
                const bool named = !node_form || n == 8193;
                for (int32_t k = 1; k <= int32_t(MQL); ++k) {
                    // Past NP the uniform form leaves the node as it was; the node form starts
                    // every node of the tables from zero.
                    const float held = node_form ? 0.0f : 9.0f;
                    // Only nodes up to NP and constituents 1 to 3 take card values. In the node
                    // form constituent 2 is 2 at node 8193 and 0 at node 8194; in the uniform form
                    // it is 2 at both, while constituent 4 and node 20001 still hold 9.
                    const bool set = n <= NP && k <= 3;
                    const float conc = set ? (named ? float(k) : 0.0f) : held;
                    bad += BLKNOD.CONC(k, n) != conc || BLKNOD.VOLD(k, n) != conc;
                    bad += BLKNOD.VDOT(k, n) != (set ? 0.0f : held) || BLKNOD.VDOTO(k, n) != (set ? 0.0f : held);
                    // The uniform form copies the water values into the bed. The node form leaves
                    // the bed at zero, even at the node its card names.
                    const float bed = set && !node_form ? float(k) : held;
                    bad += BLKNOD.CONB(k, n) != bed || BLKNOD.VOLDB(k, n) != bed;
                    bad += BLKNOD.VDOTB(k, n) != (set ? 0.0f : held) || BLKNOD.VDOTOB(k, n) != (set ? 0.0f : held);
                }
                // The bed layer tables are cleared up to NP in both forms, but unlike the
                // concentration tables they keep their old values past NP in the node form too.
                const float bed_left = n <= NP ? 0.0f : 9.0f;
                bad +=
                    BLKSED.BLTAU(n, 3) != bed_left || BLKSED.THKLAY(n, 17) != bed_left || BLKSED.USTAR(n) != bed_left;
                if (n <= NP) bad += BLKSND.SEDIS(n) != 0.0f || BLKSND.BEDEL(n) != BLKNOD.AO(n);
            }
            EXPECT_EQ(bad, 0);
            // The node form clears the whole table, so its last node, far beyond NP, must be zero
            // as well.
            if (node_form) {
                EXPECT_EQ(BLKNOD.CONC(1, int32_t(MNP)), 0.0f);
            }
        }
    }
}

TEST_F(GetinitTest, CardFailures) {
    // One bad deck with the way the run must end. An empty listing or console text means that
    // output is not checked, whereas stop is compared even when empty, except for status 24.
    struct Case {
        const char* name;
        int nqal, isand, nbedq, iic;
        std::string cards;
        int status;
        std::string stop, listing, console;
    };
    const std::string end = crlf_text({"ENDINIT"});
    const std::string ic = crlf_text({card("IC", {"0", "1"})});
    // The numbered stops tell the place of the failure: 7840 is a missing IC continuation, 7841 a
    // wrong first card. A comment is not skipped where a continuation is due. An ICB card is
    // optional while NBEDQ is 0, but once one is given its continuation is required. After node 0
    // no IT card is looked for, so one that appears is taken as a missing ENDINIT. The node form
    // ends with status 1 and no message, and a deck that runs out ends with 24.
    const Case cases[] = {
        {"first card not IC", 1, 0, 0, -100, crlf_text({"XC", "ENDINIT"}), code_status(7841), "7841",
         " ERROR -- EXPECTED IC CARD", " STOP in GETINIT -  EXPECTED IC CARD"},
        {"IC continuation missing", 9, 0, 0, -100, ic + crlf_text({"IT"}), code_status(7840), "7840",
         " ERROR -- EXPECTED IC CARD", " STOP in GETINIT -  EXPECTED IC CARD"},
        {"comment in the continuation's place", 9, 0, 0, -100, ic + crlf_text({"com", card("IC", {"0", "9"})}),
         code_status(7840), "7840", " ERROR -- EXPECTED IC CARD", ""},
        {"IT missing", 1, 0, 0, -100, crlf_text({card("IC", {"-1"})}) + end, code_status(7843), "7843",
         " ERROR -- EXPECTED IT CARD", " STOP in GETINIT -  EXPECTED It CARD"},
        {"IT continuation missing", 9, 0, 0, -100,
         crlf_text({card("IC", {"-1"}), card("IC", {"-1"}), card("IT"), "ITB"}), code_status(7842), "7842",
         " ERROR -- EXPECTED IT CARD", " STOP in GETINIT -  EXPECTED It CARD"},
        {"IS missing with sand", 1, 1, 0, -100, ic + end, code_status(7844), "7844", " ERROR -- EXPECTED IS CARD",
         " STOP in GETINIT -  EXPECTED IS CARD"},
        {"ICB continuation missing", 9, 0, 0, -100, ic + crlf_text({"IC", "ICB", "IC"}), code_status(7845), "7845",
         " ERROR -- EXPECTED ICB CARD", " STOP in GETINIT -  EXPECTED ICb CARD"},
        {"bed coupling without ICB", 1, 0, 1, -100, ic + end, code_status(7846), "7846", " ERROR -- EXPECTED ICB CARD",
         " STOP in GETINIT -  EXPECTED ICB CARD"},
        {"node 0 ignores an IT card", 1, 0, 0, -100, ic + crlf_text({card("IT", {"0", "5"})}) + end, code_status(7851),
         "7851", " ERROR AT END OF INITIAL CONDITION DATA   NO ENDINIT", " STOP in GETINIT -  EXPECTED ENDINIT CARD"},
        {"no ENDINIT", 1, 0, 0, -100, ic + crlf_text({"ENDINI"}), code_status(7851), "7851",
         " ERROR AT END OF INITIAL CONDITION DATA   NO ENDINIT", " STOP in GETINIT -  EXPECTED ENDINIT CARD"},
        {"node form: continuation missing", 9, 0, 0, 100, crlf_text({card("IC", {"1"}), "ENDINIT"}), 1, "",
         " ERROR -- EXPECTED IC CARD", ""},
        {"node form: node above NP", 1, 0, 0, 100, crlf_text({card("IC", {"7"})}) + end, 1, "",
         " ERROR -- IC CARD: NODE NUMBER OUT OF RANGE:           7", " STOP in GETINIT"},
        {"node form: node 0", 1, 0, 0, 100, crlf_text({card("IC", {"0"})}) + end, 1, "",
         " ERROR -- IC CARD: NODE NUMBER OUT OF RANGE:           0", ""},
        {"node form: IS node above NP", 1, 1, 0, 100, crlf_text({card("IS", {"70", "1"})}) + end, 1, "",
         " ERROR -- IS CARD: NODE NUMBER OUT OF RANGE:          70", ""},
        {"control file ends", 1, 0, 0, -100, ic, 24, "", "", ""},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        next_case();
        BLK1.NQAL = cs.nqal;
        BLK1.IIC = cs.iic;
        BLKCON.ISAND = cs.isand;
        BLKCON.NBEDQ = cs.nbedq;
        const Outcome s = run_stop(cs.cards);
        ASSERT_TRUE(s.stopped);
        EXPECT_EQ(s.status, cs.status);
        if (cs.status != 24) {
            EXPECT_EQ(s.message, cs.stop);
        }
        // The line end is part of the search, so the text must close its line. The listing uses CR
        // LF and the console a bare LF.
        if (!cs.listing.empty()) {
            EXPECT_NE(listing().find(cs.listing + "\r\n"), std::string::npos);
        }
        if (!cs.console.empty()) {
            EXPECT_NE(console_text().find(cs.console + "\n"), std::string::npos) << console_text();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Node-by-node form.

TEST_F(GetinitTest, NodeFormSetsNamedNodesAndStartsOthersAtZero) {
    // A positive IIC that is not the restart unit selects cards that name single nodes. Node -5
    // sets node 5 here, and no IT card has to follow it.
    BLK1.IIC = 100;
    BLK1.NQAL = 2;
    BLKCON.ISAND = 2;
    control(crlf_text({
        card("IC", {"2", "1", "2"}),
        card("ICB", {"-5", "3", "4"}),  // its id begins IC: one more node of the group
        card("IS", {"5", "0.5"}),
        "ENDINIT",
    }));
    GETINIT();
    for (int n = 1; n <= NODES; ++n) {
        SCOPED_TRACE(n);
        const float c1 = n == 2 ? 1.0f : n == 5 ? 3.0f : 0.0f;
        const float c2 = n == 2 ? 2.0f : n == 5 ? 4.0f : 0.0f;
        EXPECT_EQ(BLKNOD.CONC(1, n), c1);
        EXPECT_EQ(BLKNOD.CONC(2, n), c2);
        EXPECT_EQ(BLKNOD.VOLD(2, n), c2);
        EXPECT_EQ(BLKNOD.VDOT(1, n), 0.0f);
        EXPECT_EQ(BLKNOD.VDOTO(1, n), 0.0f);
        // The bed stays zero at nodes 2 and 5 too, since the node form does not carry the water
        // values over to the bed.
        EXPECT_EQ(BLKNOD.CONB(1, n), 0.0f);
        EXPECT_EQ(BLKSND.SEDIS(n), n == 5 ? 0.5f : 0.0f);
        EXPECT_EQ(BLKSND.BEDEL(n), BLKNOD.AO(n) + (n == 5 ? 0.5f : 0.0f));
    }
}

// ---------------------------------------------------------------------------------------------
// Restart files.

/// Fills the state a restart snapshot holds with distinct values.
void fill_state(int nqal, bool sediment) {
    // VOLD, VDOTO and VOLDB are left alone on purpose: the restart test expects GETINIT to derive
    // the old-step values from the current ones.
    for (int n = 1; n <= NODES; ++n) {
        for (int k = 1; k <= nqal; ++k) {
            BLKNOD.CONC(k, n) = 1.0f + 0.1f * float(k) + 10.0f * float(n);
            BLKNOD.VDOT(k, n) = -1.0e-7f * float(k * n) - 1.0e-30f;
            BLKNOD.CONB(k, n) = 0.3f * float(k + n);
            BLKNOD.VDOTB(k, n) = 1.0e-9f * float(k);
        }
        BLKSND.SEDIS(n) = 0.01f * float(n);
        BLKSND.SEDR(n) = 3.5f + float(n);
        if (sediment) {
            // The layer counts run 2, 3, 1, 2, 3, 1 over the six nodes, so neighbouring nodes
            // differ in count and none exceeds the NLAYT of 3 set by the caller.
            BLKSED.NLAYN(n) = n % 3 + 1;
            for (int l = 1; l <= 17; ++l) BLKSED.THKLAY(n, l) = 0.001f * float(l + n);
            BLKSED.BLTAU(n, 0) = float(n % 4);
            for (int l = 1; l <= 6; ++l) {
                BLKSED.BLTHK(n, l) = 0.1f * float(l);
                BLKSED.BLDEN(n, l) = 1200.0f + float(l);
                BLKSED.BLTAU(n, l) = 0.2f * float(l + n);
                BLKSED.BLERO(n, l) = 1.0e-5f * float(l);
            }
        }
    }
}

// Wipes what fill_state wrote, so that values found after GETINIT can only have come from the
// restart file. AO is kept, because the bed elevation check needs it.
void clear_state() {
    for (auto* a : {&BLKNOD.CONC, &BLKNOD.VOLD, &BLKNOD.VDOT, &BLKNOD.VDOTO, &BLKNOD.CONB, &BLKNOD.VDOTB})
        a->fill(0.0f);
    BLKSND.SEDIS.fill(0.0f);
    BLKSND.SEDR.fill(0.0f);
    BLKSED.NLAYN.fill(0);
    BLKSED.THKLAY.fill(0.0f);
    for (auto* a : {&BLKSED.BLTAU, &BLKSED.BLTHK, &BLKSED.BLDEN, &BLKSED.BLERO}) a->fill(0.0f);
}

// The writer takes only the time and finds its unit through IRSTOUT, so that must be set first.
// Closing the unit completes the file before the test reads it back.
void write_snapshot(const char* name, float T) {
    io::open(RESTART_OUT, name, io::Status::Unknown, io::Form::Binary);
    BLK1.IRSTOUT = RESTART_OUT;
    write_restart_snapshot(T);
    io::close(RESTART_OUT);
}

// Compares the bytes because == treats +0 and -0 as equal and a NaN as unequal to itself.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Writes a snapshot, clears the state, restores it through GETINIT and writes a second snapshot.
// Equal files show that everything the writer stores came back, including bed layers that are not
// checked one by one.
TEST_F(GetinitTest, RestartRoundTripsBitForBitInEachLayout) {
    struct Case {
        const char* name;
        int isand, issed;
    };
    // ISSED and ISAND select the record layout, so they must hold the same values when the file is
    // written and when it is read.
    const Case cases[] = {{"default", 0, 0}, {"sediment", 0, 4}, {"sand", 3, 0}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        next_case();
        const int nqal = 4;
        BLK1.NQAL = nqal;
        BLKCON.ISAND = cs.isand;
        BLKCON.ISSED = cs.issed;
        BLKSED.NLAYT = 3;
        fill_state(nqal, cs.issed > 0);
        BLKTIM.DAYOFY = 32.0f;
        BLK1.TET = 6.5f;
        write_snapshot("first.rst", record_time());
        const std::string first = read_file("first.rst");

        clear_state();
        // The clock is moved away from day 32, hour 6.5, so the checks below pass only if GETINIT
        // takes the time from the file, which it does while IOVF is 0.
        BLKTIM.DAYOFY = 1.0f;
        BLK1.TET = 0.0f;
        BLK1.IIC = RESTART_IN;
        io::open(RESTART_IN, "first.rst", io::Status::Old, io::Form::Binary);
        control(crlf_text({"ENDINIT"}));
        // Cohesive sediment hands over to the initial-bed input, which reads no card after a restart.
        const Outcome s = outcome_of([] { GETINIT(); });
        EXPECT_FALSE(s.stopped) << s.message;
        EXPECT_EQ(BLK1.TET, 6.5f);
        EXPECT_EQ(BLKTIM.DAYOFY, 32.0f);
        EXPECT_EQ(BLKTIM.HOUR, 6.5f);
        EXPECT_EQ(BLKTIM.TSTART, 6.5f);
        EXPECT_EQ(BLK1.ICWORK, NODES);
        for (int n = 1; n <= NODES; ++n)
            for (int k = 1; k <= nqal; ++k) {
                // VOLD and VDOTO were zeroed and never filled, so matching the non-zero current
                // values shows that GETINIT copied them.
                ASSERT_TRUE(same_bits(BLKNOD.VOLD(k, n), BLKNOD.CONC(k, n)));
                ASSERT_TRUE(same_bits(BLKNOD.VDOTO(k, n), BLKNOD.VDOT(k, n)));
            }
        // After a restart with sand the bed elevation comes from SEDR, not SEDIS. Node 2 gives 5.5
        // - 2 = 3.5.
        if (cs.isand > 0) {
            for (int n = 1; n <= NODES; ++n) EXPECT_EQ(BLKSND.BEDEL(n), BLKSND.SEDR(n) + BLKNOD.AO(n));
        }
        write_snapshot("second.rst", record_time());
        EXPECT_EQ(read_file("second.rst"), first);
    }
}

TEST_F(GetinitTest, RestartWithoutBedRecordStartsBedFromWaterColumn) {
    BLK1.NQAL = 2;
    fill_state(2, false);
    BLKTIM.DAYOFY = 3.0f;
    BLK1.TET = 23.995f;  // within 0.01 h of midnight: counted as the next day
    const float T = record_time();
    io::ByteWriter w;
    // Record layout: time, node count, constituent count, then a value and a rate for each
    // constituent of each node. The file ends there, without bed values.
    w.r4(T).i4(NODES).i4(2);
    for (int n = 1; n <= NODES; ++n)
        for (int k = 1; k <= 2; ++k) w.r4(BLKNOD.CONC(k, n)).r4(BLKNOD.VDOT(k, n));
    io::open(RESTART_IN, "short.rst", io::Status::Unknown, io::Form::Binary);
    io::write_raw(RESTART_IN, w.bytes());
    BLK1.IIC = RESTART_IN;
    // The expected values are saved now because clear_state zeroes the arrays they come from.
    const std::vector<float> want = {BLKNOD.CONC(1, 4), BLKNOD.CONC(2, 4)};
    clear_state();
    // Set after clear_state, which would leave zeros; the zero expected below must be GETINIT's
    // own work.
    BLKNOD.VDOTB.fill(5.0f);
    control(crlf_text({"ENDINIT"}));
    GETINIT();
    EXPECT_EQ(BLKNOD.CONB(1, 4), want[0]);
    EXPECT_EQ(BLKNOD.CONB(2, 4), want[1]);
    EXPECT_EQ(BLKNOD.VDOTB(2, 4), 0.0f);
    // Day 3 at 23.995 h becomes day 4 at 23.995 - 24 = -0.005 h. The tolerance allows for digits
    // lost in storing the time as a single-precision number.
    EXPECT_EQ(BLKTIM.DAYOFY, 4.0f);
    EXPECT_NEAR(BLK1.TET, -0.005f, 1e-4f);
    const std::string lst = listing();
    EXPECT_NE(lst.find("Initial time from restart file\r\n      YEAR       DAY      HOUR\r\n"), std::string::npos);
}

TEST_F(GetinitTest, RestartClockFromRunControlWithIovAndSpreadOverColumns) {
    // Two surface nodes with two generated nodes below each; the file holds the surface only.
    BLK1.NQAL = 1;
    BLK1.NP = 6;
    BLK1.NPSURF = 2;
    BLKNOD.NDEP(1) = 3;
    BLKNOD.NBELOW(1) = 2;  // nodes 3, 4
    BLKNOD.NDEP(2) = 3;
    BLKNOD.NBELOW(2) = 4;  // nodes 5, 6
    // NDIST picks the vertical distribution for each column: the first uses distribution 1 and the
    // second distribution 2, whose parameters are the first index of DSTMIN and DSTPOW.
    BLKNOD.NDIST.fill(1);
    BLKNOD.NDIST(2) = 2;
    BLKNOD.DSTMIN(1, 1) = 0.5f;
    BLKNOD.DSTPOW(1, 1) = 1.0f;
    BLKNOD.DSTMIN(2, 1) = 1.0f;  // uniform distribution
    BLKNOD.DSTPOW(2, 1) = 1.0f;
    // Nodes 3 and 5 lie at 0.2 and nodes 4 and 6 at 0, so the two generated nodes of a column get
    // different factors unless its profile is uniform.
    for (int m = 3; m <= 6; ++m) BLKXYZ.ZNODE(m) = m % 2 == 1 ? 0.2 : 0.0;
    io::ByteWriter w;
    // Time 100, two nodes and one constituent, then the pairs 2.0, 0.1 and 3.0, 0.2, and after
    // them the bed values. With IOVF at 1 the time of 100 must not replace day 305, hour 12.
    w.r4(100.0f).i4(2).i4(1).r4(2.0f).r4(0.1f).r4(3.0f).r4(0.2f).r4(7.0f).r4(7.0f);
    io::open(RESTART_IN, "surf.rst", io::Status::Unknown, io::Form::Binary);
    io::write_raw(RESTART_IN, w.bytes());
    BLK1.IIC = RESTART_IN;
    BLK1.IOVF = 1;
    BLKTIM.DAYOFY = 305.0f;
    BLK1.TET = 12.0f;
    control(crlf_text({"ENDINIT"}));
    GETINIT();
    EXPECT_EQ(BLKTIM.DAYOFY, 305.0f);
    EXPECT_EQ(BLK1.TET, 12.0f);
    // Profile a + (1 - a) z^p normalised by 6 / (1 + a + 4 (a + (1 - a) 0.5^p)): for a = 0.5,
    // p = 1 the factor is 6 / 4.5, so z = 0.2 gives 0.8 and z = 0 gives 2/3.
    EXPECT_FLOAT_EQ(BLKNOD.CONC(1, 3), 2.0f * 0.8f);
    EXPECT_FLOAT_EQ(BLKNOD.CONC(1, 4), 2.0f * (2.0f / 3.0f));
    EXPECT_FLOAT_EQ(BLKNOD.VDOT(1, 3), 0.1f * 0.8f);
    EXPECT_FLOAT_EQ(BLKNOD.VOLD(1, 4), BLKNOD.CONC(1, 4));
    // With a = 1 the factor is 6 / (1 + 1 + 4) = 1, so the second column repeats its surface value
    // and rate unchanged.
    EXPECT_FLOAT_EQ(BLKNOD.CONC(1, 5), 3.0f);
    EXPECT_FLOAT_EQ(BLKNOD.VDOTO(1, 6), 0.2f);
    EXPECT_EQ(BLKNOD.CONB(1, 1), 7.0f);
}

TEST_F(GetinitTest, RestartCountsOutsideTheTablesStop) {
    struct Case {
        const char* name;
        int32_t np, nq;
    };
    // The files hold nothing after the counts, so a count that was let through would end in the
    // end-of-file status 24. Status 1 shows that the count itself was refused.
    const Case cases[] = {{"node count", 100001, 1}, {"negative node count", -1, 1}, {"constituent count", 1, 21}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        io::ByteWriter w;
        w.r4(0.0f).i4(cs.np).i4(cs.nq);
        io::open(RESTART_IN, "bad.rst", io::Status::Unknown, io::Form::Binary);
        io::write_raw(RESTART_IN, w.bytes());
        BLK1.IIC = RESTART_IN;
        const Outcome s = run_stop(crlf_text({"ENDINIT"}));
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(console_text().find("ERROR -- RESTART FILE: "), std::string::npos);
        io::close(RESTART_IN);
        io::close(CONTROL);
    }
    // Layer counts of the sediment layout beyond the bed tables (17 layers, 6 initial layers).
    struct Layers {
        const char* name;
        int32_t deposited, initial;
    };
    const Layers layers[] = {
        {"deposited layers", 18, 0}, {"negative deposited layers", -1, 0}, {"initial bed layers", 0, 7}};
    for (const Layers& cs : layers) {
        SCOPED_TRACE(cs.name);
        next_case();
        BLKCON.ISSED = 1;
        BLK1.NQAL = 1;
        io::ByteWriter w;
        // One node and one constituent in the sediment layout: value, rate, deposited layer count,
        // a pair for each layer, then the initial layer count. With 18 layers all the pairs are
        // present, so the stop cannot be blamed on a short file; with -1 the loop writes none.
        w.r4(0.0f).i4(1).i4(1).r4(1.0f).r4(0.0f).i4(cs.deposited);
        for (int32_t l = 1; l <= cs.deposited; ++l) w.r4(0.1f).r4(0.1f);
        w.i4(cs.initial);
        io::open(RESTART_IN, "bad.rst", io::Status::Unknown, io::Form::Binary);
        io::write_raw(RESTART_IN, w.bytes());
        BLK1.IIC = RESTART_IN;
        const Outcome s = run_stop(crlf_text({"ENDINIT"}));
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(console_text().find("LAYER COUNT OUT OF RANGE:"), std::string::npos) << console_text();
        io::close(RESTART_IN);
        io::close(CONTROL);
    }
    // Back to the layout without sediment for the last check. IIC still names the restart unit
    // from the loop above.
    BLKCON.ISSED = 0;
    // A file shorter than its first record ends the run with the end-of-file termination.
    io::open(RESTART_IN, "empty.rst", io::Status::Unknown, io::Form::Binary);
    const Outcome s = run_stop(crlf_text({"ENDINIT"}));
    EXPECT_EQ(s.status, 24);
}

}  // namespace

namespace {

// The viscosity of the sediment routines follows the initial temperatures of every node, the
// generated layer nodes too, not the state before the initial conditions existed.
TEST_F(GetinitTest, ViscosityIsTakenFromTheInitialTemperatures) {
    BLK1.NQAL = 2;
    BLK1.NP = NODES;
    // Constituent 1 is the temperature, so the first value on the IC card, 10, is the one that
    // must reach the viscosity.
    BLKCON.ITEMP = 1;
    BLKCON.ISSED = 2;
    BLKSED.NLAYT = 1;
    BLKSND.VISCN.fill(0.0f);
    // A uniform 10 degrees; the CB card asks for no consolidated bed and for elevation cards,
    // of which there are none before ENDINIT.
    control(crlf_text({"IC             0     10.     50.", "CB             0       1", "ENDINIT"}));
    GETINIT();
    // For 10 degrees the divisor is about 1.3592 and the viscosity about 1.311e-6. The marker
    // value 9 left in CONC by init_blocks would give about 1.349e-6, so a viscosity computed
    // before the cards are read fails. The comparison is exact, so the expression must stay in
    // single precision.
    const float expect = 1.7819e-6f / (1.0002369f + 0.033686638f * 10.0f + 0.00022096801f * 100.0f);
    for (int n = 1; n <= NODES; ++n) EXPECT_EQ(BLKSND.VISCN(n), expect) << n;
    BLKCON.ITEMP = BLKCON.ISSED = 0;
}

}  // namespace
