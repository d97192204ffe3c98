#include <gtest/gtest.h>

#include <cmath>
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
#include "model/mesh/getgeoms.hpp"
#include "test_support.hpp"

using namespace model;

namespace {

constexpr int IGEO = 60;

// Five nodes, a five-node junction element and an inactive three-node one. Coordinates that a
// 4-byte real cannot hold exactly show the widening of the short layouts; the inactive element
// with a negative code shows the sign of the 2-byte fields. The order is the default one (an
// entry 0 for element 1; the inactive element's entry comes after the last active element and
// is not part of the order).
GeomFile small_mesh(GeomLayout layout) {
    GeomFile f;
    f.layout = layout;
    f.header = "ZUMSIM any header text";
    for (int i = 1; i <= 5; ++i) {
        GeomNode n;
        n.x = 1000.1 * i;
        n.y = -0.3 * i;
        n.ALFA = 0.5f * float(i);
        n.AO = -float(i);
        f.mesh.nodes.push_back(n);
        if (layout != GeomLayout::Regular) f.mesh.widths.push_back({float(i), 0.1f * float(i), 0.2f, 3.0f});
    }
    GeomElement a;
    a.NOP = {1, 2, 3, 4, 5, 0, 0, 0};
    a.IMAT = 7;
    a.TH = 0.25f;
    a.ELORD = 0;
    GeomElement b;
    b.NOP = {5, 4, 3, 0, 0, 0, 0, 0};
    b.IMAT = -3;
    b.TH = -1.5f;
    b.ELORD = 2;
    f.mesh.elements = {a, b};
    return f;
}

using testsupport::code_status;
using testsupport::Outcome;

class GetgeomsTest : public testsupport::ScratchTest {
protected:
    GetgeomsTest() : ScratchTest("getgeoms") {}
    int32_t NPF = -1, NEF = -1, NCLF = -1;

    void SetUp() override {
        ScratchTest::SetUp();
        meshtest::fresh_mesh_blocks();
        BLKCCL.LINE.fill(0);
        BLKCCL.LMT.fill(0);
        io::close(ECHO_CHANNEL);
        io::remove_file("echo.txt");
        io::open(ECHO_CHANNEL, "echo.txt");
    }

    void open_bytes(const std::vector<uint8_t>& bytes, bool framed) {
        testsupport::write_file("geo.bin", std::string(bytes.begin(), bytes.end()));
        io::open(IGEO, "geo.bin", io::Status::Old, framed ? io::Form::Unformatted : io::Form::Binary);
        BLK1.IGEO = IGEO;
    }
    void open_file(const GeomFile& f, bool framed) {
        open_bytes(framed ? encode_geom_framed(f) : encode_geom_raw(f), framed);
    }

    Outcome read() {
        console.str("");
        return testsupport::outcome_of([this] { GETGEOMS(NPF, NEF, NCLF); });
    }
    std::string echo() {
        io::close(ECHO_CHANNEL);
        return testsupport::read_file("echo.txt");
    }
};

// The records as a framed file: each with its byte count before and after.
std::vector<uint8_t> framed_records(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& rec : records) {
        io::ByteWriter w;
        w.i4(int32_t(rec.size()));
        bytes.insert(bytes.end(), w.bytes().begin(), w.bytes().end());
        bytes.insert(bytes.end(), rec.begin(), rec.end());
        bytes.insert(bytes.end(), w.bytes().begin(), w.bytes().end());
    }
    return bytes;
}

// A part-3 line of the given nodes (0 after them).
GeomLine line_of(std::initializer_list<int32_t> nodes) {
    GeomLine l{};
    std::size_t i = 0;
    for (int32_t n : nodes) l[i++] = n;
    return l;
}

}  // namespace

// Long and short format, raw and framed, with and without the optional sections: every field
// lands where it belongs, the short layouts widened, and the echo file tells what was read.
TEST_F(GetgeomsTest, EveryLayoutAndSection) {
    struct Sections {
        const char* name;
        bool part2, part3;
    };
    for (GeomLayout layout : {GeomLayout::Long, GeomLayout::Short}) {
        for (bool framed : {false, true}) {
            for (const Sections& s : {Sections{"none", false, false}, Sections{"part-2", true, false},
                                      Sections{"part-3", false, true}, Sections{"both", true, true}}) {
                SCOPED_TRACE(std::string(layout == GeomLayout::Long ? "long" : "short") +
                             (framed ? " framed " : " raw ") + s.name);
                SetUp();
                GeomFile f = small_mesh(layout);
                if (s.part2) {
                    f.has_part2 = true;
                    f.P2A = {1, 2, 3, 4, 5};
                    f.P2B = {-1, -2, -3, -4, -5};
                }
                if (s.part3) {
                    f.has_part3 = true;
                    f.part3_marker = "part-3xy";  // the last two bytes are free
                    f.lines = {line_of({1, 2, 3}), line_of({}), line_of({5, 4})};
                }
                open_file(f, framed);
                const Outcome o = read();
                ASSERT_FALSE(o.stopped) << o.message << console.str();
                EXPECT_EQ(NPF, 5);
                EXPECT_EQ(NEF, 2);
                EXPECT_EQ(NCLF, s.part3 ? 3 : 0);
                EXPECT_FALSE(io::is_open(IGEO));
                const bool wide = layout == GeomLayout::Long;
                for (int n = 1; n <= 5; ++n) {
                    EXPECT_EQ(BLKXYZ.CORD(n, 1), wide ? 1000.1 * n : double(float(1000.1 * n))) << n;
                    EXPECT_EQ(BLKXYZ.CORD(n, 2), wide ? -0.3 * n : double(float(-0.3 * n))) << n;
                    EXPECT_EQ(BLKXYZ.CORD(n, 3), 0.0);
                    EXPECT_EQ(BLKNOD.ALFA(n), 0.5f * float(n));
                    EXPECT_EQ(BLKNOD.AO(n), -float(n));
                    EXPECT_EQ(BLKNOD.WIDTH(n), float(n));
                    EXPECT_EQ(BLKNOD.SS1(n), 0.1f * float(n));
                    EXPECT_EQ(BLKNOD.SS2(n), 0.2f);
                    EXPECT_EQ(BLKNOD.WIDS(n), 3.0f);
                    EXPECT_EQ(BLKNOD.P2A(n), s.part2 ? float(n) : 0.0f);
                    EXPECT_EQ(BLKNOD.P2B(n), s.part2 ? -float(n) : 0.0f);
                }
                EXPECT_EQ(BLKNOD.NOP(1, 5), 5);
                EXPECT_EQ(BLKNOD.NOP(2, 3), 3);
                EXPECT_EQ(BLKNOD.NOP(2, 4), 0);
                EXPECT_EQ(BLKNOD.NOPS(1, 5), wide ? 0 : 5);
                EXPECT_EQ(BLKNOD.IMAT(1), 7);
                EXPECT_EQ(BLKNOD.IMAT(2), -3);
                EXPECT_EQ(BLKNOD.TH(1), 0.25f);
                EXPECT_EQ(BLKNOD.TH(2), -1.5f);
                EXPECT_EQ(BLKNOD.ELORD(1), 0);
                EXPECT_EQ(BLKNOD.ELORD(2), 2);
                if (s.part3) {
                    EXPECT_EQ(BLKCCL.LMT(1), 3);
                    EXPECT_EQ(BLKCCL.LMT(2), 0);
                    EXPECT_EQ(BLKCCL.LMT(3), 2);
                    EXPECT_EQ(BLKCCL.LINE(3, 1), 5);
                    EXPECT_EQ(BLKCCL.LINE(1, 3), 3);
                }
                const std::string e = echo();
                EXPECT_EQ(e.find(" READING SHORT FORMAT \r\n") != std::string::npos, !wide);
                EXPECT_EQ(e.find(" reading part 2\r\n") != std::string::npos, s.part2);
                EXPECT_EQ(e.find(" reading part 3\r\n") != std::string::npos, s.part3);
                EXPECT_EQ(console.str(), "");
            }
        }
    }
}

// After a part-2 section a marker other than part-3 ends the sections; a part-2 section after
// a part-3 section is not read.
TEST_F(GetgeomsTest, SectionsEndAtAnyOtherMarker) {
    GeomFile f = small_mesh(GeomLayout::Long);
    f.has_part2 = true;
    f.P2A = {1, 2, 3, 4, 5};
    f.P2B = {1, 1, 1, 1, 1};
    f.has_part3 = true;
    f.part3_marker = "part-4  ";
    f.lines = {line_of({1, 2})};
    open_file(f, false);
    ASSERT_FALSE(read().stopped);
    EXPECT_EQ(NCLF, 0);
    EXPECT_EQ(BLKNOD.P2A(3), 3.0f);
    EXPECT_EQ(BLKCCL.LMT(1), 0);
    EXPECT_EQ(echo().find("reading part 3"), std::string::npos);

    // part-3 first, then a part-2 marker: the part-2 values are not taken.
    SetUp();
    std::vector<uint8_t> bytes = encode_geom_raw(small_mesh(GeomLayout::Short));
    io::ByteWriter w;
    w.text("part-3  ").i4(1);
    for (int32_t v : line_of({4, 5})) w.i4(v);
    w.text("part-2  ");
    for (int i = 0; i < 10; ++i) w.r4(9.0f);
    bytes.insert(bytes.end(), w.bytes().begin(), w.bytes().end());
    open_bytes(bytes, false);
    ASSERT_FALSE(read().stopped);
    EXPECT_EQ(NCLF, 1);
    EXPECT_EQ(BLKCCL.LMT(1), 2);
    EXPECT_EQ(BLKNOD.P2A(1), 0.0f);
}

// Framed: a marker record shorter than the 8-byte marker group is no marker, whatever its first
// six bytes spell, so the sections end there; the same records with a marker of 8 bytes are
// read.
TEST_F(GetgeomsTest, MarkerRecordShorterThanItsGroupEndsTheSections) {
    GeomFile f = small_mesh(GeomLayout::Long);
    f.has_part2 = true;
    f.P2A = {1, 2, 3, 4, 5};
    f.P2B = {1, 1, 1, 1, 1};
    f.has_part3 = true;
    f.lines = {line_of({1, 2})};
    const std::vector<std::vector<uint8_t>> groups = encode_geom_groups(f);
    ASSERT_EQ(groups.size(), 7u);  // header, counts, mesh, two markers and their values
    struct Case {
        const char* name;
        std::size_t cut;  // the group whose record is cut to `bytes` (none when beyond the groups)
        std::size_t bytes;
        float p2a;
        int32_t ncl;
    } cases[] = {{"both markers of 8 bytes", groups.size(), 0, 3.0f, 1},
                 {"part-2 marker of 6 bytes", 3, 6, 0.0f, 0},
                 {"part-3 marker of 7 bytes", 5, 7, 3.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<std::vector<uint8_t>> records = groups;
        if (c.cut < records.size()) records[c.cut].resize(c.bytes);
        open_bytes(framed_records(records), true);
        const Outcome o = read();
        ASSERT_FALSE(o.stopped) << console.str();
        EXPECT_EQ(console.str(), "");
        EXPECT_EQ(BLKNOD.P2A(3), c.p2a);
        EXPECT_EQ(NCLF, c.ncl);
        EXPECT_EQ(BLKCCL.LMT(1), 2 * c.ncl);
    }
}

// The regular layout: read only as the fallback, from where the failed read left the file.
TEST_F(GetgeomsTest, RegularLayoutFallback) {
    const std::string fallback =
        "  Error reading alternate binary geometry file\n  Read of regular file will be attempted\n";
    const std::string error =
        "  Error reading binary geometry file\n  Execution terminated\n STOP in Subroutine GETGEOMS\n";
    // A file of the regular layout alone: the short read meets its end (raw) or takes its only
    // record (framed), so the fallback finds nothing left.
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "raw");
        SetUp();
        open_file(small_mesh(GeomLayout::Regular), framed);
        const Outcome o = read();
        ASSERT_TRUE(o.stopped);
        EXPECT_EQ(o.status, code_status(7936));
        EXPECT_EQ(o.message, "7936");
        EXPECT_EQ(console.str(), fallback + error);
        EXPECT_NE(
            echo().find(" READING SHORT FORMAT \r\n  Error reading binary geometry file\r\n  Execution terminated\r\n"),
            std::string::npos);
    }
    // Framed: a record too short for the short format, then a regular-layout record.
    SetUp();
    const std::vector<std::vector<uint8_t>> groups = encode_geom_groups(small_mesh(GeomLayout::Regular));
    ASSERT_EQ(groups.size(), 1u);
    open_bytes(framed_records({std::vector<uint8_t>(groups[0].begin(), groups[0].begin() + 12), groups[0]}), true);
    const Outcome o = read();
    ASSERT_FALSE(o.stopped) << console.str();
    EXPECT_EQ(console.str(), fallback);
    EXPECT_EQ(NPF, 5);
    EXPECT_EQ(NEF, 2);
    EXPECT_EQ(BLKXYZ.CORD(4, 1), double(float(4000.4)));
    EXPECT_EQ(BLKNOD.AO(4), -4.0f);
    EXPECT_EQ(BLKNOD.WIDTH(4), 0.0f);
    EXPECT_EQ(BLKNOD.NOP(2, 1), 5);
    EXPECT_EQ(BLKNOD.IMAT(2), -3);
}

// Counts beyond the dimensions, and files that cannot be read at all.
TEST_F(GetgeomsTest, LimitAndReadStops) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool framed;
        int status;
        std::string message;
        std::string console;
        std::string echo;  // "" when not checked
    };
    // Long format: only the header and the counts are needed before the limit stop.
    io::ByteWriter lw;
    lw.text("ZUMGEN" + std::string(994, ' ')).i4(100001).i4(45001);
    // Short format with 100001 nodes (one element), and with 45001 elements (one node).
    GeomFile many_nodes = small_mesh(GeomLayout::Short);
    many_nodes.mesh.nodes.resize(100001);
    many_nodes.mesh.widths.resize(100001);
    many_nodes.mesh.elements.resize(1);
    GeomFile many_elements = small_mesh(GeomLayout::Short);
    many_elements.mesh.elements.resize(45001);
    GeomFile cut = small_mesh(GeomLayout::Long);
    cut.has_part2 = true;
    cut.P2A = {1, 2, 3, 4, 5};
    cut.P2B = {1, 2, 3, 4, 5};
    std::vector<uint8_t> cut_bytes = encode_geom_raw(cut);
    cut_bytes.resize(cut_bytes.size() - 4);
    // Counts that no file of this size can hold (the short read would ask for 64 GB).
    io::ByteWriter huge;
    huge.i4(0x7FFFFFFF).i4(0x7FFFFFFF).i4(0).i4(0);
    io::ByteWriter negative;
    negative.i4(-3).i4(4);

    const std::string read_error =
        "  Error reading binary geometry file\n  Execution terminated\n STOP in Subroutine GETGEOMS\n";
    const std::string fallback =
        "  Error reading alternate binary geometry file\n  Read of regular file will be attempted\n";
    const std::vector<Case> cases = {
        {"long counts above both limits", lw.bytes(), false, 1, "Subroutine GETGEOMS",
         "  Number of nodes on binary geometry file exceeds dimensions \n"
         "  Increase value of MNP in PARAM.COM\n"
         "  Number of nodes in geo file =       100001\n"
         "  Number of elements on binary geometry file exceeds dimensions\n"
         "  Increase value of MEL in PARAM.COM\n"
         "  Number of elements in geo file =        45001\n",
         ""},
        {"short with 100001 nodes", encode_geom_raw(many_nodes), false, code_status(7937), "7937",
         "Execution stopped.  Number of nodes -***** exceeds parameter limit of*****\n"
         " STOP in GETGEOMS - EXCEEDED MAXP\n",
         "Execution stopped.  Number of nodes -***** exceeds parameter limit of*****\r\n"},
        {"short with 45001 elements", encode_geom_framed(many_elements), true, code_status(7938), "7938",
         "Execution stopped.  Number of elements -45001 exceeds parameter limit of45000\n"
         " STOP in GETGEOMS - EXCEEDED MAXE\n",
         "Execution stopped.  Number of elements -45001 exceeds parameter limit of45000\r\n"},
        {"file of five bytes",
         {'Z', 'U', 'M', 'G', 'E'},
         false,
         code_status(7936),
         "7936",
         read_error,
         "  Error reading binary geometry file\r\n  Execution terminated\r\n"},
        {"framed file without records", {}, true, code_status(7936), "7936", read_error, ""},
        {"part-2 values cut short", cut_bytes, false, code_status(7936), "7936", read_error, ""},
        {"short counts beyond the file", huge.bytes(), false, code_status(7936), "7936", fallback + read_error, ""},
        {"negative node count", negative.bytes(), false, code_status(7936), "7936", fallback + read_error, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        open_bytes(c.bytes, c.framed);
        const Outcome o = read();
        ASSERT_TRUE(o.stopped);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(console.str(), c.console);
        if (!c.echo.empty()) {
            EXPECT_NE(echo().find(c.echo), std::string::npos) << echo();
        }
    }
}

// A continuity-line section that does not fit the model's table stops instead of writing
// past it.
TEST_F(GetgeomsTest, ContinuityLinesBeyondTheTableStop) {
    GeomLine long_line{};
    for (int i = 0; i < 97; ++i) long_line[std::size_t(i)] = 1 + i % 5;
    struct Case {
        const char* name;
        std::vector<GeomLine> lines;
        std::string console;
    };
    const std::vector<Case> cases = {
        {"41 lines", std::vector<GeomLine>(41, line_of({1, 2})),
         " ERROR -- GEOMETRY FILE PART 3: LINE COUNT OUT OF RANGE:          41\n"},
        {"97 nodes on a line",
         {line_of({1}), long_line},
         " ERROR -- GEOMETRY FILE PART 3: NODE COUNT OF LINE 2 OUT OF RANGE:          97\n"},
        {"node beyond the node tables",
         {line_of({1, 100001})},
         " ERROR -- GEOMETRY FILE PART 3: NODE NUMBER OUT OF RANGE:      100001\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        GeomFile f = small_mesh(GeomLayout::Long);
        f.has_part3 = true;
        f.lines = c.lines;
        open_file(f, false);
        const Outcome o = read();
        ASSERT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(console.str(), c.console + " STOP in GETGEOMS\n");
    }
    // 96 nodes fit.
    SetUp();
    GeomFile f = small_mesh(GeomLayout::Long);
    f.has_part3 = true;
    long_line[96] = 0;
    f.lines = {long_line};
    open_file(f, false);
    ASSERT_FALSE(read().stopped) << console.str();
    EXPECT_EQ(BLKCCL.LMT(1), 96);
    EXPECT_EQ(BLKCCL.LINE(1, 96), 1 + 95 % 5);
}

// A mesh that would send the model outside its node or element tables, has an element that no
// element routine computes or an order that is not a permutation, or gives it nothing to
// compute on, is refused in the long and short format, raw and framed, naming the node or
// element and the value; the mesh blocks keep what they held.
TEST_F(GetgeomsTest, DamagedMeshStops) {
    struct Case {
        const char* error;  // the error line after "ERROR -- GEOMETRY FILE: "
        void (*damage)(GeomFile&);
    };
    const std::vector<Case> cases = {
        {"CORNER 3 OF ELEMENT 1 OUT OF RANGE:           0", [](GeomFile& f) { f.mesh.elements[0].NOP[2] = 0; }},
        {"CORNER 1 OF ELEMENT 1 OUT OF RANGE:           0", [](GeomFile& f) { f.mesh.elements[0].NOP[0] = 0; }},
        {"NODE 2 OF ELEMENT 1 OUT OF RANGE:           6", [](GeomFile& f) { f.mesh.elements[0].NOP[1] = 6; }},
        {"NODE 4 OF ELEMENT 1 OUT OF RANGE:          -2", [](GeomFile& f) { f.mesh.elements[0].NOP[3] = -2; }},
        {"ORDER ENTRY OF ELEMENT 2 OUT OF RANGE:           3", [](GeomFile& f) { f.mesh.elements[1].ELORD = 3; }},
        {"ORDER ENTRY OF ELEMENT 1 OUT OF RANGE:          -1", [](GeomFile& f) { f.mesh.elements[0].ELORD = -1; }},
        {"ACTIVE ELEMENT COUNT OUT OF RANGE:           0", [](GeomFile& f) { f.mesh.elements[0].IMAT = 0; }},
        {"ELEMENT COUNT OUT OF RANGE:           0", [](GeomFile& f) { f.mesh.elements.clear(); }},
        {"NODE COUNT OUT OF RANGE:           0",
         [](GeomFile& f) {
             f.mesh.nodes.clear();
             f.mesh.widths.clear();
         }},
        {"X OF NODE 4 OUT OF RANGE:            NaN", [](GeomFile& f) { f.mesh.nodes[3].x = std::nan(""); }},
        {"Y OF NODE 2 OUT OF RANGE:      -Infinity", [](GeomFile& f) { f.mesh.nodes[1].y = -HUGE_VAL; }},
        // Slot patterns that the element routine an element goes to cannot compute.
        {"NODE COUNT OF ELEMENT 1 OUT OF RANGE:           7",
         [](GeomFile& f) { f.mesh.elements[0].NOP = {1, 2, 3, 4, 5, 4, 3, 0}; }},
        {"NODE 4 OF ELEMENT 1 OUT OF RANGE:           0", [](GeomFile& f) { f.mesh.elements[0].NOP[3] = 0; }},
        {"CORNER 7 OF ELEMENT 1 OUT OF RANGE:           0",
         [](GeomFile& f) { f.mesh.elements[0].NOP = {1, 2, 3, 4, 5, 1, 0, 2}; }},
        {"NODE COUNT OF ELEMENT 1 OUT OF RANGE:           2",
         [](GeomFile& f) { f.mesh.elements[0].NOP = {1, 2, 0, 0, 0, 0, 0, 0}; }},
        // Orders that are not a permutation of the active elements.
        {"ORDER ENTRY OF ELEMENT 2 REPEATS THAT OF ELEMENT 1: 1",
         [](GeomFile& f) {
             f.mesh.elements[1].IMAT = 3;
             f.mesh.elements[1].ELORD = 1;
         }},
        {"ACTIVE ELEMENT MISSING FROM THE ORDER: 1", [](GeomFile& f) { f.mesh.elements[0].ELORD = 2; }},
        {"ORDER ENTRY OF ELEMENT 2 OUT OF RANGE:           3",
         [](GeomFile& f) {
             f.mesh.elements[0].ELORD = 2;
             f.mesh.elements[1].IMAT = 3;
             f.mesh.elements[1].ELORD = 0;
         }},
    };
    for (const Case& c : cases)
        for (GeomLayout layout : {GeomLayout::Long, GeomLayout::Short})
            for (bool framed : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.error << ", layout " << int(layout) << (framed ? ", framed" : ""));
                SetUp();
                GeomFile f = small_mesh(layout);
                c.damage(f);
                open_file(f, framed);
                const Outcome o = read();
                ASSERT_TRUE(o.stopped) << console.str();
                EXPECT_EQ(o.status, 1);
                const std::string tail = std::string(" ERROR -- GEOMETRY FILE: ") + c.error + "\n STOP in GETGEOMS\n";
                ASSERT_GE(console.str().size(), tail.size());
                EXPECT_EQ(console.str().substr(console.str().size() - tail.size()), tail);
                EXPECT_EQ(BLKXYZ.CORD(1, 1), double(BLK1.UNSET));
                EXPECT_EQ(BLKNOD.IMAT(1), 0);
            }
}

// What a read leaves in the blocks for the nodes and elements of a small mesh (and one past
// them), every field as a double.
std::vector<double> mesh_blocks() {
    std::vector<double> v;
    for (long n = 1; n <= 6; ++n)
        for (double x : {BLKXYZ.CORD(n, 1), BLKXYZ.CORD(n, 2), double(BLKNOD.XY4(1, n)), double(BLKNOD.XY4(2, n)),
                         double(BLKNOD.ALFA(n)), double(BLKNOD.AO(n)), double(BLKNOD.WIDTH(n)), double(BLKNOD.SS1(n)),
                         double(BLKNOD.SS2(n)), double(BLKNOD.WIDS(n))})
            v.push_back(x);
    for (long e = 1; e <= 3; ++e) {
        for (long k = 1; k <= 8; ++k) {
            v.push_back(BLKNOD.NOP(e, k));
            v.push_back(BLKNOD.NOPS(e, k));
        }
        for (double x :
             {double(BLKNOD.IMAT(e)), double(BLKNOD.TH(e)), double(BLKNOD.ELORD(e)), double(BLKNOD.ELORD2(e))})
            v.push_back(x);
    }
    return v;
}

// Model calls in turn on the same file, a changed one, a damaged one and the first again: each
// call gives the blocks, messages and stop that its file gives after a different file, and the
// changed fields are the changed file's own.
TEST_F(GetgeomsTest, EachCallReadsItsOwnFile) {
    enum class Change { None, Moved, Damaged, Other };
    struct Step {
        const char* name;
        GeomLayout layout;
        bool framed;
        Change change;
    };
    const Step steps[] = {
        {"long", GeomLayout::Long, false, Change::None},
        {"long again", GeomLayout::Long, false, Change::None},
        {"long moved", GeomLayout::Long, false, Change::Moved},
        {"long damaged", GeomLayout::Long, false, Change::Damaged},
        {"long damaged again", GeomLayout::Long, false, Change::Damaged},
        {"long framed", GeomLayout::Long, true, Change::None},
        {"short", GeomLayout::Short, false, Change::None},
        {"short again", GeomLayout::Short, false, Change::None},
        {"short framed", GeomLayout::Short, true, Change::None},
        {"short framed again", GeomLayout::Short, true, Change::None},
        {"long last", GeomLayout::Long, false, Change::None},
    };
    struct Result {
        bool stopped;
        std::string console, echo;
        std::vector<double> blocks;
    };
    const auto call = [this](GeomLayout layout, bool framed, Change change) {
        SetUp();
        GeomFile f = small_mesh(layout);
        f.has_part2 = true;
        f.P2A = {1, 2, 3, 4, 5};
        f.P2B = {5, 4, 3, 2, 1};
        if (change == Change::Moved) {
            f.mesh.nodes[3].x += 0.5;
            f.mesh.elements[1].IMAT = 4;
        }
        if (change == Change::Damaged) f.mesh.elements[0].NOP[2] = 0;
        if (change == Change::Other) f.mesh.nodes[0].y = 7.0;
        open_file(f, framed);
        const Outcome o = read();
        return Result{o.stopped, console.str(), echo(), mesh_blocks()};
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        const Result turn = call(st.layout, st.framed, st.change);
        const double x4 = 4000.4 + (st.change == Change::Moved ? 0.5 : 0.0);
        if (st.change == Change::Damaged) {
            EXPECT_TRUE(turn.stopped);
            EXPECT_NE(turn.console.find("CORNER 3 OF ELEMENT 1 OUT OF RANGE"), std::string::npos);
        } else {
            ASSERT_FALSE(turn.stopped) << turn.console;
            EXPECT_EQ(BLKXYZ.CORD(4, 1), st.layout == GeomLayout::Long ? x4 : double(float(x4)));
            EXPECT_EQ(BLKNOD.IMAT(2), st.change == Change::Moved ? 4 : -3);
            EXPECT_EQ(BLKNOD.P2B(1), 5.0f);
        }
        EXPECT_NE(turn.echo.find(" reading part 2\r\n"), std::string::npos);
        (void)call(GeomLayout::Long, false, Change::Other);
        const Result after_other = call(st.layout, st.framed, st.change);
        EXPECT_EQ(turn.stopped, after_other.stopped);
        EXPECT_EQ(turn.console, after_other.console);
        EXPECT_EQ(turn.echo, after_other.echo);
        EXPECT_EQ(turn.blocks, after_other.blocks);
    }
}

// No geometry file named: nothing read, nothing changed.
TEST_F(GetgeomsTest, NoFileNamed) {
    BLK1.IGEO = 0;
    BLKNOD.AO(1) = 4.0f;
    ASSERT_FALSE(read().stopped);
    EXPECT_EQ(NCLF, 0);
    EXPECT_EQ(BLKNOD.AO(1), 4.0f);
    EXPECT_EQ(BLKXYZ.CORD(1, 1), double(BLK1.UNSET));
    EXPECT_EQ(BLK1.MAXP, 100000);
    EXPECT_EQ(BLK1.MAXE, 45000);
}
