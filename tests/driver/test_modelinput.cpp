// The two files the driver writes before each model run, checked column by column.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "driver/modelinput.hpp"
#include "driver_fixtures.hpp"
#include "io/channels.hpp"
#include "test_support.hpp"

namespace {

using testsupport::crlf_lines;

// Runs the driver's two writers in a scratch folder and checks the bytes they leave there. A
// control file is built in two steps: BLDCTL fills the card images, then write_control_file writes
// w0.txt for one run and one node list, and the helpers read it back as lines. Run r marks
// stations 5(r-1)+1 to 5r, so run 2 covers stations 6 to 10, and a station's place in that group
// is the number of its value field.
struct ModelInputFiles : ::testing::Test {
    testsupport::ScratchDir dir{"modelinput"};
    // The files are written and read back under bare names, so the test has to be inside the
    // scratch folder first.
    void SetUp() override { dir.enter(); }
    // Runs before the scratch folder member is destroyed, so no channel still holds a file in it.
    void TearDown() override { io::close_all(); }

    std::vector<std::string> control_file(int run, const std::vector<int32_t>& nodes) {
        driver::CardImages cards;
        driver::BLDCTL(cards, "grid.bin");
        driver::write_control_file(cards, run, nodes);
        return crlf_lines(testsupport::read_file("w0.txt"));
    }
    // Boundary cards: the lines between the 83 fixed images and ENDSTEP.
    std::vector<std::string> boundary_cards(int run, const std::vector<int32_t>& nodes) {
        auto lines = control_file(run, nodes);
        EXPECT_GE(lines.size(), 85u);
        EXPECT_EQ(lines[lines.size() - 2], "ENDSTEP");
        EXPECT_EQ(lines.back(), "ENDDATA");
        // With one station the file has 86 lines: 83 images, one card, ENDSTEP and ENDDATA.
        // Dropping 83 in front and 2 behind leaves the card.
        return {lines.begin() + 83, lines.end() - 2};
    }
};

// The grid file name as the driver holds it: 60 characters, blank-padded.
std::string driver_grid_name() { return "grid.bin" + std::string(52, ' '); }

// Value field k (1..8) of a boundary card.
std::string field(const std::string& card, int k) { return card.substr(16 + 8 * (k - 1), 8); }

}  // namespace

// Golden files typed from the files' published content: every byte, trailing blanks and CR LF.
TEST_F(ModelInputFiles, BothFilesMatchTheirGoldenBytes) {
    driver::WRTZQKFIL();
    EXPECT_EQ(testsupport::read_file("noDecay5.zqk"),
              testsupport::read_file(testsupport::data_path("driver/noDecay5.zqk")));
    // Run 2 of 12 stations: station 1 before the group and stations 7 and 9 of the group at
    // node 7, station 11 after the group at station 8's node (no card), station 12 at node 123.
    driver::CardImages cards;
    // The name goes in here with its blank padding, while control_file passes it bare; the golden
    // file covers the padded form.
    driver::BLDCTL(cards, driver_grid_name());
    driver::write_control_file(cards, 2, std::vector<int32_t>{7, 2, 3, 4, 5, 6, 7, 8, 7, 10, 8, 123});
    EXPECT_EQ(testsupport::read_file("w0.txt"), testsupport::read_file(testsupport::data_path("driver/w0.txt")));
}

TEST_F(ModelInputFiles, ConstituentFileHasItsThirtyTwoLinesAtTheirOwnLengths) {
    driver::WRTZQKFIL();
    auto lines = crlf_lines(testsupport::read_file("noDecay5.zqk"));
    ASSERT_EQ(lines.size(), 32u);
    struct Case {
        int line;
        std::size_t length;
        std::string head;
    };
    const Case cases[] = {
        {1, 37, "Turbidity with element variable decay"},
        {2, 17, "CONSTITUENT LIST "},
        {4, 49, "Type     1"},
        {6, 75, "Bedm"},
        {10, 83, "SYSTEM      000.    38.5"},
        {17, 80, "ARBCON1A    con4"},
        {20, 80, "ARBCON1B      1."},
        {21, 8, "ENDGLOBA"},
        {22, 1, " "},
        {25, 17, "ELEMTYPE       0 "},
        {26, 81, "ARBCON1        0"},
        {30, 81, "ARBCON5        0"},
        {31, 7, "ENDELEM"},
        {32, 7, "ENDDATA"},
    };
    for (const Case& c : cases) {
        const std::string& l = lines[std::size_t(c.line - 1)];
        EXPECT_EQ(l.size(), c.length) << "line " << c.line;
        EXPECT_EQ(l.substr(0, c.head.size()), c.head) << "line " << c.line;
    }
}

TEST_F(ModelInputFiles, FixedImagesAreEightyColumnsAndTheSameInEveryRun) {
    // Seven stations make the two runs differ in their boundary cards (stations 1 to 5 against 6
    // and 7), so equal images show that the run number does not reach the fixed part.
    const std::vector<int32_t> nodes = {10, 20, 30, 40, 50, 60, 70};
    auto run1 = control_file(1, nodes);
    auto run2 = control_file(2, nodes);
    for (int i = 0; i < 83; ++i) {
        ASSERT_EQ(run1[std::size_t(i)].size(), 80u) << "image " << i + 1;
        EXPECT_EQ(run1[std::size_t(i)], run2[std::size_t(i)]) << "image " << i + 1;
    }
    // Index 2 is image 3. The bare eight-character name still gives a full card: 8 + 8 + 64 = 80
    // columns.
    EXPECT_EQ(run1[2], "INBNGEO grid.bin" + std::string(64, ' '));
    EXPECT_EQ(run1[3].substr(0, 14), "OUTBNRESw0.brs");
    EXPECT_EQ(run1[5], std::string(80, ' '));
    EXPECT_EQ(run1[78].substr(0, 7), "ENDGEO ");
    EXPECT_EQ(run1[82].substr(0, 17), "DT           .00 ");
}

TEST_F(ModelInputFiles, DiffusionCardsCarryTypeAndFactorsInTheirColumns) {
    auto lines = control_file(1, {5});
    struct Case {
        int image;
        std::string text;
    };
    // Each text is 56 columns, a 16-column head with the type right-justified and five factors of
    // 8 columns; the comparison adds the 24 blanks up to column 80.
    const Case cases[] = {
        {22, "DF             1  200.00     .05      .1    1.00   1.000"},
        {31, "DF            44   75.00     .05      .1    1.00   1.000"},
        {42, "DF            13 1200.00     .10      .1    1.00   1.000"},
        {53, "DF            44  200.00     .10      .1    1.00   1.000"},
        {78, "DF            90  200.00     .10      .1    1.00   1.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines[std::size_t(c.image - 1)], c.text + std::string(80 - c.text.size(), ' '))
            << "image " << c.image;
    for (int image = 22; image <= 78; ++image) EXPECT_EQ(lines[std::size_t(image - 1)].substr(0, 2), "DF");
}

TEST_F(ModelInputFiles, BoundaryCardNegatesTheNodeRightJustified) {
    auto cards = boundary_cards(1, {123});
    ASSERT_EQ(cards.size(), 1u);
    // The node takes columns 9 to 16 with its sign, so 123 becomes four blanks and -123.
    EXPECT_EQ(cards[0].substr(0, 16), "BN          -123");
    EXPECT_EQ(field(cards[0], 1), "    1.00");
    for (int k = 2; k <= 8; ++k) EXPECT_EQ(field(cards[0], k), "    0.00");
    EXPECT_EQ(cards[0].size(), 80u);
}

// Run 3 would cover stations 11 to 15, but only 11 and 12 exist. The ten stations before the group
// still get cards, with zeros in every field.
TEST_F(ModelInputFiles, LastIncompleteGroupHoldsItsOwnTracersOnly) {
    std::vector<int32_t> nodes;
    for (int s = 1; s <= 12; ++s) nodes.push_back(100 + s);
    auto cards = boundary_cards(3, nodes);
    ASSERT_EQ(cards.size(), 12u);
    for (int s = 1; s <= 10; ++s)
        for (int k = 1; k <= 8; ++k) EXPECT_EQ(field(cards[std::size_t(s - 1)], k), "    0.00");
    // Station 11 is the first of its group (11 - 10 = 1) and station 12 the second, so each has
    // its 1.00 in a different field.
    EXPECT_EQ(field(cards[10], 1), "    1.00");
    EXPECT_EQ(field(cards[10], 2), "    0.00");
    EXPECT_EQ(field(cards[11], 1), "    0.00");
    EXPECT_EQ(field(cards[11], 2), "    1.00");
}

TEST_F(ModelInputFiles, SharedNodesInAndAroundTheGroup) {
    // Stations 2 and 4 of run 2 (stations 7 and 9) share node 7; station 1 of run 1 and the
    // later station 11 sit at node 7 too.
    const std::vector<int32_t> nodes = {7, 2, 3, 4, 5, 6, 7, 8, 7, 10, 7, 12};
    auto cards = boundary_cards(2, nodes);
    // Station 11 is after the group at a group node: no card. The others all get one.
    ASSERT_EQ(cards.size(), 11u);
    // Station 1 is before the group, so its card stays and holds zeros although its node is also a
    // group node.
    EXPECT_EQ(cards[0].substr(8, 8), "      -7");
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(field(cards[0], k), "    0.00");
    // Stations 7 and 9 are places 2 and 4 of run 2 (7 - 5 and 9 - 5). As they share a node, both
    // cards carry both tracers and so agree on the values at node 7.
    for (int s : {7, 9}) {
        const std::string& c = cards[std::size_t(s - 1)];
        EXPECT_EQ(field(c, 2), "    1.00") << "station " << s;
        EXPECT_EQ(field(c, 4), "    1.00") << "station " << s;
        EXPECT_EQ(field(c, 1), "    0.00") << "station " << s;
        EXPECT_EQ(field(c, 3), "    0.00") << "station " << s;
    }
    // Station 11 has no card, so station 12 moves up from index 11 to index 10.
    EXPECT_EQ(cards[10].substr(8, 8), "     -12");
}

TEST(SetBnc, WritesOnlyValueFieldsOneToFive) {
    std::string card(80, '.');
    // Numbers just below and just above the range must leave the card untouched.
    driver::SETBNC(card, 0);
    driver::SETBNC(card, 6);
    EXPECT_EQ(card, std::string(80, '.'));
    driver::SETBNC(card, 5);
    // Field 5 starts at offset 16 + 8 * 4 = 48. Only its last four characters are written; the
    // four before them keep what the card held.
    EXPECT_EQ(card.substr(52, 4), "1.00");
    EXPECT_EQ(card.substr(48, 4), "....");
}
