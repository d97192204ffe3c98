// Equation numbering of one step on a station-weights sized grid: a channel of 286 x 70 cells,
// each split into two six-node triangles (80,793 nodes, 40,040 elements), 99 held nodes, five
// constituents, the element order reversed so that the last-element walk is not trivial. And the
// geometry reader on the same grid as a long-format file: a model call on the file of the call
// before, and one on a file that differs from it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksol.hpp"
#include "model/mesh/geomfile.hpp"
#include "model/mesh/getgeoms.hpp"
#include "model/mesh/load.hpp"

namespace {

using namespace model;

constexpr int NX = 286, NY = 70;
constexpr int COLS = 2 * NX + 1, ROWS = 2 * NY + 1;

int32_t node(int i, int j) { return j * COLS + i + 1; }

// The six nodes of every element of the grid, in element order.
std::vector<std::array<int32_t, 6>> grid_elements() {
    std::vector<std::array<int32_t, 6>> elements;
    for (int cx = 0; cx < NX; ++cx) {
        for (int cy = 0; cy < NY; ++cy) {
            const int i = 2 * cx, j = 2 * cy;
            elements.push_back(
                {node(i, j), node(i + 1, j), node(i + 2, j), node(i + 1, j + 1), node(i, j + 2), node(i, j + 1)});
            elements.push_back({node(i + 2, j), node(i + 2, j + 1), node(i + 2, j + 2), node(i + 1, j + 2),
                                node(i, j + 2), node(i + 1, j + 1)});
        }
    }
    return elements;
}

void build_grid() {
    BLK1.NQAL = 5;
    BLK1.NP = COLS * ROWS;
    BLK1.MAXEQ = 100000;
    BLK1.ICYC = 1;
    BLKSED.IOPDON = 1;
    BLKNOD.DIFF(1, 1) = 1.0f;
    int32_t e = 0;
    for (const auto& nodes : grid_elements()) {
        ++e;
        BLKNOD.IMAT(e) = 1;
        BLKNOD.NETYP(e) = 16;
        BLKNOD.NCORN(e) = 6;
        for (int slot = 0; slot < 6; ++slot) BLKNOD.NOP(e, slot + 1) = nodes[std::size_t(slot)];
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

// The grid as a long-format geometry file named `name`; `shift` moves the first node.
void write_grid_file(const std::string& name, double shift) {
    GeomFile f;
    for (int j = 0; j < ROWS; ++j)
        for (int i = 0; i < COLS; ++i) {
            GeomNode n;
            n.x = 10.0 * i + 0.001 * j;
            n.y = 25.0 * j;
            n.AO = -1.0f - 0.01f * float(i % 7);
            f.mesh.nodes.push_back(n);
            f.mesh.widths.push_back({});
        }
    f.mesh.nodes[0].x += shift;
    int32_t order = 0;
    for (const auto& nodes : grid_elements()) {
        GeomElement e;
        for (int slot = 0; slot < 6; ++slot) e.NOP[std::size_t(slot)] = nodes[std::size_t(slot)];
        e.IMAT = 1;
        e.ELORD = ++order;
        f.mesh.elements.push_back(e);
    }
    const std::vector<uint8_t> bytes = encode_geom_raw(f);
    std::FILE* out = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// One model call's read of the geometry file; range(0) = 1 alternates between two files that
// differ in one coordinate, so that no call finds the mesh of the call before.
void BM_Getgeoms(benchmark::State& state) {
    constexpr int IGEO = 60;
    const bool changing = state.range(0) == 1;
    write_grid_file("bench_grid_a.bin", 0.0);
    write_grid_file("bench_grid_b.bin", 0.5);
    int32_t npf = 0, nef = 0, nclf = 0;
    bool second = false;
    for (auto _ : state) {
        io::open(IGEO, second ? "bench_grid_b.bin" : "bench_grid_a.bin", io::Status::Old, io::Form::Binary);
        BLK1.IGEO = IGEO;
        GETGEOMS(npf, nef, nclf);
        second = changing && !second;
        benchmark::DoNotOptimize(BLKNOD.NOP(1, 1));
    }
    io::remove_file("bench_grid_a.bin");
    io::remove_file("bench_grid_b.bin");
    state.SetLabel(changing ? "a changed file at every call" : "the file of the call before");
}
BENCHMARK(BM_Getgeoms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
