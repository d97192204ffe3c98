#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input_fixture.hpp"

using namespace inputtest;
using model::BLK1;
using model::BLKCCL;
using model::BLKCHR;
using model::BLKCON;
using model::BLKDEN;
using model::BLKLOD;
using model::BLKNOD;
using model::BLKSED;
using model::BLKSP;
using model::BLKTIM;
using model::BLKTW;
using model::BLKXYZ;

namespace {

// The run-control blocks of the listing: from the dimension block to the continuity lines.
std::string run_control_blocks(const std::string& listing) {
    const std::size_t dim = listing.find("  THIS PROGRAM FILE IS DIMENSIONED AS FOLLOWS");
    const std::string end = "NO CONTINUITY CHECKS REQUESTED.....\r\n";
    const std::size_t last = listing.find(end);
    if (dim == std::string::npos || last == std::string::npos || dim < 4) return {};
    return listing.substr(dim - 4, last + end.size() - (dim - 4));  // with its two empty lines
}

// Small run-control part: title, C0 to C4, two DF cards (types 1 and 2), ENDGEO.
std::vector<std::string> base_cards() {
    return {card("TI") + " small test",
            card("C0", {"2003", "305", "00.0"}),
            card("C1", {"5", "0", "-1", "0", "0", "00", "2", "0", "1"}),
            card("C2", {"1.7", "1.0", "1.0", "1.000", "1.000", "1.000", "1.000"}),
            card("C3", {"3", "0", "1", "1", "0", "0", "1"}),
            card("C4", {"0.", "0.", "0000.0", "0.0", "0.0", "0.00"}),
            card("DF", {"1", "200.00", ".05", ".1", "1.00", "1.000"}),
            card("DF", {"2", "100.00", ".10", ".1", "1.00", "1.000"}),
            "ENDGEO"};
}

// base_cards with the card at `at` replaced by `with` (an empty replacement removes it).
std::vector<std::string> replaced(std::size_t at, const std::vector<std::string>& with) {
    std::vector<std::string> c = base_cards();
    c.erase(c.begin() + long(at));
    c.insert(c.begin() + long(at), with.begin(), with.end());
    return c;
}

// base_cards with `extra` inserted before the card at `at`.
std::vector<std::string> inserted(std::size_t at, const std::vector<std::string>& extra) {
    std::vector<std::string> c = base_cards();
    c.insert(c.begin() + long(at), extra.begin(), extra.end());
    return c;
}

// Whether `text` holds `line` as a whole line (ending CR LF on file, LF on the console).
bool has_line(const std::string& text, const std::string& line) {
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        const bool starts = at == 0 || text[at - 1] == '\n';
        const std::size_t end = at + line.size();
        const bool ends = end == text.size() || text[end] == '\r' || text[end] == '\n';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

// The driver's own control file on a small grid: every run-control value as the cards give it,
// the mesh set up for one level per node, and the listing's run-control blocks as laid out.
TEST_F(InputTest, DriverControlFileSetsEveryValueAndListsItsBlocks) {
    model::GeomFile grid = two_quads();
    grid.mesh.nodes[1].AO = 5.0f;  // mid-side node 2: replaced by the mean of nodes 1 and 3
    write_driver_files(grid);
    const Outcome o = run_input();
    ASSERT_FALSE(o.stopped) << o.status << " " << o.message << console.str();

    EXPECT_EQ(io::trim_right(BLKCHR.TITLE), " Compute interpolation weights");
    EXPECT_EQ(BLKTIM.IYR, 2003);
    EXPECT_FLOAT_EQ(BLKTIM.DAYOFY, 305.0f);
    EXPECT_FLOAT_EQ(BLKTIM.TSTART, 0.0f);
    EXPECT_FLOAT_EQ(BLK1.TET, 0.0f);
    EXPECT_FLOAT_EQ(BLKCON.HOURW, 0.0f);
    EXPECT_EQ(BLK1.NQAL, 5);
    EXPECT_EQ(BLK1.IPRT, 0);
    EXPECT_EQ(BLK1.MBAND, -1);
    EXPECT_EQ(BLK1.IIC, -100);  // initial-condition switch 0, no restart file
    EXPECT_EQ(BLK1.NDP, 0);
    EXPECT_EQ(BLKTIM.IDIFF, 2);
    EXPECT_EQ(BLKTIM.ICNSV, 0);
    EXPECT_EQ(BLKTIM.INOTR, 1);
    EXPECT_FLOAT_EQ(BLK1.ELEV, 1.7f);
    for (float s : {BLK1.XSCL, BLK1.YSCL, BLK1.ZSCL, BLK1.USCL, BLK1.VSCL, BLK1.WSCL}) EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(BLKSED.FRMASS, 0.0f);
    EXPECT_EQ(BLK1.NITN, 3);
    EXPECT_EQ(BLK1.NSTART, 0);
    EXPECT_EQ(BLK1.NCYC, 1);
    EXPECT_EQ(BLK1.NPRTF, 1);
    EXPECT_EQ(BLK1.IRSAV, 0);
    EXPECT_EQ(BLK1.ISAVF, 1);
    EXPECT_EQ(BLK1.ISSPS, 0);
    EXPECT_EQ(BLK1.ISSPF, 1);  // 0 replaced by 1
    EXPECT_EQ(BLKLOD.DSET, 0.0f);
    EXPECT_EQ(BLKLOD.DSETD, 0.0f);
    EXPECT_EQ(BLK1.TCORR, 0.0f);
    EXPECT_EQ(BLK1.TEND, 1.0E10f);  // 0 replaced after the listing
    EXPECT_EQ(BLK1.ISVWQ, 1);
    EXPECT_EQ(BLKCON.ISVBED, 0);
    EXPECT_EQ(BLKSED.IOPDON, 1);  // the IOP card is commented out
    EXPECT_EQ(BLK1.IOVF, 0);
    EXPECT_EQ(BLKSP.SPNODE(0), 0);
    EXPECT_EQ(io::trim_right(BLKTW.TWSTART), "");
    EXPECT_FLOAT_EQ(BLK1.VMIN, 1.0f);
    EXPECT_FLOAT_EQ(BLK1.VPOWER, 1.0f);
    EXPECT_FLOAT_EQ(BLK1.EDDY1, 1.0f);
    EXPECT_FLOAT_EQ(BLK1.VFAC1, 1.0f);
    EXPECT_EQ(BLKDEN.LDGRAV, 0);

    // Diffusion data: 57 DF cards, the highest type 90; type 44 given twice keeps the later card.
    EXPECT_EQ(BLK1.NMAT, 90);
    struct Diff {
        int type;
        float x, y;
    };
    for (const Diff& d : {Diff{1, 200.0f, 0.05f}, Diff{13, 1200.0f, 0.10f}, Diff{43, 70.0f, 0.10f},
                          Diff{44, 200.0f, 0.10f}, Diff{88, 800.0f, 0.10f}, Diff{90, 200.0f, 0.10f}}) {
        EXPECT_FLOAT_EQ(BLKNOD.DIFF(d.type, 1), d.x) << d.type;
        EXPECT_FLOAT_EQ(BLKNOD.DIFF(d.type, 2), d.y) << d.type;
        EXPECT_FLOAT_EQ(BLKNOD.DIFF(d.type, 3), 0.1f) << d.type;
        EXPECT_FLOAT_EQ(BLKNOD.DMIN(d.type, 1), 1.0f) << d.type;
        EXPECT_FLOAT_EQ(BLKNOD.DMIN(d.type, 2), 1.0f) << d.type;
        EXPECT_EQ(BLKNOD.DMIN(d.type, 3), 0.0f) << d.type;
        EXPECT_EQ(BLKNOD.MATUSE(d.type), 1) << d.type;
        EXPECT_FLOAT_EQ(BLKDEN.DGT(d.type), 1.0f);
        EXPECT_FLOAT_EQ(BLKDEN.USTAR_MIN(d.type), 1.0f);
    }
    for (int t : {35, 36, 39, 89}) EXPECT_EQ(BLKNOD.MATUSE(t), 0) << t;
    EXPECT_EQ(BLK1.NCL, 0);

    // Mesh: 13 nodes, 2 quadrilaterals, one level per node, water surface at ELEV.
    EXPECT_EQ(BLK1.NP, 13);
    EXPECT_EQ(BLK1.NE, 2);
    EXPECT_EQ(BLK1.NPSURF, 13);
    EXPECT_EQ(BLK1.NESURF, 2);
    for (int e = 1; e <= 2; ++e) {
        EXPECT_EQ(BLKNOD.IMAT(e), e);  // mid-side nodes on their midpoints: no +100
        EXPECT_EQ(BLKNOD.NETYP(e), 16);
        EXPECT_EQ(BLKNOD.NCORN(e), 8);
        EXPECT_EQ(BLKNOD.NOLAY(e), 1);
        EXPECT_EQ(BLKNOD.ELORD(e), e);
        EXPECT_FLOAT_EQ(BLKNOD.AREA(e), 100.0f);  // 10 x 10 plan area from the geometry pass
        EXPECT_EQ(BLKLOD.NLAYR(e), 0);
    }
    const int corners[] = {1, 3, 5, 9, 11, 13};
    for (int n = 1; n <= 13; ++n) {
        const bool corner = std::find(std::begin(corners), std::end(corners), n) != std::end(corners);
        EXPECT_EQ(BLKNOD.NDEP(n), 1) << n;
        EXPECT_EQ(BLKNOD.NSURF(n), corner ? n : -n) << n;
        EXPECT_DOUBLE_EQ(BLKXYZ.CORD(n, 3), double(1.7f)) << n;
        EXPECT_EQ(BLKNOD.NDIST(n), 1);
        // Nodes 3, 7 and 11 lie on the shared side: used by two elements, no boundary node.
        EXPECT_EQ(BLKNOD.NBOUND(n), (n == 3 || n == 7 || n == 11) ? 0.0f : 1.0f) << n;
    }
    // Bed elevation of a mid-side node: mean of its corners' (-1 - x / 10).
    EXPECT_FLOAT_EQ(BLKNOD.AO(2), -1.5f);
    EXPECT_FLOAT_EQ(BLKNOD.AO(7), -2.0f);

    // The card left for the time-step input: INPUT leaves the control file after ENDINIT.
    EXPECT_EQ(io::trim_right(BLKCHR.CARDID), "ENDINIT");

    const std::string golden = testsupport::read_file(testsupport::data_path("model/input/driver_run_control.txt"));
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(run_control_blocks(listing()), golden);
    EXPECT_NE(listing().find("               MAX 3D NODE NUMBER           13\r\n"
                             "               MAX 3D ELEMENT NUMBER         2\r\n"),
              std::string::npos);
}

// Every stop of the run-control input: its listing and console lines and its exit status.
TEST_F(InputTest, FailuresStopWithTheirMessagesAndStatus) {
    const std::string c1_ndp1 = card("C1", {"5", "0", "-1", "0", "0", "1", "2", "0", "1"});
    std::vector<std::string> no_df = base_cards();
    no_df.erase(no_df.begin() + 6, no_df.begin() + 8);
    std::vector<std::string> many_sp;
    for (int i = 0; i < 13; ++i) many_sp.push_back(card("SP", {"1", "1", "2", "3", "4", "5", "6", "7", "8"}));
    std::vector<std::string> many_cc;
    for (int i = 0; i < 41; ++i) many_cc.push_back(card("CC1", {"1", "2"}));
    std::vector<std::string> long_cc = {card("CC1", {"1", "2", "3", "4", "5", "6", "7", "8", "9"})};
    for (int i = 0; i < 10; ++i) long_cc.push_back(card("CC2", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}));

    struct Case {
        const char* name;
        std::vector<std::string> cards;
        int code;             // stop code, 0 for a stop after an error without a code (status 1)
        std::string console;  // a console line (free format, so with its leading blank)
        std::string listing;  // a listing line ("" when none is checked)
    };
    const std::vector<Case> cases = {
        {"first card not TI", replaced(0, {card("TX")}), 7930, " STOP in INPUT - EXPECTED LINE TYPE TI",
         "  ERROR -- EXPECTED LINE TYPE TI\r\n"},
        {"second card not C0", replaced(1, {card("CX")}), 7931, " STOP in INPUT - LOOKING FOR C0",
         "UNABLE TO FIND LINE TYPE -C0-CX\r\n"},
        {"C1 missing", replaced(2, {card("XX")}), 7932, " STOP in INPUT - LOOKING FOR C1",
         "ERROR IN DATA ,  EXPECTING   C1READ   XX\r\n"},
        {"C2 missing", replaced(3, {}), 7933, " STOP in INPUT - LOOKING FOR C2",
         "ERROR IN DATA ,  EXPECTING   C2READ   C3\r\n"},
        {"C3 missing", replaced(4, {}), 7933, " STOP in INPUT - LOOKING FOR C3",
         "ERROR IN DATA ,  EXPECTING   C3READ   C4\r\n"},
        {"C4 missing", replaced(5, {}), 7934, " STOP in INPUT - LOOKING FOR C4",
         "ERROR IN DATA ,  EXPECTING   C4READ   DF\r\n"},
        {"unexpected card among the BD cards",
         [&] {
             auto c = replaced(2, {c1_ndp1});
             c.insert(c.begin() + 6, card("XX"));
             return c;
         }(),
         7935, " STOP in INPUT - LOOKING FOR VD", "ERROR IN DATA ,  EXPECTING   BDREAD   XX\r\n"},
        {"no DF card", no_df, 7936, " STOP in INPUT - NO ELEMENT CHARACTERISTICS READ",
         " ERROR -- NO ELEMENT CHARACTERISTICS READ\r\n"},
        {"USTAR_MIN of zero", inserted(7, {card("DGRAV", {"1", "0.5", "1.0", "1.0", "0.0", "0."})}), 0,
         "USTAR_MIN = 0.0 For Type =     1", "USTAR_MIN = 0.0 For Type =     1\r\n"},
        {"TIMEW shorter than 30 characters", inserted(6, {card("TIMEW") + "2004-01-01,2004-02-01"}), 0,
         "  Error Reading Time Window on input file", ""},
        {"TIMEW without a comma", inserted(6, {card("TIMEW") + "2004-01-01 00:00:00 2004-02-01 00:00:00"}), 0,
         "  Error Reading Time Window on input file", ""},
        {"TIMEW id not exactly TIMEW", inserted(6, {card("TIMEWX") + "2004-01-01 00:00:00,2004-02-01 00:00:00"}), 0,
         "  Error Reading Time Window on input file", ""},
        {"no ENDGEO", replaced(8, {card("XX")}), 7938, " STOP in INPUT - ERR IN INPUT GEOMETRY. NOT AT ENDGEO",
         " ERROR IN INPUT GEOMETRY. NOT AT ENDGEO\r\n"},
        // Values that would index outside their tables.
        {"DF type beyond the material tables", inserted(8, {card("DF", {"45001", "1.", "1."})}), 0,
         " ERROR -- DF CARD: MATERIAL TYPE OUT OF RANGE:       45001",
         " ERROR -- DF CARD: MATERIAL TYPE OUT OF RANGE:"},
        {"DF type 0", inserted(8, {card("DF", {"0", "1.", "1."})}), 0,
         " ERROR -- DF CARD: MATERIAL TYPE OUT OF RANGE:           0", ""},
        {"more than 20 constituents", replaced(2, {card("C1", {"21"})}), 0,
         " ERROR -- C1 CARD: NUMBER OF CONSTITUENTS OUT OF RANGE:          21", ""},
        {"BD constituent beyond 20",
         [&] {
             auto c = replaced(2, {c1_ndp1});
             c.insert(c.begin() + 6, card("BD", {"21", "1.", "1."}));
             return c;
         }(),
         0, " ERROR -- BD CARD: CONSTITUENT OUT OF RANGE:          21", ""},
        {"more than 100 selected nodes", inserted(6, many_sp), 0,
         " ERROR -- SP CARD: SELECTED NODE COUNT OUT OF RANGE:         101", ""},
        {"selected node beyond the node tables", inserted(6, {card("SP", {"1", "100001"})}), 0,
         " ERROR -- SP CARD: NODE NUMBER OUT OF RANGE:      100001", ""},
        {"selected node of constituent 0", inserted(6, {card("SP", {"0", "3"})}), 0,
         " ERROR -- SP CARD: CONSTITUENT (GROUP) OUT OF RANGE:           0", ""},
        {"selected node of constituent 21", inserted(6, {card("SP", {"21", "3"})}), 0,
         " ERROR -- SP CARD: CONSTITUENT (GROUP) OUT OF RANGE:          21", ""},
        {"more than 40 continuity lines", inserted(8, many_cc), 0,
         " ERROR -- CC1 CARD: CONTINUITY LINE OUT OF RANGE:          41", ""},
        {"continuity line longer than 96 nodes", inserted(8, long_cc), 0,
         " ERROR -- CC2 CARD: NODE COUNT OF LINE 1 OUT OF RANGE:          97", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.str("");
        write_control(c.cards);
        write_grid(two_quads());
        const Outcome o = run_input();
        ASSERT_TRUE(o.stopped);
        EXPECT_EQ(o.status, c.code ? code_status(c.code) : 1);
        if (c.code) {
            EXPECT_EQ(o.message, std::to_string(c.code));
        }
        EXPECT_TRUE(has_line(console.str(), c.console)) << console.str();
        if (!c.listing.empty()) {
            EXPECT_NE(listing().find(c.listing), std::string::npos) << listing();
        }
    }
}

// Replacement rules of C1 to C4: the initial-condition switch 1 gives per-node cards, zero
// factors become 1, save and print frequencies at least 1, a non-zero end time stays.
TEST_F(InputTest, ReplacementRules) {
    std::vector<std::string> c = base_cards();
    c[3] = card("C2", {"2.5", "0", "0", "0", "0", "0", "0", "0.25"});
    c[4] = card("C3", {"3", "0", "1", "0", "0", "0", "0", "4", "0"});
    c[5] = card("C4", {"0.1", "0.2", "0", "1.5", "48."});
    write_control(c);
    write_grid(two_quads());
    const Outcome o = run_input();
    ASSERT_FALSE(o.stopped) << o.message << console.str();
    for (float s : {BLK1.XSCL, BLK1.YSCL, BLK1.ZSCL, BLK1.USCL, BLK1.VSCL, BLK1.WSCL}) EXPECT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(BLK1.ELEV, 2.5f);
    EXPECT_FLOAT_EQ(BLKSED.FRMASS, 0.25f);
    EXPECT_EQ(BLK1.NPRTF, 1);
    EXPECT_EQ(BLK1.ISAVF, 1);
    EXPECT_EQ(BLK1.ISSPS, 4);
    EXPECT_EQ(BLK1.ISSPF, 1);
    EXPECT_FLOAT_EQ(BLKLOD.DSET, 0.1f);
    EXPECT_FLOAT_EQ(BLKLOD.DSETD, 0.2f);
    EXPECT_FLOAT_EQ(BLK1.TCORR, 1.5f);
    EXPECT_FLOAT_EQ(BLK1.TEND, 48.0f);
    // The listing shows the values as read, before the print frequency is replaced.
    EXPECT_TRUE(has_line(listing(), "     PRINT FREQUENCY             0"));
    EXPECT_TRUE(has_line(listing(), "     X-SCALE FACTOR       1.00"));

    // Switch 1 without a restart file asks for per-node initial-condition cards, which the
    // driver's uniform card is not.
    c = base_cards();
    c[2] = card("C1", {"5", "0", "-1", "1", "0", "00", "2", "0", "1"});
    write_control(c);
    EXPECT_TRUE(run_input().stopped);
    EXPECT_EQ(BLK1.IIC, 100);
    EXPECT_TRUE(has_line(listing(), "     INIT CONDITION SWITC    1"));
}

// The optional cards are taken in rounds; an IOP card takes effect only when no SP card
// follows it in its round.
TEST_F(InputTest, OptionalCardRounds) {
    const std::string timew = card("TIMEW") + "  2004-01-01 00:00:00,2004-02-01 00:00:00";
    struct Case {
        const char* name;
        std::vector<std::string> cards;
        int iopdon;
        int ireord;
    };
    const std::vector<Case> cases = {
        {"IOP alone", {card("IOP", {"2."})}, 0, 2},
        {"IOP of 0", {card("IOP", {"0"})}, 0, 1},
        // The whole part of the magnitude + 0.001, with the value's sign: "150" without a point
        // reads 1.50, which is option 1, not 2.
        {"IOP 150 without a point", {card("IOP", {"150"})}, 0, 1},
        {"IOP 0.50", {card("IOP", {"0.50"})}, 0, 0},
        {"IOP -1.0", {card("IOP", {"-1.0"})}, 0, -1},
        {"IOP -1.50", {card("IOP", {"-1.50"})}, 0, -1},
        {"IOP 2.999", {card("IOP", {"2.999"})}, 0, 3},
        {"IOP then SP",
         {card("SVWQBED"), card("IOP", {"3."}), timew, card("IOV"), card("SP", {"7", "3", "0", "5"}),
          card("SP", {"8", "12"})},
         1,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_control(inserted(6, c.cards));
        write_grid(two_quads());
        const Outcome o = run_input();
        ASSERT_FALSE(o.stopped) << o.message << console.str();
        EXPECT_EQ(BLKSED.IOPDON, c.iopdon);
        EXPECT_EQ(BLKSED.IREORD, c.ireord);
    }
    // The last case: every option set, selected nodes in field order with their groups.
    EXPECT_EQ(BLKCON.ISVBED, 1);
    EXPECT_EQ(BLK1.ISVWQ, 0);
    EXPECT_EQ(BLK1.IOVF, 1);
    EXPECT_FLOAT_EQ(BLKSED.OPIOP, 3.0f);
    EXPECT_EQ(BLKTW.TWSTART, "2004-01-01 00:00");
    EXPECT_EQ(BLKTW.TWEND, "2004-02-01 00:00");
    ASSERT_EQ(BLKSP.SPNODE(0), 3);
    EXPECT_EQ(BLKSP.SPNODE(1), 3);
    EXPECT_EQ(BLKSP.SPNODE(2), 5);
    EXPECT_EQ(BLKSP.SPNODE(3), 12);
    EXPECT_EQ(BLKSP.SPGRP(1), 7);
    EXPECT_EQ(BLKSP.SPGRP(2), 7);
    EXPECT_EQ(BLKSP.SPGRP(3), 8);
}

// With layering on, BD cards give the boundary distributions of their constituents (the
// others keep 1.0) and distribution 1 of every node; VD gives the vertical parameters.
TEST_F(InputTest, BoundaryAndVerticalDistributions) {
    std::vector<std::string> c = base_cards();
    c[2] = card("C1", {"5", "0", "-1", "0", "0", "1", "2", "0", "1"});
    c.insert(c.begin() + 6, {card("BD", {"3", "0.2", "1.5"}), card("BD", {"1", "0.5", "2"}),
                             card("VD", {".5", "2.00", "1.5", ".25", ".125"})});
    c.insert(c.end() - 1,
             {card("LD1", {"0", "0", "0", "0", "0", "0", "0", "0", "0"}), card("LD1", {"0", "0", "0", "0"})});
    write_control(c);
    write_grid(two_quads());
    const Outcome o = run_input();
    ASSERT_FALSE(o.stopped) << o.message << console.str();
    const float cmin[5] = {0.5f, 1.0f, 0.2f, 1.0f, 1.0f};
    const float cpow[5] = {2.0f, 1.0f, 1.5f, 1.0f, 1.0f};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_FLOAT_EQ(BLKCON.CMIN(k), cmin[k - 1]) << k;
        EXPECT_FLOAT_EQ(BLKCON.CPOWER(k), cpow[k - 1]) << k;
        EXPECT_FLOAT_EQ(BLKNOD.DSTMIN(1, k), cmin[k - 1]) << k;
        EXPECT_FLOAT_EQ(BLKNOD.DSTPOW(1, k), cpow[k - 1]) << k;
    }
    EXPECT_FLOAT_EQ(BLK1.VMIN, 0.5f);
    EXPECT_FLOAT_EQ(BLK1.VPOWER, 2.0f);
    EXPECT_FLOAT_EQ(BLK1.EDDY1, 1.5f);
    EXPECT_FLOAT_EQ(BLK1.EDDY2, 0.25f);
    EXPECT_FLOAT_EQ(BLK1.EDDY3, 0.125f);
    const std::string l = listing();
    EXPECT_NE(l.find("\r\n               CONSTITUENT BOUNDARY DISTRIBUTIONS\r\n"
                     "        CONSTITUENT      CMIN      CPOWER\r\n"
                     "                1     0.500       2.000\r\n"
                     "                2     1.000       1.000\r\n"
                     "                3     0.200       1.500\r\n"),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("               VELOCITY VERTICAL DISTRIBUTION\r\n"
                     "              VMIN      VPOWER\r\n"
                     "             0.500        2.00\r\n"),
              std::string::npos);
    EXPECT_TRUE(has_line(l, "     EDDY3" + std::string(14, ' ') + "0.1250"));
    // Layer counts 0 from the LD1 cards: one level per node after the count.
    EXPECT_NE(
        l.find("              INPUT VALUES OF NDEP BY NODE\r\n    0    0    0    0    0    0    0    0    0    0\r\n"
               "    0    0    0\r\n"),
        std::string::npos);
    for (int n = 1; n <= 13; ++n) EXPECT_EQ(BLKNOD.NDEP(n), 1);
}

// A type without a DF card has no diffusion data, whatever an earlier model call gave it; the
// other run-control defaults are set again at every call as well.
TEST_F(InputTest, DiffusionDataDoNotCarryOverBetweenCalls) {
    std::vector<std::string> first = inserted(8, {card("DF", {"3", "50.", ".5", ".1", "2.", "3.", "4."}),
                                                  card("DGRAV", {"3", "0.5", "1.0", "0.3", "0.01", "9."})});
    first.insert(first.begin() + 6, card("SP", {"1", "4", "6"}));
    write_control(first);
    write_grid(two_quads());
    ASSERT_FALSE(run_input().stopped) << console.str();
    EXPECT_EQ(BLKSP.SPNODE(0), 2);
    BLKDEN.DENSR(1) = 1.5;
    BLKDEN.DENSR(100000) = 1.5;
    BLKNOD.NDIST(100000) = 7;
    EXPECT_FLOAT_EQ(BLKNOD.DIFF(3, 1), 50.0f);
    EXPECT_FLOAT_EQ(BLKNOD.DMIN(3, 3), 4.0f);
    EXPECT_FLOAT_EQ(BLKDEN.DGA(3), 0.5f);
    EXPECT_FLOAT_EQ(BLKDEN.USTAR_MIN(3), 0.01f);
    EXPECT_FLOAT_EQ(BLKDEN.DGMAX(3), 9.0f);
    EXPECT_EQ(BLKDEN.LDGRAV, 1);
    EXPECT_EQ(BLK1.NMAT, 3);

    write_control(base_cards());
    write_grid(two_quads());
    ASSERT_FALSE(run_input().stopped) << console.str();
    EXPECT_EQ(BLK1.NMAT, 2);
    EXPECT_EQ(BLKNOD.MATUSE(3), 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(BLKNOD.DIFF(3, i), 0.0f) << i;
        EXPECT_EQ(BLKNOD.DMIN(3, i), 0.0f) << i;
    }
    EXPECT_EQ(BLKDEN.DGA(3), 0.0f);
    EXPECT_EQ(BLKDEN.USTAR_MIN(3), 1.0f);
    EXPECT_EQ(BLKDEN.DGMAX(3), 0.0f);
    EXPECT_EQ(BLKDEN.LDGRAV, 0);
    EXPECT_EQ(BLKSP.SPNODE(0), 0);
    EXPECT_EQ(BLKDEN.DENSR(1), 0.9971262216567993);
    EXPECT_EQ(BLKDEN.DENSR(100000), 0.9971262216567993);
    EXPECT_EQ(BLKNOD.NDIST(100000), 1);
}

// A type with diffusion but a low minimum gets the warning and the run goes on.
TEST_F(InputTest, LowMinimumDiffusionWarns) {
    write_control(replaced(7, {card("DF", {"2", "100.00", ".10", ".1", "0.05", "1.000"})}));
    write_grid(two_quads());
    ASSERT_FALSE(run_input().stopped) << console.str();
    EXPECT_NE(listing().find("\r\n\r\n Minimum Diffusion values < 0.1 for Mat Type =     2\r\n"
                             " Min-x =      0.050 Min-y =      1.000\r\n"),
              std::string::npos)
        << listing();
    EXPECT_TRUE(has_line(console.str(), "  WARNING Minimum Diff. values low - INPUT "));
    EXPECT_EQ(listing().find("for Mat Type =     1"), std::string::npos);
}

// Continuity lines: a full CC1 card goes on with CC2 cards; a shorter line ends at its card,
// and a CC2 card after it ends the continuity-line cards. The listing shows the lines as read;
// the continuity check then completes them with their mid-side nodes (line 2 runs along the
// top sides of both elements; no element side joins the nodes of line 1, whose mid-side
// positions get 0). The stray CC2 card is then no geometry card: the run stops at ENDGEO.
TEST_F(InputTest, ContinuityLineCards) {
    write_control(inserted(8, {card("CC1", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
                               card("CC2", {"0", "10", "11", "0", "0", "0", "0", "0", "14"}),
                               card("CC1", {"13", "11", "9", "0", "4"}), card("CC2", {"0", "6"})}));
    write_grid(two_quads());
    const Outcome o = run_input();
    ASSERT_TRUE(o.stopped);
    EXPECT_EQ(o.status, code_status(7938)) << console.str();
    EXPECT_EQ(BLK1.NCL, 2);
    EXPECT_EQ(BLKCCL.LMT(1), 17);  // nine corners: the CC2 card begins with a zero
    for (int32_t k = 1; k <= 9; ++k) {
        EXPECT_EQ(BLKCCL.LINE(1, 2 * k - 1), k);
        if (k < 9) {
            EXPECT_EQ(BLKCCL.LINE(1, 2 * k), 0);
        }
    }
    EXPECT_EQ(BLKCCL.LINE(1, 18), 14);  // the ninth field of the continuation, past the line
    EXPECT_EQ(BLKCCL.LMT(2), 5);
    const int32_t completed[] = {13, 12, 11, 10, 9};
    for (int32_t j = 1; j <= 5; ++j) EXPECT_EQ(BLKCCL.LINE(2, j), completed[j - 1]) << j;
    EXPECT_EQ(BLKCCL.LINE(2, 11), 0);  // the second CC2 card was no continuation
    EXPECT_NE(listing().find("          CONTINUITY CHECKS TO BE MADE ALONG THE FOLLOWING LINES\r\n\r\n"
                             "      LINE          NODES\r\n"
                             "         1        1    2    3    4    5    6    7    8    9\r\n"
                             "         2       13   11    9\r\n"),
              std::string::npos)
        << listing();
    EXPECT_TRUE(
        has_line(console.str(), " WARNING -- CONTINUITY LINE   1: NO ELEMENT SIDE JOINS NODES      1 AND      2"))
        << console.str();
}

// A mid-side node off its side's midpoint by more than half a percent of the side marks the
// element curved (+100); within half a percent the code stays. The last side closes on node 1.
TEST_F(InputTest, CurvedElementMarks) {
    struct Case {
        const char* name;
        int node;  // 1-based node moved
        double dx, dy;
        int imat1;
    };
    const Case cases[] = {
        {"side 1-3 moved 0.4 %", 2, 0.0, 0.04, 1},
        {"side 1-3 moved 0.6 %", 2, 0.0, 0.06, 101},
        {"side 1-3 moved 0.6 % along the side", 2, 0.06, 0.0, 101},
        {"closing side 9-1 moved 0.4 %", 6, 0.04, 0.0, 1},
        {"closing side 9-1 moved 0.6 %", 6, -0.06, 0.0, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::GeomFile grid = two_quads();
        grid.mesh.nodes[std::size_t(c.node - 1)].x += c.dx;
        grid.mesh.nodes[std::size_t(c.node - 1)].y += c.dy;
        write_control(base_cards());
        write_grid(grid);
        ASSERT_FALSE(run_input().stopped) << console.str();
        EXPECT_EQ(BLKNOD.IMAT(1), c.imat1);
        EXPECT_EQ(BLKNOD.IMAT(2), 2);
    }
}

// The three-dimensional geometry file written by one call is read back by the next in place
// of building the network, in both of its forms.
TEST_F(InputTest, ThreeDimensionalGeometryFileRoundTrip) {
    struct Case {
        const char* out_key;
        const char* in_key;
        std::size_t bytes;
    };
    // 16 + 60 NP + 8 NPSURF + 96 NE bytes, and 8 more for the record's two counts.
    for (const Case& c : {Case{"OUTBN3GE", "INBN3DGE", 1092}, Case{"OUT3GE  ", "IN3DGE  ", 1100}}) {
        SCOPED_TRACE(c.out_key);
        model::GeomFile grid = two_quads();
        grid.mesh.nodes[1].y += 0.5;  // element 1 curved
        write_grid(grid);
        write_control(base_cards(), {std::string(c.out_key) + "geo3d.bin"});
        ASSERT_FALSE(run_input().stopped) << console.str();
        ASSERT_EQ(io::file_size("geo3d.bin"), int64_t(c.bytes));
        const auto nsurf7 = BLKNOD.NSURF(7);
        const auto z5 = BLKXYZ.CORD(5, 3);

        write_control(base_cards(), {std::string(c.in_key) + "geo3d.bin"});
        ASSERT_FALSE(run_input().stopped) << console.str();
        EXPECT_EQ(BLK1.NP, 13);
        EXPECT_EQ(BLK1.NE, 2);
        EXPECT_EQ(BLK1.NPSURF, 13);
        EXPECT_EQ(BLKNOD.NOP(2, 5), 13);
        EXPECT_EQ(BLKNOD.NCORN2(2), 8);
        EXPECT_EQ(BLKNOD.IMAT(1), 101);  // as written, not marked again
        EXPECT_EQ(BLKNOD.IMAT(2), 2);
        EXPECT_EQ(BLKNOD.NSURF(7), nsurf7);
        EXPECT_DOUBLE_EQ(BLKXYZ.CORD(5, 3), z5);
        EXPECT_DOUBLE_EQ(BLKXYZ.CORD(2, 2), 0.5);
        EXPECT_FLOAT_EQ(BLKNOD.AO(13), -3.0f);
    }
}

// Print option 1: the element and node tables after the geometry pass. The coordinates are
// listed from their 8-byte values (a 4-byte x near 98785 would list as 98785.430).
TEST_F(InputTest, PrintOptionOneListsElementsAndNodes) {
    write_control(replaced(2, {card("C1", {"5", "1", "-1", "0", "0", "00", "2", "0", "1"})}));
    model::GeomFile grid = two_quads();
    for (model::GeomNode& n : grid.mesh.nodes) n.x += 98765.432;
    write_grid(grid);
    ASSERT_FALSE(run_input().stopped) << console.str();
    const std::string l = listing();
    std::string zeros12;
    for (int i = 0; i < 12; ++i) zeros12 += "    0";
    EXPECT_TRUE(
        has_line(l, " ELT     NODES(COUNTERCLOCKWISE)" + std::string(55, ' ') + "TYPE    SEQ         VOL   ANGLE"));
    EXPECT_TRUE(
        has_line(l, "    2    3    4    5    8   13   12   11    7" + zeros12 + "      2      2       100.0   0.000"));
    EXPECT_TRUE(has_line(l, " NODE     X-LOC     Y-LOC     Z-LOC     BELEV     SLOPE NDEP"));
    EXPECT_TRUE(has_line(l, "   13 98785.432    10.000     1.700    -3.000     0.000     0.000    1"));
}

// Mid-side nodes of inactive elements are completed as those of active ones, from the node count
// the element's slots give, and an inactive element's node numbers are checked first: element 1
// (the left quadrilateral, code -1) completes its own mid-side nodes 2, 6 and 10 from their
// corners: bed elevations (-1 - x / 10) and elevations (ELEV 1.7 at the nodes of the active
// element, 0 at corners 1 and 9, which no active element uses). Element 2, left from editing
// (code -2), names nodes beyond the node tables (200000, 300000), a negative one and, as a
// mid-side node, corner 3 of the active element 3, and completes nothing. Node 7 lies on the
// side that elements 1 and 3 share and is completed by the active one. Print option 1 lists
// the values.
TEST_F(InputTest, InactiveElementsCompleteTheirOwnMidsideNodes) {
    write_control(replaced(2, {card("C1", {"5", "1", "-1", "0", "0", "00", "2", "0", "1"})}));
    model::GeomFile grid = two_quads();
    model::GeomElement stale;
    stale.NOP = {5, 200000, 1, -7, 300000, 6, 11, 3};
    stale.IMAT = -2;
    grid.mesh.elements.insert(grid.mesh.elements.begin() + 1, stale);
    grid.mesh.elements[0].IMAT = -1;
    grid.mesh.elements[2].IMAT = 2;
    for (model::GeomElement& e : grid.mesh.elements) e.ELORD = 0;
    grid.mesh.nodes[1].AO = 5.0f;
    grid.mesh.nodes[5].AO = 7.0f;
    grid.mesh.nodes[9].AO = 9.0f;
    write_grid(grid);
    ASSERT_FALSE(run_input().stopped) << console.str();
    EXPECT_EQ(BLK1.NP, 13);
    EXPECT_EQ(BLK1.NE, 3);
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(BLKNOD.NCORN(e), 8) << e;
    EXPECT_EQ(BLKNOD.IMAT(1), -1);
    EXPECT_EQ(BLKNOD.IMAT(2), -2);
    struct Node {
        int n;
        double z;
        float ao;
        const char* line;  // its line in the node listing
    };
    const double ELEV = double(1.7f);
    const Node nodes[] = {
        {2, ELEV / 2, -1.5f, "    2     5.000     0.000     0.850    -1.500     0.000     0.000    1"},   // 1, 3
        {6, 0.0, -1.0f, "    6     0.000     5.000     0.000    -1.000     0.000     0.000    1"},        // 9, 1
        {10, ELEV / 2, -1.5f, "   10     5.000    10.000     0.850    -1.500     0.000     0.000    1"},  // 11, 9
        {3, ELEV, -2.0f, "    3    10.000     0.000     1.700    -2.000     0.000     0.000    1"},       // as given
        {7, ELEV, -2.0f, "    7    10.000     5.000     1.700    -2.000     0.000     0.000    1"},       // 11, 3
    };
    const std::string l = listing();
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.n);
        EXPECT_EQ(BLKXYZ.CORD(n.n, 3), n.z);
        EXPECT_EQ(BLKNOD.AO(n.n), n.ao);
        EXPECT_TRUE(has_line(l, n.line)) << l;
    }
}
