// The three-dimensional geometry file read back: a run of a layered deck writes its network
// ("OUTBN3GE"), and a second run of the same deck reads it ("INBN3DGE") in place of its layer
// cards. Both runs solve on the same network in the same 4-byte arithmetic, so the reading run's
// results file must be byte-identical to the writing run's. A file that is damaged, or that holds
// what no network holds, stops the reading run with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/binary.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/runs/layered_box.hpp"
#include "model/runs/model_run_fixture.hpp"
#include "test_support.hpp"

namespace {

using namespace modelrun;

constexpr int NEL = 10;       // channel elements
constexpr double DX = 100.0;  // element length: the channel is 1000 m long

std::vector<std::string>::iterator at(std::vector<std::string>& c, const std::string& prefix) {
    return std::find_if(c.begin(), c.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The cards that hold surface node n and the `below` nodes of its column: the surface value
// `top`, each node below `step` less than the one above it.
void held_column(std::vector<std::string>& held, int32_t n, double top, double step, int below) {
    held.push_back(card("SN", {std::to_string(n), field(top)}));
    for (int i = 1; i <= below; ++i) held.push_back(card("SD", {"0", field(top - step * i)}));
}

// What a run leaves: its results file and the network it solved on, with what the element
// routines and the per-step input take from it.
struct Result {
    std::string results;
    int32_t np = 0;
    int32_t ne = 0;
    int32_t nesurf = 0;
    std::vector<float> conc;
    std::vector<std::vector<double>> elements;  // per element: the values below
    std::vector<std::vector<double>> nodes;
};

std::vector<double> element_values(int32_t e) {
    const model::Blknod& d = model::BLKNOD;
    std::vector<double> v = {double(d.NETYP(e)),
                             double(d.NCORN(e)),
                             double(d.IMAT(e)),
                             double(d.AREA(e)),
                             double(model::BLKLOD.AREA2(e)),
                             double(model::BLKLOD.ELWK3(e)),
                             double(model::BLKLOD.LAYREF(e)),
                             double(model::BLKLOD.NLAYR(e)),
                             double(d.TH(e))};
    if (e <= model::BLK1.NESURF) {
        v.push_back(double(d.NCORN2(e)));
        for (int32_t k = 1; k <= 8; ++k) v.push_back(double(d.NOPS(e, k)));
    }
    return v;
}

std::vector<double> node_values(int32_t n) {
    const model::Blknod& d = model::BLKNOD;
    return {double(d.SS1(n)),  double(d.SS2(n)),    double(d.WIDS(n)),  double(d.WIDTH(n)),
            double(d.NDEP(n)), double(d.NBELOW(n)), double(d.NSURF(n)), double(d.AO(n))};
}

class NetworkFileRun : public ModelRunTest {
protected:
    /// One run of control lines c, with the file line `file` (when not empty) added to the
    /// file-control block and `layers` before "ENDGEO"; expects a normal end.
    Result run_deck(std::vector<std::string> c, const std::string& file, const std::vector<std::string>& layers) {
        if (!file.empty()) c.insert(at(c, "ENDFIL"), file);
        c.insert(at(c, "ENDGEO"), layers.begin(), layers.end());
        write_files(constituent_lines(conservative_tracer()), c);
        const Outcome o = run();
        Result r;
        EXPECT_FALSE(o.stopped) << file << ": " << o.status << " " << o.message << "\n"
                                << console.str().substr(0, 3000);
        if (o.stopped) return r;
        r.results = testsupport::read_file(dir.path() / "w0.brs");
        r.np = model::BLK1.NP;
        r.ne = model::BLK1.NE;
        r.nesurf = model::BLK1.NESURF;
        for (int32_t n = 1; n <= r.np; ++n) {
            r.conc.push_back(model::BLKNOD.CONC(1, n));
            r.nodes.push_back(node_values(n));
        }
        for (int32_t e = 1; e <= r.ne; ++e) r.elements.push_back(element_values(e));
        return r;
    }

    /// The deck c written with its layer cards and the network file, then read back from it:
    /// the reading run's results are those of the writing run, byte for byte, and so is its
    /// network. Returns the writing run's.
    Result round_trip(const std::vector<std::string>& c, const std::vector<std::string>& layers) {
        const Result written = run_deck(c, "OUTBN3GEnet.bin", layers);
        const Result read = run_deck(c, "INBN3DGEnet.bin", {});
        EXPECT_GT(written.np, 0);
        EXPECT_EQ(read.np, written.np);
        EXPECT_EQ(read.ne, written.ne);
        EXPECT_FALSE(written.results.empty());
        EXPECT_TRUE(read.results == written.results) << "results files differ";
        EXPECT_EQ(read.nesurf, written.nesurf);
        for (std::size_t n = 0; n < written.conc.size() && n < read.conc.size(); ++n) {
            EXPECT_EQ(read.conc[n], written.conc[n]) << "node " << n + 1;
            EXPECT_EQ(read.nodes[n], written.nodes[n]) << "node " << n + 1;
        }
        for (std::size_t e = 0; e < written.elements.size() && e < read.elements.size(); ++e)
            EXPECT_EQ(read.elements[e], written.elements[e]) << "element " << e + 1;
        return written;
    }

    /// Largest difference between a surface node and the bed node of its column.
    static double vertical_spread() {
        double spread = 0.0;
        for (int32_t s = 1; s <= model::BLK1.NPSURF; ++s) {
            if (model::BLKNOD.NBELOW(s) == 0) continue;
            const int32_t bed = model::BLKNOD.NBELOW(s) + model::BLKNOD.NDEP(s) - 1;
            spread = std::max(spread, std::fabs(double(model::BLKNOD.CONC(1, s)) - model::BLKNOD.CONC(1, bed)));
        }
        return spread;
    }

    // ---- The layered channel: vertical slices ----------------------------------------------

    static int channel_layers(double x) { return x < NEL * DX / 2 ? 3 : 2; }

    /// A trapezoidal channel of three layers over its first half and two over its second, held
    /// at x = 0 by a column falling from 1 at the surface, and at 0 at the far end.
    std::vector<std::string> channel_deck(std::vector<std::string>& layers) {
        Mesh mesh = channel_line(NEL, DX, 3.0f, 3.0f);
        for (Node& n : mesh.nodes) n.ss1 = n.ss2 = 0.75f;
        write_grid(mesh);
        ControlDeck d;
        std::vector<std::string> c = control_lines(d);
        *at(c, "C1") = card("C1", {"1", "0", "-1", "0", "0", "-1", "2", "0", "1"});
        *at(c, "DF") = card("DF", {"1", "200.", "200.", ".1", "1.", "1."});
        for (std::size_t i = 0; i < mesh.nodes.size(); i += 2) {
            const int nl = channel_layers(mesh.nodes[i].x);
            std::vector<std::string> f = {std::to_string(i + 1), std::to_string(nl)};
            for (int l = 0; l < nl; ++l) f.push_back(l == 0 ? ".2" : ".4");
            layers.push_back(card("LD2", f));
        }
        const int32_t last = int32_t(mesh.nodes.size());
        std::vector<std::string> held;
        held_column(held, 1, 1.0, 0.1, 2 * channel_layers(0.0));
        held_column(held, last, 0.0, 0.0, 2 * channel_layers(NEL * DX));
        c.insert(at(c, "DT") + 1, held.begin(), held.end());
        return c;
    }

    // ---- The layered box: bricks, wedges, pyramids, tetrahedra ----------------------------------

    Box box = layered_box();

    /// LD1 layer counts of the box's nodes, nine to a card (its mid-side nodes take theirs from
    /// their corners).
    std::vector<std::string> box_layers() const {
        std::vector<std::string> cards;
        const int32_t np = int32_t(box.mesh.nodes.size());
        for (int32_t first = 1; first <= np; first += 9) {
            std::vector<std::string> f;
            for (int32_t n = first; n < first + 9 && n <= np; ++n)
                f.push_back(std::to_string(box.layers.count(n) ? box.layers.at(n) : 0));
            cards.push_back(card("LD1", f));
        }
        return cards;
    }

    /// The box held at x = 0 by columns falling from 1 at the surface and at x = 4 at 0 (both
    /// ends carry two layers: four nodes below a corner, two below a mid-side node), diffusion
    /// option idiff with the DF card df, on the velocity switch mband.
    std::vector<std::string> box_deck(int32_t idiff, const std::string& df, int32_t mband, int32_t day) {
        write_grid(box.mesh);
        ControlDeck d;
        d.day = day;
        std::vector<std::string> c = control_lines(d);
        *at(c, "C1") = card("C1", {"1", "0", std::to_string(mband), "0", "0", "1", std::to_string(idiff), "0", "1"});
        *at(c, "DF") = df;
        std::vector<std::string> held;
        for (std::size_t n = 0; n < box.mesh.nodes.size(); ++n) {
            const double x = box.mesh.nodes[n].x;
            if (x != 0.0 && x != 4.0) continue;
            const bool corner = box.layers.count(int32_t(n + 1)) != 0;
            const double step = x == 0.0 ? (corner ? 0.15 : 0.3) : 0.0;
            held_column(held, int32_t(n + 1), x == 0.0 ? 1.0 : 0.0, step, corner ? 4 : 2);
        }
        c.insert(at(c, "DT") + 1, held.begin(), held.end());
        return c;
    }

    /// A velocity file of two hourly records from hour 7296 of 2003 (day 305): the current
    /// (u, 0) and depth 2 at each of np nodes.
    void velocity_file(int32_t np, float u) const {
        std::string bytes;
        for (int r = 0; r < 2; ++r) {
            io::ByteWriter w;
            w.r4(7296.0f + float(r)).i4(np).i4(2003);
            for (int32_t n = 0; n < np; ++n) w.r4(u).r4(0.0f).r4(2.0f);
            for (int32_t n = 0; n < 2 * np; ++n) w.r4(0.0f);
            bytes.append(w.bytes().begin(), w.bytes().end());
        }
        testsupport::write_file(dir.path() / "vel.bin", bytes);
    }
};

TEST_F(NetworkFileRun, ChannelSlicesReadBackGiveTheWritingRunsResults) {
    std::vector<std::string> layers;
    const std::vector<std::string> c = channel_deck(layers);
    const Result written = round_trip(c, layers);
    if (HasFailure()) return;
    // The reading run solved on slices: values fall from the surface to the bed, which a
    // network read as depth-averaged elements (every node at its surface value) does not give.
    EXPECT_GT(vertical_spread(), 0.05);
    int32_t slices = 0, six = 0;
    for (int32_t e = 1; e <= model::BLK1.NE; ++e) {
        if (model::BLKNOD.IMAT(e) / 1000 != 5) continue;
        ++slices;
        EXPECT_EQ(model::BLKNOD.NETYP(e), 15) << "element " << e;
        if (model::BLKNOD.NCORN(e) == 6) ++six;
    }
    EXPECT_EQ(slices, NEL / 2 * 3 + NEL / 2 * 2);
    EXPECT_EQ(six, 1);
    EXPECT_EQ(model::BLK1.NESURF, NEL);
}

// Without layers the network is the surface mesh. Storage widths given at the corners only: the
// mid-side nodes take their corners' mean, which the file does not hold, and over two steps
// from a uniform start the storage width shapes the results.
TEST_F(NetworkFileRun, UnlayeredChannelReadBackKeepsItsMidSideStorageWidths) {
    Mesh mesh = channel_line(NEL, DX, 3.0f, 3.0f);
    for (std::size_t i = 0; i < mesh.nodes.size(); i += 2) mesh.nodes[i].wids = 6.0f + float(i);
    write_grid(mesh);
    ControlDeck d;
    d.ic = {0.5};
    d.steps = {1.0, 1.0};
    const int32_t last = int32_t(mesh.nodes.size());
    const std::vector<std::string> held = {card("BN", {"-1", "1."}), card("BN", {std::to_string(-last), "0."})};
    std::vector<std::string> c;
    for (const std::string& line : control_lines(d)) {
        c.push_back(line);
        if (line.rfind("DT", 0) == 0) c.insert(c.end(), held.begin(), held.end());
    }
    round_trip(c, {});
    if (HasFailure()) return;
    EXPECT_EQ(model::BLKNOD.WIDS(2), 7.0f);  // between 6 and 8
    EXPECT_EQ(model::BLKNOD.WIDS(4), 9.0f);
}

TEST_F(NetworkFileRun, BoxOfEveryVolumeShapeReadBackGivesTheWritingRunsResults) {
    const std::vector<std::string> c = box_deck(2, card("DF", {"1", "200.", ".05", ".1", "1.", "1."}), -1, 1);
    round_trip(c, box_layers());
    if (HasFailure()) return;
    EXPECT_GT(vertical_spread(), 0.05);
    // The reading run's elements carry the types the network construction gave them, and its
    // volume elements the plan area of their column.
    std::vector<int32_t> count(25, 0);
    for (int32_t e = 1; e <= model::BLK1.NE; ++e) {
        const int32_t t = model::BLKNOD.NETYP(e);
        if (model::BLKNOD.IMAT(e) > 0 && t >= 0 && t < 25) ++count[std::size_t(t)];
        if (t / 10 == 2) {
            EXPECT_GT(model::BLKNOD.AREA(e), 0.4f) << "element " << e;
        }
    }
    for (int32_t t : {11, 12, 13, 21, 22, 23, 24}) EXPECT_GT(count[std::size_t(t)], 0) << "type " << t;
    EXPECT_EQ(model::BLK1.NESURF, int32_t(box.mesh.elements.size()));
}

// Three layered quadrilaterals along x, the middle one of a special material code (904), in a
// current: its column is built of bricks like the others', but the surface's geometry pass gives
// it no plan area, and its volume elements carry none either.
TEST_F(NetworkFileRun, SpecialCodeColumnReadBackGivesTheWritingRunsResults) {
    Mesh mesh = quad_basin(3, 1, 100.0, 50.0);
    mesh.elements[1].imat = 904;
    write_grid(mesh);
    ControlDeck d;
    d.ic = {0.0};
    d.steps = {0.5, 0.5};
    std::vector<std::string> c;
    for (const std::string& line : control_lines(d)) {
        c.push_back(line.rfind("IV", 0) == 0 ? card("IV", {"0", "0.2", "0.", "0.", "2."}) : line);
        if (line.rfind("DT", 0) == 0) c.push_back(card("BN", {"-1", "1."}));
    }
    *at(c, "C1") = card("C1", {"1", "0", "-1", "0", "0", "-3", "2", "0", "1"});  // two layers at every node
    round_trip(c, {});
    if (HasFailure()) return;
    int32_t bricks = 0;
    for (int32_t e = 1; e <= model::BLK1.NE; ++e) {
        if (model::BLKNOD.IMAT(e) != 904) continue;
        ++bricks;
        EXPECT_EQ(model::BLKNOD.NETYP(e), 21) << "element " << e;
        EXPECT_EQ(model::BLKNOD.AREA(e), 0.0f) << "element " << e;
    }
    EXPECT_EQ(bricks, 2);
    EXPECT_EQ(model::BLK1.NESURF, 3);
}

TEST_F(NetworkFileRun, LayeredRunOnAVelocityFileReadBackGivesTheWritingRunsResults) {
    const std::string df = card("DF", {"1", ".5", ".5", ".1", ".1", ".1"});
    // The velocity file holds every node of the network: a first run gives their count.
    std::vector<std::string> c = box_deck(0, df, -1, 305);
    const Result layered = run_deck(c, "", box_layers());
    ASSERT_GT(layered.np, int32_t(box.mesh.nodes.size()));
    velocity_file(layered.np, 0.5f);

    c = box_deck(0, df, 101, 305);
    c.insert(at(c, "ENDFIL"), "VELBNFILvel.bin");
    c.erase(at(c, "IV"));
    const Result written = round_trip(c, box_layers());
    if (HasFailure()) return;
    // The current carries the end's values into the box: its middle lies well above the
    // values of pure diffusion.
    double diffusion = 0.0, current = 0.0;
    for (int32_t n = 1; n <= written.np; ++n) {
        if (model::BLKXYZ.CORD(n, 1) != 2.0) continue;
        diffusion = std::max(diffusion, double(layered.conc[std::size_t(n - 1)]));
        current = std::max(current, double(written.conc[std::size_t(n - 1)]));
    }
    EXPECT_GT(current, diffusion + 0.05);
}

// ---- A damaged network file ------------------------------------------------------------------

// Places in the raw file: the header's four counts, then 56 bytes a node, 8 a surface node,
// 96 an element (its material code at 86, its order entry last) and 4 a node's width.
struct FileLayout {
    int32_t np, ne, npsurf;
    std::size_t element(int32_t e) const {
        return 16 + 56 * std::size_t(np) + 8 * std::size_t(npsurf) + 96 * std::size_t(e - 1);
    }
};

void put_i4(std::string& bytes, std::size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
void put_i2(std::string& bytes, std::size_t at, int16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
int32_t get_i4(const std::string& bytes, std::size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST_F(NetworkFileRun, DamagedFileStopsTheReadingRunWithItsMessage) {
    std::vector<std::string> layers;
    const std::vector<std::string> c = channel_deck(layers);
    ASSERT_GT(run_deck(c, "OUTBN3GEnet.bin", layers).np, 0);
    const std::string good = testsupport::read_file(dir.path() / "net.bin");
    const FileLayout f{get_i4(good, 0), get_i4(good, 4), get_i4(good, 8)};
    ASSERT_EQ(good.size(), f.element(f.ne + 1) + 4 * std::size_t(f.np));
    // The first surface face, and where it stands in the order.
    int32_t face = 0, place = 0;
    for (int32_t e = 1; e <= f.ne && face == 0; ++e) {
        int16_t imat = 0;
        std::memcpy(&imat, good.data() + f.element(e) + 86, 2);
        if (imat / 1000 == 1) face = e;
    }
    for (int32_t i = 1; i <= f.ne && place == 0; ++i)
        if (get_i4(good, f.element(i) + 92) == face) place = i;
    ASSERT_GT(face, 0);
    ASSERT_GT(place, 1);

    struct Case {
        const char* name;
        void (*damage)(std::string&, const FileLayout&, int32_t face, int32_t place);
        std::string message;
    };
    const Case cases[] = {
        {"order entry 99999",
         [](std::string& b, const FileLayout& l, int32_t, int32_t) { put_i4(b, l.element(3) + 92, 99999); },
         " ERROR -- 3-D GEOMETRY FILE: ORDER ENTRY OF ELEMENT 3 OUT OF RANGE:       99999"},
        {"order entry -5",
         [](std::string& b, const FileLayout& l, int32_t, int32_t) { put_i4(b, l.element(l.ne) + 92, -5); },
         " ERROR -- 3-D GEOMETRY FILE: ORDER ENTRY OF ELEMENT " + std::to_string(f.ne) + " OUT OF RANGE:          -5"},
        {"element count 0", [](std::string& b, const FileLayout&, int32_t, int32_t) { put_i4(b, 4, 0); },
         " ERROR -- 3-D GEOMETRY FILE: ELEMENT COUNT OUT OF RANGE:           0"},
        // A surface face whose material code no face of a network has.
        {"face of code 4001",
         [](std::string& b, const FileLayout& l, int32_t face, int32_t) { put_i2(b, l.element(face) + 86, 4001); },
         " ERROR -- 3-D GEOMETRY FILE: ELEMENT " + std::to_string(face) +
             " IS NONE THAT A NETWORK HOLDS: ITS TYPE CANNOT BE RESTORED"},
        // The order with the surface face first: no element before it to own it.
        {"surface face first in the order",
         [](std::string& b, const FileLayout& l, int32_t, int32_t place) {
             const int32_t first = get_i4(b, l.element(1) + 92);
             put_i4(b, l.element(1) + 92, get_i4(b, l.element(place) + 92));
             put_i4(b, l.element(place) + 92, first);
         },
         " ERROR -- 3-D GEOMETRY FILE: SURFACE FACE " + std::to_string(face) +
             " FOLLOWS NO ELEMENT OF THE SURFACE WITH ITS BED FACE BEFORE IT"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string bytes = good;
        k.damage(bytes, f, face, place);
        testsupport::write_file(dir.path() / "net.bin", bytes);
        std::vector<std::string> reading = c;
        reading.insert(at(reading, "ENDFIL"), "INBN3DGEnet.bin");
        write_files(constituent_lines(conservative_tracer()), reading);
        console.str("");
        const Outcome o = run();
        ASSERT_TRUE(o.stopped);
        EXPECT_GE(o.status, 1);
        EXPECT_LE(o.status, 127);
        EXPECT_NE(console.str().find(k.message + "\n"), std::string::npos) << console.str().substr(0, 2000);
        EXPECT_NE(console.str().find(" STOP in GETGEO"), std::string::npos);
    }
}

}  // namespace
