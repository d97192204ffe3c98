// The geometry file's byte layouts: golden bytes of tiny files, round trips through the encoder
// and decoder in every layout and framing, the checks of a mesh, the writer tool and the
// example's generator.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "driver_fixtures.hpp"
#include "io/binary.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/mesh/geomfile.hpp"
#include "model/solver/coef2.hpp"
#include "test_support.hpp"

using model::GeomFile;
using model::GeomLayout;

namespace {

std::vector<uint8_t> hex(const std::string& h) {
    std::vector<uint8_t> b;
    std::string digits;
    for (char c : h)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        b.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return b;
}

// One node (1, 2, ALFA 0.5, AO -1, width 3 0 0 0), one element (node 1, IMAT 7, order 1).
GeomFile tiny(GeomLayout layout) {
    GeomFile f;
    f.layout = layout;
    f.mesh.nodes = {{1.0, 2.0, 0.5f, -1.0f}};
    model::GeomElement e;
    e.NOP = {1, 0, 0, 0, 0, 0, 0, 0};
    e.IMAT = 7;
    e.TH = 0.0f;
    e.ELORD = 1;
    f.mesh.elements = {e};
    if (layout != GeomLayout::Regular) f.mesh.widths = {{3.0f, 0.0f, 0.0f, 0.0f}};
    return f;
}

// A mesh with values of every kind, exactly representable in 4 bytes, negative node numbers
// included (2-byte fields sign-extend).
GeomFile sample(GeomLayout layout, bool part2, bool part3) {
    GeomFile f;
    f.layout = layout;
    f.header = "ZUMSIM any header text";
    f.header.resize(1000, '.');
    for (int n = 0; n < 5; ++n) {
        f.mesh.nodes.push_back({1000.5 * n, -250.25 * n, 0.125f * float(n), -2.5f + float(n)});
        if (layout != GeomLayout::Regular) f.mesh.widths.push_back({float(n), 0.5f, 1.5f, 2.0f * float(n)});
    }
    for (int e = 0; e < 3; ++e) {
        model::GeomElement el;
        el.NOP = {e + 1, e + 2, e + 3, 0, 0, 0, 0, e == 2 ? -7 : 0};
        el.IMAT = e == 1 ? -3 : 900 + e;
        el.TH = 0.75f * float(e);
        el.ELORD = 3 - e;
        f.mesh.elements.push_back(el);
    }
    if (layout == GeomLayout::Regular) return f;
    if (part2) {
        f.has_part2 = true;
        for (int n = 0; n < 5; ++n) {
            f.P2A.push_back(0.5f * float(n));
            f.P2B.push_back(-1.0f * float(n));
        }
    }
    if (part3) {
        f.has_part3 = true;
        model::GeomLine a{}, b{};
        a[0] = 1;
        a[1] = 2;
        a[2] = 5;
        for (int j = 0; j < model::GEOM_LINE_ENTRIES; ++j) b[std::size_t(j)] = j + 1;  // no 0
        f.lines = {a, b, model::GeomLine{}};
    }
    return f;
}

void expect_same(const GeomFile& a, const GeomFile& b) {
    ASSERT_EQ(a.layout, b.layout);
    if (a.layout == GeomLayout::Long) {
        EXPECT_EQ(a.header, b.header);
    }
    ASSERT_EQ(a.mesh.nodes.size(), b.mesh.nodes.size());
    for (std::size_t n = 0; n < a.mesh.nodes.size(); ++n) {
        EXPECT_EQ(a.mesh.nodes[n].x, b.mesh.nodes[n].x);
        EXPECT_EQ(a.mesh.nodes[n].y, b.mesh.nodes[n].y);
        EXPECT_EQ(a.mesh.nodes[n].ALFA, b.mesh.nodes[n].ALFA);
        EXPECT_EQ(a.mesh.nodes[n].AO, b.mesh.nodes[n].AO);
    }
    ASSERT_EQ(a.mesh.elements.size(), b.mesh.elements.size());
    for (std::size_t e = 0; e < a.mesh.elements.size(); ++e) {
        EXPECT_EQ(a.mesh.elements[e].NOP, b.mesh.elements[e].NOP);
        EXPECT_EQ(a.mesh.elements[e].IMAT, b.mesh.elements[e].IMAT);
        EXPECT_EQ(a.mesh.elements[e].TH, b.mesh.elements[e].TH);
        EXPECT_EQ(a.mesh.elements[e].ELORD, b.mesh.elements[e].ELORD);
    }
    ASSERT_EQ(a.mesh.widths.size(), b.mesh.widths.size());
    for (std::size_t n = 0; n < a.mesh.widths.size(); ++n) {
        EXPECT_EQ(a.mesh.widths[n].WIDTH, b.mesh.widths[n].WIDTH);
        EXPECT_EQ(a.mesh.widths[n].SS1, b.mesh.widths[n].SS1);
        EXPECT_EQ(a.mesh.widths[n].SS2, b.mesh.widths[n].SS2);
        EXPECT_EQ(a.mesh.widths[n].WIDS, b.mesh.widths[n].WIDS);
    }
    EXPECT_EQ(a.has_part2, b.has_part2);
    EXPECT_EQ(a.P2A, b.P2A);
    EXPECT_EQ(a.P2B, b.P2B);
    EXPECT_EQ(a.has_part3, b.has_part3);
    EXPECT_EQ(a.lines, b.lines);
}

}  // namespace

TEST(GeomFileBytes, ShortFormatWithPart2MatchesGoldenBytes) {
    GeomFile f = tiny(GeomLayout::Short);
    f.has_part2 = true;
    f.P2A = {1.5f};
    f.P2B = {-2.0f};
    const auto golden =
        hex("01000000 01000000"                        // NP, NE
            "0000803f 00000040 0000003f 000080bf"      // x, y, ALFA, AO (4 bytes each)
            "0100 0000 0000 0000 0000 0000 0000 0000"  // NOP(1..8), 2 bytes each
            "0700 00000000 0100"                       // IMAT, TH, ELORD
            "00004040 00000000 00000000 00000000"      // WIDTH, SS1, SS2, WIDS
            "7061 7274 2d32 2020"                      // "part-2  "
            "0000c03f 000000c0");                      // P2A, P2B
    EXPECT_EQ(model::encode_geom_raw(f), golden);
}

TEST(GeomFileBytes, LongFormatMatchesGoldenBytesAfterHeader) {
    GeomFile f = tiny(GeomLayout::Long);
    f.header = "ZUMGEN mesh";
    const auto bytes = model::encode_geom_raw(f);
    ASSERT_EQ(bytes.size(), 1000u + 8u + 40u + 42u);
    std::string header(bytes.begin(), bytes.begin() + 1000);
    EXPECT_EQ(header, "ZUMGEN mesh" + std::string(989, ' '));
    const auto golden =
        hex("01000000 01000000"                  // NP, NE
            "000000000000f03f 0000000000000040"  // x, y (8 bytes each)
            "0000003f 000080bf"                  // ALFA, AO
            "01000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
            "0700 00000000 01000000"                 // IMAT (2), TH, ELORD (4)
            "00004040 00000000 00000000 00000000");  // width record
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1000, bytes.end()), golden);
}

TEST(GeomFileBytes, RegularLayoutHasNoWidthsAndNoSections) {
    GeomFile f = tiny(GeomLayout::Regular);
    f.has_part2 = true;  // sections never follow the regular layout
    f.P2A = {1.0f};
    f.P2B = {1.0f};
    EXPECT_EQ(model::encode_geom_raw(f).size(), 8u + 16u + 24u);
}

TEST(GeomFileBytes, FramedFileHasOneRecordPerGroup) {
    struct Case {
        GeomLayout layout;
        bool p2, p3;
        std::vector<std::size_t> records;
    };
    const Case cases[] = {
        {GeomLayout::Long, false, false, {1000, 8, 40 * 5 + 42 * 3}},
        {GeomLayout::Long, true, true, {1000, 8, 40 * 5 + 42 * 3, 8, 40, 8, 4 + 1400 * 3}},
        {GeomLayout::Short, false, true, {8 + 32 * 5 + 24 * 3, 8, 4 + 1400 * 3}},
        {GeomLayout::Regular, false, false, {8 + 16 * 5 + 24 * 3}},
    };
    for (const Case& c : cases) {
        const auto raw = model::encode_geom_raw(sample(c.layout, c.p2, c.p3));
        const auto framed = model::encode_geom_framed(sample(c.layout, c.p2, c.p3));
        std::size_t pos = 0, total = 0;
        for (std::size_t r = 0; r < c.records.size(); ++r) {
            io::ByteReader head(framed.data() + pos, 4);
            io::ByteReader tail(framed.data() + pos + 4 + c.records[r], 4);
            EXPECT_EQ(std::size_t(head.i4()), c.records[r]) << "record " << r;
            EXPECT_EQ(std::size_t(tail.i4()), c.records[r]) << "record " << r;
            // The record holds the raw stream's bytes of its group.
            EXPECT_TRUE(std::equal(framed.begin() + long(pos + 4), framed.begin() + long(pos + 4 + c.records[r]),
                                   raw.begin() + long(total)));
            pos += 8 + c.records[r];
            total += c.records[r];
        }
        EXPECT_EQ(pos, framed.size());
        EXPECT_EQ(total, raw.size());
    }
}

TEST(GeomFileRoundTrip, EveryLayoutFramingAndSectionCombination) {
    for (GeomLayout layout : {GeomLayout::Long, GeomLayout::Short, GeomLayout::Regular})
        for (bool framed : {false, true})
            for (int sections = 0; sections < 4; ++sections) {
                SCOPED_TRACE(testing::Message()
                             << "layout " << int(layout) << " framed " << framed << " sections " << sections);
                const GeomFile f = sample(layout, sections & 1, sections & 2);
                GeomFile back;
                ASSERT_TRUE(framed ? model::decode_geom_framed(model::encode_geom_framed(f), back)
                                   : model::decode_geom_raw(model::encode_geom_raw(f), back));
                expect_same(f, back);
            }
}

TEST(GeomFileRoundTrip, LongMagicDecidesTheLayoutAndZumsimReadsLikeZumgen) {
    GeomFile f = sample(GeomLayout::Long, false, false);
    for (const char* magic : {"ZUMGEN", "ZUMSIM"}) {
        f.header = std::string(magic) + std::string(994, '\x7f');
        GeomFile back;
        ASSERT_TRUE(model::decode_geom_raw(model::encode_geom_raw(f), back));
        expect_same(f, back);
    }
    // Any other six bytes mean a file without header, whatever follows.
    EXPECT_TRUE(model::geom_is_long_magic("ZUMGENxyz"));
    EXPECT_FALSE(model::geom_is_long_magic("zumgen"));
    EXPECT_FALSE(model::geom_is_long_magic("ZUMGE"));
}

TEST(GeomFileSections, MarkersAreTheirFirstSixBytes) {
    EXPECT_EQ(model::geom_marker_kind("part-3\xff\x01"), 3);
    EXPECT_EQ(model::geom_marker_kind("part-2xy"), 2);
    EXPECT_EQ(model::geom_marker_kind("PART-2  "), 0);
    EXPECT_EQ(model::geom_marker_kind("part-4  "), 0);

    // A part-3 marker with odd last bytes is read; a part-2 after part-3 is not.
    GeomFile f = sample(GeomLayout::Short, false, true);
    f.part3_marker = "part-3\x01\x02";
    GeomFile back;
    ASSERT_TRUE(model::decode_geom_raw(model::encode_geom_raw(f), back));
    EXPECT_TRUE(back.has_part3);
    EXPECT_EQ(back.lines, f.lines);

    // After part-2 any marker other than part-3 ends the sections; part-2 values stay.
    GeomFile g = sample(GeomLayout::Long, true, true);
    g.part3_marker = "other   ";
    ASSERT_TRUE(model::decode_geom_raw(model::encode_geom_raw(g), back));
    EXPECT_TRUE(back.has_part2);
    EXPECT_EQ(back.P2A, g.P2A);
    EXPECT_FALSE(back.has_part3);
}

TEST(GeomFileSections, LineLengthCountsEntriesBeforeTheFirstZero) {
    model::GeomLine line{};
    EXPECT_EQ(model::geom_line_length(line), 0);
    line[0] = 4;
    line[1] = 9;
    line[3] = 2;  // after the first 0: not part of the line
    EXPECT_EQ(model::geom_line_length(line), 2);
    line.fill(1);
    EXPECT_EQ(model::geom_line_length(line), 350);
}

TEST(GeomFileDecode, ShortBytesFailWithoutConsumingAndCutSectionsFail) {
    const auto bytes = model::encode_geom_raw(sample(GeomLayout::Short, true, false));
    // Body cut by one byte: the short decode refuses and leaves the reader where it was.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 8 + 32 * 5 + 24 * 3 - 1);
    io::ByteReader in(cut);
    int32_t np = 0, ne = 0;
    ASSERT_TRUE(model::decode_geom_counts(in, np, ne));
    model::GeomMesh mesh;
    const std::size_t at = in.position();
    EXPECT_FALSE(model::decode_geom_short_body(in, GeomLayout::Short, np, ne, mesh));
    EXPECT_EQ(in.position(), at);
    // Such a file decodes whole as the regular layout, which needs fewer bytes.
    GeomFile back;
    ASSERT_TRUE(model::decode_geom_raw(cut, back));
    EXPECT_EQ(back.layout, GeomLayout::Regular);
    // A part-2 section cut short is an error; negative counts never size anything.
    std::vector<uint8_t> cut2(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(model::decode_geom_raw(cut2, back));
    io::ByteReader neg(bytes);
    EXPECT_FALSE(model::decode_geom_long_mesh(neg, -1, 0, mesh));
    EXPECT_FALSE(model::decode_geom_part2(neg, -5, back.P2A, back.P2B));
    EXPECT_EQ(neg.position(), 0u);
}

TEST(GeomFileDecode, NodeNumbersAboveShortRangeAreDetected) {
    GeomFile f = sample(GeomLayout::Short, false, false);
    EXPECT_TRUE(model::geom_fits_short(f));
    f.mesh.elements[0].NOP[0] = 32768;
    EXPECT_FALSE(model::geom_fits_short(f));
}

// The writer tool, run as a user runs it, writes what the encoder writes.
TEST(GeomWriteTool, WritesTheDescribedFileInEveryLayout) {
    testsupport::ScratchDir dir("geomwrite");
    const std::string tool = std::string(VORDELMAX_TOOLS_DIR) + "/geomwrite";
    const std::string mesh =
        "# two nodes, one element\n"
        "nodes 2\n"
        "0 0 0.5 -3 1 2 3 4   # x y ALFA AO WIDTH SS1 SS2 WIDS\n"
        "1000.5 -250.25\n"
        "elements 1\n"
        "1 2 0 0 0 0 0 0  901 0.75 1\n";
    GeomFile expect;
    expect.header = "ZUMSIM from the tool";
    expect.mesh.nodes = {{0, 0, 0.5f, -3.0f}, {1000.5, -250.25, 0, 0}};
    expect.mesh.widths = {{1, 2, 3, 4}, {0, 0, 0, 0}};
    model::GeomElement e;
    e.NOP = {1, 2, 0, 0, 0, 0, 0, 0};
    e.IMAT = 901;
    e.TH = 0.75f;
    e.ELORD = 1;
    expect.mesh.elements = {e};
    expect.has_part2 = true;
    expect.P2A = {1.5f, 2.5f};
    expect.P2B = {-1.0f, 0.0f};
    expect.has_part3 = true;
    model::GeomLine l{};
    l[0] = 2;
    l[1] = 1;
    expect.lines = {l};
    const std::string sections = "part2\n1.5 -1\n2.5 0\npart3 1\n2 1\n";
    struct Case {
        const char* layout;
        GeomLayout value;
        bool framed;
    };
    for (const Case& c : {Case{"long", GeomLayout::Long, false}, Case{"short", GeomLayout::Short, true},
                          Case{"regular", GeomLayout::Regular, false}}) {
        SCOPED_TRACE(c.layout);
        std::string desc = std::string("layout ") + c.layout + "\nheader ZUMSIM from the tool\n" + mesh;
        if (c.value != GeomLayout::Regular) desc += sections;
        testsupport::write_file(dir.path() / "mesh.txt", desc);
        std::vector<std::string> args;
        if (c.framed) args.push_back("--framed");
        args.insert(args.end(), {"mesh.txt", "out.bin"});
        auto r = testsupport::run_program(tool, args, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        GeomFile f = expect;
        f.layout = c.value;
        if (c.value == GeomLayout::Regular) {
            f.mesh.widths.clear();
            f.has_part2 = f.has_part3 = false;
            f.P2A.clear(), f.P2B.clear(), f.lines.clear();
        }
        const std::string got = testsupport::read_file(dir.path() / "out.bin");
        EXPECT_EQ(got, drvtest::bytes_text(c.framed ? model::encode_geom_framed(f) : model::encode_geom_raw(f)));
    }
    // A short layout cannot hold node 40000; a bad line is refused with a message.
    testsupport::write_file(dir.path() / "big.txt",
                            "layout short\nnodes 1\n0 0\nelements 1\n40000 0 0 0 0 0 0 0 1 0 1\n");
    auto r = testsupport::run_program(tool, {"big.txt", "big.bin"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("32767"), std::string::npos);
    testsupport::write_file(dir.path() / "imat.txt", "nodes 1\n0 0\nelements 1\n1 0 0 0 0 0 0 0 40000 0 1\n");
    r = testsupport::run_program(tool, {"imat.txt", "imat.bin"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("material code"), std::string::npos);
    testsupport::write_file(dir.path() / "bad.txt", "nodes 1\n0 x\n");
    r = testsupport::run_program(tool, {"bad.txt", "bad.bin"}, dir.path());
    EXPECT_EQ(r.status, 1);
}

TEST(GeomFileDecode, FramedRecordsLongerThanTheirGroupsAreReadUpToTheGroup) {
    for (GeomLayout layout : {GeomLayout::Long, GeomLayout::Short}) {
        const GeomFile f = sample(layout, true, true);
        std::vector<uint8_t> framed;
        for (auto g : model::encode_geom_groups(f)) {
            g.insert(g.end(), {0xde, 0xad, 0xbe, 0xef, 0x01});
            io::ByteWriter count;
            count.i4(int32_t(g.size()));
            framed.insert(framed.end(), count.bytes().begin(), count.bytes().end());
            framed.insert(framed.end(), g.begin(), g.end());
            framed.insert(framed.end(), count.bytes().begin(), count.bytes().end());
        }
        GeomFile back;
        ASSERT_TRUE(model::decode_geom_framed(framed, back));
        expect_same(f, back);
    }
}

namespace {

// Nine nodes of a 2 x 2 lattice of spacing 50 and `elements`: the nodes of each in its slots,
// its material code and its order entry.
model::GeomMesh lattice_mesh(const std::vector<model::GeomElement>& elements) {
    model::GeomMesh m;
    for (int n = 0; n < 9; ++n) m.nodes.push_back({50.0 * (n % 3), 50.0 * (n / 3), 0.0f, 0.0f});
    m.elements = elements;
    return m;
}

model::GeomElement element(std::array<int32_t, 8> nop, int32_t imat, int32_t elord) {
    model::GeomElement e;
    e.NOP = nop;
    e.IMAT = imat;
    e.ELORD = elord;
    return e;
}

}  // namespace

// What each element routine computes and what order the frontal solver runs: every kind of
// element and order the model takes passes the check; a slot pattern that the routine an
// element goes to cannot compute, and an order that is not a permutation of the active
// elements, are named.
TEST(GeomMeshFault, SlotPatternsAndOrdersThatNoRoutineComputesAreNamed) {
    const model::GeomElement quad = element({1, 2, 3, 6, 9, 8, 7, 4}, 1, 1);
    const model::GeomElement tri = element({1, 2, 3, 6, 9, 5, 0, 0}, 1, 2);
    struct Case {
        const char* fault;  // "" for a mesh the model takes
        std::vector<model::GeomElement> elements;
    };
    const Case cases[] = {
        {"", {quad, tri}},
        {"", {element({1, 2, 3, 0, 0, 0, 0, 0}, 1, 0), element({3, 6, 9, 5, 1, 0, 0, 0}, 1, 0)}},  // line, junction
        {"", {element({1, 2, 3, 6, 0, 0, 0, 0}, 1, 2), element({1, 2, 0, 0, 0, 0, 0, 0}, 950, 1)}},
        {"", {quad, element({1, 2, 0, 0, 0, 0, 0, 0}, 0, 3), element(tri.NOP, 1, 2)}},  // order 1, 3, 2 (inactive)
        {"", {element(tri.NOP, 1, 3), element({}, -4, 2), element(quad.NOP, 1, 1)}},    // order 3, 2, 1
        {"", {tri, quad, element({}, 0, 2)}},  // an entry after the last active element is no part of the order
        {"NODE COUNT OF ELEMENT 2 OUT OF RANGE: 7", {quad, element({1, 2, 3, 6, 9, 5, 4, 0}, 1, 2)}},
        {"NODE COUNT OF ELEMENT 2 OUT OF RANGE: 7", {quad, element({1, 2, 3, 6, 9, 5, 4, 0}, 950, 2)}},
        {"NODE 4 OF ELEMENT 1 OUT OF RANGE: 0", {element({1, 2, 3, 0, 9, 8, 7, 4}, 1, 1), tri}},
        {"CORNER 7 OF ELEMENT 1 OUT OF RANGE: 0", {element({1, 2, 3, 6, 9, 8, 0, 4}, 1, 1), tri}},
        {"CORNER 5 OF ELEMENT 2 OUT OF RANGE: 0", {quad, element({1, 2, 3, 6, 0, 5, 0, 0}, 1, 2)}},
        {"NODE 2 OF ELEMENT 1 OUT OF RANGE: 0", {element({1, 0, 3, 0, 0, 0, 0, 0}, 1, 1)}},
        {"NODE COUNT OF ELEMENT 1 OUT OF RANGE: 2", {element({1, 2, 0, 0, 0, 0, 0, 0}, 1, 1)}},
        {"NODE COUNT OF ELEMENT 1 OUT OF RANGE: 2", {element({1, 2, 0, 0, 0, 0, 0, 0}, 903, 1)}},
        {"NODE COUNT OF ELEMENT 1 OUT OF RANGE: 1", {element({1, 0, 0, 0, 0, 0, 0, 0}, 950, 1)}},
        {"ORDER ENTRY OF ELEMENT 2 REPEATS THAT OF ELEMENT 1: 1", {quad, element(tri.NOP, 1, 1)}},
        {"ORDER ENTRY OF ELEMENT 2 REPEATS THAT OF ELEMENT 1: 1", {element(quad.NOP, 1, 0), element(tri.NOP, 1, 1)}},
        {"ORDER ENTRY OF ELEMENT 3 REPEATS THAT OF ELEMENT 2: 3",
         {element(quad.NOP, 1, 2), element(tri.NOP, 1, 0), element(tri.NOP, 1, 3)}},
        {"ACTIVE ELEMENT MISSING FROM THE ORDER: 1", {element(quad.NOP, 1, 2), element({}, 0, 0), tri}},
        {"ORDER ENTRY OF ELEMENT 3 OUT OF RANGE: 4",
         {element(quad.NOP, 1, 2), element({}, 0, 3), element(tri.NOP, 1, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        const model::GeomFault fault = model::geom_mesh_fault(lattice_mesh(c.elements));
        EXPECT_EQ(fault.what.empty() ? "" : fault.text(), c.fault);
    }
}

// The plan area of straight and curved elements against areas worked out by hand: a square,
// a triangle, a side bent into a parabola (2/3 of chord times bulge added), the same nodes
// clockwise (negative), and a quadrilateral whose mid-side node lies beyond the opposite side.
TEST(GeomPlanArea, IsTheAreaTheCurvedSidesEnclose) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 2>> nodes;  // in slot order
        double area;
    };
    const Case cases[] = {
        {"square", {{10, 10}, {30, 10}, {50, 10}, {50, 30}, {50, 50}, {30, 50}, {10, 50}, {10, 30}}, 1600.0},
        {"triangle", {{0, 0}, {20, 0}, {40, 0}, {20, 15}, {0, 30}, {0, 15}}, 600.0},
        {"bulging side", {{0, 0}, {20, -6}, {40, 0}, {20, 15}, {0, 30}, {0, 15}}, 600.0 + 2.0 / 3.0 * 40 * 6},
        {"clockwise", {{0, 0}, {0, 15}, {0, 30}, {20, 15}, {40, 0}, {20, 0}}, -600.0},
        {"folded",
         {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, -20}, {0, 10}, {0, 5}},
         100.0 - 2.0 / 3.0 * 10 * 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::GeomMesh m;
        model::GeomElement e;
        for (std::size_t k = 0; k < c.nodes.size(); ++k) {
            m.nodes.push_back({c.nodes[k][0] + 1.0e5, c.nodes[k][1] - 2.0e5, 0.0f, 0.0f});
            e.NOP[k] = int32_t(k + 1);
        }
        EXPECT_NEAR(model::geom_plan_area(m, e), c.area, 1e-9 * std::fabs(c.area));
    }
}

namespace {

// The model's own plan area of every active plane element of `f`: its geometry pass (the plane
// element routine in geometry mode) on the mesh in the model's tables. Returns the element
// numbers whose area is not positive.
std::vector<int32_t> not_positive_areas(const GeomFile& f) {
    std::vector<int32_t> bad;
    for (std::size_t n = 0; n < f.mesh.nodes.size(); ++n) {
        model::BLKXYZ.CORD(long(n + 1), 1) = f.mesh.nodes[n].x;
        model::BLKXYZ.CORD(long(n + 1), 2) = f.mesh.nodes[n].y;
    }
    for (std::size_t i = 0; i < f.mesh.elements.size(); ++i) {
        int32_t N = int32_t(i + 1), mode = 0;
        const model::GeomElement& e = f.mesh.elements[i];
        for (long k = 1; k <= 8; ++k) model::BLKNOD.NOP(N, k) = e.NOP[std::size_t(k - 1)];
        model::BLKNOD.IMAT(N) = e.IMAT;
        if (e.IMAT < 1 || e.IMAT > 900 || model::geom_node_count(e) < 6) continue;
        model::COEF2(N, mode);
        if (!(model::BLKNOD.AREA(N) > 0.0f)) bad.push_back(N);
    }
    return bad;
}

}  // namespace

// The estuary generator at the sizes of the example, the benchmarks and small ones (whose bend is
// too sharp for the example's curve): every element it writes has a positive plan area as the
// model computes it, and the writer tool takes every one of them.
TEST(EstuaryGenerator, WritesNoInvertedElementAtAnySize) {
    testsupport::ScratchDir dir("estuary");
    const std::string script = std::string(VORDELMAX_SOURCE_DIR) + "/tools/make_estuary.py";
    const std::string tool = std::string(VORDELMAX_TOOLS_DIR) + "/geomwrite";
    const std::vector<std::vector<std::string>> sizes = {
        {},
        {"--cells", "10", "4"},
        {"--cells", "12", "4"},
        {"--cells", "12", "4", "--triangles", "most"},
        {"--cells", "1", "1"},
        {"--cells", "2", "12"},
        {"--cells", "20", "30", "--triangles", "most"},
        {"--cells", "690", "30", "--triangles", "most", "--polygons", "40", "3", "--stations", "99"},
    };
    for (const auto& size : sizes) {
        std::string name = "default";
        for (const std::string& a : size) name += " " + a;
        SCOPED_TRACE(name);
        std::vector<std::string> args = {script, "out"};
        args.insert(args.end(), size.begin(), size.end());
        auto r = testsupport::run_program(VORDELMAX_PYTHON, args, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        r = testsupport::run_program(tool, {"out/grid.txt", "out/grid.bin"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string bytes = testsupport::read_file(dir.path() / "out/grid.bin");
        GeomFile f;
        ASSERT_TRUE(model::decode_geom_raw({bytes.begin(), bytes.end()}, f));
        ASSERT_FALSE(f.mesh.elements.empty());
        EXPECT_EQ(not_positive_areas(f), std::vector<int32_t>{});
        if (!size.empty()) continue;
        // The example's size gives the example's files.
        const std::filesystem::path example = std::filesystem::path(VORDELMAX_SOURCE_DIR) / "examples/estuary";
        for (const char* file : {"grid.bin", "poly.txt", "sta.txt", "input.txt"})
            EXPECT_EQ(testsupport::read_file(dir.path() / "out" / file), testsupport::read_file(example / file))
                << file;
    }
}

// The writer tool refuses a plane element whose plan area is not positive, naming it, and writes
// nothing, unless it is asked to write any element; elements that are no plane elements are
// written as they are.
TEST(GeomWriteTool, RefusesAPlaneElementWhoseAreaIsNotPositive) {
    testsupport::ScratchDir dir("geomwrite_area");
    const std::string tool = std::string(VORDELMAX_TOOLS_DIR) + "/geomwrite";
    const std::string nodes = "nodes 6\n0 0\n20 0\n40 0\n20 15\n0 30\n0 15\n";
    const std::string good = "1 2 3 4 5 6 0 0 1 0 1\n";
    struct Case {
        const char* element;  // the second element's line
        const char* error;    // "" when the file is written
    };
    const Case cases[] = {
        {"1 6 5 4 3 2 0 0 1 0 2", "geomwrite: element 2 has a plan area that is not positive: -600\n"},
        {"1 2 3 2 1 2 0 0 7 0 2", "geomwrite: element 2 has a plan area that is not positive: 0\n"},
        {"1 6 5 4 3 2 0 0 901 0 2", ""},  // a special element: no plan area
        {"1 6 5 4 3 2 0 0 -1 0 2", ""},   // inactive
        {"1 6 5 4 3 2 5 0 1 0 2", ""},    // seven nodes: the readers refuse it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        std::filesystem::remove(dir.path() / "out.bin");
        std::filesystem::remove(dir.path() / "any.bin");
        testsupport::write_file(dir.path() / "mesh.txt", nodes + "elements 2\n" + good + c.element + "\n");
        const auto r = testsupport::run_program(tool, {"mesh.txt", "out.bin"}, dir.path());
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(r.status, *c.error ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(dir.path() / "out.bin"), !*c.error);
        // Asked to, it writes any element (a damaged grid for a test of the readers).
        const auto any = testsupport::run_program(tool, {"--any-area", "mesh.txt", "any.bin"}, dir.path());
        EXPECT_EQ(any.status, 0) << any.err;
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "any.bin"));
    }
}
