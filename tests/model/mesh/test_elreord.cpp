// Element reordering: keys and the selection rule (against a literal scan), the front
// simulation (hand-computed), start vertices and the priority numbering on small graphs worked
// by hand, the work-space checks, the order cache, and a shuffled strip through the equation
// numbering.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "io/stop.hpp"
#include "model/control/boundary_fixture.hpp"
#include "model/mesh/elgraph.hpp"
#include "model/mesh/elkeys.hpp"
#include "model/mesh/elnumber.hpp"
#include "model/mesh/elreord.hpp"
#include "model/mesh/eopts.hpp"
#include "model/mesh/startnd.hpp"

namespace {

using namespace model;
using namespace boundarytest;
using reorder::Graph;
using reorder::Levels;
using reorder::Workspace;

// Elements as node lists; every node n carries vertex n, type 1 diffuses.
void mesh(const std::vector<std::vector<int32_t>>& elements, int32_t np) {
    clear_blocks();
    BLKNOD.DIFF(1, 1) = 1.0f;
    BLK1.NP = np;
    BLK1.NE = int32_t(elements.size());
    for (std::size_t e = 0; e < elements.size(); ++e) set_element(int32_t(e) + 1, 1, 16, elements[e]);
    for (int32_t n = 1; n <= np; ++n) BLKNOD.NBC(n) = n;
    BLK1.NSZF = np;
}

std::vector<int32_t> elord() { return {BLKNOD.ELORD.data(), BLKNOD.ELORD.data() + BLK1.NE}; }

struct Front {
    double sum = 0;
    int32_t width = 0;
};

Front simulate(const std::vector<int32_t>& order) {
    std::vector<int32_t> work(2 * std::size_t(BLK1.NSZF) + 1);
    Front f;
    EOPTS(order.data(), work.data(), int32_t(order.size()), BLK1.NSZF, f.sum, f.width);
    return f;
}

// ---- keys and the selection rule ----

// The selection rule as written: for each position a scan over every element in ascending
// number, placed elements marked by a first word above every key.
std::vector<int32_t> literal_order(std::vector<int32_t> key, int32_t ne) {
    const int32_t placed = std::numeric_limits<int32_t>::max();
    std::vector<int32_t> order;
    for (int32_t p = 0; p < ne; ++p) {
        int32_t choice = 1;
        for (int32_t e = 2; e <= ne; ++e) {
            if (reorder::chosen_over(&key[4 * std::size_t(e - 1)], &key[4 * std::size_t(choice - 1)])) choice = e;
        }
        order.push_back(choice);
        key[4 * std::size_t(choice - 1)] = placed;
    }
    return order;
}

std::vector<int32_t> fast_order(const std::vector<int32_t>& key, int32_t ne, int32_t maxkey) {
    std::vector<int32_t> words(1000 + 2 * std::size_t(ne + maxkey));
    Workspace ws(words.data(), words.size());
    std::vector<int32_t> order(std::size_t(ne), 0);
    reorder::order_by_keys(key.data(), ne, maxkey, ws, order.data());
    return order;
}

TEST(ElementKeys, FourSmallestNewNumbersInIncreasingOrderPaddedWithZeros) {
    // Vertex v has the new number 10 * v; node 9 has no equation.
    mesh({{7, 5, 5}, {9}, {6, 2, 4, 1, 3, 8}, {3, 9, 1}}, 9);
    BLKNOD.NBC(9) = 0;
    std::vector<int32_t> newnum(10);
    for (int32_t v = 0; v <= 9; ++v) newnum[std::size_t(v)] = 10 * v;
    std::vector<int32_t> key(16);
    reorder::element_keys(newnum.data(), 4, key.data());
    EXPECT_EQ(key, (std::vector<int32_t>{50, 50, 70, 0, 0, 0, 0, 0, 10, 20, 30, 40, 10, 30, 0, 0}));
}

TEST(ElementOrder, FollowsTheSelectionRuleNotLexicographicOrder) {
    struct Case {
        const char* what;
        std::vector<int32_t> key;
        std::vector<int32_t> order;
    };
    const std::vector<Case> cases = {
        // Lexicographically element 1 comes first; its second word is smaller, but element 2
        // has a smaller third word and so replaces it.
        {"a smaller later word wins over a larger earlier one", {1, 2, 9, 9, 1, 3, 1, 0}, {2, 1}},
        {"equal keys keep element-number order", {4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7}, {1, 2, 3}},
        {"an element without equations comes first", {2, 3, 4, 5, 0, 0, 0, 0, 1, 1, 2, 0}, {2, 3, 1}},
        // 1 = (5, 1, 9, 9) and 2 = (5, 9, 1, 9) each beat the other: the later in the scan wins.
        {"mutual replacement goes to the later element", {5, 1, 9, 9, 5, 9, 1, 9, 6, 0, 0, 0}, {2, 1, 3}},
    };
    for (const Case& c : cases) {
        const int32_t ne = int32_t(c.key.size() / 4);
        EXPECT_EQ(literal_order(c.key, ne), c.order) << c.what;
        EXPECT_EQ(fast_order(c.key, ne, 9), c.order) << c.what;
    }
}

TEST(ElementOrder, BucketedScanGivesTheLiteralScansOrder) {
    std::mt19937 rng(21);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t ne = std::uniform_int_distribution<int32_t>(1, 80)(rng);
        const int32_t maxkey = std::uniform_int_distribution<int32_t>(1, 12)(rng);
        std::uniform_int_distribution<int32_t> word(0, maxkey);
        std::uniform_int_distribution<int> length(0, 6);
        std::vector<int32_t> key;
        for (int32_t e = 0; e < ne; ++e) {
            // Keys as elements make them: increasing, zeros beyond a short list.
            std::vector<int32_t> v(std::size_t(length(rng)));
            for (auto& x : v) x = std::max(1, word(rng));
            std::sort(v.begin(), v.end());
            v.resize(4, 0);
            key.insert(key.end(), v.begin(), v.begin() + 4);
        }
        ASSERT_EQ(fast_order(key, ne, maxkey), literal_order(key, ne)) << "trial " << trial;
    }
}

// ---- front simulation ----

class FrontSimulation : public testsupport::ScratchTest {
protected:
    FrontSimulation() : ScratchTest("eopts") {}
};

TEST_F(FrontSimulation, WidthSumAndLastElementsOfTwoTriangles) {
    // A = (1, 2, 3), B = (2, 3, 4). Order A, B: fronts 3 (1 leaves) then 3 (2, 3, 4 leave):
    // sum 3^2 + 3^2 + 2^2 + 1^2. Order B, A: B leaves 4 first: 3^2, then A: 3^2 + 2^2 + 1^2.
    mesh({{1, 2, 3}, {2, 3, 4}}, 4);
    Front f = simulate({1, 2});
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.sum, 23.0);
    EXPECT_EQ(std::vector<int32_t>(BLKSOL.LASTEL.data(), BLKSOL.LASTEL.data() + 4), (std::vector<int32_t>{1, 2, 2, 2}));
    f = simulate({2, 1});
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.sum, 23.0);
    EXPECT_EQ(std::vector<int32_t>(BLKSOL.LASTEL.data(), BLKSOL.LASTEL.data() + 4), (std::vector<int32_t>{1, 1, 1, 2}));
}

TEST_F(FrontSimulation, LeavesOutInactiveAndNonDiffusingElementsInBothWalks) {
    // A chain of three-node elements; the middle one in turn inactive, of a type without
    // diffusion, and of code 900 without diffusion (which both walks leave out alike).
    struct Case {
        int32_t imat;
        bool takes_part;
    };
    for (const Case c : {Case{1, true}, Case{0, false}, Case{-2, false}, Case{7, false}, Case{900, true},
                         Case{950, true}, Case{1001, true}}) {
        mesh({{1, 2, 3}, {3, 4, 5}, {5, 6, 7}}, 7);
        BLKNOD.IMAT(2) = c.imat;
        Front f;
        ASSERT_NO_THROW(f = simulate({1, 2, 3})) << c.imat;
        EXPECT_EQ(BLKSOL.LASTEL(4), c.takes_part ? 2 : 0) << c.imat;
        // Eliminations from fronts 3, 2 | 3, 2 | 3, 2, 1; without the middle element 3, 2, 1
        // (node 3 leaves with the first element) | 3, 2, 1.
        EXPECT_EQ(f.sum, c.takes_part ? 9 + 4 + 9 + 4 + 9 + 4 + 1 : 9 + 4 + 1 + 9 + 4 + 1) << c.imat;
        EXPECT_EQ(f.width, 3) << c.imat;
    }
}

TEST_F(FrontSimulation, AnEquationThatNeverLeavesStopsTheRun) {
    // The second element's third node is empty, so the backward walk counts only its first two
    // nodes: node 5 gets no last element and stays in the front. Eliminations from fronts
    // 3, 2 | 3, 2.
    mesh({{1, 2, 3}, {3, 4, 0, 5}}, 5);
    // The error stream and the console into one text, to see the order of their lines.
    io::set_error_stream(&console);
    const Outcome s = outcome_of([] { simulate({1, 2}); });
    io::set_error_stream(nullptr);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.message, "Unsatisfied elimination error in EOPTS");
    // The two error-stream lines first; then NE, front size, largest front, sum (an 8-byte
    // real), position after the last element: the free-format line continues on a second line
    // after 80 columns.
    EXPECT_EQ(console.str(),
              "  UNSATISFIED ELIMINATION ERROR STOP\n   LCOL =    1\n"
              " ne,lcol,lcmax=           2           1           3   26.0000000000000     \n            3\n");
}

// ---- start vertices and numbering ----

struct SmallGraph {
    std::vector<int32_t> words = std::vector<int32_t>(100000);
    Workspace ws{words.data(), words.size()};
    Graph g;
    explicit SmallGraph(const std::vector<std::vector<int32_t>>& elements, int32_t n) {
        mesh(elements, n);
        g = reorder::build_graph(ws, n, int32_t(elements.size()));
    }
};

TEST(ElementGraph, NeighboursWithoutRepeatsInFirstOccurrenceOrder) {
    SmallGraph s({{3, 1, 1, 4}, {2, 1, 3}}, 5);
    std::vector<std::vector<int32_t>> adj;
    for (int32_t v = 1; v <= 5; ++v) adj.emplace_back(s.g.begin(v), s.g.end(v));
    EXPECT_EQ(adj, (std::vector<std::vector<int32_t>>{{3, 4, 2}, {1, 3}, {1, 4, 2}, {3, 1}, {}}));
}

// An inactive element keeps its node count (the run-control input completes it) and may hold
// node numbers left from editing, beyond the node tables among them: it adds no vertex and no
// neighbour, in the graph as in the element keys.
TEST(ElementGraph, InactiveElementsAddNothing) {
    for (int32_t imat : {-2, 0}) {
        SCOPED_TRACE(imat);
        mesh({{1, 2, 3}, {3, 4, 5}, {5, 200000, 1}}, 5);
        BLKNOD.IMAT(3) = imat;
        std::vector<int32_t> words(100000);
        Workspace ws(words.data(), words.size());
        const Graph g = reorder::build_graph(ws, 5, 3);
        std::vector<std::vector<int32_t>> adj;
        for (int32_t v = 1; v <= 5; ++v) adj.emplace_back(g.begin(v), g.end(v));
        EXPECT_EQ(adj, (std::vector<std::vector<int32_t>>{{2, 3}, {1, 3}, {1, 2, 4, 5}, {3, 5}, {3, 4}}));
        std::vector<int32_t> newnum = {0, 1, 2, 3, 4, 5};
        std::vector<int32_t> key(4 * 3);
        reorder::element_keys(newnum.data(), 3, key.data());
        EXPECT_EQ(std::vector<int32_t>(key.begin() + 8, key.end()), (std::vector<int32_t>{0, 0, 0, 0}));
    }
}

// A path a1 - a2 - ... - a6 (vertices 2..7) with a leaf x (vertex 1) on a3.
const std::vector<std::vector<int32_t>> BROOM = {{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {1, 4}};

TEST(Startnd, StartVerticesOfEachMethodWorkedByHand) {
    // From x: levels x | a3 | a2 a4 | a1 a5 | a6 (depth 5, width 2, square sum 11). From a6:
    // depth 6, width 2, square sum 9: a new depth, and the smallest square sum. From a1 (the
    // deepest level of a6's structure): depth 6, width 2, square sum 9: nothing new. The
    // end stays x (no candidate was narrower), the start is a6.
    struct Case {
        int32_t method;
        std::vector<int32_t> starts;
    };
    for (const Case& c : {Case{1, {1, 7}}, Case{0, {1, 7}}, Case{2, {7}}, Case{3, {7}}, Case{4, {7}}}) {
        SmallGraph s(BROOM, 7);
        Levels lv(s.ws, s.g);
        int32_t cand[2] = {0, 0};
        const int32_t n = STARTND(s.g, lv, s.ws, c.method, 1, cand);
        EXPECT_EQ(std::vector<int32_t>(cand, cand + n), c.starts) << "method " << c.method;
    }
}

TEST(Startnd, APathIsSearchedFromItsLowerEnd) {
    for (int32_t method : {1, 2, 3}) {
        SmallGraph s({{2, 3}, {3, 4}, {4, 5}, {1, 5}}, 5);  // 2 - 3 - 4 - 5 - 1
        Levels lv(s.ws, s.g);
        int32_t cand[2] = {0, 0};
        EXPECT_EQ(STARTND(s.g, lv, s.ws, method, 1, cand), 1);
        EXPECT_EQ(cand[0], 1) << "method " << method;
    }
}

TEST(Numbering, QueueOrderDecidesBetweenEqualPriorities) {
    // Edges 1-2, 1-3, 2-4, 3-4, 3-5 from vertex 1 with weights (1, 1), worked by hand: after
    // 1, 2, 3 the vertices 5 and 4 have equal priority and 5 stands first in the queue (it took
    // the place of 2), so 5 is numbered before 4.
    SmallGraph s({{1, 2}, {1, 3}, {2, 4}, {3, 4}, {3, 5}}, 5);
    reorder::Numbering numbering(s.ws, s.g);
    const std::vector<int32_t> comp = {1, 2, 3, 4, 5};
    const std::vector<int32_t> dist = {0, 0, 1, 1, 2, 2};
    std::vector<int32_t> num(6, 0);
    numbering.number(1, comp.data(), 5, dist.data(), {1, 1}, 1, num.data());
    EXPECT_EQ(num, (std::vector<int32_t>{0, 1, 2, 3, 5, 4}));
    // Neighbour spreads 1, 4, 4, 1, 0 and the five vertices.
    EXPECT_EQ(reorder::profile_measure(s.g, comp.data(), 5, num.data()), 15);
}

TEST(Numbering, EachComponentTakesTheNextNumbersFromItsOwnStart) {
    // A path 4 - 6 - 2, an isolated vertex 5, a path 1 - 3 - 7. The isolated vertex has the
    // smallest degree and comes first; then vertex 1 (the lowest number of degree 1) starts its
    // path, then vertex 2.
    SmallGraph s({{4, 6}, {6, 2}, {1, 3}, {3, 7}}, 7);
    std::vector<int32_t> newnum(8, 0);
    reorder::number_vertices(s.g, s.ws, 1, newnum.data());
    EXPECT_EQ(newnum, (std::vector<int32_t>{0, 2, 5, 3, 7, 1, 6, 4}));
}

// ---- work space ----

TEST_F(FrontSimulation, StorageCheckAndInCoreStorage) {
    // 12 NSZF + 8 NE + 85 words: 12,399,997 pass, 12,400,001 stop.
    EXPECT_NO_THROW(reorder::check_storage(1033326, 0));
    Outcome s = outcome_of([] { reorder::check_storage(1033325, 2); });
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(
        console.str(),
        "  ** Buff size not large enough for reordering **\n    Increase NBS to    12400001in PARAMETER statement\n");

    console.str("");
    mesh({{1, 2, 3, 4, 5, 6}}, 6);
    std::vector<int32_t> words(30);
    s = outcome_of([&] {
        Workspace ws(words.data(), words.size());
        reorder::build_graph(ws, 6, 1);
    });
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(console.str(), "  ** INCORE STORAGE NOT ENOUGH IN NUMBERING OPTIMISING PROGRAM **\n\n");
}

// ---- the whole reordering ----

// A strip of nx x 2 eight-node quadrilaterals (nodes numbered across the strip, column by
// column); elements along the strip, listed in `order`.
void strip(int nx, const std::vector<int32_t>& order) {
    const int rows = 5;  // lattice rows 0..4: corners on even rows, mid-sides between
    std::vector<std::vector<int32_t>> id(std::size_t(2 * nx + 1), std::vector<int32_t>(rows, 0));
    int32_t n = 0;
    for (int i = 0; i <= 2 * nx; ++i) {
        for (int j = 0; j < rows; ++j) {
            if (i % 2 == 1 && j % 2 == 1) continue;
            id[std::size_t(i)][std::size_t(j)] = ++n;
        }
    }
    std::vector<std::vector<int32_t>> elements;
    for (int c = 0; c < nx; ++c) {
        for (int r = 0; r < 2; ++r) {
            const auto at = [&](int i, int j) { return id[std::size_t(2 * c + i)][std::size_t(2 * r + j)]; };
            elements.push_back({at(0, 0), at(1, 0), at(2, 0), at(2, 1), at(2, 2), at(1, 2), at(0, 2), at(0, 1)});
        }
    }
    mesh(elements, n);
    for (std::size_t k = 0; k < order.size(); ++k) BLKNOD.ELORD(long(k) + 1) = order[k];
}

std::vector<int32_t> natural(int32_t ne) {
    std::vector<int32_t> v(static_cast<std::size_t>(ne));
    std::iota(v.begin(), v.end(), 1);
    return v;
}

std::vector<int32_t> shuffled(int32_t ne, unsigned seed) {
    std::vector<int32_t> v = natural(ne);
    std::mt19937 rng(seed);
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

bool is_permutation(std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v == natural(int32_t(v.size()));
}

class Reorder : public FrontSimulation {
protected:
    static constexpr int NX = 40;
    static constexpr int32_t NE = 2 * NX;
    std::string cache() { return testsupport::read_file(dir.path() / "OPTM_TMP"); }
    // A framed record of 4-byte little-endian integers.
    static std::string record(const std::vector<int32_t>& words) {
        const auto le = [](uint32_t x) {
            return std::string{char(x & 0xff), char(x >> 8 & 0xff), char(x >> 16 & 0xff), char(x >> 24)};
        };
        std::string body;
        for (int32_t x : words) body += le(uint32_t(x));
        return le(uint32_t(body.size())) + body + le(uint32_t(body.size()));
    }
    static std::vector<int32_t> with_head(int32_t ne, int32_t option, const std::vector<int32_t>& order) {
        std::vector<int32_t> w = {ne, option};
        w.insert(w.end(), order.begin(), order.end());
        return w;
    }
    // The order computed with option 1 from a shuffled start.
    std::vector<int32_t> computed() {
        strip(NX, shuffled(NE, 5));
        ELREORD(1);
        std::filesystem::remove(dir.path() / "OPTM_TMP");
        return elord();
    }
};

TEST_F(Reorder, ShuffledStripGetsAFrontAsNarrowAsTheNaturalOrder) {
    strip(NX, natural(NE));
    const Front along = simulate(natural(NE));
    for (int32_t option : {1, 2, 3}) {
        const std::vector<int32_t> start = shuffled(NE, unsigned(option));
        strip(NX, start);
        const std::vector<int32_t> nbc(BLKNOD.NBC.data(), BLKNOD.NBC.data() + BLK1.NP);
        const Front before = simulate(start);
        ELREORD(option);
        const std::vector<int32_t> order = elord();
        ASSERT_TRUE(is_permutation(order)) << option;
        const Front after = simulate(order);
        EXPECT_LE(after.width, along.width) << option;
        EXPECT_LT(4 * after.width, before.width) << option;
        EXPECT_EQ(std::vector<int32_t>(BLKNOD.NBC.data(), BLKNOD.NBC.data() + BLK1.NP), nbc) << "numbering left alone";
        EXPECT_EQ(BLKSED.IREORD, option);
    }
}

TEST_F(Reorder, ComputedOrderIsCachedAsOneRecord) {
    const std::vector<int32_t> order = computed();
    strip(NX, shuffled(NE, 5));
    ELREORD(1);
    EXPECT_EQ(elord(), order);
    EXPECT_EQ(cache(), record(with_head(NE, 1, order)));
    // Option 0 (an IOP value that rounds to 0) computes but keeps nothing.
    std::filesystem::remove(dir.path() / "OPTM_TMP");
    strip(NX, shuffled(NE, 5));
    ELREORD(0);
    EXPECT_TRUE(is_permutation(elord()));
    EXPECT_EQ(cache(), "");
}

TEST_F(Reorder, NegativeOptionReadsBackAMatchingCachedOrder) {
    // A cached reversed order is taken as it stands, whatever the mesh, and the file stays.
    std::vector<int32_t> reversed = natural(NE);
    std::reverse(reversed.begin(), reversed.end());
    const std::string file = record(with_head(NE, 2, reversed));
    testsupport::write_file(dir.path() / "OPTM_TMP", file);
    strip(NX, shuffled(NE, 9));
    ELREORD(-2);
    EXPECT_EQ(elord(), reversed);
    EXPECT_EQ(cache(), file);
    EXPECT_EQ(BLKSED.IREORD, -2);
}

TEST_F(Reorder, UnusableCacheIsComputedAgainAndRewritten) {
    const std::vector<int32_t> order = computed();
    std::vector<int32_t> repeated = natural(NE);
    repeated[7] = repeated[3];
    std::vector<int32_t> zero = natural(NE);
    zero[0] = 0;
    std::vector<int32_t> beyond = natural(NE);
    beyond[NE - 1] = NE + 1;
    const std::string good = record(with_head(NE, 1, natural(NE)));
    std::string damaged = good;
    damaged.back() = char(0x7f);  // closing count differs from the opening one
    struct Case {
        const char* what;
        std::string file;
        int32_t iop;
    };
    const std::vector<Case> cases = {
        {"no file", "", -1},
        {"garbage", "not a record", -1},
        {"a repeated element", record(with_head(NE, 1, repeated)), -1},
        {"element 0", record(with_head(NE, 1, zero)), -1},
        {"element above NE", record(with_head(NE, 1, beyond)), -1},
        {"record too short", record(with_head(NE, 1, std::vector<int32_t>(NE - 1, 1))), -1},
        {"head only", record({NE, 1}), -1},
        {"other element count", record(with_head(NE - 1, 1, natural(NE - 1))), -1},
        {"other option", good, -2},
        {"damaged frame", damaged, -1},
        {"positive option never reads", good, 1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "OPTM_TMP");
        if (!c.file.empty()) testsupport::write_file(dir.path() / "OPTM_TMP", c.file);
        strip(NX, shuffled(NE, 5));
        ELREORD(c.iop);
        const int32_t option = std::abs(c.iop);
        EXPECT_EQ(BLKSED.IREORD, option) << c.what;
        if (option == 1) {
            EXPECT_EQ(elord(), order) << c.what;
        }
        EXPECT_TRUE(is_permutation(elord())) << c.what;
        EXPECT_EQ(cache(), record(with_head(NE, option, elord()))) << c.what;
    }
}

TEST_F(Reorder, EquationNumberingReordersOnceWhenAnIopCardWasRead) {
    strip(NX, shuffled(NE, 11));
    take_mesh_counts();
    const Front before = simulate(elord());
    BLKSED.IOPDON = 0;
    BLKSED.IREORD = 1;
    LOAD();
    EXPECT_EQ(BLKSED.IOPDON, 1);
    EXPECT_TRUE(is_permutation(elord()));
    EXPECT_LT(4 * simulate(elord()).width, before.width);
    for (int32_t k = 1; k <= NE; ++k) EXPECT_EQ(ELPOS(BLKNOD.ELORD(k)), k);
    // The cache holds the order; the next call keeps it.
    EXPECT_EQ(cache(), record(with_head(NE, 1, elord())));
    const std::vector<int32_t> order = elord();
    LOAD();
    EXPECT_EQ(elord(), order);
}

}  // namespace
