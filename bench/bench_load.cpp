// Equation numbering of one step on a station-weights sized grid: a channel of 286 x 70 cells,
// each split into two six-node triangles (80,793 nodes, 40,040 elements), 99 held nodes, five
// constituents, the element order reversed so that the last-element walk is not trivial.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksol.hpp"
#include "model/mesh/load.hpp"

namespace {

using namespace model;

constexpr int NX = 286, NY = 70;
constexpr int COLS = 2 * NX + 1, ROWS = 2 * NY + 1;

int32_t node(int i, int j) { return j * COLS + i + 1; }

void build_grid() {
    BLK1.NQAL = 5;
    BLK1.NP = COLS * ROWS;
    BLK1.MAXEQ = 100000;
    BLK1.ICYC = 1;
    BLKSED.IOPDON = 1;
    BLKNOD.DIFF(1, 1) = 1.0f;
    int32_t e = 0;
    auto add = [&](std::initializer_list<int32_t> nodes) {
        ++e;
        BLKNOD.IMAT(e) = 1;
        BLKNOD.NETYP(e) = 16;
        BLKNOD.NCORN(e) = 6;
        int slot = 1;
        for (int32_t n : nodes) BLKNOD.NOP(e, slot++) = n;
    };
    for (int cx = 0; cx < NX; ++cx) {
        for (int cy = 0; cy < NY; ++cy) {
            const int i = 2 * cx, j = 2 * cy;
            add({node(i, j), node(i + 1, j), node(i + 2, j), node(i + 1, j + 1), node(i, j + 2), node(i, j + 1)});
            add({node(i + 2, j), node(i + 2, j + 1), node(i + 2, j + 2), node(i + 1, j + 2), node(i, j + 2),
                 node(i + 1, j + 1)});
        }
    }
    BLK1.NE = e;
    for (int32_t k = 1; k <= e; ++k) BLKNOD.ELORD(k) = e + 1 - k;
    for (int s = 0; s < 99; ++s) BLKNOD.NFIX(node((s * 37) % COLS / 2 * 2, (s * 11) % ROWS / 2 * 2)) = 1;
}

void BM_Load(benchmark::State& state) {
    build_grid();
    for (auto _ : state) {
        LOAD();
        benchmark::DoNotOptimize(BLKSOL.LASTEL(1));
    }
    state.SetLabel("equations " + std::to_string(BLK1.NSZF));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace
