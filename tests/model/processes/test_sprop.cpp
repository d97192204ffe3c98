// The sediment-property lines of the constituent file: what is stored and derived, the
// listing of both settling laws, the WAVED lines and where the file is left, the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/processes/sediment_fixture.hpp"
#include "model/processes/sprop.hpp"

namespace {

using namespace model;
using namespace sedtest;

// Unit number that ties the helpers together: run() opens the written file on it and passes it to
// SPROP through BLKTIM.IUZQK, and next_line() goes on reading from it to show where SPROP stopped.
constexpr int ZQK = 30;

// Each test builds the property lines as text, runs SPROP on them through a real file and then
// checks the global BLKSED, the listing and the console. Since the results are global, tests that
// call run() in a loop reset the properties before each case.
class SpropTest : public SedimentTest {
protected:
    /// Writes the lines followed by "ENDGLOBA" and runs SPROP on them.
    Stopped run(const std::vector<std::string>& lines) {
        // The added ENDGLOBA gives SPROP a line to find after the last layer or WAVED line, so its
        // look ahead does not meet the end of the file.
        std::vector<std::string> all = lines;
        all.push_back("ENDGLOBA");
        testsupport::write_file(dir.path() / "sed.zqk", crlf(all));
        io::open(ZQK, "sed.zqk", io::Status::Old);
        // SPROP takes no arguments, so the unit has to be in the common block before the call.
        BLKTIM.IUZQK = ZQK;
        return catch_stop([] { SPROP(); });
    }
    /// The next line the constituent reader would read.
    std::string next_line() {
        // Call this only after run(), which opens the unit. Each call moves the file on by one
        // line, and reading past the end fails the test.
        std::string l;
        EXPECT_TRUE(io::read_line(ZQK, l));
        return l;
    }
};

// Tests pick these lines by position: 0 is CSS2, 1 is CSS3, and 2 to 4 are the lines of layers 2,
// 1 and 3. The first field of CSS3 has to agree with the number of CSSL lines. With the layers out
// of order, storing by reading order would put 0.4 instead of 0.2 into TAUL(1).
const std::vector<std::string> BED_LINES = {
    line("CSS2", {"0.", ".002"}),
    line("CSS3", {"3", ".08", "1000.", "1100.", ".001", "2650.", ".00005", ".000001"}),
    line("CSSL", {"2", ".4", "1200."}),
    line("CSSL", {"1", ".2", "1100."}),
    line("CSSL", {"3", ".6", "1300."}),
};

// Puts the lines in the order SPROP reads them: the settling law, the bed lines, then whatever
// follows the layers, such as WAVED lines.
std::vector<std::string> with_law(const std::string& css1, const std::vector<std::string>& after = {}) {
    std::vector<std::string> l = {css1};
    l.insert(l.end(), BED_LINES.begin(), BED_LINES.end());
    l.insert(l.end(), after.begin(), after.end());
    return l;
}

TEST_F(SpropTest, Law1WithoutWaveLinesStoresDerivesAndLeavesTheNextLine) {
    const Stopped s = run(with_law(line("CSS1", {"1", ".0002"})));
    ASSERT_FALSE(s.stopped) << console.str();
    const Blksed& p = BLKSED;
    EXPECT_EQ(p.IWSOPT, 1);
    EXPECT_FLOAT_EQ(p.WSCON, 0.0002f);
    EXPECT_FLOAT_EQ(p.VKARM, 0.4f);  // 0 read
    EXPECT_FLOAT_EQ(p.ZROUGH, 0.002f);
    EXPECT_EQ(p.NLAYT, 3);
    // Layer lines 2, 1, 3 fill their own slots.
    EXPECT_FLOAT_EQ(p.TAUL(1), 0.2f);
    EXPECT_FLOAT_EQ(p.TAUL(2), 0.4f);
    EXPECT_FLOAT_EQ(p.RHOL(2), 1200.0f);
    // Dry weight of the top layer: (1100 - 1000) * 0.001 * 2650 / 1650 kg/m2.
    EXPECT_NEAR(p.DWTOP, 100.0 * 0.001 * 2650.0 / 1650.0, 1e-7);
    // Equal dry mass makes denser layers thinner. Layer 1 has a dry density of 100 * 2650 / 1650 =
    // 160.6 kg/m3 and is 0.001 m thick; layer 2 has 321.2 and 0.0005 m; layer 3 has 481.8 and
    // 0.00033 m.
    for (int L = 1; L <= 3; ++L) {
        const double dry = (p.RHOL(L) - 1000.0) * 2650.0 / 1650.0;
        EXPECT_NEAR(p.DRYL(L), dry, 1e-3) << L;
        // Every layer holds the dry mass of the top layer.
        EXPECT_NEAR(p.DRYL(L) * p.THKL(L), p.DWTOP, 1e-6 * p.DWTOP) << L;
    }
    // The line after the layers was read once and stepped back over.
    EXPECT_EQ(BLKCHR.CARDID, "ENDGLOBA");
    EXPECT_EQ(next_line(), "ENDGLOBA");
    const std::string golden = testsupport::read_file(testsupport::data_path("model/sediment/sprop_law1.out"));
    EXPECT_EQ(listing(), golden);
}

TEST_F(SpropTest, Law2ListsTheConcentrationRangesAndTheWaveData) {
    // W1 = 1e-4 below 50 g/m3, K C^1.5 up to 400 g/m3: K = 1e-4 / 50^1.5, W2 = K 400^1.5 = 8^1.5 W1.
    const Stopped s = run(with_law(
        line("CSS1", {"2", "0.", "50.", ".0001", "400.", "1.5"}),
        {line("WAVED", {"1", "10.", "2500.", ".025"}), line("WAVED", {"7", "4.5", "800.", ".015"}), line("NEXT")}));
    ASSERT_FALSE(s.stopped) << console.str();
    const Blksed& p = BLKSED;
    // In numbers, K = 1e-4 / 353.55 = 2.83e-7 and W2 = 22.627 * 1e-4 = 2.26e-3. W2 is checked
    // against the closed form and then against the stored K, so the law meets its upper plateau
    // without a jump.
    EXPECT_NEAR(p.WSK, 1e-4 / std::pow(50.0, 1.5), 1e-11);
    EXPECT_NEAR(p.WSW2, 1e-4 * std::pow(8.0, 1.5), 1e-9);
    EXPECT_NEAR(p.WSW2, p.WSK * std::pow(p.WSC2, p.WSEXP), 1e-9);
    // The first field of a WAVED line is the material number and picks the slot, so material 7 is
    // filled although 2 to 6 have no line.
    EXPECT_FLOAT_EQ(p.WINDM(7), 4.5f);
    EXPECT_FLOAT_EQ(p.FETCHM(1), 2500.0f);
    EXPECT_FLOAT_EQ(p.MANNM(7), 0.015f);
    // NEXT ends the WAVED lines but is not used up. It comes back padded with blanks to eight
    // characters.
    EXPECT_EQ(next_line(), "NEXT    ");
    const std::string golden = testsupport::read_file(testsupport::data_path("model/sediment/sprop_law2.out"));
    EXPECT_EQ(listing(), golden);
}

TEST_F(SpropTest, LinesOutsideTheTablesStop) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // The layer-count stop has code 8110, compared as its remainder by 256: 8110 - 31 * 256 =
        // 174.
        int status;
        // Searched for within the console output, so the start of a message is enough. It is not
        // looked at in the case with status 24.
        std::string console;
    };
    // Swaps in another CSS3 line and another first layer line, and keeps the rest of the bed valid
    // so that one bad value is behind each stop.
    auto bed = [](const std::string& line3, const std::string& layer1) {
        return std::vector<std::string>{
            line("CSS1", {"1", ".0002"}), BED_LINES[0], line3, layer1, BED_LINES[3], BED_LINES[4]};
    };
    const std::string css3 = "CSS3";
    // The density limits follow from the dry-weight formula. A layer of 1000 kg/m3 would have a
    // dry density of 0, which leaves no finite thickness for the common dry mass, and a mineral of
    // 1000 kg/m3 makes the divisor 2650 - 1000 become 0.
    const Case cases[] = {
        {"eight layers", bed(line(css3, {"8", ".08", "1000.", "1100.", ".001", "2650."}), BED_LINES[2]), 8110 % 256,
         "STOP in SPROP - Too many cohesive sediment layers"},
        {"no layer", bed(line(css3, {"0", ".08", "1000.", "1100.", ".001", "2650."}), BED_LINES[2]), 1,
         " ERROR -- SEDIMENT LINE 3: NUMBER OF LAYERS OUT OF RANGE:           0\n STOP in SPROP"},
        {"layer number 8", bed(BED_LINES[1], line("CSSL", {"8", ".4", "1200."})), 1,
         " ERROR -- SEDIMENT LAYER LINE: LAYER NUMBER OUT OF RANGE:           8\n STOP in SPROP"},
        {"layer as light as water", bed(BED_LINES[1], line("CSSL", {"2", ".4", "1000."})), 1,
         " ERROR -- SEDIMENT LAYER LINE: BULK DENSITY OUT OF RANGE:   1000.000    \n STOP in SPROP"},
        {"top layer lighter than water", bed(line(css3, {"3", ".08", "1000.", "990.", ".001", "2650."}), BED_LINES[2]),
         1, " ERROR -- SEDIMENT LINE 3: BULK DENSITY OUT OF RANGE:   990.0000    \n STOP in SPROP"},
        {"mineral as light as water", bed(line(css3, {"3", ".08", "1000.", "1100.", ".001", "1000."}), BED_LINES[2]), 1,
         " ERROR -- SEDIMENT LINE 3: DENSITY OF SEDIMENT MINERAL OUT OF RANGE:\n    1000.000    \n STOP in SPROP"},
        {"bottom layer without a critical shear",
         {line("CSS1", {"1", ".0002"}), BED_LINES[0], BED_LINES[1], BED_LINES[2], BED_LINES[3],
          line("CSSL", {"3", "0.", "1300."})},
         1,
         " ERROR -- SEDIMENT LAYER LINE: CRITICAL SHEAR OF THE BOTTOM LAYER OUT OF RANGE:"},
        {"settling law 3", with_law(line("CSS1", {"3", ".0002"})), 1,
         " ERROR -- CSS1 LINE: SETTLING LAW OUT OF RANGE:           3\n STOP in SPROP"},
        {"WAVED material 0", with_law(line("CSS1", {"1", ".0002"}), {line("WAVED", {"0", "10.", "100.", ".02"})}), 1,
         " ERROR -- WAVED LINE: MATERIAL NUMBER OUT OF RANGE:           0\n STOP in SPROP"},
        {"WAVED material beyond the table", with_law(line("CSS1", {"1", ".0002"}), {line("WAVED", {"45001", "1."})}), 1,
         " ERROR -- WAVED LINE: MATERIAL NUMBER OUT OF RANGE:       45001\n STOP in SPROP"},
        {"file ends in the layer lines", {line("CSS1", {"1", ".0002"}), BED_LINES[0], BED_LINES[1]}, 24, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The console is emptied for each case so that a message from an earlier one cannot
        // satisfy the search. The listing is left to grow and is searched after the loop.
        console.str("");
        reset_sediment_properties();
        std::vector<std::string> lines = c.lines;
        // The file ends right after the layer lines in the last case.
        if (c.status == 24) {
            // run() cannot be used here because its ENDGLOBA would give the layer reader one more
            // line instead of the end of the file.
            testsupport::write_file(dir.path() / "sed.zqk", crlf(lines));
            io::open(ZQK, "sed.zqk", io::Status::Old);
            BLKTIM.IUZQK = ZQK;
            const Stopped s = catch_stop([] { SPROP(); });
            EXPECT_EQ(s.status, 24);
            continue;
        }
        const Stopped s = run(lines);
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, c.status);
        EXPECT_NE(console.str().find(c.console), std::string::npos) << console.str();
    }
    // This text comes from the eight-layer case, the first in the table.
    const std::string lst = listing();
    EXPECT_NE(lst.find("\r\n Too many cohesive sediment layers, NLAYT =  8\r\n\r\n Increase dimension MLAYER \r\n"),
              std::string::npos);
}

// Law 2 runs wherever K = W1 / C1^n and W2 = K C2^n are finite numbers, a lower concentration
// of 0 among them (n = 0: K = W1; n < 0: K = 0), and stops, naming the concentration and the
// exponent, wherever one is not.
TEST_F(SpropTest, Law2RunsExactlyWhereItsCoefficientsAreFinite) {
    struct Case {
        const char* name;
        std::vector<std::string> css1;  // C1, W1, C2, n
        float K, W2;                    // when it runs
        // An empty text marks a case that must run; K and W2 are compared only then.
        std::string error;              // when it stops
    };
    // K is tested before W2. With C1 = 0 and n = 1.5 both are infinite, yet the message expected
    // is the one about C1.
    const std::string K_STOP = " ERROR -- CSS1 LINE: CONCENTRATION C1 OUT OF RANGE: C1 = ";
    const std::string W2_STOP = " ERROR -- CSS1 LINE: CONCENTRATION C2 OUT OF RANGE: C2 = ";
    // A negative C1 is accepted with a whole exponent: K = 1e-4 / (-10)^2 = 1e-6 and W2 = 1e-6 *
    // 400^2 = 0.16. In the last case K is a valid 0, as 0^-1 is infinite, and only W2 = 0 *
    // infinity fails.
    const Case cases[] = {
        {"C1 = 0, n = 0: K = W1 and W2 = W1", {"0.", ".0001", "400.", "0."}, 1e-4f, 1e-4f, ""},
        {"C1 = 0, n < 0: K = 0 and W2 = 0", {"0.", ".0001", "400.", "-1.5"}, 0.0f, 0.0f, ""},
        {"C1 < 0, n whole: K = W1 / C1^2", {"-10.", ".0001", "400.", "2."}, 1e-6f, 0.16f, ""},
        {"C1 = 0, n > 0: K infinite",
         {"0.", ".0001", "400.", "1.5"},
         0,
         0,
         K_STOP + "0 WITH EXPONENT N = 1.5 GIVES NO FINITE K = W1 / C1**N"},
        {"C1 = 0, W1 = 0, n > 0: K = 0 / 0",
         {"0.", "0.", "400.", "1.5"},
         0,
         0,
         K_STOP + "0 WITH EXPONENT N = 1.5 GIVES NO FINITE K = W1 / C1**N"},
        {"C1 < 0, n fractional: no power",
         {"-10.", ".0001", "400.", ".5"},
         0,
         0,
         K_STOP + "-10 WITH EXPONENT N = 0.5 GIVES NO FINITE K = W1 / C1**N"},
        {"C2 = 0, n < 0: W2 = 0 x infinity",
         {"0.", ".0001", "0.", "-1."},
         0,
         0,
         W2_STOP + "0 WITH EXPONENT N = -1 GIVES NO FINITE W2 = K * C2**N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.str("");
        reset_sediment_properties();
        // The 2 selects the law and the 0. fills the field of law 1's constant velocity, so that
        // C1, W1, C2 and n land in the fields after it.
        std::vector<std::string> fields = {"2", "0."};
        fields.insert(fields.end(), c.css1.begin(), c.css1.end());
        const Stopped s = run(with_law(line("CSS1", fields)));
        if (c.error.empty()) {
            ASSERT_FALSE(s.stopped) << console.str();
            EXPECT_FLOAT_EQ(BLKSED.WSK, c.K);
            EXPECT_FLOAT_EQ(BLKSED.WSW2, c.W2);
            continue;
        }
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        // The whole console is compared here, so a second message would fail the case too.
        EXPECT_EQ(console.str(), c.error + "\n STOP in SPROP\n");
    }
}

TEST_F(SpropTest, ViscosityFollowsTheTemperatureOrIsThatOf20Degrees) {
    BLK1.NP = 3;
    BLKCON.ITEMP = 0;
    VISCOS();
    for (int n = 1; n <= 3; ++n) EXPECT_FLOAT_EQ(BLKSND.VISCN(n), 1.0110892e-6f);
    // The formula at 20 degrees gives the same value; at 0 and 30 degrees the tabled
    // viscosities of water, 1.787e-6 and 0.801e-6 m2/s.
    BLKCON.ITEMP = 2;
    // ITEMP = 2 makes constituent 2 the temperature, hence the first index of CONC below.
    const float T[3] = {20.0f, 0.0f, 30.0f};
    for (int n = 1; n <= 3; ++n) BLKNOD.CONC(2, n) = T[n - 1];
    VISCOS();
    EXPECT_NEAR(BLKSND.VISCN(1), 1.0110892e-6f, 2e-12);
    EXPECT_NEAR(BLKSND.VISCN(2), 1.787e-6, 0.01e-6);
    EXPECT_NEAR(BLKSND.VISCN(3), 0.801e-6, 0.01e-6);
    // ITEMP is global, so it is set back to 0, the setting without a temperature constituent.
    BLKCON.ITEMP = 0;
}

}  // namespace
