// The three-dimensional network of small layered meshes, element by element: node numbers of
// the columns, every generated element with its code, type and nodes, and the new element order,
// all worked out by hand from the construction rules. Also the layer elevations, the unlayered
// mesh, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/mesh/threed.hpp"
#include "test_support.hpp"
#include "threed_fixture.hpp"

using namespace model;
using meshtest::SurfaceMesh;

namespace {

constexpr int LISTING = 3;

struct Element {
    int32_t e, imat, netyp, ncorn;
    std::vector<int32_t> nodes;  // NOP(e, 1..); the slots after them are 0
};

struct Case {
    const char* name;
    SurfaceMesh mesh;
    int32_t np;
    std::vector<Element> elements;  // every element after the construction, 1..NE
    std::vector<int32_t> order;
    int32_t layers;  // volume elements of the column
};

std::vector<Case> cases() {
    using meshtest::quadrilateral;
    using meshtest::triangle;
    // Quadrilateral with two layers at every corner. Columns: corner 1 nodes 9-12, mid-side 2
    // 13-14, corner 3 15-18, 4 19-20, 5 21-24, 6 25-26, 7 27-30, 8 31-32 (odd positions the
    // mid-height nodes).
    Case quad2{"quadrilateral 2,2,2,2",
               quadrilateral({2, 2, 2, 2}),
               32,
               {{1, 1, 21, 20, {10, 13, 16, 19, 22, 25, 28, 31, 9, 15, 21, 27, 1, 2, 3, 4, 5, 6, 7, 8}},
                {2, 2001, 12, 8, {12, 14, 18, 20, 24, 26, 30, 32}},
                {3, 1001, 11, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
                {4, 3001, 13, 8, {1, 9, 10, 13, 16, 15, 3, 2}},
                {5, 3001, 13, 8, {10, 11, 12, 14, 18, 17, 16, 13}},
                {6, 3001, 13, 8, {3, 15, 16, 19, 22, 21, 5, 4}},
                {7, 3001, 13, 8, {16, 17, 18, 20, 24, 23, 22, 19}},
                {8, 3001, 13, 8, {5, 21, 22, 25, 28, 27, 7, 6}},
                {9, 3001, 13, 8, {22, 23, 24, 26, 30, 29, 28, 25}},
                {10, 3001, 13, 8, {7, 27, 28, 31, 10, 9, 1, 8}},
                {11, 3001, 13, 8, {28, 29, 30, 32, 12, 11, 10, 31}},
                {12, 1, 21, 20, {12, 14, 18, 20, 24, 26, 30, 32, 11, 17, 23, 29, 10, 13, 16, 19, 22, 25, 28, 31}}},
               {1, 3, 4, 6, 8, 10, 12, 5, 7, 9, 11, 2},
               2};
    // Triangle 2,2,1: corner 1 nodes 7-10, mid-side 2 11-12, corner 3 13-16, mid-side 4 17-18,
    // corner 5 19-20, mid-side 6 21-22. A wedge, then a pyramid with its apex on corner 5's bed.
    Case tri221{"triangle 2,2,1",
                triangle({2, 2, 1}),
                22,
                {{1, 1, 22, 15, {8, 11, 14, 17, 20, 21, 7, 13, 19, 1, 2, 3, 4, 5, 6}},
                 {2, 2001, 12, 6, {10, 12, 16, 18, 20, 22}},
                 {3, 1001, 11, 6, {1, 2, 3, 4, 5, 6}},
                 {4, 3001, 13, 8, {1, 7, 8, 11, 14, 13, 3, 2}},
                 {5, 3001, 13, 8, {8, 9, 10, 12, 16, 15, 14, 11}},
                 {6, 3001, 13, 8, {3, 13, 14, 17, 20, 19, 5, 4}},
                 {7, 3001, 13, 6, {14, 15, 16, 18, 20, 17}},
                 {8, 3001, 13, 8, {5, 19, 20, 21, 8, 7, 1, 6}},
                 {9, 3001, 13, 6, {20, 22, 10, 9, 8, 21}},
                 {10, 1, 23, 13, {10, 12, 16, 18, 20, 22, 9, 15, 8, 11, 14, 17, 21}}},
                {1, 3, 4, 6, 8, 10, 5, 7, 9, 2},
                2};
    // Triangle 3,1,1: corner 1 nodes 7-12, mid-side 2 13-15, corner 3 16-17, mid-side 4 18,
    // corner 5 19-20, mid-side 6 21-23. A wedge, then two tetrahedra on corner 1's column.
    Case tri311{"triangle 3,1,1",
                triangle({3, 1, 1}),
                23,
                {{1, 1, 22, 15, {8, 13, 17, 18, 20, 21, 7, 16, 19, 1, 2, 3, 4, 5, 6}},
                 {2, 2001, 12, 6, {12, 15, 17, 18, 20, 23}},
                 {3, 1001, 11, 6, {1, 2, 3, 4, 5, 6}},
                 {4, 3001, 13, 8, {1, 7, 8, 13, 17, 16, 3, 2}},
                 {5, 3001, 13, 6, {8, 9, 10, 14, 17, 13}},
                 {6, 3001, 13, 6, {10, 11, 12, 15, 17, 14}},
                 {7, 3001, 13, 8, {3, 16, 17, 18, 20, 19, 5, 4}},
                 {8, 3001, 13, 8, {5, 19, 20, 21, 8, 7, 1, 6}},
                 {9, 3001, 13, 6, {20, 22, 10, 9, 8, 21}},
                 {10, 3001, 13, 6, {20, 23, 12, 11, 10, 22}},
                 {11, 1, 24, 10, {10, 14, 17, 18, 20, 22, 9, 13, 21, 8}},
                 {12, 1, 24, 10, {12, 15, 17, 18, 20, 23, 11, 14, 22, 10}}},
                {1, 3, 4, 7, 8, 11, 5, 9, 12, 6, 10, 2},
                3};
    // Quadrilateral 1,1,2,2: corner 1 nodes 9-10, mid-side 2 11, corner 3 12-13, mid-side 4
    // 14-15, corner 5 16-19, 6 20-21, corner 7 22-25, 8 26-27. A brick, then a wedge standing on
    // the sides 3-5 and 1-7, first corner corner 3's last node.
    Case quad1122{"quadrilateral 1,1,2,2",
                  quadrilateral({1, 1, 2, 2}),
                  27,
                  {{1, 1, 21, 20, {10, 11, 13, 14, 17, 20, 23, 26, 9, 12, 16, 22, 1, 2, 3, 4, 5, 6, 7, 8}},
                   {2, 2001, 12, 8, {10, 11, 13, 15, 19, 21, 25, 27}},
                   {3, 1001, 11, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
                   {4, 3001, 13, 8, {1, 9, 10, 11, 13, 12, 3, 2}},
                   {5, 3001, 13, 8, {3, 12, 13, 14, 17, 16, 5, 4}},
                   {6, 3001, 13, 6, {13, 15, 19, 18, 17, 14}},
                   {7, 3001, 13, 8, {5, 16, 17, 20, 23, 22, 7, 6}},
                   {8, 3001, 13, 8, {17, 18, 19, 21, 25, 24, 23, 20}},
                   {9, 3001, 13, 8, {7, 22, 23, 26, 10, 9, 1, 8}},
                   {10, 3001, 13, 6, {23, 24, 25, 27, 10, 26}},
                   {11, 1, 22, 15, {13, 14, 17, 18, 19, 15, 11, 20, 21, 10, 26, 23, 24, 25, 27}}},
                  {1, 3, 4, 5, 7, 9, 11, 6, 8, 10, 2},
                  2};
    return {quad2, tri221, tri311, quad1122};
}

class ThreedTest : public testsupport::ScratchTest {
protected:
    ThreedTest() : ScratchTest("threed") {}

    void SetUp() override {
        ScratchTest::SetUp();
        BLK1.LOUT = LISTING;
        io::open(LISTING, "listing.txt");
    }

    // THREED on `m`; the exit status of its stop, or -1 when it returns.
    int build(const SurfaceMesh& m) {
        meshtest::load_surface_mesh(m);
        return testsupport::outcome_of([] { THREED(); }).status;
    }

    std::string listing() {
        io::close(LISTING);
        return testsupport::read_file("listing.txt");
    }
};

// Code, type, node count and all 20 node slots of one element.
void expect_element(const Element& x) {
    SCOPED_TRACE("element " + std::to_string(x.e));
    EXPECT_EQ(BLKNOD.IMAT(x.e), x.imat);
    EXPECT_EQ(BLKNOD.NETYP(x.e), x.netyp);
    EXPECT_EQ(BLKNOD.NCORN(x.e), x.ncorn);
    std::vector<int32_t> nop(20, 0), got(20);
    std::copy(x.nodes.begin(), x.nodes.end(), nop.begin());
    for (long k = 1; k <= 20; ++k) got[std::size_t(k - 1)] = BLKNOD.NOP(x.e, k);
    EXPECT_EQ(got, nop);
}

std::vector<int32_t> new_order() {
    std::vector<int32_t> order;
    for (int32_t i = 1; i <= BLK1.NE; ++i) order.push_back(BLKNOD.ELORD(i));
    return order;
}

// Every element position of the new order holds an element: no 0, each element once.
void expect_complete_order() {
    std::vector<int> seen(std::size_t(BLK1.NE) + 1, 0);
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        const int32_t e = BLKNOD.ELORD(i);
        ASSERT_GE(e, 1) << "place " << i;
        ASSERT_LE(e, BLK1.NE) << "place " << i;
        ++seen[std::size_t(e)];
    }
    for (int32_t e = 1; e <= BLK1.NE; ++e) EXPECT_EQ(seen[std::size_t(e)], 1) << "element " << e;
}

TEST_F(ThreedTest, LayeredElementsBecomeTheirColumnsElementByElement) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(build(c.mesh), -1) << console.str();
        EXPECT_EQ(BLK1.NP, c.np);
        ASSERT_EQ(BLK1.NE, int32_t(c.elements.size()));
        for (const Element& x : c.elements) {
            expect_element(x);
            // Surface and bed faces refer to their element.
            if (x.imat > 1000 && x.imat < 3000) {
                EXPECT_EQ(BLKLOD.LAYREF(x.e), -1);
            }
        }
        EXPECT_EQ(BLKLOD.ELWK3(1), 2);
        EXPECT_EQ(new_order(), c.order);
        expect_complete_order();
        int32_t volumes = 0;
        for (int32_t e = 1; e <= BLK1.NE; ++e) volumes += BLKNOD.NETYP(e) / 10 == 2 ? 1 : 0;
        EXPECT_EQ(volumes, c.layers);
        // NE3D: the count before the surface element's volume elements were made.
        EXPECT_EQ(BLK1.NE3D, int32_t(c.elements.size()) - (c.layers - 1));
    }
}

TEST_F(ThreedTest, ColumnNodesTakeTheSurfaceNodesDataAndCornerNodesCountTheirLevels) {
    SurfaceMesh m = meshtest::quadrilateral({2, 2, 2, 2});
    ASSERT_EQ(build(m), -1);
    // Corner 3: mid-height nodes 15 and 17, layer nodes 16 and 18.
    EXPECT_EQ(BLKNOD.NBELOW(3), 14);
    EXPECT_EQ(BLKNOD.NDEP(3), 5);
    EXPECT_EQ(BLKNOD.NSURF(3), 3);
    for (int32_t n = 15; n <= 18; ++n) EXPECT_EQ(BLKNOD.NSURF(n), 3);
    for (int32_t n : {16, 18}) {
        EXPECT_EQ(BLKXYZ.CORD(n, 1), 1.0);
        EXPECT_EQ(BLKNOD.AO(n), -10.0f);
    }
    EXPECT_EQ(BLKXYZ.CORD(15, 1), double(BLK1.UNSET));  // mid-height nodes get no position
    // Mid-side node 4: one node per layer, NSURF of the surface node itself is minus its number.
    EXPECT_EQ(BLKNOD.NBELOW(4), 18);
    EXPECT_EQ(BLKNOD.NDEP(4), 3);
    EXPECT_EQ(BLKNOD.NSURF(4), -4);
    EXPECT_EQ(BLKNOD.NSURF(19), 4);
    EXPECT_EQ(BLKXYZ.CORD(19, 1), 1.0);  // the surface node has a position: its column takes it
    for (int32_t n = 1; n <= 8; ++n) EXPECT_EQ(BLKXYZ.CORD(n, 3), 0.0) << n;
    EXPECT_EQ(BLKNOD.NOLAY(1), 0);
}

// Layer nodes at ELEV - D f1/S, then - D f2/S, ..., the last exactly on the bed; a node beyond the
// layer table has layers of equal thickness.
TEST_F(ThreedTest, LayerFractionsGiveTheLayerElevationsAndTheLastIsTheBed) {
    SurfaceMesh m = meshtest::quadrilateral({3, 3, 3, 3});
    m.elev = 1.5f;
    m.bed = -7.3f;
    m.fractions[1] = {1.0f, 2.0f, 5.0f};
    m.fractions[3] = {0.2f, 0.3f, 0.5f};
    ASSERT_EQ(build(m), -1);
    const double D = 1.5 - double(-7.3f);
    auto layer_z = [](int32_t g, int32_t i) { return BLKXYZ.CORD(BLKNOD.NBELOW(g) + 2 * i, 3); };
    EXPECT_NEAR(layer_z(1, 1), 1.5 - D * 1.0 / 8.0, 2e-6);
    EXPECT_NEAR(layer_z(1, 2), 1.5 - D * 3.0 / 8.0, 2e-6);
    EXPECT_EQ(layer_z(1, 3), double(-7.3f));
    EXPECT_NEAR(layer_z(3, 1), 1.5 - D * 0.2, 2e-6);
    EXPECT_NEAR(layer_z(3, 2), 1.5 - D * 0.5, 2e-6);
    EXPECT_EQ(layer_z(3, 3), double(-7.3f));
    EXPECT_NEAR(layer_z(5, 1), 1.5 - D / 3.0, 2e-6);  // table's reset value: equal layers

    // The same quadrilateral numbered beyond the layer table's 6800 rows.
    SurfaceMesh far;
    far.np = 7008;
    far.elements = {{{7001, 7002, 7003, 7004, 7005, 7006, 7007, 7008}}};
    for (int32_t c : {7001, 7003, 7005, 7007}) far.layers[c] = 2;
    ASSERT_EQ(build(far), -1);
    EXPECT_NEAR(layer_z(7003, 1), -5.0, 1e-6);
    EXPECT_EQ(layer_z(7003, 2), -10.0);
}

TEST_F(ThreedTest, UnlayeredMeshKeepsItsNodesElementsAndOrder) {
    SurfaceMesh m = meshtest::quadrilateral({0, 0, 0, 0});
    m.np = 12;
    m.elements.push_back({{3, 9, 10}, 1, 6});        // a line
    m.elements.push_back({{10, 11, 12, 9}, 1, 18});  // a junction
    m.elements.push_back({{11, 12}, 950, 17});       // a special element
    meshtest::load_surface_mesh(m);
    BLKNOD.ELORD(1) = 3;
    BLKNOD.ELORD(3) = 1;
    THREED();
    EXPECT_EQ(BLK1.NP, 12);
    EXPECT_EQ(BLK1.NE, 4);
    EXPECT_EQ(BLK1.NE3D, 4);
    const int32_t order[] = {3, 2, 1, 4};
    for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(BLKNOD.ELORD(i), order[i - 1]);
    for (int32_t e = 1; e <= 4; ++e) EXPECT_EQ(BLKNOD.NOLAY(e), 1);
    EXPECT_EQ(BLKNOD.NETYP(1), 16);
    EXPECT_EQ(BLKNOD.NETYP(2), 6);
    EXPECT_EQ(BLKNOD.NETYP(3), 8);
    EXPECT_EQ(BLKNOD.NETYP(4), 7);
    EXPECT_EQ(BLKNOD.NCORN(3), 5);  // the face pass's count of a four-node element
    EXPECT_EQ(BLKNOD.NSURF(1), 1);
    EXPECT_EQ(BLKNOD.NSURF(2), -2);
    EXPECT_EQ(BLKNOD.NSURF(10), 10);
    EXPECT_EQ(BLKNOD.NSURF(9), -9);
    EXPECT_EQ(BLKNOD.NSURF(11), -11);  // only in the special element: no column of its own
    EXPECT_EQ(BLKXYZ.CORD(9, 3), 0.0);
}

// Places in the order are kept only for what is built: a layered line gets slices only along a
// boundary side; a special element gets a copy per level of its first node's column below the
// surface, none when that node has a single layer (nodes with shallower columns, or none, give
// their last node).
TEST_F(ThreedTest, OnlyWhatIsBuiltHasAPlaceInTheOrder) {
    SurfaceMesh m;
    m.np = 4;
    m.elements = {{{1, 2, 3}, 1, 6}, {{1, 3, 4}, 950, 17}, {{4, 1, 3}, 950, 17}};
    m.layers = {{1, 2}, {3, 1}, {4, 1}};
    // Columns: corner 1 nodes 5-8, mid-side 2 nodes 9-10, corner 3 nodes 11-12; node 4 has none.
    const std::vector<Element> copies = {{0, 950, 17, 3, {5, 11, 4}},
                                         {0, 950, 17, 3, {6, 12, 4}},
                                         {0, 950, 17, 3, {7, 12, 4}},
                                         {0, 950, 17, 3, {8, 12, 4}}};
    for (const bool boundary : {false, true}) {
        SCOPED_TRACE(boundary ? "line on the boundary" : "inner line");
        m.boundary = boundary ? std::vector<int32_t>{2} : std::vector<int32_t>{};
        ASSERT_EQ(build(m), -1);
        expect_complete_order();
        const int32_t first_copy = boundary ? 7 : 6;
        EXPECT_EQ(new_order(), boundary ? (std::vector<int32_t>{1, 5, 6, 4, 2, 7, 8, 9, 10, 3})
                                        : (std::vector<int32_t>{1, 5, 4, 2, 6, 7, 8, 9, 3}));
        if (!boundary) expect_element({1, 1, 6, 3, {1, 2, 3}});
        if (boundary) {
            expect_element({1, 5001, 15, 8, {1, 5, 6, 9, 12, 11, 3, 2}});
            expect_element({6, 5001, 15, 6, {6, 7, 8, 10, 12, 9}});
        }
        for (std::size_t c = 0; c < copies.size(); ++c) {
            Element x = copies[c];
            x.e = first_copy + int32_t(c);
            expect_element(x);
        }
        EXPECT_EQ(BLKNOD.NETYP(2), 17);
        EXPECT_EQ(BLKNOD.NETYP(3), 7);
    }
}

// An element with a code 901-999 counts its own node slots for its faces, whatever element
// came before it.
TEST_F(ThreedTest, SpecialCodeElementsCountTheirOwnNodes) {
    SurfaceMesh m;
    m.np = 11;
    m.elements = {{{1, 2, 3}, 1, 6}, {{4, 5, 6, 7, 8, 9, 10, 11}, 950, 16}};
    for (int32_t c : {4, 6, 8, 10}) m.layers[c] = 1;
    ASSERT_EQ(build(m), -1);
    EXPECT_EQ(BLKNOD.NOLAY(1), 1);
    EXPECT_EQ(BLKNOD.NOLAY(2), 0);
    // Columns: corner 4 nodes 12-13, mid-side 5 14, corner 6 15-16, 7 17, 8 18-19, 9 20,
    // 10 21-22, 11 23.
    expect_element({3, 2950, 12, 8, {13, 14, 16, 17, 19, 20, 22, 23}});
    expect_element({4, 1950, 11, 8, {4, 5, 6, 7, 8, 9, 10, 11}});
    expect_element({2, 950, 21, 20, {13, 14, 16, 17, 19, 20, 22, 23, 12, 15, 18, 21, 4, 5, 6, 7, 8, 9, 10, 11}});
    EXPECT_EQ(new_order(), (std::vector<int32_t>{1, 2, 4, 3}));
}

// A junction element's slices carry, in slots 9-11, the column under the node of its slot 4
// and, in slots 19 and 20, the top and bottom of the column under the two-dimensional node it
// joins (slot 19), walked one node per layer.
TEST_F(ThreedTest, JunctionSlicesCarryTheColumnsOfTheNodesTheyJoin) {
    SurfaceMesh m;
    m.np = 6;
    m.elements = {{{1, 2, 3, 4}, 1, 18}, {{5, 6, 4}, 1, 6}};
    m.layers = {{1, 2}, {3, 2}, {4, 2}, {5, 2}};
    m.boundary = {2, 6};
    meshtest::load_surface_mesh(m);
    BLKNOD.NOP(1, 19) = 5;
    THREED();
    // Columns: corner 1 nodes 7-10, mid-side 2 11-12, corner 3 13-16, corner 5 17-20, mid-side
    // 6 21-22, corner 4 23-26.
    const std::vector<Element> expected = {
        {1, 5001, 18, 8, {1, 7, 8, 11, 14, 13, 3, 2, 4, 23, 24, 0, 0, 0, 0, 0, 0, 0, 5, 17}},
        {2, 5001, 15, 8, {5, 17, 18, 21, 24, 23, 4, 6}},
        {7, 5001, 18, 8, {8, 9, 10, 12, 16, 15, 14, 11, 24, 25, 26, 0, 0, 0, 0, 0, 0, 0, 17, 18}},
        {8, 5001, 15, 8, {18, 19, 20, 22, 26, 25, 24, 21}},
    };
    ASSERT_EQ(BLK1.NE, 8);
    for (const Element& x : expected) expect_element(x);
    EXPECT_EQ(new_order(), (std::vector<int32_t>{1, 4, 7, 3, 2, 6, 8, 5}));
}

TEST_F(ThreedTest, QuadrilateralWhoseCornersEndInNoElementShapeStopsAfterThePass) {
    const int status = build(meshtest::quadrilateral({1, 2, 2, 2}));
    EXPECT_EQ(status, 1);
    const std::string text = listing();
    EXPECT_NE(text.find("\r\n     SPECIFICATION ERROR FOR ELEMENT    1\r\n  LAYERS AT CORNERS ARE AS FOLLOWS\r\n"
                        "    2    3    4    3    4    3    4    3\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" STOP in THREED\r\n"), std::string::npos);
    EXPECT_NE(console.str().find(" STOP in THREED\n"), std::string::npos);
}

TEST_F(ThreedTest, LayeredNodeWithoutDepthStopsNamingTheNode) {
    struct Bad {
        float bed;
        std::vector<float> fractions;
        const char* error;
    };
    const Bad bad[] = {
        {0.0f, {}, " ERROR -- LAYERED NODE 5: BED AT OR ABOVE THE SURFACE\n"},
        {2.0f, {}, " ERROR -- LAYERED NODE 5: BED AT OR ABOVE THE SURFACE\n"},
        {-10.0f, {1.0f, -2.0f, 1.0f}, " ERROR -- LAYERED NODE 5: LAYER 2 OF ZERO OR NEGATIVE THICKNESS\n"},
    };
    for (const Bad& b : bad) {
        SurfaceMesh m = meshtest::quadrilateral({3, 3, 3, 3});
        m.fractions[5] = b.fractions;
        meshtest::load_surface_mesh(m);
        BLKNOD.AO(5) = b.bed;
        console.str("");
        EXPECT_EQ(testsupport::outcome_of([] { THREED(); }).status, 1);
        EXPECT_EQ(console.str(), std::string(b.error) + " STOP in THREED\n");
    }
}

// A layer count below 0 (an LD2 or LD3 card with a negative count) would index outside the
// columns: the run stops naming the node.
TEST_F(ThreedTest, NegativeLayerCountStopsNamingTheNode) {
    meshtest::load_surface_mesh(meshtest::quadrilateral({2, 2, 2, 2}));
    BLKNOD.NDEP(7) = -2;
    EXPECT_EQ(testsupport::outcome_of([] { THREED(); }).status, 1);
    EXPECT_NE(console.str().find("ERROR -- LAYER DEFINITION: LAYER COUNT OF NODE 7 OUT OF RANGE:"), std::string::npos)
        << console.str();
    EXPECT_NE(console.str().find(" STOP in THREED\n"), std::string::npos);
}

TEST_F(ThreedTest, NodeOrElementBeyondTheLimitsStopsWithTheOverflowReport) {
    SurfaceMesh m = meshtest::quadrilateral({2, 2, 2, 2});
    meshtest::load_surface_mesh(m);
    BLK1.MAXP = 20;  // corner 3's column would pass it
    EXPECT_EQ(testsupport::outcome_of([] { THREED(); }).status, testsupport::code_status(8120));
    EXPECT_EQ(console.str(), " STOP in THREED\n");
    EXPECT_NE(listing().find("  ERROR \r\n     NP    NCP   MAXP     NE      K    IHH    NET   MAXE\r\n"
                             "     20      5     20      1      1      0     16  45000\r\n"),
              std::string::npos);
}

}  // namespace
