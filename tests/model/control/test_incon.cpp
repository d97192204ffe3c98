// The constituent-definition reader: the driver's file value by value with a golden listing,
// head and keyword variants, implied decimals, the element blocks, the failures, and the state
// a second model call must not inherit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input2_fixture.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/control/incon.hpp"

namespace {

using namespace model;
using namespace input2test;
using testsupport::read_file;

// Unit number shared by the fixture and the tests: SetUp stores it in BLKTIM.IUZQK for INCON to
// read from, and open_input and io::close use the same value. Changing one use alone would leave
// INCON reading a unit that was never opened.
constexpr int ZQK = 30;

/// File lines end CR LF, console lines LF.
std::string to_console(std::string s) {
    // The search restarts from the beginning after each erase. Every pass removes one CR that
    // stands before a LF, so the loop ends when no such pair is left; a CR without a LF behind it
    // stays.
    for (std::size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// Head of a file: title, two skipped lines, TYPE, PASS, optional BEDM, CONV, two skipped lines,
// the site line.
struct Head {
    // These strings are column data, not free text: a keyword area of five columns, then one
    // five-column field per constituent. "Type     1   11    5" thus gives types 1, 11 and 5, so
    // spaces must be kept when a value is edited.
    std::string type = "Type    11";
    // The PASS value names the solution set of the constituent in the same field position; the
    // tests below also use negative values and 0.
    std::string pass = "Pass     1";
    // Left empty, the whole line is omitted instead of being written blank, which is how the tests
    // cover files both with and without it.
    std::string bedm;  // empty: no BEDM line
    std::string conv = "Conv  .001";
    std::string site = "SYSTEM      000.    38.5   -122.   -120.       0    2004       1";
};

// Builds the head in the fixed order INCON expects. Each piece already ends with CR LF, so callers
// can append global and element lines directly after the site line.
std::string head_text(const Head& h) {
    std::string s = crlf_text({"A title", "skipped", "skipped", h.type, h.pass});
    if (!h.bedm.empty()) s += crlf_text({h.bedm});
    return s + crlf_text({h.conv, "skipped", "skipped", h.site});
}

// Base of the INCON tests. It supplies a minimal model state of one constituent and no element
// types; a test that needs more raises NQAL or NMAT before calling run.
class InconTest : public Input2Test {
protected:
    // The base set-up runs first so that nothing it does can undo the values assigned here.
    void SetUp() override {
        Input2Test::SetUp();
        BLK1.NQAL = 1;
        // With NMAT at 0 the element section is still entered: the failure cases below rely on the
        // line after ENDGLOBA being checked for ELEMTYPE even in this state.
        BLK1.NMAT = 0;
        BLK1.NP = 0;
        BLKTIM.IUZQK = ZQK;
        BLKCON.HOURW = 0.0f;
        // INCON leaves the name of a constituent alone when its type is outside the table, so
        // names from an earlier test would otherwise show through. Eight blanks is the full width
        // of a name.
        BLKCHR.CNAME.fill(std::string(8, ' '));
    }
    // Does not close the unit afterwards. A test that calls it more than once has to call
    // io::close(ZQK) between the calls.
    void run(const std::string& text) {
        open_input(ZQK, "t.zqk", text);
        INCON();
    }
    // For texts that must end in a stop: the stop comes back as an Outcome with its status and
    // message, so the test can go on to check the console and the listing.
    Outcome run_stop(const std::string& text) {
        return outcome_of([&] { run(text); });
    }
};

// ---------------------------------------------------------------------------------------------
// The driver's constituent file.

class DriverFileTest : public InconTest, public ::testing::WithParamInterface<bool> {};

// Runs once on the driver's own file and once on the copy among the test data. Both runs are held
// to the same values and the same golden listing, so the two files cannot drift apart unnoticed.
TEST_P(DriverFileTest, ReadsEveryValueAndListsAsGolden) {
    BLK1.NQAL = 5;
    BLK1.NMAT = 90;
    // A value INCON has to carry over: HOUR is expected to be 7.5 afterwards, although the file
    // itself does not set HOURW.
    BLKCON.HOURW = 7.5f;
    // Leftovers of an earlier model call that this file must replace.
    BLK1.RATEQ.fill(9.0f);
    BLK1.RATEB.fill(9.0f);
    if (GetParam()) {
        // The driver's own file, as its writer's golden test pins it byte for byte.
        open_input(ZQK, "noDecay5.zqk", read_file(testsupport::data_path("driver/noDecay5.zqk")));
    } else {
        open_input(ZQK, "t.zqk", read_file(testsupport::data_path("model/incon/noDecay5.zqk")));
    }
    INCON();

    const Blkcon& c = BLKCON;
    EXPECT_EQ(c.NPASS, 1);
    EXPECT_EQ(c.NQGL(1), 5);
    // The set list holds constituent numbers with the sign of their PASS value. Constituent 1 has
    // PASS -1 and is therefore listed as -1, while 2 to 5 have PASS 1 and stay positive.
    const int32_t members[5] = {-1, 2, 3, 4, 5};
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(c.IQLST(1, j), members[j - 1]) << j;
    EXPECT_EQ(c.NARB, 5);
    EXPECT_EQ(c.NBEDQ, 0);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c.ITYPQ(k), 1);
        EXPECT_EQ(c.IPASSK(k), k == 1 ? -1 : 1);
        EXPECT_EQ(c.IBEDM(k), 0);
        EXPECT_EQ(c.IBEDQ(k), 0);
        EXPECT_EQ(BLKSAV.CONV(k), 0.001f);
        EXPECT_EQ(c.IARB(k), k);
        EXPECT_EQ(BLKCHR.CNAME(k), "    ARB ");
        EXPECT_EQ(BLKCHR.CUNIT(k), "   MG/L ");
        EXPECT_EQ(c.ARBNAM(k), "con" + std::to_string(k));
        // Slot 1 of ICOUPL is the count of coupled constituents and slots 2 to 7 hold their
        // numbers. Here each constituent is coupled to one other slot, number 1, and the five
        // unused slots must be 0.
        EXPECT_EQ(c.ICOUPL(k, 1), 1);
        EXPECT_EQ(c.ICOUPL(k, 2), 1);
        for (int j = 3; j <= 7; ++j) EXPECT_EQ(c.ICOUPL(k, j), 0);
        EXPECT_EQ(c.NCPL(k), 1);
        EXPECT_EQ(c.THARBS(k), 1.0f);
        EXPECT_EQ(c.THARBB(k), 1.0f);
        EXPECT_EQ(c.THARBC(k, 1), 1.0f);
    }
    // Each of these holds the position of a constituent of one particular type. The file has type
    // 1 alone, so none of them may point at a constituent.
    for (int32_t* p : {&BLKCON.IBOD, &BLKCON.IDO, &BLKCON.ITEMP, &BLKCON.ISAND, &BLKCON.ISSED, &BLKCON.ISALIN})
        EXPECT_EQ(*p, 0);
    EXPECT_EQ(c.ELEVS, 0.0f);
    EXPECT_EQ(c.XLAT, 38.5f);
    EXPECT_EQ(c.XLONG, -122.0f);
    EXPECT_EQ(c.STDMER, -120.0f);
    EXPECT_EQ(BLKTIM.METSW, 1);
    EXPECT_EQ(c.EXTSOL, 0.0f);
    EXPECT_EQ(BLKTIM.HOUR, 7.5f);
    EXPECT_EQ(c.O2C, 2.67f);
    EXPECT_EQ(BLKSND.GRAV, 9.807f);
    EXPECT_EQ(BLKSND.RHOWS, 1000.0f);
    // Covers type 0 up to NMAT, 91 types in all, to show that the 9.0 put in beforehand is gone
    // everywhere. ASSERT ends the test at the first wrong entry instead of reporting thousands of
    // them.
    for (int t = 0; t <= 90; ++t)
        for (int s = 1; s <= 8; ++s)
            for (int k = 1; k <= 20; ++k) {
                ASSERT_EQ(BLK1.RATEQ(k, s, t), 0.0f) << k << " " << s << " " << t;
                ASSERT_EQ(BLK1.RATEB(k, s, t), 0.0f) << k << " " << s << " " << t;
            }
    // CARDID keeps the ID of the last card read, padded to eight characters, so this proves that
    // reading went on to the end marker and did not stop at an earlier line.
    EXPECT_EQ(BLKCHR.CARDID, "ENDDATA ");

    // Only the lines read through the card reader (from line 11 on) are echoed, at 80 columns.
    const std::vector<std::string> file =
        testsupport::crlf_lines(read_file(testsupport::data_path("model/incon/noDecay5.zqk")));
    // Guards the indexing below, which reaches element 31 of the vector.
    ASSERT_GE(file.size(), 32u);
    std::vector<std::string> want;
    // The count starts at 1 as in the file, hence the index line - 1. Adding 80 blanks before
    // cutting to 80 pads a short line and trims a long one in the same step.
    for (std::size_t line = 11; line <= 32; ++line)
        want.push_back((file[line - 1] + std::string(80, ' ')).substr(0, 80));
    EXPECT_EQ(echo(), crlf_text(want));
    EXPECT_EQ(listing(), read_file(testsupport::data_path("model/incon/noDecay5.listing")));
}

// Gives the two runs readable names: false is the copy kept for this test, true the driver's file.
INSTANTIATE_TEST_SUITE_P(Sources, DriverFileTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DriverFile" : "Fixture"; });

// The golden listing covers the output for the many kinds of line; the few values checked directly
// cover what a listing cannot show, such as the units in which rates are stored.
TEST_F(InconTest, EveryLineKindListsAsGolden) {
    BLK1.NQAL = 12;
    BLK1.NMAT = 2;
    open_input(ZQK, "t.zqk", read_file(testsupport::data_path("model/incon/allines.zqk")));
    INCON();
    EXPECT_EQ(BLKCON.ARBNAM(1), " tr1");
    EXPECT_EQ(BLKCON.NPASS, 3);
    EXPECT_EQ(BLKCON.IREAER, 1);
    EXPECT_FLOAT_EQ(BLKCON.EXTSOL, 0.45f);
    // Water rates are given per day and stored per second, so 0.07 on the line becomes 0.07 /
    // 86400. Type 1 keeps 0.05, which shows that type 2's line changed its own entry and not the
    // one it was copied from.
    EXPECT_FLOAT_EQ(BLK1.RATEQ(5, 1, 2), 0.07f / 86400.0f);  // type 2's own NO3 line after the copy
    EXPECT_FLOAT_EQ(BLK1.RATEQ(5, 1, 1), 0.05f / 86400.0f);
    // Bed rates are stored as read, without the division by 86400.
    EXPECT_FLOAT_EQ(BLK1.RATEB(12, 4, 2), 0.03f);
    EXPECT_EQ(listing(), read_file(testsupport::data_path("model/incon/allines.listing")));
}

// ---------------------------------------------------------------------------------------------
// Head lines.

TEST_F(InconTest, HeadVariantsGiveTheSameDefinitions) {
    struct Case {
        const char* name;
        Head head;
    };
    // Constituent 2 is alone in set 1, while constituents 1 and 3 share set 2, the first with a
    // negative sign. The checks in the loop follow from these two lines, so they must be changed
    // together.
    Head plain;
    plain.type = "Type     1   11    5";
    plain.pass = "Pass    -2    1    2";
    Head lower = plain;
    lower.type = "type     1   11    5";
    lower.pass = "pass    -2    1    2";
    lower.bedm = "bedm     0    0    0";
    lower.conv = "conv  .001";
    // Only the first field is given; the fields left blank must count as zeros just like the
    // explicit ones in the lower-case case.
    Head zero_bedm = plain;
    zero_bedm.bedm = "BEDM     0";
    const Case cases[] = {{"no BEDM line", plain}, {"lower-case keywords", lower}, {"BEDM of zeros", zero_bedm}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        BLK1.NQAL = 3;
        // Exactly one ARBCON1A and ARBCON1B pair, because the head has one constituent of type 1
        // and INCON stops when the two counts differ.
        run(head_text(cs.head) +
            crlf_text({card("ARBCON1A", {"abcdname", "0"}), card("ARBCON1B"), "ENDGLOBA", "ENDDATA"}));
        // Frees the unit so that the next case can open its own text on it.
        io::close(ZQK);
        EXPECT_EQ(BLKCON.NPASS, 2);
        EXPECT_EQ(BLKCON.NQGL(1), 1);
        EXPECT_EQ(BLKCON.IQLST(1, 1), 2);
        EXPECT_EQ(BLKCON.NQGL(2), 2);
        EXPECT_EQ(BLKCON.IQLST(2, 1), -1);
        EXPECT_EQ(BLKCON.IQLST(2, 2), 3);
        EXPECT_EQ(BLKCON.NPS, 3);
        EXPECT_EQ(BLKCON.NBEDQ, 0);
        EXPECT_EQ(BLKCON.IARB(1), 1);
        // A position, not a type: type 11 stands in the second field of the TYPE line, and type 5
        // in the third.
        EXPECT_EQ(BLKCON.ITEMP, 2);
        EXPECT_EQ(BLKCON.INH3, 3);
        EXPECT_EQ(BLKCHR.CNAME(2), "   TEMP ");
        EXPECT_EQ(BLKCHR.CUNIT(2), "  DEG C ");
        EXPECT_EQ(BLKCHR.CNAME(3), "    NH3 ");
        // The name field is eight columns wide and "abcdname" fills it; only the last four
        // characters are kept.
        EXPECT_EQ(BLKCON.ARBNAM(1), "name");
        EXPECT_EQ(BLKSAV.CONV(1), 0.001f);
        // The CONV line has a value for the first constituent alone, and a blank field reads as 0.
        EXPECT_EQ(BLKSAV.CONV(2), 0.0f);
    }
}

// Follows the head lines alone into the set lists, the position variables and the bed flags. The
// text has no global or element data, so nothing later can alter the results.
TEST_F(InconTest, SolutionSetsPositionsAndBedFlags) {
    BLK1.NQAL = 6;
    Head h;
    // Two temperatures (the later one holds the position), a type outside the table, PASS 0
    // (never solved) and a gap in the passes.
    h.type = "Type    11    2   11   99   12    3";
    h.pass = "Pass     1    3    0   -3    1    1";
    h.bedm = "Bedm     0    1    0    2    0    0";
    h.conv = "Conv  .001  0.1    1  1.5   .5 .002";
    // Marks the entry of the constituent with type 99. The mark has to survive, while the unit of
    // the same constituent is still expected to read MG/L.
    BLKCHR.CNAME(4) = "  KEPT  ";
    run(head_text(h) + crlf_text({"ENDGLOBA", "ENDDATA"}));
    const Blkcon& c = BLKCON;
    // The number of sets is the largest PASS value without its sign: the values 1, 3, 0, -3, 1, 1
    // give 3.
    EXPECT_EQ(c.NPASS, 3);
    EXPECT_EQ(c.NQGL(1), 3);
    EXPECT_EQ(c.IQLST(1, 1), 1);
    EXPECT_EQ(c.IQLST(1, 2), 5);
    EXPECT_EQ(c.IQLST(1, 3), 6);
    // No constituent has PASS 2. The gap stays as an empty set and the sets are not renumbered, so
    // set 3 keeps its number.
    EXPECT_EQ(c.NQGL(2), 0);
    EXPECT_EQ(c.NQGL(3), 2);
    EXPECT_EQ(c.IQLST(3, 1), 2);
    EXPECT_EQ(c.IQLST(3, 2), -4);
    // Constituent 3 has PASS 0 and appears in no set list, yet it still takes the temperature
    // position from constituent 1, because the type lookup does not depend on the pass.
    EXPECT_EQ(c.ITEMP, 3);
    EXPECT_EQ(c.IBOD, 2);
    EXPECT_EQ(c.ISSED, 5);
    EXPECT_EQ(c.IDO, 6);
    EXPECT_EQ(c.NARB, 0);
    EXPECT_EQ(BLKCHR.CNAME(4), "  KEPT  ");
    EXPECT_EQ(BLKCHR.CUNIT(4), "   MG/L ");
    // Two of the BEDM fields are not zero, those of constituents 2 and 4. IBEDM keeps the value as
    // given, 2 for constituent 4, and IBEDQ is indexed by constituent number, not by order of
    // appearance.
    EXPECT_EQ(c.NBEDQ, 2);
    EXPECT_EQ(c.IBEDQ(2), 1);
    EXPECT_EQ(c.IBEDM(4), 2);
    const float conv[6] = {0.001f, 0.1f, 1.0f, 1.5f, 0.5f, 0.002f};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(BLKSAV.CONV(k), conv[k - 1]) << k;
}

// ---------------------------------------------------------------------------------------------
// Global lines.

TEST_F(InconTest, GlobalLinesImpliedDecimalsAndDefaults) {
    Head h;
    run(head_text(h) + crlf_text({
                           // F8.4: a field without a point keeps four decimals; a point overrides.
                           card("ALGAE2", {"", "12345", "2.5", "0", "1", "22", "333"}),
                           card("NITROGEN", {"", "4.57", "1.14", "0", "1.02", "", "", "", "5"}),
                           card("PHOS", {"", "", "1.5"}),
                           // F8.0 fields (REAER, COLIF): a field without a point is a whole number.
                           card("REAER", {"2", "7"}),
                           card("COLIF", {"0", "3"}),
                           card("DO-BOD", {"", "1.047", "", "", "", ""}),
                           card("DO", {"", "2.5"}),
                           card("ALGAE1", {"", "10", "0.15", ".02", "1.6", "2.0", "", "", "", "9.99"}),
                           "ENDGLOBA",
                           "ENDDATA",
                       }));
    const Blkcon& c = BLKCON;
    EXPECT_FLOAT_EQ(c.XKL, 1.2345f);
    EXPECT_FLOAT_EQ(c.XKN, 2.5f);
    EXPECT_EQ(c.XKP, 0.0f);
    EXPECT_FLOAT_EQ(c.EXTALG(1), 0.0001f);
    EXPECT_FLOAT_EQ(c.EXTALG(2), 0.0022f);
    EXPECT_FLOAT_EQ(c.EXTALG(3), 0.0333f);
    EXPECT_FLOAT_EQ(c.ALPH5, 4.57f);
    EXPECT_FLOAT_EQ(c.ALPH6, 1.14f);
    EXPECT_EQ(c.THNIT(1), 1.0f);  // 0 becomes 1
    EXPECT_FLOAT_EQ(c.THNIT(2), 1.02f);
    // The field is blank on the line. A blank reads as 0 and then gets the same replacement by 1
    // as an explicit 0, since a temperature coefficient of 0 would wipe out the rate it
    // multiplies.
    EXPECT_EQ(c.THNIT(5), 1.0f);
    // The field after the five coefficients has four implied decimals too, so a plain 5 means
    // 0.0005.
    EXPECT_FLOAT_EQ(c.XKNIT, 0.0005f);
    EXPECT_EQ(c.THPHO(1), 1.0f);
    EXPECT_FLOAT_EQ(c.THPHO(2), 1.5f);
    EXPECT_EQ(c.IREAER, 2);
    EXPECT_EQ(c.XKLMIN, 7.0f);
    EXPECT_EQ(c.THCOL(1), 1.0f);
    // Read without implied decimals, so 3 stays 3; under the format of the ALGAE2 line it would
    // have become 0.0003.
    EXPECT_EQ(c.THCOL(2), 3.0f);
    EXPECT_FLOAT_EQ(c.THDOB(1), 1.047f);
    EXPECT_EQ(c.THDOB(2), 1.0f);
    EXPECT_FLOAT_EQ(c.O2C, 2.5f);
    EXPECT_FLOAT_EQ(c.ALPH0, 0.001f);
    EXPECT_FLOAT_EQ(c.ALPHA14(1), 0.15f);
    EXPECT_FLOAT_EQ(c.ALPHA14(2), 0.02f);
    EXPECT_EQ(c.THALG(1), 1.0f);
    // The ID takes 8 columns and each field 8 more, so the tenth field, 9.99, starts at column 81
    // and is not read. The SAND line differs in this and does read columns 81 to 88.
    EXPECT_EQ(c.PREFN, 0.0f);  // its field lies past column 80
}

// Uses both sand lines with SAND2 placed before SAND. The listing is searched for the formula
// chosen by SMODE and for the class count, which ties the stored values to what the user sees.
TEST_F(InconTest, SandLinesGeometricClassesAndFormula) {
    Head h;
    run(head_text(h) + crlf_text({
                           card("SAND2", {"", "0.2", "0.3", "0.5", "2"}),
                           card("SAND", {"", "0.0625", "2.0", "5.", "2.65", "1.0", "0.5", "0.25", "0.02", ".025"}),
                           "ENDGLOBA",
                           "ENDDATA",
                       }));
    const Blksnd& s = BLKSND;
    EXPECT_FLOAT_EQ(s.SNDW3, 0.2f);
    EXPECT_FLOAT_EQ(s.D50S, 0.3f);
    EXPECT_FLOAT_EQ(s.D90S, 0.5f);
    EXPECT_EQ(s.SMODE, 2);
    EXPECT_FLOAT_EQ(s.SGSAND, 2.65f);
    EXPECT_FLOAT_EQ(s.CLERO, 0.25f);
    EXPECT_FLOAT_EQ(s.SNDREL(0), 0.02f);
    EXPECT_FLOAT_EQ(s.VISC, 0.025f);  // columns 81-88, past the card's data
    // Asserted because the size check below walks over five classes. The limits 0.0625 and 2 have
    // a ratio of 32, or 2 to the fifth power, so each of the five intervals spans a factor of 2.
    ASSERT_EQ(s.NSCLS, 5);
    // The pair gives the first and last class that the line created. Five classes make 1 and 5; a
    // line with a single class makes both equal.
    EXPECT_EQ(s.ISANDC(1), 1);
    EXPECT_EQ(s.ISANDC(2), 5);
    // Geometric means of five equal ratio intervals from 1/16 mm to 2 mm: 2^(-4 + (i - 0.5)).
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(s.DSAND(i), std::pow(2.0, -4.0 + (i - 0.5)), 2e-6) << i;
    const std::string lst = listing();
    EXPECT_NE(lst.find("SAND GRAIN SIZES: d35="), std::string::npos);
    EXPECT_NE(lst.find("Using Van Rijn"), std::string::npos);
    EXPECT_NE(lst.find("DIVIDED INTO    5 CLASS INTERVALS"), std::string::npos);
    EXPECT_NE(lst.find("          MANNING COEFFICIENT FOR BED                 0.025"), std::string::npos) << lst;
}

// The counterpart of the longer line above: nine fields end exactly at column 80, so the tenth
// does not exist and must read as 0, while the ninth, in columns 73 to 80, is still read in full.
TEST_F(InconTest, SandLineOfEightyColumnsHasNoManningCoefficient) {
    Head h;
    run(head_text(h) + crlf_text({
                           card("SAND", {"", "0.2", "0.2", "1.", "2.65", "1.0", "0.5", "0.25", "0.02"}),
                           "ENDGLOBA",
                           "ENDDATA",
                       }));
    EXPECT_EQ(BLKSND.VISC, 0.0f);
    EXPECT_FLOAT_EQ(BLKSND.SNDREL(0), 0.02f);
}

// ---------------------------------------------------------------------------------------------
// Element section.

std::string arb_head(int nqal) {
    // Builds a complete head and global section for nqal constituents of type 1, ending with
    // ENDGLOBA so that a test can append its element blocks at once. The caller has to set
    // BLK1.NQAL to the same number.
    Head h;
    h.type = "Type";
    h.pass = "Pass";
    for (int k = 1; k <= nqal; ++k) {
        h.type += "    1";
        h.pass += "    1";
    }
    std::string s = head_text(h);
    // One pair of lines for each constituent, as INCON compares the number of pairs with the
    // number of type 1 constituents. Every pair couples its constituent to number 1.
    for (int n = 1; n <= nqal; ++n)
        s += crlf_text({card("ARBCON1A", {"arb" + std::to_string(n), "1", "1"}), card("ARBCON1B")});
    return s + crlf_text({"ENDGLOBA"});
}

// The order of the blocks decides the result. A type 0 block writes to all types from 0 to NMAT,
// so it overwrites the earlier block of type 5, and the later block of type 7 then changes its own
// type alone.
TEST_F(InconTest, TypeZeroBlockReplacesEarlierBlocksAndLaterBlocksOverrideIt) {
    BLK1.NQAL = 2;
    BLK1.NMAT = 9;
    run(arb_head(2) + crlf_text({
                          "ELEMTYPE       5",
                          card("ARBCON1", {"5", "5", "5"}),
                          "ENDELEM",
                          "ELEMTYPE       0",
                          card("ARBCON1", {"1", "2000", "3"}),
                          card("BARBCON2", {"7", "8", "9"}),
                          card("BEDTHK", {"0.5"}),
                          "ENDELEM",
                          "ELEMTYPE       7",
                          card("ARBCON2", {"4"}),
                          "ENDELEM",
                          "ENDDATA",
                      }));
    // The loop includes type 5, whose earlier values of 5 must be gone, and type 7, which must
    // keep the type 0 values for constituent 1 and differ in constituent 2 only.
    for (int t = 0; t <= 9; ++t) {
        SCOPED_TRACE(t);
        EXPECT_FLOAT_EQ(BLK1.RATEQ(1, 1, t), 1.0f / 86400.0f);
        EXPECT_FLOAT_EQ(BLK1.RATEQ(1, 2, t), 2.0f / 86400.0f);  // benthic source in g: divided by 1000
        EXPECT_FLOAT_EQ(BLK1.RATEQ(1, 3, t), 3.0f / 86400.0f);
        EXPECT_EQ(BLK1.RATEB(2, 3, t), 9.0f);  // bed rates stay per day
        EXPECT_EQ(BLKBED.BEDTHK(t), 0.5f);
        EXPECT_FLOAT_EQ(BLK1.RATEQ(2, 1, t), t == 7 ? 4.0f / 86400.0f : 0.0f);
    }
    // Set by the BEDTHK line. The next test gives BEDDIF without BEDTHK and expects 0.
    EXPECT_EQ(BLKBED.IBEDACT, 1);
    EXPECT_EQ(BLK1.RATEQ(1, 1, 10), 0.0f);  // beyond NMAT
}

// Each element line finds its constituent through the type in the head and not through its order
// in the block: ALGAE goes to constituent 1, NH3 to 2, PO4 to 3, DO to 4, COLIF to 5 and BTEMP to
// 6.
TEST_F(InconTest, ElementLinesStoreByConstituentType) {
    BLK1.NQAL = 6;
    BLK1.NMAT = 3;
    Head h;
    h.type = "Type    10    5    9    3   15   11";
    h.pass = "Pass     1    1    1    1    1    1";
    run(head_text(h) + crlf_text({
                           "ENDGLOBA",
                           "ELEMTYPE       3",
                           card("ALGAE", {"2", "0.1", "0.5", "0.7"}),
                           card("NH3", {"0.1", "50"}),
                           card("PO4", {"20", "0.3"}),
                           card("DO", {"1500"}),
                           card("COLIF", {"1", "2", "3", "4"}),
                           card("BTEMP", {"0.5", "6"}),
                           card("BEDDIF", {"0.001"}),
                           card("ORG-N", {"0.2"}),  // no organic nitrogen: ignored with a message
                           "ENDELEM",
                           "ENDDATA",
                       }));
    const float day = 86400.0f;
    EXPECT_FLOAT_EQ(BLK1.RATEQ(1, 1, 3), 2.0f / day);
    EXPECT_EQ(BLK1.ALGEXT(3), 0.7f);
    // The source is given in milligrams and stored in grams per second: 50 / 1000 = 0.05, then
    // divided by 86400. The sources of PO4 and DO below go through the same two steps, but the
    // algae rate is only divided by 86400.
    EXPECT_FLOAT_EQ(BLK1.RATEQ(2, 2, 3), 0.05f / day);
    EXPECT_FLOAT_EQ(BLK1.RATEQ(3, 1, 3), 0.02f / day);
    EXPECT_FLOAT_EQ(BLK1.RATEQ(4, 1, 3), 1.5f / day);
    EXPECT_FLOAT_EQ(BLK1.RATEQ(5, 1, 3), 1.0f / day);
    EXPECT_EQ(BLK1.T90DARK(3), 2.0f);
    EXPECT_EQ(BLK1.COLLIT(3), 3.0f);
    EXPECT_EQ(BLK1.EXTTYP(3), 4.0f);
    EXPECT_EQ(BLK1.RATEB(6, 2, 3), 6.0f);
    // The bed line must leave the water rate of the same constituent and slot untouched.
    EXPECT_EQ(BLK1.RATEQ(6, 2, 3), 0.0f);
    EXPECT_FLOAT_EQ(BLKBED.BEDDIF(3), 0.001f);
    EXPECT_EQ(BLKBED.IBEDACT, 0);
    EXPECT_EQ(BLK1.RATEQ(1, 1, 2), 0.0f);  // only type 3 was given
    // The same message goes to the console and to the listing with different line ends, so the
    // console check passes the text through to_console first. A line without a matching
    // constituent is reported and reading continues.
    const std::string want =
        "  Cannot match NAME for element type \r\n"
        "  TYPE NO, NAMEC =            3   ORG-N   \r\n";
    EXPECT_NE(console_text().find(to_console(want)), std::string::npos) << console_text();
    const std::string lst = listing();
    EXPECT_NE(lst.find(want), std::string::npos);
    // The listing shows values as read, before the divisions.
    EXPECT_NE(lst.find("BENTHOS SOURCE RATE OF NH3                50.0000   (MG/M2.DAY)"), std::string::npos);
    EXPECT_NE(lst.find("BED DIFFUSION COEF.                     1.000E-03   (M2/SEC)"), std::string::npos);
}

TEST_F(InconTest, BlockEndsAfterHundredLinesAndNmatLimitsTheBlocks) {
    BLK1.NQAL = 1;
    BLK1.NMAT = 1;
    std::vector<std::string> lines;
    // The block has no ENDELEM on purpose. The hundredth data line closes it, and the line after
    // that is taken as the start of a new block; one data line more or less would make the reader
    // stop.
    std::string text = arb_head(1) + crlf_text({"ELEMTYPE       1"});
    for (int i = 1; i <= 100; ++i) text += crlf_text({card("ARBCON1", {std::to_string(i)})});
    // The 101st line must start a block; with NMAT = 1 the second block is the last one read,
    // so no ENDDATA is needed.
    text += crlf_text({"ELEMTYPE       0", card("ARBCON1", {"", "1000"}), "ENDELEM"});
    run(text);
    // The type 1 block left 100 / 86400 here as its last value. The first field of the type 0 line
    // is blank, reads as 0 and replaces it.
    EXPECT_FLOAT_EQ(BLK1.RATEQ(1, 1, 1), 0.0f);  // the type-0 block came later and replaced it
    EXPECT_FLOAT_EQ(BLK1.RATEQ(1, 2, 1), 1.0f / 86400.0f);
    // The last card read is the end of the second block, which shows that no further line was
    // asked for.
    EXPECT_EQ(BLKCHR.CARDID, "ENDELEM ");
}

// ---------------------------------------------------------------------------------------------
// State between model calls.

TEST_F(InconTest, SecondCallReadsItsOwnFileNotAMix) {
    // Both files share one head, so a value left over from the first would land on the same
    // constituents and go unnoticed unless the checks look for it.
    BLK1.NQAL = 2;
    BLK1.NMAT = 4;
    Head h;
    h.type = "Type     1   13";
    h.pass = "Pass     1    1";
    const std::string first = head_text(h) + crlf_text({
                                                 card("ARBCON1A", {"one", "1", "2"}),
                                                 card("ARBCON1B", {"1.1", "1.2", "1.3"}),
                                                 card("NITRO", {"", "1", "1", "1.05"}),
                                                 card("SAND", {"", "0.1", "0.4", "2."}),
                                                 "ENDGLOBA",
                                                 "ELEMTYPE       0",
                                                 card("ARBCON1", {"3"}),
                                                 "ENDELEM",
                                                 "ENDDATA",
                                             });
    run(first);
    io::close(ZQK);
    // The checks after the first file prove that it really did set values; without them the zeros
    // expected later could pass by accident. ASSERT is used because the rest would then mean
    // nothing.
    ASSERT_FLOAT_EQ(BLK1.RATEQ(1, 1, 4), 3.0f / 86400.0f);
    ASSERT_EQ(BLKSND.NSCLS, 2);

    // Contains no element block and no NITRO line, and its ARBCON1B card is blank, so what the
    // first file set through these lines has to fall back to its default.
    const std::string second = head_text(h) + crlf_text({
                                                  card("ARBCON1A", {"two", "0"}),
                                                  card("ARBCON1B"),
                                                  card("SAND", {"", "0.2", "0.2", "0"}),
                                                  "ENDGLOBA",
                                                  "ENDDATA",
                                              });
    run(second);
    for (int t = 0; t <= 4; ++t) EXPECT_EQ(BLK1.RATEQ(1, 1, t), 0.0f) << t;
    EXPECT_EQ(BLKCON.THNIT(1), 1.0f);  // no NITRO line: 1, not the first file's 1.05
    EXPECT_EQ(BLKCON.THARBS(1), 1.0f);
    EXPECT_EQ(BLKCON.THARBC(1, 1), 0.0f);
    EXPECT_EQ(BLKCON.ICOUPL(1, 2), 0);
    // A class count of 0 with equal size limits still makes one class, whose size is the common
    // limit 0.2. Its range is therefore class 1 to class 1.
    EXPECT_EQ(BLKSND.NSCLS, 1);
    EXPECT_EQ(BLKSND.ISANDC(1), 1);
    EXPECT_EQ(BLKSND.ISANDC(2), 1);
    EXPECT_FLOAT_EQ(BLKSND.DSAND(1), 0.2f);
    // The first file made two classes, so the entry of the second one must be cleared and not
    // merely left out of the count.
    EXPECT_EQ(BLKSND.DSAND(2), 0.0f);
}

TEST_F(InconTest, TemperatureCoefficientsWithoutTheirLinesAreOne) {
    // A file without ALGAE1, NITRO, PHOS, DO-BOD and COLIF lines, read after one that gave them
    // all other values: every coefficient is 1, as a blank field on its line makes it.
    BLK1.NQAL = 1;
    BLK1.NMAT = 1;
    Head h;
    h.type = "Type     3";
    h.pass = "Pass     1";
    const std::string given = head_text(h) + crlf_text({
                                                 card("ALGAE1", {"", "", "", "", "", "", "1.1", "1.2", "1.3"}),
                                                 card("NITRO", {"", "", "", "1.1", "1.2", "1.3", "1.4", "1.5"}),
                                                 card("PHOS", {"", "1.1", "1.2", "1.3"}),
                                                 card("DO-BOD", {"", "1.1", "1.2", "1.3", "1.4"}),
                                                 card("COLIF", {"1.1", "1.2"}),
                                                 "ENDGLOBA",
                                                 "ENDDATA",
                                             });
    run(given);
    io::close(ZQK);
    // Spot check that the first file took effect before the second is read on the same unit.
    EXPECT_FLOAT_EQ(BLKCON.THDOB(4), 1.4f);
    run(head_text(h) + crlf_text({"ENDGLOBA", "ENDDATA"}));
    for (long i = 1; i <= 3; ++i) EXPECT_EQ(BLKCON.THALG(i), 1.0f) << i;
    for (long i = 1; i <= 5; ++i) EXPECT_EQ(BLKCON.THNIT(i), 1.0f) << i;
    for (long i = 1; i <= 3; ++i) EXPECT_EQ(BLKCON.THPHO(i), 1.0f) << i;
    for (long i = 1; i <= 4; ++i) EXPECT_EQ(BLKCON.THDOB(i), 1.0f) << i;
    for (long i = 1; i <= 2; ++i) EXPECT_EQ(BLKCON.THCOL(i), 1.0f) << i;
}

// ---------------------------------------------------------------------------------------------
// Failures.

TEST_F(InconTest, FailuresStopWithTheirMessages) {
    Head h;
    // Each of the next heads spoils a single line and leaves the others valid, so the message
    // expected can only come from that line.
    Head no_type = h;
    no_type.type = "Typ      1";
    Head no_pass = h;
    no_pass.pass = "PASSES   1";
    Head no_conv = h;
    no_conv.conv = "Tol   .001";
    Head bad_pass = h;
    // One above the highest set number the tables hold, which is 20.
    bad_pass.pass = "Pass    21";
    const std::string ok_head = head_text(h);
    const std::string end = crlf_text({"ENDGLOBA", "ENDDATA"});
    struct Case {
        const char* name;
        // Assigned to BLK1.NQAL before the run; it has to agree with the number of types in the
        // head.
        int nqal;
        std::string text;
        int status;           // exit status
        // Left empty where only the status and the console are checked; the comparison is then
        // skipped.
        std::string stop;     // stop message
        // An empty string is found in any text, so cases without a console message pass this check
        // without special treatment.
        std::string console;  // a line the console must hold
    };
    const std::string incon_stop = " Subroutine INCON ";
    // Cases built on ok_head have one constituent of type 11 and need no ARBCON lines to get past
    // ENDGLOBA. Cases about the ARBCON1 lines mostly swap in a type 1 head through a small
    // function, so the shared head stays unchanged.
    const Case cases[] = {
        {"no TYPE line", 1, head_text(no_type) + end, 1, incon_stop, " \"TYPE\" line not found in ZQK"},
        {"no PASS line", 1, head_text(no_pass) + end, 1, incon_stop, " \"PASS\" line not found in ZQK"},
        {"no CONV line", 1, head_text(no_conv) + end, 1, incon_stop, " \"CONV\" line not found in ZQK"},
        {"unknown global line", 1, ok_head + crlf_text({"algae1", "ENDGLOBA"}), code_status(7920), "7920",
         "Unrecognized Global Data Line Type\nID   =algae1  \nLINE =" + std::string(72, ' ')},
        {"illegal sand formula", 1, ok_head + crlf_text({card("SAND2", {"", "1", "1", "1", "4"})}), code_status(7921),
         "7921", " Illegal transport formulae option"},
        {"ARBCON1B missing", 1,
         head_text([] {
             Head x;
             x.type = "Type     1";
             return x;
         }()) +
             crlf_text({card("ARBCON1A", {"a", "0"}), card("ARBCON1C")}),
         1, incon_stop, " Expected Global Param line \"ARBCON1B\" in ZQK"},
        {"seventh ARBCON1A", 1,
         ok_head +
             [] {
                 std::string s;
                 // Six pairs are accepted and the seventh triggers the stop. This happens while
                 // the lines are read, before the count is compared at ENDGLOBA.
                 for (int i = 0; i < 7; ++i) s += crlf_text({card("ARBCON1A", {"a", "0"}), card("ARBCON1B")});
                 return s;
             }(),
         1, incon_stop, " Too many Arbitrary Constituents in ZQK"},
        {"no ELEMTYPE line", 1, ok_head + crlf_text({"ENDGLOBA", "ELEMTYP        0"}), code_status(7920), "7920",
         "  Expecting ELEMTYPE line "},
        {"unknown element line", 1, ok_head + crlf_text({"ENDGLOBA", "ELEMTYPE       0", "NH4"}), code_status(7920),
         "7920", "Unrecognized Element Data Line Type"},
        {"lower-case element line", 1, ok_head + crlf_text({"ENDGLOBA", "ELEMTYPE       0", "temp"}), code_status(7920),
         "7920", "Unrecognized Element Data Line Type"},
        {"file ends inside the sediment lines", 1, ok_head + crlf_text({card("CSS1", {"1"})}), 24, "", ""},
        {"ARBCON7", 1, ok_head + crlf_text({"ENDGLOBA", "ELEMTYPE       0", "ARBCON7"}), 1, incon_stop,
         " \"ARBCONx\" value out of range in ZQK"},
        {"BARBCON0", 1, ok_head + crlf_text({"ENDGLOBA", "ELEMTYPE       0", "BARBCON0"}), 1, incon_stop,
         " \"BARBCONx\" value out of range in ZQK"},
        {"PASS value beyond 20 sets", 1, head_text(bad_pass) + end, 1, "",
         " ERROR -- PASS LINE: PASS VALUE OUT OF RANGE:          21"},
        {"element type above 100", 1, ok_head + crlf_text({"ENDGLOBA", "ELEMTYPE     101"}), 1, "",
         " ERROR -- ELEMTYPE LINE: ELEMENT TYPE OUT OF RANGE:         101"},
        {"negative element type", 1, ok_head + crlf_text({"ENDGLOBA", "ELEMTYPE      -1"}), 1, "",
         " ERROR -- ELEMTYPE LINE: ELEMENT TYPE OUT OF RANGE:          -1"},
        {"coupled constituent outside the tables", 1,
         head_text([] {
             Head x;
             x.type = "Type     1";
             return x;
         }()) +
             crlf_text({card("ARBCON1A", {"a", "1", "21"})}),
         1, "", " ERROR -- ARBCON1A LINE: COUPLED CONSTITUENT OUT OF RANGE:          21"},
        {"coupled constituent 0", 1,
         head_text([] {
             Head x;
             x.type = "Type     1";
             return x;
         }()) +
             crlf_text({card("ARBCON1A", {"a", "1", "0"})}),
         1, "", " ERROR -- ARBCON1A LINE: COUPLED CONSTITUENT OUT OF RANGE:           0"},
        {"seven coupled constituents", 1,
         head_text([] {
             Head x;
             // The limit here is on the count and not on the constituent numbers: a constituent
             // has room for six coupled ones, and the line asks for seven.
             x.type = "Type     1";
             return x;
         }()) +
             crlf_text({card("ARBCON1A", {"a", "7", "1", "1", "1", "1", "1", "1"})}),
         1, "", " ERROR -- ARBCON1A LINE: COUPLED CONSTITUENT COUNT OUT OF RANGE:           7"},
        {"negative sand class count", 1, ok_head + crlf_text({card("SAND", {"", "0.1", "0.4", "-5."})}), 1, "",
         " ERROR -- SAND LINE: NUMBER OF SAND CLASSES OUT OF RANGE:"},
        {"sand classes beyond the capacity table", 1, ok_head + crlf_text({card("SAND", {"", "0.1", "0.4", "6."})}), 1,
         "", " ERROR -- SAND LINE: NUMBER OF SAND CLASSES OUT OF RANGE:"},
        {"one class per line beyond the capacity table", 1,
         ok_head +
             [] {
                 std::string s;
                 // The class count is blank and the limits are equal, so each line adds one class.
                 // The sixth line reaches class 6 and is refused by its class number, where the
                 // two cases above are refused by their count.
                 for (int i = 0; i < 6; ++i) s += crlf_text({card("SAND", {"", "0.2", "0.2"})});
                 return s;
             }(),
         1, "", " ERROR -- SAND LINE: SAND CLASS OUT OF RANGE:           6"},
        {"file ends in the global section", 1, ok_head + crlf_text({card("NITRO")}), 24, "", ""},
        {"file ends before the site line", 1, crlf_text({"t", "s", "s", "Type    11", "Pass     1", "Conv  .001"}), 24,
         "", ""},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        BLK1.NQAL = cs.nqal;
        // All cases write to one console buffer, and several share the same message. Without
        // clearing it, a message from an earlier case could satisfy the search.
        console.str("");
        const Outcome s = outcome_of([&] { run(cs.text); });
        // Done before the assertions, since a failed ASSERT leaves the test function at once and
        // would skip the close.
        io::close(ZQK);
        ASSERT_TRUE(s.stopped);
        EXPECT_EQ(s.status, cs.status);
        if (!cs.stop.empty()) {
            EXPECT_EQ(s.message, cs.stop);
        }
        EXPECT_NE(console_text().find(cs.console), std::string::npos) << console_text();
    }
}

// Arbitrary constituents: six are numbered, a seventh of type 1 is carried without a number.
TEST_F(InconTest, SeventhArbitraryConstituentIsNotRecordedAndTheFileReadsOn) {
    // Seven constituents of type 1 but only six pairs of lines. The comparison at ENDGLOBA uses
    // the recorded count, which ends at 6, so the file is accepted; a seventh pair would be
    // refused, as in the failure table.
    BLK1.NQAL = 7;
    Head h;
    h.type = "Type     1    1    1    1    1    1    1";
    h.pass = "Pass     1    1    1    1    1    1    1";
    std::string globals;
    for (int n = 1; n <= 6; ++n)
        globals += crlf_text({card("ARBCON1A", {"arb" + std::to_string(n), "0"}), card("ARBCON1B")});
    run(head_text(h) + globals + crlf_text({"ENDGLOBA", "ENDDATA"}));
    const Blkcon& c = BLKCON;
    EXPECT_EQ(c.NARB, 6);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(c.IARB(n), n) << n;
        EXPECT_EQ(c.ARBNAM(n), "arb" + std::to_string(n)) << n;
    }
    EXPECT_EQ(BLKCHR.CNAME(7), "    ARB ");
    // The constituent without a number still takes part in the solution: set 1 lists all seven.
    EXPECT_EQ(c.NQGL(1), 7);
    EXPECT_EQ(BLKCHR.CARDID, "ENDDATA ");
}

// A coupled slot above the constituent count but inside the tables is read as given.
TEST_F(InconTest, CoupledSlotAboveTheCountIsRead) {
    BLK1.NQAL = 2;
    Head h;
    h.type = "Type     1    2";
    h.pass = "Pass     1    1";
    run(head_text(h) + crlf_text({card("ARBCON1A", {"a", "2", "2", "20"}), card("ARBCON1B", {"1.5", "2.", "3.", "4."}),
                                  "ENDGLOBA", "ENDDATA"}));
    const Blkcon& c = BLKCON;
    // The second field of ARBCON1A is the count and the fields after it are the constituents, so
    // "2", "2", "20" means two couplings, to 2 and to 20. Number 20 is accepted with NQAL at 2
    // because the tables reach that far.
    EXPECT_EQ(c.NCPL(1), 2);
    EXPECT_EQ(c.ICOUPL(1, 1), 2);
    EXPECT_EQ(c.ICOUPL(1, 2), 2);
    EXPECT_EQ(c.ICOUPL(1, 3), 20);
    // The ARBCON1B line has two coefficients first and then one for each coupled constituent, so
    // its fourth field belongs to the second coupling.
    EXPECT_EQ(c.THARBC(1, 2), 4.0f);
    EXPECT_NE(listing().find("BY NUMBER COUPLED CONSTITUENTS ARE"), std::string::npos);
    // Six columns are printed whatever the count, with zeros in the slots not used.
    EXPECT_NE(listing().find("    2   20    0    0    0    0"), std::string::npos) << listing();
}

// Two constituents of type 1 are declared and one pair of lines is given. The text ends at
// ENDGLOBA, so the stop has to come there and not from a later line.
TEST_F(InconTest, ArbitraryCountMismatchReportsBothCounts) {
    BLK1.NQAL = 2;
    Head h;
    h.type = "Type     1    1";
    h.pass = "Pass     1    1";
    const Outcome s = run_stop(head_text(h) + crlf_text({card("ARBCON1A", {"a", "0"}), card("ARBCON1B"), "ENDGLOBA"}));
    ASSERT_TRUE(s.stopped);
    EXPECT_EQ(s.message, "7922");
    const std::string want = " Expecting  =           2 Arbitrary Constituents\r\n Got        =           1\r\n";
    EXPECT_NE(console_text().find(to_console(want)), std::string::npos) << console_text();
    EXPECT_NE(listing().find(want), std::string::npos);
}

}  // namespace

namespace {

// Derives from the base fixture directly, because CARDINT gets its card as arguments and needs
// neither an open unit nor the constituent set-up of InconTest.
class CardintTest : public input2test::Input2Test {};

TEST_F(CardintTest, NumberAfterAPositionOfTheId) {
    // The third argument is the number of letters before the digit, 6 for ARBCON and 7 for
    // BARBCON, and the last one is the highest value allowed.
    EXPECT_EQ(model::CARDINT("ARBCON3 ", "data", 6, 6), 3);
    EXPECT_EQ(model::CARDINT("BARBCON5", "data", 7, 6), 5);
    struct Case {
        const char* id;
        const char* message;
    };
    // 7 lies just above the limit of 6. A digit 0 and a blank both evaluate to 0 and so share one
    // message.
    const Case cases[] = {{"ARBCON7 ", "  value out of range in ZQK"},
                          {"ARBCON0 ", "  JCT = 0 in ZQK"},
                          {"ARBCON  ", "  JCT = 0 in ZQK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Needed for each case because the console is compared as a whole below, not searched.
        console.str("");
        const input2test::Outcome s = outcome_of([&] { model::CARDINT(c.id, "the line", 6, 6); });
        ASSERT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        EXPECT_EQ(s.message, " Subroutine INCON ");
        // The card is shown first, its ID directly followed by its data, and the reason comes on
        // the next line, so a user can find the faulty card in the file.
        EXPECT_EQ(console_text(), std::string("\n ") + c.id + "the line\n" + c.message + "\n");
    }
}

}  // namespace
