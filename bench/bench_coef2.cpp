// Element coefficients of the two-dimensional elements over a station-weights sized grid:
// 470 x 43 cells of a channel, each split into two six-node triangles (40,420 elements), or
// as eight-node quadrilaterals (20,210 elements); five tracers, steady diffusion, as the
// station-weights runs set them up. One iteration = one pass over every element.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "io/platform.hpp"
#include "model/common/blocks.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/parallel/coef2_lanes.hpp"

namespace {

using namespace model;

// Lays a synthetic channel mesh into the model's global blocks, then times element coefficient
// passes over it. A grid builder first calls common_state for the settings and nodal values, then
// fills the element tables and returns the element count, which bounds the timed loop. The run
// helper times COEF2, while compute times coef2_compute writing to a result object. Because the
// blocks are shared by every benchmark in the process, each one rebuilds its grid before timing
// starts.
constexpr int NX = 470, NY = 43;
constexpr int COLS = 2 * NX + 1, ROWS = 2 * NY + 1;
constexpr int NQAL = 5;

// Numbers are 1-based and run across the channel first: with ROWS = 87, node_at(0, 0) is 1,
// node_at(1, 0) is 88 and the last, node_at(940, 86), is 81,867, equal to COLS * ROWS.
int node_at(int i, int j) { return i * ROWS + j + 1; }

void common_state() {
    // The numerical mode of the program (flush-to-zero, denormals-are-zero).
    io::set_numerical_mode();
    BLK1.NQAL = NQAL;
    BLKCON.NQG = NQAL;
    BLKCON.NPS = 1;
    for (int k = 1; k <= NQAL; ++k) {
        BLKCON.ITYPQ(k) = 1;
        BLKCON.IQLST(1, k) = k == 1 ? -1 : k;
        BLKCON.ICOUPL(k, 1) = 1;
        BLKCON.ICOUPL(k, 2) = 1;
    }
    BLKTIM.IDIFF = 2;
    BLKTIM.INOTR = 1;
    BLKTIM.ICNSV = 0;
    BLKTIM.TRANS = 0.0f;
    BLK1.ALTM = 0.0f;
    BLKNOD.DIFF(1, 1) = 1.0f;
    BLKNOD.DIFF(1, 2) = 1.0f;
    BLKNOD.DMIN(1, 1) = 1.0f;
    BLKNOD.DMIN(1, 2) = 1.0f;
    BLKDEN.DGA(1) = 0.0f;
    const int np = COLS * ROWS;
    BLK1.NP = np;
    for (int i = 0; i < COLS; ++i)
        for (int j = 0; j < ROWS; ++j) {
            const int n = node_at(i, j);
            // Nodes lie 50 apart and a cell spans two steps, so cells are 100 by 100 and each
            // triangle covers 5,000.
            BLKXYZ.CORD(n, 1) = 50.0 * i;
            BLKXYZ.CORD(n, 2) = 50.0 * j;
            BLKNOD.NBC(n) = n;
            BLKNOD.DEP(n) = 2.0f;
            BLKDEN.DENSR(n) = 0.9971262216567993;
            for (int k = 1; k <= NQAL; ++k) {
                // Values run from 0 to 0.6 and vary along the channel only: i = 3, k = 5 gives 8 %
                // 7 = 1, hence 0.1.
                BLKNOD.CONC(k, n) = float((i + k) % 7) * 0.1f;
                BLKSAV.VWGT(k, n) = 1.0f;
            }
        }
}

int triangles() {
    common_state();
    int e = 0;
    for (int ci = 0; ci < NX; ++ci)
        for (int cj = 0; cj < NY; ++cj) {
            const int i = 2 * ci, j = 2 * cj;
            // Corners sit in slots 1, 3 and 5 with mid-side nodes between them. In the first cell
            // this is 1, 88, 175, 176, 177, 89, and the upper triangle is 1, 89, 177, 90, 3, 2;
            // both share the diagonal 1-89-177.
            const int lower[6] = {node_at(i, j),         node_at(i + 1, j),     node_at(i + 2, j),
                                  node_at(i + 2, j + 1), node_at(i + 2, j + 2), node_at(i + 1, j + 1)};
            const int upper[6] = {node_at(i, j),         node_at(i + 1, j + 1), node_at(i + 2, j + 2),
                                  node_at(i + 1, j + 2), node_at(i, j + 2),     node_at(i, j + 1)};
            for (const int* nodes : {lower, upper}) {
                ++e;
                for (int k = 0; k < 6; ++k) BLKNOD.NOP(e, k + 1) = nodes[k];
                // The quadrilateral grid fills all eight slots of the same table, so its leftovers
                // must be cleared when triangles are built after it.
                for (int k = 7; k <= 8; ++k) BLKNOD.NOP(e, k) = 0;
                BLKNOD.IMAT(e) = 1;
                BLKNOD.NETYP(e) = 16;
            }
        }
    return e;
}

int quadrilaterals() {
    common_state();
    int e = 0;
    for (int ci = 0; ci < NX; ++ci)
        for (int cj = 0; cj < NY; ++cj) {
            const int i = 2 * ci, j = 2 * cj;
            // Walks the cell's rim from corner to corner; the centre node (i + 1, j + 1) has
            // coordinates but belongs to no element.
            const int nodes[8] = {node_at(i, j),         node_at(i + 1, j),     node_at(i + 2, j),
                                  node_at(i + 2, j + 1), node_at(i + 2, j + 2), node_at(i + 1, j + 2),
                                  node_at(i, j + 2),     node_at(i, j + 1)};
            ++e;
            for (int k = 0; k < 8; ++k) BLKNOD.NOP(e, k + 1) = nodes[k];
            BLKNOD.IMAT(e) = 1;
            BLKNOD.NETYP(e) = 16;
        }
    return e;
}

void run(benchmark::State& state, int (*grid)(), int32_t mode) {
    const int ne = grid();
    for (auto _ : state) {
        for (int32_t N = 1; N <= ne; ++N) {
            // A fresh copy for each call keeps any change to the argument from reaching the next
            // element.
            int32_t m = mode;
            COEF2(N, m);
        }
        benchmark::DoNotOptimize(BLKSOL.R1(1, 1));
    }
    state.counters["elements"] = ne;
}

// The computation alone, as a worker thread of an element pass runs it (nothing is stored).
void compute(benchmark::State& state, int (*grid)(), int32_t mode) {
    const int ne = grid();
    // Runs once, after the grid is in the blocks and outside the timed loop.
    coef2_prepare();
    static Coef2Result out;
    for (auto _ : state) {
        for (int32_t N = 1; N <= ne; ++N) {
            coef2_compute(N, mode, out, true);
            // Every element reuses the same object, so each result is marked as used before the
            // next call.
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["elements"] = ne;
}

void BM_Coef2TrianglesMatrix(benchmark::State& s) { run(s, triangles, 1); }
void BM_Coef2TrianglesRhs(benchmark::State& s) { run(s, triangles, 2); }
void BM_Coef2QuadsMatrix(benchmark::State& s) { run(s, quadrilaterals, 1); }
void BM_Coef2ComputeTrianglesMatrix(benchmark::State& s) { compute(s, triangles, 1); }
void BM_Coef2ComputeTrianglesRhs(benchmark::State& s) { compute(s, triangles, 2); }
void BM_Coef2ComputeQuadsMatrix(benchmark::State& s) { compute(s, quadrilaterals, 1); }

}  // namespace

// Times are per pass, not per element: 40.42 ms over the triangles means 1 microsecond each.
BENCHMARK(BM_Coef2TrianglesMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Coef2TrianglesRhs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Coef2QuadsMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Coef2ComputeTrianglesMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Coef2ComputeTrianglesRhs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Coef2ComputeQuadsMatrix)->Unit(benchmark::kMillisecond);
