// The printed listing: whole runs against golden listings, the masses against the mesh area
// computed from the node coordinates, and the table layouts, print order and selected-node
// series of single calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/platform.hpp"
#include "model/common/blksp.hpp"
#include "model/common/reset.hpp"
#include "model/control/prtres.hpp"
#include "model/runs/run_fixture.hpp"

namespace {

using namespace model;
using namespace runtest;

// Area of the mesh's active elements from their node coordinates alone: Green's theorem along
// each element's boundary, whose sides are parabolas through corner, mid-side node and corner
// (Simpson's rule integrates x dy/dt exactly on them).
double mesh_area() {
    double area = 0.0;
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        if (BLKNOD.IMAT(e) <= 0) continue;
        const int32_t slots = BLKNOD.NCORN(e);
        for (int32_t s = 1; s < slots; s += 2) {
            const auto xy = [e](int32_t slot, int c) { return BLKXYZ.CORD(BLKNOD.NOP(e, slot), c); };
            const int32_t end = s + 2 > slots ? 1 : s + 2;
            const double xa = xy(s, 1), ya = xy(s, 2), xm = xy(s + 1, 1), ym = xy(s + 1, 2);
            const double xb = xy(end, 1), yb = xy(end, 2);
            const double dy0 = -3.0 * ya + 4.0 * ym - yb, dyh = yb - ya, dy1 = ya - 4.0 * ym + 3.0 * yb;
            area += (xa * dy0 + 4.0 * xm * dyh + xb * dy1) / 6.0;
        }
    }
    return area;
}

class Prtres : public ModelRunTest {
protected:
    // The selected nodes of an earlier model call of the process are kept (only their count
    // starts at 0 at every call), and the velocity summaries name the first of them: these
    // listings are those of a process whose calls have read no SP card.
    void SetUp() override {
        ModelRunTest::SetUp();
        BLKSP.SPNODE.fill(0);
    }
    // The driver's constituent file with ten constituents: six arbitrary ones, nitrate,
    // salinity, a nitrate that no pass solves and another nitrate.
    void ten_constituents() {
        std::vector<std::string> z = crlf_lines(file("noDecay5.zqk"));
        for (std::string& l : z) {
            if (l.rfind("Type", 0) == 0) l = "Type     1    1    1    1    1    1    7   14    7    7";
            if (l.rfind("Pass", 0) == 0) l = "Pass     1    1    1    1    1    1    1    1    0    1";
        }
        const auto before = [&z](const std::string& id) {
            for (std::size_t i = 0; i < z.size(); ++i)
                if (z[i].rfind(id, 0) == 0) return z.begin() + long(i);
            return z.end();
        };
        z.insert(before("ENDGLOBA"),
                 {"ARBCON1A    con6       1       1       0       0       0       0       0       0",
                  "ARBCON1B      1.      1.      1.      1.      0.      0.      0.      0.       0"});
        z.insert(before("ENDELEM"),
                 "ARBCON6        0       0    -.00     0.0       0       0       0       0       0 ");
        testsupport::write_file(dir.path() / "noDecay5.zqk", crlf_text(z));
    }
    // Every boundary card and the initial-condition card hold 1.00 for every constituent.
    void uniform_ones() {
        for (std::string& c : control) {
            if (c.rfind("BN", 0) == 0 || c.rfind("IC", 0) == 0) {
                for (int f = 2; f <= 9; ++f)
                    if (c.size() >= std::size_t(8 * f + 8) &&
                        c.substr(std::size_t(8 * f), 8).find_first_not_of(' ') != std::string::npos)
                        c.replace(std::size_t(8 * f), 8, "    1.00");
            }
        }
    }
    std::string golden(const std::string& name) {
        return testsupport::read_file(testsupport::data_path("model/control/" + name));
    }
};

// The driver's own cards on four triangles: the listing's every section, with the mass table,
// the results heading and the node table of the one step. The five tracers add up to 1 at
// every node, so their masses add up to depth 2 times the area 800.
TEST_F(Prtres, DriverRunListing) {
    driver_files({1, 5, 8, 11, 15});
    const Outcome o = run();
    ASSERT_FALSE(o.stopped) << o.message << console.str();
    EXPECT_EQ(listing(), golden("driver_run.lst"));
    double sum = 0.0;
    for (int k = 1; k <= 5; ++k) sum += BLKLOD.EMTOT(k);
    EXPECT_NEAR(sum, 2.0 * 800.0, 1e-3);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fort.70"));
}

// Ten constituents (one of them unsolved) over four one-hour steps, with print option -1 (the
// initial state listed too), printing every second step, a mass file, and sixteen selected
// entries for three constituents (one with eleven nodes), kept from step 1 every second step
// and at the last step.
TEST_F(Prtres, SelectedNodesAndTenConstituents) {
    driver_files({1, 5, 8, 11, 15});
    ten_constituents();
    control.insert(control.begin() + long(find("ENDFIL")), "OUTMASS mass.out");
    set_field(find("C1"), 1, "10");
    set_field(find("C1"), 2, "-1");
    const std::size_t c3 = find("C3");
    set_field(c3, 3, "4");  // steps
    set_field(c3, 4, "2");  // print frequency
    set_field(c3, 8, "1");  // first selected step
    set_field(c3, 9, "2");  // selected frequency
    control.insert(control.begin() + long(find("SVWQONLY")) + 1,
                   {"SP             1       3       7      12", "SP            10       3       9",
                    "SP             7       2       4       6       8      10      12      14      13",
                    "SP             7      15      11       9"});
    control.insert(control.begin() + long(find("IC")) + 1, "IC             0      0.      0.");
    control.erase(control.begin() + long(find("DT")), control.end());
    const std::vector<std::string> bn = {
        "BN            -1    1.00    0.00    0.00    0.00    0.00    1.00    0.00    0.00",
        "BN                  0.00    1.00",
        "BN            -5    0.00    1.00    0.00    0.00    0.00    0.00    1.00    0.00",
        "BN                  0.00    0.00",
        "BN            -8    0.00    0.00    1.00    0.00    0.00    0.00    0.00    1.00",
        "BN                  0.00    0.00",
        "BN           -11    0.00    0.00    0.00    1.00    0.00    0.00    0.00    0.00",
        "BN                  0.00    0.00",
        "BN           -15    0.00    0.00    0.00    0.00    1.00    0.00    0.00    0.00",
        "BN                  1.00    0.00",
    };
    for (int step = 0; step < 4; ++step) {
        control.push_back("DT          1.00");
        control.insert(control.end(), bn.begin(), bn.end());
        control.push_back("ENDSTEP");
    }
    control.push_back("ENDDATA");
    // A second run in the same process lists a series of its own.
    for (int call = 1; call <= 2; ++call) {
        const Outcome o = run();
        ASSERT_FALSE(o.stopped) << o.message << console.str();
        EXPECT_EQ(listing(), golden("ten_constituents.lst")) << "call " << call;
        io::close(70);  // the mass file stays open after the call
        EXPECT_EQ(file("mass.out"), golden("ten_constituents.mass")) << "call " << call;
    }
}

// A uniform concentration of 1 at depth 2 has the mass 2 x the area of the mesh in every
// constituent, on the small grid and on the two reference grids (six-node triangles; eight-node
// quadrilaterals with six-node triangles).
TEST_F(Prtres, UniformConcentrationHasTwiceTheAreaAsMass) {
    for (const char* grid : {"", "reference/triangles/grid.bin", "reference/mixed/grid.bin"}) {
        if (*grid == 0) write_grid(small_grid());
        else copy_grid(grid);
        driver_files({1, 5, 8, 11, 15});
        uniform_ones();
        const Outcome o = run();
        ASSERT_FALSE(o.stopped) << o.message << console.str();
        const double area = mesh_area();
        EXPECT_GT(area, 0.0) << grid;
        if (*grid == 0) {
            EXPECT_DOUBLE_EQ(area, 800.0);
        }
        for (int k = 1; k <= 5; ++k) EXPECT_NEAR(BLKLOD.EMTOT(k), 2.0 * area, 2e-5 * area) << grid << " " << k;
    }
}

// Single calls on blocks set by hand: a listing channel in a scratch directory.
class PrtresCall : public ModelRunTest {
protected:
    static constexpr int LISTING = 3;
    static constexpr int MASS = 70;
    void SetUp() override {
        ModelRunTest::SetUp();
        io::open(LISTING, "listing.out");
        BLK1.LOUT = LISTING;
        BLK1.IMASS = 0;
        BLK1.NQAL = 1;
        BLK1.NE = 0;
        BLK1.NP = BLK1.NPSURF = 0;
        BLK1.ICYC = 1;
        BLK1.NCYC = 2;  // a step before the last: no summaries
        BLK1.NPRTF = 1;
        BLK1.IPRT = 0;
        BLK1.ISSPS = 0;
        BLK1.ISSPF = 1;
        BLKTIM.IYR = 2003;
        BLKTIM.DAYOFY = 305.0f;
        BLKTIM.IVREC = 1;
        BLKCON.ISAND = 0;
        BLKCON.IPASSK.fill(0);
        BLKSP.ISPU = 0;
        BLKSP.SPNODE.fill(0);
        BLKSP.SPGRP.fill(0);
        BLKCHR.TITLE = io::fixed("     title", 80);
        for (int k = 1; k <= 20; ++k) {
            BLKCHR.CNAME(k) = io::fixed("   con" + std::to_string(k), 8);
            BLKCHR.CUNIT(k) = "    MG/L";
        }
        BLKLOD.EMASS.fill(0.0);
        BLKNOD.VEL.fill(0.0f);
        BLKNOD.NBELOW.fill(0);
        BLKNOD.NDEP.fill(1);
        reset_selected_series();
    }
    void TearDown() override {
        BLKSP.SPNODE(0) = 0;
        BLKNOD.NDEP.fill(0);
        ModelRunTest::TearDown();
    }
    void call(float t) { PRTRES(t); }
    std::vector<std::string> lines() {
        io::close(LISTING);
        return crlf_lines(file("listing.out"));
    }
    // The lines after the first one equal to `head`.
    static std::vector<std::string> after(const std::vector<std::string>& all, const std::string& head) {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == head) return std::vector<std::string>(all.begin() + long(i) + 1, all.end());
        ADD_FAILURE() << "no line " << head;
        return {};
    }
};

// Rows in print order: each surface node, then the nodes below it. With one solved
// constituent and a sand constituent the sand values are those of the row's own node.
TEST_F(PrtresCall, NodeTableInPrintOrderWithTheSandValuesOfEachRowsNode) {
    BLK1.NP = 5;
    BLK1.NPSURF = 2;
    BLKNOD.NDEP(1) = 4;
    BLKNOD.NBELOW(1) = 2;  // nodes 3, 4, 5 below node 1
    BLK1.NQAL = 2;
    BLKCON.IPASSK(2) = 1;  // constituent 2 alone is solved
    BLKCON.ISAND = 2;
    for (int n = 1; n <= 5; ++n) {
        BLKNOD.CONC(2, n) = 0.125f * float(n);
        BLKNOD.DEP(n) = float(n);
        BLKNOD.VEL(1, n) = 0.5f;
        BLKNOD.ISNDR1(n) = 1000.0f * float(n);
        BLKNOD.ISNDR2(n) = 10.0f * float(n);
    }
    call(6.5f);
    const std::vector<std::string> want = {
        "",
        "",
        " NODE   X-VEL   Y-VEL   Z-VEL   DEPTH    con2 ",
        "        (M/S)   (M/S)   (M/S)     (M)     MG/L",
        "    1    0.50    0.00    0.00   1.000    0.13  1.0000E+03   10.00",
        "    3    0.50    0.00    0.00   3.000    0.38  3.0000E+03   30.00",
        "    4    0.50    0.00    0.00   4.000    0.50  4.0000E+03   40.00",
        "    5    0.50    0.00    0.00   5.000    0.63  5.0000E+03   50.00",
        "    2    0.50    0.00    0.00   2.000    0.25  2.0000E+03   20.00",
    };
    EXPECT_EQ(after(lines(), "     ...RESULTS AT YEAR 2003  DAY   305.  HOUR     6.50"), want);
}

// With the print option 2, per solved constituent, node and concentration pairs in blocks of
// 100 rows, each block a line of one blank and 20 lines of up to five pairs.
TEST_F(PrtresCall, CompactTableInBlocksOfAHundredRows) {
    BLK1.IPRT = 2;
    BLK1.NP = BLK1.NPSURF = 130;
    BLK1.NQAL = 3;
    BLKCON.IPASSK(1) = 1;
    BLKCON.IPASSK(3) = -2;  // constituent 2 is not solved
    for (int n = 1; n <= 130; ++n) {
        BLKNOD.CONC(1, n) = float(n) / 1000.0f;
        BLKNOD.CONC(3, n) = float(n);
    }
    call(12.0f);
    const std::vector<std::string> l = after(lines(), "     ...RESULTS AT YEAR 2003  DAY   305.  HOUR    12.00");
    ASSERT_EQ(l.size(), 2u * (2u + 21u + 21u));
    const std::vector<std::string> first = {
        "",
        "               ...CONCENTRATIONS FOR    con1 ",
        " ",
        "     1    0.001    21    0.021    41    0.041    61    0.061    81    0.081",
        "     2    0.002    22    0.022    42    0.042    62    0.062    82    0.082",
    };
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 5), first);
    EXPECT_EQ(l[22], "    20    0.020    40    0.040    60    0.060    80    0.080   100    0.100");
    EXPECT_EQ(l[23], " ");
    EXPECT_EQ(l[24], "   101    0.101   121    0.121");
    EXPECT_EQ(l[33], "   110    0.110   130    0.130");
    EXPECT_EQ(l[34], "   111    0.111");
    EXPECT_EQ(l[43], "   120    0.120");
    EXPECT_EQ(l[45], "               ...CONCENTRATIONS FOR    con3 ");
    EXPECT_EQ(l[87], "   120  120.000");
}

// A step that is not a multiple of the print frequency writes only the mass-file line; the
// masses are the element masses summed over every element. The mass line of 18 constituents
// goes on to a second line past the sixteenth.
TEST_F(PrtresCall, OffPrintStepsWriteOnlyTheMassFileLine) {
    io::open(MASS, "mass.out");
    BLK1.IMASS = MASS;
    BLK1.NE = 3;
    BLK1.NQAL = 18;
    BLKCON.IPASSK(1) = BLKCON.IPASSK(2) = 1;
    for (int e = 1; e <= 3; ++e) {
        BLKLOD.EMASS(e, 1) = 0.25 * e;
        BLKLOD.EMASS(e, 2) = 1.0e6;
    }
    BLK1.NPRTF = 2;
    BLK1.ICYC = 3;
    call(1.5f);
    EXPECT_EQ(BLKLOD.EMTOT(1), 1.5);
    EXPECT_EQ(BLKLOD.EMTOT(2), 3.0e6);
    EXPECT_EQ(lines(), std::vector<std::string>{});
    io::open(LISTING, "listing.out");
    BLK1.ICYC = 4;
    call(2.0f);
    EXPECT_EQ(after(lines(), "          TOTAL MASS BY CONSTITUENT"),
              (std::vector<std::string>{"", "     con1      con2 ", "      MG/L      MG/L", " 1.500E+00 3.000E+06", "1",
                                        "          FINITE ELEMENT METHOD FOR FLUID FLOW...PROGRAM TORVEQ",
                                        "          THREE-DIMENSIONAL WATER QUALITY ", "", "", "",
                                        "          title" + std::string(70, ' '), "",
                                        "     ...RESULTS AT YEAR 2003  DAY   305.  HOUR     2.00", "", "",
                                        " NODE   X-VEL   Y-VEL   Z-VEL   DEPTH    con1    con2 ",
                                        "        (M/S)   (M/S)   (M/S)     (M)     MG/L    MG/L"}));
    io::close(MASS);
    std::string zeros;
    for (int k = 3; k <= 16; ++k) zeros += "0.0000E+00";
    const std::string masses = "0.1500E+010.3000E+07" + zeros + "\r\n   0.000   0.000\r\n";
    EXPECT_EQ(file("mass.out"), " 305.000   1.500" + masses + " 305.000   2.000" + masses);
}

// Without selected nodes the last step still writes the summaries' headings: the page heading
// and title, again with the velocity heading (node 0) and its column line, and once more for the
// masses, with no series lines; an earlier step writes none of them.
TEST_F(PrtresCall, LastStepWritesTheSummaryHeadingsWithoutSelectedNodes) {
    BLK1.NCYC = 3;
    BLK1.NPRTF = 100000;
    BLK1.ICYC = 2;
    call(2.0f);
    EXPECT_EQ(lines(), std::vector<std::string>{});
    io::open(LISTING, "listing.out");
    BLK1.ICYC = 3;
    call(3.0f);
    const std::vector<std::string> page = {"1",
                                           "          FINITE ELEMENT METHOD FOR FLUID FLOW...PROGRAM TORVEQ",
                                           "          THREE-DIMENSIONAL WATER QUALITY ",
                                           "",
                                           "",
                                           "",
                                           "          title" + std::string(70, ' ')};
    std::vector<std::string> expected = page;
    expected.insert(expected.end(), page.begin(), page.end());
    expected.insert(expected.end(), {"  VELOCITY SUMMARIES FOR NODE       0", "", "",
                                     "           TIME     X-VEL     Y-VEL     Z-VEL     DEPTH"});
    expected.insert(expected.end(), page.begin(), page.end());
    EXPECT_EQ(lines(), expected);
}

// The selected-node series holds at most 1500 times, and no more than 26000 concentrations:
// later times are left out with one warning, never written past the tables. A new run starts
// a series of its own; a run without steps writes no summaries.
TEST_F(PrtresCall, SelectedNodeSeriesIsBoundedAndBelongsToOneRun) {
    struct Case {
        int32_t selected, steps, rows;
    };
    for (const Case c : {Case{1, 1600, 1500}, Case{100, 300, 260}, Case{3, 4, 4}}) {
        reset_selected_series();
        io::close(LISTING);
        io::open(LISTING, "listing.out");
        BLK1.NP = BLK1.NPSURF = 2;
        BLK1.NPRTF = 100000;
        BLK1.NQAL = 1;
        BLKCON.IPASSK(1) = 1;
        BLKSP.SPNODE(0) = c.selected;
        for (int i = 1; i <= c.selected; ++i) {
            BLKSP.SPNODE(i) = 1 + i % 2;
            BLKSP.SPGRP(i) = 1;
        }
        BLK1.NCYC = c.steps;
        for (int32_t step = 1; step <= c.steps; ++step) {
            BLK1.ICYC = step;
            BLKNOD.CONC(1, 1) = float(step);
            call(float(step));
        }
        const std::vector<std::string> l = lines();
        int rows = 0, warnings = 0;
        for (const std::string& line : l) warnings += line.find("SELECTED-NODE SERIES FULL") != std::string::npos;
        // The velocity summary holds one line per kept time.
        const std::vector<std::string> v = after(l, "           TIME     X-VEL     Y-VEL     Z-VEL     DEPTH");
        for (const std::string& line : v) rows += line.rfind(" 305.", 0) == 0 && line.size() == 55;
        EXPECT_EQ(rows, c.rows) << c.selected;
        EXPECT_EQ(warnings, c.rows < c.steps ? 1 : 0) << c.selected;
        EXPECT_EQ(BLKSP.ISPU, LISTING);
    }
    // A run without steps: the call after the initial conditions keeps a time, but nothing is
    // summarised.
    reset_selected_series();
    io::close(LISTING);
    io::open(LISTING, "listing.out");
    BLK1.NCYC = 0;
    BLK1.ICYC = 0;
    call(0.0f);
    const std::vector<std::string> l = lines();
    for (const std::string& line : l) EXPECT_EQ(line.find("SUMMARIES"), std::string::npos);
}

}  // namespace
