// Two-dimensional elements solved by the frontal solver: strips of quadrilaterals and of
// triangles with held nodes, steady diffusion as the station-weights runs set it up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coef_fixture.hpp"
#include "model/solver/front.hpp"
#include "model/solver/solve.hpp"
#include "solver_fixture.hpp"
#include "tuned_paths.hpp"

namespace {

using namespace coeftest;

constexpr int NX = 10, NY = 2;  // cells along and across the strip
constexpr int COLS = 2 * NX + 1, ROWS = 2 * NY + 1;

int node_at(int i, int j) { return i * ROWS + j + 1; }

class StripTest : public solvertest::SolverCallTest {
protected:
    StripTest() : SolverCallTest("strip") {}

    // A strip [0, NX] x [0, NY] of unit cells, quadrilaterals or two triangles per cell, nodes
    // numbered along the strip; `held` nodes get no equation. Returns the element count.
    int build(bool triangles, const std::vector<int>& held, int nqal) {
        reset_state(nqal);
        for (int i = 0; i < COLS; ++i)
            for (int j = 0; j < ROWS; ++j) {
                // interior nodes shifted across the strip: distorted, curved elements between
                // straight long sides
                set_node(node_at(i, j), 0.5 * i, 0.5 * j + 0.01 * (i % 3) * j * (ROWS - 1 - j));
            }
        int ne = 0;
        for (int ci = 0; ci < NX; ++ci)
            for (int cj = 0; cj < NY; ++cj) {
                const int i = 2 * ci, j = 2 * cj;
                if (!triangles) {
                    set_element(++ne,
                                {node_at(i, j), node_at(i + 1, j), node_at(i + 2, j), node_at(i + 2, j + 1),
                                 node_at(i + 2, j + 2), node_at(i + 1, j + 2), node_at(i, j + 2), node_at(i, j + 1)});
                } else {
                    set_element(++ne, {node_at(i, j), node_at(i + 1, j), node_at(i + 2, j), node_at(i + 2, j + 1),
                                       node_at(i + 2, j + 2), node_at(i + 1, j + 1)});
                    set_element(++ne, {node_at(i, j), node_at(i + 1, j + 1), node_at(i + 2, j + 2),
                                       node_at(i + 1, j + 2), node_at(i, j + 2), node_at(i, j + 1)});
                }
            }
        const int np = COLS * ROWS;
        BLK1.NP = np;
        BLK1.NE = ne;
        // Held nodes and nodes of no element (the cell centres of the quadrilaterals) get no
        // equation.
        std::vector<bool> free(std::size_t(np) + 1, false);
        for (int e = 1; e <= ne; ++e)
            for (int j = 1; j <= BLKNOD.NCORN(e); ++j) free[std::size_t(BLKNOD.NOP(e, j))] = true;
        for (int n : held) free[std::size_t(n)] = false;
        int q = 0;
        for (int n = 1; n <= np; ++n) BLKNOD.NBC(n) = free[std::size_t(n)] ? ++q : 0;
        BLK1.NSZF = q;
        for (int e = 1; e <= ne; ++e) BLKNOD.ELORD(e) = e;
        for (int k = 1; k <= q; ++k) BLKSOL.LASTEL(k) = 0;
        for (int e = ne; e >= 1; --e)
            for (int j = 1; j <= BLKNOD.NCORN(e); ++j) {
                const int eq = BLKNOD.NBC(BLKNOD.NOP(e, j));
                if (eq > 0 && BLKSOL.LASTEL(eq) == 0) BLKSOL.LASTEL(eq) = e;
            }
        return ne;
    }

    // One solve: the element routines fill R1, FRONT returns the corrections.
    void solve() {
        for (int k = 1; k <= BLK1.NQAL; ++k)
            for (int q = 0; q <= BLK1.NSZF; ++q) BLKSOL.R1(q, k) = 0.0f;
        int32_t mode = 1;
        solve_front(mode);
    }

    // Concentration of constituent k at node n after adding the correction.
    float solved(int k, int n) {
        const int q = BLKNOD.NBC(n);
        return BLKNOD.CONC(k, n) + (q > 0 ? BLKSOL.R1(q, k) : 0.0f);
    }
};

TEST_F(StripTest, EndsHeldAtOneAndZeroGiveALinearField) {
    for (bool triangles : {false, true}) {
        std::vector<int> held;
        for (int j = 0; j < ROWS; ++j) {
            held.push_back(node_at(0, j));
            held.push_back(node_at(COLS - 1, j));
        }
        build(triangles, held, 1);
        for (int i = 0; i < COLS; ++i)
            for (int j = 0; j < ROWS; ++j)
                BLKNOD.CONC(1, node_at(i, j)) = i == 0 ? 1.0f : (i == COLS - 1 ? 0.0f : 0.3f);
        solve();
        for (int i = 0; i < COLS; ++i)
            for (int j = 0; j < ROWS; ++j) {
                if (!triangles && i % 2 && j % 2) continue;  // cell centre, no element's node
                const double x = BLKXYZ.CORD(node_at(i, j), 1);
                EXPECT_NEAR(solved(1, node_at(i, j)), 1.0 - x / NX, 2e-5)
                    << (triangles ? "triangles" : "quadrilaterals") << " node (" << i << "," << j << ")";
            }
    }
}

TEST_F(StripTest, FiveHeldStationsGiveTracersThatSumToOne) {
    // Each tracer is held at 1 at its own station and 0 at the other four; with no other held
    // node, the five fields add up to the field held at 1 at every station: 1 everywhere.
    const std::vector<int> stations = {node_at(0, 0), node_at(5, 4), node_at(9, 1), node_at(14, 3),
                                       node_at(COLS - 1, 2)};
    for (bool triangles : {false, true}) {
        build(triangles, stations, 5);
        for (int n = 1; n <= BLK1.NP; ++n)
            for (int k = 1; k <= 5; ++k) BLKNOD.CONC(k, n) = 0.0f;
        for (int k = 1; k <= 5; ++k) BLKNOD.CONC(k, stations[std::size_t(k - 1)]) = 1.0f;
        solve();
        for (int n = 1; n <= BLK1.NP; ++n) {
            const int i = (n - 1) / ROWS, j = (n - 1) % ROWS;
            if (!triangles && i % 2 && j % 2) continue;
            double sum = 0.0;
            for (int k = 1; k <= 5; ++k) sum += solved(k, n);
            EXPECT_NEAR(sum, 1.0, 1e-4) << (triangles ? "triangles" : "quadrilaterals") << " node " << n;
        }
        // Each tracer peaks at its own station.
        for (int k = 1; k <= 5; ++k) EXPECT_EQ(solved(k, stations[std::size_t(k - 1)]), 1.0f);
    }
}

// The tuned bodies change only how the operations are grouped: the element coefficients, the
// elimination, the stored equations and both solutions are the same bits as the reference
// bodies give, for every count of right-hand sides that the row store lays out differently.
TEST_F(StripTest, TunedAndReferenceBodiesGiveTheSameBits) {
    const std::vector<int> held = {node_at(0, 0), node_at(0, 4), node_at(COLS - 1, 2)};
    for (bool triangles : {false, true})
        for (int nqal : {1, 5, 6, 13, 20}) {
            build(triangles, held, nqal);
            for (int n = 1; n <= BLK1.NP; ++n)
                for (int k = 1; k <= nqal; ++k) BLKNOD.CONC(k, n) = float((n * 7 + k * 3) % 11) * 0.1f;
            const tunedtest::PathBits wide = tunedtest::run_path(false);
            const tunedtest::PathBits plain = tunedtest::run_path(true);
            const std::string what =
                std::string(triangles ? "triangles" : "quadrilaterals") + ", " + std::to_string(nqal) + " constituents";
            EXPECT_TRUE(wide.coef2 == plain.coef2) << what;
            EXPECT_TRUE(wide.front == plain.front) << what;
            EXPECT_TRUE(wide.resol == plain.resol) << what;
            // Solutions that are not trivially equal: most corrections are nonzero.
            EXPECT_GT(tunedtest::nonzero(wide.resol), wide.resol.size() / 2) << what;
        }
}

// The same in every term of the element equations: flow, time derivatives, loads, element
// sources and inflows, a sloping bed in the transformed equation, density-gradient dispersion,
// every diffusion option and volume-change rule, members in another order than their
// constituents. A change of one operation in either body changes some of these bits.
TEST_F(StripTest, TunedAndReferenceBodiesGiveTheSameBitsInEveryTerm) {
    struct Case {
        const char* name;
        int32_t idiff, inotr, icnsv;
        float einfl, dga;
    };
    const Case cases[] = {
        {"option 1, volume change from the flow", 1, 1, 1, 0.0f, 0.0f},
        {"option 2, sloping bed, depth factors", 2, 0, 2, 0.0f, 0.0f},
        {"option 3, element inflow, density gradient", 3, 1, 0, 0.02f, 0.4f},
        {"option 4, sloping bed, density gradient", 4, 0, 1, 0.0f, 0.4f},
        {"option 5, element inflow", 5, 0, 0, 0.01f, 0.0f},
        {"option 6", 6, 1, 2, 0.0f, 0.0f},
    };
    const std::vector<int> held = {node_at(0, 0), node_at(0, 4), node_at(COLS - 1, 2)};
    for (const Case& c : cases)
        for (bool triangles : {false, true})
            for (int nqal : {3, 9}) {
                const int ne = build(triangles, held, nqal);
                BLKTIM.IDIFF = c.idiff;
                BLKTIM.INOTR = c.inotr;
                BLKTIM.ICNSV = c.icnsv;
                BLKTIM.TRANS = 1.0f;
                BLK1.ALTM = 0.5f;
                BLK1.ELEV = 5.0f;
                for (int K = 1; K <= nqal; ++K) BLKCON.IQLST(1, K) = (K == 1 ? -1 : 1) * (nqal + 1 - K);
                for (int32_t m = 1; m <= 3; ++m) {
                    BLKNOD.DMIN(m, 1) = 0.01f;
                    BLKNOD.DMIN(m, 2) = 0.005f;
                    BLKDEN.DGA(m) = c.dga;
                    BLKDEN.DGB(m) = 0.5f;
                    BLKDEN.DGMAX(m) = 5.0f;
                    BLKDEN.DGT(m) = 0.3f;
                    BLKDEN.USTAR_MIN(m) = 0.01f;
                }
                for (int n = 1; n <= BLK1.NP; ++n) {
                    BLKNOD.VEL(1, n) = 0.1f + 0.03f * float(n % 5);
                    BLKNOD.VEL(2, n) = 0.04f * float(n % 3) - 0.05f;
                    BLKNOD.DEP(n) = 2.0f + 0.3f * float(n % 4);
                    BLKNOD.AO(n) = -0.2f * float(n % 3);
                    BLKNOD.DEPFAC(n) = 0.01f * float(n % 2);
                    BLKNOD.DEPFC2(n) = 0.02f * float(n % 3);
                    BLKDEN.DENSR(n) = 0.997 + 1e-4 * double(n % 7);
                    BLKDEN.UAVG(n) = 0.2f + 0.01f * float(n % 4);
                    BLKDEN.VAVG(n) = 0.05f;
                    for (int k = 1; k <= nqal; ++k) {
                        BLKNOD.CONC(k, n) = float((n * 7 + k * 3) % 11) * 0.1f;
                        BLKNOD.VDOT(k, n) = 0.001f * float((n + k) % 5) - 0.002f;
                        BLKSAV.VWGT(k, n) = 1.0f + 0.1f * float(k % 3);
                    }
                }
                for (int e = 1; e <= ne; ++e) {
                    BLKLOD.EVAPR(e) = 0.001f * float(e % 3);
                    BLKLOD.EINFL(e) = c.einfl;
                    for (int k = 1; k <= nqal; ++k) {
                        BLKLOD.ELLOAD(e, k) = 0.01f * float(k + e % 4);
                        BLKLOD.EVOL(e, k) = 0.002f * float(k);
                    }
                }
                const tunedtest::PathBits tuned = tunedtest::run_path(false);
                const tunedtest::PathBits reference = tunedtest::run_path(true);
                const std::string what = std::string(c.name) + (triangles ? ", triangles, " : ", quadrilaterals, ") +
                                         std::to_string(nqal) + " constituents";
                EXPECT_TRUE(tuned.coef2 == reference.coef2) << what;
                EXPECT_TRUE(tuned.front == reference.front) << what;
                EXPECT_TRUE(tuned.resol == reference.resol) << what;
                EXPECT_GT(tunedtest::nonzero(tuned.coef2), tuned.coef2.size() / 2) << what;
            }
}

}  // namespace
