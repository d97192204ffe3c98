#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "mesh_fixture.hpp"
#include "model/common/blocks.hpp"
#include "model/common/reset.hpp"
#include "model/input/getcard.hpp"
#include "model/mesh/geomfile.hpp"
#include "model/mesh/getgeo.hpp"
#include "test_support.hpp"

using namespace model;

namespace {

constexpr int LISTING = 3;

using testsupport::card;
using testsupport::Outcome;

// An element card: J, eight nodes and the material code in 4 columns each, then the angle.
std::string el(int J, std::array<int, 8> nop, int imat, const std::string& th = "0.") {
    char buf[16];
    std::string s = "EL      ";
    std::snprintf(buf, sizeof buf, "%4d", J);
    s += buf;
    for (int n : nop) {
        std::snprintf(buf, sizeof buf, "%4d", n);
        s += buf;
    }
    std::snprintf(buf, sizeof buf, "%4d", imat);
    s += buf;
    return s + std::string(8 - th.size(), ' ') + th;
}

std::string nd(int J, const std::string& x, const std::string& y, const std::string& ao) {
    return card("ND", {std::to_string(J), x, y, ao});
}

class GetgeoTest : public testsupport::ScratchTest {
protected:
    GetgeoTest() : ScratchTest("getgeo") {}

    void SetUp() override {
        ScratchTest::SetUp();
        meshtest::fresh_mesh_blocks();
        BLKNOD.NETYP.fill(0);
        BLKNOD.NCORN2.fill(0);
        BLK1.IGEO = 0;
        BLK1.I3DGEO = 0;
        BLK1.O2DGEO = 0;
        BLK1.NDP = 0;
        BLK1.XSCL = BLK1.YSCL = BLK1.ZSCL = 1.0f;
        BLK1.ELEV = 0.0f;
        BLK1.NEMIN = BLK1.MAXE;
        BLK1.NPMIN = BLK1.MAXP;
        BLK1.LOUT = LISTING;
        BLK1.ICTL = 2;
        io::open(LISTING, "listing.txt");
        io::open(ECHO_CHANNEL, "echo.txt");
    }

    // Runs GETGEO on the cards (the first one already in the look-ahead buffer); "ENDGEO"
    // follows them.
    Outcome run(std::vector<std::string> cards) {
        cards.push_back("ENDGEO");
        testsupport::write_file("cards.txt", testsupport::crlf_text(cards));
        io::open(BLK1.ICTL, "cards.txt", io::Status::Old);
        GETCARD(BLK1.ICTL, BLKCHR.CARDID, BLKCHR.CARDBUF);
        return testsupport::outcome_of([] { GETGEO(); });
    }
    std::string listing() {
        io::close(LISTING);
        return testsupport::read_file("listing.txt");
    }
};

}  // namespace

// Node counts and type codes from the slot patterns of the element cards; the counts of the
// mesh come from the active elements only.
TEST_F(GetgeoTest, ElementTypesFromSlotPatterns) {
    struct Case {
        int J;
        std::array<int, 8> nop;
        int imat;
        int ncorn, netyp;
    };
    const std::vector<Case> cases = {
        {3, {1, 2, 3, 0, 0, 0, 0, 0}, 5, 3, 6},     // one-dimensional line
        {4, {1, 2, 3, 4, 5, 6, 0, 0}, 5, 6, 16},    // triangle
        {5, {1, 2, 3, 4, 5, 6, 7, 8}, 5, 8, 16},    // quadrilateral
        {6, {1, 2, 3, 0, 5, 6, 7, 8}, 5, 8, 16},    // a single empty slot is passed over
        {7, {1, 2, 3, 4, 5, 6, 7, 0}, 5, 7, 19},    // seven nodes
        {8, {1, 2, 3, 4, 5, 0, 0, 0}, 950, 5, 17},  // special element
        {9, {1, 2, 3, 4, 0, 0, 0, 0}, 5, 4, 18},    // junction of four nodes
        {10, {2, 1, 3, 4, 5, 0, 0, 0}, 5, 5, 18},   // junction of five nodes
    };
    std::vector<std::string> cards;
    for (const Case& c : cases) cards.push_back(el(c.J, c.nop, c.imat));
    cards.push_back(el(2, {1, 2, 3, 4, 5, 6, 7, 8}, -1));     // inactive
    cards.push_back(el(11, {20, 21, 22, 0, 0, 0, 0, 0}, 0));  // inactive, higher nodes
    const Outcome o = run(cards);
    ASSERT_FALSE(o.stopped) << o.message << console.str();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.J);
        EXPECT_EQ(BLKNOD.NCORN(c.J), c.ncorn);
        EXPECT_EQ(BLKNOD.NCORN2(c.J), c.ncorn);
        EXPECT_EQ(BLKNOD.NETYP(c.J), c.netyp);
        EXPECT_EQ(BLKNOD.NOPS(c.J, 2), c.nop[1]);
    }
    EXPECT_EQ(BLKNOD.NCORN(2), 0);
    EXPECT_EQ(BLKNOD.NCORN2(2), 8);  // its count alone, for the mid-side completion
    EXPECT_EQ(BLKNOD.NOPS(2, 1), 0);
    EXPECT_EQ(BLK1.NE, 10);
    EXPECT_EQ(BLK1.NEMIN, 3);
    EXPECT_EQ(BLK1.NP, 8);  // nodes 20 to 22 belong to no active element
    EXPECT_EQ(BLK1.NPMIN, 1);
    EXPECT_EQ(BLK1.NPSURF, 8);
    EXPECT_EQ(BLK1.NESURF, 10);
    EXPECT_EQ(BLK1.NE3D, 10);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(BLKNOD.NDEP(n), 1);  // NDP 0: one level per node
    EXPECT_EQ(io::trim_right(BLKCHR.CARDID), "ENDGEO");
}

// Mid-side nodes take the mean bed elevation of their corners always, the mean section where
// both corners have one, and the midpoint where no position was given; then the mesh is scaled.
TEST_F(GetgeoTest, MidsideCompletionAndScaling) {
    BLK1.XSCL = 2.0f;
    BLK1.YSCL = 3.0f;
    BLK1.ZSCL = 0.5f;
    const Outcome o = run({
        el(1, {1, 2, 3, 4, 5, 6, 0, 0}, 1),      // triangle: 2 between 1 and 3, 4 between 3 and 5, 6 between 5 and 1
        el(2, {7, 8, 9, 0, 0, 0, 0, 0}, 2),      // line: 8 between 7 and 9
        el(3, {9, 12, 13, 10, 11, 0, 0, 0}, 3),  // five nodes: 13 between 10 and 11
        nd(1, "0.", "0.", "-2."),
        nd(3, "10.", "0.", "-4."),
        nd(5, "0.", "10.", "-6."),
        nd(4, "6.", "6.", "99."),
        nd(7, "20.", "0.", "-1."),
        nd(9, "30.", "0.", "-3."),
        nd(10, "40.", "0.", "-5."),
        nd(11, "40.", "8.", "-7."),
        nd(12, "35.", "0.", "0."),
        nd(13, "1.", "1.", "0."),
        card("WD", {"7", "10.", "1.", "2.", "4.", "5.", "6."}),
        card("WD", {"9", "20.", "3.", "4.", "8.", "7.", "0."}),
        card("WD", {"13", "1.", "1.", "1."}),
    });
    ASSERT_FALSE(o.stopped) << o.message << console.str();
    struct Node {
        int n;
        double x, y;
        float ao;
    };
    for (const Node& e : {Node{2, 5.0, 0.0, -3.0f}, Node{4, 6.0, 6.0, -5.0f}, Node{6, 0.0, 5.0, -4.0f},
                          Node{8, 25.0, 0.0, -2.0f}, Node{13, 40.0, 4.0, -6.0f}}) {
        SCOPED_TRACE(e.n);
        EXPECT_DOUBLE_EQ(BLKXYZ.CORD(e.n, 1), e.x * 2.0);
        EXPECT_DOUBLE_EQ(BLKXYZ.CORD(e.n, 2), e.y * 3.0);
        EXPECT_FLOAT_EQ(BLKNOD.AO(e.n), e.ao * 0.5f);
    }
    // Node 8: the mean section of nodes 7 and 9; the triangle's nodes have none.
    EXPECT_FLOAT_EQ(BLKNOD.WIDTH(8), 15.0f);
    EXPECT_FLOAT_EQ(BLKNOD.SS1(8), 2.0f);
    EXPECT_FLOAT_EQ(BLKNOD.SS2(8), 3.0f);
    EXPECT_FLOAT_EQ(BLKNOD.WIDS(8), 6.0f);
    EXPECT_EQ(BLKNOD.WIDTH(2), 0.0f);
    // The five-node element's middle node goes to the midpoint of nodes 10 and 11 whatever its
    // given position, without side slopes, its width the (scaled) distance between them.
    EXPECT_FLOAT_EQ(BLKNOD.SS1(13), 0.0f);
    EXPECT_FLOAT_EQ(BLKNOD.WIDTH(13), 24.0f);
    // Width cards: the fifth value only with a sixth; the part-2 default is the bed elevation.
    EXPECT_EQ(BLKNOD.P2A(7), 5.0f);
    EXPECT_EQ(BLKNOD.P2B(7), 6.0f);
    EXPECT_EQ(BLKNOD.P2A(9), -3.0f);
    EXPECT_EQ(BLKNOD.P2B(9), 0.0f);
    EXPECT_EQ(console.str(), "");  // the slopes were cleared before the five-node check
}

// The layer input by NDP and the level count that follows it.
TEST_F(GetgeoTest, LayerElevationsDivideEachNode) {
    BLK1.NDP = 2;
    // Corner nodes 1, 2, 3 with bed elevations -1, -4.2, -10; mid-side nodes 4 and 5.
    const Outcome o =
        run({el(1, {1, 4, 2, 0, 0, 0, 0, 0}, 1), el(2, {2, 5, 3, 0, 0, 0, 0, 0}, 1), nd(1, "0.", "0.", "-1."),
             nd(2, "1.", "0.", "-4.2"), nd(3, "2.", "0.", "-10."), card("LD3", {"0", "3", "-2.", "-4.", "-6."})});
    ASSERT_FALSE(o.stopped) << o.message << console.str();
    EXPECT_EQ(BLKNOD.NDEP(1), 2);  // one layer: -1 lies above 0 - 1.15 x 2
    EXPECT_FLOAT_EQ(BLKLAY.LAYFR(1, 1), 1.0f);
    EXPECT_EQ(BLKNOD.NDEP(2), 3);  // two layers: -4.2 lies above -2 - 1.15 x 2
    EXPECT_FLOAT_EQ(BLKLAY.LAYFR(2, 1), 2.0f / 4.2f);
    EXPECT_FLOAT_EQ(BLKLAY.LAYFR(2, 2), 2.2f / 4.2f);
    EXPECT_EQ(BLKNOD.NDEP(3), 4);  // three layers; -6 is never used
    EXPECT_FLOAT_EQ(BLKLAY.LAYFR(3, 1), 0.2f);
    EXPECT_FLOAT_EQ(BLKLAY.LAYFR(3, 2), 0.2f);
    EXPECT_FLOAT_EQ(BLKLAY.LAYFR(3, 3), 0.6f);
    const std::string l = listing();
    EXPECT_NE(l.find(" THE FOLLOWING LAYER ELEVATIONS HAVE BEEN SPECIFIED\r\n    -2.00    -4.00    -6.00\r\n"),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("\r\n\r\n\r\n              INPUT VALUES OF NDEP BY NODE\r\n    1    2    3"), std::string::npos);
}

TEST_F(GetgeoTest, LayerFractionsAndCounts) {
    const std::vector<std::string> mesh = {el(1, {1, 2, 3, 4, 5, 6, 7, 8}, 1), el(2, {3, 9, 10, 11, 5, 4, 0, 0}, 1)};
    {
        SCOPED_TRACE("LD2");
        BLK1.NDP = -1;
        std::vector<std::string> c = mesh;
        c.push_back(card("LD2", {"1", "3", "0.5", "0", "0.25"}));
        c.push_back(card("LD2", {"3", "8", ".1", ".1", ".1", ".1", ".1", ".1", ".1"}));
        c.push_back(card("LD2A", {".3"}));
        c.push_back(card("LD2", {"100001", "2", ".5", ".5"}));  // beyond MAXP: ends the list
        c.push_back(card("LD2", {"5", "2", ".5", ".5"}));
        const Outcome o = run(c);
        ASSERT_FALSE(o.stopped) << o.message << console.str();
        EXPECT_EQ(BLKNOD.NDEP(1), 4);
        EXPECT_FLOAT_EQ(BLKLAY.LAYFR(1, 1), 0.5f);
        EXPECT_FLOAT_EQ(BLKLAY.LAYFR(1, 2), 1.0f);  // a fraction of 0 stores 1.0
        EXPECT_FLOAT_EQ(BLKLAY.LAYFR(1, 3), 0.25f);
        EXPECT_EQ(BLKNOD.NDEP(3), 9);
        EXPECT_FLOAT_EQ(BLKLAY.LAYFR(3, 7), 0.1f);
        EXPECT_FLOAT_EQ(BLKLAY.LAYFR(3, 8), 0.3f);
        EXPECT_EQ(BLKNOD.NDEP(5), 1);
        EXPECT_EQ(console.str(), " LD2\n LD2\n LD2\n");
        EXPECT_EQ(io::trim_right(BLKCHR.CARDID), "LD2");  // the dropped card's successor
    }
    {
        SCOPED_TRACE("LD1");
        SetUp();
        BLK1.NDP = 1;
        std::vector<std::string> c = mesh;
        c.push_back(card("LD1", {"1", "2", "3", "0", "0", "0", "0", "0", "4"}));
        c.push_back(card("LD1", {"5", "6", "7", "8"}));  // nodes 10 and 11; 12, 13 are beyond NP
        const Outcome o = run(c);
        ASSERT_FALSE(o.stopped) << o.message << console.str();
        const int levels[12] = {2, 3, 4, 1, 1, 1, 1, 1, 5, 6, 7, 0};
        for (int n = 1; n <= 11; ++n) EXPECT_EQ(BLKNOD.NDEP(n), levels[n - 1]) << n;
        EXPECT_EQ(BLKNOD.NDEP(12), 0);
    }
    {
        SCOPED_TRACE("LD3 with eight layers and its continuation");
        SetUp();
        BLK1.NDP = 2;
        std::vector<std::string> c = mesh;
        c.push_back(card("LD3", {"0", "8", "-1.", "-2.", "-3.", "-4.", "-5.", "-6.", "-7."}));
        c.push_back(card("LD3A", {"-8.5"}));
        ASSERT_FALSE(run(c).stopped) << console.str();
        EXPECT_NE(listing().find(" THE FOLLOWING LAYER ELEVATIONS HAVE BEEN SPECIFIED\r\n"
                                 "    -1.00    -2.00    -3.00    -4.00    -5.00    -6.00    -7.00    -8.50\r\n"),
                  std::string::npos);
        EXPECT_EQ(io::trim_right(BLKCHR.CARDID), "ENDGEO");
    }
    {
        SCOPED_TRACE("uniform layers");
        SetUp();
        BLK1.NDP = -3;
        ASSERT_FALSE(run(mesh).stopped);
        for (int n = 1; n <= 11; ++n) EXPECT_EQ(BLKNOD.NDEP(n), 3) << n;
        EXPECT_EQ(BLKLAY.LAYFR(1, 1), 1.0f);
    }
}

// Stops of the layer input and of card values that would index outside their tables.
TEST_F(GetgeoTest, Failures) {
    const std::vector<std::string> mesh = {el(1, {1, 2, 3, 4, 5, 6, 0, 0}, 1)};
    auto with = [&](std::initializer_list<std::string> extra) {
        std::vector<std::string> c = mesh;
        c.insert(c.end(), extra);
        return c;
    };
    struct Case {
        const char* name;
        int ndp;
        int o2dgeo;
        std::vector<std::string> cards;
        std::string message;  // stop text ("" for a stop without one)
        std::string console;  // last console line
        std::string listing;
    };
    const std::vector<Case> cases = {
        {"no LD1 card", 1, 0, mesh, "", "", " ERROR -- NO LD1 LINES IN DATA SET\r\n"},
        {"LD2 with 9 layers", -1, 0, with({card("LD2", {"1", "9"})}), "NALYM MUST BE INCREASED", " LD2\n", ""},
        {"LD3 with 9 layers", 2, 0, with({card("LD3", {"1", "9"})}), "NALYM MUST BE INCREASED", "", ""},
        {"LD2 node beyond the layer table", -1, 0, with({card("LD2", {"6801", "2", ".5", ".5"})}), "",
         "  ERROR          6801   EXCEEDS  MLAY =         6800\n", ""},
        {"LD3 node beyond the layer table", 2, 0, with({card("LD3", {"6801", "2", "-1.", "-2."})}), "",
         "  ERROR          6801   EXCEEDS  MLAY =         6800\n", ""},
        {"output geometry file named", 0, 68, mesh, " GETGEO - Need some adjustment on outgeo files", "", ""},
        {"LD1 layer count above 8", 1, 0, with({card("LD1", {"9"})}), "",
         " ERROR -- LD1 CARD: LAYER COUNT OUT OF RANGE:           9\n", ""},
        {"negative element number",
         0,
         0,
         {el(-1, {1, 2, 3, 0, 0, 0, 0, 0}, 1)},
         "",
         " ERROR -- EL CARD: ELEMENT NUMBER OUT OF RANGE:          -1\n",
         " ERROR -- EL CARD"},
        {"ND card for node 0", 0, 0, with({nd(0, "1.", "1.", "1.")}), "",
         " ERROR -- ND CARD: NODE NUMBER OUT OF RANGE:           0\n", ""},
        {"WD card beyond the node tables", 0, 0, with({card("WD", {"100001", "1."})}), "",
         " ERROR -- WD CARD: NODE NUMBER OUT OF RANGE:      100001\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        BLK1.NDP = c.ndp;
        BLK1.O2DGEO = c.o2dgeo;
        const Outcome o = run(c.cards);
        ASSERT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.message, c.message);
        if (!c.console.empty()) {
            EXPECT_NE(console.str().find(c.console), std::string::npos) << console.str();
        }
        if (!c.listing.empty()) {
            EXPECT_NE(listing().find(c.listing), std::string::npos);
        }
    }
}

// A one-dimensional junction element whose node 3 carries layers gets a copy node there.
TEST_F(GetgeoTest, JunctionCopyNode) {
    BLK1.NDP = -1;
    const Outcome o =
        run({el(1, {1, 2, 3, 4, 0, 0, 0, 0}, 5), el(2, {5, 6, 7, 8, 0, 0, 0, 0}, 5), nd(3, "7.", "8.", "-9."),
             card("WD", {"3", "12.", "1.", "2.", "3."}), card("LD2", {"3", "2", ".25", ".75"})});
    ASSERT_FALSE(o.stopped) << o.message << console.str();
    EXPECT_EQ(BLK1.NP, 9);
    EXPECT_EQ(BLK1.NPSURF, 9);
    EXPECT_EQ(BLKNOD.NOP(1, 3), 9);
    EXPECT_EQ(BLKNOD.NOPS(1, 3), 9);
    EXPECT_EQ(BLKNOD.NOP(1, 19), 3);
    EXPECT_EQ(BLKNOD.NOP(2, 19), 0);  // node 7 is unlayered: no copy
    EXPECT_EQ(BLKNOD.NDEP(9), 3);
    EXPECT_DOUBLE_EQ(BLKXYZ.CORD(9, 1), 7.0);
    EXPECT_DOUBLE_EQ(BLKXYZ.CORD(9, 2), 8.0);
    EXPECT_FLOAT_EQ(BLKNOD.AO(9), -9.0f);
    EXPECT_FLOAT_EQ(BLKNOD.WIDTH(9), 12.0f);
    EXPECT_FLOAT_EQ(BLKNOD.SS2(9), 2.0f);
    EXPECT_FLOAT_EQ(BLKLAY.LAYFR(9, 2), 0.75f);
    EXPECT_NE(listing().find(" NODE    9 ADDED AT 2D TO 3D JUNCTION\r\n"), std::string::npos);
}

// A node number of the geometry file beyond the node tables stops the element scan.
TEST_F(GetgeoTest, FileNodeBeyondTheTablesStops) {
    GeomFile f;
    f.mesh.nodes.resize(3);
    f.mesh.widths.resize(3);
    GeomElement e;
    e.NOP = {1, 100001, 3, 0, 0, 0, 0, 0};
    e.IMAT = 1;
    f.mesh.elements = {e};
    const std::vector<uint8_t> b = encode_geom_raw(f);
    testsupport::write_file("geo.bin", std::string(b.begin(), b.end()));
    io::open(60, "geo.bin", io::Status::Old, io::Form::Binary);
    BLK1.IGEO = 60;
    const Outcome o = run({});
    ASSERT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 1);
    // The geometry reader refuses a node beyond the file's own nodes before the tables are filled.
    EXPECT_NE(console.str().find(" ERROR -- GEOMETRY FILE: NODE 2 OF ELEMENT 1 OUT OF RANGE:      100001\n"
                                 " STOP in GETGEOMS\n"),
              std::string::npos)
        << console.str();
    EXPECT_NE(listing().find(" ERROR -- GEOMETRY FILE: NODE 2 OF ELEMENT 1"), std::string::npos);
}

// A raw three-dimensional geometry file of five unlayered nodes (x = 4500000 + 10.3 n, far
// enough from the origin that a 4-byte x is off by up to 0.25) and one five-node element;
// `nsurf2` is the surface node recorded for node 2.
void write_network_file(int32_t nsurf2 = 2) {
    io::ByteWriter w;
    w.i4(5).i4(1).i4(5).i4(1);
    for (int n = 1; n <= 5; ++n) {
        const double xyz[3] = {4500000.0 + 10.3 * n, 1.0, -1.0};
        for (double v : xyz) w.r8(v).r4(0.0f);
        w.r4(0.0f).i4(0).i4(0).r4(-2.0f * float(n)).i4(n == 2 ? nsurf2 : n);
    }
    for (int n = 1; n <= 5; ++n) w.i4(1).i4(0);
    for (int k = 1; k <= 20; ++k) w.i4(k <= 5 ? k : 0);
    w.i4(5).i2(7).i2(7).r4(0.0f).i4(1);
    for (int n = 1; n <= 5; ++n) w.r4(1.0f);
    testsupport::write_file("geo3d.bin", std::string(w.bytes().begin(), w.bytes().end()));
    io::open(66, "geo3d.bin", io::Status::Unknown, io::Form::Binary);
    BLK1.I3DGEO = 66;
}

// The three-dimensional path: the network file replaces the cards' mesh, EL3D cards change
// its elements, and a five-node element whose middle node has side slopes gets the warning.
// The middle node's width is the distance of nodes 4 and 5 from their 8-byte coordinates
// (10.3; from 4-byte coordinates it would be 10.5).
TEST_F(GetgeoTest, ThreeDimensionalFileAndFiveNodeWarning) {
    write_network_file();
    std::string el3d = "EL3D    ";
    char buf[8];
    for (int v : {1, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}) {
        std::snprintf(buf, sizeof buf, "%3d", v);
        el3d += buf;
    }
    el3d += "   0.5";
    const Outcome o = run({el3d, card("WD", {"3", "2.", "0.5", "0."})});
    ASSERT_FALSE(o.stopped) << o.message << console.str();
    EXPECT_EQ(BLK1.NP, 5);
    EXPECT_EQ(BLK1.NE, 1);
    EXPECT_EQ(BLK1.NPSURF, 5);
    EXPECT_EQ(BLKNOD.IMAT(1), 9);
    EXPECT_FLOAT_EQ(BLKNOD.TH(1), 0.5f);
    EXPECT_EQ(BLKNOD.NCORN(1), 5);
    EXPECT_EQ(BLKNOD.NCORN2(1), 5);
    EXPECT_EQ(BLKNOD.NETYP(1), 8);  // an unlayered junction element, as the network leaves it
    EXPECT_EQ(BLKNOD.NSURF(4), 4);
    EXPECT_FLOAT_EQ(BLKNOD.AO(2), -4.0f);
    EXPECT_DOUBLE_EQ(BLKXYZ.CORD(3, 1), 4500000.0 + 10.3 * 4.5);  // midpoint of nodes 4 and 5
    EXPECT_DOUBLE_EQ(BLKXYZ.CORD(2, 3), -1.0);
    EXPECT_FLOAT_EQ(BLKNOD.WIDTH(3), 10.3f);
    EXPECT_EQ(BLKNOD.SS1(3), 0.0f);
    EXPECT_EQ(console.str(), "  **ERROR**  SIDE SLOPES AT NODE           3  NON-ZERO\n    VALUES FORCED TO ZERO\n");
}

// A column reference of the network file outside its nodes stops before it is used.
TEST_F(GetgeoTest, NetworkFileColumnReferenceOutOfRangeStops) {
    write_network_file(6);
    const Outcome o = run({});
    ASSERT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(console.str().find(" ERROR -- 3-D GEOMETRY FILE: NSURF OF NODE 2 OUT OF RANGE:           6\n"),
              std::string::npos)
        << console.str();
    EXPECT_NE(console.str().find(" STOP in GETGEO"), std::string::npos);
}
