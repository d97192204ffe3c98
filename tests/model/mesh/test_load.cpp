#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "model/control/boundary_fixture.hpp"
#include "model/mesh/load.hpp"

namespace {

using namespace model;
using namespace boundarytest;

class Load : public BoundaryTest {
protected:
    Outcome run() {
        return outcome_of([] { LOAD(); });
    }
    // Elements in processing order as given.
    void order(const std::vector<int32_t>& elements) {
        for (std::size_t k = 0; k < elements.size(); ++k) BLKNOD.ELORD(long(k) + 1) = elements[k];
        take_mesh_counts();
    }
};

// A grid of eight-node quadrilaterals with shuffled node numbers, some inactive, junction-coded
// and held nodes, numbered in a shuffled element order; the equations and last elements are
// checked against a direct computation.
TEST_F(Load, NumberingAndLastElementsMatchADirectComputation) {
    std::mt19937 rng(20261216);
    for (int trial = 0; trial < 6; ++trial) {
        clear_blocks();
        BLK1.NQAL = 1;
        BLKNOD.DIFF(1, 1) = 1.0f;
        const int nx = 3 + trial % 3, ny = 2 + trial % 2;
        const int gx = 2 * nx + 1, gy = 2 * ny + 1;
        // Grid points (i, j) with i, j not both odd; numbered by a random permutation.
        std::map<std::pair<int, int>, int32_t> id;
        for (int j = 0; j < gy; ++j) {
            for (int i = 0; i < gx; ++i) {
                if (i % 2 == 1 && j % 2 == 1) continue;
                id[{i, j}] = 0;
            }
        }
        std::vector<int32_t> numbers(id.size());
        std::iota(numbers.begin(), numbers.end(), 1);
        std::shuffle(numbers.begin(), numbers.end(), rng);
        std::size_t next = 0;
        for (auto& [key, n] : id) n = numbers[next++];
        BLK1.NP = int32_t(id.size());
        int32_t e = 0;
        for (int ey = 0; ey < ny; ++ey) {
            for (int ex = 0; ex < nx; ++ex) {
                const int i = 2 * ex, j = 2 * ey;
                ++e;
                const int32_t mats[] = {1, 1, 1, 0, -3, 950};
                set_element(e, mats[std::uniform_int_distribution<int>(0, 5)(rng)], 16,
                            {id[{i, j}], id[{i + 1, j}], id[{i + 2, j}], id[{i + 2, j + 1}], id[{i + 2, j + 2}],
                             id[{i + 1, j + 2}], id[{i, j + 2}], id[{i, j + 1}]});
            }
        }
        BLK1.NE = e;
        for (int32_t n = 1; n <= BLK1.NP; ++n) BLKNOD.NFIX(n) = std::bernoulli_distribution(0.2)(rng) ? 1 : 0;
        std::vector<int32_t> elements(std::size_t(BLK1.NE));
        std::iota(elements.begin(), elements.end(), 1);
        std::shuffle(elements.begin(), elements.end(), rng);
        order(elements);

        LOAD();

        // Direct computation: a node has an equation when an element of material 1..900 uses it
        // and it is not held; equations follow node order; the last element of an equation is
        // the active element latest in the processing order that uses one of its nodes.
        std::vector<int32_t> want(std::size_t(BLK1.NP) + 1, 0);
        int32_t count = 0;
        for (int32_t n = 1; n <= BLK1.NP; ++n) {
            bool used = false;
            for (int32_t el = 1; el <= BLK1.NE; ++el) {
                if (BLKNOD.IMAT(el) < 1 || BLKNOD.IMAT(el) > 900) continue;
                for (int i = 1; i <= 8; ++i) used = used || BLKNOD.NOP(el, i) == n;
            }
            if (used && BLKNOD.NFIX(n) != 1) want[std::size_t(n)] = ++count;
        }
        ASSERT_EQ(BLK1.NSZF, count);
        for (int32_t n = 1; n <= BLK1.NP; ++n) ASSERT_EQ(BLKNOD.NBC(n), want[std::size_t(n)]) << n;
        for (int32_t n = 1; n <= BLK1.NP; ++n) {
            const int32_t q = want[std::size_t(n)];
            if (q == 0) continue;
            int32_t last = 0;
            for (std::size_t k = 0; k < elements.size(); ++k) {
                const int32_t el = elements[k];
                if (BLKNOD.IMAT(el) <= 0) continue;
                for (int i = 1; i <= 8; ++i) {
                    if (BLKNOD.NOP(el, i) == n) last = el;
                }
            }
            EXPECT_EQ(BLKSOL.LASTEL(q), last) << "trial " << trial << " node " << n;
        }
    }
}

TEST_F(Load, CollapsedElementTiesItsSideNodes) {
    BLK1.NQAL = 1;
    BLK1.NP = 8;
    BLKNOD.DIFF(95, 1) = 1.0f;
    set_element(1, 95, 16, {1, 2, 3, 4, 5, 6, 7, 8});
    BLK1.NE = 1;
    order({1});
    LOAD();
    EXPECT_EQ(BLK1.NSZF, 3);
    const int32_t want[] = {1, 2, 3, 3, 3, 2, 1, 1};
    for (int32_t n = 1; n <= 8; ++n) EXPECT_EQ(BLKNOD.NBC(n), want[n - 1]) << n;
}

// Two-node elements of shape code 7 tie their second node to their first; a chain whose
// masters have ever higher numbers needs one sweep per link.
TEST_F(Load, TieChainsResolveToTheEndAndHeldMastersGiveNone) {
    BLK1.NQAL = 1;
    BLKNOD.DIFF(1, 1) = 1.0f;
    BLK1.NP = 9;
    set_element(1, 1, 7, {2, 1});
    set_element(2, 1, 7, {3, 2});
    set_element(3, 1, 7, {4, 3});
    set_element(4, 1, 7, {5, 4});
    set_element(5, 1, 16, {5, 6, 9});
    set_element(6, 1, 7, {8, 7});  // node 7 tied to a held node
    BLK1.NE = 6;
    BLKNOD.NFIX(8) = 1;
    order({1, 2, 3, 4, 5, 6});
    LOAD();
    EXPECT_EQ(BLK1.NSZF, 3);  // nodes 5, 6, 9
    for (int32_t n = 1; n <= 5; ++n) EXPECT_EQ(BLKNOD.NBC(n), 1) << n;
    EXPECT_EQ(BLKNOD.NBC(6), 2);
    EXPECT_EQ(BLKNOD.NBC(7), 0);
    EXPECT_EQ(BLKNOD.NBC(8), 0);
    EXPECT_EQ(BLKNOD.NBC(9), 3);
}

TEST_F(Load, TieCycleStopsWithAMessage) {
    BLK1.NQAL = 1;
    BLKNOD.DIFF(1, 1) = 1.0f;
    BLK1.NP = 3;
    set_element(1, 1, 7, {2, 1});
    set_element(2, 1, 7, {1, 2});
    set_element(3, 1, 16, {1, 3});
    BLK1.NE = 3;
    order({1, 2, 3});
    const Outcome stop = run();
    EXPECT_EQ(stop.status, 1);
    EXPECT_TRUE(contains(console_lines(), "ERROR -- NODE TIES FORM A CYCLE AT NODE"));
    EXPECT_TRUE(contains(console_lines(), "STOP in LOAD"));
    EXPECT_TRUE(contains(listing(), "ERROR -- NODE TIES FORM A CYCLE AT NODE"));
}

TEST_F(Load, SpecialElementEquationsEndTogether) {
    BLK1.NQAL = 1;
    BLKNOD.DIFF(1, 1) = 1.0f;
    BLK1.NP = 6;
    set_element(1, 1, 16, {1, 2, 3});
    set_element(2, 950, 17, {3, 4});  // junction code: no ties without flow, marks no node used
    set_element(3, 1, 16, {4, 5, 6});
    BLK1.NE = 3;
    order({2, 1, 3});
    LOAD();
    ASSERT_EQ(BLK1.NSZF, 6);
    EXPECT_EQ(BLKSOL.LASTEL(1), 1);
    EXPECT_EQ(BLKSOL.LASTEL(2), 1);
    EXPECT_EQ(BLKSOL.LASTEL(3), 3);  // ends with the latest element using the junction's nodes
    EXPECT_EQ(BLKSOL.LASTEL(4), 3);
}

TEST_F(Load, PartlyHeldNodeKeepsItsEquationAtItsBoundaryValue) {
    BLK1.NQAL = 2;
    BLKNOD.DIFF(1, 1) = 1.0f;
    BLK1.NP = 3;
    set_element(1, 1, 16, {1, 2, 3});
    BLK1.NE = 1;
    order({1});
    BLKNOD.NFIX(2) = 2;
    BLKNOD.NFIX(3) = 1;
    BLKEST.BCV(2, 1) = 4.0f;
    BLKEST.BCV(2, 2) = 5.0f;
    LOAD();
    EXPECT_EQ(BLKNOD.NBC(2), 2);
    EXPECT_EQ(BLKNOD.NBC(3), 0);
    EXPECT_EQ(BLKNOD.NFIX0(2), 2);
    EXPECT_EQ(BLKNOD.CONC(1, 2), 4.0f);
    EXPECT_EQ(BLKNOD.CONC(2, 2), 5.0f);
}

// Surface node 1 heads a column of nodes 11 (half depth) and 12 (bed); bed at -4, surface 0.
class LoadColumn : public Load {
protected:
    void SetUp() override {
        Load::SetUp();
        BLK1.NQAL = 1;
        BLKNOD.DIFF(1, 1) = 1.0f;
        BLK1.NP = 12;
        set_element(1, 1, 16, {1, 2, 3, 4, 5, 6});
        BLK1.NE = 1;
        order({1});
        BLKNOD.NBELOW(1) = 10;
        BLKNOD.NDEP(1) = 3;
        const double z[] = {0.0, -2.0, -4.0};
        const int32_t nodes[] = {1, 11, 12};
        for (int i = 0; i < 3; ++i) {
            BLKNOD.AO(nodes[i]) = -4.0f;
            BLKXYZ.CORD(nodes[i], 3) = z[i];
        }
        BLKNOD.DSTMIN(1, 1) = 0.2f;
        BLKNOD.DSTPOW(1, 1) = 1.0f;
        BLKNOD.CONC(1, 1) = 3.0f;
    }
};

TEST_F(LoadColumn, ProfileFactorsAndSharedEquation) {
    LOAD();
    // F = 6 / (1 + 0.2 + 4 (0.5 * 0.8 + 0.2)) = 5/3.
    EXPECT_FLOAT_EQ(BLKNOD.VDFAC(1, 1), 5.0f / 3.0f);
    EXPECT_FLOAT_EQ(BLKNOD.VDFAC(11, 1), 1.0f);
    EXPECT_FLOAT_EQ(BLKNOD.VDFAC(12, 1), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(BLKSAV.VWGT(1, 1), 5.0f / 3.0f);
    EXPECT_EQ(BLKSAV.VWGT(1, 11), 1.0f);
    EXPECT_EQ(BLKNOD.NBC(11), BLKNOD.NBC(1));
    EXPECT_EQ(BLKNOD.NBC(12), BLKNOD.NBC(1));
    EXPECT_FLOAT_EQ(BLKNOD.CONC(1, 11), 3.0f * 0.6f);
    EXPECT_FLOAT_EQ(BLKNOD.CONC(1, 12), 3.0f * 0.2f);
    EXPECT_EQ(BLK1.NSZF, 6);
}

TEST_F(LoadColumn, NodeBelowTheBedStops) {
    BLKXYZ.CORD(12, 3) = -4.1;
    const Outcome stop = run();
    EXPECT_EQ(stop.status, code_status(7991));
    EXPECT_TRUE(contains(listing(), " Error in vertical coordinates at          12"));
    EXPECT_TRUE(contains(console_lines(), " STOP in LOAD - vertical coordinates"));
}

TEST_F(Load, ElementTypeWithoutDiffusionStops) {
    BLK1.NQAL = 1;
    BLK1.NP = 3;
    BLKNOD.DIFF(1, 1) = 1.0f;
    BLKNOD.DIFF(2, 1) = 1.0e-4f;
    for (int32_t imat : {2, 300}) {
        console.str("");
        set_element(1, imat, 16, {1, 2, 3});
        BLK1.NE = 1;
        order({1});
        const Outcome stop = run();
        EXPECT_EQ(stop.status, code_status(7990));
        const std::string line =
            " No Diffusion properties for Element Type " + std::string(imat == 2 ? "    2" : "    0");
        EXPECT_TRUE(contains(console_lines(), line)) << console.str();
        EXPECT_TRUE(contains(console_lines(), " STOP in LOAD -   Undefined Element Type"));
        EXPECT_TRUE(contains(listing(), line));
    }
}

TEST_F(Load, TooManyEquationsStops) {
    BLK1.NQAL = 1;
    BLKNOD.DIFF(1, 1) = 1.0f;
    BLK1.NP = 3;
    set_element(1, 1, 16, {1, 2, 3});
    BLK1.NE = 1;
    order({1});
    BLK1.MAXEQ = 2;
    const Outcome stop = run();
    EXPECT_EQ(stop.status, code_status(7992));
    EXPECT_TRUE(contains(console_lines(), "          EQUATIONS =     3 ..MAX ALLOWED..     2"));
    EXPECT_TRUE(contains(console_lines(), " STOP in LOAD - TOO MANY EQUATIONS"));
}

// Within a run every step numbers the mesh taken at its first step; a later run of the same
// process numbers its own mesh.
TEST_F(Load, CountsAreTakenAtTheFirstStepOfEachRun) {
    BLK1.NQAL = 1;
    BLKNOD.DIFF(1, 1) = 1.0f;
    BLK1.NP = 3;
    set_element(1, 1, 16, {1, 2, 3});
    BLK1.NE = 1;
    BLK1.ICYC = 1;
    LOAD();
    EXPECT_EQ(BLK1.NSZF, 3);
    BLK1.ICYC = 2;
    BLK1.NP = 1;
    LOAD();
    EXPECT_EQ(BLK1.NP, 3);
    EXPECT_EQ(BLK1.NSZF, 3);

    // Next run: a mesh of two elements, counts of the previous run still in place.
    set_element(2, 1, 16, {3, 4, 2});
    BLKNOD.ELORD(1) = 2;
    BLKNOD.ELORD(2) = 1;
    BLK1.NP = 4;
    BLK1.NE = 2;
    BLK1.ICYC = 1;
    LOAD();
    EXPECT_EQ(BLK1.NEALL, 2);
    EXPECT_EQ(BLK1.NSZF, 4);
    EXPECT_EQ(ELPOS(2), 1);
    EXPECT_EQ(BLKSOL.LASTEL(BLKNOD.NBC(4)), 2);
    EXPECT_EQ(BLKSOL.LASTEL(BLKNOD.NBC(1)), 1);
}

}  // namespace
