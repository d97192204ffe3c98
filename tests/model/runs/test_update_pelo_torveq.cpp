// The PELO data set: the card rules of its reader, its stops, the inflows and loads it adds at
// every step (conservation of the inflow and of the load), and one reading per model run.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/common/reset.hpp"
#include "model/control/boundary_fixture.hpp"
#include "model/control/read_pelo_torveq.hpp"
#include "model/control/update_pelo_torveq.hpp"
#include "model/runs/run_fixture.hpp"

namespace {

using namespace model;
using namespace boundarytest;

constexpr int PELO = 121;

class Pelo : public BoundaryTest {
protected:
    void SetUp() override {
        BoundaryTest::SetUp();
        two_triangles();  // element volumes AREA2 6 and 9
        BLK1.NQAL = 2;
        BLKTIM.QPELO.fill(-7.0f);
        reset_pelo_input();
    }
    void TearDown() override {
        io::close(PELO);
        BoundaryTest::TearDown();
    }
    void data_set(const std::vector<std::string>& lines, const std::string& name = "pelo.dat") {
        testsupport::write_file(dir.path() / name, testsupport::crlf_text(lines));
        io::open(PELO, name, io::Status::Old);
        BLKTIM.IPELO = PELO;
    }
};

// Ids are upper-cased first; comments and cards with a blank id are passed over; the cards end
// at "ENDDAT", at any other id or at the end of the file; a later card for an element wins;
// constituents past the fifth lie beyond column 80 and read as 0.
TEST_F(Pelo, CardRules) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        float q1, c1, q2, c2;  // QPELO(1, 0..1) and QPELO(2, 0..1) after the reading
        int rows;              // inflow cards listed
    };
    const std::string dl1 = card("DL", {"1", "0", "2", "0.5", "30."});
    const std::string dl2 = card("dl", {"2", "3", "2", "0.25", "12."});
    const std::vector<Case> cases = {
        {"lower-case id", {dl1, dl2}, 0.5f, 30.0f, 0.25f, 12.0f, 2},
        {"comments and blank ids",
         {"comment", dl1, "COM", card("", {"2", "0", "2", "9.", "9."}), dl2},
         0.5f,
         30.0f,
         0.25f,
         12.0f,
         2},
        {"end of the data", {dl1, "enddata", dl2}, 0.5f, 30.0f, 0.0f, -7.0f, 1},
        {"other id ends the data", {dl1, card("DLQ", {"2"}), dl2}, 0.5f, 30.0f, 0.0f, -7.0f, 1},
        {"an id of more than DL", {card("DLL", {"1", "0", "2", "0.5", "30."}), dl2}, 0.0f, -7.0f, 0.0f, -7.0f, 0},
        {"repeated element", {dl1, card("DL", {"1", "0", "2", "2.0", "4."})}, 2.0f, 4.0f, 0.0f, -7.0f, 2},
        {"only comments", {"com", "  "}, 0.0f, -7.0f, 0.0f, -7.0f, 0},
        {"empty", {}, 0.0f, -7.0f, 0.0f, -7.0f, 0},
    };
    for (const Case& c : cases) {
        BLKTIM.QPELO.fill(-7.0f);
        listing();
        data_set(c.lines);
        READ_PELO_TORVEQ();
        io::close(PELO);
        EXPECT_EQ(BLKTIM.QPELO(1, 0), c.q1) << c.name;
        EXPECT_EQ(BLKTIM.QPELO(1, 1), c.c1) << c.name;
        EXPECT_EQ(BLKTIM.QPELO(2, 0), c.q2) << c.name;
        EXPECT_EQ(BLKTIM.QPELO(2, 1), c.c2) << c.name;
        EXPECT_EQ(BLKTIM.QPELO(45000, 0), 0.0f) << c.name;
        const std::vector<std::string> l = listing();
        std::vector<std::string> want = {"", "", "", "   Reading PELO Flows and Salinity (EC)... "};
        if (c.rows > 0)
            want.insert(want.end(),
                        {"", "", "   PELO ELEMENT INFLOW FOR SALINITY OR EC", "", "   ELEMENT        FLOW       CONC"});
        EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + long(std::min(l.size(), want.size()))), want)
            << c.name;
        EXPECT_EQ(l.size(), want.size() + std::size_t(c.rows)) << c.name;
    }
    // Seven constituents: those past the fifth are 0.
    BLK1.NQAL = 7;
    data_set({card("DL", {"2", "0", "2", "1.5", "1.", "2.", "3.", "4.", "5."})});
    READ_PELO_TORVEQ();
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(BLKTIM.QPELO(2, k), k <= 5 ? float(k) : 0.0f) << k;
    EXPECT_EQ(listing().back(), "         2       1.500       1.000");
}

// NEST other than 2, and an element outside the mesh (outside the element table, no material,
// no first node), stop the read with a text and a failure status; an inactive element (negative
// material) is accepted.
TEST_F(Pelo, ReadingStops) {
    struct Case {
        const char* name;
        std::string card;
        std::vector<std::string> console;
    };
    const std::vector<std::string> undefined = {" Element inflow read for an undefined element"};
    BLKNOD.IMAT(3) = 1;  // element 3 has a material but no nodes
    const std::vector<Case> cases = {
        {"NEST 1",
         card("DL", {"1", "0", "1", "0.5", "3."}),
         {"  Element inflow salinity must be concentration ", "  ( NEST must be 2) "}},
        {"element 0", card("DL", {"0", "0", "2", "0.5"}), undefined},
        {"negative element", card("DL", {"-3", "0", "2", "0.5"}), undefined},
        {"past the element table", card("DL", {"45001", "0", "2", "0.5"}), undefined},
        {"element without material", card("DL", {"44", "0", "2", "0.5"}), undefined},
        {"element without nodes", card("DL", {"3", "0", "2", "0.5"}), undefined},
    };
    for (const Case& c : cases) {
        console.str("");
        data_set({c.card});
        const Outcome s = outcome_of([] { READ_PELO_TORVEQ(); });
        io::close(PELO);
        EXPECT_EQ(s.status, 1) << c.name;
        EXPECT_EQ(s.message, " READ_PELO_TORVEQ ") << c.name;
        for (const std::string& line : c.console)
            EXPECT_TRUE(contains(console_lines(), line)) << c.name << ": " << console.str();
        if (c.console == undefined) {
            int32_t e = 0;
            std::sscanf(c.card.c_str() + 8, "%d", &e);
            char which[32];
            std::snprintf(which, sizeof which, " Element = %5d", e);
            EXPECT_TRUE(contains(console_lines(), which)) << c.name << ": " << console.str();
        }
    }
    BLKNOD.IMAT(2) = -1;
    data_set({card("DL", {"2", "0", "2", "0.5", "3."})});
    READ_PELO_TORVEQ();
    EXPECT_EQ(BLKTIM.QPELO(2, 0), 0.5f);
}

// Each step adds Q / V to the element's inflow and Q c_k / V to its loads, on top of what the
// step's cards put there: the added inflow times the element's volume is Q and the added load
// is Q c. Inflows of 1.0E-5 or less add nothing and are not listed.
TEST_F(Pelo, StepInflowsConserveWaterAndLoad) {
    data_set({card("DL", {"2", "0", "2", "0.3", "7.", "11."}), card("DL", {"1", "0", "2", "0.00001", "5."})});
    BLKLOD.EINFL(2) = 0.5f;
    BLKLOD.ELLOAD(2, 1) = 1.0f;
    UPDATE_PELO_TORVEQ();
    const float v = BLKLOD.AREA2(2);
    EXPECT_NEAR((BLKLOD.EINFL(2) - 0.5f) * v, 0.3f, 1e-6f);
    EXPECT_NEAR((BLKLOD.ELLOAD(2, 1) - 1.0f) * v, 0.3f * 7.0f, 1e-5f);
    EXPECT_NEAR(BLKLOD.ELLOAD(2, 2) * v, 0.3f * 11.0f, 1e-5f);
    EXPECT_EQ(BLKLOD.EINFL(1), 0.0f);
    EXPECT_EQ(BLKLOD.ELLOAD(1, 1), 0.0f);
    const std::vector<std::string> l = listing();
    const std::vector<std::string> step = {"", "    PELO for      0.000", "",
                                           "   Element      Flow      Conc      Load",
                                           "         2      0.30      7.00      2.10"};
    ASSERT_GE(l.size(), step.size());
    EXPECT_EQ(std::vector<std::string>(l.end() - long(step.size()), l.end()), step);

    // The next step (its loads cleared) gets the same inflow again without reading again.
    BLKLOD.EINFL(2) = 0.0f;
    BLKLOD.ELLOAD(2, 1) = BLKLOD.ELLOAD(2, 2) = 0.0f;
    UPDATE_PELO_TORVEQ();
    EXPECT_NEAR(BLKLOD.EINFL(2) * v, 0.3f, 1e-6f);
    EXPECT_EQ(listing(), step);
}

// An inflow into an element of volume 0.01 or less stops the step with a text.
TEST_F(Pelo, InflowIntoAnElementWithoutVolumeStops) {
    BLKLOD.AREA2(1) = 0.01f;
    data_set({card("DL", {"1", "0", "2", "0.3", "7."})});
    const Outcome s = outcome_of([] { UPDATE_PELO_TORVEQ(); });
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.message, " UPDATE_PELO_TORVEQ ");
    EXPECT_TRUE(contains(console_lines(), "  Volume of Inflow Element is zero "));
    EXPECT_TRUE(contains(console_lines(), " Element, Imat =     1    1"));
}

// Whole model calls that name a PELO data set: every call reads the data set it names, and
// each step's element inflow is the data set's inflow over the element's volume.
class PeloRun : public runtest::ModelRunTest {};

TEST_F(PeloRun, EveryRunReadsItsOwnDataSet) {
    for (const char* q : {"0.2", "0.6"}) {
        driver_files({1, 5, 8, 11, 15});
        control.insert(control.begin() + long(find("ENDFIL")), "INPELO  pelo.dat");
        testsupport::write_file(dir.path() / "pelo.dat",
                                card("DL", {"3", "0", "2", q, "1.", "0.", "0.", "0.", "0."}) + "\r\nENDDATA\r\n");
        const runtest::Outcome o = run();
        ASSERT_FALSE(o.stopped) << o.message << console.str();
        io::close(PELO);
        EXPECT_FLOAT_EQ(BLKLOD.EINFL(3) * BLKLOD.AREA2(3), std::stof(q)) << q;
        EXPECT_FLOAT_EQ(BLKLOD.ELLOAD(3, 1) * BLKLOD.AREA2(3), std::stof(q)) << q;
        EXPECT_NE(listing().find("   Reading PELO Flows and Salinity (EC)... "), std::string::npos) << q;
    }
}

// A data set that cannot be read is no empty one: a link to the process's own memory, whose
// every read fails with EIO, ends the run with error 24 and the system's reason, and a pipe
// that never ends (as an endless device would) ends it once a record has gone on past the
// longest one a read takes.
TEST_F(PeloRun, DataSetThatCannotBeReadEndsTheRun) {
    struct Case {
        bool endless;  // an endless pipe, else a link to the process's memory
        std::string reason;
    } cases[] = {
        {false, "Input/output error"},
        {true, "RECORD DOES NOT END WITHIN 1048576 CHARACTERS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        driver_files({1, 5, 8, 11, 15});
        control.insert(control.begin() + long(find("ENDFIL")), "INPELO  pelo.dat");
        std::filesystem::remove(dir.path() / "pelo.dat");
        std::optional<testsupport::EndlessPipe> endless;
        if (c.endless) endless.emplace(dir.path() / "pelo.dat");
        else std::filesystem::create_symlink("/proc/self/mem", dir.path() / "pelo.dat");
        const runtest::Outcome o = run();
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 24);
        EXPECT_EQ(o.message, "I/O ERROR 24: " + c.reason + ", CHANNEL 121, FILE \"pelo.dat\"");
    }
}

}  // namespace
