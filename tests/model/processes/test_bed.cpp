// The initial-bed cards: both bed options, the elevation cards, the card left for what
// follows, the restart path, and every stop with its texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/processes/bed.hpp"
#include "model/processes/sediment_fixture.hpp"

namespace {

using namespace model;
using namespace sedtest;

constexpr int CONTROL = 2;

class BedCardsTest : public SedimentTest {
protected:
    void SetUp() override {
        SedimentTest::SetUp();
        BLKCON.ISSED = 1;
        three_layer_properties();
        surface_nodes(4);
        BLK1.IIC = -100;
        BLK1.ICYC = 0;
    }
    void TearDown() override {
        BLKCON.ISSED = 0;
        SedimentTest::TearDown();
    }
    /// Runs BED on the cards; the first card is the current one (as the one-set initial
    /// conditions leave it), unless `preceding` puts a card before it.
    Stopped run(const std::vector<std::string>& cards, const std::string& preceding = "") {
        std::vector<std::string> all;
        if (!preceding.empty()) all.push_back(preceding);
        all.insert(all.end(), cards.begin(), cards.end());
        testsupport::write_file(dir.path() / "w0.txt", crlf(all));
        io::open(CONTROL, "w0.txt", io::Status::Old);
        BLK1.LIN = CONTROL;
        static const io::Format f("A8, A72");
        io::read(CONTROL, f, io::Targets{io::text(BLKCHR.CARDID, 8), io::text(BLKCHR.CARDBUF, 72)});
        const Stopped s = catch_stop([] { BED(); });
        io::close(CONTROL);
        return s;
    }
};

const std::string CBL1 = line("CBL", {"1", ".8", ".0002", "1400.", ".002"});
const std::string CBL2 = line("CBL", {"2", "1.5", ".0001", "1600.", ".01"});
const std::string CBL3 = line("CBL", {"3", "3.", ".00005", "1800.", ".5"});

TEST_F(BedCardsTest, OneBedForAllNodesWithElevations) {
    const Stopped s =
        run({line("CB", {"1", "1"}), line("CBD", {"99", "3", ".05"}), CBL2, CBL1, CBL3, line("CBE", {"2", "-3."}),
             line("CBE", {"4", "-1."}), line("CBE", {"2", "-2.5"}), "ENDINIT"});
    ASSERT_FALSE(s.stopped) << console.str();
    const Blksed& b = BLKSED;
    for (int32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(b.BLTAU(n, 0), 3.0f);
        EXPECT_FLOAT_EQ(b.BLTAU(n, 2), 1.5f);
        EXPECT_FLOAT_EQ(b.BLERO(n, 1), 0.0002f);
        EXPECT_FLOAT_EQ(b.BLDEN(n, 3), 1800.0f);
        EXPECT_FLOAT_EQ(b.BLTHK(n, 3), 0.5f);
        // The initial deposit of 0.05 kg/m2 is placed in layer 1.
        EXPECT_NEAR(b.THKLAY(n, 1), 0.05 / b.DRYL(1), 1e-9);
        EXPECT_EQ(b.NLAYN(n), 1);
        EXPECT_EQ(b.THKLAY(n, 15), 0.0f);
    }
    EXPECT_EQ(BLKSND.BEDEL(2), -2.5f);  // the last card of a node wins
    EXPECT_EQ(BLKSND.BEDEL(4), -1.0f);
    EXPECT_EQ(BLKCHR.CARDID, "ENDINIT ");
    // The layers as read, then the bed tables of the initial placement.
    EXPECT_EQ(listing(), testsupport::read_file(testsupport::data_path("model/sediment/bed_one.out")));
}

TEST_F(BedCardsTest, NodeByNodeBeds) {
    // Node 3 keeps the deposit set before (a negative deposit); node 4 is named by no card.
    BLKSED.THKLAY(3, 15) = 0.02f;
    BLK1.IIC = 100;
    const Stopped s = run(
        {line("CB", {"2"}), line("CBD", {"1", "2", ".1"}), CBL1, CBL2, line("CBD", {"3", "1", "-1."}), CBL3, "ENDINIT"},
        line("IC", {"1", "5."}));  // the node-by-node initial conditions' last card
    ASSERT_FALSE(s.stopped) << console.str();
    const Blksed& b = BLKSED;
    EXPECT_EQ(b.BLTAU(1, 0), 2.0f);
    EXPECT_FLOAT_EQ(b.BLTHK(1, 2), 0.01f);
    EXPECT_EQ(b.BLTAU(2, 0), 0.0f);
    EXPECT_EQ(b.BLTAU(3, 0), 1.0f);
    EXPECT_FLOAT_EQ(b.BLTHK(3, 3), 0.5f);  // stored in the column its card names
    EXPECT_EQ(b.BLTAU(4, 0), 0.0f);
    EXPECT_NEAR(b.THKLAY(1, 1), 0.1 / b.DRYL(1), 1e-9);
    EXPECT_NEAR(b.THKLAY(3, 1), 0.02 / b.DRYL(1), 1e-9);
    EXPECT_EQ(b.THKLAY(2, 1), 0.0f);
    EXPECT_EQ(BLKCHR.CARDID, "ENDINIT ");
    // The node-by-node form lists the layer count and the values of that column.
    EXPECT_EQ(listing(), testsupport::read_file(testsupport::data_path("model/sediment/bed_nodes.out")));
}

TEST_F(BedCardsTest, OtherOptionsAndTheRestart) {
    // No consolidated bed and no elevations: the CB card stays the current card.
    Stopped s = run({line("CB", {"0", "0"}), "ENDINIT"});
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(BLKCHR.CARDID.substr(0, 2), "CB");
    EXPECT_EQ(BLKSED.NLAYN(1), 0);  // nothing placed
    // No consolidated bed with elevations: the CBE cards follow the CB card.
    s = run({line("CB", {"3", "1"}), line("CBE", {"1", "-4."}), "ENDINIT"});
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(BLKSND.BEDEL(1), -4.0f);
    EXPECT_EQ(BLKCHR.CARDID, "ENDINIT ");
    // One bed of no layers still places its deposit, without a heading.
    static_cast<void>(listing());
    s = run({line("CB", {"1"}), line("CBD", {"0", "0", ".01"}), "ENDINIT"});
    EXPECT_FALSE(s.stopped);
    EXPECT_NEAR(BLKSED.THKLAY(4, 1), 0.01 / BLKSED.DRYL(1), 1e-9);
    EXPECT_EQ(listing().find("INITIAL   BED   PROFILE"), std::string::npos);
    // A restart reads no card, clears the waiting deposit and forms the bed from its layers.
    BLK1.IIC = 31;
    reset_sediment_bed(4);
    BLKSED.NLAYN(2) = 2;
    BLKSED.THKLAY(2, 1) = 0.001f;
    BLKSED.THKLAY(2, 2) = 0.0005f;
    BLKSED.THKLAY(2, 15) = 7.0f;
    BLKCHR.CARDID = "ENDINIT ";
    s = catch_stop([] { BED(); });
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(BLKSED.THKLAY(2, 15), 0.0f);
    EXPECT_FLOAT_EQ(BLKSED.BLMAS(2), 0.0015f);
    EXPECT_EQ(BLKCHR.CARDID, "ENDINIT ");
}

TEST_F(BedCardsTest, MissingAndOutOfRangeCardsStop) {
    struct Case {
        const char* name;
        std::vector<std::string> cards;
        int status;
        std::string listing, console;
    };
    const Case cases[] = {
        {"no CB card",
         {"ENDINIT"},
         7301 % 256,
         " ERROR -- EXPECTED LINE TYPE CB\r\n",
         " STOP in BED - Error reading type CB line\n"},
        {"one bed without CBD",
         {line("CB", {"1"}), CBL1},
         7302 % 256,
         " ERROR -- EXPECTED LINE TYPE CBD\r\n",
         " STOP in BED - Error reading type CBD line\n"},
        {"one bed short of CBL cards",
         {line("CB", {"1"}), line("CBD", {"1", "2"}), CBL1, "ENDINIT"},
         7303 % 256,
         " ERROR -- EXPECTING LINE TYPE CBL\r\n",
         " STOP in BED - Error reading type CBL line\n"},
        {"node by node without CBD",
         {line("CB", {"2"}), "ENDINIT"},
         7304 % 256,
         " ERROR -- EXPECTING LINE TYPE CBD\r\n",
         " STOP in BED - Error reading type CBD line\n"},
        {"node by node short of CBL cards",
         {line("CB", {"2"}), line("CBD", {"1", "2"}), CBL1, line("CBD", {"2", "1"})},
         7304 % 256,
         " ERROR -- EXPECTING LINE TYPE CBL\r\n",
         " STOP in BED - Error reading type CBL line\n"},
        {"seven bed layers",
         {line("CB", {"1"}), line("CBD", {"1", "7"})},
         1,
         "",
         " ERROR -- CBD CARD: NUMBER OF BED LAYERS OUT OF RANGE:           7\n STOP in BED\n"},
        {"layer number 7",
         {line("CB", {"1"}), line("CBD", {"1", "1"}), line("CBL", {"7", "1.", "0.", "1500.", ".1"})},
         1,
         "",
         " ERROR -- CBL CARD: LAYER NUMBER OUT OF RANGE:           7\n STOP in BED\n"},
        {"layer as light as water",
         {line("CB", {"1"}), line("CBD", {"1", "1"}), line("CBL", {"1", "1.", "0.", "900.", ".1"})},
         1,
         "",
         " ERROR -- CBL CARD: BULK DENSITY OUT OF RANGE:   900.0000    \n STOP in BED\n"},
        {"layer without a critical shear",
         {line("CB", {"1"}), line("CBD", {"1", "1"}), line("CBL", {"1", "0.", "0.", "1500.", ".1"})},
         1,
         "",
         " ERROR -- CBL CARD: CRITICAL SHEAR OUT OF RANGE:  0.0000000E+00\n STOP in BED\n"},
        {"node 0",
         {line("CB", {"2"}), line("CBD", {"0", "0"})},
         1,
         "",
         " ERROR -- CBD CARD: NODE NUMBER OUT OF RANGE:           0\n STOP in BED\n"},
        {"node beyond the surface nodes",
         {line("CB", {"2"}), line("CBD", {"5", "0"})},
         1,
         "",
         " ERROR -- CBD CARD: NODE NUMBER OUT OF RANGE:           5\n STOP in BED\n"},
        {"elevation of node 5",
         {line("CB", {"0", "1"}), line("CBE", {"5", "1."})},
         1,
         "",
         " ERROR -- CBE CARD: NODE NUMBER OUT OF RANGE:           5\n STOP in BED\n"},
        {"control file ends", {line("CB", {"1"}), line("CBD", {"1", "1"})}, 24, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.str("");
        static_cast<void>(listing());
        const Stopped s = run(c.cards);
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, c.status);
        if (!c.console.empty()) {
            EXPECT_NE(console.str().find(c.console), std::string::npos) << console.str();
        }
        if (!c.listing.empty()) {
            EXPECT_NE(listing().find(c.listing), std::string::npos);
        }
    }
    // A restart file with more deposited layers than the run's three.
    BLK1.IIC = 31;
    BLKSED.NLAYN(2) = 4;
    Stopped r = catch_stop([] { BED(); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(console.str().find(" ERROR -- RESTART FILE: BED LAYER COUNT OUT OF RANGE:           4\n STOP in BED\n"),
              std::string::npos);
    BLK1.IIC = -100;
    // Cohesive sediment without the sediment lines of the constituent file has no bed layers.
    reset_sediment_properties();
    const Stopped s = run({line("CB", {"0"}), "ENDINIT"});
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(console.str().find(" ERROR -- CSS1 LINE: NUMBER OF LAYERS OUT OF RANGE:           0\n STOP in BED\n"),
              std::string::npos);
}

}  // namespace
